/*
 * Tests message_adapter through message_adapter_win, which carries records from worker threads to
 * a window. Each post call stamps the record with its message id and queues a copy. get_message
 * pops the oldest copy into the caller's id and record. An optional wake-up hook runs after each
 * posting, and show_message_box forwards synchronously to a window set with set_window. Further
 * tests cover the singleton instance and message_hub, which hands an (id, record) pair to the
 * MessageHandlers subscribed to that id. The fake_window and recording_handler doubles make
 * blocking and delivery order observable.
 */
#include "core/message_adapter.h"
#include "core/message_adapter_win.h"
#include "core/message_handler.h"
#include "core/message_hub.h"
#include "core/message_window.h"
#include "core/simple_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using post_op = void (message_adapter::*)(base_value&);

// Pairs each post member with the id the tests expect it to stamp and a name. The tests walk the
// table in declaration order, so the queue must return messages in this same order.
const struct {
    post_op op;
    int id;
    const char* name;
} kPostings[] = {
    {&message_adapter::post_login_request, 1, "login_request"},
    {&message_adapter::post_first_run, 4, "first_run"},
    {&message_adapter::post_login_result, 513, "login_result"},
    {&message_adapter::post_logged_out, 514, "logged_out"},
    {&message_adapter::post_quit_ui, 2, "quit_ui"},
    {&message_adapter::post_open_url, 258, "open_url"},
    {&message_adapter::post_lock, 259, "lock"},
    {&message_adapter::post_progress_text, 260, "progress_text"},
    {&message_adapter::post_play_url, 1281, "play_url"},
    {&message_adapter::post_stop_play, 1282, "stop_play"},
    {&message_adapter::post_last_page, 1283, "last_page"},
    {&message_adapter::post_next_page, 1284, "next_page"},
    {&message_adapter::post_esc_fullscreen, 1285, "esc_fullscreen"},
    {&message_adapter::post_fullscreen, 1286, "fullscreen"},
};

TEST(MessageAdapter, EachPostingStampsItsIdAndQueuesACopyInOrder) {
    message_adapter_win adapter;
    message_adapter& a = adapter;
    for (const auto& p : kPostings) {
        base_value r;
        r.write_string_value("name", p.name);
        (a.*p.op)(r);
        int stamped = 0;
        ASSERT_TRUE(r.read_int_value("id", stamped)) << p.name;
        EXPECT_EQ(stamped, p.id) << p.name;  // the caller's record keeps the id
        // Changing the caller's record after posting must not alter the queued message. The second
        // loop reads the original names back, which shows the queue holds copies.
        r.write_string_value("name", "changed after posting");
    }
    for (const auto& p : kPostings) {
        int id = 0;
        base_value r;
        ASSERT_TRUE(a.get_message(id, r)) << p.name;
        EXPECT_EQ(id, p.id) << p.name;
        std::string name;
        ASSERT_TRUE(r.read_string_value("name", name));
        EXPECT_EQ(name, p.name);
    }
    int id = 42;
    base_value untouched(Json::Value("keep"));
    // An empty queue returns false and leaves both outputs untouched.
    EXPECT_FALSE(a.get_message(id, untouched));
    EXPECT_EQ(id, 42);
    EXPECT_EQ(untouched.json_value(), Json::Value("keep"));
}

TEST(MessageAdapter, ReusedRecordArrivesAsTwoMessagesCarryingEarlierMembers) {
    message_adapter_win a;
    base_value u;
    u.write_bool_value("lock", true);
    a.post_lock(u);
    u.write_string_value("desc", "Login...");
    // u still holds "lock" from the first posting, so the second message carries both members. The
    // first copy was taken before "desc" was written, so it has no "desc".
    a.post_progress_text(u);

    int id = 0;
    base_value r;
    ASSERT_TRUE(a.get_message(id, r));
    EXPECT_EQ(id, 259);
    EXPECT_FALSE(r.json_value().isMember("desc"));
    ASSERT_TRUE(a.get_message(id, r));
    EXPECT_EQ(id, 260);
    bool lock = false;
    std::string desc;
    EXPECT_TRUE(r.read_bool_value("lock", lock) && lock);
    EXPECT_TRUE(r.read_string_value("desc", desc));
    EXPECT_EQ(desc, "Login...");
    EXPECT_FALSE(a.get_message(id, r));
}

TEST(MessageAdapter, ConcurrentProducersEachDeliveredOnceInTheirOrder) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    const post_op ops[kProducers] = {&message_adapter::post_play_url, &message_adapter::post_stop_play,
                                     &message_adapter::post_next_page, &message_adapter::post_progress_text};
    // Each producer uses its own posting with a distinct id, so the draining thread can check that
    // the id matches the producer member.
    const int ids[kProducers] = {1281, 1282, 1284, 260};

    message_adapter_win adapter;
    std::atomic<int> producers_done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        const post_op op = ops[p];
        producers.emplace_back([&adapter, &producers_done, op, p] {
            base_value r;  // one record reused, as the core does
            for (int seq = 0; seq < kPerProducer; ++seq) {
                r.write_int_value("producer", p);
                r.write_int_value("seq", seq);
                (adapter.*op)(r);
            }
            ++producers_done;
        });
    }

    // The window side drains while the producers post.
    std::vector<int> next_seq(kProducers, 0);
    int delivered = 0;
    bool faults = false;
    std::thread window([&] {
        for (;;) {
            // all_posted is sampled before draining. If it was already true and the drain then
            // found nothing, no later posting can arrive. Sampling after the drain could miss
            // messages posted between the drain and the check.
            const bool all_posted = producers_done.load() == kProducers;
            int id = 0;
            base_value r;
            bool any = false;
            while (adapter.get_message(id, r)) {
                any = true;
                int p = -1, seq = -1;
                r.read_int_value("producer", p);
                r.read_int_value("seq", seq);
                // A wrong id, a duplicate, a gap or a reordering breaks the per-producer sequence.
                // Passing therefore means each producer's messages arrived exactly once and in
                // posting order.
                if (p < 0 || p >= kProducers || id != ids[p] || seq != next_seq[p]) {
                    faults = true;
                    return;
                }
                ++next_seq[p];
                ++delivered;
            }
            if (all_posted && !any) return;
            // Polls every 1 ms, draining as a timer would.
            SimpleThread::ThreadSleep(1);
        }
    });
    for (auto& t : producers) t.join();
    window.join();

    EXPECT_FALSE(faults);
    // 4 producers times 2000 postings gives 8000 deliveries.
    EXPECT_EQ(delivered, kProducers * kPerProducer);
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next_seq[p], kPerProducer) << p;
}

// A window whose UI thread answers requests one at a time; send_message
// blocks the caller until its request has been answered, as a real window's
// synchronous message does.
class fake_window : public message_window {
public:
    // ui_ is declared last, so it is constructed after the mutex, condition variable and flags
    // that serve uses.
    fake_window() : ui_([this] { serve(); }) {}
    // Sets closing_ under the lock so serve cannot miss it between its check and its wait, then
    // joins the UI thread.
    ~fake_window() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        ui_.join();
    }

    // Publishes the request and blocks until serve clears request_. The record is answered in
    // place through the pointer.
    void send_message(unsigned msg, unsigned wparam, base_value& record) override {
        std::unique_lock<std::mutex> hold(mutex_);
        msg_ = msg;
        wparam_ = wparam;
        request_ = &record;
        changed_.notify_all();
        changed_.wait(hold, [this] { return request_ == nullptr; });
    }

    // Public so the test can inspect what arrived and whether an answer was given.
    std::atomic<bool> answered{false};
    unsigned msg_ = 0;
    unsigned wparam_ = 0;

private:
    void serve() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            changed_.wait(hold, [this] { return closing_ || request_ != nullptr; });
            // Exits only when no request is pending. A request sent just before closing is still
            // answered.
            if (request_ == nullptr) return;
            // The user takes a while to press "yes".
            hold.unlock();
            SimpleThread::ThreadSleep(100);
            hold.lock();
            std::string title;
            request_->read_string_value("title", title);
            // Answers 1 only for the title "Quit?", so the test can tell its own request was read.
            request_->write_int_value("ret_code", title == "Quit?" ? 1 : 0);
            answered = true;
            request_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    base_value* request_ = nullptr;
    bool closing_ = false;
    std::thread ui_;
};

TEST(MessageAdapter, WakeUpRunsAfterEachPostingWithItsReportAlreadyQueued) {
    message_adapter_win adapter;
    // The hook drains as the woken window would: each call must find the
    // report of its own posting.
    std::vector<int> found;
    // Each hook call drains one message, as a woken window would. If the hook ran before the
    // report was queued, it would record -1 or an earlier id.
    adapter.set_wake_up([&] {
        int id = -1;
        base_value r;
        found.push_back(adapter.get_message(id, r) ? id : -1);
    });
    std::vector<int> posted;
    for (const auto& p : kPostings) {
        base_value r;
        (adapter.*p.op)(r);
        posted.push_back(p.id);
    }
    // One hook call per posting, each finding exactly that posting's id.
    EXPECT_EQ(found, posted);

    // Without a hook a posting wakes nobody and its report waits for the
    // timer's drain.
    adapter.set_wake_up({});
    base_value r;
    adapter.post_next_page(r);
    // No hook call was added for the last posting, but its report is still queued.
    EXPECT_EQ(found.size(), posted.size());
    int id = 0;
    EXPECT_TRUE(adapter.get_message(id, r));
    EXPECT_EQ(id, 1284);
}

TEST(MessageAdapter, RemovingTheWakeUpWaitsForACallStillRunning) {
    // The window removes its hook before it goes away; a worker thread's
    // call that is still running must finish first, or it would reach a
    // destroyed window.
    message_adapter_win adapter;
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<bool> hook_running{false};
    // The hook blocks until released. hook_running shows whether a call is still inside it.
    adapter.set_wake_up([&] {
        hook_running = true;
        std::unique_lock<std::mutex> hold(m);
        entered = true;
        cv.notify_all();
        cv.wait(hold, [&] { return release; });
        hook_running = false;
    });
    std::thread worker([&] {
        base_value r;
        adapter.post_next_page(r);
    });
    {
        std::unique_lock<std::mutex> hold(m);
        // Waits, for at most 10 seconds, until the worker's posting is inside the hook.
        ASSERT_TRUE(cv.wait_for(hold, std::chrono::seconds(10), [&] { return entered; }));
    }
    std::atomic<bool> removed{false};
    bool hook_ran_past_removal = false;
    // Removal runs on its own thread because it is expected to block while the hook runs.
    std::thread remover([&] {
        adapter.set_wake_up({});
        hook_ran_past_removal = hook_running.load();
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // If set_wake_up did not wait for the running call, removed would already be true after 100
    // ms.
    EXPECT_FALSE(removed.load());
    {
        std::lock_guard<std::mutex> hold(m);
        release = true;
    }
    cv.notify_all();
    worker.join();
    remover.join();
    EXPECT_TRUE(removed.load());
    // The hook had finished before set_wake_up returned.
    EXPECT_FALSE(hook_ran_past_removal);
}

TEST(MessageAdapter, MessageBoxBlocksUntilTheWindowAnswers) {
    message_adapter_win a;
    base_value box;
    box.write_string_value("title", "Quit?");
    box.write_int_value("btn_num", 2);

    // No window: returns at once without an answer.
    a.show_message_box(box);
    EXPECT_FALSE(box.json_value().isMember("ret_code"));

    fake_window window;
    a.set_window(&window);
    // Called from another thread because the fake window's send_message blocks its caller until
    // answered. join therefore returns only after the answer.
    std::thread worker([&] { a.show_message_box(box); });
    worker.join();
    EXPECT_TRUE(window.answered.load());
    // The test expects these exact message and parameter values to reach send_message.
    EXPECT_EQ(window.msg_, 2025u);
    EXPECT_EQ(window.wparam_, 257u);
    int ret = 0;
    ASSERT_TRUE(box.read_int_value("ret_code", ret));
    EXPECT_EQ(ret, 1);
    // The synchronous path leaves the report queue alone.
    int id = 0;
    base_value r;
    EXPECT_FALSE(a.get_message(id, r));

    // With the window cleared, show_message_box again returns without an answer.
    a.set_window(nullptr);
    base_value again;
    a.show_message_box(again);
    EXPECT_FALSE(again.json_value().isMember("ret_code"));
}

TEST(MessageAdapter, SingleInstanceUntilReleased) {
    message_adapter* first = message_adapter::get_instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(message_adapter::get_instance(), first);
    EXPECT_NE(dynamic_cast<message_adapter_win*>(first), nullptr);
    base_value r;
    first->post_next_page(r);

    // After release_instance, the next get_instance yields an adapter whose queue is empty, so the
    // earlier posting is gone.
    message_adapter::release_instance();
    message_adapter* second = message_adapter::get_instance();
    int id = 0;
    base_value out;
    EXPECT_FALSE(second->get_message(id, out));  // a fresh, empty adapter
    // Released again so later uses of the singleton start fresh.
    message_adapter::release_instance();
}

// Records what it was handed.
class recording_handler : public MessageHandler {
public:
    explicit recording_handler(int result) : result_(result) {}
    // Records each (id, tag) pair and returns a fixed result. on_handle lets a test run code in
    // the middle of a dispatch.
    int handle(const handler_message& message) override {
        std::string tag;
        message.second.read_string_value("tag", tag);
        seen.emplace_back(message.first, tag);
        if (on_handle) on_handle();
        return result_;
    }
    std::vector<std::pair<int, std::string>> seen;
    std::function<void()> on_handle;

private:
    int result_;
};

// The id is stored both as the pair's first member and inside the record.
handler_message make_message(int id, const std::string& tag) {
    base_value r;
    r.write_int_value("id", id);
    r.write_string_value("tag", tag);
    return {id, r};
}

TEST(MessageHub, DeliversOnlyToSubscribedHandlers) {
    recording_handler window(5);
    recording_handler dialog(9);
    window.subscribe(1284);
    window.subscribe(1285);
    dialog.subscribe(1285);
    dialog.subscribe(513);
    // The hub is one shared instance. Handlers register through their own subscribe calls.
    message_hub& hub = message_hub::get_instance();

    EXPECT_EQ(hub.dispatch(make_message(1284, "next")), 5);
    EXPECT_EQ(hub.dispatch(make_message(513, "result")), 9);
    const int both = hub.dispatch(make_message(1285, "esc"));
    // With two subscribers, the result comes from whichever handler ran last, and the order is not
    // fixed.
    EXPECT_TRUE(both == 5 || both == 9);  // the last handler called decides
    // An id with no subscriber gives 0 and calls no handler.
    EXPECT_EQ(hub.dispatch(make_message(4242, "nobody")), 0);

    using seen_t = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(window.seen, (seen_t{{1284, "next"}, {1285, "esc"}}));
    EXPECT_EQ(dialog.seen, (seen_t{{513, "result"}, {1285, "esc"}}));

    {
        // A destroyed handler is no longer called.
        recording_handler gone(1);
        gone.subscribe(1284);
    }
    // Only window answers: gone, subscribed to 1284 before its destruction, is neither called nor
    // decides the result.
    EXPECT_EQ(hub.dispatch(make_message(1284, "again")), 5);
    EXPECT_EQ(window.seen.size(), 3u);
}

TEST(MessageHub, HandlerDestroyedDuringDispatchIsSkipped) {
    auto first = std::make_unique<recording_handler>(1);
    auto second = std::make_unique<recording_handler>(2);
    first->subscribe(2);
    second->subscribe(2);
    // Whichever runs first destroys the other, like a window closing a dialog.
    first->on_handle = [&] { second.reset(); };
    second->on_handle = [&] { first.reset(); };
    message_hub::get_instance().dispatch(make_message(2, "quit"));
    // Exactly one handler survives, so the hub skipped the handler that was destroyed earlier in
    // the same dispatch.
    EXPECT_TRUE((first == nullptr) != (second == nullptr));
}

TEST(MessageHub, WindowDrainHandsQueuedReportsToTheHubInOrder) {
    message_adapter_win adapter;
    recording_handler window(0);
    for (int id : {259, 260, 1284, 1285}) window.subscribe(id);

    base_value u;
    u.write_string_value("tag", "a");
    adapter.post_lock(u);
    u.write_string_value("tag", "b");
    adapter.post_progress_text(u);
    u.write_string_value("tag", "c");
    adapter.post_login_result(u);  // no subscriber: dropped by the hub
    u.write_string_value("tag", "d");
    adapter.post_esc_fullscreen(u);

    int id = 0;
    base_value r;
    while (adapter.get_message(id, r)) message_hub::get_instance().dispatch({id, r});

    using seen_t = std::vector<std::pair<int, std::string>>;
    // login_result (513) had no subscriber and is missing. The others arrive in posting order.
    EXPECT_EQ(window.seen, (seen_t{{259, "a"}, {260, "b"}, {1285, "d"}}));
}

}  // namespace
