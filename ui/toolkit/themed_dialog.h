// What every themed dialog and control shares: the dialog painter (client
// area in "resource_color_panel_bk", the controls paint themselves on top),
// the eraser that paints nothing (every paint is buffered and covers the
// whole area), enable-and-redraw, and the base of the five themed controls
// (template attachment and the layout anchor).
// UI thread only.
#pragma once
#include <wx/window.h>

#include "platform/wx/canvas.h"
#include "platform/wx/dialog_window.h"
#include "ui/toolkit/layout_anchor.h"

// The shared dialog painter; call from a dialog's on_paint.
void paint_themed_dialog(platform::wx::canvas& c);
// The shared eraser: the background erase of `w` does nothing.
void suppress_erase(wxWindow* w);
// Enables or disables the window, then redraws it at once.
void enable_and_redraw(wxWindow* w, bool enable);

// Base of CDBStatic, CDBEdit, CDBButton, CDBComboBox and CDBCheckBox: each
// takes over one template control (bind it with ddx_control in the dialog's
// do_data_exchange) and carries a layout anchor.
class themed_control : public platform::wx::attachable {
public:
    void set_anchor(bool left, bool top, bool right, bool bottom, int margin_left, int margin_top, int margin_right,
                    int margin_bottom, float ratio_left, float ratio_top, float ratio_right, float ratio_bottom) {
        anchor_.set(left, top, right, bottom, margin_left, margin_top, margin_right, margin_bottom, ratio_left,
                    ratio_top, ratio_right, ratio_bottom);
    }
    void set_anchor(const anchor_spec& a) {
        set_anchor(a.left, a.top, a.right, a.bottom, a.margin_left, a.margin_top, a.margin_right, a.margin_bottom,
                   a.ratio_left, a.ratio_top, a.ratio_right, a.ratio_bottom);
    }
    void apply_anchor() { anchor_.apply(); }
    const layout_anchor& anchor() const { return anchor_; }

protected:
    explicit themed_control(wxWindow* self) : anchor_(self) {}

private:
    layout_anchor anchor_;
};
