/*
 * Shows playlists_ as names in a drop-down list, preselects the last playlist marked hot and
 * enables Go On Air only while something is selected. On OK the selected name is kept in selected_
 * before the dialog closes with id_ok. playlists_ is read only at init.
 */
#include "ui/dialogs/dlg_go_on_air.h"

#include <cstdlib>

#include "core/safe_json.h"
#include "platform/wx/window_ops.h"
#include "service/api_fields.h"
#include "tools/string_tool.h"
#include "ui/toolkit/themed_dialog.h"

namespace pw = platform::wx;

namespace {

using pw::control_kind;
namespace ws = pw::ws;
namespace cs = pw::cs;

const pw::dialog_template& go_on_air_template() {
    static const pw::dialog_template t{
        DlgGoOnAir::template_id,
        186,
        44,
        L"Select a playlist to go on air with:",
        ws::ds_modalframe | ws::popup | ws::caption | ws::sysmenu,
        0,
        {
            {pw::id_ok, control_kind::push_button, L"Go On Air", cs::bs_defpushbutton | ws::tabstop, 36, 23, 50, 14},
            {pw::id_cancel, control_kind::push_button, L"Cancel", ws::tabstop, 99, 23, 50, 14},
            {DlgGoOnAir::playlist_id, control_kind::combo_box, L"", cs::cbs_dropdownlist | ws::vscroll | ws::tabstop,
             25, 6, 135, 18},
        }};
    return t;
}

// The "hot" member read as an integer: numbers as they are, texts the way
// atoi reads them (replies converted from XML carry numbers as text).
bool is_hot(const Json::Value& playlist) {
    // A missing member reads as null, which falls through to false.
    const Json::Value& hot = playlist[playlist_field::stationlist_hot];
    // Numbers and booleans go through asInt, so true and 1.0 both count as hot.
    if (hot.isNumeric() || hot.isBool()) return hot.asInt() == 1;
    // atoi reads only a leading number: "1" and "01" are hot, "yes" gives 0.
    if (hot.isString()) return std::atoi(hot.asCString()) == 1;
    return false;
}

}  // namespace

DlgGoOnAir::DlgGoOnAir() : dialog_window(go_on_air_template()) {}

void DlgGoOnAir::do_data_exchange() {
    ddx_control(pw::id_ok, go_on_air_);
    ddx_control(pw::id_cancel, cancel_);
    ddx_control(playlist_id, playlist_box_);
}

bool DlgGoOnAir::on_init_dialog() {
    // Clearing first keeps a repeated init from listing every playlist twice.
    playlist_box_.reset_content();
    int hot_index = -1;
    if (playlists_.isArray()) {
        for (const Json::Value& playlist : playlists_) {
            // Elements that are not objects name no playlist and are passed over.
            if (!playlist.isObject()) continue;
            const std::string name = safe_json::get_string_filed(playlist, playlist_field::stationlist_name);
            const int index = playlist_box_.add_string(string_tool::s2ws(name));
            if (is_hot(playlist)) hot_index = index;  // a later hot one wins
        }
    }
    // With no hot playlist this is -1, so nothing is selected and Go On Air stays disabled.
    playlist_box_.set_cur_sel(hot_index);
    enable_and_redraw(&go_on_air_, hot_index != -1);
    return true;
}

void DlgGoOnAir::on_command(int id, pw::notify code) {
    if (id == playlist_id && code == pw::notify::selection_changed) {
        // A selection only ever enables the button; it is never disabled again here.
        if (playlist_box_.get_cur_sel() != -1) enable_and_redraw(&go_on_air_, true);
        return;
    }
    dialog_window::on_command(id, code);
}

void DlgGoOnAir::on_ok() {
    // The name is read back from the combo's text and turned into UTF-8, so two playlists with the
    // same name cannot be told apart.
    selected_ = string_tool::ws2s(pw::window_text(&playlist_box_));
    end_dialog(pw::id_ok);
}

void DlgGoOnAir::on_paint(pw::canvas& c) {
    paint_themed_dialog(c);
}
