// Where a decoding thread hands its finished pictures. Implemented by the
// video surface (which keeps only the newest) and by tests. present() is
// called on the decoding thread; it must return quickly and must not touch a
// window directly.
#pragma once
#include <memory>

#include "video/video_frame.h"

class frame_sink {
public:
    virtual ~frame_sink() = default;
    virtual void present(std::shared_ptr<const video_frame> frame) = 0;
};
