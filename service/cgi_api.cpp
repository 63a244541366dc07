/*
 * Holds the process-wide endpoint table and turns a description plus the caller's parameters into
 * a request URL. init_cgi_api_table builds all twenty rows and swaps them in under table_mutex.
 * find_cgi_api scans the same vector under that mutex and returns a copy, so no caller keeps a
 * reference into the table. build_cgi_url takes no lock because it works only on the copy it is
 * given.
 */
#include "service/cgi_api.h"

#include "core/app_settings.h"

#include <mutex>

namespace {

std::mutex table_mutex;
std::vector<cgi_api_info> table;  // guarded by table_mutex

// A row of the table in the field order of cgi_api_info.
cgi_api_info row(const char* name, bool tls, const char* path, bool add_version, const char* version, bool add_charset,
                 const char* charset, bool add_format, const char* format, bool add_ids, int count) {
    // The single add_ids argument fills both add_device_id and add_app_id, so a row sends both ids
    // or neither.
    return cgi_api_info{name,    tls,        path,   add_version, version, add_charset,
                        charset, add_format, format, add_ids,     add_ids, count};
}

}  // namespace

void init_cgi_api_table() {
    using n = cgi_api_name;
    constexpr bool Y = true;
    constexpr bool N = false;
    // The arguments are, in order: name, TLS, path, version flag and value, charset flag and
    // value, format flag and value, ids flag, parameter count. The login row thus reads: HTTPS,
    // with version 9, charset UTF-8 and format xml all sent, ids sent, and any number of
    // parameters.
    std::vector<cgi_api_info> rows = {
        row(n::airvane_api_check_version_cgi, N, "/cgi-bin/checkversion.cgi?", N, "", N, "", N, "asc", Y, -1),
        row(n::airvane_api_login_cgi, Y, "/cgi-bin/api_login.cgi?", Y, "9", Y, "UTF-8", Y, "xml", Y, -1),
        row(n::airvane_api_get_pkgs_cgi, Y, "/cgi-bin/api_get_pkgs.cgi?", N, "2", Y, "UTF-8", N, "xml", Y, 2),
        row(n::api_bcinfo_cgi, N, "/cgi-bin/api_bcinfo.cgi?", Y, "3", Y, "UTF-8", N, "xml", Y, 5),
        row(n::airvane_api_track_stats_cgi, N, "/cgi-bin/api_track_stats.cgi?", Y, "2", N, "", Y, "xml", Y, -1),
        row(n::api_get_playlist_cgi, N, "/cgi-bin/api_get_playlist.cgi?", N, "", N, "", N, "xml", Y, -1),
        row(n::api_set_playlist_cgi, N, "/cgi-bin/api_set_playlist.cgi?", Y, "3", Y, "UTF-8", N, "xml", Y, -1),
        row(n::api_get_playlist_content, N, "/cgi-bin/get_playlist_content.cgi?", N, "", N, "", N, "asc", Y, 2),
        row(n::api_rmdj_files, N, "/cgi-bin/rmdjfiles.cgi?", N, "", N, "", N, "asc", Y, 4),
        row(n::api_mod_mp3, N, "/cgi-bin/modmp3.cgi?", N, "", Y, "UTF-8", N, "asc", Y, -1),
        row(n::playlist, N, "/pls/front?", N, "", N, "", N, "xml", Y, 6),
        row(n::airvane_station_stats_cgi, N, "/cgi-bin/station_stats.cgi?", Y, "1", N, "", N, "xml", Y, 1),
        // The path already asks for XML, yet the reply is read as plain text.
        row(n::airvane_api_genres_cgi, N, "/cgi-bin/api_genres.cgi?action=get&format=xml&suppress=MD&", Y, "2", N, "",
            N, "asc", Y, 1),
        row(n::station, N, "/cgi-bin/get_station.cgi?", N, "", N, "", N, "xml", Y, 2),
        // Saving a playlist and setting a station share one script.
        row(n::airvane_api_set_station_cgi, N, "/cgi-bin/set_station.cgi?", N, "", Y, "UTF-8", N, "asc", Y, 6),
        row(n::airvane_api_save_playlist_cgi, N, "/cgi-bin/set_station.cgi?", N, "", Y, "UTF-8", N, "xml", Y, 5),
        row(n::airvane_api_broadcast_cgi, N, "/cgi-bin/api_broadcast.cgi?origin=app&", Y, "1", Y, "UTF-8", N, "xml", Y,
            -1),
        row(n::airvane_api_set_stream_cgi, N, "/cgi-bin/set_stream.cgi?", N, "1", Y, "UTF-8", N, "asc", Y, 5),
        row(n::airvane_store_search_results, N, "/cgi-bin/storesearch.cgi?", N, "1", N, "UTF-8", Y, "xml", N, -1),
        row(n::airvane_check_schedule, N, "/cgi-bin/is_sched_active.cgi?", N, "1", N, "UTF-8", N, "asc", N, -1),
    };
    // The rows are built before the lock is taken, so a concurrent lookup waits only for the move.
    std::lock_guard<std::mutex> lock(table_mutex);
    table = std::move(rows);
}

std::optional<cgi_api_info> find_cgi_api(const std::string& name) {
    std::lock_guard<std::mutex> lock(table_mutex);
    for (const cgi_api_info& api : table) {
        // The comparison is exact, the first row with that name wins, and the copy is taken while
        // the lock is still held.
        if (api.name == name) return api;
    }
    return std::nullopt;
}

std::string build_cgi_url(const cgi_api_info& api, const std::string& host, const Json::Value& params) {
    std::string url = api.use_tls ? "https://" : "http://";
    url += host;
    url += api.path;
    if (params.isObject()) {
        bool first = true;
        for (const std::string& key : params.getMemberNames()) {  // ascending byte order
            if (!first) url += '&';
            first = false;
            url += key;
            url += '=';
            // Values go in raw, so a value holding "&" or "=" would split into further parameters.
            url += params[key].asString();
        }
    }
    if (api.add_version) url += "&version=" + api.version;
    if (api.add_charset) url += "&charset=" + api.charset;
    if (api.add_format) url += "&format=" + api.format;
    if (api.add_device_id) url += "&device_id=" + get_device_id();
    if (api.add_app_id) url += "&app_id=" + get_client_id();
    url += "&device_type=" + get_device_type();
    return url;
}
