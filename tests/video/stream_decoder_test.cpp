#include "video/stream_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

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

bool bright(std::uint32_t px) { return red_of(px) > 200 && green_of(px) > 200 && blue_of(px) > 200; }
bool dark(std::uint32_t px) { return red_of(px) < 50 && green_of(px) < 50 && blue_of(px) < 50; }

}  // namespace

// Pictures decoded from a real RTSP stream, as handed to the video surface:
// rows turned bottom-up (the surface then mirrors left to right, so the
// source's top-left shows at the bottom-right), colours close to the source's,
// and a 642-pixel-wide picture without shear.
TEST_F(StreamDecoder, HandsOverPicturesTurnedAndInTrueColour) {
  struct Case {
    const char* path;
    int width, height;
    std::function<void(const video_frame&)> check;
  };
  const int H = kClipHeight;
  const Case cases[] = {
      {"marker", kClipWidth, kClipHeight,
       [&](const video_frame& f) {
         // Source top-left block: now in the bottom rows, left edge.
         EXPECT_TRUE(bright(f.at(kMarkerWidth / 2, H - kMarkerHeight / 2)));
         EXPECT_TRUE(bright(f.at(kMarkerWidth - 8, H - kMarkerHeight + 8)));
         EXPECT_TRUE(dark(f.at(kMarkerWidth + 8, H - kMarkerHeight / 2)));
         EXPECT_TRUE(dark(f.at(kMarkerWidth / 2, H - kMarkerHeight - 8)));
         EXPECT_TRUE(dark(f.at(kMarkerWidth / 2, kMarkerHeight / 2)));
         EXPECT_TRUE(dark(f.at(kClipWidth - kMarkerWidth / 2, H - kMarkerHeight / 2)));
       }},
      {"red", kClipWidth, kClipHeight,
       [](const video_frame& f) {
         for (const auto& [x, y] : {std::pair{5, 5}, std::pair{160, 120}, std::pair{314, 234}}) {
           const std::uint32_t px = f.at(x, y);
           EXPECT_GT(red_of(px), 200) << x << "," << y;
           EXPECT_LT(green_of(px), 110) << x << "," << y;
           EXPECT_LT(blue_of(px), 60) << x << "," << y;
         }
       }},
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
      {"nothing listening", "rtsp://127.0.0.1:" + std::to_string(unused_loopback_port()) + "/live", -1,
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
    if (c.message) EXPECT_EQ(reports_, std::vector<std::string>{c.message});
    else EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(sink.count() > 0, c.pictures);
  }
}
