#include "video/stream_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/net.h"
#include "tests/video/frame_recorder.h"
#include "tests/video/rtsp_test_server.h"

namespace {

class StreamDecoder : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new rtsp_test_server(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // Decodes `url` on this thread; the recorder may set the stop flag.
    int decode(const std::string& url, frame_recorder& sink, std::atomic<std::uint8_t>& stop) {
        return decode_stream(url, stop, sink, [this](const std::string& m) {
            const std::lock_guard<std::mutex> lock(reports_mutex_);
            reports_.push_back(m);
        });
    }

    static rtsp_test_server* server_;
    std::mutex reports_mutex_;
    std::vector<std::string> reports_;
};
rtsp_test_server* StreamDecoder::server_ = nullptr;

bool bright(std::uint32_t px) {
    return red_of(px) > 200 && green_of(px) > 200 && blue_of(px) > 200;
}
bool dark(std::uint32_t px) {
    return red_of(px) < 50 && green_of(px) < 50 && blue_of(px) < 50;
}

}  // namespace

// Pictures decoded from a real RTSP stream, as handed to the video surface:
// in the source's own orientation (the surface turns them when it paints),
// in the source's colours, and a 642-pixel-wide picture without shear. Every
// kind of stream a phone or camera sends plays: H.264 with and without
// B-frames, H.265, Motion JPEG in full range, and a stream whose first track
// is audio.
TEST_F(StreamDecoder, HandsOverPicturesOfEveryStreamKindInTrueColour) {
    struct Case {
        const char* path;
        int width, height;
        std::function<void(const video_frame&)> check;
    };
    const auto marker = [](const video_frame& f) {
        // Source top-left block: top-left.
        EXPECT_TRUE(bright(f.at(kMarkerWidth / 2, kMarkerHeight / 2)));
        EXPECT_TRUE(bright(f.at(kMarkerWidth - 8, kMarkerHeight - 8)));
        EXPECT_TRUE(dark(f.at(kMarkerWidth + 8, kMarkerHeight / 2)));
        EXPECT_TRUE(dark(f.at(kMarkerWidth / 2, kMarkerHeight + 8)));
        EXPECT_TRUE(dark(f.at(kMarkerWidth / 2, kClipHeight - kMarkerHeight / 2)));
        EXPECT_TRUE(dark(f.at(kClipWidth - kMarkerWidth / 2, kMarkerHeight / 2)));
    };
    const auto bars = [](const video_frame& f) {
        for (int i = 0; i < 6; ++i) {
            const bar_colour& c = kBars[i];
            SCOPED_TRACE(c.name);
            const std::uint32_t px = f.at((i % 3) * kBarSize + kBarSize / 2, (i / 3) * kBarSize + kBarSize / 2);
            EXPECT_NEAR(red_of(px), c.red, 8);
            EXPECT_NEAR(green_of(px), c.green, 8);
            EXPECT_NEAR(blue_of(px), c.blue, 8);
        }
    };
    const Case cases[] = {
        {"marker", kClipWidth, kClipHeight, marker},
        {"h265", kClipWidth, kClipHeight, marker},
        {"bframes", kClipWidth, kClipHeight, marker},
        {"audio_first", kClipWidth, kClipHeight, marker},
        {"bars_yuv420p", kBarsWidth, kBarsHeight, bars},
        {"bars_nv12", kBarsWidth, kBarsHeight, bars},
        {"bars_mjpeg", kBarsWidth, kBarsHeight, bars},
        {"wide", kWideWidth, kClipHeight,
         [](const video_frame& f) {
             for (int y : {0, 1, 2, 119, 120, 238, 239}) {
                 EXPECT_TRUE(bright(f.at(kStripeLeft + 2, y))) << y;
                 EXPECT_TRUE(bright(f.at(kStripeLeft + kStripeWidth - 3, y))) << y;
                 EXPECT_TRUE(dark(f.at(kStripeLeft - 6, y))) << y;
                 EXPECT_TRUE(dark(f.at(kStripeLeft + kStripeWidth + 5, y))) << y;
                 // The last pixels of each row are converted too.
                 EXPECT_TRUE(dark(f.at(kWideWidth - 1, y))) << y;
                 EXPECT_TRUE(dark(f.at(kWideWidth - 2, y))) << y;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        reports_.clear();
        std::atomic<std::uint8_t> stop{0};
        frame_recorder sink(stop, 3);
        EXPECT_EQ(decode(server_->url(c.path), sink, stop), 0);
        EXPECT_TRUE(reports_.empty());
        const auto f = sink.newest();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->width, c.width);
        ASSERT_EQ(f->height, c.height);
        c.check(*f);
    }
}

// Only real stream addresses are opened: a phone's text must begin with
// rtsp:// or rtsps:// in any case, after white space, which is trimmed.
TEST(StreamAddress, TakesOnlyRtspAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"rtsp://10.0.0.5:8554/cam", "rtsp://10.0.0.5:8554/cam"},
        {"  \t\n RTSP://10.0.0.5/Cam \r\n", "rtsp://10.0.0.5/Cam"},
        {"RtSpS://host/Live", "rtsps://host/Live"},
        {"tcp://10.0.0.5:80?rtsp", ""},
        {"http://10.0.0.5/rtsp", ""},
        {"file:rtsp", ""},
        {"rtsp", ""},
        {"rtsp:10.0.0.5", ""},
        {"rtspx://10.0.0.5", ""},
        {"x rtsp://10.0.0.5", ""},
        {"", ""},
    };
    for (const auto& [text, address] : cases) EXPECT_EQ(stream_address(text), address) << text;
}

// The address rule against a real listener: a refused text makes no
// connection at all (and shows the open failure), an accepted one connects.
TEST(StreamAddress, RefusedTextsConnectNowhere) {
    silent_listener listener;
    const std::string at = "127.0.0.1:" + std::to_string(listener.port());
    struct Case {
        std::string text;
        bool connects;
    };
    const Case cases[] = {
        {"tcp://" + at + "?rtsp", false},    {"tcp://" + at + "/rtsp", false},  {"http://" + at + "/rtsp", false},
        {"udp://" + at + "?rtsp", false},    {"file:/etc/passwd?rtsp", false},  {"tls://" + at + "?rtsp", false},
        {"x-rtsp://" + at, false},           {"rtsp://" + at + "/live", true},  {"   RTSP://" + at + "/live", true},
        {"\trtsps://" + at + "/live", true}, {"RTSPS://" + at + "/live", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int before = listener.connections();
        std::atomic<std::uint8_t> stop{0};
        frame_recorder sink;
        std::vector<std::string> reports;
        std::thread decoding(
            [&] { decode_stream(c.text, stop, sink, [&](const std::string& m) { reports.push_back(m); }); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(c.connects ? 5 : 1);
        while (listener.connections() == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.store(1);
        decoding.join();
        EXPECT_EQ(listener.connections() > before, c.connects);
        if (!c.connects)
            EXPECT_EQ(reports, std::vector<std::string>{stream_message::open_failed});
        else
            EXPECT_TRUE(reports.empty());
    }
}

// A stream that stops answering ends after the silence limit with its own
// message: a server that accepts and never replies, and one that froze
// while it played. Both run at once, so the test waits the limit once.
TEST_F(StreamDecoder, ASilentStreamEndsWithTheSilenceMessage) {
    silent_listener listener;
    rtsp_test_server frozen;
    struct run {
        std::string url;
        std::atomic<std::uint8_t> stop{0};
        frame_recorder sink;
        std::vector<std::string> reports;
        int result = 0;
        std::chrono::steady_clock::duration took{};
        std::thread thread;
    };
    run never_answers, freezes;
    never_answers.url = "rtsp://127.0.0.1:" + std::to_string(listener.port()) + "/live";
    freezes.url = frozen.url("marker");
    for (run* r : {&never_answers, &freezes})
        r->thread = std::thread([r] {
            const auto start = std::chrono::steady_clock::now();
            r->result = decode_stream(r->url, r->stop, r->sink, [r](const std::string& m) { r->reports.push_back(m); });
            r->took = std::chrono::steady_clock::now() - start;
        });
    ASSERT_TRUE(freezes.sink.wait_for(5));
    frozen.pause();
    const auto paused_at = std::chrono::steady_clock::now();
    for (run* r : {&never_answers, &freezes}) r->thread.join();
    const auto since_pause = std::chrono::steady_clock::now() - paused_at;
    for (run* r : {&never_answers, &freezes}) {
        SCOPED_TRACE(r->url);
        EXPECT_EQ(r->result, -1);
        EXPECT_EQ(r->reports, std::vector<std::string>{stream_message::silent});
    }
    EXPECT_GE(never_answers.took, kStreamSilenceLimit);
    EXPECT_LT(never_answers.took, kStreamSilenceLimit + std::chrono::seconds(3));
    EXPECT_GE(since_pause, kStreamSilenceLimit - std::chrono::milliseconds(200));
    EXPECT_LT(since_pause, kStreamSilenceLimit + std::chrono::seconds(3));
    EXPECT_EQ(never_answers.sink.count(), 0u);
}

// Every way a stream can fail, and the one way it ends by itself. Texts that
// name something other than an RTSP stream open nothing: not a file (even a
// playable clip), a pipe, or a concatenation.
TEST_F(StreamDecoder, ReportsFailuresAndOpensNothingButStreams) {
    struct Case {
        std::string name, url;
        int result;
        const char* message;  // null: nothing reported
        bool pictures;
    };
    const test_clips& clips = get_test_clips();
    const Case cases[] = {
        {"unknown path", server_->url("no/such/stream"), -1, stream_message::open_failed, false},
        {"nothing listening", "rtsp://127.0.0.1:" + std::to_string(test_support::free_port()) + "/live", -1,
         stream_message::open_failed, false},
        {"not an address", "rtsp", -1, stream_message::open_failed, false},
        {"audio only", server_->url("tone"), -1, stream_message::no_video_stream, false},
        {"file url", "file:///etc/passwd?rtsp", -1, stream_message::open_failed, false},
        {"playable clip by path", clips.marker, -1, stream_message::open_failed, false},
        {"playable clip by file url", "file:" + clips.marker, -1, stream_message::open_failed, false},
        {"concatenation", "concat:" + clips.marker + "|rtsp", -1, stream_message::open_failed, false},
        {"pipe", "pipe:0", -1, stream_message::open_failed, false},
        {"stream that ends", server_->url("short"), 0, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports_.clear();
        std::atomic<std::uint8_t> stop{0};
        frame_recorder sink;
        EXPECT_EQ(decode(c.url, sink, stop), c.result);
        if (c.message)
            EXPECT_EQ(reports_, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(reports_.empty());
        EXPECT_EQ(sink.count() > 0, c.pictures);
    }
}
