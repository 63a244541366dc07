// Command latency of the real path, in one process: the real core (its
// worker and the command listener thread on a free loopback port), the real
// adapter and hub, and the real main window DlgBoothcast run modally under
// the X server with its 20 ms pump, exactly as the program runs them. A phone
// thread sends 1,000 words ("nextpage", "lastpage", "escfullscreen" mixed)
// over TCP, each after a random gap; the window's `handle` is wrapped to note
// the moment the hub calls it for each word. Latency = that moment minus the
// moment just before the word's send(). The pump's own ticks are noted too.
// With --web the words are clicks of the web remote's page instead: HTTP
// POSTs of an allowed browser (one keep-alive connection, libcurl) to the
// core's real web remote on 127.0.0.1; the window answers the Allow box at
// once. Latency = the hub's call of `handle` minus the moment before the POST.
// Usage: bench_command_latency REPORT.md [words] [--web]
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

// The real window with two notes added: the moment the hub calls `handle`
// for a command word, and each tick of the pump timer. Both run on the UI
// thread; the vectors are read after the modal run has ended.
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
    if (id == adapter_msg::next_page || id == adapter_msg::last_page || id == adapter_msg::esc_fullscreen)
      handled_.push_back({id, at});
    return DlgBoothcast::handle(message);
  }

  const std::vector<handled>& handled_words() const { return handled_; }
  const std::vector<double>& ticks() const { return ticks_; }

 protected:
  void on_timer(int id) override {
    if (id == pump_timer) ticks_.push_back(bench::now_ms());
    DlgBoothcast::on_timer(id);
  }

 private:
  bool allow_at_once_;
  std::vector<handled> handled_;
  std::vector<double> ticks_;
};

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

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
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s REPORT.md [words]\n", argv[0]);
    return 2;
  }
  const std::string report = argv[1];
  const bool web = argc > 3 && std::string(argv[3]) == "--web";
  const int words = argc > 2 ? std::atoi(argv[2]) : (web ? 500 : 1000);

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

  std::thread phone_thread([&] {
    if (web) {
      // The core publishes the link when it starts, inside the window's
      // initialisation.
      web_remote_link link;
      for (int i = 0; i < 400 && (link = current_web_remote_link()).current != web_remote_link::state::listening; ++i)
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
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pick(0, 2);
    std::uniform_int_distribution<int> gap(kMinGapMs * 1000, kMaxGapMs * 1000);
    for (int i = 0; i < words; ++i) {
      const word_kind& w = kWords[pick(random)];
      sent_ids.push_back(w.id);
      sent_at.push_back(bench::now_ms());
      if (!phone.send_all(w.text)) {
        phone_failed = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
    }
    // The last words reach the window within a few pump periods.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    finished = true;
  });

  boothcast_parts parts;
  // The pump asks this on every tick; true closes the window as its close
  // box does (once), and the core's quit sequence ends the modal run.
  parts.close_requested = [&finished] { return finished.exchange(false); };
  auto window = std::make_unique<timed_window>(std::move(parts), static_cast<std::size_t>(words), web);
  window->do_modal(nullptr);
  phone_thread.join();
  window->stop_requests();
  app_instance::get_instance()->stop_threads();
  const std::vector<handled> got = window->handled_words();
  const std::vector<double> ticks = window->ticks();
  window.reset();
  message_adapter::release_instance();

  if (phone_failed) bench::note("the phone could not connect or send");
  std::vector<double> latency;
  std::size_t mismatched = 0;
  const std::size_t pairs = std::min(got.size(), sent_at.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (got[i].id != sent_ids[i]) ++mismatched;
    latency.push_back(got[i].at_ms - sent_at[i]);
  }
  std::vector<double> periods;
  for (std::size_t i = 1; i < ticks.size(); ++i) periods.push_back(ticks[i] - ticks[i - 1]);

  std::string s;
  if (web) {
    const double p50 = bench::percentile(latency, 0.5), p99 = bench::percentile(latency, 0.99);
    s += "## Web remote latency (page click to the window's `handle`)\n\n";
    s += "In one process: the real core with its web remote on 127.0.0.1, the real adapter and hub, and the real "
         "`DlgBoothcast` run modally under Xvfb. An allowed browser (libcurl, one keep-alive connection with the "
         "session cookie) sent " + std::to_string(sent_at.size()) + " clicks (nextpage, lastpage, escfullscreen at "
         "random) as the page does, with gaps of " + std::to_string(kMinGapMs) + "-" + std::to_string(kMaxGapMs) +
         " ms; latency is the time from just before each POST to the hub's call of the window's `handle`.\n\n";
    s += "| clicks sent | handled | other word than sent | p50 ms | p90 ms | p99 ms | max ms | mean ms |\n";
    s += "|---|---|---|---|---|---|---|---|\n";
    s += "| " + std::to_string(sent_at.size()) + " | " + std::to_string(got.size()) + " | " +
         std::to_string(mismatched) + " | " + bench::fixed(p50) + " | " + bench::fixed(bench::percentile(latency, 0.9)) +
         " | " + bench::fixed(p99) + " | " + bench::fixed(bench::percentile(latency, 1.0)) + " | " +
         bench::fixed(bench::mean(latency)) + " |\n\n";
    s += "Goal: p99 <= 30 ms: " + std::string(p99 <= 30 ? "met" : "missed") + ".\n\n";
    bench::append_report(report, s);
    std::fputs(s.c_str(), stderr);
    return got.size() == sent_at.size() && mismatched == 0 && !phone_failed ? 0 : 1;
  }
  s += "## Command latency (phone word to the window's `handle`)\n\n";
  s += "In one process: the real core with its command listener on 127.0.0.1, the real adapter and hub, and the "
       "real `DlgBoothcast` run modally under Xvfb with its 20 ms pump. A phone thread sent " +
       std::to_string(sent_at.size()) + " words (nextpage, lastpage, escfullscreen at random) over one TCP "
       "connection with gaps of " + std::to_string(kMinGapMs) + "-" + std::to_string(kMaxGapMs) +
       " ms; latency is the time from just before each `send()` to the hub's call of the window's `handle` for "
       "that word.\n\n";
  s += "| words sent | handled | other word than sent | p50 ms | p90 ms | p99 ms | max ms | mean ms |\n";
  s += "|---|---|---|---|---|---|---|---|\n";
  s += "| " + std::to_string(sent_at.size()) + " | " + std::to_string(got.size()) + " | " +
       std::to_string(mismatched) + " | " + bench::fixed(bench::percentile(latency, 0.5)) + " | " +
       bench::fixed(bench::percentile(latency, 0.9)) + " | " + bench::fixed(bench::percentile(latency, 0.99)) +
       " | " + bench::fixed(bench::percentile(latency, 1.0)) + " | " + bench::fixed(bench::mean(latency)) + " |\n\n";
  s += "Pump period (time between two ticks of timer 0 over the run): p50 " +
       bench::fixed(bench::percentile(periods, 0.5), 2) + " ms, p99 " +
       bench::fixed(bench::percentile(periods, 0.99), 2) + " ms, max " +
       bench::fixed(bench::percentile(periods, 1.0), 2) + " ms (" + std::to_string(ticks.size()) + " ticks).\n\n";
  s += "Goal: p50 <= 12 ms, p99 <= 25 ms: " +
       std::string(bench::percentile(latency, 0.5) <= 12 && bench::percentile(latency, 0.99) <= 25 ? "met" : "missed") +
       ".\n\n";
  bench::append_report(report, s);
  std::fputs(s.c_str(), stderr);
  return got.size() == sent_at.size() && mismatched == 0 && !phone_failed ? 0 : 1;
}
