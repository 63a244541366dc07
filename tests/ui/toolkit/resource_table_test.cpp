// The resource tables read from real files in a temporary folder, and the
// image cache decoding real PNG files.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/wx/win_types.h"
#include "tests/ui/toolkit/toolkit_test_support.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/resource_table.h"
#include "tests/support/stdout_capture.h"

using platform::wx::rgb;
using toolkit_test::temp_folder;

namespace {

// The file is a JSON document with comments, whose colours live in its "default" section;
// "other_theme" is never read. The expected results show that r is the low byte, so (1,2,3) packs
// to 0x030201. They also show that 300 keeps its low 8 bits, giving 44, that 10.9 is cut to 10,
// and that a negative number, text, a list, null and an empty object all give 0.
const char* const color_file = R"({
  /* every form a colour may take */
  "default": {
    "low_bits":     { "r": 300, "g": 0, "b": 0 },   // only the low 8 bits count
    "green_only":   { "g": 128 },
    "all_three":    { "r": 1, "g": 2, "b": 3 },
    "number":       13421772,
    "dialog_grey":  15592941,
    "null_value":   null,
    "empty_object": {},
    "fraction":     { "r": 10.9 },
    "negative":     -5,
    "text":         "red",
    "list":         [1, 2, 3]
  },
  "other_theme": { "number": 1 }
})";

TEST(resource_table, colours_in_every_form) {
    temp_folder dir;
    dir.write(resource_table::color_file, color_file);
    // The table is one shared instance: every test calls init on it, and what one init leaves
    // behind is what the next test starts from.
    auto& table = resource_table::get_instance();
    table.init(dir.folder());

    const struct {
        const char* key;
        platform::wx::colorref expected;
    } cases[] = {
        {"low_bits", rgb(44, 0, 0)},
        {"green_only", rgb(0, 128, 0)},
        {"all_three", 0x030201},
        {"number", rgb(204, 204, 204)},
        {"dialog_grey", rgb(237, 237, 237)},
        {"null_value", 0},
        {"empty_object", 0},
        {"fraction", rgb(10, 0, 0)},
        {"negative", 0},
        {"text", 0},
        {"list", 0},
        {"absent_key", 0},
    };
    // Absent keys, like unusable values, read as 0.
    for (const auto& c : cases) EXPECT_EQ(table.get_color(c.key), c.expected) << c.key;
}

// Strings come from the "english" section only, a number there is read back as its text, and
// escaped letters come back encoded as UTF-8. An image path is the folder joined with the path
// stored in the file.
TEST(resource_table, strings_and_image_paths_by_key) {
    temp_folder dir;
    dir.write(resource_table::string_file, R"({
    "german":  { "greeting": "Hallo", "only_german": "ja" },
    // the program reads its English texts only
    "english": { "greeting": "Hello", "accented": "Gr\u00fc\u00dfe", "number": 5 }
  })");
    dir.write(resource_table::image_file, R"({ "default": { "logo": "images/logo.png" } })");
    auto& table = resource_table::get_instance();
    table.init(dir.folder());

    EXPECT_EQ(table.get_string("greeting"), "Hello");
    // The literal is split because 'e' is a hex digit: written together, it would be read into the
    // preceding \x escape.
    EXPECT_EQ(table.get_string("accented"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(table.get_string("only_german"), "");
    EXPECT_EQ(table.get_string("absent"), "");
    // The number 5 stored in the file is read back as the text "5".
    EXPECT_EQ(table.get_string("number"), "5");
    EXPECT_EQ(table.get_image_path("logo"), dir.folder() + "images/logo.png");
    // An absent key gives an empty path, not the bare folder.
    EXPECT_EQ(table.get_image_path("absent"), "");  // not the bare folder
}

// Each file in the sectionless folder lacks the section the table reads, or has it empty.
TEST(resource_table, a_file_without_its_section_leaves_the_table_as_it_was_and_says_nothing) {
    temp_folder good, sectionless;
    good.write(resource_table::color_file, R"({ "default": { "c": 7 } })");
    sectionless.write(resource_table::color_file, R"({ "dark": { "c": 9 } })");
    sectionless.write(resource_table::string_file, R"({ "english": {} })");
    sectionless.write(resource_table::image_file, R"({ "default": {} })");
    auto& table = resource_table::get_instance();

    // On the first init there is nothing earlier to keep, so "c" reads as 0.
    table.init(sectionless.folder());
    EXPECT_EQ(table.get_color("c"), 0u);

    table.init(good.folder());
    // Only the second init on the sectionless folder is captured; it must print nothing and leave
    // 7 in place.
    test_support::capture_stderr();
    table.init(sectionless.folder());
    EXPECT_EQ(test_support::captured_stderr(), "");
    EXPECT_EQ(table.get_color("c"), 7u);
}

// read_json_file fails on a missing, empty or broken file; it leaves the value null and prints a
// line that starts with the text below. A list as the root, or a section that is not an object,
// still parses. In every case, though, an init on the folder leaves no "c" behind.
TEST(resource_table, unreadable_files_are_reported_and_leave_the_table_as_it_was) {
    const struct {
        const char* name;
        const char* content;  // null: no file at all
        bool parses;
    } cases[] = {
        {"missing file", nullptr, false},
        {"empty file", "", false},
        {"broken json", R"({ "default": { "c": 7, )", false},
        {"root is a list", R"([ { "default": { "c": 7 } } ])", true},
        {"section is not an object", R"({ "default": 7 })", true},
    };
    temp_folder empty;
    empty.write(resource_table::color_file, R"({ "default": {} })");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        if (c.content) dir.write(resource_table::color_file, c.content);

        Json::Value value;
        test_support::capture_stderr();
        const bool ok = resource_table::read_json_file(dir.folder() + resource_table::color_file, value);
        const std::string err = test_support::captured_stderr();
        EXPECT_EQ(ok, c.parses);
        if (!c.parses) {
            EXPECT_TRUE(value.isNull());  // a half-read document is not used
            EXPECT_EQ(err.rfind("json file read failed!\n: ", 0), 0u) << err;
        }

        auto& table = resource_table::get_instance();
        // The first init loads a colour section without "c"; the second must leave that unchanged.
        table.init(empty.folder());
        table.init(dir.folder());
        EXPECT_EQ(table.get_color("c"), 0u);
    }
}

// A missing or damaged table is named with its reason on a line of its own,
// and without a readable colour table the window colours keep the shipped
// values (not black); other keys stay empty, and a readable table rules.
TEST(resource_table, an_unreadable_folder_is_named_and_keeps_the_window_colours) {
    temp_folder missing, damaged, shipped;
    damaged.write(resource_table::color_file, R"({ "default": { "resource_color_panel_bk": )");
    shipped.write(resource_table::color_file, R"({ "default": { "resource_color_panel_bk": 5 } })");
    const struct {
        const char* name;
        const temp_folder& folder;
        const char* reason;
        platform::wx::colorref panel;
    } cases[] = {
        {"missing folder", missing, "No such file or directory", rgb(240, 245, 247)},
        {"damaged colour table", damaged, "Line 1, Column", rgb(240, 245, 247)},
    };
    auto& table = resource_table::get_instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::capture_stderr();
        table.init(c.folder.folder());
        const std::string err = test_support::captured_stderr();
        // The line naming the file is built from its full path.
        const std::string named =
            "resource_table: " + c.folder.folder() + resource_table::color_file + " cannot be used: ";
        const auto at = err.find(named);
        ASSERT_NE(at, std::string::npos) << err;
        // The reason is looked for only on the line that names the file, from the name to the end
        // of that line.
        EXPECT_NE(err.substr(at, err.find('\n', at) - at).find(c.reason), std::string::npos) << err;
        EXPECT_EQ(err.rfind("json file read failed!\n: ", 0), 0u) << "the old line stays first";
        // These window colours keep their shipped values when the colour table cannot be used;
        // other keys stay 0.
        EXPECT_EQ(table.get_color(color_key::panel_bk), c.panel);
        EXPECT_EQ(table.get_color(color_key::ctl_bk), rgb(206, 225, 231));
        EXPECT_EQ(table.get_color(color_key::ft_black), rgb(20, 28, 33));
        EXPECT_EQ(table.get_color("not_a_window_colour"), 0u);
    }
    table.init(shipped.folder());
    EXPECT_EQ(table.get_color(color_key::panel_bk), 5u);
    // A readable table is not merged with the shipped values, so ctl_bk, which it lacks, reads 0.
    EXPECT_EQ(table.get_color(color_key::ctl_bk), 0u) << "a readable table keeps its own gaps";
}

// Each key's image is decoded once and its pointer kept. A key whose decode failed, or whose file
// was missing, is not kept, and it is tried again on the next call.
TEST(image_cache, decodes_each_image_once_and_retries_a_failed_one) {
    temp_folder dir;
    dir.write(resource_table::image_file, R"({ "default": {
      "cache_once": "one.png", "cache_later": "later.png", "cache_garbage": "garbage.png" } })");
    dir.write("garbage.png", "not an image at all");
    // A solid 12x7 PNG.
    toolkit_test::write_png(dir.path() / "one.png", 12, 7, rgb(1, 2, 3));
    resource_table::get_instance().init(dir.folder());
    auto& cache = image_cache::get_instance();

    const platform::wx::image* first = cache.get_image("cache_once");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 12);
    EXPECT_EQ(first->height(), 7);
    // Decoded once: with its file gone the key still gives the same image.
    std::filesystem::remove(dir.path() / "one.png");
    EXPECT_EQ(cache.get_image("cache_once"), first);

    // A file that is not an image gives null.
    EXPECT_EQ(cache.get_image("cache_garbage"), nullptr);
    EXPECT_EQ(cache.get_image("cache_not_in_table"), nullptr);
    EXPECT_EQ(cache.get_image(""), nullptr);

    // A key whose file is missing is not cached: once the file appears it loads.
    EXPECT_EQ(cache.get_image("cache_later"), nullptr);
    toolkit_test::write_png(dir.path() / "later.png", 3, 4, rgb(9, 9, 9));
    const platform::wx::image* later = cache.get_image("cache_later");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->width(), 3);
}

TEST(resource_table, folder_beside_the_executable_ends_in_res) {
    const std::string folder = resource_table::folder_beside_executable();
    // On Linux, /proc/self/exe links to the running executable, so its parent is the executable's
    // folder.
    const std::string exe_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(folder, exe_dir + "/res/");
}

}  // namespace
