#include "platform/uno/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

constexpr auto poll_step = std::chrono::milliseconds(20);
constexpr auto term_grace = std::chrono::seconds(3);

// posix_spawn's resources, released on every path.
struct spawn_setup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    spawn_setup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~spawn_setup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;
};

}  // namespace

office_process::~office_process() {
    stop(std::chrono::milliseconds(0));
}

std::string office_process::start(const std::string& program, const std::vector<std::string>& args) {
    std::lock_guard lock(mutex_);
    if (!reaped_ || !group_done_) return "a program is running already";

    spawn_setup setup;
    // Standard output belongs to this program's own log lines.
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Sockets and files of ours (the phone's listening port among them) must
    // not stay open in a child that may outlive us.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (rc != 0) return std::strerror(rc);
    pid_ = pid;
    reaped_ = false;
    group_done_ = false;
    status_ = 0;
    return "";
}

bool office_process::reap_locked() {
    if (reaped_) return true;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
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
    if (::kill(-pid_, 0) < 0 && errno == ESRCH) group_done_ = true;
    return group_done_;
}

bool office_process::running() {
    std::lock_guard lock(mutex_);
    return !reap_locked();
}

std::string office_process::exit_text() {
    std::lock_guard lock(mutex_);
    if (!reap_locked()) return "running";
    if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return "signal " + std::to_string(WTERMSIG(status_));
    return "ended";
}

bool office_process::wait_gone(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (group_gone_locked()) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(poll_step);
    }
}

void office_process::stop(std::chrono::milliseconds grace) {
    if (wait_gone(grace)) return;
    {
        std::lock_guard lock(mutex_);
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
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        while (start < cmdline.size()) {
            const std::size_t end = std::min(cmdline.find('\0', start), cmdline.size());
            if (cmdline.compare(start, end - start, argument) == 0) {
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
    while (!processes_with_argument(argument).empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(poll_step);
    }
    for (pid_t pid : processes_with_argument(argument)) ::kill(pid, SIGKILL);
    return static_cast<int>(leftovers.size());
}

}  // namespace platform
