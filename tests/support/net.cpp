/*
 * Opens loopback TCP sockets for tests. free_port asks the kernel for an unused port, taken_port
 * keeps a listening socket for its lifetime, and phone connects with retries, then sends and
 * reads. Every socket uses SOCK_CLOEXEC, so spawned children do not inherit it.
 */
#include "tests/support/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace test_support {

namespace {

sockaddr_in loopback(unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

std::string proc_net_address(const sockaddr_in& a) {
    char text[32];
    std::snprintf(text, sizeof text, "%08X:%04X", a.sin_addr.s_addr, ntohs(a.sin_port));
    return text;
}

}  // namespace

unsigned short free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    unsigned short port = 0;
    // Binding port 0 lets the kernel pick an unused port, which getsockname reads back; the socket
    // is closed before returning, so nothing holds the port.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

taken_port::taken_port() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof a;
    // Port 0 again lets the kernel choose; the socket stays bound and listening until the
    // destructor, so binding that port elsewhere fails meanwhile.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

taken_port::~taken_port() {
    if (fd_ >= 0) ::close(fd_);
}

phone::phone(unsigned short port, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    const sockaddr_in a = loopback(port);
    // The do-while makes at least one attempt even with a zero timeout; a socket whose connect
    // failed is closed and a fresh one made for the next try.
    do {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) break;
        ::close(fd_);
        fd_ = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    if (fd_ < 0) return;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval tv{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

phone::~phone() {
    if (fd_ >= 0) ::close(fd_);
}

bool phone::send_all(const char* bytes, std::size_t size) {
    if (fd_ < 0) return false;
    for (std::size_t at = 0; at < size;) {
        // MSG_NOSIGNAL turns sending to a closed peer into an error return instead of SIGPIPE; the
        // loop resends the rest after a partial send.
        const ssize_t n = ::send(fd_, bytes + at, size - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool phone::send_word(const std::string& word, std::chrono::milliseconds gap) {
    const bool sent = send_all(word);
    std::this_thread::sleep_for(gap);
    return sent;
}

long phone::finish() {
    ::shutdown(fd_, SHUT_WR);
    long received = 0;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n == 0) return received;
        if (n < 0) return -1;
        received += n;
    }
}

std::string phone::receive_until_closed() {
    std::string received;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // An error or the receive timeout also ends the loop, returning whatever arrived so far.
        if (n <= 0) return received;
        received.append(buf, static_cast<std::size_t>(n));
    }
}

bool phone::closed_by_peer() {
    char c;
    // A byte that arrives is consumed and gives false, as does the receive timeout.
    return ::recv(fd_, &c, 1, 0) == 0;
}

std::string phone::peer_address() const {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &len);
    return proc_net_address(peer);
}

std::string phone::own_address() const {
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&mine), &len);
    return proc_net_address(mine);
}

}  // namespace test_support
