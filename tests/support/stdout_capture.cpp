/*
 * Redirects descriptor 1 or 2 into a file by saving a duplicate of it and dup2-ing the file over
 * it; restore puts the duplicate back. The free functions keep one static capture per stream in a
 * fresh temporary file, deleted when its text is taken.
 */
#include "tests/support/stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace test_support {

output_capture::output_capture(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {
    // Flushing first sends text stdio has already buffered to the old target, not the capture
    // file.
    std::fflush(stdout);
    std::fflush(stderr);
    saved_ = ::dup(fd_);
    const int to = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(to, fd_);
    ::close(to);
}

void output_capture::restore() {
    if (saved_ < 0) return;
    // Flushing pushes captured stdio text into the file before the switch back; saved_ -1 makes
    // later calls do nothing.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
}

std::vector<std::string> output_capture::lines_with(const std::string& part) {
    restore();
    std::ifstream in(file_);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

std::string output_capture::text() {
    restore();
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// One running capture per stream, into a file of its own.
struct stream_capture {
    std::unique_ptr<output_capture> capture;
    std::filesystem::path file;

    void start(int fd) {
        stop();
        std::string pattern = (std::filesystem::temp_directory_path() / "lm_capture_XXXXXX").string();
        // mkstemp makes a unique empty file; it is closed at once and reopened, truncated, by
        // output_capture.
        const int made = ::mkstemp(pattern.data());
        if (made >= 0) ::close(made);
        file = pattern;
        capture = std::make_unique<output_capture>(fd, file);
    }
    std::string stop() {
        if (!capture) return {};
        std::string text = capture->text();
        capture.reset();
        std::error_code ignored;
        // The text is read before the file is removed.
        std::filesystem::remove(file, ignored);
        return text;
    }
};

stream_capture& stream(int fd) {
    static stream_capture out, err;
    // Any descriptor other than 1 selects the standard error capture.
    return fd == 1 ? out : err;
}

}  // namespace

void capture_stdout() {
    stream(1).start(1);
}
std::string captured_stdout() {
    return stream(1).stop();
}
void capture_stderr() {
    stream(2).start(2);
}
std::string captured_stderr() {
    return stream(2).stop();
}

}  // namespace test_support
