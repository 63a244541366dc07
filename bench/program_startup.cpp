// Start-up time and memory of the real program.
// Start-up: the built lessonmate is started with LM_TRACE_FIRST_PAINT=1, a
// private home folder and a free command port; the window then writes one
// line to standard error at its first paint that shows the pairing code,
// with the system's monotonic clock, which is compared with the moment just
// before the program was started. Runs with a fresh home folder (the first
// start, which creates the store) and with a home folder used before.
// Memory: VmRSS and VmHWM of /proc/<pid>/status while idle, and while a phone
// has it play a 1920x1080 30 fps stream from the RTSP test server.
// Usage: bench_program_startup REPORT.md LESSONMATE [--rtsp URL] [--runs N] [--play-seconds S]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/net.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char kTraceLine[] = "first paint with pairing code at monotonic ";

// The program with its standard error on a pipe that this process reads.
class running_program {
public:
    running_program(const std::string& exe, const std::filesystem::path& home, unsigned short port) {
        std::vector<std::string> env = test_support::child_environment(home);
        env.push_back("LM_TRACE_FIRST_PAINT=1");
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) return;
        test_support::child_streams streams;
        streams.out = home / "stdout.txt";
        streams.err_fd = err[1];
        started_ms_ = bench::now_ms();
        child_.emplace(std::vector<std::string>{exe, "--command-port=" + std::to_string(port)}, env, streams);
        close(err[1]);
        err_ = err[0];
    }
    ~running_program() {
        child_.reset();  // ends a program still running
        if (err_ >= 0) close(err_);
    }
    running_program(const running_program&) = delete;
    running_program& operator=(const running_program&) = delete;

    pid_t pid() const { return child_ && child_->started() ? child_->pid() : -1; }
    double started_ms() const { return started_ms_; }

    // Reads standard error until the trace line; its monotonic time in ms.
    std::optional<double> first_code_paint_ms(std::chrono::milliseconds timeout) {
        const double deadline = bench::now_ms() + static_cast<double>(timeout.count());
        for (;;) {
            const auto at = err_text_.find(kTraceLine);
            if (at != std::string::npos && err_text_.find('\n', at) != std::string::npos)
                return std::atof(err_text_.c_str() + at + sizeof kTraceLine - 1) * 1000.0;
            const double left = deadline - bench::now_ms();
            if (left <= 0) return std::nullopt;
            pollfd p{err_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(err_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            err_text_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // SIGTERM closes the window as its close box does; true when it ended.
    bool end(std::chrono::milliseconds timeout) {
        if (pid() <= 0) return false;
        child_->signal(SIGTERM);
        const double deadline = bench::now_ms() + static_cast<double>(timeout.count());
        while (bench::now_ms() < deadline) {
            drain_err();
            if (const auto status = child_->wait(std::chrono::milliseconds(10)))
                return WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
        }
        return false;
    }

private:
    // Keeps the pipe from filling up while the program runs.
    void drain_err() {
        pollfd p{err_, POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, 0) > 0) {
            const ssize_t n = read(err_, buffer, sizeof buffer);
            if (n <= 0) break;
            err_text_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::optional<test_support::child_process> child_;
    int err_ = -1;
    double started_ms_ = 0;
    std::string err_text_;
};

struct memory_sample {
    long rss = -1, hwm = -1;
    double cpu_percent = 0;
};

// Samples the program for `seconds`: the largest VmRSS seen, VmHWM at the end,
// and the CPU share over the span (100 = one core).
memory_sample sample(running_program& p, double seconds) {
    memory_sample m;
    const long long ticks0 = bench::cpu_ticks(p.pid());
    const double t0 = bench::now_ms();
    while (bench::now_ms() - t0 < seconds * 1000) {
        m.rss = std::max(m.rss, bench::status_kib(p.pid(), "VmRSS"));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    m.hwm = bench::status_kib(p.pid(), "VmHWM");
    const double wall = (bench::now_ms() - t0) / 1000.0;
    m.cpu_percent = 100.0 * static_cast<double>(bench::cpu_ticks(p.pid()) - ticks0) /
                    static_cast<double>(bench::ticks_per_second()) / wall;
    return m;
}

std::string mib(long kib) {
    return kib < 0 ? "n/a" : bench::fixed(kib / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REPORT.md LESSONMATE [--rtsp URL] [--runs N] [--play-seconds S]\n", argv[0]);
        return 2;
    }
    const std::string report = argv[1];
    const std::string exe = argv[2];
    std::string rtsp;
    int runs = 5;
    double play_seconds = 15;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--rtsp") rtsp = value;
        if (key == "--runs") runs = std::max(1, std::atoi(value.c_str()));
        if (key == "--play-seconds") play_seconds = std::atof(value.c_str());
    }
    bool ok = true;

    // ---- start-up ----
    std::vector<double> fresh, again;
    test_support::temp_folder reused("lm_bench_home_");
    for (int i = 0; i < 2 * runs; ++i) {
        const bool first_start = i % 2 == 0;
        std::optional<test_support::temp_folder> own;
        if (first_start) own.emplace("lm_bench_home_");
        const test_support::temp_folder& home = first_start ? *own : reused;
        running_program p(exe, home.path(), test_support::free_port());
        const auto painted = p.first_code_paint_ms(std::chrono::seconds(20));
        if (!painted) {
            bench::note("run %d: no trace line within 20 s", i);
            ok = false;
        } else {
            (first_start ? fresh : again).push_back(*painted - p.started_ms());
        }
        // Let the start settle before the close, as a user would.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!p.end(std::chrono::seconds(10))) {
            bench::note("run %d: the program did not end cleanly after SIGTERM", i);
            ok = false;
        }
    }
    // The reused home's first start was a first start too: leave it out.
    if (!again.empty()) again.erase(again.begin());

    std::string s;
    s += "## Start-up (start to the first paint that shows the pairing code)\n\n";
    s += "The built `lessonmate` started with `LM_TRACE_FIRST_PAINT=1`, which makes the window write the monotonic "
         "clock to standard error when a paint first draws the pairing code; the benchmark takes the clock just "
         "before `posix_spawn`. *First start*: a fresh home folder each time (the store is created). *Later start*: "
         "a home folder used before. Runs alternate between the two.\n\n";
    s += "| kind | runs | median ms | min ms | max ms |\n|---|---|---|---|---|\n";
    for (const auto& [name, v] : {std::pair<const char*, const std::vector<double>&>{"first start", fresh},
                                  std::pair<const char*, const std::vector<double>&>{"later start", again}}) {
        s += std::string("| ") + name + " | " + std::to_string(v.size()) + " | " + bench::fixed(bench::median(v)) +
             " | " + bench::fixed(bench::percentile(v, 0)) + " | " + bench::fixed(bench::percentile(v, 1)) + " |\n";
    }
    const double worst_median = std::max(bench::median(fresh), bench::median(again));
    s += "\nGoal: <= 500 ms: " + std::string(!fresh.empty() && worst_median <= 500 ? "met" : "missed") +
         " (median of each kind).\n\n";

    // ---- memory ----
    {
        const unsigned short port = test_support::free_port();
        running_program p(exe, reused.path(), port);
        const bool painted = p.first_code_paint_ms(std::chrono::seconds(20)).has_value();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const memory_sample idle = sample(p, 3);
        std::optional<memory_sample> playing, after;
        if (!rtsp.empty()) {
            test_support::phone phone(port, std::chrono::seconds(10));
            if (phone.connected() && phone.send_all(rtsp)) {
                playing = sample(p, play_seconds);
                // The sample after the stop is taken only when the stop was sent.
                if (phone.send_all("stopplay")) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    after = sample(p, 2);
                }
            }
        }
        const bool ended = p.end(std::chrono::seconds(10));
        ok = ok && painted && ended && (rtsp.empty() || playing.has_value());
        s += "## Memory of the program\n\n";
        s += "VmRSS (largest sample, every 250 ms) and VmHWM (peak so far) from /proc/<pid>/status of the running "
             "`lessonmate`; CPU is the process's user + system time over the span (100% = one core).\n\n";
        s += "| state | VmRSS MiB | VmHWM MiB | CPU % |\n|---|---|---|---|\n";
        s += "| idle (2 s after the first paint, 3 s sampled) | " + mib(idle.rss) + " | " + mib(idle.hwm) + " | " +
             bench::fixed(idle.cpu_percent) + " |\n";
        if (playing)
            s += "| playing 1920x1080 30 fps RTSP (" + bench::fixed(play_seconds, 0) + " s sampled) | " +
                 mib(playing->rss) + " | " + mib(playing->hwm) + " | " + bench::fixed(playing->cpu_percent) + " |\n";
        if (after)
            s += "| after stopplay (2 s sampled) | " + mib(after->rss) + " | " + mib(after->hwm) + " | " +
                 bench::fixed(after->cpu_percent) + " |\n";
        s += "\n";
    }
    bench::append_report(report, s);
    std::fputs(s.c_str(), stderr);
    return ok ? 0 : 1;
}
