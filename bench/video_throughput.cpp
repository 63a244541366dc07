// Video figures of the stream player.
// 1. Throughput: the same H.264 clips (1280x720 and 1920x1080) run through
//    - `ffmpeg -i clip -f null -` (bare FFmpeg, its default decoder threads)
//      and the same with `-threads 1`, timed from start to exit;
//    - the stream player's per-picture work (one decoding thread, the
//      picture converter into the shown 32-bit rows), on the clip file read
//      in this process: the player itself opens RTSP addresses only, which
//      a test server sends in real time, never faster.
// 2. Lag: a 30 fps clip from the RTSP test server shown by the real window
//    for a while; each clip picture carries its number in three grey blocks,
//    so every paint tells which picture it shows, and the drift of (paint
//    time - picture number / 30 fps) over the run shows whether the
//    window falls behind. The real main window (DlgBoothcast run modally
//    under Xvfb with the real video surface on control 1724) shows it, the
//    play command going in through the adapter as the listener posts it.
// Usage: bench_video_throughput REPORT.md --clip NAME=FILE ... --rtsp URL
//        [--lag-seconds S] [--runs N]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/window.h>

#include "bench/bench_support.h"
#include "core/message_adapter.h"
#include "platform/wx/gui_session.h"
#include "ui/main/dlg_boothcast.h"
#include "ui/main/resource_folder.h"
#include "ui/main/video_surface.h"
#include "ui/toolkit/app_color.h"
#include "ui/toolkit/resource_table.h"
#include "video/picture_converter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

extern char** environ;

namespace {

constexpr double kStreamFps = 30.0;
// The live stream's picture size (scripts/bench.sh makes it).
constexpr int kLiveWidth = 1920, kLiveHeight = 1080;

// ---- the picture number carried by the clips ----------------------------

// The clips carry their picture number in three 64 x 64 grey blocks at the
// top left, four bits each (lowest first), luma 16 + 14 x digit; after the
// limited-range conversion a digit reads as about 16.3 x digit in each
// colour. The shown picture is the clip's (`width` x `height`) scaled to the
// control's size, in the clip's own orientation.
int picture_number(const video_frame& f, int width, int height) {
    if (f.width * 192 < width * 24 || f.height * 64 < height * 24) return -1;  // blocks under 24 pixels
    int number = 0;
    for (int k = 0; k < 3; ++k) {
        const double level =
            green_of(f.at((32 + 64 * k) * f.width / width, 32 * f.height / height)) / (14.0 * 255.0 / 219.0);
        const long digit = std::lround(level);
        if (std::fabs(level - static_cast<double>(digit)) > 0.35 || digit < 0 || digit > 15) return -1;
        number |= static_cast<int>(digit) << (4 * k);
    }
    return number;
}

// ---- bare FFmpeg ----------------------------------------------------------

struct timed_run {
    bool ok = false;
    double wall_ms = 0;
    double cpu_ms = 0;  // user + system time of the process (children for ffmpeg)
    long frames = 0;
};

double cpu_ms_of_children() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

double cpu_ms_of_process() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

timed_run run_ffmpeg(const std::string& clip, bool one_thread, long frames) {
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error"};
    if (one_thread) args.insert(args.end(), {"-threads", "1"});
    args.insert(args.end(), {"-i", clip, "-f", "null", "-"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    timed_run r;
    const double cpu0 = cpu_ms_of_children();
    const double t0 = bench::now_ms();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.wall_ms = bench::now_ms() - t0;
    r.cpu_ms = cpu_ms_of_children() - cpu0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.frames = frames;
    return r;
}

// ---- the stream player's work per picture ------------------------------

struct input_close {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct decoder_free {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct frame_free {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_free {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Decodes the clip on one thread, as the stream player does, and converts
// every picture with the player's converter at its own size.
timed_run run_player(const std::string& clip) {
    timed_run r;
    const double cpu0 = cpu_ms_of_process();
    const double t0 = bench::now_ms();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, clip.c_str(), nullptr, nullptr) < 0) return r;
    const std::unique_ptr<AVFormatContext, input_close> input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return r;
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return r;
    const AVCodec* codec = avcodec_find_decoder(input->streams[video]->codecpar->codec_id);
    const std::unique_ptr<AVCodecContext, decoder_free> decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), input->streams[video]->codecpar);
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return r;
    const std::unique_ptr<AVFrame, frame_free> picture(av_frame_alloc());
    const std::unique_ptr<AVPacket, packet_free> packet(av_packet_alloc());
    picture_converter converter;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), picture.get()) == 0) {
            std::shared_ptr<const video_frame> shown;
            if (converter.convert(*picture, shown) == picture_converter::outcome::converted) ++r.frames;
            av_frame_unref(picture.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == video && avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    r.wall_ms = bench::now_ms() - t0;
    r.cpu_ms = cpu_ms_of_process() - cpu0;
    r.ok = r.frames > 0;
    return r;
}

// ---- the real window -------------------------------------------------------

// No core: the window's quit request is answered at once with "quit UI".
class no_core final : public boothcast_core_link {
public:
    void start() override {}
    bool is_running() override { return true; }
    void post_login(const std::string&, const std::string&, const std::string&, int) override {}
    void post_save_account(const std::string&, const std::string&, bool) override {}
    void post_quit(int) override {
        base_value r;
        message_adapter::get_instance()->post_quit_ui(r);
    }
    void post_logout(const std::string&) override {}
    void post_start_broadcast(const std::string&) override {}
    void post_stop_broadcast() override {}
};

struct shown_picture {
    double at_ms;
    int number;
};

// What the paints of control 1724 showed. Written on the UI thread, read by
// the driving thread under the mutex.
struct paint_log {
    std::mutex mutex;
    std::vector<shown_picture> paints;  // every paint that showed a picture; number -1: unreadable
    double play_handled_ms = 0;         // when the window's handle had started the play
    void reset() {
        const std::lock_guard<std::mutex> hold(mutex);
        paints.clear();
        play_handled_ms = 0;
    }
};

// The first paint of each picture, in order, from a run's paints. A number
// read from a damaged picture (a lost packet on the way) is left out: it is
// past the clip's last picture, or, for a stream sent in real time at
// `stream_fps` (0: not so), its offset from the stream's time line lies far
// from that of the others.
std::vector<shown_picture> first_paints(const std::vector<shown_picture>& paints, long pictures, double stream_fps) {
    std::vector<double> offsets;
    for (const shown_picture& p : paints)
        if (p.number >= 0 && stream_fps > 0) offsets.push_back(p.at_ms - p.number * 1000.0 / stream_fps);
    const double typical = bench::median(offsets);
    std::vector<shown_picture> firsts;
    for (const shown_picture& p : paints) {
        if (p.number < 0 || p.number >= pictures) continue;
        if (stream_fps > 0 && std::fabs(p.at_ms - p.number * 1000.0 / stream_fps - typical) > 5000) continue;
        if (!firsts.empty() && p.number <= firsts.back().number) continue;
        firsts.push_back(p);
    }
    return firsts;
}

class probed_window : public DlgBoothcast {
public:
    probed_window(boothcast_parts parts, paint_log& log) : DlgBoothcast(std::move(parts)), log_(log) {}
    // Notes the moment the hub handed the play command over, once the player
    // has started its thread.
    int handle(const handler_message& message) override {
        const double at = bench::now_ms();
        const int result = DlgBoothcast::handle(message);
        if (message.first == adapter_msg::play_url) {
            const std::lock_guard<std::mutex> hold(log_.mutex);
            log_.play_handled_ms = at;
        }
        return result;
    }

private:
    paint_log& log_;
};

struct lag_result {
    bool ok = false;
    double seconds = 0;
    long distinct = 0;
    long expected = 0;
    long paints = 0;
    double first_ms = 0, last_ms = 0, slope_ms_per_min = 0, p99_ms = 0, max_ms = 0;
};

void post_play(const std::string& url) {
    base_value r;
    r.write_string_value(adapter_key::play_url, url);
    message_adapter::get_instance()->post_play_url(r);
}

void post_stop() {
    base_value r;
    message_adapter::get_instance()->post_stop_play(r);
}

lag_result run_lag(const std::string& url, double seconds, paint_log& log) {
    lag_result r;
    log.reset();
    post_play(url);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    post_stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<shown_picture> shown;
    {
        const std::lock_guard<std::mutex> hold(log.mutex);
        shown = first_paints(log.paints, 4096, kStreamFps);
        r.paints = static_cast<long>(log.paints.size());
        bench::note("lag run: %zu paints, %zu numbered pictures", log.paints.size(), shown.size());
    }
    if (shown.size() < 60) return r;
    // Offset of each picture: paint time minus its place in the stream's own
    // time line; the smallest offset is taken as zero lag.
    std::vector<double> offset;
    for (const shown_picture& s : shown) offset.push_back(s.at_ms - s.number * 1000.0 / kStreamFps);
    const double base = *std::min_element(offset.begin(), offset.end());
    std::vector<double> lag, first, last, all;
    const double t_first = shown.front().at_ms;
    const double t_last = shown.back().at_ms;
    // The first second holds the pictures buffered while the stream opened.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    long n = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const double t = shown[i].at_ms;
        const double l = offset[i] - base;
        if (t < t_first + 1000) continue;
        all.push_back(l);
        if (t < t_first + 3000) first.push_back(l);
        if (t > t_last - 2000) last.push_back(l);
        const double x = (t - t_first) / 60000.0;
        sx += x, sy += l, sxx += x * x, sxy += x * l, ++n;
    }
    r.seconds = (t_last - t_first) / 1000.0;
    r.distinct = static_cast<long>(shown.size());
    r.expected = shown.back().number - shown.front().number + 1;
    r.first_ms = bench::median(first);
    r.last_ms = bench::median(last);
    r.p99_ms = bench::percentile(all, 0.99);
    r.max_ms = bench::percentile(all, 1.0);
    const double d = n * sxx - sx * sx;
    r.slope_ms_per_min = d != 0 ? (n * sxy - sx * sy) / d : 0;
    r.ok = true;
    return r;
}

// ---- the report ----------------------------------------------------------------

struct clip_arg {
    std::string name;
    std::string file;
};

long count_frames(const std::string& clip) {
    const std::string command =
        "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
        "stream=nb_read_packets -of csv=p=0 '" +
        clip + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    long n = 0;
    if (p && std::fscanf(p.get(), "%ld", &n) != 1) n = 0;
    return n;
}

template <class Run>
timed_run median_of(int runs, Run run) {
    std::vector<timed_run> all;
    for (int i = 0; i < runs; ++i) all.push_back(run());
    std::sort(all.begin(), all.end(), [](const timed_run& a, const timed_run& b) {
        return a.frames * b.wall_ms > b.frames * a.wall_ms;  // by frames per second, best first
    });
    return all[all.size() / 2];
}

double fps(long frames, double ms) {
    return ms > 0 ? frames * 1000.0 / ms : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s REPORT.md --clip NAME=FILE ... --rtsp URL [--lag-seconds S] [--runs N]\n",
                     argv[0]);
        return 2;
    }
    const std::string report = argv[1];
    std::vector<clip_arg> clips;
    std::string rtsp;
    double lag_seconds = 20;
    int runs = 3;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--clip") {
            const auto eq = value.find('=');
            clips.push_back({value.substr(0, eq), value.substr(eq + 1)});
        } else if (key == "--rtsp") {
            rtsp = value;
        } else if (key == "--lag-seconds") {
            lag_seconds = std::atof(value.c_str());
        } else if (key == "--runs") {
            runs = std::max(1, std::atoi(value.c_str()));
        }
    }

    struct clip_figures {
        clip_arg clip;
        long frames = 0;
        timed_run ffmpeg, ffmpeg1, player;
    };
    std::vector<clip_figures> figures;
    bool all_ok = true;

    for (const clip_arg& c : clips) {
        clip_figures f;
        f.clip = c;
        f.frames = count_frames(c.file);
        bench::note("%s: %ld frames", c.name.c_str(), f.frames);
        f.ffmpeg = median_of(runs, [&] { return run_ffmpeg(c.file, false, f.frames); });
        f.ffmpeg1 = median_of(runs, [&] { return run_ffmpeg(c.file, true, f.frames); });
        f.player = median_of(runs, [&] { return run_player(c.file); });
        bench::note("%s: ffmpeg %.1f fps, ffmpeg -threads 1 %.1f fps, player %.1f fps", c.name.c_str(),
                    fps(f.ffmpeg.frames, f.ffmpeg.wall_ms), fps(f.ffmpeg1.frames, f.ffmpeg1.wall_ms),
                    fps(f.player.frames, f.player.wall_ms));
        all_ok = all_ok && f.ffmpeg.ok && f.ffmpeg1.ok && f.player.ok;
        figures.push_back(f);
    }

    // The real window: modal, as in the program; a driving thread posts the
    // play and stop commands through the adapter and reads the paint log.
    platform::wx::gui_session session;
    if (!session.ok()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    resource_table::get_instance().init(find_resource_folder(executable_folder()));
    app_color::read_system_colors();

    paint_log log;
    std::atomic<video_surface*> surface{nullptr};
    std::atomic<bool> finished{false};
    std::atomic<bool> player_failed{false};
    lag_result lag;
    no_core core;
    boothcast_parts parts;
    parts.core = &core;
    parts.close_requested = [&finished] { return finished.exchange(false); };
    parts.make_video_player = [&](wxWindow* control) {
        // A failure is noted instead of shown in a box that would wait for a click.
        auto s = std::make_unique<video_surface>(control, [&player_failed](const std::string& message) {
            bench::note("the player reported: %s", message.c_str());
            player_failed = true;
        });
        surface = s.get();
        // Bound after the surface's own painter, so it runs first; it only
        // notes what the surface is about to paint and passes the paint on.
        control->Bind(wxEVT_PAINT, [&log, &surface](wxPaintEvent& e) {
            e.Skip();
            video_surface* vs = surface.load();
            const auto picture = vs ? vs->picture() : nullptr;
            if (!picture) return;
            const shown_picture shown{bench::now_ms(), picture_number(*picture, kLiveWidth, kLiveHeight)};
            const std::lock_guard<std::mutex> hold(log.mutex);
            log.paints.push_back(shown);
        });
        return s;
    };
    auto window = std::make_unique<probed_window>(std::move(parts), log);

    std::thread driver([&] {
        // Let the window come up and settle first.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (!rtsp.empty()) {
            lag = run_lag(rtsp, lag_seconds, log);
            bench::note("lag: %ld pictures in %.1f s, first %.1f ms, last %.1f ms", lag.distinct, lag.seconds,
                        lag.first_ms, lag.last_ms);
        }
        finished = true;
    });
    window->do_modal(nullptr);
    driver.join();
    window->stop_requests();
    window.reset();
    message_adapter::release_instance();
    if (player_failed) all_ok = false;

    std::string s;
    s += "## Video throughput\n\n";
    s += "Frames per second over the whole clip (median of " + std::to_string(runs) +
         " runs each). *ffmpeg*: `ffmpeg -i clip -f null -` (decode only, FFmpeg's automatic number of decoding "
         "threads), timed from start to exit; *ffmpeg -threads 1*: the same with one decoding thread. *player*: the "
         "stream player's work per picture on one thread (decode, then the picture converter's one swscale pass "
         "into the shown 32-bit rows at the picture's own size), the clip file read in this process: the player "
         "opens RTSP addresses only, and a server sends those in real time, so the window's throughput is no "
         "longer measured faster than real time (see the live CPU figures). CPU ms/frame: user + system time of "
         "the process per frame.\n\n";
    s += "| clip | frames | ffmpeg fps (CPU ms/frame) | ffmpeg -threads 1 fps (CPU ms/frame) | player fps (CPU "
         "ms/frame) | "
         "player / ffmpeg | player / ffmpeg -threads 1 |\n";
    s += "|---|---|---|---|---|---|---|\n";
    const auto per_frame = [](const timed_run& r) { return bench::fixed(r.frames ? r.cpu_ms / r.frames : 0, 2); };
    for (const clip_figures& f : figures) {
        const double ff = fps(f.ffmpeg.frames, f.ffmpeg.wall_ms);
        const double ff1 = fps(f.ffmpeg1.frames, f.ffmpeg1.wall_ms);
        const double pl = fps(f.player.frames, f.player.wall_ms);
        s += "| " + f.clip.name + " | " + std::to_string(f.frames) + " | " + bench::fixed(ff) + " (" +
             per_frame(f.ffmpeg) + ") | " + bench::fixed(ff1) + " (" + per_frame(f.ffmpeg1) + ") | " +
             bench::fixed(pl) + " (" + per_frame(f.player) + ") | " + bench::fixed(ff > 0 ? pl / ff : 0, 2) + " | " +
             bench::fixed(ff1 > 0 ? pl / ff1 : 0, 2) + " |\n";
    }
    for (const clip_figures& f : figures) {
        if (f.player.frames != f.frames)
            s += "\n" + f.clip.name + ": the player converted " + std::to_string(f.player.frames) + " of " +
                 std::to_string(f.frames) + " frames.\n";
    }
    s += "\nGoal: player >= 0.8 of bare FFmpeg: ";
    bool met = !figures.empty();
    for (const clip_figures& f : figures) {
        const double ff = fps(f.ffmpeg.frames, f.ffmpeg.wall_ms);
        met = met && ff > 0 && fps(f.player.frames, f.player.wall_ms) >= 0.8 * ff;
    }
    s += met ? "met.\n" : "missed.\n";
    s += "\n";
    if (!rtsp.empty()) {
        s += "## Lag of a live 30 fps RTSP stream in the window\n\n";
        if (lag.ok) {
            s +=
                "The RTSP test server on 127.0.0.1 sent a " + bench::fixed(kStreamFps, 0) +
                " fps clip in real time; the real window showed it for " + bench::fixed(lag.seconds) +
                " s. Each clip picture carries its number, so each paint of control 1724 tells which picture it shows; "
                "lag = paint time - picture number / 30 fps, less the smallest such value in the run (so 0 is the best "
                "the run achieved), leaving out the first second (the pictures buffered while the stream opened).\n\n";
            s += "| pictures shown | of pictures sent | paints | lag at start (median, s 1-3) ms | lag at end (median, "
                 "last 2 s) ms | "
                 "drift (least squares) ms/min | p99 lag ms | max lag ms |\n|---|---|---|---|---|---|---|---|\n";
            s += "| " + std::to_string(lag.distinct) + " | " + std::to_string(lag.expected) + " | " +
                 std::to_string(lag.paints) + " | " + bench::fixed(lag.first_ms) + " | " + bench::fixed(lag.last_ms) +
                 " | " + bench::fixed(lag.slope_ms_per_min) + " | " + bench::fixed(lag.p99_ms) + " | " +
                 bench::fixed(lag.max_ms) + " |\n\n";
            s += "Goal: no growing lag (lag at end - lag at start within one picture period, 33 ms): " +
                 std::string(lag.last_ms - lag.first_ms <= 1000.0 / kStreamFps ? "met" : "missed") + ".\n\n";
        } else {
            s += "No usable run: fewer than 60 numbered pictures were shown.\n\n";
            all_ok = false;
        }
    }
    bench::append_report(report, s);
    std::fputs(s.c_str(), stderr);
    return all_ok ? 0 : 1;
}
