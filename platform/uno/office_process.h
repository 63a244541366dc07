// A child program started in a process group of its own, so that it and every
// process it starts can be ended together without touching anything else, and
// told to end (SIGTERM) when the thread that started it goes, which includes
// the end of this process however it ends. The owner (the presentation
// program) calls it on one thread, which must outlive the child; kill_now()
// may come from any thread. Destroying it ends the group.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How the child is set up besides its arguments.
struct child_setup {
    // Its environment, "NAME=value" each; empty: this process's.
    std::vector<std::string> environment;
    // Its nice value; nullopt: the starting thread's, inherited.
    std::optional<int> nice;
};

class office_process {
public:
    office_process() = default;
    ~office_process();
    office_process(const office_process&) = delete;
    office_process& operator=(const office_process&) = delete;

    // Starts `program` with `args` (without argv[0]) and its standard output
    // sent to /dev/null. Returns "" on success, else why it failed.
    std::string start(const std::string& program, const std::vector<std::string>& args, const child_setup& setup = {});
    // True while the started program has not exited.
    bool running();
    // The exit status of a program that exited normally; nullopt while it
    // runs or when a signal ended it.
    std::optional<int> exit_status();
    // How the program ended, for messages ("exit status 1", "signal 9").
    std::string exit_text();
    // Waits until the program and every process of its group are gone;
    // false when `timeout` passed first.
    bool wait_gone(std::chrono::milliseconds timeout);
    // Ends the group: waits `grace` for it to end by itself, then sends
    // SIGTERM and waits again, then SIGKILL.
    void stop(std::chrono::milliseconds grace);
    // Any thread: SIGKILL to the whole group at once.
    void kill_now();

    // Ends (SIGTERM, then SIGKILL) every process of this user whose command
    // line holds `argument` as one of its arguments: an office left behind
    // by an earlier run that did not end normally. Returns how many there were.
    static int end_leftovers(const std::string& argument, std::chrono::milliseconds grace);

private:
    bool reap_locked();
    bool group_gone_locked();

    std::mutex mutex_;
    pid_t pid_ = -1;          // the program, leader of its group; -1 when none
    bool reaped_ = true;      // the program's exit was collected
    bool group_done_ = true;  // no process of the group is left
    int status_ = 0;
};

}  // namespace platform
