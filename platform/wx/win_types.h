// Small value types that the window code shares with the rest of the program:
// COLORREF colours (0x00BBGGRR), the dialog results and command ids of the
// dialog manager, window and control style bits, text-drawing flags, and the
// conversion from dialog units to pixels.
// Plain values and pure functions; any thread may use them.
#pragma once
#include <cstdint>

namespace platform::wx {

// A colour as the program stores it everywhere: 0x00BBGGRR.
using colorref = std::uint32_t;

constexpr colorref rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned red_of(colorref c) {
    return c & 0xFFu;
}
constexpr unsigned green_of(colorref c) {
    return (c >> 8) & 0xFFu;
}
constexpr unsigned blue_of(colorref c) {
    return (c >> 16) & 0xFFu;
}

// Dialog results and the command ids of the standard buttons.
inline constexpr int id_ok = 1;
inline constexpr int id_cancel = 2;
inline constexpr int id_yes = 6;
inline constexpr int id_no = 7;

// Window style bits (dialog and control templates). Only the bits the
// program's templates use; values are the dialog manager's own.
namespace ws {
inline constexpr std::uint32_t popup = 0x80000000u;
inline constexpr std::uint32_t visible = 0x10000000u;
inline constexpr std::uint32_t disabled = 0x08000000u;
inline constexpr std::uint32_t clip_siblings = 0x04000000u;
inline constexpr std::uint32_t clip_children = 0x02000000u;
inline constexpr std::uint32_t caption = 0x00C00000u;
inline constexpr std::uint32_t vscroll = 0x00200000u;
inline constexpr std::uint32_t sysmenu = 0x00080000u;
inline constexpr std::uint32_t thickframe = 0x00040000u;
inline constexpr std::uint32_t tabstop = 0x00010000u;
inline constexpr std::uint32_t minimizebox = 0x00020000u;
inline constexpr std::uint32_t maximizebox = 0x00010000u;  // same bit as tabstop; dialogs only
// Dialog styles.
inline constexpr std::uint32_t ds_sysmodal = 0x0002u;
inline constexpr std::uint32_t ds_modalframe = 0x0080u;
inline constexpr std::uint32_t ds_center = 0x0800u;
// Extended styles.
inline constexpr std::uint32_t ex_toolwindow = 0x00000080u;
inline constexpr std::uint32_t ex_appwindow = 0x00040000u;
}  // namespace ws

// Control style bits.
namespace cs {
inline constexpr std::uint32_t ss_center = 0x0001u;
inline constexpr std::uint32_t ss_right = 0x0002u;
inline constexpr std::uint32_t ss_centerimage = 0x0200u;
inline constexpr std::uint32_t es_center = 0x0001u;
inline constexpr std::uint32_t es_multiline = 0x0004u;
inline constexpr std::uint32_t es_password = 0x0020u;
inline constexpr std::uint32_t es_autohscroll = 0x0080u;
inline constexpr std::uint32_t es_readonly = 0x0800u;
inline constexpr std::uint32_t bs_defpushbutton = 0x0001u;
inline constexpr std::uint32_t bs_autocheckbox = 0x0003u;
inline constexpr std::uint32_t cbs_dropdownlist = 0x0003u;
}  // namespace cs

// Text-drawing flags (the values of the system's DrawText).
namespace dt {
inline constexpr unsigned left = 0x0000u;
inline constexpr unsigned center = 0x0001u;
inline constexpr unsigned right = 0x0002u;
inline constexpr unsigned vcenter = 0x0004u;
inline constexpr unsigned bottom = 0x0008u;
inline constexpr unsigned wordbreak = 0x0010u;
inline constexpr unsigned singleline = 0x0020u;
inline constexpr unsigned calcrect = 0x0400u;
inline constexpr unsigned editcontrol = 0x2000u;
inline constexpr unsigned end_ellipsis = 0x8000u;
}  // namespace dt

// Dialog units to pixels. The program's dialog fonts ("MS Shell Dlg" 8 and
// "Microsoft Sans Serif" 8) have base units of 6 x 13 pixels; GTK's own font
// would give 8 x 17 and stretch every layout, so the conversion is fixed.
// Rounded like the dialog manager's MulDiv: x = units * 6 / 4, y = units * 13 / 8.
inline constexpr int dialog_base_x = 6;
inline constexpr int dialog_base_y = 13;
constexpr int mul_div(int value, int num, int den) {
    const long long p = static_cast<long long>(value) * num;
    const long long half = den / 2;
    return static_cast<int>(p >= 0 ? (p + half) / den : -((-p + half) / den));
}
constexpr int dlu_to_px_x(int units) {
    return mul_div(units, dialog_base_x, 4);
}
constexpr int dlu_to_px_y(int units) {
    return mul_div(units, dialog_base_y, 8);
}

// A rectangle in pixels, edges as the dialog manager keeps them: right and
// bottom are one past the last pixel.
struct rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr bool operator==(const rect&) const = default;
};

struct point {
    int x = 0, y = 0;
    constexpr bool operator==(const point&) const = default;
};

}  // namespace platform::wx
