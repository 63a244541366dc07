// Small helpers shared by the end-to-end benchmark programs: a monotonic
// clock in milliseconds, order statistics, a private home folder, a free
// loopback port, a phone's TCP connection, /proc readings of a process, and
// the Markdown section each program appends to the report file.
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

// A fresh folder under the temporary folder with data/, config/ and cache/
// inside; removed with everything in it.
class temp_home {
 public:
  temp_home();
  ~temp_home();
  temp_home(const temp_home&) = delete;
  temp_home& operator=(const temp_home&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Points HOME and the XDG folders of this process at the folder.
  void use_in_this_process() const;
  // The environment of this process with HOME and XDG_* replaced.
  std::vector<std::string> environment() const;

 private:
  std::filesystem::path path_;
};

// A TCP port on 127.0.0.1 that nobody listens on right now.
unsigned short free_port();

// One phone: a TCP connection to 127.0.0.1:port with Nagle's delay off.
// Used by one thread at a time.
class phone {
 public:
  // Retries until something listens or `timeout` has passed.
  phone(unsigned short port, std::chrono::milliseconds timeout);
  ~phone();
  phone(const phone&) = delete;
  phone& operator=(const phone&) = delete;
  bool connected() const { return fd_ >= 0; }
  // Sends the whole text; false when the connection failed.
  bool send_text(const std::string& text);

 private:
  int fd_ = -1;
};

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
