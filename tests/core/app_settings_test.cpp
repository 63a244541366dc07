/*
 * Checks the process-wide constants and settings against fixed values, and how a device id is
 * built from a list of network interfaces. The settings test puts back the brand and current user
 * it changes, because they are process-wide and other tests start from the defaults.
 */
#include "core/app_constants.h"
#include "core/app_settings.h"
#include "core/device_id.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <string>
#include <type_traits>

namespace {

// These pins make names that share a value visible: the track error and the account-refresh
// message are both 4353, and device type and user agent are compared with the app name itself.
TEST(AppConstants, SharedValuesAndNames) {
    EXPECT_EQ(app_error::track_format_unsupport, 4353);
    EXPECT_EQ(app_msg::service_accountinfo_refresh, 4353);
    EXPECT_EQ(app_msg::ui_playback_progressbar_seek, 4097);
    EXPECT_EQ(app_msg::ui_add_talkmetadata_task, 4098);
    EXPECT_EQ(app_timer::tm_refresh_accountinfo, 21);
    EXPECT_EQ(app_timer::tmdur_refresh_accountinfo, 30000);
    EXPECT_EQ(app_timer::tm_check_track, 18);
    EXPECT_EQ(app_timer::tmdur_check_track, 500);
    EXPECT_EQ(app_limit::max_string_length, 512);
    EXPECT_EQ(app_default::global_app_name, "BcstBasicWin");
    EXPECT_EQ(app_default::global_device_type, app_default::global_app_name);
    EXPECT_EQ(app_default::global_user_agent, app_default::global_app_name);
    // The title must stay a wide string; any other type stops the build here.
    static_assert(std::is_same_v<decltype(app_default::global_app_title), std::wstring>);
    EXPECT_EQ(app_default::global_app_title, L"Boothcast-Basic");
    EXPECT_EQ(app_object::playlist_load_mutex, L"load_playlist");
}

// Each getter runs while the array is built, before the setters below, so every expectation is a
// default.
TEST(AppSettings, DefaultsAndDerivedValues) {
    const struct {
        std::string got;
        std::string expected;
    } cases[] = {
        {get_app_server(), "www.lessonmate.example"},
        {get_second_server(), "ec.lessonmate.example"},
        {get_help_site_host(), "help.lessonmate.example"},
        {get_track_stats_action(), "all"},
        {get_current_user(), ""},
        {get_account_user(), "mate"},
        {get_account_pwd(), "240901"},
        {get_command_port(), "1234"},
        {get_user_agent(), "BcstBasicWin"},
        {get_client_id(), ":BcstBasicWin"},
        {std::to_string(get_cgi_dump()), "1"},
        {std::to_string(get_min_track_length()), "6"},
        {std::to_string(get_max_track_length()), "1800"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);

    // The client id is brand, a colon, then the user agent; with an empty brand it begins with the
    // colon.
    set_brand("airvane");
    EXPECT_EQ(get_client_id(), "airvane:BcstBasicWin");
    // Putting back the empty brand and user keeps later tests on the defaults.
    set_brand("");
    set_current_user("mate");
    EXPECT_EQ(get_current_user(), "mate");
    set_current_user("");
}

platform::net_interface nic(const char* name, unsigned flags, std::array<unsigned char, 6> a) {
    return platform::net_interface{name, flags, a};
}

// Loopback and all-zero addresses are skipped whatever their flags, and the last remaining entry
// wins even when down. For example, {wifi, eth, zero, lo_odd} gives eth's digits.
TEST(DeviceId, LastNonLoopbackNonZeroAddressWins) {
    const auto lo = nic("lo", IFF_LOOPBACK | IFF_UP, {0, 0, 0, 0, 0, 0});
    const auto lo_odd = nic("lo", IFF_LOOPBACK, {1, 2, 3, 4, 5, 6});
    const auto zero = nic("dummy0", IFF_UP, {0, 0, 0, 0, 0, 0});
    const auto eth = nic("eth0", IFF_UP, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e});
    const auto wifi = nic("wlan0", 0, {0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03});
    const struct {
        std::vector<platform::net_interface> list;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{lo, lo_odd, zero}, ""},
        {{eth}, "001a2b3c4d5e"},
        {{eth, wifi}, "abcdef010203"},
        {{wifi, eth, zero, lo_odd}, "001a2b3c4d5e"},
    };
    for (const auto& c : cases) EXPECT_EQ(device_id_from(c.list), c.expected);

    // This machine: 12 lower-case hex digits or nothing.
    const std::string here = get_device_id();
    // The real id depends on this machine's interfaces, so only its form is checked.
    EXPECT_TRUE(here.empty() || here.find_first_not_of("0123456789abcdef") == std::string::npos);
    EXPECT_TRUE(here.empty() || here.size() == 12u) << here;
}

}  // namespace
