#include "video/video_frame.h"

#include <iterator>

namespace {

// Walks one row of 3-byte pixels and yields each as its 0x00RRGGBB word
// (bytes read as blue, green, red). A forward iterator, so that the vector's
// range insert writes every word once into memory it has just reserved,
// instead of zero-filling the whole picture first and overwriting it.
class shown_pixels {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::uint32_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const std::uint32_t*;
  using reference = std::uint32_t;

  shown_pixels() = default;
  explicit shown_pixels(const std::uint8_t* p) : p_(p) {}
  std::uint32_t operator*() const {
    const std::uint32_t blue = p_[0], green = p_[1], red = p_[2];
    return (red << 16) | (green << 8) | blue;
  }
  shown_pixels& operator++() {
    p_ += 3;
    return *this;
  }
  shown_pixels operator++(int) {
    shown_pixels before = *this;
    p_ += 3;
    return before;
  }
  bool operator==(const shown_pixels& other) const { return p_ == other.p_; }
  friend difference_type operator-(const shown_pixels& a, const shown_pixels& b) { return (a.p_ - b.p_) / 3; }

 private:
  const std::uint8_t* p_ = nullptr;
};

}  // namespace

video_frame make_video_frame(const std::uint8_t* rgb, int width, int height, std::size_t row_bytes) {
  video_frame f;
  if (width <= 0 || height <= 0) return f;
  f.width = width;
  f.height = height;
  f.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Bottom-up: the first row of the bytes is the last row on screen.
    const std::uint8_t* src = rgb + static_cast<std::size_t>(height - 1 - y) * row_bytes;
    f.pixels.insert(f.pixels.end(), shown_pixels(src), shown_pixels(src + 3 * static_cast<std::size_t>(width)));
  }
  return f;
}
