/*
 * Helpers that let the main window's tests drive the real program from outside. free_port gets an
 * unused loopback port from the kernel. A test passes that port to program, which spawns the built
 * executable with the port on its command line, and to phone, which keeps trying to connect until
 * the program listens. The child's HOME and XDG folders point into a fresh temporary folder, which
 * also holds its standard output and error; out and err read these back. running, signal and wait
 * act on the child only until it is reaped. The destructor kills and reaps a child still alive,
 * then deletes the folder.
 */
#include "tests/ui/main/main_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace main_test {

using namespace std::chrono_literals;

// A zero sin_port makes bind take an unused port, which getsockname reads back. The socket is
// closed at once so that the program can bind the same number.
unsigned short free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The output is read to end of file before pclose, so the status is taken only after the command
// has finished. status stays -1 when popen fails or the command ended by a signal.
command_result run(const std::string& command_line) {
  command_result r;
  FILE* pipe = popen(command_line.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, got);
  const int status = pclose(pipe);
  // Every trailing line end is then stripped, so "42\r\n\n" becomes "42". Line ends inside the
  // output stay.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
  return r;
}

// The do-while makes at least one attempt even with a zero timeout. Each attempt uses a new
// socket. When none connects, fd_ is left at -1, which connected() reports.
phone::phone(unsigned short port, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  do {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return;
    close(fd_);
    fd_ = -1;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < until);
}

phone::~phone() {
  if (fd_ >= 0) close(fd_);
}

bool phone::send_word(const std::string& word) {
  if (fd_ < 0) return false;
  // MSG_NOSIGNAL turns a peer that has gone away into a failed send rather than a SIGPIPE that
  // would end the test. Success needs the whole word to be accepted by this one send.
  const bool sent = ::send(fd_, word.data(), word.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(word.size());
  // The listener polls every 500 ms; a pause keeps the words apart.
  std::this_thread::sleep_for(700ms);
  // The pause is taken even when the send failed.
  return sent;
}

program::program(unsigned short port, const std::vector<std::string>& extra_args) {
  std::random_device rd;
  // A random number in the name keeps repeated or parallel programs from sharing a home folder.
  home_ = std::filesystem::temp_directory_path() / ("lm_program_home_" + std::to_string(rd()));
  for (const char* sub : {"data", "config", "cache"}) std::filesystem::create_directories(home_ / sub);

  std::vector<std::string> env;
  // The test's environment is copied except HOME and every XDG_ variable, which are replaced
  // below, so DISPLAY and the rest still reach the child.
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    if (name == "HOME" || name.rfind("XDG_", 0) == 0) continue;
    env.push_back(var);
  }
  env.push_back("HOME=" + home_.string());
  env.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (home_ / "config").string());
  env.push_back("XDG_CACHE_HOME=" + (home_ / "cache").string());
  // GSETTINGS_BACKEND=memory keeps GLib settings changes in memory only.
  env.push_back("GSETTINGS_BACKEND=memory");
  env.push_back("NO_AT_BRIDGE=1");
  std::vector<char*> envp;
  // envp and argv point into env, exe, option and args, so those strings must stay alive until
  // posix_spawn has returned.
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::string exe = LM_PROGRAM;
  std::string option = "--command-port=" + std::to_string(port);
  std::vector<std::string> args = extra_args;
  std::vector<char*> argv{exe.data(), option.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out_path = (home_ / "stdout.txt").string();
  const std::string err_path = (home_ / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn runs the path as given, with no PATH search. stdin is /dev/null, and stdout and
  // stderr go to files in the home folder, truncated at each start. On failure pid_ is -1, so
  // running returns false, signal does nothing and wait returns nothing.
  if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

program::~program() {
  // Only a child not yet reaped is killed. It is then waited for so that no zombie is left. The
  // error_code form of remove_all keeps a failed delete from throwing out of a destructor.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

// wait(0ms) makes one non-blocking check. If the child has ended, it is reaped there and running
// turns false from then on.
bool program::running() { return pid_ > 0 && !reaped_ && !wait(0ms); }

void program::signal(int sig) {
  if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

std::optional<int> program::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG returns at once. The raw wait status is returned for WIFEXITED and the like, and
    // reaped_ keeps later kills from reaching a pid that may have been reused.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      return status;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

namespace {
// A missing or unreadable file gives an empty string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

std::string program::out() const { return slurp(home_ / "stdout.txt"); }
std::string program::err() const { return slurp(home_ / "stderr.txt"); }

// The text is split at line feeds, and a final line feed adds no empty line. So "a\nb\n" gives
// {"a", "b"} and "" gives none. Carriage returns are kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

}  // namespace main_test
