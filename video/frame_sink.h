// Where a decoding thread hands its finished pictures. Implemented by the
// video surface (which keeps only the newest) and by tests. present() is
// called on the decoding thread; it must return quickly and must not touch a
// window directly.
#pragma once
#include <memory>

#include "video/video_frame.h"

class frame_sink {
public:
    struct size {
        int width = 0, height = 0;
    };

    virtual ~frame_sink() = default;
    virtual void present(std::shared_ptr<const video_frame> frame) = 0;
    // The size, in pixels, the sink paints pictures at, so that the converter
    // need not convert far more pixels than are shown; {0, 0} (the default)
    // when unknown. Called on the decoding thread before each picture.
    virtual size shown_size() const { return {}; }
};
