// One decoded picture as the video surface paints it: rows of 32-bit
// 0x00RRGGBB words (cairo's RGB24 layout; the top byte is not read), top row
// first, in the source's own orientation; the surface turns it by 180 degrees
// while it paints. Rows are `stride` words apart (padded, so that the
// converter's SIMD code finishes every row and may use aligned stores).
// Made by the picture converter on a decoding thread, then shared read-only
// with the UI thread; the converter reuses it once nobody else holds it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct video_frame {
    int width = 0;
    int height = 0;
    int stride = 0;  // words from one row to the next, >= width
    // stride x height words, row y (top to bottom of the source) at y * stride.
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x] & 0xFFFFFFu; }
};

// The 0x00RRGGBB word's parts.
constexpr int red_of(std::uint32_t px) {
    return static_cast<int>((px >> 16) & 0xFF);
}
constexpr int green_of(std::uint32_t px) {
    return static_cast<int>((px >> 8) & 0xFF);
}
constexpr int blue_of(std::uint32_t px) {
    return static_cast<int>(px & 0xFF);
}
