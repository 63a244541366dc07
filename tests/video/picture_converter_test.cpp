#include "video/picture_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

struct frame_free {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using frame_ptr = std::unique_ptr<AVFrame, frame_free>;

frame_ptr new_frame(AVPixelFormat format, int width, int height) {
  frame_ptr f(av_frame_alloc());
  f->format = format;
  f->width = width;
  f->height = height;
  if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
  return f;
}

// A decoded-looking picture of `format`, all one colour: a palette picture
// by hand, every other format converted by swscale from RGB24.
frame_ptr solid_picture(AVPixelFormat format, int width, int height, int red, int green, int blue) {
  if (format == AV_PIX_FMT_PAL8) {
    frame_ptr f = new_frame(format, width, height);
    for (int y = 0; y < height; ++y) std::memset(f->data[0] + y * f->linesize[0], 0, width);
    auto* palette = reinterpret_cast<std::uint32_t*>(f->data[1]);
    palette[0] = 0xFF000000u | (static_cast<std::uint32_t>(red) << 16) | (green << 8) | blue;
    return f;
  }
  frame_ptr rgb = new_frame(AV_PIX_FMT_RGB24, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = rgb->data[0] + y * rgb->linesize[0] + x * 3;
      p[0] = static_cast<std::uint8_t>(red);
      p[1] = static_cast<std::uint8_t>(green);
      p[2] = static_cast<std::uint8_t>(blue);
    }
  frame_ptr out = new_frame(format, width, height);
  SwsContext* s = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format, SWS_POINT, nullptr,
                                 nullptr, nullptr);
  sws_scale(s, rgb->data, rgb->linesize, 0, height, out->data, out->linesize);
  sws_freeContext(s);
  return out;
}

}  // namespace

// Only planar three-plane YUV pictures have their chroma planes exchanged.
// Every other format converts without the exchange: in the two-plane,
// palette and four-plane formats an exchange would hand the converter a
// missing plane or the wrong one. Pure red in a YUV picture comes out red:
// the exchange and the blue-green-red reading undo each other closely enough.
TEST(PictureConverter, ExchangesChromaOnlyForThreePlaneYuvAndConvertsEveryFormat) {
  struct Case {
    AVPixelFormat format;
    bool exchanged;
  };
  const Case cases[] = {
      {AV_PIX_FMT_YUV420P, true}, {AV_PIX_FMT_YUVJ420P, true}, {AV_PIX_FMT_YUV444P, true},
      {AV_PIX_FMT_YUV422P, true}, {AV_PIX_FMT_NV12, false},    {AV_PIX_FMT_YUVA420P, false},
      {AV_PIX_FMT_GRAY8, false},  {AV_PIX_FMT_PAL8, false},    {AV_PIX_FMT_GBRP, false},
      {AV_PIX_FMT_RGB24, false},
  };
  constexpr int w = 642, h = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(av_get_pix_fmt_name(c.format));
    EXPECT_EQ(picture_converter::exchanges_chroma(c.format), c.exchanged);
    const frame_ptr picture = solid_picture(c.format, w, h, 255, 0, 0);
    ASSERT_TRUE(picture);
    picture_converter converter;
    std::shared_ptr<const video_frame> shown;
    ASSERT_EQ(converter.convert(*picture, shown), picture_converter::outcome::converted);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width, w);
    ASSERT_EQ(shown->height, h);
    const std::uint32_t first = shown->at(0, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_NEAR(red_of(shown->at(x, y)), red_of(first), 4) << x << "," << y;
    if (c.exchanged) {
      EXPECT_GT(red_of(first), 200);
      EXPECT_LT(green_of(first), 110);
      EXPECT_LT(blue_of(first), 60);
    }
  }
}

// A stream may change its picture size midway: each picture is converted at
// its own size, never into a buffer made for a smaller one.
TEST(PictureConverter, FollowsPictureSizeChanges) {
  picture_converter converter;
  ASSERT_TRUE(converter.reserve(64, 48));
  for (const auto& [w, h] : {std::pair{64, 48}, std::pair{642, 360}, std::pair{32, 16}}) {
    const frame_ptr picture = solid_picture(AV_PIX_FMT_YUV420P, w, h, 0, 0, 255);
    std::shared_ptr<const video_frame> shown;
    ASSERT_EQ(converter.convert(*picture, shown), picture_converter::outcome::converted);
    EXPECT_EQ(shown->width, w);
    EXPECT_EQ(shown->height, h);
    EXPECT_GT(blue_of(shown->at(w - 1, h - 1)), 180);
  }
}

TEST(PictureConverter, RefusesWhatIsNoPicture) {
  picture_converter converter;
  EXPECT_FALSE(converter.reserve(0, 10));
  EXPECT_FALSE(converter.reserve(10, -1));
  frame_ptr empty(av_frame_alloc());
  empty->format = AV_PIX_FMT_YUV420P;
  std::shared_ptr<const video_frame> shown;
  EXPECT_EQ(converter.convert(*empty, shown), picture_converter::outcome::no_memory);
  EXPECT_FALSE(shown);
  // A hardware picture has no planes the converter could read.
  frame_ptr hardware(av_frame_alloc());
  hardware->format = AV_PIX_FMT_VAAPI;
  hardware->width = 16;
  hardware->height = 16;
  EXPECT_EQ(converter.convert(*hardware, shown), picture_converter::outcome::no_conversion);
  EXPECT_FALSE(shown);
}
