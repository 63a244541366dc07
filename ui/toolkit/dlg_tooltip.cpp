/*
 * Implements the tooltip pop-up. show_tip measures the text, sizes the window around it and places
 * it 30 px below the cursor, then shows it and starts a five-second timer whose expiry hides it.
 * The tag records what is shown, so a repeated call with the same tag does nothing. hide_tip
 * clears both text and tag. paint is buffered and draws white text on the dialog colour inside a
 * border.
 */
#include "ui/toolkit/dlg_tooltip.h"

#include <wx/dcclient.h>

#include "platform/wx/window_ops.h"
#include "ui/toolkit/resource_table.h"

namespace pw = platform::wx;
namespace dt = platform::wx::dt;

CDlgTooltip::CDlgTooltip(wxWindow* owner) : timers_([this](int id) { on_timer(id); }) {
    Create(owner, wxBORDER_NONE);
    SetFont(pw::dialog_font());
    SetSize(pw::dlu_to_px_x(60), pw::dlu_to_px_y(12));
    pw::buffered_paint(this, [this](pw::canvas& c) { paint(c); });
    Hide();
}

CDlgTooltip::~CDlgTooltip() {
    // Stops any pending timer before the window and its members are destroyed.
    timers_.kill_all();
}

void CDlgTooltip::show_tip(const std::wstring& text, const std::wstring& tag) {
    // An empty text under a new tag hides the tip; any call with the current tag, empty or not,
    // leaves the tip as it is.
    if (!text.empty() && tag != tag_) {
        text_ = text;
        tag_ = tag;

        wxClientDC dc(this);
        pw::canvas c(dc, pw::client_rect(this));
        c.set_font(GetFont());
        const pw::point extent = c.text_extent(text);
        const bool several_lines = text.find(L'\n') != std::wstring::npos;
        // A text with line breaks is measured word-wrapped within its unwrapped width; a single
        // line is measured unwrapped at its own height.
        const pw::rect measured =
            several_lines ? c.draw_text(text, {0, 0, extent.x, 0}, dt::calcrect | dt::wordbreak | dt::vcenter, 0)
                          : c.draw_text(text, {0, 0, 0, extent.y}, dt::calcrect | dt::singleline | dt::vcenter, 0);
        const int w = measured.width();
        const int h = measured.height();

        pw::point at = pw::cursor_pos();
        const pw::rect monitor = pw::monitor_rect_at(at);
        // For example, a 200 px text at x 1800 on a monitor ending at 1920 moves to x 1710, so the
        // 210 px window ends at the monitor edge.
        if (at.x + w + 10 > monitor.right) at.x = monitor.right - w - 10;

        // Adds 5 px of padding on each side, matching the 5 px text offset in paint.
        SetSize(at.x, at.y + 30, w + 10, h + 10);
        if (!IsShown()) Show();
        Raise();
        pw::redraw(this);
        // The timer restarts for each new tag.
        timers_.set(hide_timer_id, hide_after_ms);
    } else if (tag != tag_) {
        hide_tip();
    }
}

void CDlgTooltip::hide_tip() {
    text_.clear();
    tag_.clear();
    Hide();
}

void CDlgTooltip::on_timer(int id) {
    if (id != hide_timer_id) return;
    timers_.kill(hide_timer_id);
    // Only hides: text and tag stay, so asking again with the same tag does not show the tip again
    // until another tag comes or hide_tip runs.
    Hide();
}

void CDlgTooltip::paint(pw::canvas& c) {
    const auto& table = resource_table::get_instance();
    c.fill(c.bounds(), table.get_color(color_key::dlg_bk));
    c.set_font(GetFont());
    c.draw_text(text_, {5, 5, c.bounds().right, c.bounds().bottom}, dt::wordbreak | dt::vcenter,
                pw::rgb(255, 255, 255));
    c.rectangle(c.bounds(), table.get_color(color_key::border), std::nullopt);
}
