#include "platform/wx/timer_set.h"

#include <wx/timer.h>

namespace platform::wx {

// One wx timer per id; it is stopped, never deleted, while it may be firing,
// so a handler can kill or restart its own timer.
class timer_set::id_timer : public wxTimer {
public:
    id_timer(timer_set& owner, int id) : owner_(owner), id_(id) {}
    void Notify() override { owner_.on_timer_(id_); }

private:
    timer_set& owner_;
    int id_;
};

timer_set::timer_set(std::function<void(int)> on_timer) : on_timer_(std::move(on_timer)) {}

timer_set::~timer_set() {
    kill_all();
}

void timer_set::set(int id, unsigned period_ms) {
    auto& t = timers_[id];
    if (!t) t = std::make_unique<id_timer>(*this, id);
    // wxTimer::Start on a running timer restarts it with the new period.
    t->Start(static_cast<int>(period_ms == 0 ? 1 : period_ms), wxTIMER_CONTINUOUS);
}

void timer_set::kill(int id) {
    if (auto it = timers_.find(id); it != timers_.end()) it->second->Stop();
}

void timer_set::kill_all() {
    for (auto& [id, t] : timers_) t->Stop();
}

bool timer_set::running(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->IsRunning();
}

}  // namespace platform::wx
