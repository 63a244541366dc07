/*
 * Finds the running executable through the Linux /proc/self/exe link. It then picks the resource
 * folder by probing two candidate places for the string table, returning a normalised path that
 * ends in '/'.
 */
#include "ui/main/resource_folder.h"

#include <filesystem>

#include "ui/toolkit/resource_table.h"

namespace fs = std::filesystem;

std::string executable_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string find_resource_folder(const std::string& exe_folder) {
    const fs::path base(exe_folder);
    const fs::path beside = base / "res";
    const fs::path installed = base / ".." / "share" / "lessonmate" / "res";
    for (const fs::path& candidate : {beside, installed}) {
        std::error_code ec;
        if (fs::is_regular_file(candidate / resource_table::string_file, ec))
            return candidate.lexically_normal().string() + "/";
    }
    // With an empty exe_folder (what executable_folder returns on failure), this becomes the
    // relative "res/".
    return beside.lexically_normal().string() + "/";
}
