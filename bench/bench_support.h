// Small helpers shared by the end-to-end benchmark programs: a monotonic
// clock in milliseconds, order statistics, /proc readings of a process, and
// the Markdown section each program appends to the report file. Folders,
// ports, phones and child processes come from tests/support.
// Plain functions and single-owner objects; each program calls them from the
// thread noted on each.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// CLOCK_MONOTONIC in milliseconds; comparable between processes.
double now_ms();

// Order statistics of a sample (a copy is sorted); q in [0, 1], nearest rank.
double percentile(std::vector<double> values, double q);
double mean(const std::vector<double>& values);
double median(const std::vector<double>& values);

// "12.3" style formatting.
std::string fixed(double value, int decimals = 1);

// From /proc/<pid>/status, in KiB; -1 when unreadable.
long status_kib(pid_t pid, const char* field);
// utime + stime of /proc/<pid>/stat in clock ticks; -1 when unreadable.
long long cpu_ticks(pid_t pid);
long ticks_per_second();

// Appends text to the report file (created when missing).
void append_report(const std::string& file, const std::string& text);

// Prints to standard error with the program's prefix, flushed.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bench
