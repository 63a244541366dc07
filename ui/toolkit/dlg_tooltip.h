// The tooltip pop-up of a themed button: a borderless window that shows a
// text below the cursor, on the cursor's monitor, for at most five seconds.
// A text shown under a tag stays unchanged while the same tag is asked again.
// Owned by its button (created with it, destroyed with it); UI thread only.
#pragma once
#include <string>

#include <wx/popupwin.h>

#include "platform/wx/canvas.h"
#include "platform/wx/timer_set.h"

class CDlgTooltip : public wxPopupWindow {
public:
    static constexpr int hide_timer_id = 0;
    static constexpr unsigned hide_after_ms = 5000;

    // Created hidden. `owner` only anchors the window's lifetime in wx (it is
    // destroyed with it); the pop-up itself is a top-level window.
    explicit CDlgTooltip(wxWindow* owner);
    ~CDlgTooltip() override;
    CDlgTooltip(const CDlgTooltip&) = delete;
    CDlgTooltip& operator=(const CDlgTooltip&) = delete;

    void show_tip(const std::wstring& text, const std::wstring& tag);
    void hide_tip();

    const std::wstring& text_on_show() const { return text_; }
    const std::wstring& tag_on_show() const { return tag_; }

private:
    void paint(platform::wx::canvas& c);
    void on_timer(int id);

    std::wstring text_;
    std::wstring tag_;
    platform::wx::timer_set timers_;
};
