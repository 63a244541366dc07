/*
 * Implements the themed label. Its colours come from the colour table at construction and its
 * style bits from the template at attach. paint fills the background, then draws shown_text with
 * flags built from those settings. set_text and set_bk_color redraw at once; set_multiline,
 * set_big_font and set_bold only store settings that show at the next paint.
 */
#include "ui/toolkit/db_static.h"

#include "platform/wx/window_ops.h"
#include "ui/toolkit/resource_table.h"

namespace dt = platform::wx::dt;
namespace cs = platform::wx::cs;

CDBStatic::CDBStatic()
    : themed_control(this),
      bk_color_(resource_table::get_instance().get_color(color_key::panel_bk)),
      text_color_(resource_table::get_instance().get_color(color_key::ft)) {}

wxWindow* CDBStatic::attach(wxWindow* parent, const platform::wx::control_template& t) {
    // Only the style bits are kept; paint reads SS_RIGHT and SS_CENTER from them.
    style_ = t.style;
    create(parent, t.id, t.pixel_rect(), t.text, false, false);
    return this;
}

void CDBStatic::set_text(const std::wstring& text) {
    own_text_ = text;
    own_text_set_ = true;
    platform::wx::redraw(this);
}

void CDBStatic::set_bk_color(platform::wx::colorref colour) {
    bk_color_ = colour;
    platform::wx::redraw(this);
}

void CDBStatic::set_multiline() {
    multiline_ = true;
}
void CDBStatic::set_big_font() {
    font_height_ = 17;
}
void CDBStatic::set_bold() {
    bold_ = true;
}

std::wstring CDBStatic::shown_text() const {
    // An own text set to empty still takes the place of the window text.
    return own_text_set_ ? own_text_ : platform::wx::window_text(this);
}

void CDBStatic::paint(platform::wx::canvas& c) {
    c.fill(c.bounds(), bk_color_);
    c.set_font(platform::wx::make_font(font_height_, bold_));
    unsigned flags = multiline_ ? (dt::wordbreak | dt::editcontrol | dt::end_ellipsis)
                                : (dt::singleline | dt::vcenter | dt::end_ellipsis);
    // SS_RIGHT is tested first, so a style with both bits aligns right.
    if (style_ & cs::ss_right)
        flags |= dt::right;
    else if (style_ & cs::ss_center)
        flags |= dt::center;
    c.draw_text(shown_text(), c.bounds(), flags, text_color_);
}
