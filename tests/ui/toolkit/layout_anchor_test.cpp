// The anchor arithmetic of one axis, and a real control moved by its anchor
// inside a resized dialog.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wx/dialog_window.h"
#include "platform/wx/window_ops.h"
#include "tests/ui/toolkit/toolkit_test_support.h"
#include "ui/toolkit/db_static.h"
#include "ui/toolkit/layout_anchor.h"

namespace {

// The low edge is margin_lo + extent * ratio_lo. The high edge is extent - extent * ratio_hi -
// margin_hi. Each is truncated toward zero as a whole. With one edge anchored, the other is that
// edge plus or minus size; with neither, the low edge is margin_lo and the ratios are ignored.
// Example: 801 - 801 * 0.25 - 5 = 595.75, giving 595.
TEST(layout_anchor, places_one_axis) {
    const struct {
        const char* name;
        bool lo, hi;
        int margin_lo, margin_hi;
        float ratio_lo, ratio_hi;
        int size, extent;
        axis_span expected;
    } cases[] = {
        {"both edges keep their margins", true, true, 190, 0, 0, 0, 100, 800, {190, 800}},
        {"both edges, margins on each side", true, true, 10, 15, 0, 0, 100, 800, {10, 785}},
        {"both edges, right by a fraction", true, true, 10, 5, 0, 0.25f, 100, 801, {10, 595}},
        {"both edges, left by a fraction", true, true, 10, 0, 0.1f, 0, 100, 805, {90, 805}},
        {"left only keeps the size", true, false, 12, 99, 0, 0, 40, 800, {12, 52}},
        {"left only, by a fraction", true, false, 3, 0, 0.5f, 0, 40, 301, {153, 193}},
        {"right only keeps the size", false, true, 0, 10, 0, 0, 50, 800, {740, 790}},
        {"right only, by a fraction", false, true, 0, 10, 0, 0.25f, 50, 801, {540, 590}},
        {"no edge goes to the left margin", false, false, 7, 3, 0.5f, 0.5f, 50, 800, {7, 57}},
        // 10 * 0.7f is 6.99999988 exactly; single precision rounds it to 7.
        {"products are single precision", true, false, 0, 0, 0.7f, 0, 20, 10, {7, 27}},
        // 11 - 5.5 - 10 = -4.5 becomes -4, not -5.
        {"truncation toward zero when negative", true, true, 0, 10, 0, 0.5f, 30, 11, {0, -4}},
    };
    for (const auto& c : cases) {
        // The case name is streamed into the failure message, so a mismatch names its case.
        EXPECT_EQ(layout_anchor::place(c.lo, c.hi, c.margin_lo, c.margin_hi, c.ratio_lo, c.ratio_hi, c.size, c.extent),
                  c.expected)
            << c.name;
    }
}

// A resizable dialog holding one static control (1724), bound to a CDBStatic so that its anchor
// moves the real window.
class anchored_dialog : public platform::wx::dialog_window {
public:
    anchored_dialog()
        : dialog_window({900,
                         400,
                         200,
                         L"anchors",
                         platform::wx::ws::caption | platform::wx::ws::thickframe,
                         0,
                         {{1724, platform::wx::control_kind::static_text, L"", 0, 10, 10, 50, 20}}}) {}
    CDBStatic surface;

protected:
    // Binds the control with id 1724 to surface, so apply_anchor moves the control the dialog
    // shows.
    void do_data_exchange() override { ddx_control(1724, surface); }
};

TEST(layout_anchor, moves_a_real_control_with_its_parent) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    anchored_dialog dlg;
    dlg.create_modeless(nullptr);
    dlg.SetClientSize(700, 500);
    dlg.Show();
    ASSERT_TRUE(toolkit_test::wait_shown(&dlg));

    // All four edges are anchored, with margins of 190, 110, 0 and 140. In a 700x500 client this
    // gives left 190, top 110, right 700 - 0 = 700 and bottom 500 - 140 = 360.
    dlg.surface.set_anchor(true, true, true, true, 190, 110, 0, 140, 0, 0, 0, 0);
    dlg.surface.apply_anchor();
    EXPECT_EQ(platform::wx::window_rect(&dlg.surface), (platform::wx::rect{190, 110, 700, 360}));

    dlg.SetClientSize(800, 600);
    // Waits until the new size is reported before anchoring again; then right is 800 and bottom is
    // 600 - 140 = 460.
    toolkit_test::wait_for([&] { return dlg.GetClientSize() == wxSize(800, 600); });
    dlg.surface.apply_anchor();
    EXPECT_EQ(platform::wx::window_rect(&dlg.surface), (platform::wx::rect{190, 110, 800, 460}));

    // The named form sets the same values and leaves the unnamed ones zero.
    dlg.surface.set_anchor({.left = true, .bottom = true, .margin_left = 10, .margin_bottom = 35, .ratio_top = 0.5f});
    const layout_anchor& a = dlg.surface.anchor();
    EXPECT_TRUE(a.anchor_left && a.anchor_bottom && !a.anchor_top && !a.anchor_right);
    EXPECT_EQ(std::vector<int>({a.margin_left, a.margin_top, a.margin_right, a.margin_bottom}),
              std::vector<int>({10, 0, 0, 35}));
    EXPECT_EQ(std::vector<float>({a.ratio_left, a.ratio_top, a.ratio_right, a.ratio_bottom}),
              std::vector<float>({0, 0.5f, 0, 0}));
}

}  // namespace
