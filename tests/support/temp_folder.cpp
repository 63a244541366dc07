/*
 * Creates a uniquely named folder under the system temporary directory with mkdtemp, and deletes
 * it with everything in it on destruction. temp_home builds on that folder: it saves HOME and
 * three XDG variables, points them into the folder, and restores or unsets them in its destructor.
 * The derived destructor runs first, so the variables are back before the folder is removed.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace test_support {

temp_folder::temp_folder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so pattern must be the writable buffer that then
    // becomes path_.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string temp_folder::write(const std::string& name, const std::string& bytes) const {
    const std::string p = file(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

void make_home_folders(const std::filesystem::path& home) {
    for (const char* sub : {"data", "config", "cache"}) std::filesystem::create_directories(home / sub);
}

temp_home::temp_home() : temp_folder("lm_home_") {
    const std::pair<const char*, std::filesystem::path> vars[] = {
        {"HOME", path()},
        {"XDG_DATA_HOME", path() / "data"},
        {"XDG_CONFIG_HOME", path() / "config"},
        {"XDG_CACHE_HOME", path() / "cache"},
    };
    for (const auto& [name, value] : vars) {
        const char* old = std::getenv(name);
        // std::nullopt marks a variable that was unset, so the destructor unsets it instead of
        // giving it a value.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
}

temp_home::~temp_home() {
    for (const auto& [name, old] : saved_) {
        if (old)
            ::setenv(name.c_str(), old->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

}  // namespace test_support
