// The playlist chooser for going on air: a drop-down list of the playlists'
// names with the "hot" one selected, "Go On Air" enabled only once a
// playlist is selected, and the chosen name kept for the caller.
// Modal; a member of the main window, reused for every run. UI thread only.
#pragma once
#include <string>

#include <json/value.h>

#include "platform/wx/dialog_window.h"
#include "ui/toolkit/db_button.h"
#include "ui/toolkit/db_combo_box.h"

class DlgGoOnAir : public platform::wx::dialog_window {
public:
    static constexpr int template_id = 752;
    static constexpr int playlist_id = 1698;

    DlgGoOnAir();

    // Modal run over `parent`: id_ok when a playlist was chosen, else id_cancel.
    int DoModal(wxWindow* parent) { return do_modal(parent); }

    // The playlists offered at the next run: an array of objects with the
    // members "name" (text) and "hot" (1 for the one to offer first).
    void set_playlists(Json::Value playlists) { playlists_ = std::move(playlists); }
    // The name chosen by the last OK (UTF-8); unchanged by a cancel.
    std::string get_selected_playlist() const { return selected_; }

protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_command(int id, platform::wx::notify code) override;
    void on_ok() override;
    void on_paint(platform::wx::canvas& c) override;

private:
    Json::Value playlists_;
    std::string selected_;
    CDBButton go_on_air_;
    CDBButton cancel_;
    CDBComboBox playlist_box_;
};
