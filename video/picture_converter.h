// Turns decoded FFmpeg pictures into shown pictures (video_frame) in one
// swscale pass, straight into the 32-bit rows the video surface paints. A
// picture much larger than it is shown is first halved (see convert). The
// conversion context is kept while the picture's size, pixel format, range
// and colour matrix stay the same, and the shown pictures are reused once
// nobody else holds them.
// Owned by one decoding procedure and used on its thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "video/video_frame.h"

struct AVFrame;
struct SwsContext;

class picture_converter {
public:
    enum class outcome { converted, no_memory, no_conversion };

    picture_converter();
    ~picture_converter();
    picture_converter(const picture_converter&) = delete;
    picture_converter& operator=(const picture_converter&) = delete;

    // Converts `picture` into `shown`. Colours follow the picture's own range
    // (limited, or full as MJPEG cameras send) and colour matrix (BT.601
    // unless the picture names another). `picture` is read only.
    // `shown_width` x `shown_height` is the size the picture is painted at
    // (0: unknown). While the picture stays at least that large when halved,
    // it is halved (each 2x2 block of every plane averaged) before the
    // conversion, which then has a quarter of the pixels to convert and the
    // paint a quarter to read; the paint stretches the rest of the way. Only
    // 8-bit planar YUV whose planes halve exactly is halved (what H.264
    // cameras and MJPEG send); other pictures keep their own size.
    outcome convert(const AVFrame& picture, std::shared_ptr<const video_frame>& shown, int shown_width = 0,
                    int shown_height = 0);

private:
    struct scaler_free {
        void operator()(SwsContext* s) const;
    };
    // What a conversion context was made for.
    struct scaler_key {
        int width = 0, height = 0, format = -1, full_range = 0, matrix = 0;
        bool operator==(const scaler_key&) const = default;
    };
    // Planes of a picture as swscale reads them.
    struct planes {
        const std::uint8_t* data[4] = {};
        int stride[4] = {};
        int width = 0, height = 0;
    };

    // A shown picture of that size that nobody else holds, or a new one.
    std::shared_ptr<video_frame> free_picture(int width, int height);
    // `in` halved `times` times into the converter's own buffers.
    planes halved(planes in, int format, int times);

    std::unique_ptr<SwsContext, scaler_free> scaler_;
    scaler_key key_;
    // The pictures handed out lately: the surface holds at most the newest and
    // the one it paints, so a few serve a whole stream.
    std::vector<std::shared_ptr<video_frame>> pool_;
    // The halved planes, two buffers used in turn when a picture is halved
    // more than once.
    std::vector<std::uint8_t> halves_[2];
};
