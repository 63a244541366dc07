// The session's single-instance guard: the first start listens, a later one
// hands its request over (the exact bytes of any path) and ends, a start
// after the first ended becomes the first even over the files a killed one
// left behind, and a running one that never answers makes a later start fail
// instead of running beside it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "ui/main/single_instance.h"

using namespace std::chrono_literals;
using outcome = single_instance::outcome;

namespace {

// What a first start's receiver got, in order.
class received {
public:
    std::function<void(const std::string&)> receiver() {
        return [this](const std::string& p) {
            std::lock_guard lock(mutex_);
            got_.push_back(p);
        };
    }
    std::vector<std::string> get() {
        std::lock_guard lock(mutex_);
        return got_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> got_;
};

TEST(single_instance, a_later_start_hands_its_request_to_the_first_exactly) {
    test_support::temp_folder folder("lm_single_");
    single_instance first(folder.folder());
    ASSERT_EQ(first.claim_or_hand_over("", 1s), outcome::first);

    // Requests before the window is up are held, then handed on in order.
    const std::vector<std::string> requests = {
        "/home/teacher/lesson.pptx",
        "",                                              // a start without a presentation only raises
        "/tmp/Le\xc3\xa7on \xc3\xa9t\xc3\xa9/deck.odp",  // non-ASCII letters and a blank
        "/tmp/odd\nname\t.ppt",                          // a line feed is part of a path too
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r);
        single_instance later(folder.folder());
        EXPECT_EQ(later.claim_or_hand_over(r, 5s), outcome::handed_over);
    }
    received got;
    first.set_receiver(got.receiver());
    EXPECT_EQ(got.get(), requests);

    // With a receiver set, a request reaches it before the later start ends.
    single_instance later(folder.folder());
    EXPECT_EQ(later.claim_or_hand_over("/srv/b.pptx", 5s), outcome::handed_over);
    EXPECT_EQ(got.get().back(), "/srv/b.pptx");
    first.set_receiver(nullptr);
}

TEST(single_instance, the_next_start_after_the_first_ended_is_the_first) {
    test_support::temp_folder folder("lm_single_");
    {
        single_instance first(folder.folder());
        ASSERT_EQ(first.claim_or_hand_over("", 1s), outcome::first);
    }
    single_instance next(folder.folder());
    EXPECT_EQ(next.claim_or_hand_over("/a.pptx", 1s), outcome::first);
}

TEST(single_instance, a_killed_start_leaves_nothing_that_keeps_the_next_one_out) {
    test_support::temp_folder folder("lm_single_");
    // A child becomes the first and is killed outright: its lock file and
    // its socket file stay behind.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        single_instance first(folder.folder());
        const char c = first.claim_or_hand_over("", 1s) == outcome::first ? 'y' : 'n';
        [[maybe_unused]] auto w = write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    close(ready[0]);
    close(ready[1]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(std::filesystem::exists(folder.file(single_instance::kSocketName)));

    single_instance next(folder.folder());
    EXPECT_EQ(next.claim_or_hand_over("", 1s), outcome::first);
    // And it listens on a socket of its own.
    single_instance later(folder.folder());
    EXPECT_EQ(later.claim_or_hand_over("", 5s), outcome::handed_over);
}

TEST(single_instance, a_running_one_that_never_answers_makes_a_later_start_fail) {
    test_support::temp_folder folder("lm_single_");
    // The lock is held, but nothing listens.
    const int lock = open(folder.file(single_instance::kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    single_instance later(folder.folder());
    EXPECT_EQ(later.claim_or_hand_over("/a.pptx", 300ms), outcome::failed);
    close(lock);
}

}  // namespace
