// Temporary folders for tests and benchmarks: temp_folder is a fresh folder
// removed with everything in it; temp_home is one that also points HOME and
// the XDG folders of this process into it until it goes (so no test touches
// the real user's files). Used by the thread that made them.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class temp_folder {
public:
    // A new folder "<prefix>XXXXXX" in the system's temporary folder.
    explicit temp_folder(const std::string& prefix = "lm_test_");
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder's path with a trailing '/'.
    std::string folder() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes the bytes exactly as given (no newline translation); the path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// HOME=<folder>, XDG_DATA_HOME=<folder>/data, XDG_CONFIG_HOME=<folder>/config
// and XDG_CACHE_HOME=<folder>/cache for this process; the old values come
// back when it goes. The XDG folders are not created: a fresh account has
// none, and the code under test must make what it needs.
class temp_home : public temp_folder {
public:
    temp_home();
    ~temp_home();

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The data, config and cache folders inside `home`, created.
void make_home_folders(const std::filesystem::path& home);

}  // namespace test_support
