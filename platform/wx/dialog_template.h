// A dialog template as data: the dialog's size, caption and style, and every
// control's id, kind, text, style and rectangle in dialog units. Templates are
// constants written next to the dialog class that uses them.
// Plain values; any thread may read them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wx/win_types.h"

namespace platform::wx {

enum class control_kind {
    push_button,  // button; cs::bs_defpushbutton marks the default button
    check_box,    // auto check box
    static_text,  // label; cs::ss_center / cs::ss_right align it
    edit,         // single-line edit; cs::es_* styles
    combo_box,    // drop-down list
    list_box,
    progress_bar,
    rich_edit,  // multi-line rich text (kept hidden by the program)
};

struct control_template {
    int id = 0;
    control_kind kind = control_kind::static_text;
    std::wstring text;
    std::uint32_t style = 0;           // ws::visible is implied unless `hidden` is set
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    bool hidden = false;
    bool disabled = false;

    // The control's rectangle in the dialog's client area, in pixels.
    rect pixel_rect() const {
        const int l = dlu_to_px_x(x), t = dlu_to_px_y(y);
        return {l, t, l + dlu_to_px_x(cx), t + dlu_to_px_y(cy)};
    }
};

struct dialog_template {
    int id = 0;
    int cx = 0, cy = 0;  // client size, dialog units
    std::wstring caption;
    std::uint32_t style = 0;     // ws::* and ws::ds_*; ws::caption gives a title bar
    std::uint32_t ex_style = 0;  // ws::ex_*
    std::vector<control_template> controls;

    int pixel_width() const { return dlu_to_px_x(cx); }
    int pixel_height() const { return dlu_to_px_y(cy); }
    const control_template* find(int control_id) const {
        for (const auto& c : controls)
            if (c.id == control_id) return &c;
        return nullptr;
    }
};

}  // namespace platform::wx
