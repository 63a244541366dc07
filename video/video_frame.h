// One decoded picture as the video surface shows it before its stretch:
// the RGB24 bytes of the decoder's conversion laid out as a bottom-up 24-bit
// bitmap read as blue, green, red, turned into top-down rows of 32-bit
// 0x00RRGGBB words (cairo's RGB24 layout), ready to be stretched and mirrored.
// Made on a decoding thread, then shared read-only with the UI thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct video_frame {
  int width = 0;
  int height = 0;
  // width x height words, row y (top to bottom on screen) at y * width.
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Builds the shown picture from `rgb`: `height` rows of `width` pixels of 3
// bytes, top-down, `row_bytes` apart (RGB24 as the converter wrote it).
// The bytes are read as a bitmap would read them: a bitmap of positive height
// holds its bottom row first, so rgb row 0 ends up at the bottom, and each
// pixel's three bytes are blue, green, red. A bitmap row is padded to a
// multiple of 4 bytes; reading each row at its own offset keeps widths such as
// 642 (3 x 642 bytes) from shearing.
video_frame make_video_frame(const std::uint8_t* rgb, int width, int height, std::size_t row_bytes);

// The 0x00RRGGBB word's parts.
constexpr int red_of(std::uint32_t px) { return static_cast<int>((px >> 16) & 0xFF); }
constexpr int green_of(std::uint32_t px) { return static_cast<int>((px >> 8) & 0xFF); }
constexpr int blue_of(std::uint32_t px) { return static_cast<int>(px & 0xFF); }
