// The web API's endpoint table: one description per CGI script, looked up by
// name, and the URL a request for it goes to. init_cgi_api_table fills the
// table once at core start; lookups copy a description out under the table's
// lock, so any thread may call every function here.
#pragma once
#include <json/value.h>

#include <optional>
#include <string>
#include <vector>

// One endpoint. The version, charset and format values are stored even when
// their flag keeps them out of the query; format also tells how the reply is
// read ("xml": XML converted to JSON, anything else: plain text).
struct cgi_api_info {
    std::string name;
    bool use_tls = false;
    std::string path;  // appended to the host; ends with "?" or "&"
    bool add_version = false;
    std::string version;
    bool add_charset = false;
    std::string charset;
    bool add_format = false;
    std::string format;
    bool add_device_id = false;
    bool add_app_id = false;
    int param_count = -1;  // caller parameters the endpoint takes; -1: any number
};

// Endpoint names. Callers pass these, never literals of their own.
struct cgi_api_name {
    static constexpr const char* airvane_api_check_version_cgi = "AIRVANE_API_CHECK_VERSION_CGI";
    static constexpr const char* airvane_api_login_cgi = "AIRVANE_API_LOGIN_CGI";
    static constexpr const char* airvane_api_get_pkgs_cgi = "AIRVANE_API_GET_PKGS_CGI";
    static constexpr const char* api_bcinfo_cgi = "API_BCINFO_CGI";
    static constexpr const char* airvane_api_track_stats_cgi = "AIRVANE_API_TRACK_STATS_CGI";
    static constexpr const char* api_get_playlist_cgi = "API_GET_PLAYLIST_CGI";
    static constexpr const char* api_set_playlist_cgi = "API_SET_PLAYLIST_CGI";
    static constexpr const char* api_get_playlist_content = "API_GET_PLAYLIST_CONTENT";
    static constexpr const char* api_rmdj_files = "API_RMDJ_FILES";
    static constexpr const char* api_mod_mp3 = "API_MOD_MP3";
    static constexpr const char* playlist = "Playlist";
    static constexpr const char* airvane_station_stats_cgi = "AIRVANE_STATION_STATS_CGI";
    static constexpr const char* airvane_api_genres_cgi = "AIRVANE_API_GENRES_CGI";
    static constexpr const char* station = "STATION";
    static constexpr const char* airvane_api_set_station_cgi = "AIRVANE_API_SET_STATION_CGI";
    static constexpr const char* airvane_api_save_playlist_cgi = "AIRVANE_API_SAVE_PLAYLIST_CGI";
    static constexpr const char* airvane_api_broadcast_cgi = "AIRVANE_API_BROADCAST_CGI";
    static constexpr const char* airvane_api_set_stream_cgi = "AIRVANE_API_SET_STREAM_CGI";
    static constexpr const char* airvane_store_search_results = "AIRVANE_STORE_SEARCH_RESULTS";
    static constexpr const char* airvane_check_schedule = "AIRVANE_CHECK_SCHEDULE";
};

// Fills the table with the twenty endpoints (replacing whatever it held).
void init_cgi_api_table();

// A copy of the description whose name equals `name` byte for byte, or
// nothing when no endpoint has that name (or the table is not filled yet).
std::optional<cgi_api_info> find_cgi_api(const std::string& name);

// The endpoint's full URL: scheme, host, path, the caller's parameters in
// the order the JSON object lists them (ascending names) with their values
// unchanged (escaping is the caller's job), the standard parameters the
// description asks for, and "&device_type=" last, always.
std::string build_cgi_url(const cgi_api_info& api, const std::string& host, const Json::Value& params);
