// The real program, started as a child process on the test display: the
// phone's words over TCP, a close that runs the whole quit sequence, and the
// window as the screen shows it (heading and pairing code).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "remote/pairing_code.h"
#include "tests/support/net.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

using namespace std::chrono_literals;

namespace {

bool have_display() {
    return std::getenv("DISPLAY") != nullptr;
}

bool have_tool(const char* name) {
    return test_support::run(std::string("command -v ") + name).status == 0;
}

// The lines of `text` in which every line of `wanted` appears, in that
// order (other lines may come between).
bool in_order(const std::vector<std::string>& text, const std::vector<std::string>& wanted) {
    auto at = text.begin();
    for (const auto& w : wanted) {
        at = std::find(at, text.end(), w);
        if (at == text.end()) return false;
        ++at;
    }
    return true;
}

// Where the program's window is on the screen: x, y, width, height.
struct geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<geometry> find_window() {
    const auto id = test_support::run("xdotool search --onlyvisible --name '^LessonMate$' 2>/dev/null | head -n1");
    if (id.status != 0 || id.out.empty()) return std::nullopt;
    const auto shell = test_support::run("xdotool getwindowgeometry --shell " + id.out);
    geometry g;
    for (const auto& line : test_support::lines(shell.out)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            g.x = value;
        else if (key == "Y")
            g.y = value;
        else if (key == "WIDTH")
            g.width = value;
        else if (key == "HEIGHT")
            g.height = value;
    }
    if (g.width <= 0 || g.height <= 0) return std::nullopt;
    return g;
}

class lessonmate_program : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no display (DISPLAY unset)";
        // Orphans of the program (an opener it started, say) come back to this
        // process, so the test can see that none is left.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

TEST_F(lessonmate_program, phone_words_then_a_close_run_the_quit_sequence_and_end_cleanly) {
    const unsigned short port = test_support::free_port();
    test_support::program app(LM_PROGRAM, port);
    ASSERT_GT(app.pid(), 0);

    test_support::phone phone(port, 30s);
    ASSERT_TRUE(phone.connected()) << app.err();
    for (const char* word : {"escfullscreen", "nextpage", "good morning"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(phone.send_word(word));
        EXPECT_TRUE(app.running()) << app.err();
    }

    // A termination signal closes the window as its close box does.
    app.signal(SIGTERM);
    const auto status = app.wait(15s);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_TRUE(WIFEXITED(*status)) << app.err();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << app.err();

    const auto out = test_support::lines(app.out());
    EXPECT_TRUE(in_order(out,
                         {
                             "app_instance quit start",
                             "app_instance quit step 1:close user session",
                             "app_instance quit step 2:check dirty playlist",
                             "app_instance quit step 5:terminate app data sync worker",
                             "app_instance quit step 7:unload user local option data",
                             "app_instance quit step 10:quit UI",
                             "app_instance quit done:quit UI done",
                         }))
        << app.out();
    // The quit ran once, and the core's threads ended by themselves after the
    // window had gone (none was cut off).
    EXPECT_EQ(std::count(out.begin(), out.end(), "app_instance quit start"), 1);
    const auto done = std::find(out.begin(), out.end(), "app_instance quit done:quit UI done");
    EXPECT_EQ(
        std::count(done, out.end(), "NO, it is true that last message: App Core app_instance::app_proc_thread quit"), 2)
        << app.out();

    // No child process is left behind.
    int ignored = 0;
    EXPECT_EQ(waitpid(-1, &ignored, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(lessonmate_program, the_window_shows_the_address_as_heading_and_as_pairing_code) {
    for (const char* tool : {"xdotool", "import", "convert", "zbarimg", "tesseract"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string address = pairing_code::find_local_address();
    if (address.empty()) GTEST_SKIP() << "this computer has no IPv4 address";

    test_support::program app(LM_PROGRAM, test_support::free_port());
    ASSERT_GT(app.pid(), 0);
    const auto shot = app.home() / "screen.png";
    const auto code = app.home() / "code.png";
    const auto heading = app.home() / "heading.png";

    // On the very first start (a fresh data folder) the code shows too; it
    // may take a moment after the first paint.
    std::string decoded;
    std::optional<geometry> g;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until && app.running()) {
        std::this_thread::sleep_for(300ms);
        if (!(g = find_window())) continue;
        if (test_support::run("import -window root " + shot.string()).status != 0) continue;
        // The code square: 180 x 180 pixels at the client area's bottom left.
        test_support::run("convert " + shot.string() + " -crop 180x180+" + std::to_string(g->x) + "+" +
                          std::to_string(g->y + g->height - 180) + " +repage " + code.string());
        const auto r = test_support::run("zbarimg -q --raw " + code.string() + " 2>/dev/null");
        if (r.status == 0 && !r.out.empty()) {
            decoded = r.out;
            break;
        }
    }
    ASSERT_TRUE(g.has_value()) << "no LessonMate window\n" << app.err();
    EXPECT_EQ(decoded, address);

    // The heading, at (20, 10)-(260, 40) of the client area, read back.
    test_support::run("convert " + shot.string() + " -crop 240x30+" + std::to_string(g->x + 20) + "+" +
                      std::to_string(g->y + 10) + " +repage -resize 400% -colorspace Gray " + heading.string());
    const auto read = test_support::run("tesseract " + heading.string() +
                                        " - --psm 7 -c tessedit_char_whitelist=0123456789. 2>/dev/null");
    EXPECT_EQ(read.out, address);

    app.signal(SIGTERM);
    const auto status = app.wait(15s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << app.err();
}

// The program copied to a folder without its resources, or with damaged
// ones: each table is named on standard error with the reason (after the
// old line), and the window still draws its panels in the default colours,
// not black, so its parts stay visible. Screenshots are kept in the build
// folder (resource_screens/).
TEST_F(lessonmate_program, a_missing_or_damaged_resource_folder_is_named_and_the_window_is_not_black) {
    for (const char* tool : {"xdotool", "import", "convert"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    const struct {
        const char* name;
        const char* table_text;  // null: no resource folder at all
        const char* reason;
    } cases[] = {
        {"missing", nullptr, "No such file or directory"},
        {"damaged", "{ \"english\": { \"cut off", "Line 1, Column"},
    };
    const char* tables[] = {"resource_table_string.json", "resource_table_image.json", "resource_table_color.json"};
    const auto screens = std::filesystem::path(LM_BINARY_DIR) / "resource_screens";
    std::filesystem::create_directories(screens);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_folder install("lm_no_res_");
        const auto exe = install.path() / "lessonmate";
        std::filesystem::copy_file(LM_PROGRAM, exe);
        if (c.table_text) {
            std::filesystem::create_directories(install.path() / "res");
            for (const char* t : tables) install.write(std::string("res/") + t, c.table_text);
        }
        test_support::program app(exe, test_support::free_port());
        std::optional<geometry> g;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!(g = find_window()) && app.running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(g.has_value()) << "no LessonMate window\n" << app.err();
        std::this_thread::sleep_for(1s);  // the first paints
        const auto shot = screens / (std::string(c.name) + ".png");
        ASSERT_EQ(test_support::run("import -window root -crop " + std::to_string(g->width) + "x" +
                                    std::to_string(g->height) + "+" + std::to_string(g->x) + "+" +
                                    std::to_string(g->y) + " +repage " + shot.string())
                      .status,
                  0);
        // The share of the window that is (nearly) black: a window without
        // colours was black all over.
        const auto dark = test_support::run("convert " + shot.string() +
                                            " -colorspace Gray -threshold 8% -negate -format '%[fx:mean]' info:");
        EXPECT_LT(std::atof(dark.out.c_str()), 0.5) << "dark share " << dark.out << ", see " << shot;
        // The button that opens a presentation is its image when it has one,
        // and says what it is when it has none: it can be seen either way.
        if (have_tool("tesseract")) {
            const auto band = screens / (std::string(c.name) + "_band.png");
            test_support::run("convert " + shot.string() + " -crop " + std::to_string(g->width / 2) + "x60+" +
                              std::to_string(g->width / 2) + "+45 +repage -resize 300% -colorspace Gray " +
                              band.string());
            const auto read = test_support::run("tesseract " + band.string() + " - --psm 6 2>/dev/null");
            EXPECT_NE(read.out.find("Open Presentation"), std::string::npos) << read.out << ", see " << shot;
        }

        app.signal(SIGTERM);
        const auto status = app.wait(15s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << app.err();
        const std::string err = app.err();
        for (const char* t : tables) {
            const std::string named = "resource_table: " + (install.path() / "res" / t).string() + " cannot be used: ";
            const auto at = err.find(named);
            ASSERT_NE(at, std::string::npos) << err;
            const auto line_end = err.find('\n', at);
            EXPECT_NE(err.substr(at, line_end - at).find(c.reason), std::string::npos) << err.substr(at, line_end - at);
            EXPECT_NE(err.rfind("json file read failed!", at), std::string::npos) << "the old line stays";
        }
    }
}

// The status area of the real program, read off the screen: the phone port
// another program holds, a data folder that cannot be written (the code
// still shows), a deck that cannot be opened, a camera that does not answer
// and a missing resource folder are named there, and on a good start the
// port it listens on. Screenshots are kept in the build folder
// (status_screens/).
TEST_F(lessonmate_program, the_status_area_tells_what_is_wrong_and_what_runs) {
    for (const char* tool : {"xdotool", "import", "convert", "tesseract"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    const test_support::taken_port held;
    ASSERT_NE(held.port(), 0);
    const unsigned short taken = held.port();
    const unsigned short free = test_support::free_port();
    const std::string refused = "rtsp://127.0.0.1:" + std::to_string(test_support::free_port()) + "/cam";

    const struct {
        const char* name;
        unsigned short port;
        // A data folder below a file can never be made, not even by root.
        bool unwritable_data;
        // The program copied to a folder without its resources.
        bool no_resources;
        // A damaged deck handed to the program at its start.
        bool damaged_deck;
        std::vector<std::string> shown;
        std::vector<std::string> not_shown;
    } cases[] = {
        {"taken_port_and_data_folder",
         taken,
         true,
         false,
         false,
         {"Phone port " + std::to_string(taken) + ": taken by another program", "Data folder not writable",
          "Video: none"},
         {"listening", "Resources"}},
        {"listening_damaged_deck_and_no_answer",
         free,
         false,
         false,
         true,
         {"Phone port: listening on " + std::to_string(free), "Slides: could not open", "broken.pptx",
          "Video: no answer from " + refused},
         {"Data folder", "Resources"}},
        {"no_resources", test_support::free_port(), false, true, false, {"Resources: folder", "not found"}, {}},
    };
    const auto screens = std::filesystem::path(LM_BINARY_DIR) / "status_screens";
    std::filesystem::create_directories(screens);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_folder scratch("lm_status_");
        std::vector<std::string> env;
        if (c.unwritable_data) env.push_back("XDG_DATA_HOME=" + scratch.write("a_file", "x") + "/data");
        std::filesystem::path exe = LM_PROGRAM;
        if (c.no_resources) {
            exe = scratch.path() / "lessonmate";
            std::filesystem::copy_file(LM_PROGRAM, exe);
        }
        std::vector<std::string> args{"--web-port=0"};
        if (c.damaged_deck)
            args.push_back(
                scratch.write("broken.pptx", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(300, '\x5a')));
        test_support::program app(exe, c.port, args, env);
        ASSERT_GT(app.pid(), 0);
        if (c.port == free) {
            test_support::phone phone(c.port, 30s);
            ASSERT_TRUE(phone.connected()) << app.err();
            ASSERT_TRUE(phone.send_word(refused));
        }
        // The bottom-right panel, right of the web remote's part, read
        // until every line wanted is there (the office and the stream take
        // a moment).
        std::string read;
        const auto shot = screens / (std::string(c.name) + ".png");
        const auto band = screens / (std::string(c.name) + "_status.png");
        const auto has_all = [&] {
            for (const auto& want : c.shown)
                if (read.find(want) == std::string::npos) return false;
            return true;
        };
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < until && app.running()) {
            std::this_thread::sleep_for(500ms);
            const auto g = find_window();
            if (!g) continue;
            if (test_support::run("import -window root -crop " + std::to_string(g->width) + "x" +
                                  std::to_string(g->height) + "+" + std::to_string(g->x) + "+" + std::to_string(g->y) +
                                  " +repage " + shot.string())
                    .status != 0)
                continue;
            // With the web remote off its part ends 376 pixels from the
            // left; the status lines start at 400.
            test_support::run("convert " + shot.string() + " -crop " + std::to_string(g->width - 392) + "x128+392+" +
                              std::to_string(g->height - 129) + " +repage -resize 300% -colorspace Gray -normalize " +
                              band.string());
            read = test_support::run("tesseract " + band.string() + " - --psm 6 2>/dev/null").out;
            if (has_all()) break;
        }
        EXPECT_TRUE(has_all()) << "read: " << read << "\nsee " << shot << "\n" << app.out();
        for (const auto& unwanted : c.not_shown) EXPECT_EQ(read.find(unwanted), std::string::npos) << read;
        if (c.unwritable_data) {
            EXPECT_NE(app.out().find("qrcode.bmp"), std::string::npos) << "the failed write is logged";
        }
        // The program ends on SIGTERM, also while the box of the deck that
        // could not be opened is up.
        app.signal(SIGTERM);
        const auto status = app.wait(15s);
        ASSERT_TRUE(status.has_value()) << "still running 15 s after SIGTERM";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << app.err();
    }
}

}  // namespace
