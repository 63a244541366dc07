// The command listener under load: 200 phones connected at once, 10 MB of
// random bytes spread over them, then one real word from each. Nothing may
// crash, the garbage must not pile up in memory or descriptors, and every
// word sent after the garbage must still reach the window. And a flood of
// idle connections beyond the listener's cap never keeps a new phone out.
#include "core/message_adapter.h"
#include "tests/remote/command_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace command_test;

namespace {

constexpr int phone_count = 200;
constexpr std::size_t garbage_bytes = 10u << 20;

// Random bytes in which no command word can ever form, however the listener
// happens to cut them into batches: every word holds a 'p' ("rtsp",
// "stopplay", "lastpage", "nextpage") or a 'u' ("fullscreen",
// "escfullscreen"), and neither byte occurs.
std::string random_garbage(std::size_t size) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(byte(random));
        if (c == 'p' || c == 'u') c = '\xff';
    }
    return bytes;
}

// The word phone i sends after its garbage, and the report it must become.
std::string word_of(int i) {
    switch (i % 4) {
        case 0:
            return "nextpage";
        case 1:
            return "lastpage";
        case 2:
            return "stopplay";
        default:
            return "rtsp://127.0.0.1:8554/phone" + std::to_string(i);
    }
}
report report_of(int i) {
    switch (i % 4) {
        case 0:
            return plain(adapter_msg::next_page);
        case 1:
            return plain(adapter_msg::last_page);
        case 2:
            return plain(adapter_msg::stop_play);
        default:
            return play(word_of(i));
    }
}

class command_server_load_test : public command_server_test {};

}  // namespace

TEST_F(command_server_load_test, garbage_from_many_phones_neither_piles_up_nor_blocks_later_words) {
    const std::string garbage = random_garbage(garbage_bytes);

    std::vector<std::unique_ptr<phone>> phones;
    std::vector<const phone*> all;
    for (int i = 0; i < phone_count; ++i) {
        phones.push_back(std::make_unique<phone>(port_));
        ASSERT_TRUE(phones.back()->connected()) << i;
        all.push_back(phones.back().get());
    }
    // One garbage byte each, read by the listener: every connection has been
    // accepted and holds its buffer before the baseline is taken.
    for (auto& p : phones) ASSERT_TRUE(p->send_all("\x01", 1));
    ASSERT_TRUE(wait_read_by_server_of(all, 20ms));
    const int fds_with_phones = open_fd_count();
    const long rss_with_phones = resident_kib();
    ASSERT_GT(rss_with_phones, 0);

    // The garbage goes out in slices of random size, round robin, so that
    // every connection is busy at the same time.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> slice(1, 16 * 1024);
    const std::size_t share = garbage_bytes / phone_count;
    std::vector<std::size_t> sent(phone_count, 0);
    for (bool busy = true; busy;) {
        busy = false;
        for (int i = 0; i < phone_count; ++i) {
            if (sent[i] >= share) continue;
            const std::size_t n = std::min(slice(random), share - sent[i]);
            ASSERT_TRUE(phones[i]->send_all(garbage.data() + i * share + sent[i], n));
            sent[i] += n;
            busy = true;
        }
    }
    ASSERT_TRUE(wait_read_by_server_of(all, 20ms)) << "the listener stopped reading";
    EXPECT_EQ(drain_adapter(), std::vector<report>{}) << "garbage was taken for a command";

    // Bounded: the 10 MB went through without being kept. The listener
    // reads into one fixed buffer per connection, so the margin only covers
    // the test's own reading of /proc and the allocator's bookkeeping.
    EXPECT_EQ(open_fd_count(), fds_with_phones);
    EXPECT_LT(resident_kib() - rss_with_phones, 4 * 1024) << "KiB kept after 10 MiB of garbage";

    // Every phone's word after the garbage still counts, once.
    for (int i = 0; i < phone_count; ++i) ASSERT_TRUE(phones[i]->send_all(word_of(i)));
    for (int i = 0; i < phone_count; ++i) ASSERT_EQ(phones[i]->finish(), 0) << i;
    std::vector<report> expected;
    for (int i = 0; i < phone_count; ++i) expected.push_back(report_of(i));
    std::vector<report> got = drain_adapter();
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);

    // The listener still takes new phones, and every closed connection has
    // been closed on its side too.
    phones.clear();
    all.clear();
    {
        phone late(port_);
        ASSERT_TRUE(late.send_all("fullscreen"));
        EXPECT_EQ(late.finish(), 0);
    }
    EXPECT_EQ(drain_adapter(), std::vector<report>{plain(adapter_msg::fullscreen)});
    const auto until = std::chrono::steady_clock::now() + eventually;
    while (open_fd_count() > fds_with_phones - 2 * phone_count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(open_fd_count(), fds_with_phones - 2 * phone_count);
}

// A prankster's flood: far more idle connections than the listener keeps
// open (and more than the 1,024 descriptors a process gets by default).
// A phone that connects afterwards is still heard, the word an early phone
// sent before it was pushed out still counts, and the listener's own
// descriptors stay bounded.
TEST_F(command_server_load_test, a_flood_of_idle_connections_never_keeps_a_new_phone_out) {
    constexpr int flood_size = 1100;
    // The test holds the client ends itself, so it needs the raised limit too.
    ASSERT_GE(raise_descriptor_limit(), static_cast<std::uint64_t>(flood_size + command_server::max_connections + 128))
        << "the hard limit of open descriptors is too low for this test";
    // An early phone's word, read: the listener is up with all its own
    // descriptors before the baseline is taken.
    phone early(port_);
    ASSERT_TRUE(early.send_all("stopplay"));
    ASSERT_TRUE(wait_read_by_server(early));
    const int fds_before = open_fd_count();

    std::vector<std::unique_ptr<phone>> flood;
    for (int i = 0; i < flood_size; ++i) {
        flood.push_back(std::make_unique<phone>(port_));
        ASSERT_TRUE(flood.back()->connected()) << i;
    }

    phone teacher(port_);
    ASSERT_TRUE(teacher.connected());
    ASSERT_TRUE(teacher.send_all("nextpage"));
    std::vector<report> got;
    const auto until = std::chrono::steady_clock::now() + eventually;
    while (std::find(got.begin(), got.end(), plain(adapter_msg::next_page)) == got.end() &&
           std::chrono::steady_clock::now() < until) {
        for (const report& r : drain_adapter()) got.push_back(r);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(got, (std::vector<report>{plain(adapter_msg::stop_play), plain(adapter_msg::next_page)}));

    // The connections idle the longest made room: the early phone and the
    // first of the flood were closed by the listener, the teacher's is open.
    EXPECT_TRUE(early.closed_by_peer());
    EXPECT_TRUE(flood.front()->closed_by_peer());
    ASSERT_TRUE(teacher.send_all("lastpage"));
    EXPECT_EQ(teacher.finish(), 0);
    EXPECT_EQ(drain_adapter(), std::vector<report>{plain(adapter_msg::last_page)});
    // Ours: the flood's and the teacher's client ends; the listener's: at
    // most its cap of server ends (the early phone's, in the baseline, is
    // closed).
    EXPECT_LE(open_fd_count() - fds_before, flood_size + 1 + static_cast<int>(command_server::max_connections));
}
