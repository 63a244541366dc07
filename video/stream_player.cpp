#include "video/stream_player.h"

#include <system_error>
#include <utility>

stream_player::stream_player(frame_sink& sink, failure_report report) : sink_(sink), report_(std::move(report)) {}

stream_player::~stream_player() {
  stop_all();
  wait_all();
}

void stream_player::play(const std::string& url) {
  join_ended();
  auto t = std::make_unique<decoding_thread>();
  decoding_thread* self = t.get();
  running_.fetch_add(1);
  // The thread works on its own copy of the address, so a later play with
  // another address cannot change it underneath.
  try {
    self->thread = std::thread([this, self, address = std::string(url)] {
      decode_stream(address, self->stop, sink_, report_);
      self->ended.store(true);
      running_.fetch_sub(1);
    });
  } catch (const std::system_error&) {
    // No thread to be had (the process is at its limit): this play command
    // plays nothing, and the window goes on.
    running_.fetch_sub(1);
    return;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  threads_.push_back(std::move(t));
}

void stream_player::stop_all() {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& t : threads_) t->stop.store(1, std::memory_order_release);
}

void stream_player::wait_all() {
  std::list<std::unique_ptr<decoding_thread>> all;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    all.swap(threads_);
  }
  for (auto& t : all)
    if (t->thread.joinable()) t->thread.join();
}

void stream_player::join_ended() {
  std::list<std::unique_ptr<decoding_thread>> ended;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = threads_.begin(); it != threads_.end();) {
      if ((*it)->ended.load()) ended.splice(ended.end(), threads_, it++);
      else ++it;
    }
  }
  for (auto& t : ended) t->thread.join();
}
