/*
 * Tests filesystem_tool in two groups. The disk-facing calls run inside the FilesystemToolDisk
 * fixture, which gives each test its own temporary HOME with the XDG config and data variables
 * cleared, so folder lookups fall back to paths under that HOME. The path-text helpers run without
 * a fixture, on backslash-separated strings and fixed buffers. Many tests fill destinations with
 * '#' and check one element past the allowed size to prove the call stayed inside it. Permission
 * checks are skipped under root, and TearDown restores owner rights on the home before deleting
 * it.
 */
#include "tools/filesystem_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/string_tool.h"

namespace fs = std::filesystem;

namespace {

// Points HOME and the XDG variables at a fresh temporary folder and puts them
// back afterwards, so nothing touches the real home folder.
class FilesystemToolDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the process id and the test name so two tests, or two concurrent runs, do
        // not share a home.
        home_ = fs::temp_directory_path() / ("lm_tools_home_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes anything left by an earlier run that stopped before TearDown.
        fs::remove_all(home_);
        fs::create_directories(home_);
        // Values are saved before anything changes; std::nullopt records an unset variable so
        // TearDown can unset it again instead of giving it a value.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // The error_code overloads keep cleanup from throwing inside TearDown.
        std::error_code ec;
        // Tests change permission bits, so owner rights are added back to the home folder before
        // remove_all; a folder a test locks inside it is unlocked by that test.
        fs::permissions(home_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(home_, ec);
    }
    // Writes the user-dirs file under $HOME/.config; entries such as
    // XDG_DOCUMENTS_DIR="$HOME/Papers" redirect the named folders.
    void write_user_dirs(const std::string& lines) {
        fs::create_directories(home_ / ".config");
        std::ofstream(home_ / ".config" / "user-dirs.dirs") << lines;
    }
    // Turns the wide results into UTF-8 so they compare directly with std::string paths.
    static std::string narrow(const std::wstring& w) { return string_tool::ws2s(w); }

    fs::path home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Root bypasses permission bits, so expectations that depend on them would not hold and are
// skipped.
bool running_as_root() {
    return ::geteuid() == 0;
}

// ---- File-system members ------------------------------------------------------------

TEST_F(FilesystemToolDisk, CheckDirAndCreateMakesOneLevel) {
    const std::string dir = (home_ / "one").string();
    EXPECT_TRUE(filesystem_tool::check_dir_and_create(dir));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(filesystem_tool::check_dir_and_create(dir, true));  // exists already
    // Only one level is made: with a missing parent the call fails and leaves no partial folder
    // behind, and an empty path fails as well.
    EXPECT_FALSE(filesystem_tool::check_dir_and_create((home_ / "a" / "b").string()));
    EXPECT_FALSE(fs::exists(home_ / "a"));
    EXPECT_FALSE(filesystem_tool::check_dir_and_create(""));

    if (!running_as_root()) {
        const fs::path locked = home_ / "locked";
        fs::create_directory(locked);
        // Read and execute without write: the existing folder passes when the flag is false and
        // fails when it is true, so the flag decides whether an unwritable folder counts.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(filesystem_tool::check_dir_and_create(locked.string(), false));
        EXPECT_FALSE(filesystem_tool::check_dir_and_create(locked.string(), true));
        // Write access comes back so cleanup can remove the folder.
        fs::permissions(locked, fs::perms::owner_all);
    }
}

TEST_F(FilesystemToolDisk, CheckFileReadable) {
    const fs::path file = home_ / "f.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(filesystem_tool::check_file_readable(file.string()));
    EXPECT_FALSE(filesystem_tool::check_file_readable((home_ / "missing").string()));
    if (!running_as_root()) {
        // With write-only bits the file exists but cannot be opened for reading, so the check
        // fails.
        fs::permissions(file, fs::perms::owner_write);
        EXPECT_FALSE(filesystem_tool::check_file_readable(file.string()));
    }
}

TEST_F(FilesystemToolDisk, DataPathUnderDocuments) {
    // The expected folder is an app folder under $HOME/Documents, since XDG_CONFIG_HOME is unset
    // and no user-dirs file exists yet.
    const std::string data = (home_ / "Documents" / "Boothcast").string();
    // An empty name gives the data folder with a trailing separator and makes
    // Documents and the data folder only.
    EXPECT_EQ(narrow(filesystem_tool::get_airvane_datapath("")), data + "/");
    EXPECT_TRUE(fs::is_directory(data));
    // Zero entries: asking for the bare data folder creates nothing inside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 0);
    // The configuration loader appends "/boothcast-basic.cfg" to that path.
    std::ofstream(narrow(filesystem_tool::get_airvane_datapath("")) + "/boothcast-basic.cfg") << "x";
    EXPECT_TRUE(fs::exists(fs::path(data) / "boothcast-basic.cfg"));

    // A non-empty name is appended without a trailing separator, and its folder is created too.
    EXPECT_EQ(narrow(filesystem_tool::get_airvane_datapath("profile")), data + "/profile");
    EXPECT_TRUE(fs::is_directory(fs::path(data) / "profile"));
    // A UTF-8 name passes through the wide conversion unchanged, both in the returned path and in
    // the folder made.
    EXPECT_EQ(narrow(filesystem_tool::get_airvane_datapath("caf\xC3\xA9")), data + "/caf\xC3\xA9");
    EXPECT_TRUE(fs::is_directory(fs::path(data) / "caf\xC3\xA9"));
}

TEST_F(FilesystemToolDisk, DataPathFollowsUserDirsAndFailsToTheName) {
    // The user-dirs entry, with $HOME expanded, moves the Documents base, so the app folder and
    // the name go under Papers.
    write_user_dirs("# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(narrow(filesystem_tool::get_airvane_datapath("x")), (home_ / "Papers" / "Boothcast" / "x").string());

    // No home to make Documents in: the name comes back as it is.
    ::setenv("HOME", (home_ / "absent" / "deeper").c_str(), 1);
    EXPECT_EQ(narrow(filesystem_tool::get_airvane_datapath("name")), "name");
}

TEST_F(FilesystemToolDisk, ShellFolderIdsMapToXdgFolders) {
    // Desktop is redirected relative to $HOME and music to an absolute path; the folders not
    // listed keep their default names under $HOME.
    write_user_dirs("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"/opt/music\"\n");
    const std::string h = home_.string();
    // appdata and local_appdata come from the XDG defaults $HOME/.config and $HOME/.local/share
    // because the fixture unset both variables; ids with no mapping give an empty path.
    const std::vector<std::pair<int, std::string>> cases = {
        {filesystem_tool::csidl_desktop, h + "/Schreibtisch"},
        {filesystem_tool::csidl_personal, h + "/Documents"},
        {filesystem_tool::csidl_mymusic, "/opt/music"},
        {filesystem_tool::csidl_myvideo, h + "/Videos"},
        {filesystem_tool::csidl_mypictures, h + "/Pictures"},
        {filesystem_tool::csidl_appdata, h + "/.config"},
        {filesystem_tool::csidl_local_appdata, h + "/.local/share"},
        {filesystem_tool::csidl_profile, h},
        {0x0026, ""},  // program files: nothing like it here
        {0x0024, ""},
    };
    for (const auto& [id, path] : cases) EXPECT_EQ(narrow(filesystem_tool::get_path_by_shlobj(id)), path) << id;

    // The lookups above returned the Documents path without creating the folder.
    EXPECT_FALSE(fs::exists(home_ / "Documents"));
    // 0x8005 returns the same path as csidl_personal and, unlike it, creates the folder.
    EXPECT_EQ(narrow(filesystem_tool::get_path_by_shlobj(0x8005)), h + "/Documents");
    EXPECT_TRUE(fs::is_directory(home_ / "Documents"));

    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    // Once XDG_DATA_HOME is set, local appdata follows it exactly, with no subfolder appended.
    EXPECT_EQ(narrow(filesystem_tool::get_path_by_shlobj(filesystem_tool::csidl_local_appdata)), "/srv/data");
}

TEST_F(FilesystemToolDisk, WriteToFileWritesTheWholeUtf8Text) {
    const fs::path file = home_ / "out.txt";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Returns 1 after writing the text as UTF-8 with no terminator or newline; é becomes two
    // bytes, as the readback shows.
    EXPECT_EQ(filesystem_tool::write_to_file(f, L"ab\u00E9", 0), 1);
    // Empty text writes nothing and returns 0, as does a null file below.
    EXPECT_EQ(filesystem_tool::write_to_file(f, L"", 0), 0);
    std::fclose(f);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ab\xC3\xA9");
    EXPECT_EQ(filesystem_tool::write_to_file(nullptr, L"x", 0), 0);
}

// ---- Backslash path text --------------------------------------------------------------

TEST(FilesystemToolPaths, ExtensionAndBaseName) {
    // The extension is whatever follows the last dot in the whole string, even across a backslash,
    // so "C:\my.music\track" yields "music\track"; a trailing dot gives an empty extension.
    const std::vector<std::pair<std::string, std::string>> ext = {
        {"track.mp3", "mp3"}, {"C:\\my.music\\track", "music\\track"}, {"track", ""}, {"a.b.c", "c"}, {"dot.", ""},
    };
    for (const auto& [path, e] : ext) EXPECT_EQ(filesystem_tool::get_file_ext(path), e) << path;

    // The base name drops everything up to the last backslash, slash or drive colon and then the
    // last extension; a name starting with a dot is all extension and gives empty, and a
    // 300-character name comes back whole.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"C:\\music\\track.mp3", "track"},
        {"C:track.mp3", "track"},
        {"/home/u/a.b.c", "a.b"},
        {"C:\\my.music\\track", "track"},
        {"name", "name"},
        {"dir\\", ""},
        {"C:\\x\\.hidden", ""},
        {std::string(300, 'n') + ".mp3", std::string(300, 'n')},
    };
    for (const auto& [path, n] : names) EXPECT_EQ(filesystem_tool::get_filename_from_path(path), n) << path;
}

TEST(FilesystemToolPaths, GetFilenameAfterLastBackslash) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"C:\\a\\b.mp3", L"b.mp3"},
        {L"b.mp3", L"b.mp3"},
        {L"C:\\a\\", L""},
        {L"a/b", L"a/b"},
    };
    for (const auto& [path, name] : cases) {
        // The result is a heap copy of the text after the last backslash, released with std::free;
        // a forward slash is not a separator here.
        wchar_t* copy = filesystem_tool::getFilename(path.c_str());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::wstring(copy), name);
        std::free(copy);
    }
    EXPECT_EQ(filesystem_tool::getFilename(nullptr), nullptr);

    std::array<wchar_t, 8> dst;
    dst.fill(L'#');
    // The buffer form copies at most 4 characters plus a terminator: "longname.mp3" becomes "long"
    // and dst[5] stays '#'.
    EXPECT_TRUE(filesystem_tool::getFilename(dst.data(), L"C:\\dir\\longname.mp3", 4));
    EXPECT_EQ(std::wstring(dst.data()), L"long");
    EXPECT_EQ(dst[5], L'#');
    EXPECT_TRUE(filesystem_tool::getFilename(dst.data(), L"C:\\x.a", 4));
    EXPECT_EQ(std::wstring(dst.data()), L"x.a");
    // A null destination still reports true.
    EXPECT_TRUE(filesystem_tool::getFilename(nullptr, L"C:\\x.a", 4));
}

TEST(FilesystemToolPaths, GetDirectory) {
    struct dir_case {
        const char* path;
        const char* expected;  // null: no folder
    };
    // The folder is the text before the last backslash, as a heap copy; no backslash gives null, a
    // single leading backslash gives an empty string, and "C:\music" comes back whole.
    const std::vector<dir_case> cases = {
        {"C:\\a\\b.m3u", "C:\\a"}, {"C:\\music", "C:\\music"},
        {"music.m3u", nullptr},    {"C:\\my.dir\\list", "C:\\my.dir"},
        {"\\x.m3u", ""},
    };
    for (const auto& c : cases) {
        char* dir = filesystem_tool::getDirectory(c.path);
        if (!c.expected) {
            EXPECT_EQ(dir, nullptr) << c.path;
        } else {
            ASSERT_NE(dir, nullptr) << c.path;
            EXPECT_STREQ(dir, c.expected);
        }
        // std::free accepts the null results too, so every case releases unconditionally.
        std::free(dir);
    }
}

TEST(FilesystemToolPaths, CreateFullMp3Filename) {
    struct entry_case {
        std::string list, entry, expected;
    };
    // A bare entry joins the list's folder, a leading backslash takes only the list's drive, and a
    // drive letter or a \\server prefix is kept as given.
    const std::vector<entry_case> cases = {
        {"D:\\lists\\a.m3u", "x.mp3", "D:\\lists\\x.mp3"},
        {"D:\\lists\\a.m3u", "\\songs\\x.mp3", "D:\\songs\\x.mp3"},
        {"D:\\lists\\a.m3u", "E:\\x.mp3", "E:\\x.mp3"},
        {"D:\\lists\\a.m3u", "\\\\server\\share\\x.mp3", "\\\\server\\share\\x.mp3"},
        {"a.m3u", "x.mp3", "\\x.mp3"},                           // no folder in the list path
        {"\\lists\\a.m3u", "\\songs\\x.mp3", "\\songs\\x.mp3"},  // no drive to put in front
        {"D:\\lists\\a.m3u", "E:" + std::string(600, 'e'), "E:" + std::string(509, 'e')},
        {"D:\\" + std::string(300, 'l') + "\\a.m3u", "x.mp3", "D:\\" + std::string(256, 'l') + "\\x.mp3"},
    };
    for (const auto& c : cases) {
        std::array<char, 520> dst;
        dst.fill('#');
        EXPECT_TRUE(filesystem_tool::createFullMP3Filename(c.list.c_str(), c.entry.c_str(), dst.data()));
        EXPECT_EQ(std::string(dst.data()), c.expected) << c.entry;
        // dst[512] stays '#' in every case; the long cases cut the entry to 511 characters (E:
        // plus 509 e's) and a 300-character list folder to 256.
        EXPECT_EQ(dst[512], '#');
    }
}

TEST(FilesystemToolNames, IsMp3Name) {
    // mp3, m4a, aac, wav and wma match in any case; there must be a name before the dot, and the
    // extension must come last.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"a.MP3", true}, {".mp3", false}, {"song.ogg", false}, {"x.m4a", true},      {"x.Aac", true},
        {"x.wav", true}, {"x.wma", true}, {"mp3mp3", false},   {"a.mp3.txt", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(filesystem_tool::isMP3Name(name), expected) << name;
    EXPECT_FALSE(filesystem_tool::isMP3Name(nullptr));
    // Only the first 511 characters are looked at.
    EXPECT_TRUE(filesystem_tool::isMP3Name((std::string(507, 'a') + ".mp3").c_str()));
    // With 508 a's the first 511 characters end in ".mp", so the extension no longer matches.
    EXPECT_FALSE(filesystem_tool::isMP3Name((std::string(508, 'a') + ".mp3").c_str()));
}

TEST(FilesystemToolNames, CharacterFilters) {
    struct filter_case {
        const char* in;
        bool replace;
        bool result;
        const char* out;
    };
    // filter_chars_2 turns spaces, slashes, backslashes, colons and each byte of a non-ASCII
    // character into '_', so é becomes two underscores; it returns true whenever such a character
    // exists, even when replacement is off and the text stays as it was.
    const std::vector<filter_case> narrow = {
        {"my file.mp3", true, true, "my_file.mp3"},
        {"my file.mp3", false, true, "my file.mp3"},
        {"ok_name-1.mp3", true, false, "ok_name-1.mp3"},
        {"a/b\\c:\xC3\xA9", true, true, "a_b_c___"},
        {"", true, false, ""},
    };
    for (const auto& c : narrow) {
        std::string text = c.in;
        EXPECT_EQ(filesystem_tool::filter_chars_2(text.data(), c.replace), c.result) << c.in;
        EXPECT_EQ(text, c.out);
    }

    struct wide_case {
        const wchar_t* in;
        bool replace;
        const wchar_t* set;
        bool result;
        const wchar_t* out;
    };
    // filter_chars_1 acts only on characters in the given set, never on letters even when listed,
    // and an empty set changes nothing.
    const std::vector<wide_case> wide = {
        {L"a b:c", true, L" :", true, L"a_b_c"}, {L"a b:c", false, L":", true, L"a b:c"},
        {L"a.b", true, L" ", false, L"a.b"},     {L"abc", true, L"abc", false, L"abc"},  // letters are never acted on
        {L"", true, L" ", false, L""},           {L"a b", true, L"", false, L"a b"},
    };
    for (const auto& c : wide) {
        std::wstring text = c.in;
        EXPECT_EQ(filesystem_tool::filter_chars_1(text.data(), c.replace, c.set), c.result);
        EXPECT_EQ(text, c.out);
    }
}

TEST(FilesystemToolNames, FtpFileName) {
    struct ftp_case {
        std::string name;
        bool result;
        std::string out;
    };
    // Spaces become '_' and report true; a clean name of up to 255 characters is copied unchanged
    // and reports false.
    const std::vector<ftp_case> cases = {
        {"my song.mp3", true, "my_song.mp3"},
        {"clean.mp3", false, "clean.mp3"},
        {std::string(255, 'a'), false, std::string(255, 'a')},
        {std::string(10, 'b') + "." + std::string(280, 'c'), true, std::string(10, 'b')},
        {std::string(270, 'd') + ".mp3", true, std::string(256, 'd')},
        {std::string(258, ' '), true, std::string(256, ' ')},  // long names are not filtered
    };
    for (const auto& c : cases) {
        std::array<char, 260> dst;
        dst.fill('#');
        EXPECT_EQ(filesystem_tool::form_ftp_filename(dst.data(), c.name.c_str()), c.result);
        EXPECT_EQ(std::string(dst.data()), c.out);
        // Past the limit the extension is dropped when that is enough (10 b's remain), otherwise
        // the name is cut to 256 characters without filtering; dst[257] is never written.
        EXPECT_EQ(dst[257], '#');
    }
}

}  // namespace
