#include "video/stream_player.h"

#include <pthread.h>

#include <system_error>
#include <utility>

stream_player::stream_player(frame_sink& sink, failure_report report) : sink_(sink), report_(std::move(report)) {}

stream_player::~stream_player() {
    stop_all();
    wait_all();
}

void stream_player::play(const std::string& url) {
    std::thread ended;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = url;
        stop_.store(1, std::memory_order_release);
        if (worker_alive_) return;   // the thread takes the address once its stream has stopped
        ended = std::move(thread_);  // ended or about to: it cleared worker_alive_ as its last step
        worker_alive_ = true;
        running_.fetch_add(1);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had (the process is at its limit): this play command
            // plays nothing, and the window goes on.
            worker_alive_ = false;
            pending_.reset();
            running_.fetch_sub(1);
        }
    }
    if (ended.joinable()) ended.join();
}

void stream_player::stop_all() {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_.reset();
    stop_.store(1, std::memory_order_release);
}

void stream_player::wait_all() {
    std::thread worker;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        worker = std::move(thread_);
    }
    if (worker.joinable()) worker.join();
}

void stream_player::run() {
    // Named, so that it can be told apart in /proc and in a profiler; threads
    // FFmpeg starts from it inherit the name.
    pthread_setname_np(pthread_self(), kDecodingThreadName);
    for (;;) {
        std::string address;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!pending_) {
                worker_alive_ = false;
                running_.fetch_sub(1);
                return;
            }
            address = std::move(*pending_);
            pending_.reset();
            stop_.store(0, std::memory_order_release);
        }
        decode_stream(address, stop_, *this, [this](const std::string& m) { forward_report(m); });
    }
}

// The check and the hand-over happen under the mutex that play() and
// stop_all() take, so a picture is either handed over before they return or
// not at all.
void stream_player::present(std::shared_ptr<const video_frame> frame) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.load(std::memory_order_relaxed) != 0) return;
    sink_.present(std::move(frame));
}

void stream_player::forward_report(const std::string& message) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.load(std::memory_order_relaxed) != 0) return;
    report_(message);
}
