#include "video/video_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every pixel gets its own bytes: (x, y, x + y) modulo 256.
std::vector<std::uint8_t> numbered_rgb(int width, int height, std::size_t row_bytes) {
  std::vector<std::uint8_t> rgb(row_bytes * height, 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgb[y * row_bytes + x * 3];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x + y);
    }
  return rgb;
}

}  // namespace

// The RGB24 rows are read as a bottom-up bitmap of blue-green-red pixels:
// row 0 of the bytes is the bottom row shown, byte 0 of a pixel is its blue.
// Widths whose rows are no multiple of 4 bytes (642, 1, 3) and rows with
// padding after them must not shear.
TEST(VideoFrame, ReadsRowsBottomUpAndBytesAsBlueGreenRed) {
  struct Case {
    int width, height;
    std::size_t row_bytes;
  };
  for (const Case c : {Case{642, 5, 642 * 3}, Case{1, 3, 3}, Case{3, 4, 9}, Case{5, 2, 20}, Case{320, 240, 960}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " row " << c.row_bytes);
    const auto rgb = numbered_rgb(c.width, c.height, c.row_bytes);
    const video_frame f = make_video_frame(rgb.data(), c.width, c.height, c.row_bytes);
    ASSERT_EQ(f.width, c.width);
    ASSERT_EQ(f.height, c.height);
    ASSERT_EQ(f.pixels.size(), static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int source_row = c.height - 1 - y;
        const std::uint32_t px = f.at(x, y);
        ASSERT_EQ(blue_of(px), x % 256) << x << "," << y;
        ASSERT_EQ(green_of(px), source_row % 256) << x << "," << y;
        ASSERT_EQ(red_of(px), (x + source_row) % 256) << x << "," << y;
        ASSERT_EQ(px >> 24, 0u);
      }
  }
}

TEST(VideoFrame, NoPictureGivesAnEmptyFrame) {
  const std::uint8_t byte = 0;
  for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, 5}}) {
    const video_frame f = make_video_frame(&byte, w, h, 30);
    EXPECT_TRUE(f.pixels.empty());
    EXPECT_EQ(f.width * f.height, 0);
  }
}
