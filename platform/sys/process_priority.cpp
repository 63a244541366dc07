#include "platform/sys/process_priority.h"

#include <sys/resource.h>

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

std::atomic<bool> g_raised{false};
std::atomic<int> g_normal{0};

int current_nice() {
    // -1 is a valid nice value: only errno tells a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}

}  // namespace

bool raise_priority(int nice) {
    if (!g_raised.exchange(true)) g_normal.store(current_nice());
    return ::setpriority(PRIO_PROCESS, 0, nice) == 0;
}

int normal_priority() {
    return g_raised.load() ? g_normal.load() : current_nice();
}

}  // namespace platform
