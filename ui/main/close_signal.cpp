#include "ui/main/close_signal.h"

#include <signal.h>

#include <atomic>

namespace {

// Lock-free, so the handler may set it (async-signal-safe).
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void on_signal(int sig) {
    if (requested.exchange(true)) {
        // Still not taken: the window does not answer. signal() and raise()
        // are async-signal-safe.
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

}  // namespace

void close_signal::install() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

void close_signal::restore_default() {
    for (int sig : kSignals) signal(sig, SIG_DFL);
}

bool close_signal::take() {
    return requested.exchange(false);
}
