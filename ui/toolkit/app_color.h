// Compiled-in colours (COLORREF, 0x00BBGGRR) of the themed controls that do
// not come from the colour table: the combo box, the image button's text.
// Static values; db_dlg_sys_bk_color is filled from the desktop's button-face
// colour by read_system_colors() on the UI thread once the GUI is up.
#pragma once

class app_color {
public:
    static int db_black_color;
    static int db_dlg_bk_color;
    static int db_dlg_bk_gray_color;
    static int db_dlg_sys_bk_color;
    static int db_font_color;
    static int db_font_disable_color;
    static int db_font_black_color;
    static int db_ctl_bk_color;
    static int db_ctl_light_bk_color;
    static int db_ctl_pushed_color;
    static int db_ctl_hover_color;
    static int db_ctl_disable_color;
    static int db_ctl_highlight_color;
    static int db_ctl_edit_bk_color;
    static int db_ctl_edit_bk_color_disable;
    static int db_ctl_list_header_bk_color;
    static int db_ctl_volbar_hcolor;
    static int db_ctl_volbar_mcolor;
    static int db_ctl_volbar_lcolor;

    // Reads the desktop's button-face colour into db_dlg_sys_bk_color, the
    // first time only (the desktop's colours exist once GTK is initialised).
    static void read_system_colors();

    app_color& operator=(const app_color&) = default;
};
