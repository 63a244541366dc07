#include "platform/sys/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// XDG paths must be absolute; the base directory rules say relative ones
// are ignored, so we do the same.
bool absolute(const std::string& p) {
    return !p.empty() && p.front() == '/';
}

std::string config_home() {
    std::string c = env("XDG_CONFIG_HOME");
    return absolute(c) ? c : home_folder() + "/.config";
}

// Reads XDG_DOCUMENTS_DIR="$HOME/Documents" from user-dirs.dirs.
std::string documents_from_user_dirs() {
    std::ifstream in(config_home() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.compare(0, 5, "$HOME") == 0) v = home_folder() + v.substr(5);
        // "$HOME/" alone means the home folder itself: the tool disables the entry that way.
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        return absolute(v) ? v : std::string();
    }
    return {};
}

}  // namespace

std::string home_folder() {
    std::string h = env("HOME");
    if (!h.empty()) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string data_folder() {
    std::string d = env("XDG_DATA_HOME");
    if (!absolute(d)) d = home_folder() + "/.local/share";
    if (d.back() != '/') d += '/';
    return d + "LessonMate/";
}

std::string documents_folder() {
    std::string d = documents_from_user_dirs();
    return d.empty() ? home_folder() + "/Documents" : d;
}

}  // namespace platform
