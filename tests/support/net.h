// Loopback networking for tests and benchmarks: a free port, a port held by
// "another program", and the phone,
// one TCP connection to 127.0.0.1 that sends command words. A phone is used
// by one thread at a time.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace test_support {

// A TCP port on 127.0.0.1 that nobody listens on right now (0 on failure).
unsigned short free_port();

// A port another program holds: a socket listening on every IPv4 address
// on a free port, until this object goes. port() is 0 when it could not
// listen.
class taken_port {
public:
    taken_port();
    ~taken_port();
    taken_port(const taken_port&) = delete;
    taken_port& operator=(const taken_port&) = delete;

    unsigned short port() const { return port_; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

class phone {
public:
    // Connects to 127.0.0.1:port, retrying until something listens or
    // `timeout` has passed (connected() tells). Nagle's delay is off, and a
    // read waits at most 20 s, so a peer that never answers fails a test
    // instead of hanging it.
    explicit phone(unsigned short port, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ~phone();
    phone(const phone&) = delete;
    phone& operator=(const phone&) = delete;

    bool connected() const { return fd_ >= 0; }

    // Sends every byte; false when the connection failed.
    [[nodiscard]] bool send_all(const std::string& bytes) { return send_all(bytes.data(), bytes.size()); }
    [[nodiscard]] bool send_all(const char* bytes, std::size_t size);
    // Sends one word, then pauses for `gap`, longer than the command
    // listener's 500 ms poll, so that each word arrives as a batch of its own.
    bool send_word(const std::string& word, std::chrono::milliseconds gap = std::chrono::milliseconds(700));

    // Ends this side's sending and reads until the peer closes its end.
    // Returns the number of bytes received, or -1 when it did not close.
    long finish();
    // Reads, without shutting our side, until the peer closes its end (an
    // HTTP server after a "Connection: close" answer): what was received.
    std::string receive_until_closed();
    // True when the peer has closed the connection: a read gives end of
    // stream without our side having shut down.
    bool closed_by_peer();

    // The two ends as /proc/net/tcp writes them ("0100007F:04D2"): the
    // peer's (the server's local address) and ours (its remote address).
    std::string peer_address() const;
    std::string own_address() const;

private:
    int fd_ = -1;
};

}  // namespace test_support
