// Test support for the command listener: phones as real TCP clients on
// loopback, the reports the listener posted to the window adapter, and a
// fixture that runs the real listener procedure on a SimpleThread. Used from
// the test thread only.
#pragma once

#include "core/simple_thread.h"
#include "remote/command_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace command_test {

using namespace std::chrono_literals;

// Generous bound for every "eventually" check.
inline constexpr auto eventually = 20s;

// A port nobody listens on right now.
unsigned short free_port();

// A phone: one TCP connection to the listener on loopback.
class phone {
public:
    // Connects, retrying until the listener is up.
    explicit phone(unsigned short port);
    ~phone();
    phone(const phone&) = delete;
    phone& operator=(const phone&) = delete;

    bool connected() const { return fd_ >= 0; }

    // Sends every byte (a failed send fails the calling test).
    void send_all(const std::string& bytes);
    void send_all(const char* bytes, std::size_t size);

    // Waits until the listener has read everything sent so far, so that the
    // next send arrives as a batch of its own.
    bool wait_read_by_server() const;

    // Ends this side's sending and reads until the listener closes its end:
    // once it has, every batch has been handled. Returns the number of bytes
    // received (the listener never sends any), or -1 when it did not close.
    long finish();

    // True when the listener has closed this connection: recv gives end of
    // stream without our side having shut down.
    bool closed_by_listener();

    // The listener's end of this connection as /proc/net/tcp writes it:
    // local and remote address columns.
    std::string server_local() const;
    std::string server_remote() const;

private:
    int fd_ = -1;
};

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
