/*
 * Runs the busy overlay: on_init_dialog makes it semi-transparent where it can, colours the text
 * and zeroes the bar. It then starts a 500 ms timer, and each tick steps the bar by 10 through
 * next_position. The gauge holds offsets from progress_min, so reads add progress_min back and
 * writes take it off.
 */
#include "ui/dialogs/dlg_user_lock.h"

#include <wx/gauge.h>

#include "ui/toolkit/resource_table.h"

namespace pw = platform::wx;

namespace {

using pw::control_kind;
namespace ws = pw::ws;
namespace cs = pw::cs;

const pw::dialog_template& user_lock_template() {
    static const pw::dialog_template t{
        CDlgUserLock::template_id,
        265,
        44,
        L"",
        ws::popup | ws::sysmenu,
        0,
        {
            {CDlgUserLock::progress_id, control_kind::progress_bar, L"", 0, 33, 11, 199, 11},
            {CDlgUserLock::text_id, control_kind::static_text, L"Static", cs::ss_center | cs::ss_centerimage, 29, 26,
             208, 18},
        }};
    return t;
}

}  // namespace

CDlgUserLock::CDlgUserLock() : dialog_window(user_lock_template()) {}

void CDlgUserLock::do_data_exchange() {
    ddx_control(text_id, text_);
}

bool CDlgUserLock::on_init_dialog() {
    // Without a compositor the display cannot blend: the overlay stays opaque.
    translucent_ = CanSetTransparent() && SetTransparent(alpha);
    text_.set_bk_color(resource_table::get_instance().get_color(color_key::detail_bk));
    if (wxGauge* b = bar()) {
        b->SetRange(progress_max - progress_min);
        b->SetValue(0);
    }
    if (timer_switch_ == 1) set_timer(step_timer_id, step_period_ms);
    return true;
}

void CDlgUserLock::set_text(const std::wstring& text) {
    text_.set_text(text);
}

wxGauge* CDlgUserLock::bar() const {
    return item_as<wxGauge>(progress_id);
}

int CDlgUserLock::progress_position() const {
    const wxGauge* b = bar();
    // Without the gauge the position reads as progress_min.
    return b ? b->GetValue() + progress_min : progress_min;
}

int CDlgUserLock::next_position(int position, int step, int lowest, int highest) {
    int next = position + step;
    // Wraps only outside the range and only when the range is non-empty: at 100 with step 10 in
    // 0..100, next is 110 and (110 % 100 + 100) % 100 gives 10, while 90 + 10 = 100 stays 100 and
    // -5 becomes 95.
    if (highest > lowest && (next > highest || next < lowest)) {
        const int span = highest - lowest;
        next = ((next - lowest) % span + span) % span + lowest;
    }
    return next;
}

// Every timer advances the bar; it keeps running while the overlay is hidden.
void CDlgUserLock::on_timer(int) {
    if (wxGauge* b = bar())
        b->SetValue(next_position(progress_position(), progress_step, progress_min, progress_max) - progress_min);
}

void CDlgUserLock::on_paint(pw::canvas& c) {
    // Uses the same detail_bk colour that the text control has as its background.
    c.fill(c.bounds(), resource_table::get_instance().get_color(color_key::detail_bk));
}
