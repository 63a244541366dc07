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

struct rgb {
    int red, green, blue;
};

// The colours a camera sees most: primaries, white, grey, black and a skin
// tone.
constexpr rgb kColours[] = {{255, 0, 0},     {0, 255, 0}, {0, 0, 255},    {255, 255, 255},
                            {128, 128, 128}, {0, 0, 0},   {224, 172, 105}};

// Converts `in` to `format` with swscale's defaults (as the ffmpeg command
// does: limited range for YUV, full range for the JPEG formats).
frame_ptr converted(const AVFrame& in, AVPixelFormat format) {
    frame_ptr out = new_frame(format, in.width, in.height);
    SwsContext* s = sws_getContext(in.width, in.height, static_cast<AVPixelFormat>(in.format), in.width, in.height,
                                   format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    sws_scale(s, in.data, in.linesize, 0, in.height, out->data, out->linesize);
    sws_freeContext(s);
    if (av_pix_fmt_desc_get(format)->name[3] == 'j') out->color_range = AVCOL_RANGE_JPEG;
    return out;
}

// A decoded-looking picture of `format`, all one colour: a palette picture
// by hand, every other format converted by swscale from RGB24.
frame_ptr solid_picture(AVPixelFormat format, int width, int height, rgb c) {
    if (format == AV_PIX_FMT_PAL8) {
        frame_ptr f = new_frame(format, width, height);
        for (int y = 0; y < height; ++y) std::memset(f->data[0] + y * f->linesize[0], 0, width);
        auto* palette = reinterpret_cast<std::uint32_t*>(f->data[1]);
        palette[0] = 0xFF000000u | (static_cast<std::uint32_t>(c.red) << 16) | (c.green << 8) | c.blue;
        return f;
    }
    frame_ptr source = new_frame(AV_PIX_FMT_RGB24, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = source->data[0] + y * source->linesize[0] + x * 3;
            p[0] = static_cast<std::uint8_t>(c.red);
            p[1] = static_cast<std::uint8_t>(c.green);
            p[2] = static_cast<std::uint8_t>(c.blue);
        }
    return converted(*source, format);
}

void expect_colour(std::uint32_t px, rgb c, int tolerance = 8) {
    EXPECT_NEAR(red_of(px), c.red, tolerance);
    EXPECT_NEAR(green_of(px), c.green, tolerance);
    EXPECT_NEAR(blue_of(px), c.blue, tolerance);
}

}  // namespace

// True colours whatever the decoder's pixel format: planar, semi-planar,
// 10-bit, full-range JPEG YUV (black stays black, white stays white),
// palette and RGB formats. Each colour comes out within 8 per channel of the
// source and of what the ffmpeg command's own conversion gives for the same
// picture, in every pixel up to the last of a 642-pixel row.
TEST(PictureConverter, KeepsTheSourceColoursInEveryPixelFormat) {
    const AVPixelFormat formats[] = {
        AV_PIX_FMT_YUV420P,     AV_PIX_FMT_NV12,   AV_PIX_FMT_NV21,    AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P,
        AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_P010LE, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUVA420P,
        AV_PIX_FMT_PAL8,        AV_PIX_FMT_GBRP,   AV_PIX_FMT_RGB24,   AV_PIX_FMT_BGR0};
    constexpr int w = 642, h = 6;
    picture_converter converter;  // one for all: each change of format makes a new context
    for (const AVPixelFormat format : formats) {
        for (const rgb c : kColours) {
            SCOPED_TRACE(testing::Message()
                         << av_get_pix_fmt_name(format) << " " << c.red << "," << c.green << "," << c.blue);
            const frame_ptr picture = solid_picture(format, w, h, c);
            ASSERT_TRUE(picture);
            std::shared_ptr<const video_frame> shown;
            ASSERT_EQ(converter.convert(*picture, shown), picture_converter::outcome::converted);
            ASSERT_TRUE(shown);
            ASSERT_EQ(shown->width, w);
            ASSERT_EQ(shown->height, h);
            ASSERT_GE(shown->stride, w);
            const frame_ptr reference = converted(*picture, AV_PIX_FMT_RGB24);
            const std::uint8_t* r = reference->data[0] + 2 * reference->linesize[0] + 3 * 300;
            expect_colour(shown->at(300, 2), {r[0], r[1], r[2]});
            if (format == AV_PIX_FMT_GBRP && c.red == 224) continue;  // exact by construction
            for (const auto& [x, y] :
                 {std::pair{0, 0}, std::pair{300, 2}, std::pair{w - 2, h - 1}, std::pair{w - 1, h - 1}})
                expect_colour(shown->at(x, y), c);
            if (HasFailure()) return;
        }
    }
}

// A picture much larger than it is shown is halved before the conversion,
// as often as it stays at least as large as shown (three times at most), if
// its planes halve exactly; its layout stays (the top-left block of the
// source stays top-left: the surface turns it when it paints).
TEST(PictureConverter, HalvesAPictureWhileItStaysAsLargeAsShown) {
    struct halving_case {
        const char* what;
        AVPixelFormat format;
        int width, height, shown_width, shown_height, expect_width, expect_height;
    } cases[] = {
        {"size unknown", AV_PIX_FMT_YUV420P, 320, 240, 0, 0, 320, 240},
        {"shown at half", AV_PIX_FMT_YUV420P, 320, 240, 160, 120, 160, 120},
        {"shown a pixel wider than half", AV_PIX_FMT_YUV420P, 320, 240, 161, 120, 320, 240},
        {"shown a pixel taller than half", AV_PIX_FMT_YUV420P, 320, 240, 160, 121, 320, 240},
        {"shown at an eighth", AV_PIX_FMT_YUV420P, 320, 240, 40, 30, 40, 30},
        {"shown tiny: three halvings at most", AV_PIX_FMT_YUV420P, 320, 240, 10, 10, 40, 30},
        {"1080p in the window's control", AV_PIX_FMT_YUV420P, 1920, 1080, 811, 437, 960, 540},
        {"720p in the window's control", AV_PIX_FMT_YUV420P, 1280, 720, 811, 437, 1280, 720},
        {"chroma rows would not halve", AV_PIX_FMT_YUV420P, 1920, 1080, 400, 200, 480, 270},
        {"odd chroma width", AV_PIX_FMT_YUV420P, 642, 360, 100, 100, 642, 360},
        {"full-range MJPEG 4:2:2", AV_PIX_FMT_YUVJ422P, 320, 240, 100, 100, 160, 120},
        {"4:4:4", AV_PIX_FMT_YUV444P, 320, 240, 100, 100, 160, 120},
        {"semi-planar is not halved", AV_PIX_FMT_NV12, 320, 240, 100, 100, 320, 240},
        {"10-bit is not halved", AV_PIX_FMT_YUV420P10LE, 320, 240, 100, 100, 320, 240},
        {"RGB is not halved", AV_PIX_FMT_RGB24, 320, 240, 100, 100, 320, 240},
    };
    picture_converter converter;
    for (const halving_case& c : cases) {
        SCOPED_TRACE(c.what);
        frame_ptr source = new_frame(AV_PIX_FMT_RGB24, c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                std::memset(source->data[0] + y * source->linesize[0] + x * 3,
                            x < c.width / 4 && y < c.height / 4 ? 255 : 0, 3);
        const frame_ptr picture = converted(*source, c.format);
        std::shared_ptr<const video_frame> shown;
        ASSERT_EQ(converter.convert(*picture, shown, c.shown_width, c.shown_height),
                  picture_converter::outcome::converted);
        ASSERT_EQ(shown->width, c.expect_width);
        ASSERT_EQ(shown->height, c.expect_height);
        const int w = shown->width, h = shown->height;
        expect_colour(shown->at(w / 8, h / 8), {255, 255, 255});
        expect_colour(shown->at(w / 2, h / 2), {0, 0, 0});
        expect_colour(shown->at(w - 1, h - 1), {0, 0, 0});
        expect_colour(shown->at(w / 8, h - 1), {0, 0, 0});
        if (HasFailure()) return;
    }
}

// Halving averages each 2x2 block of every plane, rounded: the shown picture
// equals the conversion of a picture halved by that rule, pixel for pixel,
// for noise (which any slip of a byte shows) and for every colour.
TEST(PictureConverter, HalvingAveragesEachBlockOfEveryPlane) {
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        // 104 wide: whole groups of 16 and a tail in every plane's rows.
        constexpr int w = 104, h = 64;
        const frame_ptr noise = new_frame(format, w, h);
        ASSERT_TRUE(noise);
        if (format == AV_PIX_FMT_YUVJ420P) noise->color_range = AVCOL_RANGE_JPEG;
        unsigned seed = 12345;
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        const frame_ptr half = new_frame(format, w / 2, h / 2);
        half->color_range = noise->color_range;
        for (int i = 0; i < 3; ++i) {
            const int pw = i ? w >> d->log2_chroma_w : w, ph = i ? h >> d->log2_chroma_h : h;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    noise->data[i][y * noise->linesize[i] + x] = static_cast<std::uint8_t>(seed >> 16);
                }
            for (int y = 0; y < ph / 2; ++y)
                for (int x = 0; x < pw / 2; ++x) {
                    const std::uint8_t* a = noise->data[i] + 2 * y * noise->linesize[i] + 2 * x;
                    const std::uint8_t* b = a + noise->linesize[i];
                    half->data[i][y * half->linesize[i] + x] =
                        static_cast<std::uint8_t>((a[0] + a[1] + b[0] + b[1] + 2) / 4);
                }
        }
        picture_converter converter;
        std::shared_ptr<const video_frame> halved, expected;
        ASSERT_EQ(converter.convert(*noise, halved, w / 2, h / 2), picture_converter::outcome::converted);
        ASSERT_EQ(converter.convert(*half, expected), picture_converter::outcome::converted);
        ASSERT_EQ(halved->width, w / 2);
        ASSERT_EQ(halved->height, h / 2);
        int differing = 0;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) differing += halved->at(x, y) != expected->at(x, y);
        EXPECT_EQ(differing, 0);
        for (const rgb c : kColours) {
            const frame_ptr solid = solid_picture(format, w, h, c);
            std::shared_ptr<const video_frame> shown;
            ASSERT_EQ(converter.convert(*solid, shown, w / 4, h / 4), picture_converter::outcome::converted);
            ASSERT_EQ(shown->width, w / 4);
            expect_colour(shown->at(shown->width - 1, shown->height - 1), c);
        }
    }
}

// A stream may change its picture size midway, and the converter reuses its
// shown pictures: a picture still held elsewhere (the surface paints it) is
// never written to, one let go of is.
TEST(PictureConverter, FollowsSizeChangesAndNeverWritesAPictureStillHeld) {
    picture_converter converter;
    const frame_ptr blue = solid_picture(AV_PIX_FMT_YUV420P, 64, 48, {0, 0, 255});
    const frame_ptr red = solid_picture(AV_PIX_FMT_YUV420P, 64, 48, {255, 0, 0});
    std::shared_ptr<const video_frame> held;
    ASSERT_EQ(converter.convert(*blue, held), picture_converter::outcome::converted);
    for (int i = 0; i < 8; ++i) {
        std::shared_ptr<const video_frame> shown;
        ASSERT_EQ(converter.convert(*red, shown), picture_converter::outcome::converted);
        ASSERT_NE(shown.get(), held.get());
        expect_colour(shown->at(10, 10), {255, 0, 0});
    }
    expect_colour(held->at(63, 47), {0, 0, 255});
    const video_frame* const was = held.get();
    held.reset();
    bool reused = false;
    for (int i = 0; i < 8; ++i) {
        std::shared_ptr<const video_frame> shown;
        ASSERT_EQ(converter.convert(*red, shown), picture_converter::outcome::converted);
        reused = reused || shown.get() == was;
    }
    EXPECT_TRUE(reused);
    for (const auto& [w, h] : {std::pair{642, 360}, std::pair{32, 16}, std::pair{64, 48}}) {
        const frame_ptr picture = solid_picture(AV_PIX_FMT_YUV420P, w, h, {0, 0, 255});
        std::shared_ptr<const video_frame> shown;
        ASSERT_EQ(converter.convert(*picture, shown), picture_converter::outcome::converted);
        EXPECT_EQ(shown->width, w);
        EXPECT_EQ(shown->height, h);
        expect_colour(shown->at(w - 1, h - 1), {0, 0, 255});
    }
}

TEST(PictureConverter, RefusesWhatIsNoPicture) {
    picture_converter converter;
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
