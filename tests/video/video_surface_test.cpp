// The window's half of the live video: the cairo painting of a picture, the
// video surface on a real control under Xvfb fed by a real RTSP server, and
// the real program showing the phone's stream in control 1724.
#include "ui/main/video_surface.h"

#include <cairo.h>
#include <signal.h>

#include <chrono>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "platform/wx/window_ops.h"
#include "tests/support/net.h"
#include "tests/support/process.h"
#include "tests/ui/toolkit/toolkit_test_support.h"
#include "tests/video/rtsp_test_server.h"
#include "ui/toolkit/db_static.h"

using namespace std::chrono_literals;
namespace wxp = platform::wx;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr wxp::colorref kBackground = 0xC0C0C0;

// A picture as the decoder hands it over for a clip with a white block in
// its top-left corner (the source's orientation).
video_frame marker_picture(int width, int height, int block_width, int block_height) {
    video_frame f{width, height, width, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, kBlack)};
    for (int y = 0; y < block_height; ++y)
        for (int x = 0; x < block_width; ++x) f.pixels[y * width + x] = kWhite;
    return f;
}

// Paints `picture` into a width x height image first filled with magenta;
// the result's pixels as 0x00RRGGBB words.
class painted {
public:
    painted(const video_frame& picture, int width, int height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {
        cairo_t* cr = cairo_create(surface_);
        cairo_set_source_rgb(cr, 1, 0, 1);
        cairo_paint(cr);
        paint_video_picture(cr, picture, width, height);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }
    ~painted() { cairo_surface_destroy(surface_); }
    painted(const painted&) = delete;
    painted& operator=(const painted&) = delete;
    std::uint32_t at(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }

private:
    cairo_surface_t* surface_;
};

bool near_rgb(int r, int g, int b, int er, int eg, int eb, int tolerance = 40) {
    return std::abs(r - er) <= tolerance && std::abs(g - eg) <= tolerance && std::abs(b - eb) <= tolerance;
}
bool screen_is(wxp::colorref c, std::uint32_t rgb_word) {
    return near_rgb(wxp::red_of(c), wxp::green_of(c), wxp::blue_of(c), red_of(rgb_word), green_of(rgb_word),
                    blue_of(rgb_word));
}
bool screen_is_red(wxp::colorref c) {
    return wxp::red_of(c) > 200 && wxp::green_of(c) < 110 && wxp::blue_of(c) < 60;
}

}  // namespace

// The picture fills the whole area whatever its aspect ratio, turned by 180
// degrees: the source's top-left corner ends up bottom-right.
TEST(PaintVideoPicture, StretchesOverTheWholeAreaTurned) {
    const video_frame marker = marker_picture(32, 24, 8, 6);
    for (const auto& [w, h] : {std::pair{320, 240}, std::pair{500, 100}, std::pair{64, 480}, std::pair{32, 24}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const painted p(marker, w, h);
        const int bx = w * 4 / 32, by = h * 3 / 24;  // half the block, scaled
        EXPECT_EQ(p.at(w - bx, h - by), kWhite);
        EXPECT_EQ(p.at(bx, h - by), kBlack);
        EXPECT_EQ(p.at(w - bx, by), kBlack);
        EXPECT_EQ(p.at(bx, by), kBlack);
        // Corners covered: no letterboxing, no faded edges.
        EXPECT_EQ(p.at(w - 1, h - 1), kWhite);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}})
            EXPECT_EQ(p.at(x, y), kBlack);
    }
    // Colours pass unchanged.
    const video_frame orange{4, 4, 4, std::vector<std::uint32_t>(16, 0xFF3F10)};
    const painted p(orange, 90, 70);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{45, 35}, std::pair{89, 69}}) EXPECT_EQ(p.at(x, y), 0xFF3F10u);
}

// A 642-pixel-wide picture (no multiple of 4 bytes at 3 bytes a pixel) keeps
// a vertical stripe vertical: no shear.
TEST(PaintVideoPicture, WidePictureWithoutShear) {
    video_frame stripe{642, 24, 656, std::vector<std::uint32_t>(656 * 24, kBlack)};
    for (int y = 0; y < 24; ++y)
        for (int x = 300; x < 308; ++x) stripe.pixels[y * 656 + x] = kWhite;
    const painted p(stripe, 642, 240);
    for (int y : {0, 1, 120, 238, 239}) {
        for (int x = 335; x <= 340; ++x) EXPECT_EQ(p.at(x, y), kWhite) << x << "," << y;  // 641 - 306 .. 641 - 301
        EXPECT_EQ(p.at(330, y), kBlack) << y;
        EXPECT_EQ(p.at(345, y), kBlack) << y;
    }
}

// The surface on a real control, fed by a real RTSP stream.
class VideoSurface : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GUI();
        server_.emplace();
        frame_ = new wxFrame(nullptr, wxID_ANY, "video surface test", wxDefaultPosition, wxSize(800, 500));
        control_ = new CDBStatic();
        control_->create(frame_, 1724, {20, 20, 20 + 480, 20 + 300}, L"", false, false);
        control_->set_text(L"");
        control_->set_bk_color(kBackground);
        frame_->Show();
        ASSERT_TRUE(toolkit_test::wait_shown(frame_));
        surface_.emplace(control_, [this](const std::string& m) {
            boxes_.push_back(m);
            box_threads_.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        surface_.reset();
        if (frame_) frame_->Destroy();
        toolkit_test::wait_for([] { return false; }, 50ms);
    }

    // The control's client pixel as the screen shows it.
    wxp::colorref pixel(int x, int y) { return toolkit_test::pixel_of(control_, x, y); }
    void resize_control(int w, int h) {
        control_->SetSize(w, h);
        toolkit_test::wait_for([] { return false; }, 50ms);
    }

    std::optional<rtsp_test_server> server_;
    wxFrame* frame_ = nullptr;
    CDBStatic* control_ = nullptr;  // owned by frame_
    std::optional<video_surface> surface_;
    std::vector<std::string> boxes_;
    std::vector<std::thread::id> box_threads_;
};

// What the screen shows: the marker clip's top-left block at the control's
// bottom-right, a red clip red, a 642-wide clip's stripe straight; after
// "stopplay" the next repaint shows the background colour.
TEST_F(VideoSurface, ShowsTheStreamTurnedAndTheBackgroundAfterAStop) {
    struct Case {
        const char* path;
        int width, height;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"marker", 480, 300,
         [&] {
             // Block: 80 x 60 of 320 x 240, so 120 x 75 at this size.
             return screen_is(pixel(480 - 60, 300 - 37), kWhite) && screen_is(pixel(60, 300 - 37), kBlack) &&
                    screen_is(pixel(480 - 60, 37), kBlack) && screen_is(pixel(60, 37), kBlack) &&
                    screen_is(pixel(480 - 140, 300 - 37), kBlack) && screen_is(pixel(480 - 60, 300 - 90), kBlack);
         }},
        {"red", 300, 200,
         [&] {
             return screen_is_red(pixel(5, 5)) && screen_is_red(pixel(150, 100)) && screen_is_red(pixel(294, 194));
         }},
        {"wide", 642, 240,
         [&] {
             for (int y : {2, 120, 237})
                 if (!screen_is(pixel(336, y), kWhite) || !screen_is(pixel(339, y), kWhite) ||
                     !screen_is(pixel(328, y), kBlack) || !screen_is(pixel(347, y), kBlack))
                     return false;
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        resize_control(c.width, c.height);
        surface_->play(server_->url(c.path));
        EXPECT_TRUE(toolkit_test::wait_for(c.shown, 20s));
        surface_->stop_all();
        EXPECT_FALSE(surface_->picture());
        EXPECT_TRUE(toolkit_test::wait_for([&] { return surface_->running() == 0; }, 2s));
        wxp::redraw(control_);
        EXPECT_TRUE(toolkit_test::wait_for([&] { return pixel(c.width / 2, c.height / 2) == kBackground; }, 5s));
    }
    EXPECT_TRUE(boxes_.empty());
}

// True colours on the screen: colour bars (red, green, blue, white, grey,
// skin) sent over RTSP as H.264 made from yuv420p and from nv12 pictures and
// as full-range Motion JPEG; each patch, read from the screen at its turned
// position, is within 8 per channel of the source.
TEST_F(VideoSurface, ShowsTheSourceColoursAtTheTurnedPosition) {
    constexpr int w = 480, h = 320;
    resize_control(w, h);
    for (const char* path : {"bars_yuv420p", "bars_nv12", "bars_mjpeg"}) {
        SCOPED_TRACE(path);
        const auto patch_at = [&](int i) {
            // Source centre of patch i, turned by 180 degrees and scaled.
            const int cx = (i % 3) * kBarSize + kBarSize / 2, cy = (i / 3) * kBarSize + kBarSize / 2;
            return pixel(w - 1 - cx * w / kBarsWidth, h - 1 - cy * h / kBarsHeight);
        };
        const auto matches = [&](int i, int tolerance) {
            const wxp::colorref c = patch_at(i);
            return near_rgb(wxp::red_of(c), wxp::green_of(c), wxp::blue_of(c), kBars[i].red, kBars[i].green,
                            kBars[i].blue, tolerance);
        };
        surface_->play(server_->url(path));
        EXPECT_TRUE(toolkit_test::wait_for(
            [&] {
                for (int i = 0; i < 6; ++i)
                    if (!matches(i, 8)) return false;
                return true;
            },
            20s));
        for (int i = 0; i < 6; ++i) {
            const wxp::colorref c = patch_at(i);
            EXPECT_TRUE(matches(i, 8)) << kBars[i].name << " shows " << wxp::red_of(c) << "," << wxp::green_of(c) << ","
                                       << wxp::blue_of(c);
        }
        surface_->stop_all();
    }
    EXPECT_TRUE(boxes_.empty());
}

// Failures reach the message box with their exact text, on the UI thread.
TEST_F(VideoSurface, ShowsFailuresOnTheUiThread) {
    const std::string addresses[] = {server_->url("tone"), server_->url("no/such/stream"), "file:///etc/passwd?rtsp"};
    for (const std::string& address : addresses) {
        const std::size_t before = boxes_.size();
        surface_->play(address);
        ASSERT_TRUE(toolkit_test::wait_for([&] { return boxes_.size() == before + 1; }, 20s));
    }
    EXPECT_EQ(boxes_, (std::vector<std::string>{stream_message::no_video_stream, stream_message::open_failed,
                                                stream_message::open_failed}));
    for (const auto& id : box_threads_) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_FALSE(surface_->picture());
}

// What the window's status line is made from: the stream asked for last
// connects, plays, comes to its end, or fails (an address where nobody
// answers); a stop leaves nothing playing.
TEST_F(VideoSurface, StatusFollowsTheStreamAskedForLast) {
    using state = video_status::state;
    const auto reaches = [&](state wanted) {
        return toolkit_test::wait_for([&] { return surface_->status().current == wanted; }, 20s);
    };
    EXPECT_EQ(surface_->status(), video_status{});
    surface_->play(server_->url("red"));
    EXPECT_EQ(surface_->status().current, state::connecting);
    EXPECT_TRUE(reaches(state::playing));
    surface_->stop_all();
    EXPECT_EQ(surface_->status(), video_status{});

    surface_->play(server_->url("short"));
    EXPECT_TRUE(reaches(state::playing));
    EXPECT_TRUE(reaches(state::ended)) << "a one-second clip ends by itself";

    surface_->play("rtsp://127.0.0.1:" + std::to_string(test_support::free_port()) + "/cam");
    EXPECT_TRUE(reaches(state::failed));
    EXPECT_EQ(surface_->status().message, stream_message::open_failed);
    surface_->play(server_->url("marker"));
    EXPECT_TRUE(reaches(state::playing)) << "a new stream replaces the failure";
    EXPECT_EQ(surface_->status().message, "");
}

// Closing while streams play and the server has stopped answering: every
// decoding thread ends within a second, and afterwards the control paints
// itself again with nothing of the surface left on it.
TEST_F(VideoSurface, ClosingWhileTheServerIsFrozenEndsEveryThreadWithinASecond) {
    surface_->play(server_->url("marker"));
    surface_->play(server_->url("red"));
    ASSERT_TRUE(toolkit_test::wait_for([&] { return surface_->picture() != nullptr; }, 20s));
    server_->pause();
    toolkit_test::wait_for([] { return false; }, 300ms);
    const auto start = std::chrono::steady_clock::now();
    surface_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    wxp::redraw(control_);
    EXPECT_TRUE(toolkit_test::wait_for([&] { return pixel(240, 150) == kBackground; }, 5s));
}

namespace {

// The real program's main window on the test display, found by its caption
// (no window manager there, so the window is its client area).
struct program_window {
    std::string id;
    wxp::rect area;

    bool find() {
        const auto found =
            test_support::run("xdotool search --onlyvisible --name '^LessonMate$' 2>/dev/null | head -n1");
        if (found.status != 0 || found.out.empty()) return false;
        id = found.out;
        const auto shell = test_support::run("xdotool getwindowgeometry --shell " + id);
        int x = 0, y = 0, w = 0, h = 0;
        for (const auto& line : test_support::lines(shell.out)) {
            if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
            if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
            if (line.rfind("WIDTH=", 0) == 0) w = std::atoi(line.c_str() + 6);
            if (line.rfind("HEIGHT=", 0) == 0) h = std::atoi(line.c_str() + 7);
        }
        area = {x, y, x + w, y + h};
        return w > 0 && h > 0;
    }
    // Control 1724: 190 from the left, 110 from the top, 0 from the right and
    // 140 from the bottom of the client area; (fx, fy) a fraction of it.
    wxp::colorref video_pixel(double fx, double fy) const {
        const wxp::rect video{area.left + 190, area.top + 110, area.right, area.bottom - 140};
        return wxp::screen_pixel(
            {video.left + static_cast<int>(fx * video.width()), video.top + static_cast<int>(fy * video.height())});
    }
};

}  // namespace

// The whole program: the phone sends the stream's address over the command
// port and control 1724 shows the picture turned; after "stopplay" the
// control's next repaint shows its background; a close while a stream plays
// from a server that stopped answering still ends the program cleanly.
TEST(LessonMateProgram, ShowsThePhonesStreamInTheVideoSurface) {
    REQUIRE_GUI();
    if (test_support::run("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool missing";
    rtsp_test_server server;
    const unsigned short port = test_support::free_port();
    test_support::program app(LM_PROGRAM, port);
    ASSERT_GT(app.pid(), 0);
    test_support::phone phone(port, 30s);
    ASSERT_TRUE(phone.connected());

    program_window window;
    ASSERT_TRUE(toolkit_test::wait_for([&] { return window.find(); }, 30s));
    const auto at = [&](double fx, double fy) { return window.video_pixel(fx, fy); };
    // The marker block (a quarter of the width, a quarter of the height) shows
    // at the bottom-right.
    const auto marker_shown = [&] {
        return screen_is(at(0.9, 0.9), kWhite) && screen_is(at(0.1, 0.9), kBlack) && screen_is(at(0.9, 0.1), kBlack) &&
               screen_is(at(0.5, 0.5), kBlack);
    };
    // The window is mapped before its first paint lands: wait for the
    // control's background rather than sample the unpainted screen.
    EXPECT_TRUE(toolkit_test::wait_for([&] { return at(0.5, 0.5) == kBackground; }, 10s));

    ASSERT_TRUE(phone.send_word(server.url("marker")));
    EXPECT_TRUE(toolkit_test::wait_for(marker_shown, 30s));

    ASSERT_TRUE(phone.send_word("stopplay"));
    std::this_thread::sleep_for(300ms);
    // A larger window repaints the control.
    test_support::run("xdotool windowsize " + window.id + " " + std::to_string(window.area.width() + 60) + " " +
                      std::to_string(window.area.height() + 40));
    EXPECT_TRUE(toolkit_test::wait_for(
        [&] { return window.find() && at(0.5, 0.5) == kBackground && at(0.9, 0.9) == kBackground; }, 10s));

    ASSERT_TRUE(phone.send_word(server.url("marker")));
    EXPECT_TRUE(toolkit_test::wait_for(marker_shown, 30s));
    server.pause();
    std::this_thread::sleep_for(300ms);
    app.signal(SIGTERM);  // the program closes its window on it
    const auto status = app.wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << app.err();
}

namespace {

// Decoding threads of process `pid` now: the player's, and FFmpeg's threads
// started from it, which inherit its name (the toolkit's own threads come
// and go and are not counted).
std::size_t threads_of(pid_t pid) {
    std::size_t n = 0;
    std::error_code ignored;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ignored), end;
         !ignored && it != end; it.increment(ignored))
        if (test_support::read_file(it->path() / "comm").rfind(kDecodingThreadName, 0) == 0) ++n;
    return n;
}

// Titled top-level windows of process `pid` on the screen: the main window
// and any message box, whose title is the program's name. The overlay that
// locks the window while the program signs in at start (it may come up
// while a test already runs) has no title and is not counted. xdotool walks every window of the display and ends with
// an X error when one of them goes away under it, which happens whenever a test beside this one closes a window: such a
// walk says nothing and is taken again. The main window is always there, so a walk that finds nothing has failed too.
int visible_windows_of(pid_t pid) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto found = test_support::run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                             " --name '^LessonMate$' 2>/dev/null");
        if (found.status == 0) return static_cast<int>(test_support::lines(found.out).size());
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

}  // namespace

// A phone that sends 200 play words in a burst to the real program: never
// more than two streams' worth of decoding threads at once (measured against
// one stream's), the window keeps working, the last address is the one that
// plays, and "stopplay" then ends every decoding thread within a second.
TEST(LessonMateProgram, ABurstOfPlayWordsPlaysTheLastWithAtMostTwoStreams) {
    REQUIRE_GUI();
    if (test_support::run("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool missing";
    rtsp_test_server server;
    silent_listener listener;
    const unsigned short port = test_support::free_port();
    test_support::program app(LM_PROGRAM, port);
    ASSERT_GT(app.pid(), 0);
    test_support::phone phone(port, 30s);
    ASSERT_TRUE(phone.connected());
    program_window window;
    ASSERT_TRUE(toolkit_test::wait_for([&] { return window.find(); }, 30s));
    EXPECT_TRUE(toolkit_test::wait_for([&] { return window.video_pixel(0.5, 0.5) == kBackground; }, 10s));
    const auto red_shown = [&] {
        return screen_is_red(window.video_pixel(0.2, 0.2)) && screen_is_red(window.video_pixel(0.8, 0.8));
    };
    const auto marker_shown = [&] {
        return screen_is(window.video_pixel(0.9, 0.9), kWhite) && screen_is(window.video_pixel(0.5, 0.5), kBlack);
    };

    const std::size_t idle = threads_of(app.pid());
    EXPECT_EQ(idle, 0u);
    // One stream's threads, as the program runs them.
    ASSERT_TRUE(phone.send_word(server.url("marker")));
    ASSERT_TRUE(toolkit_test::wait_for(marker_shown, 30s));
    const std::size_t one_stream = threads_of(app.pid()) - idle;
    EXPECT_GE(one_stream, 1u);

    std::atomic<bool> sampling{true};
    std::atomic<std::size_t> most{0};
    std::thread sampler([&] {
        while (sampling.load()) {
            const std::size_t n = threads_of(app.pid());
            if (n > most.load()) most.store(n);
            std::this_thread::sleep_for(1ms);
        }
    });
    const std::string at = "127.0.0.1:" + std::to_string(listener.port());
    for (int i = 0; i < 199; ++i) {
        const std::string words[] = {server.url("marker"), "rtsp://" + at + "/silent", server.url("no/such/stream"),
                                     "tcp://" + at + "?rtsp"};
        ASSERT_TRUE(phone.send_word(words[i % 4], 2ms));
    }
    // The window keeps working while the streams change under it: a resize
    // asked for now is laid out and painted (the bottom-right panel's corner,
    // newly on the screen, takes the panel's colour).
    const wxp::colorref corner = wxp::screen_pixel({window.area.right - 4, window.area.bottom - 4});
    const int old_width = window.area.width();
    test_support::run("xdotool windowsize " + window.id + " " + std::to_string(old_width + 80) + " " +
                      std::to_string(window.area.height() + 40));
    EXPECT_TRUE(toolkit_test::wait_for(
        [&] {
            return window.find() && window.area.width() == old_width + 80 &&
                   wxp::screen_pixel({window.area.right - 4, window.area.bottom - 4}) == corner;
        },
        5s))
        << "the window did not repaint during the burst";
    std::this_thread::sleep_for(700ms);  // the last word arrives as a batch of its own
    ASSERT_TRUE(phone.send_word(server.url("red"), 0ms));
    EXPECT_TRUE(toolkit_test::wait_for(red_shown, 30s));
    sampling.store(false);
    sampler.join();
    EXPECT_LE(most.load(), idle + 2 * one_stream) << "idle " << idle << ", one stream " << one_stream;

    ASSERT_TRUE(phone.send_word("stopplay", 0ms));
    const auto stop_sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(toolkit_test::wait_for([&] { return threads_of(app.pid()) <= idle; }, 1s));
    EXPECT_LT(std::chrono::steady_clock::now() - stop_sent, 1100ms);
    app.signal(SIGTERM);
    const auto status = app.wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << app.err();
}

// 500 failing addresses leave at most one message box on the screen at any
// moment (later failures replace its text), and SIGTERM still ends the
// program promptly while the box is open.
TEST(LessonMateProgram, FailuresShowOneBoxAtATimeAndTheProgramStillEnds) {
    REQUIRE_GUI();
    if (test_support::run("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool missing";
    const unsigned short port = test_support::free_port();
    test_support::program app(LM_PROGRAM, port);
    ASSERT_GT(app.pid(), 0);
    test_support::phone phone(port, 30s);
    ASSERT_TRUE(phone.connected());
    program_window window;
    ASSERT_TRUE(toolkit_test::wait_for([&] { return window.find(); }, 30s));
    ASSERT_EQ(visible_windows_of(app.pid()), 1);

    std::atomic<bool> sampling{true};
    std::atomic<int> most{0};
    std::thread sampler([&] {
        while (sampling.load()) {
            const int n = visible_windows_of(app.pid());
            if (n > most.load()) most.store(n);
        }
    });
    const std::string refused = "rtsp://127.0.0.1:" + std::to_string(test_support::free_port()) + "/cam";
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(phone.send_word(refused + std::to_string(i), 1ms));
    EXPECT_TRUE(toolkit_test::wait_for([&] { return visible_windows_of(app.pid()) == 2; }, 10s));
    std::this_thread::sleep_for(1s);
    sampling.store(false);
    sampler.join();
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(visible_windows_of(app.pid()), 2);

    const auto start = std::chrono::steady_clock::now();
    app.signal(SIGTERM);
    const auto status = app.wait(5s);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after SIGTERM with a failure box open";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << app.err();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}
