#include "tests/remote/command_test_support.h"

#include "core/app_settings.h"
#include "core/base_value.h"
#include "core/message_adapter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

namespace command_test {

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
    std::snprintf(text, sizeof text, "0100007F:%04X", ntohs(a.sin_port));
    return text;
}

}  // namespace

unsigned short free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

phone::phone(unsigned short port) {
    const auto until = std::chrono::steady_clock::now() + eventually;
    do {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = loopback(port);
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) break;
        close(fd_);
        fd_ = -1;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    timeval tv{20, 0};  // a listener that never closes fails the test instead of hanging it
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

phone::~phone() {
    if (fd_ >= 0) close(fd_);
}

void phone::send_all(const std::string& bytes) { send_all(bytes.data(), bytes.size()); }

void phone::send_all(const char* bytes, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        const ssize_t n = ::send(fd_, bytes + at, size - at, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
    }
}

std::string phone::server_local() const {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &len);
    return proc_net_address(peer);
}

std::string phone::server_remote() const {
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&mine), &len);
    return proc_net_address(mine);
}

bool phone::wait_read_by_server() const { return wait_read_by_server_of({this}); }

long phone::finish() {
    shutdown(fd_, SHUT_WR);
    long received = 0;
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n == 0) return received;
        if (n < 0) return -1;
        received += n;
    }
}

bool phone::closed_by_listener() {
    char c;
    return recv(fd_, &c, 1, 0) == 0;
}

bool wait_read_by_server_of(const std::vector<const phone*>& phones, std::chrono::milliseconds poll) {
    std::set<std::pair<std::string, std::string>> waiting;
    for (const phone* p : phones) waiting.emplace(p->server_local(), p->server_remote());
    // The table is read into one buffer and scanned in place: polling makes
    // no heap allocations, so it does not disturb memory measurements.
    static std::array<char, 4 << 20> table;
    const auto until = std::chrono::steady_clock::now() + eventually;
    while (std::chrono::steady_clock::now() < until) {
        std::size_t size = 0;
        if (std::FILE* f = std::fopen("/proc/net/tcp", "r")) {
            size = std::fread(table.data(), 1, table.size() - 1, f);
            std::fclose(f);
        }
        table[size] = '\0';
        std::size_t still_waiting = waiting.size();
        for (char* line = std::strchr(table.data(), '\n'); line != nullptr; line = std::strchr(line + 1, '\n')) {
            char local[64], remote[64], queues[64];
            if (std::sscanf(line + 1, "%*s %63s %63s %*s %63s", local, remote, queues) != 3) continue;
            const char* rx = std::strchr(queues, ':');
            if (rx == nullptr || std::strcmp(rx + 1, "00000000") != 0) continue;
            for (const auto& end : waiting)
                if (end.first == local && end.second == remote) --still_waiting;
        }
        if (still_waiting == 0) return true;
        std::this_thread::sleep_for(poll);
    }
    return false;
}

bool report::operator<(const report& o) const {
    return std::tie(id, play_url, has_url) < std::tie(o.id, o.play_url, o.has_url);
}

std::ostream& operator<<(std::ostream& os, const report& r) {
    os << r.id;
    if (r.has_url) os << " play_url=\"" << r.play_url << '"';
    return os;
}

report plain(int id) { return {id, "", false}; }
report play(std::string url) { return {adapter_msg::play_url, std::move(url), true}; }

std::vector<report> drain_adapter() {
    std::vector<report> out;
    int id = 0;
    base_value record;
    while (message_adapter::get_instance()->get_message(id, record)) {
        report r{id, "", false};
        r.has_url = record.read_string_value(adapter_key::play_url, r.play_url);
        out.push_back(r);
        record = base_value();
    }
    return out;
}

int open_fd_count() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            break;
        }
        status.ignore(4096, '\n');
    }
    return value;
}

void command_server_test::SetUp() {
    port_ = free_port();
    set_command_port(std::to_string(port_));
    drain_adapter();
    ASSERT_TRUE(listener_.Run());
}

void command_server_test::TearDown() { listener_.Stop(); }

}  // namespace command_test
