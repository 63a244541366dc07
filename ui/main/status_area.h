// The main window's status area: one short line each for the phone port,
// the slides, the video and, when it matters, the data folder and the
// resource folder, in words a
// teacher understands, made from what the window knows of each. No line
// shows a secret: a stream address is shown without its user name, password
// and query. Plain functions of their inputs; the window calls them on the
// UI thread.
#pragma once
#include <string>
#include <vector>

#include "present/slide_show.h"
#include "remote/command_server.h"
#include "ui/main/video_player.h"

struct status_inputs {
    command_listener_state port;
    // The slide control's last report (none yet: the office is starting),
    // the show as last seen, and whether the show opened last has ended
    // (it was seen running and runs no more).
    bool slides_reported = false;
    present::slide_report slides;
    present::show_status show;
    bool show_ended = false;
    // The address of the last play word (empty: none yet), whether a stop
    // came after it, and what the player says of it.
    std::string video_address;
    bool video_stopped = false;
    video_status video;
    // The pairing code could not be saved in the data folder.
    bool data_folder_failed = false;
    // The resource folder (its path), and the tables in it that could not
    // be read (whole paths; none: all is well) and whether the folder exists.
    std::string resource_folder;
    std::vector<std::string> unreadable_resources;
    bool resource_folder_exists = true;
};

struct status_line {
    std::wstring text;
    bool problem = false;  // shown so that it stands out
    bool operator==(const status_line&) const = default;
};

// The lines, in the order shown: phone port, slides, video, then the data
// folder and the resources, each only when it failed.
std::vector<status_line> make_status_lines(const status_inputs& in);

// `url` as the status line shows it: scheme, host, port and path, without
// user name, password, query or fragment.
std::string shown_stream_address(const std::string& url);
