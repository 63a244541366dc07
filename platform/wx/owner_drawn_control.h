// Base of the controls that paint their whole face themselves (themed button,
// static, combo box face, check box). It supplies the buffered paint with the
// erase suppressed, hover tracking by enter/leave, and the pushed state of a
// press: mouse captured on button-down, pushed while the cursor stays inside,
// a click (sent as a command event) on release inside. Space presses too.
// The control object is owned by its dialog (a member), its window by wx's
// parent; UI thread only.
//
// Derived classes implement paint() and, for their own click, on_click().
// Create with create(parent, id, rect, text); the window text is the label.
#pragma once
#include <string>

#include <wx/control.h>

#include "platform/wx/canvas.h"
#include "platform/wx/win_types.h"

namespace platform::wx {

class owner_drawn_control : public wxControl {
public:
    owner_drawn_control() = default;
    owner_drawn_control(const owner_drawn_control&) = delete;
    owner_drawn_control& operator=(const owner_drawn_control&) = delete;

    // Creates the window at `r` (parent's client pixels). `tracks_press` turns
    // on capture and pushed state; `takes_focus` lets Tab and clicks focus it.
    bool create(wxWindow* parent, int id, const rect& r, const std::wstring& text, bool tracks_press, bool takes_focus);

    bool hovered() const { return hovered_; }
    bool pushed() const { return pushed_; }

    bool AcceptsFocus() const override { return takes_focus_ && IsEnabled(); }
    bool Enable(bool enable = true) override;

protected:
    virtual void paint(canvas& c) = 0;
    // A completed press (mouse released inside, or space released). The
    // default sends wxEVT_BUTTON with the control's id to the parent.
    virtual void on_click();
    // Mouse moved over the control / left it (after the state is updated).
    virtual void on_mouse_move(point /*client*/) {}
    virtual void on_mouse_leave() {}

    wxSize DoGetBestSize() const override;

private:
    void set_pushed(bool pushed);
    void handle_left_down(wxMouseEvent& e);
    void handle_left_up(wxMouseEvent& e);
    void handle_motion(wxMouseEvent& e);
    void handle_enter(wxMouseEvent& e);
    void handle_leave(wxMouseEvent& e);
    void handle_capture_lost(wxMouseCaptureLostEvent& e);
    void handle_key_down(wxKeyEvent& e);
    void handle_key_up(wxKeyEvent& e);

    bool tracks_press_ = false;
    bool takes_focus_ = false;
    bool hovered_ = false;
    bool pushed_ = false;
    bool mouse_pressing_ = false;
    bool key_pressing_ = false;
};

}  // namespace platform::wx
