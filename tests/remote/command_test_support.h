// Test support for the command listener: phones as real TCP clients on
// loopback, the reports the listener posted to the window adapter, and a
// fixture that runs the real listener procedure on a SimpleThread. Used from
// the test thread only.
#pragma once

#include "core/simple_thread.h"
#include "remote/command_server.h"
#include "tests/support/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace command_test {

using namespace std::chrono_literals;

// Generous bound for every "eventually" check.
inline constexpr auto eventually = 20s;

using test_support::free_port;
using test_support::phone;

// Waits until the listener has read everything `p` sent so far, so that the
// next send arrives as a batch of its own.
bool wait_read_by_server(const phone& p);

// Waits until the listener has read everything sent so far on every one of
// `phones`: the receive queues of their server ends (from /proc/net/tcp) are
// empty. Reads the table once per pass, every `poll`.
bool wait_read_by_server_of(const std::vector<const phone*>& phones, std::chrono::milliseconds poll = 5ms);

// One report taken from the window adapter.
struct report {
    int id;
    std::string play_url;  // "" and has_url false when the record has none
    bool has_url;
    bool operator==(const report&) const = default;
    bool operator<(const report& o) const;
};
std::ostream& operator<<(std::ostream& os, const report& r);

report plain(int id);
report play(std::string url);

// Takes every queued report from the window adapter, oldest first.
std::vector<report> drain_adapter();

// Open file descriptors of this process.
int open_fd_count();
// Resident set size of this process in KiB (VmRSS).
long resident_kib();

// Runs the real listener procedure on a SimpleThread on a free port.
class command_server_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    unsigned short port_ = 0;
    SimpleThread listener_{command_server_proc, nullptr, SimpleThread::kDefaultWaitMs};
};

}  // namespace command_test
