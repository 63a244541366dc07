#include "store/app_config.h"

#include <ini.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "core/app_settings.h"
#include "tools/filesystem_tool.h"
#include "tools/string_tool.h"

namespace {

// Everything the file can carry, empty or zero until a pair fills it.
struct app_config_record {
    std::optional<std::string> app_server;
    std::optional<std::string> second_server;
    int log_level = 0;  // parsed, deliberately not used
    std::optional<std::string> cgi_dump;
    std::optional<std::string> track_stats_action;
    int min_track_length = 0;
    int max_track_length = 0;
    std::optional<std::string> account_user;
    std::optional<std::string> account_pwd;
    std::optional<std::string> web_port;
};

// Decimal value the way atoi reads it (leading blanks, optional sign, digits,
// 0 when there are none), but saturated instead of undefined on overflow.
int decimal_value(const char* text) {
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool is(const char* section, const char* name, const char* want_section, const char* want_name) {
    return std::strcmp(section, want_section) == 0 && std::strcmp(name, want_name) == 0;
}

// inih calls this for every pair (and again for each continuation line of a
// pair); a later value of a field replaces the earlier one. Returning 0 makes
// the parser report the line, which rejects the whole file.
int on_pair(void* user, const char* section, const char* name, const char* value) {
    auto& r = *static_cast<app_config_record*>(user);
    if (is(section, name, "server", "app_srv")) r.app_server = value;
    else if (is(section, name, "server", "ec_srv")) r.second_server = value;
    else if (is(section, name, "app", "log_level")) r.log_level = decimal_value(value);
    else if (is(section, name, "app", "dump_cgi")) r.cgi_dump = value;
    else if (is(section, name, "cgi", "track_stats_action")) r.track_stats_action = value;
    else if (is(section, name, "dmca", "min_track_length")) r.min_track_length = decimal_value(value);
    else if (is(section, name, "dmca", "max_track_length")) r.max_track_length = decimal_value(value);
    else if (is(section, name, "account", "user")) r.account_user = value;
    else if (is(section, name, "account", "pwd")) r.account_pwd = value;
    else if (is(section, name, "remote", "web_port")) r.web_port = value;
    else return 0;
    return 1;
}

void apply(const app_config_record& r) {
    if (r.app_server) set_app_server(*r.app_server);
    if (r.second_server) set_second_server(*r.second_server);
    if (r.track_stats_action) set_track_stats_action(*r.track_stats_action);
    // Only the exact word "off" turns the dumps off; "OFF", "no" or "0" leave them on.
    if (r.cgi_dump) set_cgi_dump(*r.cgi_dump == "off" ? 0 : 1);
    // The lengths go together, and only as a sensible pair; an absent key counts as 0.
    if (r.min_track_length >= 0 && r.max_track_length > r.min_track_length) {
        set_min_track_length(r.min_track_length);
        set_max_track_length(r.max_track_length);
    }
    if (r.account_user) set_account_user(*r.account_user);
    if (r.account_pwd) set_account_pwd(*r.account_pwd);
    if (r.web_port) set_web_port(*r.web_port);
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string app_config_path() {
    std::string folder = string_tool::ws2s(filesystem_tool::get_airvane_datapath(""));
    // Without a data folder there is no configuration: the bare file name
    // would otherwise point at the root of the file system.
    if (folder.empty()) return {};
    return folder + app_config_file_name;
}

int load_app_config() {
    std::string path = app_config_path();
    return path.empty() ? -1 : load_app_config(path);
}

int load_app_config(const std::string& path) {
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "r"));
    if (!file) return -1;
    app_config_record record;
    int bad_line = ini_parse_file(file.get(), on_pair, &record);
    file.reset();
    if (bad_line != 0) return bad_line;
    apply(record);
    return 0;
}
