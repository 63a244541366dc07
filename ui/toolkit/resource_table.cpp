/*
 * Loads the three JSON tables of the resource folder into the single resource_table and answers
 * key lookups from them. init stores the folder, clears the list of unreadable files and loads
 * each table's section. load_table reads a whole file through read_json_file and replaces the
 * target only when the section is present. Lookups go through find, which returns null for a table
 * that is not an object. get_color falls back to the shipped colours only while the colour file is
 * unreadable.
 */
#include "ui/toolkit/resource_table.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <new>

#include <json/reader.h>

namespace {

struct file_closer {
    // Lets unique_ptr close the file on every return path of read_json_file.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A number as an unsigned 32-bit value; anything else, a negative or a too
// large number counts as 0.
std::uint32_t to_u32(const Json::Value& v) {
    if (v.isUInt()) return v.asUInt();
    if (v.isUInt64()) return static_cast<std::uint32_t>(v.asUInt64());
    if (v.isDouble()) {
        const double d = v.asDouble();
        // A fraction is truncated, so 12.9 gives 12.
        if (d >= 0 && d < 4294967296.0) return static_cast<std::uint32_t>(d);
    }
    return 0;
}

// The second line of a failed read: which file, and why, on one line.
void report_unreadable(const std::string& path, std::string reason) {
    // Line breaks, such as those in the JSON reader's multi-line messages, become spaces and
    // trailing spaces are dropped, so the report stays on one line.
    for (char& c : reason)
        if (c == '\n' || c == '\r') c = ' ';
    while (!reason.empty() && reason.back() == ' ') reason.pop_back();
    std::fprintf(stderr, "resource_table: %s cannot be used: %s\n", path.c_str(), reason.c_str());
}

// The window colours as the shipped colour table has them, for a resource
// folder whose colour table cannot be read: without them every panel, text
// and button face would be black.
platform::wx::colorref shipped_color(const std::string& key) {
    static const std::map<std::string, platform::wx::colorref> shipped = [] {
        using platform::wx::rgb;
        return std::map<std::string, platform::wx::colorref>{
            {color_key::panel_bk, rgb(240, 245, 247)},
            {color_key::dlg_bk, rgb(47, 111, 126)},
            {color_key::wnd_bk, rgb(228, 235, 239)},
            {color_key::border, rgb(190, 203, 210)},
            {color_key::banner, rgb(223, 236, 240)},
            {color_key::detail_bk, rgb(234, 242, 245)},
            {color_key::ft, rgb(38, 50, 56)},
            {color_key::ft_black, rgb(20, 28, 33)},
            {color_key::ft_disable, rgb(128, 138, 145)},
            {color_key::edit_bk, rgb(255, 255, 255)},
            {color_key::ctl_bk, rgb(206, 225, 231)},
            {color_key::ctl_disable, rgb(214, 220, 223)},
            {color_key::ctl_pushed, rgb(146, 194, 206)},
            {color_key::ctl_hover, rgb(178, 215, 225)},
        };
    }();
    const auto it = shipped.find(key);
    // A key outside the shipped list still gives black.
    return it == shipped.end() ? 0 : it->second;
}

}  // namespace

resource_table& resource_table::get_instance() {
    static resource_table instance;
    return instance;
}

void resource_table::init(const std::string& folder) {
    folder_ = folder;
    // Cleared here, so the list covers this init's reads onward; later load_*_table calls add to
    // it.
    unreadable_files_.clear();
    // Texts come from the "english" section; images and colours come from "default".
    load_string_table(string_section);
    load_image_table(default_section);
    load_color_table(default_section);
}

void resource_table::load_string_table(const std::string& section) {
    load_table(string_file, section, strings_);
}
void resource_table::load_image_table(const std::string& section) {
    load_table(image_file, section, images_);
}
void resource_table::load_color_table(const std::string& section) {
    // Records only the latest colour load, so a readable file turns the shipped fallback off even
    // when its section is missing.
    colors_unreadable_ = !load_table(color_file, section, colors_);
}

bool resource_table::load_table(const char* file, const std::string& section, Json::Value& target) {
    Json::Value root;
    const std::string path = folder_ + file;
    const bool read = read_json_file(path, root);
    // Each path is listed once, however often it fails.
    if (!read && std::find(unreadable_files_.begin(), unreadable_files_.end(), path) == unreadable_files_.end())
        unreadable_files_.push_back(path);
    // Json::Value::clear() throws on a scalar, and assigning replaces the old
    // table whatever it held, so the section is simply assigned.
    if (root.isObject() && root.isMember(section)) target = root[section];
    // A failed read or a missing section leaves the previous table as it was.
    return read;
}

bool resource_table::read_json_file(const std::string& path, Json::Value& value) {
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "r"));
    if (!f) {
        // A missing or unopenable table is reported like an unreadable one.
        const int error = errno;
        std::perror(msg_read_failed);
        report_unreadable(path, std::strerror(error));
        return false;
    }
    long size = -1;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) size = std::ftell(f.get());
    std::rewind(f.get());
    // A failed seek or ftell leaves -1 here, and a size too large to add one to is refused as
    // well.
    if (size < 0 || static_cast<unsigned long>(size) >= std::numeric_limits<std::size_t>::max()) {
        const int error = errno;
        std::perror(msg_read_failed);
        report_unreadable(path, std::strerror(error));
        return false;
    }
    // With nothrow, an allocation that fails reports lack of memory instead of throwing; the extra
    // byte holds the terminator.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]);
    if (!buffer) {
        std::perror(msg_no_memory);
        return false;
    }
    // fread may return fewer bytes than the size; both the terminator and the parse use the count
    // actually read.
    const std::size_t got = std::fread(buffer.get(), 1, static_cast<std::size_t>(size), f.get());
    buffer[got] = '\0';

    Json::Reader reader;
    // The final true keeps comments in the parsed value.
    const bool ok = reader.parse(buffer.get(), buffer.get() + got, value, true);
    if (!ok) {
        // A half-parsed document is not used: the table stays empty.
        value = Json::Value();
        std::perror(msg_read_failed);
        // An empty file is reported as empty instead of with the parser's message.
        report_unreadable(path, got == 0 ? std::string("the file is empty") : reader.getFormattedErrorMessages());
    }
    return ok;
}

const Json::Value* resource_table::find(const Json::Value& table, const std::string& key) const {
    if (!table.isObject()) return nullptr;
    // The ranged find uses the key's bytes as they are, without relying on a terminator.
    return table.find(key.data(), key.data() + key.size());
}

std::string resource_table::get_string(const std::string& key) const {
    const Json::Value* v = find(strings_, key);
    // Numbers and booleans come back in text form; arrays, objects and null give an empty string.
    if (!v || !(v->isString() || v->isNumeric() || v->isBool())) return {};
    return v->asString();
}

std::string resource_table::get_image_path(const std::string& key) const {
    const Json::Value* v = find(images_, key);
    if (!v || !v->isString()) return {};
    // The table stores a path relative to the resource folder.
    return folder_ + v->asString();
}

platform::wx::colorref resource_table::get_color(const std::string& key) const {
    const Json::Value* v = find(colors_, key);
    // A missing key gets its shipped colour only while the colour file is unreadable; otherwise it
    // is black.
    if (!v) return colors_unreadable_ ? shipped_color(key) : 0;
    if (v->isObject() || v->isNull()) {
        auto component = [v](const char* name) -> std::uint32_t {
            const Json::Value* c = v->isObject() ? v->find(name, name + 1) : nullptr;
            return c ? (to_u32(*c) & 0xFFu) : 0u;
        };
        // Builds 0x00BBGGRR, each component masked to one byte: r 255, g 128, b 0 give 0x0080FF. A
        // null value or missing components give 0.
        return component("r") | (component("g") << 8) | (component("b") << 16);
    }
    // A number is used directly as a packed colorref; strings and arrays give 0.
    return to_u32(*v);
}

std::string resource_table::folder_beside_executable() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the relative res/ is resolved from the working directory.
    if (ec) return "res/";
    return (exe.parent_path() / "res").string() + "/";
}
