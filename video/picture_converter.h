// Turns decoded FFmpeg pictures into shown pictures (video_frame) in one
// swscale pass, straight into the 32-bit rows the video surface paints,
// at the picture's own size or scaled. The conversion context is kept
// while the picture's size, pixel format, range and colour matrix stay the
// same, and the shown pictures are reused once nobody else holds them.
// Owned by one decoding procedure and used on its thread only.
#pragma once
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

    // Converts `picture` into `shown`, `width` x `height` pixels (the
    // picture's own size when either is 0 or less). Colours follow the
    // picture's own range (limited, or full as MJPEG cameras send) and colour
    // matrix (BT.601 unless the picture names another). `picture` is read only.
    outcome convert(const AVFrame& picture, std::shared_ptr<const video_frame>& shown, int width = 0, int height = 0);

private:
    struct scaler_free {
        void operator()(SwsContext* s) const;
    };
    // What a conversion context was made for.
    struct scaler_key {
        int source_width = 0, source_height = 0, source_format = -1, full_range = 0, matrix = 0;
        int width = 0, height = 0;
        bool operator==(const scaler_key&) const = default;
    };

    // A shown picture of that size that nobody else holds, or a new one.
    std::shared_ptr<video_frame> free_picture(int width, int height);

    std::unique_ptr<SwsContext, scaler_free> scaler_;
    scaler_key key_;
    // The pictures handed out lately: the surface holds at most the newest and
    // the one it paints, so a few serve a whole stream.
    std::vector<std::shared_ptr<video_frame>> pool_;
};
