// The configuration loader on real files: what each file applies to the
// process-wide settings, and that anything it does not understand leaves
// every setting as it was.
#include "store/app_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/app_settings.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Snapshot of the nine process-wide settings the loader can change. read() fills the fields by
// aggregate initialization, so its getter list must stay in the field declaration order: the five
// strings, then the three ints, then web_port.
struct settings_state {
    std::string app_server, second_server, track_stats_action, account_user, account_pwd;
    int cgi_dump = 0, min_track_length = 0, max_track_length = 0;
    std::string web_port;

    static settings_state read() {
        return {get_app_server(),       get_second_server(),    get_track_stats_action(),
                get_account_user(),     get_account_pwd(),      get_cgi_dump(),
                get_min_track_length(), get_max_track_length(), get_web_port()};
    }
    // Sets all nine settings, so that one write restores a complete known state.
    void write() const {
        set_app_server(app_server);
        set_second_server(second_server);
        set_track_stats_action(track_stats_action);
        set_account_user(account_user);
        set_account_pwd(account_pwd);
        set_cgi_dump(cgi_dump);
        set_min_track_length(min_track_length);
        set_max_track_length(max_track_length);
        set_web_port(web_port);
    }
    // The defaulted comparison lets EXPECT_EQ compare every field at once.
    bool operator==(const settings_state&) const = default;
};

// Gives gtest a readable dump of both states when a comparison fails.
std::ostream& operator<<(std::ostream& os, const settings_state& s) {
    return os << "{app_srv=" << s.app_server << " ec_srv=" << s.second_server << " stats=" << s.track_stats_action
              << " user=" << s.account_user << " pwd=" << s.account_pwd << " dump=" << s.cgi_dump
              << " min=" << s.min_track_length << " max=" << s.max_track_length << " web=" << s.web_port << "}";
}

// Known starting values, distinct from anything a file below sets.
const settings_state start{"start.example", "second.example", "all", "demo", "000000", 1, 6, 1800, "4321"};

enum class outcome { applied, rejected, missing };

struct config_case {
    const char* name;
    std::string bytes;  // file content; "<none>" means no file at all
    outcome result;
    // Applied to a copy of start to build the state expected after loading the file.
    void (*expect)(settings_state&);  // changes to `start` that the file makes
};

// Used for files that change no setting, whether they are rejected or accepted.
void nothing(settings_state&) {}

// "app_srv = " is 10 bytes, so this is 190 'a's and the line is 200 bytes before its newline.
// substr(1) gives 189 bytes, making a 199-byte line.
const std::string long_value(200 - std::string("app_srv = ").size(), 'a');  // makes a 200-byte line

// Rules shown by the table: a rejected file applies none of its keys, including known ones before
// the bad line. Track lengths apply only as a pair with 0 <= min < max, and a maximum alone sets
// min to 0. Lengths parse like atoi and saturate at 2147483647. Only the exact value "off" turns
// dumps off.
const config_case cases[] = {
    {"one server key", "[server]\napp_srv = example\n", outcome::applied,
     [](settings_state& s) { s.app_server = "example"; }},
    {"known but unused log level still applies", "[server]\napp_srv = example\n[app]\nlog_level = 3\n",
     outcome::applied, [](settings_state& s) { s.app_server = "example"; }},
    {"every known key",
     "[server]\napp_srv=a.example\nec_srv=b.example\n[app]\ndump_cgi=off\n[cgi]\ntrack_stats_action=some\n"
     "[dmca]\nmin_track_length=30\nmax_track_length=600\n[account]\nuser=anna\npwd=123456\n"
     "[remote]\nweb_port=9000\n",
     outcome::applied,
     [](settings_state& s) { s = {"a.example", "b.example", "some", "anna", "123456", 0, 30, 600, "9000"}; }},
    {"web remote port, 0 turns it off", "[remote]\nweb_port = 0\n", outcome::applied,
     [](settings_state& s) { s.web_port = "0"; }},
    {"unknown key of the remote section rejects", "[remote]\nport = 9000\n", outcome::rejected, nothing},
    {"unknown key rejects the whole file", "[server]\napp_srv = example\n[app]\ndebug = 1\n", outcome::rejected,
     nothing},
    {"known key in the wrong section rejects", "[app]\napp_srv = example\n", outcome::rejected, nothing},
    {"keys compare case-sensitively", "[Server]\napp_srv = example\n", outcome::rejected, nothing},
    {"line without = or : rejects", "[server]\napp_srv = example\njust words\n", outcome::rejected, nothing},
    {"section without ] rejects", "[server\napp_srv = example\n", outcome::rejected, nothing},
    {"dump_cgi OFF leaves dumps on", "[app]\ndump_cgi = OFF\n", outcome::applied, nothing},
    {"dump_cgi off turns dumps off", "[app]\ndump_cgi = off\n", outcome::applied,
     [](settings_state& s) { s.cgi_dump = 0; }},
    {"dump_cgi no leaves dumps on", "[app]\ndump_cgi = no\n", outcome::applied, nothing},
    {"sensible track lengths apply together", "[dmca]\nmin_track_length = 30\nmax_track_length = 600\n",
     outcome::applied, [](settings_state& s) { s.min_track_length = 30, s.max_track_length = 600; }},
    {"swapped track lengths apply neither", "[dmca]\nmin_track_length = 600\nmax_track_length = 30\n", outcome::applied,
     nothing},
    {"equal track lengths apply neither", "[dmca]\nmin_track_length = 60\nmax_track_length = 60\n", outcome::applied,
     nothing},
    {"negative minimum applies neither", "[dmca]\nmin_track_length = -5\nmax_track_length = 600\n", outcome::applied,
     nothing},
    {"maximum alone sets minimum to 0", "[dmca]\nmax_track_length = 600\n", outcome::applied,
     [](settings_state& s) { s.min_track_length = 0, s.max_track_length = 600; }},
    {"minimum alone changes neither", "[dmca]\nmin_track_length = 30\n", outcome::applied, nothing},
    {"bad lengths do not block other keys",
     "[server]\napp_srv = example\n[dmca]\nmin_track_length = 600\nmax_track_length = 30\n", outcome::applied,
     [](settings_state& s) { s.app_server = "example"; }},
    {"lengths read like atoi, overflow saturates",
     "[dmca]\nmin_track_length =  +30s\nmax_track_length = 99999999999999999999\n", outcome::applied,
     [](settings_state& s) { s.min_track_length = 30, s.max_track_length = 2147483647; }},
    {"; after white space starts a comment", "[server]\napp_srv = host ; comment\n", outcome::applied,
     [](settings_state& s) { s.app_server = "host"; }},
    {"; inside a value is kept", "[server]\napp_srv = host;x\n", outcome::applied,
     [](settings_state& s) { s.app_server = "host;x"; }},
    {"comment lines and blank lines", "; note\n# note\n\n[server]\n  ; indented note\napp_srv = c\n", outcome::applied,
     [](settings_state& s) { s.app_server = "c"; }},
    {"colon separates when there is no =", "[server]\napp_srv: colon.example\n", outcome::applied,
     [](settings_state& s) { s.app_server = "colon.example"; }},
    {"UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF[server]\napp_srv = bom.example\n", outcome::applied,
     [](settings_state& s) { s.app_server = "bom.example"; }},
    {"CRLF line ends", "[server]\r\napp_srv = crlf.example\r\n", outcome::applied,
     [](settings_state& s) { s.app_server = "crlf.example"; }},
    {"continuation line is the key's later value", "[server]\napp_srv = first\n   second\n", outcome::applied,
     [](settings_state& s) { s.app_server = "second"; }},
    {"199-byte line is read whole", "[server]\napp_srv = " + long_value.substr(1) + "\n", outcome::applied,
     [](settings_state& s) { s.app_server = long_value.substr(1); }},
    {"200-byte line splits and its tail rejects", "[server]\napp_srv = " + long_value + "\n", outcome::rejected,
     nothing},
    {"empty file applies nothing", "", outcome::applied, nothing},
    {"missing file applies nothing", "<none>", outcome::missing, nothing},
};

// Saves the real settings and writes start before each test, then restores them afterwards, so no
// other test sees the values this one loads. folder_ serves as the home that default_path_is_read
// expects.
class app_config_test : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = settings_state::read();
        start.write();
    }
    void TearDown() override { saved_.write(); }

    test_support::temp_home folder_;
    settings_state saved_;
};

TEST_F(app_config_test, files_apply_or_leave_settings) {
    for (const config_case& c : cases) {
        SCOPED_TRACE(c.name);
        start.write();
        std::string path = folder_.file("boothcast-basic.cfg");
        std::filesystem::remove(path);
        if (c.bytes != "<none>") folder_.write("boothcast-basic.cfg", c.bytes);

        int rc = load_app_config(path);
        switch (c.result) {
            case outcome::applied:
                EXPECT_EQ(rc, 0);
                break;
            case outcome::rejected:
                EXPECT_GT(rc, 0);
                break;
            case outcome::missing:
                EXPECT_EQ(rc, -1);
                break;
        }
        // Every case compares all nine settings, so an unexpected change to an unrelated key also
        // fails.
        settings_state want = start;
        c.expect(want);
        EXPECT_EQ(settings_state::read(), want);
    }
}

// A file rejected for a key this program does not know says which key, in
// which section and on which line of the file (not the parser's count of
// chunks); other rejections and accepted files print nothing. No value is
// ever printed: the file may hold a password.
TEST_F(app_config_test, an_unknown_key_is_named_with_its_line) {
    // Each entry has a label, the file content, and the text expected after "app_config: ", or ""
    // when nothing should be printed.
    const struct {
        const char* name;
        std::string bytes;
        std::string line;  // the printed line after "app_config: ", "" for none
    } cases[] = {
        {"unknown key", "[server]\napp_srv = example\n[app]\ndebug = 1\n",
         "unknown key \"debug\" in section [app] on line 4"},
        {"first of two unknown keys", "[account]\npassword = Secret-1\nuser = anna\n[app]\ndebug = 1\n",
         "unknown key \"password\" in section [account] on line 2"},
        {"key before any section", "app_srv = example\n", "unknown key \"app_srv\" in section [] on line 1"},
        {"counted in file lines after a long line and comments",
         "; note\n[server]\napp_srv = " + long_value.substr(1) + "\n\n[dmca]\nmin_track = 3\n",
         "unknown key \"min_track\" in section [dmca] on line 6"},
        {"malformed line names no key", "[server]\njust words\n", ""},
        {"known keys print nothing", "[server]\napp_srv = example\n", ""},
    };
    const std::string path = folder_.file("boothcast-basic.cfg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the same file for each case.
        folder_.write("boothcast-basic.cfg", c.bytes);
        test_support::capture_stdout();
        const int rc = load_app_config(path);
        const std::string out = test_support::captured_stdout();
        // Malformed lines and accepted files must print nothing at all.
        if (c.line.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_GT(rc, 0);
            // The message names the key, the section, the file line and the full path.
            EXPECT_EQ(out, "app_config: " + c.line + " of " + path + "; the file is ignored\n");
            // An unknown key leaves every setting as start.
            EXPECT_EQ(settings_state::read(), start) << "the file was not ignored";
        }
        // Checked for every case: the password value from the second case must never reach stdout.
        EXPECT_EQ(out.find("Secret-1"), std::string::npos);
    }
}

// The default location: Boothcast inside the user's Documents folder,
// created when asked for, with the file name joined by a slash.
TEST_F(app_config_test, default_path_is_read) {
    // Asking for the path also creates the Boothcast folder, which the next check confirms.
    std::string path = app_config_path();
    EXPECT_EQ(path, folder_.path().string() + "/Documents/Boothcast//boothcast-basic.cfg");
    EXPECT_TRUE(std::filesystem::is_directory(folder_.path().string() + "/Documents/Boothcast"));

    std::ofstream(path) << "[server]\napp_srv = from.documents\n";
    // The no-argument form reads the file at app_config_path().
    EXPECT_EQ(load_app_config(), 0);
    EXPECT_EQ(get_app_server(), "from.documents");

    // No data folder (Documents cannot be made under a home that is a file):
    // nothing is read, not even a file of that name at the root.
    ::setenv("HOME", folder_.write("not-a-folder", "").c_str(), 1);
    EXPECT_EQ(app_config_path(), "");
    EXPECT_EQ(load_app_config(), -1);
}

}  // namespace
