// The main window's menu resources as toolkit menus: resource 128 (submenus
// "Tools", "Advanced", "Help") and resource 136 (the track sort pop-up).
// The window loads menu 128 and keeps it without attaching it, so it shows no
// menu bar; its handlers stay reachable as commands. Items are addressed by
// position inside a submenu, separators included, as the menu manager does.
// Owned by the main window (a member); UI thread only (the menus are GTK
// widgets).
#pragma once
#include <memory>
#include <string>
#include <vector>

class wxMenu;

// Command ids of menu 128 (and the sort pop-up 136).
struct menu_cmd {
    static constexpr int track_upload_preferences = 32771;
    static constexpr int web_broadcast_tools = 32772;
    static constexpr int save_a_copy = 32773;
    static constexpr int logout = 32774;
    static constexpr int exit = 32775;
    static constexpr int start_broadcast = 32776;
    static constexpr int stop_broadcast = 32777;
    static constexpr int sync_playlist = 32778;
    static constexpr int help_tips = 32779;
    static constexpr int show_help_overlay = 32780;
    static constexpr int contact_support = 32781;
    static constexpr int about = 32782;
    static constexpr int sort_track_type = 32783;
    static constexpr int sort_create_time = 32784;
    static constexpr int sort_update_time = 32785;
    static constexpr int sort_likes = 32786;
    static constexpr int sort_plays = 32787;
    static constexpr int export_csv = 32788;
};

// One entry of a menu resource: a command (id and text) or a separator (id 0).
struct menu_item_template {
    int id = 0;
    const wchar_t* text = L"";
};

struct submenu_template {
    const wchar_t* text;
    std::vector<menu_item_template> items;
};

class app_menu {
public:
    static constexpr int main_menu_id = 128;
    static constexpr int sort_menu_id = 136;
    // Position of "Advanced" in menu 128, and of its two broadcast items.
    static constexpr int advanced_submenu = 1;
    static constexpr int start_broadcast_position = 0;
    static constexpr int stop_broadcast_position = 1;

    // The resource's submenus and items (128 or 136); empty for other ids.
    static const std::vector<submenu_template>& resource(int menu_id);

    // Builds the menus of resource `menu_id` (LoadMenu); null for an unknown id.
    static std::unique_ptr<app_menu> load(int menu_id);
    ~app_menu();
    app_menu(const app_menu&) = delete;
    app_menu& operator=(const app_menu&) = delete;

    int submenu_count() const { return static_cast<int>(submenus_.size()); }
    // The submenu at `position`; null past the end.
    wxMenu* submenu(int position) const;
    std::wstring submenu_text(int position) const;

    // Greys and disables the item at `position` of submenu `sub`
    // (MF_BYPOSITION | MF_GRAYED | MF_DISABLED); nothing for a bad position.
    void grey_item(int sub, int position);
    // Item facts by position; false / 0 / empty for a bad position.
    bool item_enabled(int sub, int position) const;
    int item_id(int sub, int position) const;
    std::wstring item_text(int sub, int position) const;

private:
    explicit app_menu(int menu_id);

    int id_;
    std::vector<std::unique_ptr<wxMenu>> submenus_;
};
