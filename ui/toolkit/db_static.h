// Themed text label: its own background colour and text colour from the
// colour table, single-line (vertically centred, ellipsis at the end) or
// word-wrapped, aligned as the template's SS_RIGHT / SS_CENTER say.
// A member of its dialog, attached to a template static; UI thread only.
#pragma once
#include <string>

#include "platform/wx/owner_drawn_control.h"
#include "ui/toolkit/themed_dialog.h"

class CDBStatic : public platform::wx::owner_drawn_control, public themed_control {
public:
    CDBStatic();

    wxWindow* attach(wxWindow* parent, const platform::wx::control_template& t) override;

    // Draws `text` from now on instead of the window text.
    void set_text(const std::wstring& text);
    void set_bk_color(platform::wx::colorref colour);
    void set_multiline();
    void set_big_font();  // font height 17 instead of 13
    void set_bold();

    platform::wx::colorref bk_color() const { return bk_color_; }
    platform::wx::colorref text_color() const { return text_color_; }
    // What paint() draws: the own text when set, else the window text.
    std::wstring shown_text() const;

protected:
    void paint(platform::wx::canvas& c) override;

private:
    std::uint32_t style_ = 0;
    bool multiline_ = false;
    bool own_text_set_ = false;
    std::wstring own_text_;
    platform::wx::colorref bk_color_;
    platform::wx::colorref text_color_;
    int font_height_ = 13;
    bool bold_ = false;
};
