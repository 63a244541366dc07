// The program's shared constants, as static members of seven small classes.
// Integers are compile-time constants. The string members are initialised
// during static initialisation of app_constants.cpp and never written after
// that; read them from functions, not from other static initialisers.
#pragma once

#include <string>

// The last line the core worker and the command listener each print on
// standard output when their thread ends (both print the worker's text).
inline constexpr char kThreadQuitLine[] =
    "NO, it is true that last message: App Core app_instance::app_proc_thread quit\n";

class app_default {
public:
    static constexpr int audio_channel_default_volume = 75;
    static constexpr int audio_device_default_index = -1;
    static constexpr int first_addsong_delay_seconds = 8;
    static constexpr int sendbps_check_delay_seconds = 30;
    static std::string global_app_major_version;   // "2.0"
    static std::string global_app_minor_version;   // "17"
    static std::string global_app_name;            // "BcstBasicWin"
    static std::string global_app_paltform;        // "win"
    static std::wstring global_app_title;          // L"Boothcast-Basic"
    static std::string global_device_type;         // "BcstBasicWin"
    static std::wstring global_talkinfo_filename;  // L"BOOTHLIVE_ON_MIC.mp3"
    static std::string global_user_agent;          // "BcstBasicWin"
};

class app_limit {
public:
    static constexpr int max_broadcast_low_sendbps = 12;
    static constexpr int max_metadata_idle_time = 300;
    static constexpr int max_playlist_size = 10000;
    static constexpr int max_string_length = 512;
};

class app_msg {
public:
    static constexpr int ui_playback_progressbar_seek = 0x1001;
    static constexpr int ui_add_talkmetadata_task = 0x1002;
    static constexpr int service_accountinfo_refresh = 0x1101;
    static constexpr int audio_overlay_stopped = 0x1201;
    static constexpr int audio_overlay_fadein = 0x1202;
    static constexpr int audio_overlay_fadeout = 0x1203;
    static constexpr int gloabl_exit = 0x1204;
};

class app_thread_msg {
public:
    static constexpr int msg_min = 0x101;
    static constexpr int msg_exit_thread = 0x201;
    static constexpr int msg_start_broadcast = 0x202;
    static constexpr int msg_max = 0x301;
};

class app_timer {
public:
    static constexpr int tm_panel_volume = 16;
    static constexpr int tmdur_panel_volume = 100;
    static constexpr int tm_check_skype = 17;
    static constexpr int tmdur_check_skype = 3000;
    static constexpr int tm_check_track = 18;
    static constexpr int tmdur_check_track = 500;
    static constexpr int tm_check_itunestrack = 19;
    static constexpr int tmdur_check_itunestrack = 500;
    static constexpr int tm_check_soundclip = 20;
    static constexpr int tmdur_check_soundclip = 500;
    static constexpr int tm_refresh_accountinfo = 21;
    static constexpr int tmdur_refresh_accountinfo = 30000;
    static constexpr int tm_check_sendbps = 22;
    static constexpr int tmdur_check_sendbps = 1000;
    static constexpr int tm_load_mic_device = 23;
    static constexpr int tmdur_load_mic_device = 3000;
    static constexpr int tm_update_genre = 24;
    static constexpr int tmdur_update_genre = 30000;
    static constexpr int tm_mic_crossfade = 25;
    static constexpr int tmdur_mic_crossfade = 200;
};

class app_error {
public:
    static constexpr int track_format_noerror = 0x0;
    static constexpr int track_format_unsupport = 0x1101;
    static constexpr int track_missing_load_fail = 0x1102;
    static constexpr int track_missing_metadata = 0x1103;
    static constexpr int track_missing_too_short = 0x1104;
    static constexpr int track_missing_too_long = 0x1105;
};

class app_object {
public:
    static const std::wstring playlist_load_mutex;  // L"load_playlist"
};
