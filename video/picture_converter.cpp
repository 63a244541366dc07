#include "video/picture_converter.h"

#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

struct scaler_free {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

void picture_converter::av_buffer_free::operator()(std::uint8_t* p) const { av_free(p); }
void picture_converter::av_frame_free_::operator()(AVFrame* f) const { av_frame_free(&f); }

picture_converter::picture_converter() : rgb_(av_frame_alloc()) {}
picture_converter::~picture_converter() = default;

bool picture_converter::reserve(int width, int height) {
  if (!rgb_) return false;
  if (buffer_ && width == width_ && height == height_) return true;
  buffer_.reset();
  width_ = height_ = 0;
  if (width <= 0 || height <= 0) return false;
  // Rows are top-down, 3 bytes a pixel, with room for a whole number of 16
  // pixels: swscale's x86 YUV-to-RGB converter writes groups of 8 pixels and
  // leaves the last pixels of a row unconverted when the row has no room for
  // a whole group (a 642-pixel row of exactly 1926 bytes lost 2 pixels).
  const int padded_width = (width + 15) & ~15;
  const int size = av_image_get_buffer_size(AV_PIX_FMT_RGB24, padded_width, height, 1);
  if (size <= 0) return false;
  buffer_.reset(static_cast<std::uint8_t*>(av_malloc(static_cast<std::size_t>(size))));
  if (!buffer_) return false;
  if (av_image_fill_arrays(rgb_->data, rgb_->linesize, buffer_.get(), AV_PIX_FMT_RGB24, padded_width, height, 1) <
      0) {
    buffer_.reset();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

bool picture_converter::exchanges_chroma(int pixel_format) {
  const auto format = static_cast<AVPixelFormat>(pixel_format);
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  if (!d) return false;
  constexpr auto other = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_ALPHA;
  return (d->flags & AV_PIX_FMT_FLAG_PLANAR) && !(d->flags & other) && d->nb_components == 3 &&
         av_pix_fmt_count_planes(format) == 3;
}

picture_converter::outcome picture_converter::convert(const AVFrame& picture,
                                                      std::shared_ptr<const video_frame>& shown) {
  const int w = picture.width;
  const int h = picture.height;
  const auto format = static_cast<AVPixelFormat>(picture.format);
  // The buffer follows the picture: a stream may change its size midway, and
  // converting a larger picture into the first picture's buffer would overrun it.
  if (!reserve(w, h)) return outcome::no_memory;
  const std::unique_ptr<SwsContext, scaler_free> scaler(
      sws_getContext(w, h, format, w, h, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) return outcome::no_conversion;

  const std::uint8_t* planes[AV_NUM_DATA_POINTERS];
  int strides[AV_NUM_DATA_POINTERS];
  for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
    planes[i] = picture.data[i];
    strides[i] = picture.linesize[i];
  }
  // The chroma planes go in exchanged and the RGB24 bytes are later read as
  // blue, green, red; the two exchanges together keep the colours close to
  // the source's. Only formats that have those two planes are exchanged.
  if (exchanges_chroma(format)) {
    std::swap(planes[1], planes[2]);
    std::swap(strides[1], strides[2]);
  }
  sws_scale(scaler.get(), planes, strides, 0, h, rgb_->data, rgb_->linesize);
  shown = std::make_shared<const video_frame>(
      make_video_frame(rgb_->data[0], w, h, static_cast<std::size_t>(rgb_->linesize[0])));
  return outcome::converted;
}
