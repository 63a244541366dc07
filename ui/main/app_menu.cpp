/*
 * Builds toolkit menus from two fixed resource tables and answers questions about their items by
 * position. resource holds the tables, and load refuses ids without one. The constructor makes one
 * wxMenu per submenu with one entry per template item, separators included, so a position names
 * the same item in the table and in the menu. Ids and submenu texts are read from the table,
 * enabled state and labels from the menus; the destructor is defined here, where wxMenu is a
 * complete type.
 */
#include "ui/main/app_menu.h"

#include <wx/menu.h>

namespace {

wxMenuItem* item_at(wxMenu* menu, int position) {
    // A null submenu, or a negative or too large position, gives null instead of reaching the
    // toolkit.
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->GetMenuItemCount()) return nullptr;
    return menu->FindItemByPosition(static_cast<size_t>(position));
}

}  // namespace

const std::vector<submenu_template>& app_menu::resource(int menu_id) {
    // Empty entries ({}) are separators with id 0; "&&" shows a single ampersand in a toolkit menu
    // label.
    static const std::vector<submenu_template> main_menu = {
        {L"Tools",
         {{menu_cmd::track_upload_preferences, L"Track Upload Preferences"},
          {menu_cmd::web_broadcast_tools, L"Web Broadcast Tools"},
          {},
          {menu_cmd::save_a_copy, L"Save a Copy..."},
          {menu_cmd::export_csv, L"Export to CSV"},
          {},
          {menu_cmd::logout, L"Logout"},
          {menu_cmd::exit, L"Exit"}}},
        {L"Advanced",
         {{menu_cmd::start_broadcast, L"Start Broadcast"},
          {menu_cmd::stop_broadcast, L"Stop Broadcast"},
          {},
          {menu_cmd::sync_playlist, L"Sync Playlist Manually"}}},
        {L"Help",
         {{menu_cmd::help_tips, L"Help / Tips && Tricks"},
          {menu_cmd::show_help_overlay, L"Show Help Overlay"},
          {menu_cmd::contact_support, L"Contact Support / Give Feedback"},
          {},
          {menu_cmd::about, L"About"}}},
    };
    static const std::vector<submenu_template> sort_menu = {
        {L"Sort",
         {{menu_cmd::sort_track_type, L"Track Type"},
          {menu_cmd::sort_create_time, L"Create Time"},
          {menu_cmd::sort_update_time, L"Update Time"},
          {menu_cmd::sort_likes, L"No. of Likes"},
          {menu_cmd::sort_plays, L"No. of Plays (last 30 days)"}}},
    };
    // A static empty table, so unknown ids still get a valid reference.
    static const std::vector<submenu_template> none;
    if (menu_id == main_menu_id) return main_menu;
    if (menu_id == sort_menu_id) return sort_menu;
    return none;
}

std::unique_ptr<app_menu> app_menu::load(int menu_id) {
    if (resource(menu_id).empty()) return nullptr;
    // Uses new rather than make_unique because the constructor is private and make_unique could
    // not call it.
    return std::unique_ptr<app_menu>(new app_menu(menu_id));
}

app_menu::app_menu(int menu_id) : id_(menu_id) {
    for (const auto& sub : resource(menu_id)) {
        auto menu = std::make_unique<wxMenu>();
        for (const auto& item : sub.items) {
            // The toolkit takes ids up to 0x7fff only; the items get ids of its
            // own and the program's ids stay in the resource table.
            if (item.id == 0)
                menu->AppendSeparator();
            else
                menu->Append(wxID_ANY, item.text);
        }
        // Submenus are kept in table order, so submenu positions match resource positions.
        submenus_.push_back(std::move(menu));
    }
}

// The menus were never attached to a window or a menu bar, so they are ours
// to delete.
app_menu::~app_menu() = default;

wxMenu* app_menu::submenu(int position) const {
    if (position < 0 || position >= submenu_count()) return nullptr;
    return submenus_[static_cast<size_t>(position)].get();
}

std::wstring app_menu::submenu_text(int position) const {
    const auto& subs = resource(id_);
    if (position < 0 || static_cast<size_t>(position) >= subs.size()) return {};
    return subs[static_cast<size_t>(position)].text;
}

void app_menu::grey_item(int sub, int position) {
    if (wxMenuItem* item = item_at(submenu(sub), position)) item->Enable(false);
}

bool app_menu::item_enabled(int sub, int position) const {
    const wxMenuItem* item = item_at(submenu(sub), position);
    // A missing item reads as disabled.
    return item && item->IsEnabled();
}

int app_menu::item_id(int sub, int position) const {
    // Read from the table, since the menu items carry toolkit ids: on menu 128, item_id(1, 1) is
    // menu_cmd::stop_broadcast (32777) and item_id(0, 2) is 0 for the separator.
    const auto& subs = resource(id_);
    if (sub < 0 || static_cast<size_t>(sub) >= subs.size()) return 0;
    const auto& items = subs[static_cast<size_t>(sub)].items;
    if (position < 0 || static_cast<size_t>(position) >= items.size()) return 0;
    return items[static_cast<size_t>(position)].id;
}

std::wstring app_menu::item_text(int sub, int position) const {
    const wxMenuItem* item = item_at(submenu(sub), position);
    return item ? item->GetItemLabel().ToStdWstring() : std::wstring();
}
