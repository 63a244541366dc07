// The real program with a presentation on its command line: the show comes up
// on the screen, the phone's "nextpage" and "lastpage" turn it, and however
// the program ends, its office ends with it. Screenshots of each step are kept
// in the build folder (present_screens/).
#include "platform/uno/impress_program.h"
#include "tests/present/office_test_support.h"
#include "tests/support/net.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The office takes seconds to start; these only bound a hang.
constexpr auto eventually = 60s;

bool have_tool(const char* name) {
    return test_support::run(std::string("command -v ") + name + " >/dev/null").status == 0;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The screen, read back.
class screen {
public:
    screen() {
        std::istringstream size(test_support::run("xdotool getdisplaygeometry").out);
        size >> width_ >> height_;
    }

    // The colour ("#rrggbb") of a point low in the middle of the screen,
    // where the test deck's slides show only their background.
    std::string background() const {
        const auto r = test_support::run("import -window root -crop 1x1+" + std::to_string(width_ / 2) + "+" +
                                         std::to_string(height_ * 93 / 100) + " +repage -depth 8 txt:- 2>/dev/null");
        // The pixel's line ("0,0: (192,0,0)  #C00000  srgb(...)") comes
        // after a header line that also holds a '#'.
        const std::string pixel = r.out.substr(r.out.rfind('\n') == std::string::npos ? 0 : r.out.rfind('\n') + 1);
        const auto hash = pixel.find('#');
        return hash == std::string::npos ? "" : lower(pixel.substr(hash, 7));
    }

    // Waits until the background shows `colour`; saves the screen as `name`.
    bool shows(const std::string& colour, const std::string& name) const {
        const auto until = std::chrono::steady_clock::now() + eventually;
        bool seen = false;
        while (!(seen = background() == colour) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(100ms);
        }
        const auto dir = std::filesystem::path(LM_BINARY_DIR) / "present_screens";
        std::filesystem::create_directories(dir);
        test_support::run("import -window root " + (dir / (name + ".png")).string() + " 2>/dev/null");
        return seen;
    }

    bool valid() const { return width_ > 0 && height_ > 0; }

private:
    int width_ = 0;
    int height_ = 0;
};

class lessonmate_with_deck : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (DISPLAY unset)";
        if (!platform::impress_supported() || access(platform::default_office_program().c_str(), X_OK) != 0) {
            GTEST_SKIP() << "needs LibreOffice Impress";
        }
        if (!have_tool("import") || !have_tool("xdotool")) GTEST_SKIP() << "needs ImageMagick and xdotool";
        deck_ = folder_.write("lesson.fodp", office_test::three_slide_deck());
    }

    // The office processes of the program started from `home`.
    static std::vector<pid_t> offices(const test_support::program& app) {
        return office_test::processes_mentioning(app.home().string());
    }

    static bool gone(const test_support::program& app) {
        const auto until = std::chrono::steady_clock::now() + eventually;
        while (!offices(app).empty()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    office_test::temp_folder folder_;
    std::string deck_;
};

TEST_F(lessonmate_with_deck, the_phone_turns_the_show_and_a_close_ends_the_office) {
    const auto& colour = office_test::slide_colours();
    const unsigned short port = test_support::free_port();
    test_support::program app(LM_PROGRAM, port, {deck_});
    ASSERT_GT(app.pid(), 0);
    const screen shot;
    ASSERT_TRUE(shot.valid());

    EXPECT_TRUE(shot.shows(colour[0], "1_opened_from_the_command_line")) << "the show never came up";
    test_support::phone phone(port, 30s);
    ASSERT_TRUE(phone.connected());
    const struct {
        const char* word;
        int slide;
        const char* screenshot;
    } steps[] = {
        {"nextpage", 1, "2_nextpage"},
        {"nextpage", 2, "3_nextpage"},
        {"lastpage", 1, "4_lastpage"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.screenshot);
        ASSERT_TRUE(phone.send_word(step.word));
        EXPECT_TRUE(shot.shows(colour[step.slide], step.screenshot)) << "showing " << shot.background();
    }
    EXPECT_FALSE(offices(app).empty());

    app.signal(SIGTERM);  // the window's close
    const auto status = app.wait(eventually);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << app.err();
    EXPECT_TRUE(gone(app)) << "the office outlived the program";
    EXPECT_EQ(app.out().find("PowerPoint throws the error"), std::string::npos) << app.out();
}

// A second start in the same session, with another deck: it hands the deck
// to the running program and ends with status 0. The first show stays up
// (its office is never ended) until the second deck's show replaces it on
// the screen, in the same office. Both run under the C locale and the second
// deck's name holds non-ASCII letters: file names are UTF-8 whatever the
// locale.
TEST_F(lessonmate_with_deck, a_second_start_hands_its_deck_to_the_running_one) {
    const char* old_lc_all = std::getenv("LC_ALL");
    const std::optional<std::string> saved_lc_all = old_lc_all ? std::optional<std::string>(old_lc_all) : std::nullopt;
    ::setenv("LC_ALL", "C", 1);
    const unsigned short port = test_support::free_port();
    test_support::program app(LM_PROGRAM, port, {deck_});
    if (saved_lc_all) {
        ::setenv("LC_ALL", saved_lc_all->c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
    ASSERT_GT(app.pid(), 0);
    const screen shot;
    ASSERT_TRUE(shot.shows(office_test::slide_colours()[0], "6_first_deck")) << "the show never came up";
    const auto office_before = offices(app);
    ASSERT_FALSE(office_before.empty());

    // Deck B: the same slides with another first colour.
    std::string deck_b_text = office_test::three_slide_deck();
    const std::string colour_b = "#c0c000";
    deck_b_text.replace(deck_b_text.find(office_test::slide_colours()[0]), colour_b.size(), colour_b);
    const std::string deck_b = folder_.write("second le\xc3\xa7on \xd1\x83\xd1\x80\xd0\xbe\xd0\xba.fodp", deck_b_text);

    const auto out = app.home() / "second.out";
    const auto err = app.home() / "second.err";
    std::vector<std::string> env = test_support::child_environment(app.home());
    env.push_back("LC_ALL=C");
    test_support::child_process second(
        {LM_PROGRAM, "--command-port=" + std::to_string(test_support::free_port()), deck_b}, env, {out, err});
    ASSERT_TRUE(second.started());
    const auto status = second.wait(eventually);
    ASSERT_TRUE(status.has_value()) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << test_support::read_file(err);
    // It ended without touching the office: the first deck still shows.
    EXPECT_EQ(offices(app), office_before) << "the office was ended or a second one started";
    EXPECT_TRUE(app.running());

    EXPECT_TRUE(shot.shows(colour_b, "7_second_deck_in_the_first_program")) << "showing " << shot.background();
    EXPECT_EQ(offices(app), office_before);
    // The phone still turns the new show.
    test_support::phone phone(port, 30s);
    ASSERT_TRUE(phone.send_word("nextpage"));
    EXPECT_TRUE(shot.shows(office_test::slide_colours()[1], "8_second_deck_turned"));

    app.signal(SIGTERM);
    ASSERT_TRUE(app.wait(eventually).has_value());
    EXPECT_TRUE(gone(app));
}

TEST_F(lessonmate_with_deck, a_program_killed_outright_takes_its_office_along) {
    const unsigned short port = test_support::free_port();
    test_support::program app(LM_PROGRAM, port, {deck_});
    ASSERT_GT(app.pid(), 0);
    const screen shot;
    ASSERT_TRUE(shot.shows(office_test::slide_colours()[0], "5_before_the_kill")) << "the show never came up";
    ASSERT_FALSE(offices(app).empty());

    app.signal(SIGKILL);
    ASSERT_TRUE(app.wait(eventually).has_value());
    EXPECT_TRUE(gone(app)) << "the office outlived the program";
}

}  // namespace
