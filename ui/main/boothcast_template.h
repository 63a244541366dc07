// Dialog template 102 of the main window: its size in dialog units, caption,
// style and the sixteen controls in template order, with the control ids the
// window code uses.
// Constant data; any thread may read it.
#pragma once
#include "platform/wx/dialog_template.h"

// Control ids of template 102.
struct boothcast_id {
    static constexpr int create_new = 1041;
    static constexpr int switch_playlist = 1042;
    static constexpr int off_air = 1691;
    static constexpr int on_air = 1692;
    static constexpr int waiting = 1693;
    static constexpr int track_library = 1008;
    static constexpr int playlist_list = 1010;
    static constexpr int open_presentation = 1040;
    static constexpr int spare_static = 1083;
    static constexpr int detail_text = 1113;
    static constexpr int title_text = 1112;
    static constexpr int info_text = 1114;
    static constexpr int cued_help = 1110;
    static constexpr int cued_playlist = 1104;
    static constexpr int delisted = 1694;
    static constexpr int video_surface = 1724;
};

// The main window's template (id 102, 667 x 423 dialog units).
const platform::wx::dialog_template& boothcast_template();
