/*
 * Tests the command listener through the command_test fixture: each test opens `phone` clients on
 * port_, sends bytes, waits until the listener has read them, then compares what drain_adapter
 * collected with the expected reports. A table of single-connection cases shows how each batch
 * becomes at most one window report. Other tests cover two hundred connections at once,
 * descriptors counted with open_fd_count, shutdown through listener_.Stop, and a port that cannot
 * be bound. Tests that restart the listener call Stop before Run and capture stdout, so the
 * startup line can be compared.
 */
#include "core/app_constants.h"
#include "remote/command_server.h"

#include "core/app_settings.h"
#include "core/message_adapter.h"
#include "tests/remote/command_test_support.h"
#include "tests/support/stdout_capture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace command_test;

TEST_F(command_server_test, batches_become_window_reports) {
    // The explicit length keeps the leading zero byte, which the const char* constructor would
    // treat as the end of the string.
    const std::string zero_first("\0nextpage", 9);
    const std::string rtsp_with_zero("rtsp://10.0.0.5/cam\0nextpage", 28);
    // The prefix is 21 bytes, so the whole text is 221 and the expected play text is its first
    // 127.
    const std::string long_rtsp = "rtsp://10.0.0.5:8554/" + std::string(200, 'a');
    // 8 + 1,048,576 bytes in one send: the case expects next_page and then a separate last_page,
    // so the large batch must be consumed whole before the second send is read.
    const std::string megabyte = "nextpage" + std::string(1 << 20, 'x');
    std::string garbage;
    // Each byte is 0x80 with the low seven bits of i*37, so every byte has its high bit set and
    // none is an ASCII letter; for i = 1 the byte is 0xa5.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>(0x80 | (i * 37 % 128));

    const struct {
        const char* behaviour;
        std::vector<std::string> sends;  // each send is one batch
        std::vector<report> expected;
    } cases[] = {
        {"word with a line feed", {"nextpage\n"}, {plain(adapter_msg::next_page)}},
        {"word inside other letters", {"xxlastpagexx"}, {plain(adapter_msg::last_page)}},
        {"stopplay", {"stopplay"}, {plain(adapter_msg::stop_play)}},
        {"fullscreen", {"fullscreen"}, {plain(adapter_msg::fullscreen)}},
        {"escfullscreen is never also fullscreen", {"escfullscreen"}, {plain(adapter_msg::esc_fullscreen)}},
        {"rtsp text with stopplay after it: play with the whole text",
         {"rtsp://192.168.1.20:8554/live stopplay"},
         {play("rtsp://192.168.1.20:8554/live stopplay")}},
        {"several words in one batch: the first in word order only",
         {"nextpage lastpage"},
         {plain(adapter_msg::last_page)}},
        {"each batch counts once",
         {"nextpage", "nextpage"},
         {plain(adapter_msg::next_page), plain(adapter_msg::next_page)}},
        {"word split over two sends", {"next", "page"}, {}},
        {"zero byte before the word", {zero_first}, {}},
        {"text ends at the first zero byte", {rtsp_with_zero}, {play("rtsp://10.0.0.5/cam")}},
        {"long text cut to its first 127 bytes", {long_rtsp}, {play(long_rtsp.substr(0, 127))}},
        {"word after byte 127 is cut off", {std::string(127, '.') + "nextpage"}, {}},
        {"unknown text", {"hello", "NEXTPAGE"}, {}},
        {"batch of 1 MB is consumed whole",
         {megabyte, "lastpage"},
         {plain(adapter_msg::next_page), plain(adapter_msg::last_page)}},
        {"binary garbage does not stop a later word", {garbage, "stopplay"}, {plain(adapter_msg::stop_play)}},
    };
    // Each case uses a fresh connection, so bytes left over from one case cannot join the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        phone p(port_);
        ASSERT_TRUE(p.connected());
        for (const std::string& bytes : c.sends) {
            ASSERT_TRUE(p.send_all(bytes));
            // Waiting after each send keeps every send its own batch; without it the two halves in
            // "word split over two sends" could arrive in one read.
            ASSERT_TRUE(wait_read_by_server(p));
        }
        EXPECT_EQ(p.finish(), 0) << "bytes written back, or connection not closed after ours";
        EXPECT_EQ(drain_adapter(), c.expected);
    }
}

TEST_F(command_server_test, many_phones_at_once_are_all_served) {
    // Baseline with the listener up: a first phone has been served.
    {
        phone first(port_);
        ASSERT_TRUE(first.send_all("fullscreen"));
        ASSERT_EQ(first.finish(), 0);
    }
    ASSERT_EQ(drain_adapter(), std::vector<report>{plain(adapter_msg::fullscreen)});
    // Taken after the first phone has been served and closed, so the count already includes the
    // listener's own descriptors.
    const int baseline = open_fd_count();

    // A phone that sends garbage and stays connected throughout.
    phone noisy(port_);
    ASSERT_TRUE(noisy.send_all(std::string(64 * 1024, '\x7f')));

    // Words cycle by i % 4, so with 200 phones each of the four report ids is expected 50 times.
    constexpr int count = 200;
    const char* words[] = {"nextpage", "lastpage", "stopplay", "rtsp://10.1.1.1/s"};
    std::vector<std::unique_ptr<phone>> phones;
    for (int i = 0; i < count; ++i) {
        phones.push_back(std::make_unique<phone>(port_));
        ASSERT_TRUE(phones.back()->connected()) << i;
    }
    for (int i = 0; i < count; ++i) ASSERT_TRUE(phones[i]->send_all(words[i % 4]));
    for (int i = 0; i < count; ++i) ASSERT_EQ(phones[i]->finish(), 0) << i;

    // Only counts per id are compared, so the order in which the listener serves the connections
    // does not matter.
    std::map<int, int> by_id;
    for (const report& r : drain_adapter()) ++by_id[r.id];
    const std::map<int, int> expected = {{adapter_msg::next_page, count / 4},
                                         {adapter_msg::last_page, count / 4},
                                         {adapter_msg::stop_play, count / 4},
                                         {adapter_msg::play_url, count / 4}};
    EXPECT_EQ(by_id, expected);

    // The garbage sender still gets its words through.
    ASSERT_TRUE(noisy.send_all("nextpage"));
    EXPECT_EQ(noisy.finish(), 0);
    EXPECT_EQ(drain_adapter(), std::vector<report>{plain(adapter_msg::next_page)});

    // Every connection closed by its phone has been closed on our side too.
    phones.clear();
    // The listener closes its ends on its own thread, so the count is polled every 10 ms until it
    // settles or `eventually` runs out.
    const auto until = std::chrono::steady_clock::now() + eventually;
    while (open_fd_count() > baseline + 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(open_fd_count(), baseline + 1) << "only the noisy phone's own socket is left";
}

TEST_F(command_server_test, stopping_closes_every_connection_and_the_listener) {
    // Stopping and running again restarts the listener while stdout is captured, so the capture
    // begins with its startup line.
    listener_.Stop();
    std::fflush(stdout);  // the earlier run's lines stay out of the capture
    test_support::capture_stdout();
    ASSERT_TRUE(listener_.Run());

    // One connection never sends and the other has a word read; both must be closed by the
    // listener when it stops.
    phone idle(port_), active(port_);
    ASSERT_TRUE(idle.connected() && active.connected());
    ASSERT_TRUE(active.send_all("nextpage"));
    ASSERT_TRUE(wait_read_by_server(active));

    listener_.Stop();
    // Starting at 1 means the check for 0 fails if GetExitCode leaves the value unchanged.
    unsigned code = 1;
    EXPECT_TRUE(listener_.GetExitCode(code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(listener_.GetStopState(), ThreadStopNone);
    EXPECT_TRUE(idle.closed_by_peer());
    EXPECT_TRUE(active.closed_by_peer());
    EXPECT_EQ(drain_adapter(), std::vector<report>{plain(adapter_msg::next_page)});

    const std::string p = std::to_string(port_);
    EXPECT_EQ(test_support::captured_stdout(), "Starting echo mgr on ports " + p + ", " + p + "\n" + kThreadQuitLine);

    // A raw connect after Stop must be refused, which shows the listening socket itself was
    // closed.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "listener still open";
    close(fd);
}

TEST_F(command_server_test, busy_port_leaves_the_thread_idle_but_stoppable) {
    // Someone else listens on the port.
    const int other = socket(AF_INET, SOCK_STREAM, 0);
    // The value-initialised address has port 0, so bind picks a free port and getsockname reads
    // back which one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(other, 4), 0);
    socklen_t len = sizeof a;
    getsockname(other, reinterpret_cast<sockaddr*>(&a), &len);

    // Both a port already taken and text that is not a port are tried; in each case the thread
    // must keep running until stopped.
    for (const std::string& port : {std::to_string(ntohs(a.sin_port)), std::string("no-port")}) {
        SCOPED_TRACE(port);
        listener_.Stop();
        set_command_port(port);
        std::fflush(stdout);
        test_support::capture_stdout();
        ASSERT_TRUE(listener_.Run());
        std::this_thread::sleep_for(700ms);  // more than one poll
        EXPECT_TRUE(listener_.IsThreadCreated()) << "the thread keeps polling";
        listener_.Stop();
        unsigned code = 1;
        EXPECT_TRUE(listener_.GetExitCode(code));
        EXPECT_EQ(code, 0u) << "ended by its stop state, not cancelled";
        const std::string out = test_support::captured_stdout();
        // Only the first captured line is compared; it names the requested port and "none" for the
        // one that could not be opened.
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), "Starting echo mgr on ports " + port + ", none\n");
    }
    close(other);
}
