#include "core/bcst_simple_lock.h"
#include "core/simple_thread.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

static_assert(ThreadStopNone == 0 && ThreadStopSelf == 2);
static_assert(ThreadStopRequested != 0 && ThreadStopRequested != 2);

long long ms_since(clock_type::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
}

// Polls `done` every 5 ms for up to `limit_ms`.
template <typename Pred>
bool eventually(Pred done, int limit_ms = 10000) {
    const auto start = clock_type::now();
    while (!done()) {
        if (ms_since(start) > limit_ms) return false;
        SimpleThread::ThreadSleep(5);
    }
    return true;
}

// What the procedures below share with the test, passed as the context.
struct probe {
    std::atomic<int> starts{0};
    std::atomic<int> passes{0};
    std::atomic<bool> unwound{false};  // a local of the procedure was destroyed
    std::atomic<bool> release{false};  // lets a runaway procedure finish
    std::atomic<bool> finished{false};
    BcstSimpleLock lock;  // held by the stuck procedure
};

probe& context_of(void* arg) {
    return *static_cast<probe*>(static_cast<SimpleThread*>(arg)->GetContext());
}

struct set_on_destroy {
    std::atomic<bool>& flag;
    ~set_on_destroy() { flag = true; }
};

// The polite loop of the system's workers: one pass, then a 20 ms sleep.
unsigned polite_proc(void* arg) {
    auto* self = static_cast<SimpleThread*>(arg);
    probe& p = context_of(arg);
    ++p.starts;
    while (self->GetStopState() == ThreadStopNone) {
        ++p.passes;
        SimpleThread::ThreadSleep(20);
    }
    self->SelfStop();
    return 0;
}

// Ends by itself after three passes.
unsigned short_proc(void* arg) {
    auto* self = static_cast<SimpleThread*>(arg);
    probe& p = context_of(arg);
    ++p.starts;
    for (int i = 0; i < 3 && self->GetStopState() == ThreadStopNone; ++i) {
        ++p.passes;
        SimpleThread::ThreadSleep(1);
    }
    self->SelfStop();
    return 7;
}

// Ignores its stop state, sleeping while it holds a lock.
unsigned deaf_sleeper_proc(void* arg) {
    probe& p = context_of(arg);
    set_on_destroy mark{p.unwound};
    BcstSimpleLock::Guard hold(p.lock);
    ++p.starts;
    for (;;) {
        ++p.passes;
        SimpleThread::ThreadSleep(20);
    }
}

// Ignores its stop state and spins without reaching a cancellation point,
// until the test releases it. It never touches its SimpleThread.
unsigned spinner_proc(void* arg) {
    probe& p = context_of(arg);
    ++p.starts;
    while (!p.release.load()) sched_yield();
    p.finished = true;
    return 0;
}

TEST(SimpleThread, StopWithoutThreadReturnsAtOnce) {
    probe p;
    SimpleThread t(polite_proc, &p, 3000);
    const auto start = clock_type::now();
    t.Stop();
    EXPECT_LT(ms_since(start), 1000);
    EXPECT_EQ(t.GetStopState(), ThreadStopNone);
    EXPECT_EQ(t.GetThreadId(), 0u);
    unsigned code = 99;
    EXPECT_FALSE(t.GetExitCode(code));
    EXPECT_EQ(code, 99u);

    SimpleThread unset;  // no procedure: nothing to run
    EXPECT_FALSE(unset.Run());
    EXPECT_FALSE(unset.IsThreadCreated());
}

TEST(SimpleThread, PoliteProcedureStopsWithinTheWaitAndKeepsItsExitCode) {
    probe p;
    SimpleThread t(polite_proc, &p, 3000);
    ASSERT_TRUE(t.Run());
    EXPECT_TRUE(t.IsThreadCreated());
    EXPECT_NE(t.GetThreadId(), 0u);
    EXPECT_FALSE(t.Run());  // a second Run starts no second thread
    ASSERT_TRUE(eventually([&] { return p.passes.load() >= 2; }));
    unsigned code = 99;
    EXPECT_FALSE(t.GetExitCode(code));  // still running

    const auto start = clock_type::now();
    t.Stop();
    EXPECT_LT(ms_since(start), 3000);  // ended by its own loop, not by force
    EXPECT_EQ(p.starts.load(), 1);
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(t.IsThreadCreated());
    EXPECT_EQ(t.GetStopState(), ThreadStopNone);

    // Started again after a Stop.
    ASSERT_TRUE(t.Run());
    ASSERT_TRUE(eventually([&] { return p.starts.load() == 2; }));
    t.Stop();
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 0u);
}

TEST(SimpleThread, ProcedureThatEndsByItselfCanRunAgain) {
    probe p;
    SimpleThread t(short_proc, &p, 3000);
    ASSERT_TRUE(t.Run());
    ASSERT_TRUE(eventually([&] { return !t.IsThreadCreated(); }));
    EXPECT_EQ(t.GetStopState(), ThreadStopSelf);
    ASSERT_TRUE(eventually([&] {
        unsigned c = 0;
        return t.GetExitCode(c);
    }));
    unsigned code = 0;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 7u);

    // The restarted procedure runs its loop again instead of seeing the
    // predecessor's ThreadStopSelf.
    ASSERT_TRUE(t.Run());
    ASSERT_TRUE(eventually([&] { return !t.IsThreadCreated(); }));
    EXPECT_EQ(p.starts.load(), 2);
    EXPECT_EQ(p.passes.load(), 6);

    const auto start = clock_type::now();
    t.Stop();  // the thread has ended: no wait
    EXPECT_LT(ms_since(start), 1000);
    EXPECT_EQ(t.GetStopState(), ThreadStopNone);
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 7u);
}

TEST(SimpleThread, ProcedureIgnoringStopIsEndedAfterTheWaitWithExitCodeOne) {
    probe p;
    auto t = std::make_unique<SimpleThread>(deaf_sleeper_proc, &p, 3000);
    ASSERT_TRUE(t->Run());
    ASSERT_TRUE(eventually([&] { return p.passes.load() >= 1; }));

    const auto start = clock_type::now();
    t->Stop();
    const long long took = ms_since(start);
    EXPECT_GE(took, 3000);
    EXPECT_LT(took, 3000 + 2000);
    unsigned code = 0;
    ASSERT_TRUE(t->GetExitCode(code));
    EXPECT_EQ(code, 1u);
    EXPECT_FALSE(t->IsThreadCreated());
    EXPECT_EQ(t->GetStopState(), ThreadStopNone);

    // The thread's stack was unwound: its locals were destroyed and the lock
    // it held is free for another thread.
    EXPECT_TRUE(p.unwound.load());
    std::atomic<bool> taken{false};
    std::thread other([&] {
        BcstSimpleLock::Guard hold(p.lock);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken.load());

    // The process stays healthy: the object can be destroyed and threads run.
    t.reset();
    probe q;
    SimpleThread next(polite_proc, &q, 3000);
    ASSERT_TRUE(next.Run());
    ASSERT_TRUE(eventually([&] { return q.passes.load() >= 1; }));
    next.Stop();
    ASSERT_TRUE(next.GetExitCode(code));
    EXPECT_EQ(code, 0u);
}

TEST(SimpleThread, StopNeverHangsOnALoopWithoutCancellationPoints) {
    probe p;
    auto t = std::make_unique<SimpleThread>(spinner_proc, &p, 1000);
    ASSERT_TRUE(t->Run());
    ASSERT_TRUE(eventually([&] { return p.starts.load() == 1; }));

    const auto start = clock_type::now();
    t->Stop();
    const long long took = ms_since(start);
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 1000 + 3000);
    unsigned code = 0;
    ASSERT_TRUE(t->GetExitCode(code));
    EXPECT_EQ(code, 1u);
    EXPECT_FALSE(t->IsThreadCreated());

    // The owner destroys the object while the abandoned thread still spins;
    // when the thread finally returns, nothing touches the destroyed object.
    t.reset();
    EXPECT_FALSE(p.finished.load());
    p.release = true;
    ASSERT_TRUE(eventually([&] { return p.finished.load(); }));
    SimpleThread::ThreadSleep(50);  // let the thread leave its start-up code
}

TEST(BcstSimpleLock, HolderMayLockTwiceAndMustUnlockTwice) {
    BcstSimpleLock lock;
    std::atomic<bool> acquired{false};
    lock.Lock();
    lock.Lock();
    std::thread other([&] {
        lock.Lock();
        acquired = true;
        lock.UnLock();
    });
    SimpleThread::ThreadSleep(100);
    EXPECT_FALSE(acquired.load());
    lock.UnLock();
    SimpleThread::ThreadSleep(100);
    EXPECT_FALSE(acquired.load());  // still held once
    lock.UnLock();
    other.join();
    EXPECT_TRUE(acquired.load());
}

}  // namespace
