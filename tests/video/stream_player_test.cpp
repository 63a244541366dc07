#include "video/stream_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Decoding threads of this process now: the player's, and FFmpeg's threads
// started from it, which inherit its name.
std::size_t thread_count() {
    std::size_t n = 0;
    std::error_code ignored;
    for (std::filesystem::directory_iterator it("/proc/self/task", ignored), end; !ignored && it != end;
         it.increment(ignored)) {
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == kDecodingThreadName) ++n;
    }
    return n;
}

// "stopplay" and closing end the decoding thread within a second, whether
// the stream is playing, the server froze mid-stream (a read blocks), or it
// froze before answering the open. A stop is no failure: nothing is reported.
TEST(StreamPlayer, StopAndCloseEndTheThreadWithinASecond) {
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
        EXPECT_EQ(player->running(), 1u);
        if (c.state == server_state::frozen_before_open) {
            std::this_thread::sleep_for(500ms);  // the thread now waits inside the open
            EXPECT_EQ(sink.count(), 0u);
        } else {
            ASSERT_TRUE(eventually([&] { return sink.red_count() > 3; }));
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

// One stream at a time: a play replaces the stream that plays, and from the
// moment play() returns only the new stream's pictures arrive. A play right
// after a stop plays only the new stream.
TEST(StreamPlayer, APlayReplacesTheStreamThatPlays) {
    rtsp_test_server server;
    frame_recorder sink;
    report_log reports;
    stream_player player(sink, reports.callback());

    player.play(server.url("marker"));
    ASSERT_TRUE(sink.wait_for(5));
    EXPECT_EQ(sink.red_count(), 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) player.stop_all();
        player.play(server.url("red"));
        const std::size_t red_before = sink.red_count(), all_before = sink.count();
        ASSERT_TRUE(eventually([&] { return sink.red_count() > red_before + 25; }));
        EXPECT_EQ(player.running(), 1u);
        // Only red pictures have come since: the marker stream is gone.
        EXPECT_EQ(sink.count() - all_before, sink.red_count() - red_before);
        player.play(server.url("marker"));
        const std::size_t red_after = sink.red_count();
        ASSERT_TRUE(eventually([&] { return sink.count() > red_after + 25; }));
        EXPECT_EQ(sink.red_count(), red_after);
    }
    EXPECT_TRUE(reports.taken().empty());
}

// A phone that sends 200 play words in a burst: never more than two streams'
// threads at once (here: one decoding thread), the last address is the one
// that plays, the others are never opened (nothing is reported for the bad
// ones among them), and a stop ends the thread within a second.
TEST(StreamPlayer, ABurstOfPlaysDecodesOneStreamAndPlaysTheLast) {
    rtsp_test_server server;
    silent_listener listener;
    frame_recorder sink;
    report_log reports;
    stream_player player(sink, reports.callback());
    const std::size_t baseline = thread_count();
    EXPECT_EQ(baseline, 0u);
    std::atomic<bool> sampling{true};
    std::atomic<std::size_t> most{0};
    std::thread sampler([&] {
        while (sampling.load()) {
            const std::size_t n = thread_count();
            if (n > most.load()) most.store(n);
            std::this_thread::sleep_for(1ms);
        }
    });
    const std::string silent = "rtsp://127.0.0.1:" + std::to_string(listener.port()) + "/live";
    for (int i = 0; i < 199; ++i) {
        switch (i % 4) {
            case 0:
                player.play(server.url("marker"));
                break;
            case 1:
                player.play("tcp://127.0.0.1:" + std::to_string(listener.port()) + "?rtsp");
                break;
            case 2:
                player.play(silent);
                break;
            default:
                player.play(server.url("no/such/stream"));
                break;
        }
        EXPECT_LE(player.running(), 1u);
    }
    player.play(server.url("red"));
    ASSERT_TRUE(eventually([&] { return sink.red_count() > 10; }));
    const std::size_t all = sink.count(), red = sink.red_count();
    ASSERT_TRUE(eventually([&] { return sink.red_count() > red + 10; }));
    EXPECT_EQ(sink.count() - all, sink.red_count() - red);
    const auto start = steady::now();
    player.stop_all();
    EXPECT_TRUE(eventually([&] { return player.running() == 0 && thread_count() == 0; }, kStopBound));
    EXPECT_LT(steady::now() - start, kStopBound);
    sampling.store(false);
    sampler.join();
    EXPECT_GE(most.load(), 1u);
    EXPECT_LE(most.load(), 2u);
    EXPECT_TRUE(reports.taken().empty());
}

// Failures of a stream reach the report callback from its thread, and the
// player goes on taking play commands.
TEST(StreamPlayer, ReportsFailuresAndGoesOn) {
    rtsp_test_server server;
    frame_recorder sink;
    report_log reports;
    stream_player player(sink, reports.callback());
    player.play(server.url("tone"));
    ASSERT_TRUE(eventually([&] { return reports.taken().size() == 1; }));
    player.play("file:///etc/passwd?rtsp");
    ASSERT_TRUE(eventually([&] { return reports.taken().size() == 2; }));
    EXPECT_EQ(reports.taken(),
              (std::vector<std::string>{stream_message::no_video_stream, stream_message::open_failed}));
    EXPECT_TRUE(eventually([&] { return player.running() == 0; }));
    EXPECT_EQ(sink.count(), 0u);
    player.play(server.url("red"));
    EXPECT_TRUE(sink.wait_for(1));
}
