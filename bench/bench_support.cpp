/*
 * Implements the shared benchmark helpers: monotonic milliseconds, nearest-rank statistics over a
 * sample, readings of a process's /proc status and stat files, and output to the report file and
 * standard error. The functions share no state, and median is percentile at 0.5.
 */
#include "bench/bench_support.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>

namespace bench {

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least q of the sample at or below it.
    const double rank = std::ceil(q * static_cast<double>(values.size()));
    // Example with 10 values: q = 0.99 gives rank ceil(9.9) = 10 and index 9; q = 0 gives rank 0,
    // clamped to index 0.
    const std::size_t i = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    // The min keeps q above 1 on the last value.
    return values[std::min(i, values.size() - 1)];
}

double mean(const std::vector<double>& values) {
    if (values.empty()) return 0;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double median(const std::vector<double>& values) {
    return percentile(values, 0.5);
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

long status_kib(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

long long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: fields are counted after its ')'.
    const auto close_paren = text.rfind(')');
    if (close_paren == std::string::npos) return -1;
    // The + 2 skips the ')' and the space after it, so the first token read is field 3, the state
    // letter.
    std::istringstream rest(text.substr(close_paren + 2));
    std::string field;
    long long utime = -1, stime = -1;
    // Fields 3.. follow; utime is field 14 and stime field 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    // Either value stays -1 when the text ends before field 15.
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// The clock-tick rate turns cpu_ticks differences into seconds.
long ticks_per_second() {
    return sysconf(_SC_CLK_TCK);
}

void append_report(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::app);
    out << text;
}

void note(const char* format, ...) {
    std::fprintf(stderr, "[bench] ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace bench
