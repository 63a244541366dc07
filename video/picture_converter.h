// Turns decoded FFmpeg pictures into shown pictures (video_frame): RGB24
// through a bicubic conversion context made and freed for every picture, with
// the two chroma planes of a planar three-plane YUV picture exchanged first,
// into one RGB buffer that lives as long as the converter.
// Owned by one decoding procedure and used on its thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "video/video_frame.h"

struct AVFrame;

class picture_converter {
 public:
  enum class outcome { converted, no_memory, no_conversion };

  picture_converter();
  ~picture_converter();
  picture_converter(const picture_converter&) = delete;
  picture_converter& operator=(const picture_converter&) = delete;

  // Sizes the RGB buffer (height rows of width x 3 bytes, top-down);
  // false when the size is not a picture's or the memory cannot be had.
  bool reserve(int width, int height);

  // Converts `picture` into the RGB buffer (resized first when the stream's
  // picture size changed) and builds `shown` from it. `picture` is read only.
  outcome convert(const AVFrame& picture, std::shared_ptr<const video_frame>& shown);

  // True for the pixel formats whose second and third planes are exchanged:
  // planar YUV with exactly three planes (no alpha, palette, RGB or hardware
  // formats, whose planes mean something else or do not exist).
  static bool exchanges_chroma(int pixel_format);

 private:
  struct av_buffer_free {
    void operator()(std::uint8_t* p) const;
  };
  struct av_frame_free_ {
    void operator()(AVFrame* f) const;
  };

  std::unique_ptr<std::uint8_t, av_buffer_free> buffer_;
  std::unique_ptr<AVFrame, av_frame_free_> rgb_;  // points into buffer_
  int width_ = 0;
  int height_ = 0;
};
