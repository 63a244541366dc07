#include "video/picture_converter.h"

#include <atomic>
#include <cstddef>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Halving stops here: beyond it the paint's own stretch is cheap anyway.
constexpr int kMostHalvings = 3;

// Rows of the halved planes start 64 bytes apart, as the decoder's own do.
int padded_row(int width) {
    return (width + 63) & ~63;
}

// The 3-plane, 8-bit YUV formats whose planes can be halved on their own
// (not semi-planar, not RGB, no alpha, no palette).
bool halvable_format(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || d->nb_components != 3) return false;
    constexpr auto kOther = AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                            AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_BE |
                            AV_PIX_FMT_FLAG_FLOAT;
    if (!(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & kOther)) return false;
    for (int i = 0; i < 3; ++i)
        if (d->comp[i].plane != i || d->comp[i].depth != 8 || d->comp[i].step != 1 || d->comp[i].shift != 0)
            return false;
    return true;
}

// Whether every plane of a `width` x `height` picture halves exactly: the
// chroma planes' sizes must be even too.
bool halves_exactly(AVPixelFormat format, int width, int height) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return width % (2 << d->log2_chroma_w) == 0 && height % (2 << d->log2_chroma_h) == 0;
}

// One output row of a halved plane: each byte the rounded mean of a 2x2
// block of rows `a` and `b`. `width` is the output's.
void halve_row(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, int width) {
    int x = 0;
#if defined(__SSE2__)
    // 16 output bytes a step: the pairs of each row summed as 16-bit lanes
    // (low byte + high byte), the two rows added, +2, >>2, packed back.
    const __m128i low_bytes = _mm_set1_epi16(0x00FF);
    const __m128i two = _mm_set1_epi16(2);
    const auto sums = [&](const std::uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_add_epi16(_mm_and_si128(v, low_bytes), _mm_srli_epi16(v, 8));
    };
    for (; x + 16 <= width; x += 16) {
        const std::uint8_t* pa = a + 2 * x;
        const std::uint8_t* pb = b + 2 * x;
        const __m128i first = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sums(pa), sums(pb)), two), 2);
        const __m128i second = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sums(pa + 16), sums(pb + 16)), two), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < width; ++x)
        out[x] = static_cast<std::uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
}

}  // namespace

picture_converter::planes picture_converter::halved(planes in, int format, int times) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    for (int step = 0; step < times; ++step) {
        planes out;
        out.width = in.width / 2;
        out.height = in.height / 2;
        int widths[3], heights[3];
        std::size_t offsets[3], size = 0;
        for (int i = 0; i < 3; ++i) {
            widths[i] = i == 0 ? out.width : out.width >> d->log2_chroma_w;
            heights[i] = i == 0 ? out.height : out.height >> d->log2_chroma_h;
            out.stride[i] = padded_row(widths[i]);
            offsets[i] = size;
            size += static_cast<std::size_t>(out.stride[i]) * static_cast<std::size_t>(heights[i]);
        }
        // 64 spare bytes: the planes start on a 64-byte boundary.
        std::vector<std::uint8_t>& buffer = halves_[step % 2];
        if (buffer.size() < size + 64) buffer.resize(size + 64);
        const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
        std::uint8_t* const start = buffer.data() + ((64 - base % 64) % 64);
        for (int i = 0; i < 3; ++i) {
            std::uint8_t* const plane = start + offsets[i];
            for (int y = 0; y < heights[i]; ++y) {
                const std::uint8_t* a = in.data[i] + static_cast<std::ptrdiff_t>(2 * y) * in.stride[i];
                halve_row(a, a + in.stride[i], plane + static_cast<std::ptrdiff_t>(y) * out.stride[i], widths[i]);
            }
            out.data[i] = plane;
        }
        in = out;
    }
    return in;
}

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
                                                      int shown_width, int shown_height) {
    const int w = picture.width;
    const int h = picture.height;
    if (w <= 0 || h <= 0 || !picture.data[0]) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
        // A hardware picture has no planes here: nothing could convert it.
        if (d && (d->flags & AV_PIX_FMT_FLAG_HWACCEL)) return outcome::no_conversion;
        return outcome::no_memory;
    }
    bool full_range = picture.color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = plain_format(static_cast<AVPixelFormat>(picture.format), full_range);

    planes source;
    for (int i = 0; i < 4; ++i) {
        source.data[i] = picture.data[i];
        source.stride[i] = picture.linesize[i];
    }
    source.width = w;
    source.height = h;
    int halvings = 0;
    if (shown_width > 0 && shown_height > 0 && halvable_format(format)) {
        while (halvings < kMostHalvings && (w >> (halvings + 1)) >= shown_width &&
               (h >> (halvings + 1)) >= shown_height && halves_exactly(format, w >> halvings, h >> halvings))
            ++halvings;
    }
    try {
        if (halvings > 0) source = halved(source, format, halvings);
    } catch (const std::bad_alloc&) {
        return outcome::no_memory;
    }

    const scaler_key key{source.width, source.height, format, full_range ? 1 : 0, matrix_of(picture.colorspace)};
    if (!scaler_ || !(key == key_)) {
        scaler_.reset(sws_getContext(key.width, key.height, format, key.width, key.height, kShownFormat, SWS_BILINEAR,
                                     nullptr, nullptr, nullptr));
        if (!scaler_) return outcome::no_conversion;
        key_ = key;
        // YUV in (limited or full range, the picture's matrix), full-range RGB
        // out; formats that are not YUV ignore it.
        const int* coefficients = sws_getCoefficients(key.matrix);
        sws_setColorspaceDetails(scaler_.get(), coefficients, key.full_range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
    }
    const std::shared_ptr<video_frame> out = free_picture(source.width, source.height);
    if (!out) return outcome::no_memory;
    std::uint8_t* const planes_out[4] = {reinterpret_cast<std::uint8_t*>(out->pixels.data()), nullptr, nullptr,
                                         nullptr};
    const int strides_out[4] = {out->stride * 4, 0, 0, 0};
    if (sws_scale(scaler_.get(), source.data, source.stride, 0, source.height, planes_out, strides_out) <= 0)
        return outcome::no_conversion;
    shown = out;
    return outcome::converted;
}
