// Calls of other threads run on the UI thread, in the main loop's next
// turns (modal loops included), in the order posted; a call still queued
// when its caller goes never runs.
#include "platform/wx/ui_thread_caller.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/thread.h>

#include "tests/ui/toolkit/toolkit_test_support.h"

namespace {

using namespace std::chrono_literals;

TEST(ui_thread_caller, runs_the_calls_of_other_threads_on_the_ui_thread_in_order) {
    REQUIRE_GUI();
    platform::wx::ui_thread_caller caller;
    std::vector<int> ran;
    bool off_ui_thread = false;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            caller.post([&, i] {
                ran.push_back(i);
                if (!wxIsMainThread()) off_ui_thread = true;
            });
    });
    worker.join();
    EXPECT_TRUE(toolkit_test::wait_for([&] { return ran.size() == 50; }, 10s));
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) expected.push_back(i);
    EXPECT_EQ(ran, expected);
    EXPECT_FALSE(off_ui_thread);

    // Posted on the UI thread itself, a call waits for the loop's next turn.
    bool ran_here = false;
    caller.post([&] { ran_here = true; });
    EXPECT_FALSE(ran_here);
    EXPECT_TRUE(toolkit_test::wait_for([&] { return ran_here; }, 10s));
}

TEST(ui_thread_caller, drops_the_calls_still_queued_when_it_goes) {
    REQUIRE_GUI();
    bool ran = false;
    {
        platform::wx::ui_thread_caller caller;
        std::thread worker([&] { caller.post([&] { ran = true; }); });
        worker.join();
    }
    toolkit_test::wait_for([] { return false; }, 200ms);
    EXPECT_FALSE(ran);
}

}  // namespace
