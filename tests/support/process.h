// Child processes for tests and benchmarks: shell commands with their
// output, a spawned child that is always ended and reaped, the lessonmate
// program with a private home, and helper servers (Python scripts) that
// print their port on their first line. Each object is used by the thread
// that made it.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace test_support {

// Runs a command line through /bin/sh: its exit status (-1 when it did not
// exit normally) and standard output, trailing newlines removed.
struct command_result {
    int status = -1;
    std::string out;
};
command_result run(const std::string& command_line);
// True when `name` is a command on PATH.
bool have_command(const std::string& name);

// The lines of a text.
std::vector<std::string> lines(const std::string& text);

// This process's environment with HOME and every XDG_* variable pointing
// into `home` (data/, config/, cache/), and the desktop's settings and
// accessibility buses kept quiet.
std::vector<std::string> child_environment(const std::filesystem::path& home);

// What a child's standard streams are connected to.
struct child_streams {
    std::filesystem::path out;  // empty: inherited
    std::filesystem::path err;  // empty: inherited
    int in_fd = -1;             // -1: /dev/null
    int out_fd = -1;            // a pipe's write end; overrides `out`
    int err_fd = -1;            // a pipe's write end; overrides `err`
};

// A spawned process (posix_spawn, safe in a test that already runs
// threads). Destruction ends a child still running with SIGKILL and reaps it.
class child_process {
public:
    // argv[0] is looked up on PATH. An empty `env` passes this process's
    // environment. started() tells whether the spawn worked.
    explicit child_process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                           const child_streams& streams = {});
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();
    void signal(int sig);
    // Waits until the child has ended: its wait status, or nothing when it
    // still runs after `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// The lessonmate program at `exe`, started with HOME and the XDG folders in
// a fresh temporary folder, DISPLAY inherited, "--command-port=<port>"
// followed by `extra_args`, standard input from /dev/null and its standard
// output and error in files. `extra_env` ("NAME=value") replaces or adds
// variables of that environment.
class program {
public:
    program(const std::filesystem::path& exe, unsigned short port, const std::vector<std::string>& extra_args = {},
            const std::vector<std::string>& extra_env = {});
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    pid_t pid() const { return child_.pid(); }
    bool running() { return child_.running(); }
    void signal(int sig) { child_.signal(sig); }
    std::optional<int> wait(std::chrono::milliseconds timeout) { return child_.wait(timeout); }
    std::string out() const;
    std::string err() const;
    const std::filesystem::path& home() const { return home_.path(); }

private:
    temp_folder home_{"lm_program_home_"};
    child_process child_;
};

// A helper server: a child whose first line on standard output is its port,
// after `port_prefix` (for example "port "). Its standard input is a pipe;
// closing it asks the server to end; one that does not end by itself within
// `grace` is ended by force. Throws std::runtime_error when it does not start
// or names no port within 20 s.
class server_child {
public:
    explicit server_child(const std::vector<std::string>& argv, const std::string& port_prefix = "",
                          std::chrono::milliseconds grace = std::chrono::seconds(2));
    ~server_child();
    server_child(const server_child&) = delete;
    server_child& operator=(const server_child&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return child_->pid(); }
    // SIGSTOP / SIGCONT: a stopped server keeps its sockets open and
    // answers nothing.
    void pause();
    void resume();

private:
    std::chrono::milliseconds grace_;
    int stdin_fd_ = -1;
    std::optional<child_process> child_;
    int port_ = 0;
    bool paused_ = false;
};

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

}  // namespace test_support
