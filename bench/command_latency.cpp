// Command latency of the real path, in one process: the real core (its
// worker and the command listener thread on a free loopback port), the real
// adapter and hub, and the real main window DlgBoothcast run modally under
// the X server, woken by each posting and pumped every 20 ms, exactly as the
// program runs them. A phone thread sends 1,000 words ("nextpage",
// "lastpage", "escfullscreen" mixed) over TCP, each after a random gap; the
// window's `handle` is wrapped to note the moment the hub calls it for each
// word. Latency = that moment minus the moment just before the word's
// send(). With --rtsp the phone first sends the stream's address, and the
// words go while the real video surface shows the stream.
// Each run adds one row to the table; --header writes the section's text and
// the table's head first. The condition the run ran in (an idle machine, a
// compiler beside it) is set up by the caller and named by --condition.
// With --web the words are clicks of the web remote's page instead: HTTP
// POSTs of an allowed browser (one keep-alive connection, libcurl) to the
// core's real web remote on 127.0.0.1; the window answers the Allow box at
// once. Latency = the hub's call of `handle` minus the moment before the POST.
// Usage: bench_command_latency REPORT.md [--header] [--words N]
//          [--condition TEXT] [--goal-p99 MS] [--rtsp URL] [--web]
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/window.h>

#include "bench/bench_support.h"
#include "tests/support/net.h"
#include "tests/support/temp_folder.h"
#include "core/app_instance.h"
#include "core/app_settings.h"
#include "core/message_adapter.h"
#include "platform/wx/gui_session.h"
#include "remote/web_remote.h"
#include "ui/main/dlg_boothcast.h"
#include "ui/main/resource_folder.h"
#include "ui/main/video_surface.h"
#include "ui/toolkit/app_color.h"
#include "ui/toolkit/resource_table.h"

namespace {

struct word_kind {
    const char* text;
    int id;
};
constexpr word_kind kWords[] = {
    {"nextpage", adapter_msg::next_page},
    {"lastpage", adapter_msg::last_page},
    {"escfullscreen", adapter_msg::esc_fullscreen},
};
// Gaps between two sends, uniformly drawn: they put the sends at every phase
// of the pump's period, and are long enough for each word to be a batch of
// its own.
constexpr int kMinGapMs = 5;
constexpr int kMaxGapMs = 35;

struct handled {
    int id;
    double at_ms;
};

// The real window with three notes added: the moment the hub calls
// `handle` for a command word, each tick of the pump timer, and how many
// words the timer's drain (not a posting's wake-up) handled. All run on the
// UI thread; they are read after the modal run has ended.
class timed_window : public DlgBoothcast {
public:
    timed_window(boothcast_parts parts, std::size_t expected, bool allow_at_once)
        : DlgBoothcast(std::move(parts)), allow_at_once_(allow_at_once) {
        handled_.reserve(expected + 16);
        ticks_.reserve(4096);
    }

    // The web run's browser is allowed without a box: the teacher's click is
    // not what is measured.
    void send_message(unsigned msg, unsigned wparam, base_value& record) override {
        if (!allow_at_once_) return DlgBoothcast::send_message(msg, wparam, record);
        record.write_int_value(adapter_key::ret_code, 1);
    }

    int handle(const handler_message& message) override {
        const double at = bench::now_ms();
        const int id = message.first;
        if (id == adapter_msg::next_page || id == adapter_msg::last_page || id == adapter_msg::esc_fullscreen) {
            handled_.push_back({id, at});
            if (in_tick_) ++by_timer_;
        }
        return DlgBoothcast::handle(message);
    }

    const std::vector<handled>& handled_words() const { return handled_; }
    const std::vector<double>& ticks() const { return ticks_; }
    int handled_by_timer() const { return by_timer_; }

protected:
    void on_timer(int id) override {
        if (id == pump_timer) ticks_.push_back(bench::now_ms());
        in_tick_ = id == pump_timer;
        DlgBoothcast::on_timer(id);
        in_tick_ = false;
    }

private:
    bool allow_at_once_;
    std::vector<handled> handled_;
    std::vector<double> ticks_;
    bool in_tick_ = false;
    int by_timer_ = 0;
};

struct options {
    std::string report;
    bool header = false;
    int words = 1000;
    std::string condition = "idle";
    double goal_p99_ms = 0;  // 0: none
    std::string rtsp;
    bool web = false;  // clicks of the web remote's page instead of phone words
};

bool parse(int argc, char** argv, options& o) {
    if (argc < 2) return false;
    o.report = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--header") {
            o.header = true;
        } else if (a == "--words" && has_value) {
            o.words = std::atoi(argv[++i]);
        } else if (a == "--condition" && has_value) {
            o.condition = argv[++i];
        } else if (a == "--goal-p99" && has_value) {
            o.goal_p99_ms = std::atof(argv[++i]);
        } else if (a == "--rtsp" && has_value) {
            o.rtsp = argv[++i];
        } else if (a == "--web") {
            o.web = true;
        } else {
            return false;
        }
    }
    return o.words > 0;
}

size_t discard(char*, size_t size, size_t n, void*) {
    return size * n;
}

// An allowed browser of the web remote: one libcurl handle, so that its
// clicks share one keep-alive connection and the session cookie.
class page_client {
public:
    page_client() : curl_(curl_easy_init()) {
        curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // keeps the session cookie
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
    }
    ~page_client() { curl_easy_cleanup(curl_); }
    page_client(const page_client&) = delete;
    page_client& operator=(const page_client&) = delete;

    long get(const std::string& url) {
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        return perform();
    }
    long post(const std::string& url, const std::string& body) {
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
        return perform();
    }

private:
    long perform() {
        long status = 0;
        if (curl_easy_perform(curl_) == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
    CURL* curl_;
};

}  // namespace

int main(int argc, char** argv) {
    options opt;
    if (!parse(argc, argv, opt)) {
        std::fprintf(
            stderr,
            "usage: %s REPORT.md [--header] [--words N] [--condition TEXT] [--goal-p99 MS] [--rtsp URL] [--web]\n",
            argv[0]);
        return 2;
    }
    const int words = opt.words;
    const bool web = opt.web;

    // The core's store and settings go to a private home folder.
    test_support::temp_home home;
    app_instance::get_instance();
    const unsigned short port = test_support::free_port();
    set_command_port(std::to_string(port));
    const unsigned short web_port = test_support::free_port();
    set_web_port(web ? std::to_string(web_port) : "0");
    set_web_folder(find_resource_folder(executable_folder()) + "web/");

    platform::wx::gui_session session;
    if (!session.ok()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    resource_table::get_instance().init(find_resource_folder(executable_folder()));
    app_color::read_system_colors();

    std::vector<int> sent_ids;
    std::vector<double> sent_at;
    sent_ids.reserve(words);
    sent_at.reserve(words);
    std::atomic<bool> finished{false};
    std::atomic<bool> phone_failed{false};
    // Paints of the video surface while the words went (UI thread writes,
    // the phone thread reads the count at the start and the end).
    std::atomic<long> video_paints{0};
    std::atomic<bool> player_failed{false};
    long paints_before = 0, paints_after = 0;
    double words_from = 0, words_to = 0;

    std::thread phone_thread([&] {
        if (web) {
            // The core publishes the link when it starts, inside the window's
            // initialisation.
            web_remote_link link;
            for (int i = 0; i < 400 && (link = current_web_remote_link()).current != web_remote_link::state::listening;
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string base = "http://127.0.0.1:" + std::to_string(link.port);
            const std::string act = base + "/act?t=" + link.token;
            page_client page;
            if (page.get(base + "/?t=" + link.token) != 200) {
                phone_failed = true;
                finished = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::seconds(2));
            std::mt19937 random(20240611);
            std::uniform_int_distribution<int> pick(0, 2);
            std::uniform_int_distribution<int> gap(kMinGapMs * 1000, kMaxGapMs * 1000);
            for (int i = 0; i < words; ++i) {
                const word_kind& w = kWords[pick(random)];
                sent_ids.push_back(w.id);
                sent_at.push_back(bench::now_ms());
                if (page.post(act, w.text) != 204) {
                    phone_failed = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            finished = true;
            return;
        }
        test_support::phone phone(port, std::chrono::seconds(20));
        if (!phone.connected()) {
            phone_failed = true;
            finished = true;
            return;
        }
        // Let the start-up's own reports (sign-in, first paints) pass first.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (!opt.rtsp.empty()) {
            // The phone's own play word; the words follow once the stream shows.
            // (A word sent right after it would join its read.)
            if (!phone.send_all(opt.rtsp)) phone_failed = true;
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int> pick(0, 2);
        std::uniform_int_distribution<int> gap(kMinGapMs * 1000, kMaxGapMs * 1000);
        paints_before = video_paints.load();
        words_from = bench::now_ms();
        for (int i = 0; i < words && !phone_failed; ++i) {
            const word_kind& w = kWords[pick(random)];
            sent_ids.push_back(w.id);
            sent_at.push_back(bench::now_ms());
            if (!phone.send_all(w.text)) {
                phone_failed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
        }
        paints_after = video_paints.load();
        words_to = bench::now_ms();
        // The last words reach the window within a few pump periods.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        finished = true;
    });

    boothcast_parts parts;
    // The pump asks this on every tick; true closes the window as its close
    // box does (once), and the core's quit sequence ends the modal run.
    parts.close_requested = [&finished] { return finished.exchange(false); };
    if (!opt.rtsp.empty()) {
        parts.make_video_player = [&](wxWindow* control) {
            // A failure is noted instead of shown in a box that would wait for a click.
            auto surface = std::make_unique<video_surface>(control, [&player_failed](const std::string& message) {
                bench::note("the player reported: %s", message.c_str());
                player_failed = true;
            });
            control->Bind(wxEVT_PAINT, [&video_paints](wxPaintEvent& e) {
                e.Skip();
                ++video_paints;
            });
            return surface;
        };
    }
    auto window = std::make_unique<timed_window>(std::move(parts), static_cast<std::size_t>(words), web);
    window->do_modal(nullptr);
    phone_thread.join();
    window->stop_requests();
    app_instance::get_instance()->stop_threads();
    const std::vector<handled> got = window->handled_words();
    const std::vector<double> ticks = window->ticks();
    const int by_timer = window->handled_by_timer();
    window.reset();
    message_adapter::release_instance();

    if (phone_failed) bench::note("the phone could not connect or send");
    // Each handled word is paired with the word sent for it. When the
    // listener was late, two words arrive in one read and only the first acts
    // (one read is one command): the words skipped that way are counted as
    // joined. A handled word with no sent word left to pair is unmatched.
    std::vector<double> latency;
    std::size_t joined = 0;
    std::size_t mismatched = 0;
    std::size_t j = 0;
    for (const handled& h : got) {
        std::size_t k = j;
        while (k < sent_ids.size() && (sent_ids[k] != h.id || sent_at[k] > h.at_ms)) ++k;
        if (k == sent_ids.size()) {
            ++mismatched;
            continue;
        }
        joined += k - j;
        latency.push_back(h.at_ms - sent_at[k]);
        j = k + 1;
    }
    const double p99 = bench::percentile(latency, 0.99);
    // How late the UI thread got to its 20 ms timer: what the machine's load
    // left of the thread, whatever the pump does.
    std::vector<double> periods;
    for (std::size_t i = 1; i < ticks.size(); ++i) periods.push_back(ticks[i] - ticks[i - 1]);
    const double video_fps = words_to > words_from
                                 ? static_cast<double>(paints_after - paints_before) * 1000.0 / (words_to - words_from)
                                 : 0;

    std::string s;
    if (web) {
        const double p50 = bench::percentile(latency, 0.5), p99 = bench::percentile(latency, 0.99);
        s += "## Web remote latency (page click to the window's `handle`)\n\n";
        s += "In one process: the real core with its web remote on 127.0.0.1, the real adapter and hub, and the real "
             "`DlgBoothcast` run modally under Xvfb. An allowed browser (libcurl, one keep-alive connection with the "
             "session cookie) sent " +
             std::to_string(sent_at.size()) +
             " clicks (nextpage, lastpage, escfullscreen at "
             "random) as the page does, with gaps of " +
             std::to_string(kMinGapMs) + "-" + std::to_string(kMaxGapMs) +
             " ms; latency is the time from just before each POST to the hub's call of the window's `handle`.\n\n";
        s += "| clicks sent | handled | other word than sent | p50 ms | p90 ms | p99 ms | max ms | mean ms |\n";
        s += "|---|---|---|---|---|---|---|---|\n";
        s += "| " + std::to_string(sent_at.size()) + " | " + std::to_string(got.size()) + " | " +
             std::to_string(mismatched) + " | " + bench::fixed(p50) + " | " +
             bench::fixed(bench::percentile(latency, 0.9)) + " | " + bench::fixed(p99) + " | " +
             bench::fixed(bench::percentile(latency, 1.0)) + " | " + bench::fixed(bench::mean(latency)) + " |\n\n";
        s += "Goal: p99 <= 30 ms: " + std::string(p99 <= 30 ? "met" : "missed") + ".\n\n";
        bench::append_report(opt.report, s);
        std::fputs(s.c_str(), stderr);
        return got.size() == sent_at.size() && mismatched == 0 && !phone_failed ? 0 : 1;
    }
    if (opt.header) {
        s += "## Command latency (phone word to the window's `handle`)\n\n";
        s += "In one process: the real core with its command listener on 127.0.0.1, the real adapter and hub, and the "
             "real `DlgBoothcast` run modally under Xvfb; each posting wakes the window's UI thread, which drains the "
             "adapter at once, and its 20 ms timer drains it too. In each run a phone thread sent " +
             std::to_string(words) +
             " words (nextpage, lastpage, escfullscreen at random) over one TCP connection "
             "with gaps of " +
             std::to_string(kMinGapMs) + "-" + std::to_string(kMaxGapMs) +
             " ms; latency is the time from just before each `send()` to the hub's call of the window's `handle` for "
             "that word. *Joined the word before*: words that reached the listener in one read with the word before "
             "them, so that only the first acted (one read is one command; the listener was late). *By the timer*: "
             "words the 20 ms timer's drain handled rather than the posting's wake-up. "
             "*Timer period*: the time between two ticks of the 20 ms timer, p99 and max, which shows how late the "
             "machine let the UI thread run. *Video paints/s*: paints of the video surface while the words went (the "
             "stream run only).\n\n";
        s += "| condition | words sent | handled | joined the word before | unmatched | p50 ms | p90 ms | p99 ms | max "
             "ms | mean ms | "
             "by the timer | timer period p99 / max ms | video paints/s | goal p99 |\n";
        s += "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    }
    std::string goal = "-";
    if (opt.goal_p99_ms > 0)
        goal = "<= " + bench::fixed(opt.goal_p99_ms, 0) + " ms: " + (p99 <= opt.goal_p99_ms ? "met" : "missed");
    s += "| " + opt.condition + " | " + std::to_string(sent_at.size()) + " | " + std::to_string(got.size()) + " | " +
         std::to_string(joined) + " | " + std::to_string(mismatched) + " | " +
         bench::fixed(bench::percentile(latency, 0.5), 2) + " | " + bench::fixed(bench::percentile(latency, 0.9), 2) +
         " | " + bench::fixed(p99, 2) + " | " + bench::fixed(bench::percentile(latency, 1.0), 2) + " | " +
         bench::fixed(bench::mean(latency), 2) + " | " + std::to_string(by_timer) + " | " +
         bench::fixed(bench::percentile(periods, 0.99)) + " / " + bench::fixed(bench::percentile(periods, 1.0)) +
         " | " + (opt.rtsp.empty() ? std::string("-") : bench::fixed(video_fps)) + " | " + goal + " |\n";
    bench::append_report(opt.report, s);
    std::fputs(s.c_str(), stderr);
    const bool ok = !got.empty() && mismatched == 0 && !phone_failed && !player_failed;
    return ok ? 0 : 1;
}
