/*
 * Test helpers for the command listener: they wait until the listener's sockets have read what
 * phones sent by scanning the kernel's TCP table, collect the reports the listener posted to the
 * message adapter, and measure this process's open descriptors and resident memory. The fixture
 * takes a free port, empties the adapter so a test sees only its own reports, then starts the
 * listener and stops it afterwards.
 */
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

bool wait_read_by_server(const phone& p) {
    return wait_read_by_server_of({&p});
}

bool wait_read_by_server_of(const std::vector<const phone*>& phones, std::chrono::milliseconds poll) {
    std::set<std::pair<std::string, std::string>> waiting;
    // Each pair is (phone's peer, phone's own address), compared as text with the table's local
    // and remote columns, so the row found is the listener's end of that connection; the addresses
    // must be in the table's own form, and duplicate phones collapse into one entry.
    for (const phone* p : phones) waiting.emplace(p->peer_address(), p->own_address());
    // The table is read into one buffer and scanned in place: polling makes
    // no heap allocations, so it does not disturb memory measurements.
    static std::array<char, 4 << 20> table;
    const auto until = std::chrono::steady_clock::now() + eventually;
    while (std::chrono::steady_clock::now() < until) {
        std::size_t size = 0;
        if (std::FILE* f = std::fopen("/proc/net/tcp", "r")) {
            // One byte is kept back for the terminator written below; if the file cannot be opened
            // the table is empty and the pass matches nothing.
            size = std::fread(table.data(), 1, table.size() - 1, f);
            std::fclose(f);
        }
        table[size] = '\0';
        std::size_t still_waiting = waiting.size();
        // Starting after the first newline skips the header row; a newline at the very end yields
        // an empty line that sscanf rejects.
        for (char* line = std::strchr(table.data(), '\n'); line != nullptr; line = std::strchr(line + 1, '\n')) {
            char local[64], remote[64], queues[64];
            // Columns read: slot skipped, local address, remote address, state skipped, then the
            // tx:rx queue sizes; only the rx half after the colon must be zero.
            if (std::sscanf(line + 1, "%*s %63s %63s %*s %63s", local, remote, queues) != 3) continue;
            const char* rx = std::strchr(queues, ':');
            if (rx == nullptr || std::strcmp(rx + 1, "00000000") != 0) continue;
            for (const auto& end : waiting)
                if (end.first == local && end.second == remote) --still_waiting;
        }
        // With no phones at all this is true on the first pass.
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

report plain(int id) {
    return {id, "", false};
}
report play(std::string url) {
    return {adapter_msg::play_url, std::move(url), true};
}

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
    // The count includes the descriptor this iteration itself holds open, so only compare counts
    // taken this same way.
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
        // Skips the rest of any other line; -1 comes back when no VmRSS line is found.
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

void command_server_test::TearDown() {
    listener_.Stop();
}

}  // namespace command_test
