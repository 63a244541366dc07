// Themed check box: a flat box with its tick, and the label in
// "resource_color_ft" (or "resource_color_ctl_disable" when disabled) on the
// box's own background colour. A click or Space toggles it and sends
// wxEVT_CHECKBOX (the dialog's notify::clicked).
// A member of its dialog, attached to a template check box; UI thread only.
#pragma once
#include "platform/wx/owner_drawn_control.h"
#include "ui/toolkit/themed_dialog.h"

class CDBCheckBox : public platform::wx::owner_drawn_control, public themed_control {
public:
    CDBCheckBox();

    wxWindow* attach(wxWindow* parent, const platform::wx::control_template& t) override;

    // BM_SETCHECK / BM_GETCHECK: 1 checked, 0 not.
    void set_check(int state);
    int get_check() const { return checked_ ? 1 : 0; }

    platform::wx::colorref bk_color() const { return bk_color_; }
    platform::wx::colorref label_color() const;

protected:
    void paint(platform::wx::canvas& c) override;
    void on_click() override;

private:
    bool checked_ = false;
    platform::wx::colorref bk_color_;
};
