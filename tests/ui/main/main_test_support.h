// Shared by the main window's tests: a free loopback port, a phone that
// sends command words over TCP, shell commands with their output, and the
// real program started as a child process with a private home folder.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace main_test {

// A TCP port nobody listens on right now.
unsigned short free_port();

// Runs a command line through /bin/sh; its standard output (trailing
// newlines removed) and exit status.
struct command_result {
  int status = -1;
  std::string out;
};
command_result run(const std::string& command_line);

// The phone: one TCP connection to 127.0.0.1:port (retrying until the
// program listens, up to `timeout`).
class phone {
 public:
  phone(unsigned short port, std::chrono::milliseconds timeout);
  ~phone();
  phone(const phone&) = delete;
  phone& operator=(const phone&) = delete;
  bool connected() const { return fd_ >= 0; }
  // Sends one word and waits a little, so each word arrives as its own batch.
  bool send_word(const std::string& word);

 private:
  int fd_ = -1;
};

// The built lessonmate program, started with HOME and the XDG folders in a
// fresh temporary folder, DISPLAY inherited, the command port given on its
// command line (followed by `extra_args`), and its standard output and error
// in files.
class program {
 public:
  explicit program(unsigned short port, const std::vector<std::string>& extra_args = {});
  ~program();  // kills a program still running
  program(const program&) = delete;
  program& operator=(const program&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Sends the signal.
  void signal(int sig);
  // Waits until the program has ended; its wait status, or nothing when it
  // still runs after `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  std::string out() const;
  std::string err() const;
  const std::filesystem::path& home() const { return home_; }

 private:
  std::filesystem::path home_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// The lines of a text.
std::vector<std::string> lines(const std::string& text);

}  // namespace main_test
