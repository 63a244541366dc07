// The tooltip pop-up on the real screen: placement by the cursor and its
// monitor, line layout, the same-tag rule and the five-second hide.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include "platform/wx/window_ops.h"
#include "tests/ui/toolkit/toolkit_test_support.h"
#include "ui/toolkit/dlg_tooltip.h"

namespace pw = platform::wx;

namespace {

// Members are built in order (resources, owner, tip) and destroyed in reverse, so the frame, and
// the tip with it, goes before the resources.
struct tooltip_fixture {
    toolkit_test::window_resources res;
    std::unique_ptr<wxFrame> owner{new wxFrame(nullptr, wxID_ANY, "owner")};
    CDlgTooltip* tip = new CDlgTooltip(owner.get());  // wx deletes it with its owner
    // One line's height is the height of "Ag" drawn in the tooltip's own font, which covers both
    // tall letters and descenders.
    int line_height() {
        wxClientDC dc(tip);
        pw::canvas c(dc, {0, 0, 1, 1});
        c.set_font(tip->GetFont());
        return c.text_extent(L"Ag").y;
    }
};

// The tip's top sits 30 px below the cursor and its height is lines times the line height plus 10.
// Its left edge is at the cursor's x, unless it would then pass the monitor's right edge; in that
// case its right edge is moved onto the monitor's.
TEST(dlg_tooltip, placed_below_the_cursor_and_kept_on_its_monitor) {
    REQUIRE_GUI();
    tooltip_fixture f;
    // The monitor containing (10,10) serves as the one under every cursor position used below.
    const pw::rect monitor = pw::monitor_rect_at({10, 10});
    const int lh = f.line_height();
    const struct {
        const char* where;
        pw::point cursor;
        std::wstring text;
        int lines;
        bool pushed_left;
    } cases[] = {
        {"middle of the screen", {400, 300}, L"Create New", 1, false},
        {"near the right edge", {monitor.right - 20, 500}, L"A long tooltip that does not wrap however long", 1, true},
        {"several lines",
         {400, 300},
         L"TIP:If you recently cued \r\nyour playlist to play after \r\nthe track",
         3,
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        toolkit_test::mouse_move_to(c.cursor.x, c.cursor.y);
        // Each case gets a new tag, so the same-tag rule cannot keep the previous tip.
        f.tip->show_tip(c.text, L"tag" + std::to_wstring(n++));
        ASSERT_TRUE(toolkit_test::wait_shown(f.tip));
        const pw::rect r = pw::window_rect(f.tip);
        EXPECT_EQ(r.top, c.cursor.y + 30);
        // For example, with 15-pixel lines and three lines the height is 3 * 15 + 10 = 55.
        EXPECT_EQ(r.height(), c.lines * lh + 10);
        if (c.pushed_left) {
            EXPECT_EQ(r.right, monitor.right);
        } else {
            EXPECT_EQ(r.left, c.cursor.x);
        }
        // Painted: its background and its border.
        EXPECT_EQ(toolkit_test::pixel_of(f.tip, r.width() - 3, r.height() - 3), toolkit_test::colors::dlg_bk);
        EXPECT_EQ(toolkit_test::pixel_of(f.tip, 0, r.height() / 2), toolkit_test::colors::border);
    }
    f.tip->hide_tip();
    EXPECT_FALSE(f.tip->IsShown());
    // Hiding also forgets the tag.
    EXPECT_EQ(f.tip->tag_on_show(), L"");
}

TEST(dlg_tooltip, same_tag_keeps_it_and_it_hides_after_five_seconds) {
    REQUIRE_GUI();
    tooltip_fixture f;
    toolkit_test::mouse_move_to(300, 300);
    f.tip->show_tip(L"Switch", L"tag");
    ASSERT_TRUE(toolkit_test::wait_shown(f.tip));
    const pw::rect first = pw::window_rect(f.tip);

    // The same tag with a new place and new text leaves the tip where it was, still showing its
    // first text.
    toolkit_test::mouse_move_to(600, 200);
    f.tip->show_tip(L"Another text", L"tag");
    EXPECT_EQ(pw::window_rect(f.tip), first);
    EXPECT_EQ(f.tip->text_on_show(), L"Switch");

    // The tip hides itself after five seconds; the eight-second wait leaves room for a slow
    // display.
    EXPECT_TRUE(toolkit_test::wait_for([&] { return !f.tip->IsShown(); }, std::chrono::seconds(8)));
    f.tip->show_tip(L"Switch", L"tag");  // the mouse moves on: still hidden
    EXPECT_FALSE(f.tip->IsShown());

    f.tip->show_tip(L"", L"other");  // an empty text under a new tag hides and forgets
    EXPECT_EQ(f.tip->tag_on_show(), L"");
    // Now that the tag is forgotten, the same text and tag show the tip again.
    f.tip->show_tip(L"Switch", L"tag");
    EXPECT_TRUE(f.tip->IsShown());
    toolkit_test::mouse_move_to(5, 5);
}

}  // namespace
