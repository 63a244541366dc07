// Runs the decoding threads of the live video: each play() starts one more
// thread on its own copy of the address; stop_all() sets the stop-video flag
// of every thread running at that moment, and the destructor waits for them.
// Owned by the main window's video surface (or a test); play, stop_all,
// wait_all and the destructor are called on the owner's thread, running() on
// any. The sink and the report callback must outlive the player.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "video/frame_sink.h"
#include "video/stream_decoder.h"

class stream_player {
 public:
  stream_player(frame_sink& sink, failure_report report);
  // Stops every thread and waits for it: nothing touches the sink or the
  // report callback after this returns.
  ~stream_player();
  stream_player(const stream_player&) = delete;
  stream_player& operator=(const stream_player&) = delete;

  // Starts a further decoding thread for `url`; running threads go on.
  void play(const std::string& url);
  // Ends every running thread ("stopplay", closing). Returns at once: the
  // threads see the flag at their next packet, or inside a blocking network
  // call through FFmpeg's interrupt callback. A play() after it is not
  // affected.
  void stop_all();
  // Waits until every thread started so far has ended.
  void wait_all();
  // Threads that have not ended yet.
  std::size_t running() const { return running_.load(); }

 private:
  // Each thread has its own stop-video flag, so that a play() right after a
  // stop_all() cannot revive a stream that has not seen its flag yet.
  struct decoding_thread {
    std::atomic<std::uint8_t> stop{0};
    std::atomic<bool> ended{false};
    std::thread thread;
  };

  void join_ended();

  frame_sink& sink_;
  const failure_report report_;
  std::mutex mutex_;  // guards threads_
  std::list<std::unique_ptr<decoding_thread>> threads_;
  std::atomic<std::size_t> running_{0};
};
