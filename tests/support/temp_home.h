// A private temporary folder for one test, with HOME and the XDG folders
// pointed into it so no test touches the real user's files. Removed, and the
// environment restored, when the object goes away. Test thread only.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class temp_home {
public:
    temp_home() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lm_test_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        point("HOME", path_);
        point("XDG_DATA_HOME", path_ + "/data");
        point("XDG_CONFIG_HOME", path_ + "/config");
    }
    ~temp_home() {
        for (auto& [name, old] : saved_) {
            if (old) ::setenv(name.c_str(), old->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_home(const temp_home&) = delete;
    temp_home& operator=(const temp_home&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes exactly as given (binary mode: no newline translation).
    std::string write(const std::string& name, const std::string& bytes) const {
        std::string p = file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    void point(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }

    std::string path_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
