// The About box's version and build-date texts.
#include <gtest/gtest.h>

#include "ui/dialogs/build_info.h"
#include "ui/dialogs/dlg_about.h"

namespace {

TEST(build_info, compiler_dates_become_month_day_year) {
    const struct {
        const char* date;
        const wchar_t* formatted;
    } cases[] = {
        {"Jan 23 2017", L"01/23/2017"},
        {"Dec 31 1999", L"12/31/1999"},
        {"Mar  3 2024", L"03/03/2024"},  // the compiler pads a one-digit day with a blank
        {"Sep 10 2030", L"09/10/2030"},
        {"Xyz 10 2030", L"00/10/2030"},  // unknown month word
        {"anF 10 2030", L"00/10/2030"},  // straddles two month words: not a month
        {"", L"00/00/0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_build_date(c.date), c.formatted) << c.date;
}

TEST(build_info, version_and_date_come_from_this_build) {
    EXPECT_EQ(product_version(), LM_TEST_PROJECT_VERSION);
    EXPECT_EQ(build_date_text(), __DATE__);  // this test and the library are built together
    EXPECT_EQ(format_build_date(), format_build_date(__DATE__));
}

TEST(build_info, about_version_line) {
    EXPECT_EQ(CDlgAbout::version_line("1.2.3", L"01/23/2017"), L"Boothcast v1.2.3 Build 01/23/2017");
    EXPECT_EQ(CDlgAbout::version_line("", L"01/23/2017"), L"Boothcast v Build 01/23/2017");
}

}  // namespace
