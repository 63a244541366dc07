// Captures what the process writes to standard output (where the program's
// log lines go) or standard error (the resource tables' errors), at the file
// descriptor level, so lines printed by any code under test are caught.
// Test thread only; one capture per stream at a time.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// Sends file descriptor `fd` (1 or 2) to `file` for the object's lifetime.
class output_capture {
public:
    output_capture(int fd, std::filesystem::path file);
    ~output_capture() { restore(); }
    output_capture(const output_capture&) = delete;
    output_capture& operator=(const output_capture&) = delete;

    // Puts the stream back (also done by the destructor).
    void restore();
    // Restores the stream, then gives the captured lines that contain
    // `part`, in order ("" gives every line).
    std::vector<std::string> lines_with(const std::string& part);
    // Restores the stream, then gives everything captured.
    std::string text();

private:
    int fd_;
    std::filesystem::path file_;
    int saved_ = -1;
};

// Standard output into `file`.
class stdout_capture : public output_capture {
public:
    explicit stdout_capture(std::filesystem::path file) : output_capture(1, std::move(file)) {}
};

// Around a few calls: capture_stdout() starts capturing standard output
// into a temporary file, captured_stdout() ends it and returns the text.
// Likewise for standard error.
void capture_stdout();
std::string captured_stdout();
void capture_stderr();
std::string captured_stderr();

}  // namespace test_support
