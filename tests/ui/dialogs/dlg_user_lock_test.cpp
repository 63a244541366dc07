// The lock overlay: opaque or blended as the display allows, its colours on
// screen, and the bar stepping every half second and starting over when full.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wx/window_ops.h"
#include "tests/ui/dialogs/dialogs_test_support.h"
#include "ui/dialogs/dlg_user_lock.h"
#include "ui/toolkit/db_static.h"
#include "ui/toolkit/resource_table.h"

namespace pw = platform::wx;

namespace {

TEST(user_lock, bar_steps_by_ten_and_starts_over_past_full) {
    const struct { int from, to; } steps[] = {{0, 10}, {50, 60}, {90, 100}, {100, 10}, {95, 5}};
    for (const auto& s : steps) EXPECT_EQ(CDlgUserLock::next_position(s.from, 10, 0, 100), s.to) << "from " << s.from;
    EXPECT_EQ(CDlgUserLock::next_position(5, -10, 0, 100), 95) << "a backward step wraps the other way";
}

TEST(user_lock, overlay_runs_its_bar_shown_and_hidden) {
    REQUIRE_GUI();
    ASSERT_TRUE(dialogs_test::load_shipped_resources());
    CDlgUserLock lock;
    ASSERT_TRUE(lock.Create(nullptr));
    EXPECT_FALSE(lock.IsShown()) << "made hidden";
    EXPECT_EQ(lock.GetTitle(), L"");
    EXPECT_EQ(lock.is_translucent(), lock.CanSetTransparent());
    EXPECT_EQ(lock.progress_position(), 0);

    lock.set_text(L"Login...");
    EXPECT_EQ(lock.item_as<CDBStatic>(CDlgUserLock::text_id)->shown_text(), L"Login...");

    lock.Move(300, 300);
    lock.Show();
    ASSERT_TRUE(toolkit_test::wait_shown(&lock));
    if (!lock.is_translucent()) {
        // Opaque: the screen shows the overlay's own colour around its controls.
        const pw::colorref detail = resource_table::get_instance().get_color(color_key::detail_bk);
        pw::colorref seen = 0;
        toolkit_test::wait_for([&] { return (seen = toolkit_test::pixel_of(&lock, 3, 3)) == detail; });
        EXPECT_EQ(seen, detail);
    }

    // Watch the bar for a whole turn: every change is one step, and after
    // full (100) it starts over.
    std::vector<int> seen{lock.progress_position()};
    const bool wrapped = toolkit_test::wait_for(
        [&] {
            const int now = lock.progress_position();
            if (now != seen.back()) seen.push_back(now);
            return seen.size() > 2 && seen.back() < seen[seen.size() - 2];
        },
        std::chrono::seconds(12));
    ASSERT_TRUE(wrapped) << "the bar did not start over within 12 s";
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], CDlgUserLock::next_position(seen[i - 1], 10, 0, 100)) << "change " << i;
    EXPECT_EQ(seen.back(), 10);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 100), seen.end()) << "the bar shows full before it starts over";

    lock.Hide();
    const int hidden_at = lock.progress_position();
    EXPECT_TRUE(toolkit_test::wait_for([&] { return lock.progress_position() != hidden_at; }, std::chrono::seconds(3)))
        << "the timer keeps running while the overlay is hidden";
}

}  // namespace
