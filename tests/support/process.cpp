/*
 * Starts and supervises child processes. run reads a shell command's output through popen;
 * child_process spawns with posix_spawnp and kills and reaps a child still running at destruction;
 * program adds a private home folder and output files; server_child reads a helper's port from a
 * pipe and ends it by closing its standard input. child_environment and with_variables build the
 * children's environment.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

using namespace std::chrono_literals;

command_result run(const std::string& command_line) {
    command_result r;
    FILE* pipe = ::popen(command_line.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, got);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
    return r;
}

bool have_command(const std::string& name) {
    // Only the exit status of command -v counts; its output is discarded.
    return run("command -v '" + name + "' >/dev/null").status == 0;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) v.push_back(line);
    return v;
}

std::vector<std::string> child_environment(const std::filesystem::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        // Dropped so the values pushed below are the only ones, not duplicates of inherited
        // entries.
        if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "GSETTINGS_BACKEND" || name == "NO_AT_BRIDGE")
            continue;
        env.push_back(var);
    }
    make_home_folders(home);
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("GSETTINGS_BACKEND=memory");
    env.push_back("NO_AT_BRIDGE=1");
    return env;
}

child_process::child_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                             const child_streams& streams) {
    // Copies, because posix_spawnp takes non-const char pointers; they live until the constructor
    // ends, past the spawn that reads them.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> vars = env;
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a given descriptor, standard input is /dev/null, so the child does not read the
    // test's own input.
    if (streams.in_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.in_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (streams.out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.out_fd, STDOUT_FILENO);
    else if (!streams.out.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (streams.err_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.err_fd, STDERR_FILENO);
    else if (!streams.err.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    // posix_spawnp returns an error number rather than setting errno; on failure pid_ -1 makes
    // started() false and running, signal, wait and the destructor do nothing.
    if (posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), env.empty() ? environ : envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

child_process::~child_process() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool child_process::running() {
    // A zero-timeout wait polls once; if the child has ended it is reaped here and its status
    // dropped, so later wait calls return nothing.
    return pid_ > 0 && !reaped_ && !wait(0ms);
}

void child_process::signal(int sig) {
    // Once reaped, the pid may belong to another process, so no signal is sent.
    if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

std::optional<int> child_process::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0 || reaped_) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG polls without blocking, every 10 ms until the deadline; the result is the raw
        // wait status, read with WIFEXITED and the like.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return status;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

namespace {

std::vector<std::string> program_argv(const std::filesystem::path& exe, unsigned short port,
                                      const std::vector<std::string>& extra_args) {
    std::vector<std::string> argv{exe.string(), "--command-port=" + std::to_string(port)};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    return argv;
}

std::vector<std::string> with_variables(std::vector<std::string> env, const std::vector<std::string>& extra) {
    for (const std::string& var : extra) {
        // The name keeps its '=', so "DISPLAY=:1" removes "DISPLAY=:0" but not "DISPLAYX=…", then
        // is appended.
        const std::string name = var.substr(0, var.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        env.push_back(var);
    }
    return env;
}

}  // namespace

// home_ is declared before child_, so it is built first and its path exists when the environment
// and output paths are made; reordering these members would break this.
program::program(const std::filesystem::path& exe, unsigned short port, const std::vector<std::string>& extra_args,
                 const std::vector<std::string>& extra_env)
    : child_(program_argv(exe, port, extra_args), with_variables(child_environment(home_.path()), extra_env),
             child_streams{home_.path() / "stdout.txt", home_.path() / "stderr.txt"}) {}

std::string program::out() const {
    return read_file(home_.path() / "stdout.txt");
}
std::string program::err() const {
    return read_file(home_.path() / "stderr.txt");
}

server_child::server_child(const std::vector<std::string>& argv, const std::string& port_prefix,
                           std::chrono::milliseconds grace)
    : grace_(grace) {
    int in[2], out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the spawn's dup2 gives the child's
    // standard streams copies without that flag.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    child_streams streams;
    streams.in_fd = in[0];
    streams.out_fd = out[1];
    // An empty environment passes this process's own. The child's pipe ends are closed right
    // after, so closing stdin_fd_ later gives the child end of file, and a child that exits ends
    // the read below.
    child_.emplace(argv, std::vector<std::string>{}, streams);
    ::close(in[0]);
    ::close(out[1]);
    stdin_fd_ = in[1];

    std::string line;
    if (child_->started()) {
        // The first line names the port; wait for it generously (the
        // first start of Python and GStreamer on a busy machine is slow).
        pollfd pfd{out[0], POLLIN, 0};
        char ch = 0;
        // One byte at a time, so reading stops at the first newline; each poll waits up to 20 s,
        // and end of file, an error or a timeout also ends the loop.
        while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 20000) > 0 && ::read(out[0], &ch, 1) == 1)
            line += ch;
    }
    ::close(out[0]);
    // With prefix "port " the line "port 8123\n" gives 8123; a line without the prefix leaves
    // port_ 0, and an empty prefix matches any line.
    if (line.rfind(port_prefix, 0) == 0) port_ = std::atoi(line.c_str() + port_prefix.size());
    // A throwing constructor runs no destructor, so the pipe and the child are cleaned up here.
    if (port_ <= 0) {
        ::close(stdin_fd_);
        child_.reset();  // ends and reaps it
        throw std::runtime_error("helper server did not start: " + argv.front());
    }
}

server_child::~server_child() {
    // A stopped child cannot react to end of file, so it is resumed first; after `grace` the
    // child_process destructor kills one still running.
    if (paused_) resume();
    ::close(stdin_fd_);
    child_->wait(grace_);
}

void server_child::pause() {
    child_->signal(SIGSTOP);
    paused_ = true;
}

void server_child::resume() {
    child_->signal(SIGCONT);
    paused_ = false;
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace test_support
