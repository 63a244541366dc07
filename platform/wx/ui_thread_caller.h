// Runs calls on the UI thread for other threads, through the main loop's own
// thread-safe wake-up at the loop's default priority, the priority of input
// and timers. wx's CallAfter runs in the toolkit's idle handler instead,
// which waits behind every redraw and input event: while a video plays in
// the window, a call could wait for the next timer tick. Owned by a window
// and destroyed on the UI thread; post() may be called from any thread.
#pragma once
#include <functional>
#include <memory>

namespace platform::wx {

class ui_thread_caller {
public:
    ui_thread_caller();
    // Calls posted and not yet run are dropped.
    ~ui_thread_caller();
    ui_thread_caller(const ui_thread_caller&) = delete;
    ui_thread_caller& operator=(const ui_thread_caller&) = delete;

    // Any thread: runs `call` once on the UI thread, at the main loop's next
    // turn (never inside this call, even on the UI thread).
    void post(std::function<void()> call);

private:
    // Read and written on the UI thread only; shared with the queued calls so
    // that a call running after the owner went does nothing.
    std::shared_ptr<bool> alive_;
};

}  // namespace platform::wx
