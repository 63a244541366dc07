/*
 * Starts a child program in a process group of its own and tracks it through a pid, a reaped flag,
 * a group-done flag and the last wait status, all guarded by one mutex. start forks; the child
 * runs become() and then execve, and a close-on-exec pipe tells the parent whether exec failed.
 * running, exit_status and exit_text collect the leader without blocking. wait_gone polls until
 * the leader is collected and no process of the group remains, and stop escalates from waiting to
 * SIGTERM to SIGKILL on the whole group. end_leftovers scans /proc for this user's processes
 * carrying a given argument and ends them.
 */
#include "platform/uno/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Polling interval for wait_gone and end_leftovers: a 3 s wait is about 150 checks.
constexpr auto poll_step = std::chrono::milliseconds(20);
// How long stop waits after SIGTERM, and again after SIGKILL.
constexpr auto term_grace = std::chrono::seconds(3);

// A pipe whose ends are closed on every path.
struct fd_pair {
    int fds[2] = {-1, -1};
    ~fd_pair() {
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
};

// The child's side of start(), between fork and exec: async-signal-safe
// calls only. Reports a failed exec through `report` (an errno value).
[[noreturn]] void become(const char* program, char* const* argv, char* const* envp, const std::optional<int>& nice,
                         pid_t parent, int report) {
    ::setpgid(0, 0);
    // Set before exec, so the program and every process it starts inherit the value; a failure is
    // ignored.
    if (nice) ::setpriority(PRIO_PROCESS, 0, *nice);
    // Our death, or the starting thread's end, ends the office too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A different parent means the starting parent already died before prctl ran, so the death
    // signal would never come; the child exits instead of running on.
    if (::getppid() != parent) ::_exit(127);
    // Standard output belongs to this program's own log lines.
    const int null = ::open("/dev/null", O_WRONLY);
    // If /dev/null cannot be opened, standard output stays as inherited.
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    // The error report moves to descriptor 3 (close-on-exec); every other
    // descriptor of ours (the phone's listening socket among them) is
    // closed, so none stays open in a child that may outlive its use.
    ::dup2(report, 3);
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    ::close_range(4, ~0U, 0);
    // Ignored signals and the blocked mask both survive execve, so they are reset here; the
    // program then starts with default signal behaviour whatever this process had set.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, envp);
    // errno is saved before write can change it; the parent treats exactly sizeof(int) bytes on
    // the pipe as an exec failure.
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(3, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

// stop(0) gives one check, then SIGTERM with up to 3 s of waiting, then SIGKILL with up to 3 s
// more, so destruction can block about 6 s.
office_process::~office_process() {
    stop(std::chrono::milliseconds(0));
}

std::string office_process::start(const std::string& program, const std::vector<std::string>& args,
                                  const child_setup& setup) {
    std::lock_guard lock(mutex_);
    // Refuses while the leader is uncollected or any group member, such as a helper that outlived
    // the leader, still exists.
    if (!group_gone_locked()) return "a program is running already";

    // Everything the child needs is built before fork, so the child allocates nothing. The
    // pointers refer into strings that stay alive in the child's copy of memory.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& v : setup.environment) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);

    fd_pair report;
    // With O_CLOEXEC, a successful execve closes the write end and the parent's read sees
    // end-of-file; a failed one leaves that end open to carry errno.
    if (::pipe2(report.fds, O_CLOEXEC) != 0) return std::strerror(errno);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return std::strerror(errno);
    if (pid == 0) {
        // An empty environment list means this process's own environ, as child_setup describes.
        become(program.c_str(), argv.data(), setup.environment.empty() ? environ : envp.data(), setup.nice, parent,
               report.fds[1]);
    }

    // Also set here, so that the group exists before anyone signals it.
    ::setpgid(pid, pid);
    ::close(report.fds[1]);
    // Marking the end closed keeps fd_pair's destructor from closing the same descriptor number a
    // second time.
    report.fds[1] = -1;
    int error = 0;
    ssize_t got;
    // Blocks until exec either succeeds (read returns 0) or fails (errno arrives); reads
    // interrupted by a signal are retried.
    do {
        got = ::read(report.fds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    pid_ = pid;
    reaped_ = false;
    group_done_ = false;
    status_ = 0;
    // The child is already on its way to _exit(127), so the blocking waitpid is short. Collecting
    // it leaves no zombie and marks the group gone, so a new start is allowed.
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        reaped_ = true;
        group_done_ = true;
        return std::strerror(error);
    }
    return "";
}

bool office_process::reap_locked() {
    if (reaped_) return true;
    int status = 0;
    // WNOHANG makes this return 0 while the program still runs.
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    // ECHILD counts as collected too; status then stays 0, which exit_status reads as exit status
    // 0.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        reaped_ = true;
        status_ = status;
    }
    return reaped_;
}

bool office_process::group_gone_locked() {
    if (group_done_) return true;
    // The leader is collected first: until then a zombie leader keeps the
    // group alive and its id from being used again.
    if (!reap_locked()) return false;
    // Signal 0 only probes: a negative pid asks about every process of the group, and only ESRCH
    // counts as gone.
    if (::kill(-pid_, 0) < 0 && errno == ESRCH) group_done_ = true;
    return group_done_;
}

bool office_process::running() {
    std::lock_guard lock(mutex_);
    return !reap_locked();
}

std::optional<int> office_process::exit_status() {
    std::lock_guard lock(mutex_);
    if (!reap_locked() || !WIFEXITED(status_)) return std::nullopt;
    return WEXITSTATUS(status_);
}

std::string office_process::exit_text() {
    std::lock_guard lock(mutex_);
    if (!reap_locked()) return "running";
    if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return "signal " + std::to_string(WTERMSIG(status_));
    return "ended";
}

// The mutex is taken per check only, so kill_now on another thread is never held up by the sleep.
bool office_process::wait_gone(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (group_gone_locked()) return true;
        }
        // A zero timeout still gets one check before returning false.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(poll_step);
    }
}

void office_process::stop(std::chrono::milliseconds grace) {
    if (wait_gone(grace)) return;
    {
        std::lock_guard lock(mutex_);
        // A negative pid sends the signal to every process in the group, not only the leader.
        if (!group_done_) ::kill(-pid_, SIGTERM);
    }
    if (wait_gone(term_grace)) return;
    kill_now();
    wait_gone(term_grace);
}

void office_process::kill_now() {
    std::lock_guard lock(mutex_);
    if (!group_gone_locked()) ::kill(-pid_, SIGKILL);
}

namespace {

// This user's processes that have `argument` among their arguments.
std::vector<pid_t> processes_with_argument(const std::string& argument) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit entries in /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat info {};
        // The owner of /proc/<pid> is the process's user, so processes of other users are never
        // touched.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        // Arguments are separated by NUL bytes; a process that ended meanwhile gives an empty
        // string and no match.
        const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        while (start < cmdline.size()) {
            // When the last argument has no trailing NUL, it ends at the string's end.
            const std::size_t end = std::min(cmdline.find('\0', start), cmdline.size());
            // Matches whole arguments only: compare needs equal length, so "--x" does not match
            // "--xy".
            if (cmdline.compare(start, end - start, argument) == 0) {
                // stol cannot fail here because the name holds digits only.
                found.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
            start = end + 1;
        }
    }
    return found;
}

}  // namespace

int office_process::end_leftovers(const std::string& argument, std::chrono::milliseconds grace) {
    const auto leftovers = processes_with_argument(argument);
    if (leftovers.empty()) return 0;
    for (pid_t pid : leftovers) ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    // Rescans on each step and stops early once no match is left.
    while (!processes_with_argument(argument).empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(poll_step);
    }
    // A fresh scan, so processes that already ended are not signalled again.
    for (pid_t pid : processes_with_argument(argument)) ::kill(pid, SIGKILL);
    // The count comes from the first scan, including processes that ended after SIGTERM.
    return static_cast<int>(leftovers.size());
}

}  // namespace platform
