// Field names of the web API's replies: the vocabulary that reply readers
// use. Constant texts only, so any thread may read them at any time.
#pragma once

// Every member is a static constexpr pointer to a string literal, implicitly inline since C++17,
// so no source file has to define them. Readers compare reply field names against these values, so
// the text, not the member name, must match the reply exactly.
struct account_info_field {
    static constexpr const char* afl_listener = "afl_listener";
    static constexpr const char* codec_format = "codec_format";
    static constexpr const char* disk_percent = "disk_percent";
    static constexpr const char* disk_quota = "disk_quota";
    static constexpr const char* disk_usage = "disk_usage";
    static constexpr const char* norm_listener = "norm_listener";
    static constexpr const char* package_name = "package_name";
    static constexpr const char* server_delisted = "server_delisted";
    static constexpr const char* server_mode = "server_mode";
    static constexpr const char* server_state = "server_state";
};

// As in the account group, each value spells its own member name. Renaming a member is harmless,
// but changing a value changes which reply field is read.
struct station_info_field {
    static constexpr const char* genre_list = "genre_list";
    static constexpr const char* member_name = "member_name";
    static constexpr const char* station_condition = "station_condition";
    static constexpr const char* station_description = "station_description";
    static constexpr const char* station_format_index = "station_format_index";
    static constexpr const char* station_genre = "station_genre";
    static constexpr const char* station_id = "station_id";
    static constexpr const char* station_keywords = "station_keywords";
    static constexpr const char* station_maxbitrate = "station_maxbitrate";
    static constexpr const char* station_name = "station_name";
    static constexpr const char* station_title = "station_title";
    static constexpr const char* station_type = "station_type";
    static constexpr const char* station_url = "station_url";
};

// The music library counters keep the service's older "locker" names on the wire.
struct playlist_field {
    static constexpr const char* musiclibrary_album_count = "locker_album_count";
    static constexpr const char* musiclibrary_artist_count = "locker_artist_count";
    static constexpr const char* musiclibrary_list_duration = "locker_duration";
    static constexpr const char* musiclibrary_playlist_count = "locker_playlist_count";
    static constexpr const char* musiclibrary_track_count = "locker_track_count";
    // From here on the members carry a stationlist_ prefix that the wire text lacks:
    // stationlist_name reads plain "name" and stationlist_desc reads "desc".
    static constexpr const char* stationlist_active = "active";
    static constexpr const char* stationlist_album_count = "album_count";
    static constexpr const char* stationlist_artist_count = "artist_count";
    static constexpr const char* stationlist_color = "color";
    static constexpr const char* stationlist_create_time = "create_time";
    static constexpr const char* stationlist_desc = "desc";
    static constexpr const char* stationlist_dirty = "dirty";
    static constexpr const char* stationlist_hot = "hot";
    // This is a different field from musiclibrary_list_duration: this one reads "list_duration",
    // the other reads "locker_duration".
    static constexpr const char* stationlist_list_duration = "list_duration";
    static constexpr const char* stationlist_modify_time = "modify_time";
    static constexpr const char* stationlist_name = "name";
    static constexpr const char* stationlist_shuffle = "shuffle";
    static constexpr const char* stationlist_track_count = "track_count";
};

// The playlist_entry_ prefix exists only on the C++ side; playlist_entry_title, for example, reads
// the bare field "title".
struct playlist_entry_field {
    static constexpr const char* playlist_entry_album = "album";
    static constexpr const char* playlist_entry_artist = "artist";
    static constexpr const char* playlist_entry_coverimg = "coverimg";
    static constexpr const char* playlist_entry_cuepls = "cuepls";
    // The entry's "duration" is a separate field from the list totals "list_duration" and
    // "locker_duration" above.
    static constexpr const char* playlist_entry_duration = "duration";
    static constexpr const char* playlist_entry_pls = "pls";
    static constexpr const char* playlist_entry_position = "position";
    static constexpr const char* playlist_entry_title = "title";
};

// Each value matches its member name exactly, lower case and underscores included.
struct station_stats_field {
    static constexpr const char* avg_tlh_minutes = "avg_tlh_minutes";
    static constexpr const char* total_presets = "total_presets";
    static constexpr const char* total_tlh_hours = "total_tlh_hours";
    static constexpr const char* total_tlh_plays = "total_tlh_plays";
};

struct user_info_field {
    // Unlike its neighbours, this member reads the shorter text "bc_type", so a search for the
    // member name will not find the wire text.
    static constexpr const char* broadcast_type = "bc_type";
    static constexpr const char* ignore_dmca = "ignore_dmca";
};
