/*
 * Checks the endpoint table and the URL builder. SetUp fills the table and sets the brand and
 * device type that build_cgi_url appends. Each test looks an endpoint up with find_cgi_api by its
 * exact name, then compares the built URL and the stored fields. A URL is the scheme, the host,
 * the stored path ending in '?', the caller's parameters, and then standard parameters that each
 * start with '&'.
 */
#include "service/cgi_api.h"

#include "core/app_constants.h"
#include "core/app_settings.h"

#include <gtest/gtest.h>

namespace {

class CgiApiTest : public ::testing::Test {
protected:
    // Runs before each test. The table must be filled before any find_cgi_api call, and the brand
    // and device type become the app_id and device_type values that the expected URLs spell out.
    void SetUp() override {
        init_cgi_api_table();
        set_brand("airvane");
        set_device_type(app_default::global_device_type);
    }
};

// Every endpoint's URL with no caller parameters shows its scheme, path and
// exactly the standard parameters it sends; format and count complete the row.
TEST_F(CgiApiTest, EveryEndpointBuildsItsUrl) {
    // Suffixes most rows carry, in this order. The last two rows omit ids, so their flags drop
    // device_id and app_id but still append device_type.
    const std::string ids = "&device_id=" + get_device_id() + "&app_id=airvane:BcstBasicWin";
    const std::string type = "&device_type=BcstBasicWin";
    struct row {
        const char* name;
        std::string url;
        const char* format;
        int count;
    };
    // Standard parameters come as version, charset, format, then ids and type. A path that already
    // holds a query keeps it, so genres gets "suppress=MD&" followed by "&version=2", a double
    // '&'. Save-playlist shares set-station's path but differs in format and count.
    const row rows[] = {
        {cgi_api_name::airvane_api_check_version_cgi, "http://h/cgi-bin/checkversion.cgi?" + ids + type, "asc", -1},
        {cgi_api_name::airvane_api_login_cgi,
         "https://h/cgi-bin/api_login.cgi?&version=9&charset=UTF-8&format=xml" + ids + type, "xml", -1},
        {cgi_api_name::airvane_api_get_pkgs_cgi, "https://h/cgi-bin/api_get_pkgs.cgi?&charset=UTF-8" + ids + type,
         "xml", 2},
        {cgi_api_name::api_bcinfo_cgi, "http://h/cgi-bin/api_bcinfo.cgi?&version=3&charset=UTF-8" + ids + type, "xml",
         5},
        {cgi_api_name::airvane_api_track_stats_cgi,
         "http://h/cgi-bin/api_track_stats.cgi?&version=2&format=xml" + ids + type, "xml", -1},
        {cgi_api_name::api_get_playlist_cgi, "http://h/cgi-bin/api_get_playlist.cgi?" + ids + type, "xml", -1},
        {cgi_api_name::api_set_playlist_cgi,
         "http://h/cgi-bin/api_set_playlist.cgi?&version=3&charset=UTF-8" + ids + type, "xml", -1},
        {cgi_api_name::api_get_playlist_content, "http://h/cgi-bin/get_playlist_content.cgi?" + ids + type, "asc", 2},
        {cgi_api_name::api_rmdj_files, "http://h/cgi-bin/rmdjfiles.cgi?" + ids + type, "asc", 4},
        {cgi_api_name::api_mod_mp3, "http://h/cgi-bin/modmp3.cgi?&charset=UTF-8" + ids + type, "asc", -1},
        {cgi_api_name::playlist, "http://h/pls/front?" + ids + type, "xml", 6},
        {cgi_api_name::airvane_station_stats_cgi, "http://h/cgi-bin/station_stats.cgi?&version=1" + ids + type, "xml",
         1},
        {cgi_api_name::airvane_api_genres_cgi,
         "http://h/cgi-bin/api_genres.cgi?action=get&format=xml&suppress=MD&&version=2" + ids + type, "asc", 1},
        {cgi_api_name::station, "http://h/cgi-bin/get_station.cgi?" + ids + type, "xml", 2},
        {cgi_api_name::airvane_api_set_station_cgi, "http://h/cgi-bin/set_station.cgi?&charset=UTF-8" + ids + type,
         "asc", 6},
        {cgi_api_name::airvane_api_save_playlist_cgi, "http://h/cgi-bin/set_station.cgi?&charset=UTF-8" + ids + type,
         "xml", 5},
        {cgi_api_name::airvane_api_broadcast_cgi,
         "http://h/cgi-bin/api_broadcast.cgi?origin=app&&version=1&charset=UTF-8" + ids + type, "xml", -1},
        {cgi_api_name::airvane_api_set_stream_cgi, "http://h/cgi-bin/set_stream.cgi?&charset=UTF-8" + ids + type, "asc",
         5},
        {cgi_api_name::airvane_store_search_results, "http://h/cgi-bin/storesearch.cgi?&format=xml" + type, "xml", -1},
        {cgi_api_name::airvane_check_schedule, "http://h/cgi-bin/is_sched_active.cgi?" + type, "asc", -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // ASSERT returns from the whole test, so a missing name ends it rather than dereferencing
        // an empty optional.
        const std::optional<cgi_api_info> api = find_cgi_api(r.name);
        ASSERT_TRUE(api.has_value());
        EXPECT_EQ(api->name, r.name);
        // An empty object adds no caller parameters, so the URL shows only what the entry itself
        // contributes.
        EXPECT_EQ(build_cgi_url(*api, "h", Json::Value(Json::objectValue)), r.url);
        EXPECT_EQ(api->format, r.format);
        // In the caller tests, a fixed count makes call_cgi reject any other number of parameters
        // with -1, while endpoints stored with -1 are called with several different sizes.
        EXPECT_EQ(api->param_count, r.count);
    }
}

TEST_F(CgiApiTest, LookupIsExactAndByteWise) {
    const std::optional<cgi_api_info> mp3 = find_cgi_api("API_MOD_MP3");
    ASSERT_TRUE(mp3.has_value());
    EXPECT_EQ(mp3->path, "/cgi-bin/modmp3.cgi?");
    // Names match byte for byte, so case, a trailing space, the empty string and a prefix all
    // miss.
    for (const char* missing : {"api_mod_mp3", "API_MOD_MP3 ", "", "API_MOD"}) {
        EXPECT_FALSE(find_cgi_api(missing).has_value()) << missing;
    }
    // Values the flags keep out of the query are still stored.
    const std::optional<cgi_api_info> search = find_cgi_api(cgi_api_name::airvane_store_search_results);
    ASSERT_TRUE(search.has_value());
    EXPECT_EQ(search->version, "1");
    EXPECT_EQ(search->charset, "UTF-8");
}

TEST_F(CgiApiTest, CallerParametersComeSortedAndUnchangedBeforeTheStandardOnes) {
    // A default cgi_api_info still gets http and device_type, but no version, charset, format or
    // ids, which leaves the caller parameters on their own.
    cgi_api_info bare;
    bare.path = "/p?";
    Json::Value params(Json::objectValue);
    params["b"] = "2";
    params["a"] = "1";
    // Keys come out in sorted order, joined by '&', with none before the first because the path
    // ends in '?'.
    EXPECT_EQ(build_cgi_url(bare, "h", params), "http://h/p?a=1&b=2&device_type=BcstBasicWin");

    params["c"] = "x y&z";  // escaping is the caller's job
    EXPECT_EQ(build_cgi_url(bare, "h", params), "http://h/p?a=1&b=2&c=x y&z&device_type=BcstBasicWin");

    Json::Value sign_out(Json::objectValue);
    sign_out["sessionid"] = "s1";
    sign_out["action"] = "logout";
    sign_out["membername"] = "ann";
    // The sorted caller keys (action, membername, sessionid) come before login's standard
    // parameters, and https comes from the entry.
    EXPECT_EQ(build_cgi_url(*find_cgi_api(cgi_api_name::airvane_api_login_cgi), "host.example", sign_out),
              "https://host.example/cgi-bin/api_login.cgi?action=logout&membername=ann&sessionid=s1"
              "&version=9&charset=UTF-8&format=xml&device_id=" +
                  get_device_id() + "&app_id=airvane:BcstBasicWin&device_type=BcstBasicWin");
}

}  // namespace
