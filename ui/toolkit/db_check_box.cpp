/*
 * Draws a check box by hand: a square box with a two-pixel tick and the window text to its right,
 * in enabled or disabled colours. A click toggles its own state before it tells its parent through
 * a checkbox event.
 */
#include "ui/toolkit/db_check_box.h"

#include "platform/wx/window_ops.h"
#include "ui/toolkit/resource_table.h"

namespace pw = platform::wx;
namespace dt = platform::wx::dt;

namespace {
// The box as the desktop's standard check box draws it: 13 pixels square at
// the left, vertically centred; the label starts 15 pixels in.
constexpr int box_size = 13;
constexpr int label_offset = 15;
}  // namespace

CDBCheckBox::CDBCheckBox()
    : themed_control(this), bk_color_(resource_table::get_instance().get_color(color_key::panel_bk)) {}

wxWindow* CDBCheckBox::attach(wxWindow* parent, const pw::control_template& t) {
    create(parent, t.id, t.pixel_rect(), t.text, true, true);
    return this;
}

// Any non-zero state counts as checked.
void CDBCheckBox::set_check(int state) {
    checked_ = state != 0;
    Refresh();
}

pw::colorref CDBCheckBox::label_color() const {
    return resource_table::get_instance().get_color(IsEnabled() ? color_key::ft : color_key::ctl_disable);
}

void CDBCheckBox::paint(pw::canvas& c) {
    const pw::rect r = c.bounds();
    c.fill(r, bk_color_);

    // For a control 20 pixels high the box's top is (20 - 13) / 2 = 3 pixels down.
    const int top = r.top + (r.height() - box_size) / 2;
    const pw::rect box{r.left, top, r.left + box_size, top + box_size};
    const bool on = IsEnabled();
    c.rectangle(box, on ? pw::rgb(51, 51, 51) : pw::rgb(160, 160, 160),
                on ? (pushed() ? pw::rgb(204, 204, 204) : pw::rgb(255, 255, 255)) : pw::rgb(240, 240, 240));
    if (checked_) {
        const pw::colorref tick = on ? pw::rgb(0, 0, 0) : pw::rgb(160, 160, 160);
        // The three-point line is drawn twice, the second time one pixel lower, to make the tick
        // two pixels thick.
        for (int d = 0; d < 2; ++d) {
            const pw::point mark[] = {
                {box.left + 3, top + 6 + d}, {box.left + 5, top + 8 + d}, {box.left + 10, top + 3 + d}};
            c.polyline(mark, tick);
        }
    }

    const pw::rect label{r.left + label_offset, r.top, r.right, r.bottom};
    c.fill(label, bk_color_);
    const std::wstring text = pw::window_text(this);
    if (!text.empty()) c.draw_text(text, label, dt::singleline | dt::vcenter, label_color());
}

// The state is flipped and repainted before the event goes out, so the event's handlers read the
// new value.
void CDBCheckBox::on_click() {
    checked_ = !checked_;
    Refresh();
    wxCommandEvent e(wxEVT_CHECKBOX, GetId());
    e.SetEventObject(this);
    e.SetInt(get_check());
    ProcessWindowEvent(e);
}
