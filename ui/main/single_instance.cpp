#include "ui/main/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/sys/user_dirs.h"

namespace {

// A request is the presentation's path and a terminating zero byte (a path
// may hold any other byte, a line feed too); the answer is kAnswer.
constexpr char kAnswer[] = "ok\n";
constexpr std::size_t kMaxRequest = 16 * 1024;
// How long one connection may take to send its request or to answer it.
constexpr int kExchangeTimeoutMs = 5000;
constexpr auto kRetryStep = std::chrono::milliseconds(50);

bool fill_address(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Waits until `fd` is ready for `events`; false on time-out or failure.
bool wait_for(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

}  // namespace

std::string single_instance::default_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
        std::string folder = runtime;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    return platform::data_folder();
}

single_instance::single_instance(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    lock_path_ = folder_ + kLockName;
    socket_path_ = folder_ + kSocketName;
}

single_instance::~single_instance() {
    if (listener_.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const auto written = ::write(stop_fds_[1], &stop, 1);
        listener_.join();
    }
    for (int fd : stop_fds_)
        if (fd >= 0) ::close(fd);
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        // Removed while the lock is still held, so it is never a newer start's.
        ::unlink(socket_path_.c_str());
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

single_instance::outcome single_instance::claim_or_hand_over(const std::string& presentation,
                                                             std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (try_lock()) {
            // The first, even when its socket cannot be made (a path too long, a
            // folder that cannot be written): it then runs without taking
            // requests, which is still better than two programs on one office.
            listen();
            return outcome::first;
        }
        if (try_hand_over(presentation)) return outcome::handed_over;
        if (std::chrono::steady_clock::now() >= until) return outcome::failed;
        std::this_thread::sleep_for(kRetryStep);
    }
}

bool single_instance::try_lock() {
    if (lock_fd_ < 0) {
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A folder where no lock can be made cannot hold a running one either.
        if (lock_fd_ < 0) return true;
    }
    // A lock on the open file, not a process id written into it: the kernel
    // lets go of it when the process ends, however it ends.
    return ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0;
}

bool single_instance::listen() {
    sockaddr_un address{};
    if (!fill_address(socket_path_, address)) return false;
    // We hold the lock: a socket file left here belongs to a start that ended.
    ::unlink(socket_path_.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return false;
    const mode_t old_mask = ::umask(0077);
    const bool bound = ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(old_mask);
    if (!bound || ::listen(listen_fd_, 8) != 0 || ::pipe2(stop_fds_, O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    listener_ = std::thread([this] { serve(); });
    return true;
}

bool single_instance::try_hand_over(const std::string& presentation) {
    sockaddr_un address{};
    if (!fill_address(socket_path_, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool taken = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string request = presentation;
        request.push_back('\0');
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        std::string answer;
        char buffer[16];
        while (sent == request.size() && answer.size() < sizeof kAnswer - 1 &&
               wait_for(fd, POLLIN, kExchangeTimeoutMs)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        taken = answer == kAnswer;
    }
    ::close(fd);
    return taken;
}

void single_instance::serve() {
    for (;;) {
        pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_fds_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        take(connection);
        ::close(connection);
    }
}

void single_instance::take(int connection) {
    // Only this user's programs may hand us a file.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) return;
    std::string request;
    char buffer[4096];
    while (request.find('\0') == std::string::npos) {
        if (request.size() > kMaxRequest || !wait_for(connection, POLLIN, kExchangeTimeoutMs)) return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    request.resize(request.find('\0'));
    deliver(request);
    [[maybe_unused]] const auto written = ::send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
}

void single_instance::deliver(const std::string& presentation) {
    std::lock_guard lock(mutex_);
    if (receiver_) {
        receiver_(presentation);
    } else {
        held_.push_back(presentation);
    }
}

void single_instance::set_receiver(std::function<void(const std::string& presentation)> receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
    if (!receiver_) return;
    while (!held_.empty()) {
        receiver_(held_.front());
        held_.pop_front();
    }
}
