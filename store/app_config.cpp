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

// The file read chunk by chunk as the parser asks, counting the file's own
// lines (the parser counts its chunks, and a chunk ends at 199 bytes).
struct counting_reader {
    std::FILE* file = nullptr;
    int line = 0;               // the line the chunk read last belongs to
    bool at_line_start = true;  // the next chunk starts a line
};

char* read_chunk(char* buffer, int size, void* stream) {
    auto& r = *static_cast<counting_reader*>(stream);
    char* got = std::fgets(buffer, size, r.file);
    if (!got) return nullptr;
    if (r.at_line_start) ++r.line;
    const std::size_t length = std::strlen(got);
    r.at_line_start = length > 0 && got[length - 1] == '\n';
    return got;
}

// What the parser was handed, and the first pair this program does not know.
struct parse_state {
    app_config_record record;
    const counting_reader* reader = nullptr;
    std::optional<std::string> unknown_section;
    std::string unknown_key;
    int unknown_line = 0;
};

// Says which key made the loader ignore the file, and where. The value is
// never printed: the file may hold a password.
constexpr const char* log_unknown_key =
    "app_config: unknown key \"%s\" in section [%s] on line %d of %s; the file is ignored\n";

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
    auto& state = *static_cast<parse_state*>(user);
    auto& r = state.record;
    if (is(section, name, "server", "app_srv"))
        r.app_server = value;
    else if (is(section, name, "server", "ec_srv"))
        r.second_server = value;
    else if (is(section, name, "app", "log_level"))
        r.log_level = decimal_value(value);
    else if (is(section, name, "app", "dump_cgi"))
        r.cgi_dump = value;
    else if (is(section, name, "cgi", "track_stats_action"))
        r.track_stats_action = value;
    else if (is(section, name, "dmca", "min_track_length"))
        r.min_track_length = decimal_value(value);
    else if (is(section, name, "dmca", "max_track_length"))
        r.max_track_length = decimal_value(value);
    else if (is(section, name, "account", "user"))
        r.account_user = value;
    else if (is(section, name, "account", "pwd"))
        r.account_pwd = value;
    else if (is(section, name, "remote", "web_port"))
        r.web_port = value;
    else {
        if (!state.unknown_section) {
            state.unknown_section = section;
            state.unknown_key = name;
            state.unknown_line = state.reader->line;
        }
        return 0;
    }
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
    counting_reader reader{file.get()};
    parse_state state;
    state.reader = &reader;
    int bad_line = ini_parse_stream(read_chunk, &reader, on_pair, &state);
    file.reset();
    if (bad_line != 0) {
        if (state.unknown_section) {
            std::printf(log_unknown_key, state.unknown_key.c_str(), state.unknown_section->c_str(), state.unknown_line,
                        path.c_str());
        }
        return bad_line;
    }
    apply(state.record);
    return 0;
}
