#include "video/picture_converter.h"

#include <atomic>
#include <cstddef>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Shown pictures kept for reuse.
constexpr std::size_t kPoolSize = 4;

// Rows padded to whole groups of 16 pixels (64 bytes): swscale's x86
// converters work on groups of pixels and leave the last pixels of a row
// unconverted when the row has no room for a whole group.
int padded_stride(int width) {
    return (width + 15) & ~15;
}

// The 32-bit layout of video_frame: 0xAARRGGBB words in the machine's byte
// order, which is what cairo's RGB24 reads (its top byte is ignored).
constexpr AVPixelFormat kShownFormat = AV_PIX_FMT_RGB32;

// The JPEG formats are their plain YUV twins with full range; swscale warns
// about them on every context and wants the range given instead.
AVPixelFormat plain_format(AVPixelFormat format, bool& full_range) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            full_range = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            full_range = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            full_range = true;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            full_range = true;
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            full_range = true;
            return AV_PIX_FMT_YUV411P;
        default:
            return format;
    }
}

// swscale's matrix for the picture's colour space; BT.601 (swscale's and the
// ffmpeg command's default) when the picture names none swscale knows.
int matrix_of(AVColorSpace space) {
    switch (space) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            return SWS_CS_DEFAULT;
    }
}

}  // namespace

void picture_converter::scaler_free::operator()(SwsContext* s) const {
    sws_freeContext(s);
}

picture_converter::picture_converter() = default;
picture_converter::~picture_converter() = default;

std::shared_ptr<video_frame> picture_converter::free_picture(int width, int height) {
    const int stride = padded_stride(width);
    std::shared_ptr<video_frame>* spare = nullptr;
    for (auto& p : pool_) {
        // Held only by the pool: the UI thread has let go of it (its release
        // pairs with this acquire, so its reads are done before we write).
        if (p.use_count() != 1) continue;
        std::atomic_thread_fence(std::memory_order_acquire);
        if (p->width == width && p->height == height) return p;
        spare = &p;
    }
    std::shared_ptr<video_frame> fresh;
    try {
        fresh = std::make_shared<video_frame>();
        fresh->width = width;
        fresh->height = height;
        fresh->stride = stride;
        fresh->pixels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (spare)
        *spare = fresh;
    else if (pool_.size() < kPoolSize)
        pool_.push_back(fresh);
    return fresh;
}

picture_converter::outcome picture_converter::convert(const AVFrame& picture, std::shared_ptr<const video_frame>& shown,
                                                      int width, int height) {
    const int w = picture.width;
    const int h = picture.height;
    if (w <= 0 || h <= 0 || !picture.data[0]) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
        // A hardware picture has no planes here: nothing could convert it.
        if (d && (d->flags & AV_PIX_FMT_FLAG_HWACCEL)) return outcome::no_conversion;
        return outcome::no_memory;
    }
    if (width <= 0 || height <= 0) {
        width = w;
        height = h;
    }
    bool full_range = picture.color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = plain_format(static_cast<AVPixelFormat>(picture.format), full_range);
    const scaler_key key{w, h, format, full_range ? 1 : 0, matrix_of(picture.colorspace), width, height};
    if (!scaler_ || !(key == key_)) {
        scaler_.reset(
            sws_getContext(w, h, format, width, height, kShownFormat, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return outcome::no_conversion;
        key_ = key;
        // YUV in (limited or full range, the picture's matrix), full-range RGB
        // out; formats that are not YUV ignore it.
        const int* coefficients = sws_getCoefficients(key.matrix);
        sws_setColorspaceDetails(scaler_.get(), coefficients, key.full_range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
    }
    const std::shared_ptr<video_frame> out = free_picture(width, height);
    if (!out) return outcome::no_memory;
    std::uint8_t* const planes[4] = {reinterpret_cast<std::uint8_t*>(out->pixels.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {out->stride * 4, 0, 0, 0};
    if (sws_scale(scaler_.get(), picture.data, picture.linesize, 0, h, planes, strides) <= 0)
        return outcome::no_conversion;
    shown = out;
    return outcome::converted;
}
