// Runs the live video: one stream at a time, on one decoding thread. A play()
// replaces the stream that plays: the stream is told to stop, and the thread
// goes on to the newest address once it has; addresses sent in between are
// never opened. stop_all() ends the stream and the thread. Once play() or
// stop_all() has returned, no picture or failure of an earlier stream
// reaches the sink or the report callback.
// Owned by the main window's video surface (or a test); play, stop_all,
// wait_all and the destructor are called on the owner's thread, running() on
// any. The sink and the report callback must outlive the player.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "video/frame_sink.h"
#include "video/stream_decoder.h"

// The decoding thread's name (and so that of the threads FFmpeg starts from
// it), as /proc/<pid>/task/<tid>/comm shows it.
inline constexpr char kDecodingThreadName[] = "lm-video";

class stream_player : private frame_sink {
public:
    stream_player(frame_sink& sink, failure_report report);
    // Stops the stream and waits for the thread: nothing touches the sink or
    // the report callback after this returns.
    ~stream_player();
    stream_player(const stream_player&) = delete;
    stream_player& operator=(const stream_player&) = delete;

    // Plays `url` (the phone's text, handed on unchanged) instead of whatever
    // plays now. Returns at once; a stream that blocks in a network call sees
    // its stop through FFmpeg's interrupt callback.
    void play(const std::string& url);
    // Ends the stream ("stopplay", closing). Returns at once; the thread ends
    // shortly after.
    void stop_all();
    // Waits until the decoding thread has ended (after stop_all()).
    void wait_all();
    // Decoding threads that have not ended yet: 0 or 1.
    std::size_t running() const { return running_.load(); }

private:
    void run();
    // frame_sink, for the stream being decoded: forwards to sink_ only while
    // that stream is still the one asked for.
    void present(std::shared_ptr<const video_frame> frame) override;
    size shown_size() const override { return sink_.shown_size(); }
    void forward_report(const std::string& message);

    frame_sink& sink_;
    const failure_report report_;
    std::mutex mutex_;                    // guards pending_, thread_, worker_alive_, and the hand-overs
    std::optional<std::string> pending_;  // the address to play next
    // Set while the stream being decoded is no longer wanted; cleared (under
    // the mutex) when the thread takes the next address.
    std::atomic<std::uint8_t> stop_{0};
    bool worker_alive_ = false;
    std::thread thread_;
    std::atomic<std::size_t> running_{0};
};
