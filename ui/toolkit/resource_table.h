// The program's looks by key: texts, image files and colours, read once at
// start-up from the three JSON tables in the resource folder. A key the tables
// lack yields an empty text, an empty image path or black (0), except that
// the window colours (color_key) keep their shipped values when the colour
// table itself cannot be read, so a missing or damaged resource folder still
// gives a window whose panels, texts and buttons can be seen.
// One process-wide instance (get_instance), created on first use and never
// locked: only the UI thread touches it.
#pragma once
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/wx/win_types.h"

class resource_table {
public:
    static constexpr const char* string_file = "resource_table_string.json";
    static constexpr const char* image_file = "resource_table_image.json";
    static constexpr const char* color_file = "resource_table_color.json";
    static constexpr const char* string_section = "english";
    static constexpr const char* default_section = "default";
    // What read_json_file reports on standard error (perror adds the reason).
    static constexpr const char* msg_no_memory = "not enough memory!\n";
    static constexpr const char* msg_read_failed = "json file read failed!\n";

    static resource_table& get_instance();

    resource_table(const resource_table&) = delete;
    resource_table& operator=(const resource_table&) = delete;

    // Keeps `folder` (ending in '/') and loads the three tables from it.
    void init(const std::string& folder);
    void load_string_table(const std::string& section);
    void load_image_table(const std::string& section);
    void load_color_table(const std::string& section);

    std::string get_string(const std::string& key) const;
    // The folder followed by the key's file name; empty for an unknown key.
    std::string get_image_path(const std::string& key) const;
    platform::wx::colorref get_color(const std::string& key) const;

    const std::string& folder() const { return folder_; }
    // The tables (whole paths) that could not be read or parsed since the
    // last init(), in the order tried.
    const std::vector<std::string>& unreadable_files() const { return unreadable_files_; }

    // Reads and parses one JSON file (comments allowed) into `value`. On
    // failure reports on standard error (msg_read_failed as before, then one
    // line naming the file and the reason), leaves `value` null and returns
    // false.
    static bool read_json_file(const std::string& path, Json::Value& value);

    // The resource folder of this installation: the executable's folder
    // followed by "res/".
    static std::string folder_beside_executable();

private:
    resource_table() = default;
    // False when the file could not be read or parsed.
    bool load_table(const char* file, const std::string& section, Json::Value& target);
    const Json::Value* find(const Json::Value& table, const std::string& key) const;

    Json::Value strings_;
    Json::Value images_;
    Json::Value colors_;
    std::string folder_;
    bool colors_unreadable_ = false;  // the last colour file could not be read
    std::vector<std::string> unreadable_files_;
};

// The colour keys the windows ask for.
namespace color_key {
inline constexpr char panel_bk[] = "resource_color_panel_bk";
inline constexpr char dlg_bk[] = "resource_color_dlg_bk";
inline constexpr char wnd_bk[] = "resource_color_wnd_bk";
inline constexpr char border[] = "resource_color_border";
inline constexpr char banner[] = "resource_color_banner";
inline constexpr char detail_bk[] = "resource_color_detail_bk";
inline constexpr char ft[] = "resource_color_ft";
inline constexpr char ft_black[] = "resource_color_ft_black";
inline constexpr char ft_disable[] = "resource_color_ft_disable";
inline constexpr char edit_bk[] = "resource_color_edit_bk";
inline constexpr char ctl_bk[] = "resource_color_ctl_bk";
inline constexpr char ctl_disable[] = "resource_color_ctl_disable";
inline constexpr char ctl_pushed[] = "resource_color_ctl_pushed";
inline constexpr char ctl_hover[] = "resource_color_ctl_hover";
}  // namespace color_key
