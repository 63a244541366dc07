// One LessonMate per user session. The first start holds a kernel lock on a
// file in the session's runtime folder for as long as it runs and listens on
// a local socket beside it; a later start finds the lock taken, hands its
// presentation (or nothing) to the first over that socket and ends. The lock
// goes with the process however it ends, so no stale state is ever guessed at.
// main() owns the object; claim_or_hand_over() runs once on the main thread,
// before any other thread; the receiver is called on the listener thread.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class single_instance {
public:
    static constexpr const char* kLockName = "lessonmate.lock";
    static constexpr const char* kSocketName = "lessonmate.sock";

    enum class outcome {
        first,        // this process is the one LessonMate; it listens now
        handed_over,  // another one runs and took the request
        failed,       // another one runs but did not take the request in time
    };

    // The folder of the lock and the socket: $XDG_RUNTIME_DIR (the user
    // session's own folder) when it is set, else the data folder, so that a
    // session without one still never runs two programs on one office profile.
    static std::string default_folder();

    explicit single_instance(std::string folder);
    // Stops the listener; the first start also removes its socket.
    ~single_instance();
    single_instance(const single_instance&) = delete;
    single_instance& operator=(const single_instance&) = delete;

    // Becomes the first, or hands `presentation` (an absolute path in UTF-8,
    // or "" for none) to the running one. Retries for up to `timeout` while
    // the running one is still starting (its socket not yet listening) or
    // ending (its lock about to go).
    outcome claim_or_hand_over(const std::string& presentation, std::chrono::milliseconds timeout);

    // The first start: what to do with each request, on the listener thread.
    // Requests that came before a receiver was set are handed to it at once,
    // in order; an empty function holds them again. A receiver is never
    // called after set_receiver returned with another one.
    void set_receiver(std::function<void(const std::string& presentation)> receiver);

    const std::string& socket_path() const { return socket_path_; }

private:
    bool try_lock();
    bool listen();
    bool try_hand_over(const std::string& presentation);
    void serve();
    void take(int connection);
    void deliver(const std::string& presentation);

    std::string folder_;
    std::string lock_path_;
    std::string socket_path_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    int stop_fds_[2] = {-1, -1};  // a byte written to [1] ends the listener
    std::thread listener_;

    std::mutex mutex_;  // receiver_ and held_
    std::function<void(const std::string&)> receiver_;
    std::deque<std::string> held_;
};
