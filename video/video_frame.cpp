#include "video/video_frame.h"

video_frame make_video_frame(const std::uint8_t* rgb, int width, int height, std::size_t row_bytes) {
  video_frame f;
  if (width <= 0 || height <= 0) return f;
  f.width = width;
  f.height = height;
  f.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Bottom-up: the first row of the bytes is the last row on screen.
    const std::uint8_t* src = rgb + static_cast<std::size_t>(height - 1 - y) * row_bytes;
    std::uint32_t* dst = f.pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, src += 3) {
      const std::uint32_t blue = src[0], green = src[1], red = src[2];
      dst[x] = (red << 16) | (green << 8) | blue;
    }
  }
  return f;
}
