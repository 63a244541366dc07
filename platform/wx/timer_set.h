// Window timers by id with the semantics of SetTimer/KillTimer: setting an id
// that runs restarts it with the new period; a timer repeats until killed;
// killing an unknown id does nothing. Timers fire on the UI thread's event
// loop (also inside modal loops) and call the owner's handler with the id.
// Owned by the window that uses it; UI thread only.
#pragma once
#include <functional>
#include <map>
#include <memory>

class wxTimer;

namespace platform::wx {

class timer_set {
public:
    explicit timer_set(std::function<void(int id)> on_timer);
    ~timer_set();
    timer_set(const timer_set&) = delete;
    timer_set& operator=(const timer_set&) = delete;

    void set(int id, unsigned period_ms);
    void kill(int id);
    void kill_all();
    bool running(int id) const;

private:
    class id_timer;
    std::function<void(int)> on_timer_;
    std::map<int, std::unique_ptr<id_timer>> timers_;
};

}  // namespace platform::wx
