// Where the program finds its resource folder: beside the executable first,
// then in the installed share folder.
#include "ui/main/resource_folder.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/ui/toolkit/toolkit_test_support.h"
#include "ui/toolkit/resource_table.h"

namespace fs = std::filesystem;

namespace {

void make_tables(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / resource_table::string_file) << "{}";
}

TEST(resource_folder, prefers_the_folder_beside_the_executable_then_the_installed_one) {
    toolkit_test::temp_folder top;
    const fs::path bin = top.path() / "bin";
    fs::create_directories(bin);
    const std::string beside = (bin / "res").string() + "/";
    const std::string installed = (top.path() / "share" / "lessonmate" / "res").string() + "/";

    // Neither exists: the folder beside the executable (the tables say what is missing).
    EXPECT_EQ(find_resource_folder(bin.string()), beside);
    make_tables(top.path() / "share" / "lessonmate" / "res");
    EXPECT_EQ(find_resource_folder(bin.string()), installed);
    make_tables(bin / "res");
    EXPECT_EQ(find_resource_folder(bin.string()), beside);
}

TEST(resource_folder, the_test_program_finds_the_copy_beside_it) {
    EXPECT_EQ(find_resource_folder(executable_folder()), executable_folder() + "/res/");
}

}  // namespace
