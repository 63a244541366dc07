// The main window with the real slide control driving the real LibreOffice
// Impress on the test display: a presentation that cannot be opened brings up
// the program's own message box naming the file and the reason, and the
// window and its slide control go on working. Screenshots of the boxes are
// kept in the build folder (slide_problem_screens/).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <wx/toplevel.h>

#include "core/message_adapter.h"
#include "platform/uno/impress_program.h"
#include "platform/wx/window_ops.h"
#include "present/slide_show_control.h"
#include "tests/present/office_test_support.h"
#include "tests/support/process.h"
#include "tests/ui/dialogs/dialogs_test_support.h"
#include "tests/ui/main/idle_core.h"
#include "tools/string_tool.h"
#include "ui/main/dlg_boothcast.h"
#include "ui/toolkit/custom_message_box.h"
#include "ui/toolkit/db_static.h"

namespace pw = platform::wx;
using namespace std::chrono_literals;

namespace {

// Starting the office and opening a deck take seconds; these only bound a
// hang.
constexpr auto eventually = 60s;

// The tests need both the build's Impress support and an executable office program; otherwise they
// are skipped.
bool office_usable() {
    return platform::impress_supported() && access(platform::default_office_program().c_str(), X_OK) == 0;
}

void save_screen(const std::string& name) {
    // The screenshots go into the build folder. ImageMagick's import grabs the whole root window,
    // its errors go to /dev/null and the result is not checked, so a missing tool loses only the
    // picture.
    const auto dir = std::filesystem::path(LM_BINARY_DIR) / "slide_problem_screens";
    std::filesystem::create_directories(dir);
    test_support::run("import -window root " + (dir / (name + ".png")).string() + " 2>/dev/null");
}

class slide_problem_window : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GUI();
        if (!office_usable()) GTEST_SKIP() << "needs LibreOffice Impress";
        ASSERT_TRUE(dialogs_test::load_shipped_resources());
        int id = 0;
        base_value stale;
        // Messages still queued in the shared message adapter are drained, so none left by earlier
        // tests reaches the new window.
        while (message_adapter::get_instance()->get_message(id, stale)) {
        }
        deck_ = folder_.write("lesson.fodp", office_test::three_slide_deck());
    }

    // The window is destroyed here, before the fixture's members go, while the temporary folder
    // with the office profile still exists.
    void TearDown() override { window_.reset(); }

    DlgBoothcast& open() {
        boothcast_parts parts;
        parts.core = &core_;
        // The window calls this factory for its slide control. Ownership goes with the returned
        // unique_ptr, and the raw pointer kept in control_ lets the tests ask the control for its
        // slide and state.
        parts.make_slide_show = [this] {
            platform::impress_options options;
            // The profile folder lies inside the test's folder, which gives this office a path of
            // its own. The second test finds the office's processes by that path.
            options.profile_folder = folder_.file("profile");
            auto control = std::make_unique<present::slide_show_control>(platform::make_impress_program(options));
            control_ = control.get();
            return control;
        };
        window_ = std::make_unique<DlgBoothcast>(std::move(parts));
        window_->create_modeless(nullptr);
        EXPECT_TRUE(toolkit_test::wait_shown(window_.get()));
        return *window_;
    }

    office_test::temp_folder folder_;
    std::string deck_;
    idle_core core_{false};
    present::slide_show_control* control_ = nullptr;
    std::unique_ptr<DlgBoothcast> window_;
};

TEST_F(slide_problem_window, a_deck_that_cannot_be_opened_gets_one_box_naming_the_file_and_the_reason) {
    // The converter is soffice, taken from the same folder as the default office program.
    const std::string office =
        (std::filesystem::path(platform::default_office_program()).parent_path() / "soffice").string();
    // The en dash and the blank in the name check that the box and the status show non-ASCII names
    // unchanged.
    const std::string locked = folder_.file("Week 3 – locked.odp");
    ASSERT_TRUE(office_test::password_protected_copy(office, deck_, locked, "secret", folder_.file("convert-profile")))
        << "the office could not make the protected deck";
    // Eight fixed bytes followed by 300 copies of one byte make a .pptx that the office cannot
    // read.
    const std::string damaged =
        folder_.write("broken.pptx", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(300, '\x5a'));

    // The box text puts the reason on a second line after \r\n. The status line has the reason
    // after a colon, on one line, without the full stop.
    const struct {
        std::string path;
        const wchar_t* text;
        const wchar_t* status;
        const char* screenshot;
    } cases[] = {
        {locked, L"\"Week 3 – locked.odp\" could not be opened:\r\nthe file is protected by a password.",
         L"Slides: could not open \"Week 3 – locked.odp\": the file is protected by a password", "password_box"},
        {damaged, L"\"broken.pptx\" could not be opened:\r\nthe file is damaged or in a format that cannot be read.",
         L"Slides: could not open \"broken.pptx\": the file is damaged or in a format that cannot be read",
         "damaged_box"},
    };

    DlgBoothcast& w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::wstring title, text;
        int boxes = 0;
        dialogs_test::window_watch watch([](wxWindow* top) { return dynamic_cast<CustomMessageBox*>(top) != nullptr; },
                                         [&](wxWindow* top) {
                                             auto* box = dynamic_cast<CustomMessageBox*>(top);
                                             title = pw::window_text(box);
                                             text = box->item_as<CDBStatic>(CustomMessageBox::message_id)->shown_text();
                                             for (wxWindow* t : wxTopLevelWindows)
                                                 if (dynamic_cast<CustomMessageBox*>(t) && t->IsShown()) ++boxes;
                                             // The condition is never true, so this only waits the
                                             // full 300 ms.
                                             toolkit_test::wait_for([] { return false; },
                                                                    300ms);  // painted for the screenshot
                                             save_screen(c.screenshot);
                                             box->end_dialog(pw::id_ok);
                                         });
        // As if chosen with Open Presentation.
        w.take_later_start(string_tool::UTF8ToUnicode(c.path));
        ASSERT_TRUE(toolkit_test::wait_for([&] { return watch.acted(); }, eventually)) << "no box came up";
        EXPECT_EQ(title, L"Cannot Open Presentation");
        EXPECT_EQ(text, c.text);
        // One failed open must bring up exactly one box.
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(w.slide_problem().what, present::slide_report::kind::open_failed);
        EXPECT_EQ(w.slide_problem().path, string_tool::UTF8ToUnicode(c.path));
        // The status area says it too, and keeps saying it after the box.
        ASSERT_GE(w.status_lines().size(), 2u);
        // Index 1 is the slides line of the status area.
        EXPECT_EQ(w.status_lines()[1], (status_line{c.status, true}));
    }

    // The program keeps working: a good deck opens and the phone turns it,
    // without another box.
    dialogs_test::window_watch no_box(
        [](wxWindow* top) { return dynamic_cast<CustomMessageBox*>(top) != nullptr; },
        [](wxWindow* top) { static_cast<CustomMessageBox*>(top)->end_dialog(pw::id_ok); });
    w.take_later_start(string_tool::UTF8ToUnicode(deck_));
    // current_slide counts from zero: 0 is the first slide. After one next page it is 1, which the
    // status shows as "slide 2 of 3".
    EXPECT_TRUE(toolkit_test::wait_for([&] { return control_->current_slide(10ms) == 0; }, eventually));
    base_value next;
    // This posts the same next-page message the phone's word would, with a default base_value.
    message_adapter::get_instance()->post_next_page(next);
    EXPECT_TRUE(toolkit_test::wait_for([&] { return control_->current_slide(10ms) == 1; }, eventually));
    EXPECT_TRUE(toolkit_test::wait_for(
        [&] { return w.status_lines().at(1) == status_line{L"Slides: \"lesson.fodp\", slide 2 of 3"}; }, eventually))
        << string_tool::UnicodeToUTF8(w.status_lines().at(1).text);
    // no_box would have closed any box that came up, and acted() tells whether one did.
    EXPECT_FALSE(no_box.acted());
    EXPECT_FALSE(control_->unavailable());
}

TEST_F(slide_problem_window, the_office_killed_twice_within_a_minute_leaves_slides_unavailable_without_a_box) {
    DlgBoothcast& w = open();
    // Any box that comes up is closed so that it cannot block the run, while acted() still records
    // that it appeared.
    dialogs_test::window_watch no_box(
        [](wxWindow* top) { return dynamic_cast<CustomMessageBox*>(top) != nullptr; },
        [](wxWindow* top) { static_cast<CustomMessageBox*>(top)->end_dialog(pw::id_ok); });
    const std::string profile = folder_.file("profile");
    // Every office process started for this window has the profile path on its command line, which
    // is how this finds them.
    const auto offices = [&] { return office_test::processes_mentioning(profile); };
    w.take_later_start(string_tool::UTF8ToUnicode(deck_));
    ASSERT_TRUE(toolkit_test::wait_for([&] { return control_->current_slide(10ms) == 0; }, eventually));

    // Once: the office comes back by itself and the deck opens again.
    const auto first = offices();
    // After the first kill, the control starts a new office and returns to ready by itself.
    for (pid_t pid : first) ::kill(pid, SIGKILL);
    EXPECT_TRUE(toolkit_test::wait_for(
        [&] {
            const auto now = offices();
            // A non-empty set that differs from the killed one means a new office is running, not
            // the old one still being seen.
            return !now.empty() && now != first &&
                   control_->current_state() == present::slide_show_control::state::ready;
        },
        eventually));
    w.take_later_start(string_tool::UTF8ToUnicode(deck_));
    EXPECT_TRUE(toolkit_test::wait_for([&] { return control_->current_slide(10ms) == 0; }, eventually));
    // An empty reason means the first restart was not reported as a problem.
    EXPECT_TRUE(w.slide_problem().reason.empty()) << "the restart was not quiet";

    // Twice: the window learns that slides are not available.
    for (pid_t pid : offices()) ::kill(pid, SIGKILL);
    // A second kill within the same minute makes the control give up. The window shows this only
    // in its status line, with the reason below.
    EXPECT_TRUE(toolkit_test::wait_for(
        [&] { return w.slide_problem().what == present::slide_report::kind::unavailable; }, eventually));
    EXPECT_EQ(w.slide_problem().reason, "the presentation program stopped twice within a minute");
    ASSERT_GE(w.status_lines().size(), 2u);
    EXPECT_EQ(w.status_lines()[1],
              (status_line{L"Slides: not available: the presentation program stopped twice within a minute", true}));
    EXPECT_FALSE(no_box.acted());
}

}  // namespace
