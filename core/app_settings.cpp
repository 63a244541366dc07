/*
 * Keeps the process-wide settings in one heap-allocated struct behind a single mutex, with a
 * getter and a setter for each. Every accessor goes through the two templates below, which take a
 * pointer to the field, so the locking lives in one place. A getter returns a copy made under the
 * lock, and a setter moves its argument in under it. The derived values at the end are rebuilt on
 * each call from the stored values or from the platform, never cached.
 */
#include "core/app_settings.h"

#include "core/app_constants.h"
#include "core/device_id.h"
#include "platform/sys/net_interfaces.h"

#include <mutex>
#include <utility>

namespace {

// The stored values, all guarded by one mutex. Built-in hosts lie under the
// reserved .example domain, so an unconfigured program sends nothing to
// anybody's server.
struct settings {
    std::mutex mutex;
    std::string app_server = "www.lessonmate.example";
    std::string second_server = "ec.lessonmate.example";
    int cgi_dump = 1;
    std::string track_stats_action = "all";
    int min_track_length = 6;
    int max_track_length = 1800;
    std::string current_user;
    std::string brand;
    std::string device_type;
    std::string account_user = "mate";
    std::string account_pwd = "240901";
    std::string command_port = "1234";
    // 8321: no common service uses it and browsers do not block it.
    std::string web_port = "8321";
    std::string web_folder;
};

// Held outside the struct because it has no setter and never changes, so reading it needs no lock.
constexpr char help_site_host[] = "help.lessonmate.example";

// Created on first use and never destroyed, so settings read during static
// initialisation or destruction of other files are always there.
settings& store() {
    // A function-local static is initialised once even when threads race on the first call, so all
    // callers share one struct.
    static settings* const the_settings = new settings;
    return *the_settings;
}

template <typename T>
T get(T settings::*field) {
    // Each read takes the lock on its own. Two reads, such as the minimum and then the maximum
    // track length, are therefore not one snapshot, and a setter may run between them.
    settings& s = store();
    std::lock_guard<std::mutex> hold(s.mutex);
    return s.*field;
}

template <typename T>
void set(T settings::*field, T value) {
    settings& s = store();
    // The caller has already copied or moved its argument into `value`, so only the assignment
    // happens while the lock is held.
    std::lock_guard<std::mutex> hold(s.mutex);
    s.*field = std::move(value);
}

}  // namespace

std::string get_app_server() {
    return get(&settings::app_server);
}
void set_app_server(std::string host) {
    set(&settings::app_server, std::move(host));
}

std::string get_second_server() {
    return get(&settings::second_server);
}
void set_second_server(std::string host) {
    set(&settings::second_server, std::move(host));
}

int get_cgi_dump() {
    return get(&settings::cgi_dump);
}
void set_cgi_dump(int on) {
    set(&settings::cgi_dump, on);
}

std::string get_track_stats_action() {
    return get(&settings::track_stats_action);
}
void set_track_stats_action(std::string action) {
    set(&settings::track_stats_action, std::move(action));
}

int get_min_track_length() {
    return get(&settings::min_track_length);
}
void set_min_track_length(int seconds) {
    set(&settings::min_track_length, seconds);
}
int get_max_track_length() {
    return get(&settings::max_track_length);
}
void set_max_track_length(int seconds) {
    set(&settings::max_track_length, seconds);
}

std::string get_current_user() {
    return get(&settings::current_user);
}
void set_current_user(std::string user) {
    set(&settings::current_user, std::move(user));
}

std::string get_brand() {
    return get(&settings::brand);
}
void set_brand(std::string brand) {
    set(&settings::brand, std::move(brand));
}

std::string get_device_type() {
    return get(&settings::device_type);
}
void set_device_type(std::string type) {
    set(&settings::device_type, std::move(type));
}

std::string get_account_user() {
    return get(&settings::account_user);
}
void set_account_user(std::string user) {
    set(&settings::account_user, std::move(user));
}
std::string get_account_pwd() {
    return get(&settings::account_pwd);
}
void set_account_pwd(std::string pwd) {
    set(&settings::account_pwd, std::move(pwd));
}

std::string get_command_port() {
    return get(&settings::command_port);
}
void set_command_port(std::string port) {
    set(&settings::command_port, std::move(port));
}
std::string get_web_port() {
    return get(&settings::web_port);
}
void set_web_port(std::string port) {
    set(&settings::web_port, std::move(port));
}
std::string get_web_folder() {
    return get(&settings::web_folder);
}
void set_web_folder(std::string folder) {
    set(&settings::web_folder, std::move(folder));
}

std::string get_client_id() {
    // Brand is read under the lock and joined after it. Before the core sets a brand, the result
    // starts with the colon.
    return get_brand() + ":" + app_default::global_app_name;
}

std::string get_device_id() {
    // Asks the platform for its interfaces on every call, so the id follows any change in them.
    return device_id_from(platform::network_interfaces());
}

std::string get_user_agent() {
    return app_default::global_user_agent;
}

std::string get_help_site_host() {
    return help_site_host;
}
