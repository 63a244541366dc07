#include "core/simple_thread.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Bookkeeping of one started thread, shared by the SimpleThread and the
// thread's start-up code, so either may outlive the other.
struct SimpleThread::control {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;    // the procedure returned or was unwound
    bool forced = false;  // Stop gave up on the thread and detached it
    unsigned exit_code = 0;
};

namespace {

struct launch_args {
    std::shared_ptr<SimpleThread::control> control;
    SimpleThreadProc proc;
    SimpleThread* self;
};

// Records the end of the procedure in the shared block. Its destructor also
// runs while a cancellation unwinds the procedure's stack, and then records
// exit code 1. It only takes a plain mutex and signals, neither of which is a
// cancellation point.
class end_marker {
public:
    explicit end_marker(SimpleThread::control& control) : control_(control) {}
    ~end_marker() {
        std::lock_guard<std::mutex> hold(control_.mutex);
        control_.done = true;
        control_.exit_code = returned_ ? code_ : 1;
        control_.ended.notify_all();
    }
    end_marker(const end_marker&) = delete;
    end_marker& operator=(const end_marker&) = delete;

    void returned(unsigned code) {
        returned_ = true;
        code_ = code;
    }

private:
    SimpleThread::control& control_;
    bool returned_ = false;
    unsigned code_ = 0;
};

// After the procedure (normal return or cancellation), nothing here touches
// the SimpleThread: its owner may already have destroyed it.
void* thread_start(void* arg) {
    const std::unique_ptr<launch_args> args(static_cast<launch_args*>(arg));
    const std::shared_ptr<SimpleThread::control> control = args->control;
    end_marker marker(*control);
    marker.returned(args->proc(args->self));
    return nullptr;
}

// Keeps the calling thread from being cancelled while it waits for another
// thread: the owner may itself be a worker that its own owner is stopping,
// and a cancellation inside the wait would unwind through library code that
// must not be left half done. A pending request is acted on at the caller's
// next cancellation point.
class cancel_blocker {
public:
    cancel_blocker() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old_); }
    ~cancel_blocker() {
        int ignored = 0;
        pthread_setcancelstate(old_, &ignored);
    }
    cancel_blocker(const cancel_blocker&) = delete;
    cancel_blocker& operator=(const cancel_blocker&) = delete;

private:
    int old_ = PTHREAD_CANCEL_ENABLE;
};

bool wait_until_done(SimpleThread::control& control, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(control.mutex);
    return control.ended.wait_until(hold, deadline, [&control] { return control.done; });
}

uint32_t next_thread_serial() {
    static std::atomic<uint32_t> serial{0};
    uint32_t id = 0;
    while (id == 0) id = ++serial;  // 0 means "no thread", also after a wrap
    return id;
}

}  // namespace

SimpleThread::SimpleThread() = default;

SimpleThread::SimpleThread(SimpleThreadProc proc, void* context, int wait_ms)
    : proc_(proc), wait_ms_(wait_ms), context_(context) {}

SimpleThread::~SimpleThread() {
    if (has_handle_) pthread_detach(handle_);
}

void SimpleThread::SetThreadProc(SimpleThreadProc proc, void* context) {
    proc_ = proc;
    context_ = context;
    SetStopState(ThreadStopNone);
}

bool SimpleThread::Run() {
    if (thread_id_.load() != 0 || proc_ == nullptr) return false;
    if (has_handle_) reap(false);  // a previous thread that ended by itself

    auto control = std::make_shared<SimpleThread::control>();
    auto args = std::make_unique<launch_args>(launch_args{control, proc_, this});
    // A restarted procedure must run, not see the ThreadStopSelf of its
    // predecessor and end at once.
    SetStopState(ThreadStopNone);
    // The id is set before the thread exists so that a procedure ending at
    // once (SelfStop) cannot be overwritten by a late store here.
    thread_id_.store(next_thread_serial());
    pthread_t handle{};
    if (pthread_create(&handle, nullptr, thread_start, args.get()) != 0) {
        thread_id_.store(0);
        return false;
    }
    args.release();  // now owned by the thread
    handle_ = handle;
    has_handle_ = true;
    control_ = std::move(control);
    return true;
}

void SimpleThread::Stop() {
    if (has_handle_) {
        SetStopState(ThreadStopRequested);
        reap(true);
    }
    thread_id_.store(0);
    SetStopState(ThreadStopNone);
}

void SimpleThread::reap(bool cancel) {
    cancel_blocker blocker;
    const auto start = std::chrono::steady_clock::now();
    bool ended = wait_until_done(*control_, start + std::chrono::milliseconds(wait_ms_));
    if (!ended && cancel) {
        pthread_cancel(handle_);
        ended =
            wait_until_done(*control_, std::chrono::steady_clock::now() + std::chrono::milliseconds(kCancelGraceMs));
        if (!ended) {
            std::lock_guard<std::mutex> hold(control_->mutex);
            control_->forced = true;
        }
    }
    if (ended) {
        pthread_join(handle_, nullptr);
    } else {
        pthread_detach(handle_);
    }
    has_handle_ = false;
}

void SimpleThread::SelfStop() {
    thread_id_.store(0);
    SetStopState(ThreadStopSelf);
}

ThreadStopState SimpleThread::GetStopState() {
    BcstSimpleLock::Guard hold(state_lock_);
    return stop_state_;
}

void SimpleThread::SetStopState(ThreadStopState state) {
    BcstSimpleLock::Guard hold(state_lock_);
    stop_state_ = state;
}

bool SimpleThread::GetExitCode(unsigned& code) const {
    if (!control_) return false;
    std::lock_guard<std::mutex> hold(control_->mutex);
    if (control_->forced) {
        code = 1;
        return true;
    }
    if (!control_->done) return false;
    code = control_->exit_code;
    return true;
}

// Built without AddressSanitizer stack redzones: a Stop that cancels a
// sleeping thread unwinds this frame from inside nanosleep, and the redzones
// of a frame left that way would stay poisoned beneath the first cleanup
// handler above it, where the sanitizer's own bookkeeping then trips on them.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
void SimpleThread::ThreadSleep(int milliseconds)
{
    if (milliseconds <= 0) {
        pthread_testcancel();
        sched_yield();
        return;
    }
    timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}
