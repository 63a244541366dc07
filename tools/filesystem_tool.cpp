#include "tools/filesystem_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>

#include "platform/sys/user_dirs.h"
#include "tools/string_tool.h"

namespace {

constexpr int csidl_folder_mask = 0x00FF;
constexpr std::size_t list_path_max = 259;  // longest list path createFullMP3Filename reads
constexpr std::size_t mp3_name_max = 511;   // isMP3Name looks at this many characters
constexpr std::size_t ftp_short_name = 256;
constexpr std::size_t ftp_name_max = 259;

bool is_ascii_alnum(unsigned int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string env_path(const char* name) {
    const char* v = std::getenv(name);
    // Relative XDG paths are ignored, as the base directory rules say.
    return (v && v[0] == '/') ? std::string(v) : std::string();
}

std::string config_home() {
    const std::string c = env_path("XDG_CONFIG_HOME");
    return c.empty() ? platform::home_folder() + "/.config" : c;
}

std::string data_home() {
    const std::string d = env_path("XDG_DATA_HOME");
    return d.empty() ? platform::home_folder() + "/.local/share" : d;
}

// One XDG user directory (XDG_DESKTOP_DIR="$HOME/Desktop" in user-dirs.dirs),
// or "~/<fallback>" when it is not configured.
std::string user_dir(const std::string& key, const char* fallback) {
    std::ifstream in(config_home() + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = key + "=";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.compare(0, 5, "$HOME") == 0) v = platform::home_folder() + v.substr(5);
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        if (!v.empty() && v.front() == '/') return v;
        break;
    }
    return platform::home_folder() + "/" + fallback;
}

char* dup_range(const char* begin, std::size_t len) {
    auto* copy = static_cast<char*>(std::malloc(len + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, begin, len);
    copy[len] = 0;
    return copy;
}

}  // namespace

bool filesystem_tool::check_dir_and_create(const std::string& path, bool want_access) {
    if (::access(path.c_str(), F_OK) != 0) ::mkdir(path.c_str(), 0777);  // one level; the umask applies
    return ::access(path.c_str(), want_access ? (R_OK | W_OK) : F_OK) == 0;
}

bool filesystem_tool::check_file_readable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

std::wstring filesystem_tool::get_airvane_datapath(const std::string& name) {
    // The Documents folder is made when missing, as the shell does when asked
    // with its create flag; without it there is no data folder to offer.
    const std::string documents = platform::documents_folder();
    if (documents.empty() || !check_dir_and_create(documents, false)) return string_tool::s2ws(name);

    const std::string data = documents + "/" + data_folder_name;
    check_dir_and_create(data, true);
    // An empty name leaves the path ending in '/', naming the data folder itself.
    const std::string path = data + "/" + name;
    check_dir_and_create(path, true);
    return string_tool::s2ws(path);
}

std::wstring filesystem_tool::get_path_by_shlobj(int csidl) {
    std::string path;
    switch (csidl & csidl_folder_mask) {
        case csidl_desktop:
            path = user_dir("XDG_DESKTOP_DIR", "Desktop");
            break;
        case csidl_personal:
            path = platform::documents_folder();
            break;
        case csidl_mymusic:
            path = user_dir("XDG_MUSIC_DIR", "Music");
            break;
        case csidl_myvideo:
            path = user_dir("XDG_VIDEOS_DIR", "Videos");
            break;
        case csidl_mypictures:
            path = user_dir("XDG_PICTURES_DIR", "Pictures");
            break;
        case csidl_appdata:
            path = config_home();
            break;
        case csidl_local_appdata:
            path = data_home();
            break;
        case csidl_profile:
            path = platform::home_folder();
            break;
        default:
            return {};
    }
    if ((csidl & csidl_flag_create) && !check_dir_and_create(path, false)) return {};
    std::wstring wide = string_tool::s2ws(path);
    if (wide.size() >= shlobj_path_size) return {};  // would not fit the caller's 512-character buffer
    return wide;
}

std::string filesystem_tool::get_file_ext(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string filesystem_tool::get_filename_from_path(const std::string& path) {
    // Drive ("C:"), folder (up to the last '\\' or '/'), name, extension (from
    // the last '.' of what is left), as the C runtime's path splitter cuts it.
    std::size_t start = (path.size() >= 2 && path[1] == ':') ? 2 : 0;
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos && slash >= start) start = slash + 1;
    const std::string rest = path.substr(start);
    const std::size_t dot = rest.rfind('.');
    return dot == std::string::npos ? rest : rest.substr(0, dot);
}

wchar_t* filesystem_tool::getFilename(const wchar_t* path) {
    if (!path) return nullptr;
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    return string_tool::wcsdup_alt(slash ? slash + 1 : path);
}

bool filesystem_tool::getFilename(wchar_t* dst, const wchar_t* path, std::size_t limit) {
    if (!dst) return true;
    if (!path) {
        dst[0] = 0;
        return true;
    }
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    const wchar_t* name = slash ? slash + 1 : path;
    const std::size_t n = std::min(std::wcslen(name), limit);
    std::wmemcpy(dst, name, n);
    dst[n] = 0;
    return true;
}

char* filesystem_tool::getDirectory(const char* path) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '\\');
    if (!slash) return nullptr;
    // Without any dot the text is taken to name a folder already.
    if (!std::strchr(path, '.')) return dup_range(path, std::strlen(path));
    return dup_range(path, static_cast<std::size_t>(slash - path));
}

bool filesystem_tool::createFullMP3Filename(const char* list_path, const char* entry, char* dst) {
    if (!dst) return true;
    char list[list_path_max + 1] = {};
    if (list_path) std::memcpy(list, list_path, strnlen(list_path, list_path_max));

    char folder[mp3_path_size] = {};
    if (char* dir = getDirectory(list)) {
        std::memcpy(folder, dir, strnlen(dir, sizeof folder - 1));
        std::free(dir);
    }
    const char drive = std::strchr(list, ':') ? list[0] : 0;
    if (!entry) entry = "";

    std::string full;
    if (std::strchr(entry, ':') || std::strstr(entry, "\\\\")) {
        full = entry;  // absolute or network path
    } else if (std::strchr(entry, '\\')) {
        // A path from the root of a drive: on the list's drive, or as it is when
        // the list path names no drive.
        full = drive ? std::string{drive, ':'} + entry : std::string(entry);
    } else {
        full = std::string(folder) + "\\" + entry;
    }
    // At most 511 characters and the terminator.
    const std::size_t n = std::min(full.size(), mp3_path_size - 1);
    std::memcpy(dst, full.data(), n);
    dst[n] = 0;
    return true;
}

bool filesystem_tool::isMP3Name(const char* name) {
    if (!name) return false;
    const std::size_t len = strnlen(name, mp3_name_max);
    if (len <= 4) return false;
    const std::string text(name, len);
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = text.substr(dot + 1);
    for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return ext == "mp3" || ext == "m4a" || ext == "aac" || ext == "wav" || ext == "wma";
}

bool filesystem_tool::filter_chars_1(wchar_t* text, bool replace, const wchar_t* set) {
    if (!text || !set || !*text || !*set) return false;
    bool any = false;
    for (wchar_t* p = text; *p; ++p) {
        if (is_ascii_alnum(static_cast<unsigned int>(*p)) || !std::wcschr(set, *p)) continue;
        if (!replace) return true;
        *p = L'_';
        any = true;
    }
    return any;
}

bool filesystem_tool::filter_chars_2(char* text, bool replace) {
    if (!text) return false;
    bool any = false;
    for (char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (is_ascii_alnum(c) || c == '.' || c == '_' || c == '-') continue;
        if (!replace) return true;
        *p = '_';
        any = true;
    }
    return any;
}

bool filesystem_tool::form_ftp_filename(char* dst, const char* name) {
    if (!dst) return false;
    if (!name) {
        dst[0] = 0;
        return false;
    }
    const std::size_t len = strnlen(name, ftp_name_max);
    if (len < ftp_short_name) {
        std::memcpy(dst, name, len);
        dst[len] = 0;
        return filter_chars_2(dst, true);
    }
    // A long name loses its extension (everything from the first dot) and is cut
    // to 256 characters; it is not filtered.
    std::string cut(name, len);
    if (const std::size_t dot = cut.find('.'); dot != std::string::npos) cut.erase(dot);
    const std::size_t n = std::min(cut.size(), ftp_short_name);
    std::memcpy(dst, cut.data(), n);
    dst[n] = 0;
    return true;
}

int filesystem_tool::write_to_file(std::FILE* file, const std::wstring& text, int /*count*/) {
    if (!file) return 0;
    const std::string utf8 = string_tool::wstring_to_utf8(text);
    if (utf8.empty()) return 0;
    return static_cast<int>(std::fwrite(utf8.data(), utf8.size(), 1, file));
}
