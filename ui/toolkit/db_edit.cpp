/*
 * Implements the themed edit on a native wxTextCtrl. attach maps the template's password and
 * read-only bits onto wx styles. apply_colors sets the background and text colours from the colour
 * table according to the enabled and editable state. Enable and SetEditable are overridden so that
 * each of these state changes recolours the field.
 */
#include "ui/toolkit/db_edit.h"

#include "platform/wx/canvas.h"
#include "ui/toolkit/resource_table.h"

namespace pw = platform::wx;
namespace cs = platform::wx::cs;

CDBEdit::CDBEdit() : themed_control(this) {}

wxWindow* CDBEdit::attach(wxWindow* parent, const pw::control_template& t) {
    long style = wxBORDER_NONE;
    if (t.style & cs::es_password) style |= wxTE_PASSWORD;
    if (t.style & cs::es_readonly) style |= wxTE_READONLY;
    const pw::rect r = t.pixel_rect();
    Create(parent, t.id, t.text, wxPoint(r.left, r.top), wxSize(r.width(), r.height()), style);
    SetSize(r.left, r.top, r.width(), r.height());
    // Called after Create, because apply_colors does nothing until the native window exists.
    apply_colors();
    // The whole field repaints after every key, as the program's edits do.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        e.Skip();
        Refresh();
    });
    return this;
}

bool CDBEdit::Enable(bool enable) {
    const bool changed = wxTextCtrl::Enable(enable);
    apply_colors();
    return changed;
}

void CDBEdit::SetEditable(bool editable) {
    wxTextCtrl::SetEditable(editable);
    apply_colors();
}

pw::colorref CDBEdit::background_color() const {
    const auto& table = resource_table::get_instance();
    // Disabled takes precedence over read-only: a disabled field uses ctl_disable whether it is
    // editable or not.
    if (!IsEnabled()) return table.get_color(color_key::ctl_disable);
    return table.get_color(IsEditable() ? color_key::edit_bk : color_key::ctl_bk);
}

pw::colorref CDBEdit::text_color() const {
    return resource_table::get_instance().get_color(IsEnabled() ? color_key::ft_black : color_key::ft_disable);
}

void CDBEdit::apply_colors() {
    // Returns early before Create, when there is no native window to colour.
    if (!GetHandle()) return;
    SetBackgroundColour(pw::to_colour(background_color()));
    SetForegroundColour(pw::to_colour(text_color()));
    Refresh();
}
