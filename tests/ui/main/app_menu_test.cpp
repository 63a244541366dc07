// The main window's menu resources as toolkit menus.
#include "ui/main/app_menu.h"

#include <gtest/gtest.h>

#include "tests/ui/toolkit/toolkit_test_support.h"

namespace {

// Each of the two menu ids is loaded and compared with its resource table: the submenu count and
// texts, every item's id, and, for each item whose id is not zero, its text and that it starts
// enabled.
TEST(app_menu, builds_both_resources_item_by_item_and_greys_by_position) {
    REQUIRE_GUI();
    for (int id : {app_menu::main_menu_id, app_menu::sort_menu_id}) {
        SCOPED_TRACE(id);
        auto menu = app_menu::load(id);
        ASSERT_TRUE(menu);
        const auto& resource = app_menu::resource(id);
        ASSERT_EQ(menu->submenu_count(), static_cast<int>(resource.size()));
        for (int s = 0; s < menu->submenu_count(); ++s) {
            EXPECT_EQ(menu->submenu_text(s), resource[s].text);
            for (int p = 0; p < static_cast<int>(resource[s].items.size()); ++p) {
                EXPECT_EQ(menu->item_id(s, p), resource[s].items[p].id);
                if (resource[s].items[p].id != 0) {
                    EXPECT_EQ(menu->item_text(s, p), resource[s].items[p].text);
                    EXPECT_TRUE(menu->item_enabled(s, p));
                }
            }
        }
    }
    // An id that is neither of the two resources loads nothing.
    EXPECT_FALSE(app_menu::load(129));

    auto menu = app_menu::load(app_menu::main_menu_id);
    EXPECT_EQ(menu->item_text(1, 0), L"Start Broadcast");
    EXPECT_EQ(menu->item_id(2, 4), menu_cmd::about);
    // grey_item takes a submenu index and a position within it. Greying (1, 1) leaves its
    // neighbours (1, 0) and (1, 3) enabled.
    menu->grey_item(1, 1);
    menu->grey_item(1, 9);  // past the end: nothing
    EXPECT_TRUE(menu->item_enabled(1, 0));
    EXPECT_FALSE(menu->item_enabled(1, 1));
    EXPECT_TRUE(menu->item_enabled(1, 3));
    EXPECT_FALSE(menu->item_enabled(3, 0));
}

}  // namespace
