/*
 * Draws a themed push button either flat, filling the current state's table colour, or from images
 * looked up in the image cache, and puts the window text centred on top. Mouse moves and leaves
 * show and hide the button's tooltip and repaint it, so the hover look follows the cursor.
 */
#include "ui/toolkit/db_button.h"

#include "platform/wx/image.h"
#include "platform/wx/window_ops.h"
#include "ui/toolkit/app_color.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/resource_table.h"

namespace pw = platform::wx;
namespace dt = platform::wx::dt;

CDBButton::CDBButton()
    : themed_control(this), bk_color_(resource_table::get_instance().get_color(color_key::panel_bk)) {}

// The tooltip is made in attach, so a button that was never attached has none to destroy.
CDBButton::~CDBButton() {
    // The pop-up goes before the button's members.
    if (tooltip_) tooltip_->Destroy();
}

wxWindow* CDBButton::attach(wxWindow* parent, const pw::control_template& t) {
    app_color::read_system_colors();
    create(parent, t.id, t.pixel_rect(), t.text, true, true);
    // wx deletes the pop-up with the button at the latest; the destructor
    // above destroys it first.
    tooltip_ = new CDlgTooltip(this);
    return this;
}

void CDBButton::set_images(const std::string& normal, const std::string& hover, const std::string& pressed,
                           const std::string& disabled) {
    auto& cache = image_cache::get_instance();
    // Only a found normal image switches the button to the image kind and sizes it to that image;
    // otherwise the button keeps its kind and size and is just redrawn.
    if (const pw::image* img = cache.get_image(normal)) {
        kind_ = drawing_kind::image;
        normal_ = img;
        SetSize(img->width(), img->height());
        Raise();
        hover_ = cache.get_image(hover);
        pressed_ = cache.get_image(pressed);
        disabled_ = cache.get_image(disabled);
    }
    pw::redraw(this);
}

void CDBButton::set_bk_color(pw::colorref colour) {
    bk_color_ = colour;
    custom_bk_ = true;
}

// States are checked in the order disabled, pushed, hovered, rest; only the rest colour honours
// set_bk_color.
pw::colorref CDBButton::face_color() const {
    const auto& table = resource_table::get_instance();
    if (!IsEnabled()) return table.get_color(color_key::ctl_disable);
    if (pushed()) return table.get_color(color_key::ctl_pushed);
    if (hovered()) return table.get_color(color_key::ctl_hover);
    return custom_bk_ ? bk_color_ : table.get_color(color_key::ctl_bk);
}

// Image buttons take their text colour from the fixed app_color values, flat ones from the colour
// table.
pw::colorref CDBButton::face_text_color() const {
    if (kind_ == drawing_kind::image)
        return static_cast<pw::colorref>(IsEnabled() ? app_color::db_font_color : app_color::db_font_disable_color);
    const auto& table = resource_table::get_instance();
    return table.get_color(IsEnabled() ? color_key::ft_black : color_key::ft_disable);
}

void CDBButton::paint(pw::canvas& c) {
    c.fill(c.bounds(), bk_color_);
    if (kind_ == drawing_kind::flat) {
        c.fill(c.bounds(), face_color());
    } else {
        // A missing pressed or hover image falls back to the normal one; a missing disabled image
        // leaves only the background under the text.
        const pw::image* img = normal_;
        if (!IsEnabled())
            img = disabled_;
        else if (pushed())
            img = pressed_ ? pressed_ : normal_;
        else if (hovered())
            img = hover_ ? hover_ : normal_;
        if (img) c.draw_image(*img, c.bounds());
    }
    const std::wstring text = pw::window_text(this);
    if (!text.empty()) c.draw_text(text, c.bounds(), dt::center | dt::vcenter | dt::singleline, face_text_color());
}

void CDBButton::on_mouse_move(pw::point) {
    if (tooltip_) tooltip_->show_tip(tooltip_text_, tooltip_tag);
    Refresh();
}

void CDBButton::on_mouse_leave() {
    if (tooltip_) tooltip_->hide_tip();
    Refresh();
}
