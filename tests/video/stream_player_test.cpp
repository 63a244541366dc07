#include "video/stream_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/video/frame_recorder.h"
#include "tests/video/rtsp_test_server.h"

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

namespace {

// Every thread must have ended this soon after a stop or a close.
constexpr auto kStopBound = 1s;

struct report_log {
  std::mutex mutex;
  std::vector<std::string> messages;
  failure_report callback() {
    return [this](const std::string& m) {
      const std::lock_guard<std::mutex> lock(mutex);
      messages.push_back(m);
    };
  }
  std::vector<std::string> taken() {
    const std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }
};

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
  const auto end = steady::now() + timeout;
  while (!done()) {
    if (steady::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace

// "stopplay" and closing end every decoding thread within a second, whether
// the streams are playing, the server froze mid-stream (a read blocks), or it
// froze before answering the open. A stop is no failure: nothing is reported.
TEST(StreamPlayer, StopAndCloseEndEveryThreadWithinASecond) {
  enum class server_state { playing, frozen_mid_stream, frozen_before_open };
  enum class ending { stop_all, close };
  struct Case {
    const char* name;
    server_state state;
    ending how;
  };
  const Case cases[] = {
      {"stopplay while playing", server_state::playing, ending::stop_all},
      {"close while playing", server_state::playing, ending::close},
      {"stopplay, server frozen mid-stream", server_state::frozen_mid_stream, ending::stop_all},
      {"close, server frozen mid-stream", server_state::frozen_mid_stream, ending::close},
      {"stopplay, server frozen before open", server_state::frozen_before_open, ending::stop_all},
      {"close, server frozen before open", server_state::frozen_before_open, ending::close},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtsp_test_server server;
    frame_recorder sink;
    report_log reports;
    std::optional<stream_player> player(std::in_place, sink, reports.callback());
    if (c.state == server_state::frozen_before_open) server.pause();
    player->play(server.url("marker"));
    player->play(server.url("red"));
    EXPECT_EQ(player->running(), 2u);
    if (c.state == server_state::frozen_before_open) {
      std::this_thread::sleep_for(500ms);  // both threads now wait inside the open
      EXPECT_EQ(sink.count(), 0u);
    } else {
      ASSERT_TRUE(eventually([&] { return sink.red_count() > 0 && sink.count() > sink.red_count(); }));
      if (c.state == server_state::frozen_mid_stream) {
        server.pause();
        std::this_thread::sleep_for(300ms);  // the reads now block
      }
    }
    const auto start = steady::now();
    if (c.how == ending::stop_all) {
      player->stop_all();
      EXPECT_TRUE(eventually([&] { return player->running() == 0; }, kStopBound));
    } else {
      player.reset();
    }
    EXPECT_LT(steady::now() - start, kStopBound);
    const std::size_t after_stop = sink.count();
    player.reset();
    EXPECT_EQ(sink.count(), after_stop);
    EXPECT_TRUE(reports.taken().empty());
  }
}

// Each play command adds a thread of its own: two streams play at once, and a
// stop ends both. A play right after a stop plays only the new stream: the
// stopped one stays stopped even if it had not seen its flag yet.
TEST(StreamPlayer, EachPlayAddsAThreadAndAStopEndsOnlyThoseRunning) {
  rtsp_test_server server;
  frame_recorder sink;
  report_log reports;
  stream_player player(sink, reports.callback());

  player.play(server.url("marker"));
  player.play(server.url("red"));
  EXPECT_EQ(player.running(), 2u);
  ASSERT_TRUE(eventually([&] { return sink.red_count() > 0 && sink.count() > sink.red_count(); }));

  player.stop_all();
  player.play(server.url("red"));
  ASSERT_TRUE(eventually([&] { return player.running() == 1; }));
  const std::size_t red_before = sink.red_count(), all_before = sink.count();
  ASSERT_TRUE(eventually([&] { return sink.red_count() > red_before + 25; }));
  EXPECT_EQ(player.running(), 1u);
  // Only red pictures have come since: the marker stream is gone.
  EXPECT_EQ(sink.count() - all_before, sink.red_count() - red_before);
  EXPECT_TRUE(reports.taken().empty());
}

// Failures of a thread reach the report callback from that thread, and the
// thread ends; the player goes on taking play commands.
TEST(StreamPlayer, ReportsFailuresAndEndsTheFailedThread) {
  rtsp_test_server server;
  frame_recorder sink;
  report_log reports;
  stream_player player(sink, reports.callback());
  player.play(server.url("tone"));
  player.play("file:///etc/passwd?rtsp");
  ASSERT_TRUE(eventually([&] { return player.running() == 0; }));
  auto messages = reports.taken();
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, (std::vector<std::string>{stream_message::no_video_stream, stream_message::open_failed}));
  EXPECT_EQ(sink.count(), 0u);
  player.play(server.url("red"));
  EXPECT_TRUE(sink.wait_for(1));
}
