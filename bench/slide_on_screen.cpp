// A phone's "nextpage" to the next slide on screen, beside the office's own
// Right key, in one run. In one process: the real core with its command
// listener on a free loopback port, the real main window run modally under
// the X server with the real slide-show control driving LibreOffice Impress
// (a private profile, a deck of plain slides of alternating colours, its
// show full screen). A driver thread turns the slides forward, in turn with
// a phone's word sent over TCP and with the Right key pressed through the X
// server's test extension (as xdotool does), and watches one screen pixel
// of the slide's background through its own X connection until it changes.
// Latency = that moment minus the moment just before the send() or the key
// press.
// Usage: bench_slide_on_screen REPORT.md [--steps N]   (N of each kind)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/app_instance.h"
#include "core/app_settings.h"
#include "core/message_adapter.h"
#include "platform/uno/impress_program.h"
#include "platform/wx/gui_session.h"
#include "present/slide_show_control.h"
#include "tests/present/office_test_support.h"
#include "tests/support/net.h"
#include "ui/main/dlg_boothcast.h"
#include "ui/main/resource_folder.h"
#include "ui/toolkit/app_color.h"
#include "ui/toolkit/resource_table.h"

namespace {

using namespace std::chrono_literals;

// A point of the slide's background, clear of its word.
constexpr int kProbeX = 60;
constexpr int kProbeY = 60;
// How long a step may take to show before it counts as not shown.
constexpr double kShowTimeoutMs = 3000;

// One X connection of the driver thread: reads a screen pixel, presses keys.
class screen {
public:
    screen() : display_(XOpenDisplay(nullptr)) {}
    ~screen() {
        if (display_) XCloseDisplay(display_);
    }
    screen(const screen&) = delete;
    screen& operator=(const screen&) = delete;

    bool ok() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }

    unsigned long pixel(int x, int y) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return p;
    }

    // The keyboard follows the pointer when no window manager runs: the
    // pointer goes onto the show first.
    void point_at(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }

    void press_right() {
        const KeyCode key = XKeysymToKeycode(display_, XK_Right);
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
        XFlush(display_);
    }

    // Waits until the pixel differs from `before`; the moment, or nullopt.
    std::optional<double> wait_change(unsigned long before, double since) {
        for (;;) {
            const unsigned long now_pixel = pixel(kProbeX, kProbeY);
            const double now = bench::now_ms();
            if (now_pixel != before) return now;
            if (now - since > kShowTimeoutMs) return std::nullopt;
            std::this_thread::sleep_for(500us);
        }
    }

private:
    Display* display_;
};

struct kind_figures {
    std::vector<double> ms;
    int not_shown = 0;
};

std::string row(const char* name, const kind_figures& k) {
    return std::string("| ") + name + " | " + std::to_string(k.ms.size() + static_cast<std::size_t>(k.not_shown)) +
           " | " + std::to_string(k.not_shown) + " | " + bench::fixed(bench::percentile(k.ms, 0.5)) + " | " +
           bench::fixed(bench::percentile(k.ms, 0.9)) + " | " + bench::fixed(bench::percentile(k.ms, 1.0)) + " | " +
           bench::fixed(bench::percentile(k.ms, 0.0)) + " |\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s REPORT.md [--steps N]\n", argv[0]);
        return 2;
    }
    const std::string report = argv[1];
    const int steps = argc > 3 && std::string(argv[2]) == "--steps" ? std::atoi(argv[3]) : 25;
    if (!platform::impress_supported()) {
        std::fprintf(stderr, "built without LibreOffice support\n");
        return 1;
    }

    // The core's store and settings, the office's profile and the deck go to
    // a private home folder.
    office_test::temp_folder home;
    const std::string deck = home.write("deck.fodp", office_test::slide_deck(static_cast<std::size_t>(2 * steps + 3)));
    app_instance::get_instance();
    const unsigned short port = test_support::free_port();
    set_command_port(std::to_string(port));

    platform::wx::gui_session session;
    if (!session.ok()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    resource_table::get_instance().init(find_resource_folder(executable_folder()));
    app_color::read_system_colors();

    present::slide_show_control* control = nullptr;
    boothcast_parts parts;
    std::atomic<bool> finished{false};
    parts.close_requested = [&finished] { return finished.exchange(false); };
    parts.make_slide_show = [&] {
        platform::impress_options options;
        options.profile_folder = home.file("office-profile") + "/";
        auto c = std::make_unique<present::slide_show_control>(platform::make_impress_program(options));
        control = c.get();
        return c;
    };
    auto window = std::make_unique<DlgBoothcast>(std::move(parts));

    kind_figures word, key;
    std::string failure;
    std::thread driver([&] {
        const auto done = [&](const std::string& why) {
            failure = why;
            finished = true;
        };
        test_support::phone phone(port, 20s);
        screen x;
        if (!phone.connected() || !x.ok()) return done("no phone connection or no X test extension");
        for (int i = 0; i < 600 && control->current_state() != present::slide_show_control::state::ready; ++i)
            std::this_thread::sleep_for(100ms);
        if (control->current_state() != present::slide_show_control::state::ready)
            return done("the office did not start");
        // The window's button would open it on the UI thread; so does this.
        window->CallAfter([&] { control->open_and_show(std::wstring(deck.begin(), deck.end())); });
        std::optional<int> slide;
        for (int i = 0; i < 60 && slide != 0; ++i) {
            slide = control->current_slide(1s);
            if (slide != 0) std::this_thread::sleep_for(500ms);
        }
        if (slide != 0) return done("the show did not start");
        std::this_thread::sleep_for(1500ms);
        x.point_at(960, 540);
        std::this_thread::sleep_for(300ms);

        std::mt19937 random(20261213);
        std::uniform_int_distribution<int> pause_ms(500, 800);
        for (int i = 0; i < 2 * steps; ++i) {
            // Word and key take turns, each going first half of the time.
            const bool by_word = (i % 2 == 0) == ((i / 2) % 2 == 0);
            const unsigned long before = x.pixel(kProbeX, kProbeY);
            const double t0 = bench::now_ms();
            if (by_word) {
                if (!phone.send_all("nextpage")) return done("the phone could not send");
            } else {
                x.press_right();
            }
            const std::optional<double> shown = x.wait_change(before, t0);
            kind_figures& k = by_word ? word : key;
            if (shown) {
                k.ms.push_back(*shown - t0);
            } else {
                ++k.not_shown;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
        }
        finished = true;
    });

    window->do_modal(nullptr);
    driver.join();
    window->stop_requests();
    app_instance::get_instance()->stop_threads();
    window.reset();
    message_adapter::release_instance();

    std::string s;
    s += "## A phone's \"nextpage\" to the slide on screen, beside the office's own Right key\n\n";
    s += "In one process: the real core with its command listener on 127.0.0.1 and the real `DlgBoothcast` run "
         "modally under Xvfb with the real slide-show control driving LibreOffice Impress (a deck of " +
         std::to_string(2 * steps + 3) +
         " plain slides of alternating colours, its show full screen). Turns alternate between a phone's "
         "\"nextpage\" over TCP and the Right key pressed through the X test extension (as xdotool does), "
         "500-800 ms apart; latency is the time from just before the `send()` or the key press to the moment a "
         "screen pixel of the slide's background (read through a separate X connection every 0.5 ms) changed.\n\n";
    s += "| turned by | turns | not shown within 3 s | p50 ms | p90 ms | max ms | min ms |\n";
    s += "|---|---|---|---|---|---|---|\n";
    s += row("phone's \"nextpage\"", word);
    s += row("office's Right key", key);
    s += "\n";
    if (!failure.empty()) s += "The run failed: " + failure + ".\n\n";
    const double median_gap = bench::percentile(word.ms, 0.5) - bench::percentile(key.ms, 0.5);
    const double max_gap = bench::percentile(word.ms, 1.0) - bench::percentile(key.ms, 1.0);
    s += "Goal: median within 10 ms of the key's (" + bench::fixed(median_gap) + " ms), max within 30 ms of its max (" +
         bench::fixed(max_gap) + " ms): " + (median_gap <= 10 && max_gap <= 30 ? "met" : "missed") + ".\n\n";
    bench::append_report(report, s);
    std::fputs(s.c_str(), stderr);
    return failure.empty() && word.not_shown == 0 && key.not_shown == 0 ? 0 : 1;
}
