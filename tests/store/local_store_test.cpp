// The local store on real SQLite files, inspected from outside with the
// sqlite3 command-line tool: the schema of a new file, migration of older
// files, the rows the core's sign-in and sign-out flows leave, that no
// password reaches the file, and that store failures are logged, not thrown.
#include "store/local_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/user_dirs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/file_size_limit.h"

namespace {

using buffer = std::array<char, local_store::statement_buffer_size>;

// Runs SQL through the sqlite3 tool; rows come back one a line, columns
// separated by '|', without the final line feed.
std::string sqlite(const test_support::temp_home& folder, const std::string& db, const std::string& sql) {
    std::string script = folder.write("query.sql", sql);
    std::string command = "sqlite3 -batch -noheader -separator '|' '" + db + "' < '" + script + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 512> chunk;
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) out.append(chunk.data(), n);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* account_rows =
    "select user_name, user_pwd, session_id, remember_me, last_login from account_info";
constexpr const char* flag_row = "select first_run, first_upload from app_flag";
constexpr const char* version_row = "select typeof(version), version from app_local_data_ver";

// The store calls the core makes around sign-in and sign-out.
void signed_in(buffer& sql, const std::string& user, const std::string& pwd, const std::string& session_id,
               int remember) {
    if (local_store::get_first_run(sql) != 0) local_store::clear_first_run(sql);
    if (remember == 1) {
        local_store::save_account(sql, user, pwd, remember);
        local_store::save_session(sql, user, session_id);
    }
}
void sign_in_failed(buffer& sql, const std::string& user) {
    local_store::save_session(sql, user, "");
}
void signed_out(buffer& sql, const std::string& user, int remember) {
    local_store::save_session(sql, user, "");
    local_store::save_account(sql, user, "", remember);
}

// A fresh store location for each test: the data folder under a private
// XDG_DATA_HOME, created as the core creates it before opening the store.
class local_store_test : public ::testing::Test {
public:
    local_store_test() { std::filesystem::create_directories(platform::data_folder()); }
    void TearDown() override { local_store::close_store(sql_); }

    std::string query(const std::string& text) const { return sqlite(folder_, db_, text); }

    test_support::temp_home folder_;
    std::string db_ = local_store::default_path();
    buffer sql_{};
};

TEST_F(local_store_test, new_file_gets_version_11_schema) {
    ASSERT_EQ(local_store::open_store(sql_, db_), 0);
    EXPECT_TRUE(local_store::is_open());

    EXPECT_EQ(query("select name, sql from sqlite_master order by name"),
              "account_info|CREATE TABLE account_info (user_name CHAR, user_pwd CHAR, session_id CHAR, "
              "remember_me INT, last_login INT)\n"
              "app_flag|CREATE TABLE app_flag (first_run INT, first_upload INT)\n"
              "app_local_data_ver|CREATE TABLE app_local_data_ver (version INT)");
    EXPECT_EQ(query(version_row), "integer|11");
    EXPECT_EQ(query(flag_row), "1|1");
    EXPECT_EQ(query(account_rows), "");
    EXPECT_EQ(local_store::get_first_run(sql_), 1);
}

// Older or foreign files, built with the sqlite3 tool, and what opening them
// leaves. Every password they held must be gone from the file's bytes.
TEST_F(local_store_test, older_files_are_migrated) {
    struct migration_case {
        const char* name;
        std::string old_sql;
        const char* flag_after;
        const char* accounts_after;
    };
    const std::string old_tables =
        "CREATE TABLE app_flag (first_run INT, first_upload INT);"
        "insert into app_flag (first_run, first_upload) values ('0', '1');"
        "CREATE TABLE account_info (user_name CHAR, user_pwd CHAR, session_id CHAR, remember_me INT, "
        "last_login INT);"
        "insert into account_info (user_name, user_pwd, session_id, remember_me, last_login)"
        "                 values ('olduser', 'Pw-Old-Secret', 'old-session', 1, 0);";
    const migration_case cases[] = {
        {"version 10 loses all three tables",
         "CREATE TABLE app_local_data_ver (version INT);"
         "insert into app_local_data_ver (version) values ('10');" +
             old_tables,
         "1|1", ""},
        {"no version table: the old account row is lost", old_tables, "1|1", ""},
        {"empty version table counts as unknown", "CREATE TABLE app_local_data_ver (version INT);" + old_tables, "1|1",
         ""},
        {"version 11 of an earlier build keeps its row but not its clear password",
         "CREATE TABLE app_local_data_ver (version INT);"
         "insert into app_local_data_ver (version) values ('11');" +
             old_tables,
         "0|1", "olduser||old-session|1|0"},
    };
    for (const migration_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(db_);
        ASSERT_EQ(query(c.old_sql), "");
        ASSERT_NE(file_bytes(db_).find("Pw-Old-Secret"), std::string::npos);

        ASSERT_EQ(local_store::open_store(sql_, db_), 0);
        local_store::close_store(sql_);

        EXPECT_EQ(query(version_row), "integer|11");
        EXPECT_EQ(query(flag_row), c.flag_after);
        EXPECT_EQ(query(account_rows), c.accounts_after);
        EXPECT_EQ(file_bytes(db_).find("Pw-Old-Secret"), std::string::npos);
    }
}

// A file written by a newer version of the program (schema 12, with a table
// this one does not know) is left exactly as it was: every row, every byte.
// Opening says so in one line, the store stays closed, and the program's
// calls afterwards are quiet no-ops.
TEST_F(local_store_test, newer_schema_is_left_untouched) {
    ASSERT_EQ(query("CREATE TABLE app_local_data_ver (version INT);"
                    "insert into app_local_data_ver (version) values (12);"
                    "CREATE TABLE app_flag (first_run INT, first_upload INT, first_share INT);"
                    "insert into app_flag values (0, 0, 1);"
                    "CREATE TABLE account_info (user_name CHAR, user_pwd CHAR, session_id CHAR, remember_me INT, "
                    "last_login INT, avatar BLOB);"
                    "insert into account_info values ('future', '', 'future-session', 1, 1700000000, x'0102');"
                    "CREATE TABLE class_list (name CHAR); insert into class_list values ('7b'), ('8a');"),
              "");
    const std::string dump_before = query(".dump");
    const std::string bytes_before = file_bytes(db_);

    test_support::capture_stdout();
    EXPECT_EQ(local_store::open_store(sql_, db_), -1);
    EXPECT_FALSE(local_store::is_open());
    EXPECT_EQ(local_store::get_first_run(sql_), 0);
    signed_in(sql_, "anna", "pw", "s1", 1);
    signed_out(sql_, "anna", 1);
    local_store::close_store(sql_);
    const std::string log = test_support::captured_stdout();
    EXPECT_EQ(log, "local_store open_store: " + db_ +
                       " has schema 12, newer than this program's 11; left untouched, running without the store\n");

    EXPECT_EQ(query(".dump"), dump_before);
    EXPECT_EQ(query("select * from account_info"),
              "future||future-session|1|1700000000|"
              "\x01\x02");
    EXPECT_EQ(query("select count(*) from class_list"), "2");
    EXPECT_TRUE(file_bytes(db_) == bytes_before) << "the file's bytes changed";
}

// A sequence of sign-ins and sign-outs as the core performs them, with the
// account row each step leaves. Passwords are never written: user_pwd stays
// an empty text throughout.
TEST_F(local_store_test, sign_in_flows_leave_the_remembered_account) {
    struct step {
        const char* name;
        std::function<void(buffer&)> act;
        const char* accounts_after;
    };
    const std::vector<step> steps = {
        {"sign-in without remember clears first run only",
         [](buffer& b) { signed_in(b, "carl", "Pw-Carl-1", "c1", 0); }, ""},
        {"failed sign-in on an empty table changes nothing", [](buffer& b) { sign_in_failed(b, "carl"); }, ""},
        {"first remembered sign-in stores the row and its session",
         [](buffer& b) { signed_in(b, "anna", "Pw-Anna-1", "s1", 1); }, "anna||s1|1|0"},
        {"same member again takes the new session", [](buffer& b) { signed_in(b, "anna", "Pw-Anna-2", "s2", 1); },
         "anna||s2|1|0"},
        {"failed sign-in forgets the session id", [](buffer& b) { sign_in_failed(b, "anna"); }, "anna|||1|0"},
        {"another member replaces the row", [](buffer& b) { signed_in(b, "bob", "Pw-Bob-1", "s3", 1); }, "bob||s3|1|0"},
        {"sign-out empties the session and keeps the row", [](buffer& b) { signed_out(b, "bob", 1); }, "bob|||1|0"},
        {"save-account message updates the remember flag",
         [](buffer& b) { local_store::save_account(b, "bob", "Pw-Bob-2", 0); }, "bob|||0|0"},
        {"quotes in name and session are stored exactly",
         [](buffer& b) { signed_in(b, "O'Brien", "Pw-O'Brien-1", "s'4", 1); }, "O'Brien||s'4|1|0"},
        {"statement text in a name stays a name",
         [](buffer& b) { signed_in(b, "x', user_pwd='leak", "Pw-X-1'); drop table account_info; --", "s5", 1); },
         "x', user_pwd='leak||s5|1|0"},
    };

    ASSERT_EQ(local_store::open_store(sql_, db_), 0);
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(sql_);
        EXPECT_EQ(query(account_rows), s.accounts_after);
        EXPECT_EQ(query(flag_row), "0|1");
        EXPECT_EQ(local_store::get_first_run(sql_), 0);
    }
    EXPECT_EQ(query("select typeof(user_pwd), length(user_pwd) from account_info"), "text|0");

    // Reopening a current file keeps everything.
    local_store::close_store(sql_);
    ASSERT_EQ(local_store::open_store(sql_, db_), 0);
    EXPECT_EQ(local_store::get_first_run(sql_), 0);
    EXPECT_EQ(query(account_rows), "x', user_pwd='leak||s5|1|0");
    local_store::close_store(sql_);

    const std::string bytes = file_bytes(db_);
    for (const char* pwd : {"Pw-Carl-1", "Pw-Anna-1", "Pw-Anna-2", "Pw-Bob-1", "Pw-Bob-2", "Pw-O'Brien-1", "Pw-X-1"})
        EXPECT_EQ(bytes.find(pwd), std::string::npos) << pwd;
}

TEST_F(local_store_test, session_needs_exactly_one_account_row) {
    ASSERT_EQ(local_store::open_store(sql_, db_), 0);
    query("insert into account_info values ('a', '', '', 1, 0); insert into account_info values ('b', '', '', 1, 0);");
    local_store::save_session(sql_, "a", "s1");
    EXPECT_EQ(query(account_rows), "a|||1|0\nb|||1|0");
    local_store::save_account(sql_, "c", "Pw-C", 1);  // more than one row: every row is replaced
    EXPECT_EQ(query(account_rows), "c|||1|0\nc|||1|0");
}

using test_support::file_size_limit;

// Each failure is one line on stdout; no exception leaves the store and the
// program can go on calling it.
TEST_F(local_store_test, failures_are_logged_and_survived) {
    struct failure_case {
        const char* name;
        const char* failing_operation;
        std::function<void(local_store_test&)> make_file;
        std::function<void(local_store_test&)> fail;  // empty: opening itself fails
    };
    const std::vector<failure_case> cases = {
        {"path is a folder", "open_store", [](local_store_test& t) { std::filesystem::create_directory(t.db_); },
         nullptr},
        {"file is not a database", "open_store",
         [](local_store_test& t) { std::ofstream(t.db_, std::ios::binary) << std::string(4096, 'x'); }, nullptr},
        {"table of another shape makes a statement fail", "save_session",
         [](local_store_test& t) {
             t.query(
                 "CREATE TABLE app_local_data_ver (version INT); insert into app_local_data_ver values (11);"
                 "CREATE TABLE account_info (user_name CHAR, user_pwd CHAR, remember_me INT, last_login INT);"
                 "insert into account_info values ('anna', '', 1, 0);");
         },
         [](local_store_test& t) { local_store::save_session(t.sql_, "anna", "s1"); }},
        {"write refused for lack of room", "save_account", [](local_store_test&) {},
         [](local_store_test& t) {
             file_size_limit limit(std::filesystem::file_size(t.db_));
             local_store::save_account(t.sql_, std::string(256 * 1024, 'n'), "", 1);
         }},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(db_);
        c.make_file(*this);

        test_support::capture_stdout();
        int opened = local_store::open_store(sql_, db_);
        if (c.fail) {
            EXPECT_EQ(opened, 0);
            c.fail(*this);
        }
        std::string log = test_support::captured_stdout();
        EXPECT_EQ(log.rfind(std::string("local_store ") + c.failing_operation + " failed: ", 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

        // The program goes on: a closed store is quiet, an open one still works.
        test_support::capture_stdout();
        if (!c.fail) {
            EXPECT_FALSE(local_store::is_open());
            EXPECT_EQ(local_store::get_first_run(sql_), 0);
            local_store::save_account(sql_, "anna", "", 1);
            local_store::save_session(sql_, "anna", "s1");
            local_store::close_store(sql_);
        } else {
            EXPECT_TRUE(local_store::is_open());
            local_store::clear_first_run(sql_);
            EXPECT_EQ(local_store::get_first_run(sql_), 0);
        }
        EXPECT_EQ(test_support::captured_stdout(), "");
        local_store::close_store(sql_);
    }
}

}  // namespace
