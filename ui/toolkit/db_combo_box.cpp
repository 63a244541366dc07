/*
 * Implements the themed drop-down list. The items live in a vector with a selection index, and the
 * selected item is also the window label, which paint() draws on the face. A click builds a wxMenu
 * whose item ids are the item indexes plus one, and the picked id goes through choose(), which
 * selects the item and sends wxEVT_COMBOBOX. The Up and Down keys also go through choose().
 * reset_content, add_string and set_cur_sel change the list without notifying the dialog.
 */
#include "ui/toolkit/db_combo_box.h"

#include <wx/menu.h>

#include "platform/wx/window_ops.h"
#include "ui/toolkit/app_color.h"

namespace pw = platform::wx;
namespace dt = platform::wx::dt;

namespace {
// Casts an app_color value straight to a colorref, so the face takes the compiled-in colours, not
// the colour table's.
pw::colorref colour(int app_colour) {
    return static_cast<pw::colorref>(app_colour);
}
}  // namespace

CDBComboBox::CDBComboBox() : themed_control(this) {}

wxWindow* CDBComboBox::attach(wxWindow* parent, const pw::control_template& t) {
    // A drop-down list's template height includes the open list; the closed
    // face is one line high.
    pw::rect r = t.pixel_rect();
    // Keeps the template height when it is smaller; for example, if dlu_to_px_y(14) gives 23 px, a
    // 100 px template shrinks to 23 px.
    r.bottom = r.top + std::min(r.height(), pw::dlu_to_px_y(14));
    create(parent, t.id, r, L"", true, true);
    // Only the Up and Down arrows are consumed in handle_key; every other key is skipped on to the
    // default handling.
    Bind(wxEVT_KEY_DOWN, &CDBComboBox::handle_key, this);
    return this;
}

void CDBComboBox::reset_content() {
    items_.clear();
    // Clears the label as well, since -1 selects nothing.
    set_cur_sel(-1);
}

int CDBComboBox::add_string(const std::wstring& item) {
    // Duplicates are kept, and the list is not sorted; the first add returns 0, the next 1.
    items_.push_back(item);
    return static_cast<int>(items_.size()) - 1;
}

void CDBComboBox::set_cur_sel(int index) {
    // An index out of range, including one past the end or any index on an empty list, becomes -1
    // with an empty label.
    selection_ = index >= 0 && index < get_count() ? index : -1;
    SetLabel(selection_ >= 0 ? items_[static_cast<size_t>(selection_)] : std::wstring());
    Refresh();
}

std::wstring CDBComboBox::get_lb_text(int index) const {
    return index >= 0 && index < get_count() ? items_[static_cast<size_t>(index)] : std::wstring();
}

pw::colorref CDBComboBox::face_text_color() const {
    return colour(IsEnabled() ? app_color::db_font_black_color : app_color::db_font_disable_color);
}

void CDBComboBox::paint(pw::canvas& c) {
    const pw::rect r = c.bounds();
    c.fill(r, colour(app_color::db_dlg_bk_color));
    c.fill(r, colour(app_color::db_ctl_edit_bk_color));
    const pw::colorref text = face_text_color();
    const std::wstring label = pw::window_text(this);
    if (!label.empty())
        c.draw_text(label, {r.left + 5, r.top, r.right - 15, r.bottom}, dt::end_ellipsis | dt::singleline | dt::vcenter,
                    text);
    const pw::point border[] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
    c.polyline(border, colour(app_color::db_ctl_bk_color));
    // A downward triangle whose top edge is 8 px below the top and whose tip is 9 px above the
    // bottom.
    const pw::point arrow[] = {{r.right - 14, r.top + 8}, {r.right - 6, r.top + 8}, {r.right - 10, r.bottom - 9}};
    c.polygon(arrow, text);
}

void CDBComboBox::on_click() {
    if (items_.empty() || !IsEnabled()) return;
    wxMenu menu;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Ids are the index plus one; on_click subtracts one again when it gets the pick.
        wxMenuItem* item = menu.AppendCheckItem(static_cast<int>(i) + 1, items_[i]);
        if (static_cast<int>(i) == selection_) item->Check();
    }
    // Opens just below the face (y is its height) and waits for the user; a dismissed menu gives
    // wxID_NONE and changes nothing.
    const int picked = GetPopupMenuSelectionFromUser(menu, 0, GetSize().y);
    if (picked != wxID_NONE) choose(picked - 1);
}

void CDBComboBox::choose(int index) {
    set_cur_sel(index);
    wxCommandEvent e(wxEVT_COMBOBOX, GetId());
    e.SetEventObject(this);
    // The event carries the new selection index.
    e.SetInt(selection_);
    ProcessWindowEvent(e);
}

void CDBComboBox::handle_key(wxKeyEvent& e) {
    if (!IsEnabled() || items_.empty()) {
        e.Skip();
        return;
    }
    const int key = e.GetKeyCode();
    // With no selection (-1), Down picks item 0, while Up does nothing.
    if (key == WXK_DOWN && selection_ + 1 < get_count()) return choose(selection_ + 1);
    if (key == WXK_UP && selection_ > 0) return choose(selection_ - 1);
    // Down on the last item or Up on the first is swallowed, so the key does not reach the default
    // handling.
    if (key == WXK_DOWN || key == WXK_UP) return;
    e.Skip();
}
