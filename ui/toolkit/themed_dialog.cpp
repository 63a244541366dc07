/*
 * Paints the themed dialog background in the panel colour, turns off background erasing, and
 * enables or disables a window and then redraws it.
 */
#include "ui/toolkit/themed_dialog.h"

#include "platform/wx/window_ops.h"
#include "ui/toolkit/resource_table.h"

void paint_themed_dialog(platform::wx::canvas& c) {
    c.fill(c.bounds(), resource_table::get_instance().get_color(color_key::panel_bk));
}

void suppress_erase(wxWindow* w) {
    w->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The empty handler skips the erase event, so nothing is painted before the paint handler.
    w->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

void enable_and_redraw(wxWindow* w, bool enable) {
    // A null window is ignored.
    if (!w) return;
    w->Enable(enable);
    platform::wx::redraw(w);
}
