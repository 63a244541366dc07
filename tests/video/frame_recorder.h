// A frame_sink for tests: keeps the count and the newest picture handed over,
// lets a test wait for pictures, sorts them by colour, and can set a stop
// flag once enough pictures have come. present() runs on decoding threads,
// the rest on the test thread.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "video/frame_sink.h"

class frame_recorder : public frame_sink {
public:
    frame_recorder() = default;
    // Sets `stop` to 1 once `count` pictures have come.
    frame_recorder(std::atomic<std::uint8_t>& stop, std::size_t count) : stop_(&stop), stop_count_(count) {}

    void present(std::shared_ptr<const video_frame> frame) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        const std::uint32_t centre = frame->at(frame->width / 2, frame->height / 2);
        if (red_of(centre) > 200 && green_of(centre) < 110 && blue_of(centre) < 60) ++red_count_;
        newest_ = std::move(frame);
        if (stop_ && count_ >= stop_count_) stop_->store(1);
        changed_.notify_all();
    }

    // Waits until `count` pictures in all have come; false on time-out.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return count_ >= count; });
    }
    std::size_t count() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    // Pictures whose centre is red.
    std::size_t red_count() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return red_count_;
    }
    std::shared_ptr<const video_frame> newest() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return newest_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t count_ = 0;
    std::size_t red_count_ = 0;
    std::shared_ptr<const video_frame> newest_;
    std::atomic<std::uint8_t>* stop_ = nullptr;
    std::size_t stop_count_ = 0;
};
