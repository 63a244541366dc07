// The command listener under load: 200 phones connected at once, 10 MB of
// random bytes spread over them, then one real word from each. Nothing may
// crash, the garbage must not pile up in memory or descriptors, and every
// word sent after the garbage must still reach the window.
#include "core/message_adapter.h"
#include "tests/remote/command_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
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
        case 0: return "nextpage";
        case 1: return "lastpage";
        case 2: return "stopplay";
        default: return "rtsp://127.0.0.1:8554/phone" + std::to_string(i);
    }
}
report report_of(int i) {
    switch (i % 4) {
        case 0: return plain(adapter_msg::next_page);
        case 1: return plain(adapter_msg::last_page);
        case 2: return plain(adapter_msg::stop_play);
        default: return play(word_of(i));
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
