// Themed push button. Flat kind: one colour per state (disabled, pushed,
// hover, rest) from the colour table, text centred. Image kind (after
// set_images finds the normal image): the state's image stretched over the
// button. Shows its tooltip pop-up while the cursor is over it.
// A member of its dialog, attached to a template push button; it owns its
// tooltip pop-up. UI thread only.
#pragma once
#include <string>

#include "platform/wx/owner_drawn_control.h"
#include "ui/toolkit/dlg_tooltip.h"
#include "ui/toolkit/themed_dialog.h"

namespace platform::wx {
class image;
}

class CDBButton : public platform::wx::owner_drawn_control, public themed_control {
public:
    enum class drawing_kind { flat, image };
    // The tag under which the button shows its tooltip text.
    static constexpr const wchar_t* tooltip_tag = L"tag";

    CDBButton();
    ~CDBButton() override;

    wxWindow* attach(wxWindow* parent, const platform::wx::control_template& t) override;

    // Image keys of the image table; see the class note. An empty or unknown
    // hover, pressed or disabled key leaves that image out.
    void set_images(const std::string& normal, const std::string& hover, const std::string& pressed,
                    const std::string& disabled);
    void set_tooltip_text(const std::wstring& text) { tooltip_text_ = text; }
    // The colour at rest of a flat button, and behind the images.
    void set_bk_color(platform::wx::colorref colour);

    drawing_kind kind() const { return kind_; }
    const std::wstring& tooltip_text() const { return tooltip_text_; }
    CDlgTooltip* tooltip() const { return tooltip_; }

    // The flat face's fill and text colour for the current state.
    platform::wx::colorref face_color() const;
    platform::wx::colorref face_text_color() const;

protected:
    void paint(platform::wx::canvas& c) override;
    void on_mouse_move(platform::wx::point client) override;
    void on_mouse_leave() override;

private:
    drawing_kind kind_ = drawing_kind::flat;
    const platform::wx::image* normal_ = nullptr;
    const platform::wx::image* hover_ = nullptr;
    const platform::wx::image* pressed_ = nullptr;
    const platform::wx::image* disabled_ = nullptr;
    std::wstring tooltip_text_;
    bool custom_bk_ = false;
    platform::wx::colorref bk_color_;
    CDlgTooltip* tooltip_ = nullptr;  // owned by wx through this button
};
