// The About box on screen: caption, name, version line and the logo drawn at
// its place in its natural size.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/wx/image.h"
#include "platform/wx/window_ops.h"
#include "tests/ui/dialogs/dialogs_test_support.h"
#include "tools/string_tool.h"
#include "ui/dialogs/build_info.h"
#include "ui/dialogs/dlg_about.h"
#include "ui/toolkit/db_static.h"
#include "ui/toolkit/image_cache.h"

namespace pw = platform::wx;

namespace {

// Each channel may differ by at most 3: (100,50,20) is near (103,48,20) but not near (104,50,20).
bool near(pw::colorref a, pw::colorref b) {
    return std::abs(int(pw::red_of(a)) - int(pw::red_of(b))) <= 3 &&
           std::abs(int(pw::green_of(a)) - int(pw::green_of(b))) <= 3 &&
           std::abs(int(pw::blue_of(a)) - int(pw::blue_of(b))) <= 3;
}

TEST(about_dialog, shows_version_build_date_and_logo) {
    REQUIRE_GUI();
    ASSERT_TRUE(dialogs_test::load_shipped_resources());
    const pw::image* logo = image_cache::get_instance().get_image(CDlgAbout::logo_key);
    ASSERT_NE(logo, nullptr) << "the shipped logo";

    CDlgAbout about(nullptr);
    // The second lambda runs while DoModal's loop shows the dialog and must end it itself; the
    // Escape press at its end does so, giving id_cancel.
    const int result = toolkit_test::run_modal(
        [&] { return about.DoModal(); },
        [&] {
            ASSERT_TRUE(toolkit_test::wait_shown(&about));
            EXPECT_EQ(about.GetTitle(), L"About Boothcast");
            EXPECT_EQ(about.item_as<CDBStatic>(CDlgAbout::name_id)->shown_text(), L"Boothcast");
            EXPECT_EQ(about.item_as<CDBStatic>(CDlgAbout::version_id)->shown_text(),
                      L"Boothcast v" + string_tool::s2ws(LM_TEST_PROJECT_VERSION) + L" Build " + format_build_date());

            // Opaque logo pixels show on screen where the logo's top-left is (140, 5).
            const wxImage& px = logo->pixels();
            int checked = 0;
            // The five sample points are in logo coordinates; one sits 5 pixels inside the logo's
            // right edge, so the logo's actual width is exercised.
            for (const auto& [x, y] : {std::pair{4, 32}, std::pair{32, 58}, std::pair{logo->width() - 5, 32},
                                       std::pair{20, 20}, std::pair{48, 40}}) {
                // Pixels with any transparency are skipped because the screen shows them blended
                // with the dialog's background, not as the image's own colour.
                if (px.HasAlpha() && px.GetAlpha(x, y) != 255) continue;
                const pw::colorref want = pw::rgb(px.GetRed(x, y), px.GetGreen(x, y), px.GetBlue(x, y));
                pw::colorref seen = 0;
                // The screen pixel is read again until it matches or the wait ends; seen keeps the
                // last read for the check and message below.
                toolkit_test::wait_for([&] {
                    return near(
                        seen = toolkit_test::pixel_of(&about, CDlgAbout::logo_left + x, CDlgAbout::logo_top + y), want);
                });
                EXPECT_TRUE(near(seen, want)) << "logo pixel " << x << "," << y;
                ++checked;
            }
            // At least three of the five points must be opaque, so the test cannot pass with
            // almost nothing compared.
            EXPECT_GE(checked, 3);
            // The pointer goes into the dialog first, so the X server delivers Escape to it.
            dialogs_test::pointer_into(&about);
            toolkit_test::key_press(WXK_ESCAPE);
        });
    EXPECT_EQ(result, pw::id_cancel);
}

}  // namespace
