/*
 * Holds the compiled-in colour values, each built from red, green and blue by the platform's rgb
 * and kept as int; every value is fixed when the program starts except db_dlg_sys_bk_color, which
 * read_system_colors overwrites once with the desktop's button-face colour.
 */
#include "ui/toolkit/app_color.h"

#include <wx/settings.h>

#include "platform/wx/canvas.h"
#include "platform/wx/win_types.h"

namespace {
// The platform's rgb result is cast to int because the colour fields are plain int.
constexpr int rgb(unsigned r, unsigned g, unsigned b) {
    return static_cast<int>(platform::wx::rgb(r, g, b));
}
}  // namespace

int app_color::db_black_color = rgb(0, 0, 0);
int app_color::db_dlg_bk_color = rgb(237, 237, 237);
int app_color::db_dlg_bk_gray_color = rgb(64, 64, 64);
// Until the desktop is asked: the usual button face.
int app_color::db_dlg_sys_bk_color = rgb(240, 240, 240);
int app_color::db_font_color = rgb(0, 0, 0);
int app_color::db_font_disable_color = rgb(100, 100, 100);
int app_color::db_font_black_color = rgb(0, 0, 0);
int app_color::db_ctl_bk_color = rgb(80, 80, 80);
int app_color::db_ctl_light_bk_color = rgb(150, 150, 150);
int app_color::db_ctl_pushed_color = rgb(150, 150, 150);
int app_color::db_ctl_hover_color = rgb(66, 135, 166);
int app_color::db_ctl_disable_color = rgb(200, 200, 200);
int app_color::db_ctl_highlight_color = rgb(207, 60, 50);
int app_color::db_ctl_edit_bk_color = rgb(204, 204, 204);
int app_color::db_ctl_edit_bk_color_disable = rgb(64, 64, 64);
int app_color::db_ctl_list_header_bk_color = rgb(65, 65, 65);
int app_color::db_ctl_volbar_hcolor = rgb(255, 0, 0);
int app_color::db_ctl_volbar_mcolor = rgb(255, 255, 0);
int app_color::db_ctl_volbar_lcolor = rgb(0, 255, 0);

void app_color::read_system_colors() {
    // The flag is set before the read, so every later call returns at once and keeps the first
    // reading, even if the desktop's colours change afterwards.
    static bool done = false;
    if (done) return;
    done = true;
    db_dlg_sys_bk_color =
        static_cast<int>(platform::wx::from_colour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
}
