// SimpleThread: owns one worker thread. It starts a thread procedure, lets the
// procedure poll a stop state, and stops it with a bounded wait. Owned by the
// object whose work the thread does; Run, Stop and the destructor are called
// on the owner's thread, the stop-state accessors and SelfStop on any thread.
//
// How Stop ends a procedure that ignores its stop state (Linux):
//   1. stop state := ThreadStopRequested, then wait up to the wait time for
//      the procedure to return;
//   2. on time-out, pthread_cancel (deferred cancellation): the thread ends
//      at its next cancellation point (ThreadSleep, sleeps, blocking socket
//      and file calls, printf...). glibc unwinds its C++ stack with a forced-
//      unwind exception, so destructors run and BcstSimpleLock::Guard releases
//      its lock. Procedures must let that exception pass: never swallow it in
//      `catch (...)` without rethrowing, and do not block in noexcept code
//      (destructors, std::condition_variable::wait) while they may be stopped;
//   3. wait a further kCancelGraceMs for the cancellation to land and join;
//   4. if the thread still runs (a loop with no cancellation point), detach
//      it and forget it. Stop therefore never hangs; such a thread runs on
//      unmanaged, and it must not touch this object once the owner destroys it.
// In cases 2-4 the exit code is 1. Under AddressSanitizer (GCC 12) a
// cancellation that lands inside an instrumented frame with stack redzones
// and no cleanup can trip the sanitizer; ThreadSleep is built without them. The start-up code of the thread keeps its
// bookkeeping in a block it shares with this object, so an abandoned thread
// never reaches into a destroyed SimpleThread on its own.
#pragma once

#include "core/bcst_simple_lock.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>

enum ThreadStopState {
    ThreadStopNone = 0,       // run on
    ThreadStopRequested = 1,  // the owner asks the procedure to end
    ThreadStopSelf = 2,       // the procedure has ended by itself
};

class SimpleThread;

// A thread procedure receives the SimpleThread that runs it (not the
// context; take that with GetContext) and returns its exit code. Contract:
// loop while GetStopState() == ThreadStopNone doing one unit of work or a
// ThreadSleep per pass; then release what it holds, SelfStop(), print its end
// line, return 0.
using SimpleThreadProc = unsigned (*)(void* simple_thread);

class SimpleThread {
public:
    static constexpr int kDefaultWaitMs = 3000;
    // Extra wait after cancelling a thread that outlived the wait time.
    static constexpr int kCancelGraceMs = 250;

    SimpleThread();
    SimpleThread(SimpleThreadProc proc, void* context, int wait_ms);
    // Releases only what this object owns: it neither stops the thread nor
    // waits for it (call Stop first). A still-attached thread is detached so
    // its resources are returned when it ends.
    virtual ~SimpleThread();
    SimpleThread(const SimpleThread&) = delete;
    SimpleThread& operator=(const SimpleThread&) = delete;

    // Stores procedure and context; stop state := ThreadStopNone.
    void SetThreadProc(SimpleThreadProc proc, void* context);
    // Starts the procedure on a new thread with this object as its argument.
    // False when a thread of this object exists (thread id non-zero) or the
    // thread cannot be created. A previous thread that ended by itself is
    // reaped first (bounded by the wait time).
    bool Run();
    // Asks the thread to end and waits for it, at most the wait time, then
    // ends it as described above. Afterwards thread id 0, ThreadStopNone.
    // Returns at once when no thread was started.
    void Stop();
    // Called by the procedure as its last step: thread id := 0, stop state :=
    // ThreadStopSelf.
    void SelfStop();

    ThreadStopState GetStopState();
    void SetStopState(ThreadStopState state);
    // Non-zero while a thread of this object runs: a process-unique serial
    // number given at Run (known before the thread starts, so a procedure
    // that ends at once cannot leave a stale id behind).
    uint32_t GetThreadId() const { return thread_id_.load(); }
    bool IsThreadCreated() const { return thread_id_.load() != 0; }
    void* GetContext() const { return context_; }
    int GetWaitTime() const { return wait_ms_; }

    // Exit code of the last thread of this object: the procedure's return
    // value, or 1 when Stop had to end it. False (code untouched) while that
    // thread runs or when none was started.
    bool GetExitCode(unsigned& code) const;

    // Suspends the calling thread for that many milliseconds. A cancellation
    // point.
    static void ThreadSleep(int milliseconds);

    struct control;  // shared between this object and its running thread

private:
    // Waits (bounded by wait_ms) for the attached thread and joins or
    // detaches it; `cancel` cancels it after the wait time.
    void reap(bool cancel);

    std::atomic<uint32_t> thread_id_{0};
    SimpleThreadProc proc_ = nullptr;
    int wait_ms_ = kDefaultWaitMs;
    pthread_t handle_{};
    bool has_handle_ = false;
    void* context_ = nullptr;
    BcstSimpleLock state_lock_;
    ThreadStopState stop_state_ = ThreadStopNone;
    std::shared_ptr<control> control_;  // bookkeeping of the last thread
};
