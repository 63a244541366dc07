// Live video as a user meets it, on the real program.
// 1. "Show my camera": a phone's play word to the first picture on control
//    1724's screen pixels. Each run starts the program afresh (so the control
//    shows its background), waits for the window, sends the stream's address
//    over the command port and reads the screen (Xlib, one pixel at the
//    control's centre every 2 ms) until it no longer shows the background.
// 2. CPU while a live 1920x1080 30 fps RTSP stream shows, in the same run
//    on the same stream: the program showing it in its window; `ffmpeg -i URL
//    -f null -` (decode only); `ffplay` in a window of the control's size,
//    taking turns for a few rounds (medians reported). CPU is user + system
//    time of the process over the span (100% = one core), after a few
//    seconds of warm-up.
// Usage: bench_live_video REPORT.md LESSONMATE --rtsp URL [--runs N] [--seconds S] [--cpu-rounds N]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/net.h"
#include "tests/support/process.h"

namespace {

constexpr unsigned long kBackground = 0xC0C0C0;  // control 1724's own colour

// The test display's root window, read one pixel at a time.
class screen {
public:
    screen() : display_(XOpenDisplay(nullptr)) {}
    ~screen() {
        if (display_) XCloseDisplay(display_);
    }
    screen(const screen&) = delete;
    screen& operator=(const screen&) = delete;
    bool ok() const { return display_ != nullptr; }
    unsigned long pixel(int x, int y) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }

private:
    Display* display_;
};

struct area {
    int x = 0, y = 0, width = 0, height = 0;
};

// The program's main window on the display (no window manager: the window
// is its client area), and its control 1724 (190 from the left, 110 from the
// top, 0 from the right, 140 from the bottom).
std::optional<area> video_area() {
    const auto found = test_support::run("xdotool search --onlyvisible --name '^LessonMate$' 2>/dev/null | head -n1");
    if (found.status != 0 || found.out.empty()) return std::nullopt;
    const auto shell = test_support::run("xdotool getwindowgeometry --shell " + found.out);
    area window;
    for (const auto& line : test_support::lines(shell.out)) {
        if (line.rfind("X=", 0) == 0) window.x = std::atoi(line.c_str() + 2);
        if (line.rfind("Y=", 0) == 0) window.y = std::atoi(line.c_str() + 2);
        if (line.rfind("WIDTH=", 0) == 0) window.width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) window.height = std::atoi(line.c_str() + 7);
    }
    if (window.width <= 190 || window.height <= 250) return std::nullopt;
    return area{window.x + 190, window.y + 110, window.width - 190, window.height - 250};
}

// Polls `done` every 2 ms for up to `timeout_ms`.
template <class Done>
bool wait_for(Done done, double timeout_ms) {
    const double end = bench::now_ms() + timeout_ms;
    while (!done()) {
        if (bench::now_ms() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The program with a private home folder and a free command port.
struct program_run {
    unsigned short port = test_support::free_port();
    test_support::program app;
    explicit program_run(const std::string& exe) : app(exe, port) {}
    bool end() {
        app.signal(SIGTERM);
        const auto status = app.wait(std::chrono::seconds(10));
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }
};

// One run of "play word to first picture"; nothing when it did not show.
std::optional<double> first_picture_ms(const std::string& exe, const std::string& url, screen& s) {
    program_run p(exe);
    test_support::phone phone(p.port, std::chrono::seconds(20));
    std::optional<area> video;
    if (!phone.connected() || !wait_for([&] { return (video = video_area()).has_value(); }, 20000)) return std::nullopt;
    const int points[3][2] = {{video->width / 2, video->height / 2},
                              {video->width / 5, video->height / 5},
                              {video->width * 4 / 5, video->height * 4 / 5}};
    const auto background = [&] {
        for (const auto& pt : points)
            if (s.pixel(video->x + pt[0], video->y + pt[1]) != kBackground) return false;
        return true;
    };
    if (!wait_for(background, 10000)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the start settles
    const double sent = bench::now_ms();
    if (!phone.send_all(url)) return std::nullopt;
    // One pixel a read: Xvfb answers the reads on the thread that also draws
    // the program's paints, so reading more would hold the picture back.
    const bool shown =
        wait_for([&] { return s.pixel(video->x + points[0][0], video->y + points[0][1]) != kBackground; }, 10000);
    const double at = bench::now_ms();
    p.end();
    if (!shown) return std::nullopt;
    return at - sent;
}

// CPU share (100 = one core) of `pid` over `seconds`, after `warm_up`.
double cpu_percent(pid_t pid, double warm_up, double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(warm_up * 1000)));
    const long long t0 = bench::cpu_ticks(pid);
    const double w0 = bench::now_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    const long long t1 = bench::cpu_ticks(pid);
    const double wall = (bench::now_ms() - w0) / 1000.0;
    if (t0 < 0 || t1 < 0 || wall <= 0) return -1;
    return 100.0 * static_cast<double>(t1 - t0) / static_cast<double>(bench::ticks_per_second()) / wall;
}

// CPU of a command that plays the stream (ffmpeg, ffplay), ended afterwards.
double command_cpu(const std::vector<std::string>& argv, double warm_up, double seconds) {
    test_support::child_streams streams;
    streams.out = "/dev/null";
    streams.err = "/dev/null";
    test_support::child_process child(argv, {}, streams);
    if (!child.started()) return -1;
    const double c = cpu_percent(child.pid(), warm_up, seconds);
    if (!child.running()) return -1;  // it ended early: no figure
    child.signal(SIGTERM);
    child.wait(std::chrono::seconds(5));
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REPORT.md LESSONMATE --rtsp URL [--runs N] [--seconds S] [--cpu-rounds N]\n",
                     argv[0]);
        return 2;
    }
    const std::string report = argv[1];
    const std::string exe = argv[2];
    std::string rtsp;
    int runs = 5;
    int cpu_rounds = 3;
    double seconds = 10;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--rtsp") rtsp = value;
        if (key == "--runs") runs = std::max(1, std::atoi(value.c_str()));
        if (key == "--seconds") seconds = std::atof(value.c_str());
        if (key == "--cpu-rounds") cpu_rounds = std::max(1, std::atoi(value.c_str()));
    }
    screen s;
    if (rtsp.empty() || !s.ok()) {
        bench::note("no stream address or no display");
        return 1;
    }
    bool ok = true;

    // ---- "Show my camera": play word to the first picture ----
    std::vector<double> first;
    std::string each;
    for (int i = 0; i < runs; ++i) {
        const auto ms = first_picture_ms(exe, rtsp, s);
        if (!ms) {
            bench::note("first-picture run %d: no picture within 10 s", i);
            ok = false;
            each += std::string(each.empty() ? "" : ", ") + "none";
            continue;
        }
        first.push_back(*ms);
        each += std::string(each.empty() ? "" : ", ") + bench::fixed(*ms);
    }
    std::string r;
    r += "## \"Show my camera\": play word to the first picture on screen\n\n";
    r += "The built `lessonmate`, started afresh for each run; a phone sends the address of the 1920x1080 30 fps "
         "stream of the RTSP test server (127.0.0.1) over the command port, and the screen (Xlib, the centre of "
         "control 1724) is read every 2 ms until it no longer shows the control's background. Time from "
         "just before the `send()` to that screen read.\n\n";
    r += "| runs | median ms | each run ms |\n|---|---|---|\n";
    r += "| " + std::to_string(first.size()) + " | " + bench::fixed(bench::median(first)) + " | " + each + " |\n\n";
    r += "Goal: median <= 350 ms: " + std::string(!first.empty() && bench::median(first) <= 350 ? "met" : "missed") +
         ".\n\n";

    // ---- CPU while showing a live 1080p30 stream ----
    // The three take turns, round after round, and each figure is the median
    // of its rounds: a shared machine's speed drifts by a tenth or more within
    // a minute, which one sample of each, taken one after the other, would
    // put into the ratios.
    std::vector<double> program_cpu, ffmpeg_cpu, ffplay_cpu;
    std::string rows;
    std::optional<area> video;
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? bench::fixed(a / b, 2) : std::string("n/a"); };
    for (int round = 0; round < cpu_rounds; ++round) {
        double program = -1;
        {
            program_run p(exe);
            test_support::phone phone(p.port, std::chrono::seconds(20));
            if (phone.connected() && wait_for([&] { return (video = video_area()).has_value(); }, 20000) &&
                phone.send_all(rtsp))
                program = cpu_percent(p.app.pid(), 3, seconds);
            p.end();
        }
        const std::string w = video ? std::to_string(video->width) : "811",
                          h = video ? std::to_string(video->height) : "437";
        const double ffmpeg =
            command_cpu({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", rtsp, "-f", "null", "-"}, 3, seconds);
        const double ffplay = command_cpu(
            {"ffplay", "-loglevel", "error", "-an", "-x", w, "-y", h, "-window_title", "ffplay", rtsp}, 3, seconds);
        if (program <= 0 || ffmpeg <= 0 || ffplay <= 0) {
            bench::note("CPU round %d: a figure is missing (%.1f, %.1f, %.1f)", round + 1, program, ffmpeg, ffplay);
            ok = false;
            continue;
        }
        program_cpu.push_back(program);
        ffmpeg_cpu.push_back(ffmpeg);
        ffplay_cpu.push_back(ffplay);
        rows += "| " + std::to_string(round + 1) + " | " + bench::fixed(program) + " | " + bench::fixed(ffmpeg) +
                " | " + bench::fixed(ffplay) + " | " + ratio(program, ffmpeg) + " | " + ratio(program, ffplay) + " |\n";
    }
    const double program = program_cpu.empty() ? -1 : bench::median(program_cpu);
    const double ffmpeg = ffmpeg_cpu.empty() ? -1 : bench::median(ffmpeg_cpu);
    const double ffplay = ffplay_cpu.empty() ? -1 : bench::median(ffplay_cpu);
    const std::string w = video ? std::to_string(video->width) : "811",
                      h = video ? std::to_string(video->height) : "437";
    r += "## CPU while a live 1920x1080 30 fps stream shows\n\n";
    r += "The same RTSP test-server stream; the three take turns, " + std::to_string(cpu_rounds) +
         " rounds in this run, each sampled for " + bench::fixed(seconds, 0) +
         " s after 3 s of warm-up; CPU = user + system time of the process (100% = one core); the last row has "
         "the median of each column and the ratios of those medians. *program*: `lessonmate` showing it in "
         "control 1724 (" +
         w + "x" + h +
         "), started by a phone's play word. *decode only*: `ffmpeg -i URL -f null -`. *ffplay*: `ffplay -an -x " + w +
         " -y " + h + " URL` (a window of the control's size, SDL's software renderer on Xvfb).\n\n";
    r += "| round | program CPU % | decode only CPU % | ffplay CPU % | program / decode only | program / ffplay |\n"
         "|---|---|---|---|---|---|\n";
    r += rows;
    r += "| median | " + bench::fixed(program) + " | " + bench::fixed(ffmpeg) + " | " + bench::fixed(ffplay) + " | " +
         ratio(program, ffmpeg) + " | " + ratio(program, ffplay) + " |\n\n";
    const bool met = program > 0 && ffmpeg > 0 && ffplay > 0 && program <= 1.5 * ffmpeg && program <= 0.65 * ffplay;
    r += "Goal: program <= 1.5 x decode only and <= 0.65 x ffplay (medians): " + std::string(met ? "met" : "missed") +
         ".\n\n";
    bench::append_report(report, r);
    std::fputs(r.c_str(), stderr);
    return ok ? 0 : 1;
}
