/*
 * Describes the main window as a dialog template. make_template fills in the window's id, size,
 * caption and style bits and its sixteen controls, each built by the control helper.
 * boothcast_template builds the template once and then hands out references to that same object.
 */
#include "ui/main/boothcast_template.h"

namespace {

namespace ws = platform::wx::ws;
namespace cs = platform::wx::cs;
using platform::wx::control_kind;
using platform::wx::control_template;
using platform::wx::dialog_template;

// Sets the fields one by one in argument order; any field it does not set keeps its default from
// control_template.
control_template control(int id, control_kind kind, const wchar_t* text, std::uint32_t style, int x, int y, int cx,
                         int cy, bool hidden) {
    control_template t;
    t.id = id;
    t.kind = kind;
    t.text = text;
    t.style = style;
    t.x = x;
    t.y = y;
    t.cx = cx;
    t.cy = cy;
    t.hidden = hidden;
    return t;
}

dialog_template make_template() {
    dialog_template t;
    t.id = 102;
    t.cx = 667;
    t.cy = 423;
    t.caption = L"LessonMate";
    // 0x96cf0848: popup, visible, clip siblings, clip children, caption,
    // system menu, thick frame, minimize and maximize box, centred, fixed
    // system font.
    t.style = 0x96cf0848u;
    t.ex_style = ws::ex_appwindow;

    // hidden and shown name the last argument of control: true builds the control hidden.
    const auto button = control_kind::push_button;
    const auto text = control_kind::static_text;
    constexpr bool hidden = true;
    // The off_air, on_air, waiting and delisted buttons are all built visible in the same 75 by 19
    // rectangle at (13, 37), so they overlap.
    constexpr bool shown = false;
    // Positions in dialog units. The anchored controls are placed again by
    // their layout anchors once the window is initialised; the station icons
    // are moved to (20, 60) pixels.
    t.controls = {
        control(boothcast_id::create_new, button, L"Create New", ws::tabstop, 7, 98, 55, 14, hidden),
        control(boothcast_id::switch_playlist, button, L"Switch", ws::tabstop, 66, 98, 48, 14, hidden),
        control(boothcast_id::off_air, button, L"", ws::tabstop, 13, 37, 75, 19, shown),
        control(boothcast_id::on_air, button, L"", ws::tabstop, 13, 37, 75, 19, shown),
        control(boothcast_id::waiting, button, L"", ws::tabstop, 13, 37, 75, 19, shown),
        control(boothcast_id::track_library, button, L"Airvane Track Library", ws::tabstop, 7, 116, 107, 14, hidden),
        control(boothcast_id::playlist_list, control_kind::list_box, L"", ws::vscroll | ws::tabstop, 7, 133, 107, 100,
                hidden),
        control(boothcast_id::open_presentation, button, L"", ws::tabstop, 529, 37, 131, 21, shown),
        control(boothcast_id::spare_static, text, L"", 0, 7, 236, 107, 10, hidden),
        control(boothcast_id::detail_text, text, L"", 0, 7, 326, 107, 10, hidden),
        control(boothcast_id::title_text, text, L"Title", cs::ss_center, 7, 383, 107, 12, hidden),
        control(boothcast_id::info_text, text, L"Info", cs::ss_center, 7, 396, 107, 12, hidden),
        control(boothcast_id::cued_help, button, L"?", ws::tabstop, 103, 311, 13, 13, hidden),
        control(boothcast_id::cued_playlist, button, L"CUED PLAYLIST", ws::tabstop, 7, 311, 90, 14, hidden),
        control(boothcast_id::delisted, button, L"", ws::tabstop, 13, 37, 75, 19, shown),
        control(boothcast_id::video_surface, text, L"Static", 0, 127, 68, 540, 269, shown),
    };
    return t;
}

}  // namespace

const platform::wx::dialog_template& boothcast_template() {
    // A function-local static, so the template is made only on the first call, with initialisation
    // the language makes thread-safe, and it lives until exit.
    static const dialog_template t = make_template();
    return t;
}
