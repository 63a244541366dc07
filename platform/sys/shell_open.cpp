#include "platform/sys/shell_open.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {
namespace {

constexpr const char* opener_name = "xdg-open";

}  // namespace

std::string find_opener() {
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string_view::npos) end = dirs.size();
        const std::string_view dir = dirs.substr(start, end - start);
        // An empty entry means the current folder. The path is built by
        // appending: gcc 12 at -O2 warns falsely (-Wrestrict) on the
        // assignment and operator+ forms.
        std::string candidate;
        candidate.reserve(dir.size() + 1 + std::char_traits<char>::length(opener_name) + 1);
        candidate.append(dir.empty() ? std::string_view(".") : dir);
        candidate.push_back('/');
        candidate.append(opener_name);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool shell_open(const std::string& target) {
    if (target.empty() || target.front() == '-' || target.find('\0') != std::string::npos) return false;
    const std::string program = find_opener();
    if (program.empty()) return false;

    // Everything the children need is prepared before fork: between fork
    // and exec a child of a threaded process may only make
    // async-signal-safe calls.
    std::vector<char> arg0(program.begin(), program.end());
    arg0.push_back('\0');
    std::vector<char> arg1(target.begin(), target.end());
    arg1.push_back('\0');
    char* const argv[] = {arg0.data(), arg1.data(), nullptr};

    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // Intermediate child: start the opener in its own session, report
        // through the exit status whether that worked, and end at once, so
        // the opener is adopted by init and never becomes our zombie.
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) _exit(1);
        const pid_t opener = fork();
        if (opener < 0) _exit(1);
        if (opener == 0) {
            setsid();
            const int null_fd = open("/dev/null", O_RDWR);
            if (null_fd >= 0) {
                dup2(null_fd, STDIN_FILENO);
                dup2(null_fd, STDOUT_FILENO);
                dup2(null_fd, STDERR_FILENO);
                if (null_fd > STDERR_FILENO) close(null_fd);
            }
            // The browser must not inherit our sockets (the phone's port)
            // or files; only the exec-failure pipe stays, and it closes on
            // exec by itself.
            close_range(STDERR_FILENO + 1, static_cast<unsigned>(ready[1]) - 1, 0);
            close_range(static_cast<unsigned>(ready[1]) + 1, ~0U, 0);
            execv(argv[0], argv);
            // Tell the intermediate child that exec failed.
            const char failed = 1;
            (void)!write(ready[1], &failed, 1);
            _exit(127);
        }
        close(ready[1]);
        // The pipe closes without data when exec succeeded (close-on-exec).
        char failed = 0;
        ssize_t got;
        do {
            got = read(ready[0], &failed, 1);
        } while (got < 0 && errno == EINTR);
        _exit(got == 1 ? 1 : 0);
    }
    int status = 0;
    pid_t done;
    do {
        done = waitpid(child, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
