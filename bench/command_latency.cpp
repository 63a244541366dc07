// Command latency of the real path, in one process: the real core (its
// worker and the command listener thread on a free loopback port), the real
// adapter and hub, and the real main window DlgBoothcast run modally under
// the X server with its 20 ms pump, exactly as the program runs them. A phone
// thread sends 1,000 words ("nextpage", "lastpage", "escfullscreen" mixed)
// over TCP, each after a random gap; the window's `handle` is wrapped to note
// the moment the hub calls it for each word. Latency = that moment minus the
// moment just before the word's send(). The pump's own ticks are noted too.
// Usage: bench_command_latency REPORT.md [words]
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
  timed_window(boothcast_parts parts, std::size_t expected) : DlgBoothcast(std::move(parts)) {
    handled_.reserve(expected + 16);
    ticks_.reserve(4096);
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
  std::vector<handled> handled_;
  std::vector<double> ticks_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s REPORT.md [words]\n", argv[0]);
    return 2;
  }
  const std::string report = argv[1];
  const int words = argc > 2 ? std::atoi(argv[2]) : 1000;

  // The core's store and settings go to a private home folder.
  test_support::temp_home home;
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

  std::vector<int> sent_ids;
  std::vector<double> sent_at;
  sent_ids.reserve(words);
  sent_at.reserve(words);
  std::atomic<bool> finished{false};
  std::atomic<bool> phone_failed{false};

  std::thread phone_thread([&] {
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
  auto window = std::make_unique<timed_window>(std::move(parts), static_cast<std::size_t>(words));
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
