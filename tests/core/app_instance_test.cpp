// The core instance end to end without a window: each test builds a fresh
// app_instance in a temporary home, starts it (real store file, real command
// listener on a free loopback-chosen port, real user sessions), drives it
// through its posting operations and watches the window adapter's queue, the
// SQLite file and the lines on standard output.
#include "core/app_instance.h"

#include "core/app_settings.h"
#include "core/message_adapter.h"
#include "service/user_session.h"
#include "store/app_config.h"
#include "store/local_store.h"
#include "tests/support/net.h"
#include "tests/support/temp_folder.h"
#include "tests/support/stdout_capture.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::free_port;
using test_support::stdout_capture;

// One report taken from the window adapter.
struct report {
    int id = 0;
    base_value record;

    std::string text(const char* key) const {
        std::string out;
        record.read_string_value(key, out);
        return out;
    }
    int number(const char* key) const {
        int out = -100;
        record.read_int_value(key, out);
        return out;
    }
    bool flag(const char* key) const {
        bool out = false;
        record.read_bool_value(key, out);
        return out;
    }
};

// Plays the window's part: drains the adapter's queue into a list.
class adapter_watch {
public:
    void drain() {
        int id = 0;
        base_value record;
        while (message_adapter::get_instance()->get_message(id, record)) seen_.push_back({id, record});
    }
    // Drains until `count` reports with window id `id` have arrived (or 20 s).
    bool wait_for(int id, std::size_t count = 1) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            drain();
            if (count_of(id) >= count) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    std::size_t count_of(int id) const {
        std::size_t n = 0;
        for (const report& r : seen_) n += r.id == id;
        return n;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const report& r : seen_) out.push_back(r.id);
        return out;
    }
    std::vector<int> login_results() const {
        std::vector<int> out;
        for (const report& r : seen_)
            if (r.id == adapter_msg::login_result) out.push_back(r.number(adapter_key::ret_code));
        return out;
    }
    const std::vector<report>& seen() const { return seen_; }
    void forget() { seen_.clear(); }

private:
    std::vector<report> seen_;
};

std::string without_newline(const char* line) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

struct account_row {
    std::string user;
    std::string session_id;
    int remember = -1;
};

class AppInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { make_home(); }
    void TearDown() override { drop_home(); }

    // A temporary home with its data and config folders, a free command port
    // and no current user; drop_home destroys the core and removes it all.
    void make_home() {
        // The data home is left missing, as on a fresh account: the core
        // must make it before the store opens.
        home_.emplace();
        root_ = home_->path();
        fs::create_directories(root_ / "config");
        set_command_port(std::to_string(free_port()));
        set_current_user("");
        watch_.drain();
        watch_.forget();
    }

    void drop_home() {
        core_.reset();
        watch_.drain();
        watch_.forget();
        home_.reset();
        root_.clear();
    }

    // Starts the next case of a table on a fresh home.
    void next_case() {
        drop_home();
        make_home();
    }

    // A fresh, started core. The sign-out request of a normal logout goes to
    // a closed loopback port, never to the built-in service host.
    app_instance& start_core(app_instance::sign_in_fn sign_in = {}) {
        core_ = std::make_unique<app_instance>(std::move(sign_in));
        set_app_server("127.0.0.1:" + std::to_string(free_port()));
        core_->start();
        return *core_;
    }

    fs::path db_path() const { return root_ / "data" / "LessonMate" / local_store::db_file_name; }

    account_row stored_account() const {
        SQLite::Database db(db_path().string(), SQLite::OPEN_READONLY);
        SQLite::Statement rows(db, "select user_name, session_id, remember_me from account_info");
        account_row row;
        int count = 0;
        while (rows.executeStep()) {
            ++count;
            row.user = rows.getColumn(0).getString();
            row.session_id = rows.getColumn(1).getString();
            row.remember = rows.getColumn(2).getInt();
        }
        EXPECT_LE(count, 1);
        return row;
    }

    int stored_first_run() const {
        SQLite::Database db(db_path().string(), SQLite::OPEN_READONLY);
        return db.execAndGet("select first_run from app_flag").getInt();
    }

    // Waits for the automatic login of the start to be reported, through
    // its last report: every case runs on a fresh store, whose first
    // successful login reports the first run after the unlock. (Stopping at
    // the unlock let that report race into the reports a test reads next.)
    void wait_auto_login() {
        ASSERT_TRUE(watch_.wait_for(adapter_msg::login_result));
        ASSERT_TRUE(watch_.wait_for(adapter_msg::lock, 2));
        ASSERT_TRUE(watch_.wait_for(adapter_msg::first_run));
    }

    // Quits with type 1 and waits for the window's "quit UI": the store is
    // closed afterwards, so the file can be read.
    void quit_and_wait() {
        core_->post_quit(quit_type::login_cancel);
        ASSERT_TRUE(watch_.wait_for(adapter_msg::quit_ui));
    }

    std::optional<test_support::temp_home> home_;
    fs::path root_;
    adapter_watch watch_;
    std::unique_ptr<app_instance> core_;
};

TEST_F(AppInstanceTest, StartSignsInTheBuiltInAccountAndReportsInOrder) {
    app_instance& core = start_core();
    EXPECT_TRUE(core.is_running());
    wait_auto_login();
    ASSERT_TRUE(watch_.wait_for(adapter_msg::first_run));

    // lock, "Login...", the session's "Init Dir...", result 0, unlock, first run.
    const std::vector<report>& seen = watch_.seen();
    ASSERT_EQ(watch_.ids(), (std::vector<int>{adapter_msg::lock, adapter_msg::progress_text, adapter_msg::progress_text,
                                              adapter_msg::login_result, adapter_msg::lock, adapter_msg::first_run}));
    EXPECT_TRUE(seen[0].flag(adapter_key::lock));
    EXPECT_EQ(seen[1].text(adapter_key::desc), app_instance::kLoginProgressText);
    EXPECT_TRUE(seen[1].flag(adapter_key::lock));  // the reused record keeps "lock"
    EXPECT_EQ(seen[2].text(adapter_key::desc), user_session::kInitDirText);
    EXPECT_EQ(seen[3].number(adapter_key::ret_code), 0);
    EXPECT_FALSE(seen[4].flag(adapter_key::lock));
    EXPECT_EQ(seen[4].text(adapter_key::desc), app_instance::kLoginProgressText);

    EXPECT_EQ(core.session_users(), std::vector<std::string>{get_account_user()});
    EXPECT_EQ(get_current_user(), get_account_user());
    EXPECT_EQ(get_brand(), app_instance::kBrandWord);

    quit_and_wait();
    const account_row row = stored_account();
    EXPECT_EQ(row.user, get_account_user());
    EXPECT_EQ(row.remember, 1);
    EXPECT_EQ(row.session_id.size(), 32u);  // the signed-in session's id
    EXPECT_EQ(stored_first_run(), 0);
}

// The configuration file is read when the core is constructed: its host and
// built-in account are the ones the automatic login uses.
TEST_F(AppInstanceTest, ConstructionReadsTheConfigurationFile) {
    // The account settings are process-wide: put them back whatever happens.
    struct account_restore {
        std::string user = get_account_user();
        std::string pwd = get_account_pwd();
        ~account_restore() {
            set_account_user(user);
            set_account_pwd(pwd);
        }
    } restore;
    const std::string host = "127.0.0.1:" + std::to_string(free_port());
    std::ofstream(app_config_path()) << "[server]\napp_srv = " << host << "\n[account]\nuser = tina\npwd = 135790\n";

    std::mutex seen_lock;
    std::vector<std::string> seen;  // member, password, web host of each sign-in
    core_ = std::make_unique<app_instance>(
        [&](user_session& session, const std::string& pwd, const std::string& session_id, bool remember) {
            std::lock_guard<std::mutex> hold(seen_lock);
            seen = {session.get_member_name(), pwd, session.get_web_host()};
            return session.login(pwd, session_id, remember);
        });
    core_->start();
    wait_auto_login();

    EXPECT_EQ(get_app_server(), host);
    EXPECT_EQ(core_->session_users(), std::vector<std::string>{"tina"});
    std::lock_guard<std::mutex> hold(seen_lock);
    EXPECT_EQ(seen, (std::vector<std::string>{"tina", "135790", host}));
}

// Each quit path prints its lines in order, notifies the window once, and
// leaves the core stopped: a second quit and later postings stay unserved.
TEST_F(AppInstanceTest, QuitSequencesPrintTheirLinesInOrder) {
    const std::string start = without_newline(app_instance::kQuitStartLine);
    const std::string step1 = without_newline(app_instance::kQuitStep1Line);
    const std::string step2 = without_newline(user_session::kLogoutStep2Line);
    const std::string step5 = without_newline(user_session::kLogoutStep5Line);
    const std::string refresh = without_newline(user_session::kRefreshQuitLine);
    const std::string step7 = without_newline(app_instance::kQuitStep7Line);
    const std::string step10 = without_newline(app_instance::kQuitStep10Line);
    const std::string worker_end = without_newline(app_instance::kWorkerEndLine);

    struct quit_case {
        const char* name;
        std::function<void(app_instance&)> post;
        std::vector<std::string> lines;  // through destruction of the core
        std::vector<int> reports;        // window reports after the quit was posted
    };
    const std::vector<quit_case> cases = {
        {"main window (type 0)",
         [](app_instance& c) { c.post_quit(quit_type::main_window); },
         // The session signs out in quit mode; at destruction the worker and
         // the listener end.
         {start, step1, step2, step5, refresh, step7, step10, worker_end, worker_end},
         {adapter_msg::lock, adapter_msg::progress_text, adapter_msg::lock, adapter_msg::quit_ui}},
        {"no quit_type reads as type 0",
         [](app_instance& c) {
             base_value message;
             message.write_int_value(message_id_key, core_msg::quit);
             c.post_message(message);
         },
         {start, step1, step2, step5, refresh, step7, step10, worker_end, worker_end},
         {adapter_msg::lock, adapter_msg::progress_text, adapter_msg::lock, adapter_msg::quit_ui}},
        {"login dialog cancel (type 1)",
         [](app_instance& c) { c.post_quit(quit_type::login_cancel); },
         // No session is touched: its refresh thread ends only when the core
         // is destroyed.
         {start, worker_end, worker_end, refresh},
         {adapter_msg::quit_ui}},
    };

    for (const quit_case& c : cases) {
        SCOPED_TRACE(c.name);
        next_case();
        // Observations are checked once standard output is back, so that a
        // failure's message is not written into the capture.
        bool running = true;
        bool store_open = true;
        std::size_t pending_after_quit = 0;
        std::size_t pending_after_postings = 0;
        std::vector<std::string> sessions;
        std::vector<std::string> lines;
        {
            stdout_capture out(root_ / "stdout.txt");
            app_instance& core = start_core();
            wait_auto_login();
            watch_.forget();

            c.post(core);
            c.post(core);  // closing twice quickly
            ASSERT_TRUE(watch_.wait_for(adapter_msg::quit_ui));
            running = core.is_running();
            store_open = local_store::is_open();
            // The second quit stays queued, unserved; new postings are dropped.
            pending_after_quit = core.pending_messages();
            core.post_login("anna", "pw", "", 1);
            core.post_logout(get_account_user());
            core.auto_login();
            pending_after_postings = core.pending_messages();
            std::this_thread::sleep_for(200ms);
            watch_.drain();
            sessions = core.session_users();
            core_.reset();
            lines = out.lines_with("quit");
        }
        EXPECT_FALSE(running);
        EXPECT_FALSE(store_open);
        EXPECT_EQ(pending_after_quit, 1u);
        EXPECT_EQ(pending_after_postings, 1u);
        EXPECT_EQ(watch_.ids(), c.reports);
        if (c.reports.size() > 1) {
            EXPECT_EQ(watch_.seen()[1].text(adapter_key::desc), user_session::kQuitText);
            EXPECT_TRUE(sessions.empty());
        } else {
            EXPECT_EQ(sessions, std::vector<std::string>{get_account_user()});
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// With no signed-in user there is no session to close, yet the window must
// still be able to close: the quit skips the session steps only.
TEST_F(AppInstanceTest, QuitWithoutASignedInUserStillClosesTheWindow) {
    app_instance& core = start_core([](user_session&, const std::string&, const std::string&, bool) { return 1; });
    ASSERT_TRUE(watch_.wait_for(adapter_msg::login_result, 1 + app_instance::kMaxAutoLoginRetries));
    ASSERT_TRUE(watch_.wait_for(adapter_msg::lock, 2 * (1 + app_instance::kMaxAutoLoginRetries)));
    watch_.forget();

    std::vector<std::string> lines;
    {
        stdout_capture out(root_ / "stdout.txt");
        core.post_quit(quit_type::main_window);
        ASSERT_TRUE(watch_.wait_for(adapter_msg::quit_ui));
        lines = out.lines_with("quit");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{without_newline(app_instance::kQuitStartLine),
                                               without_newline(app_instance::kQuitStep7Line),
                                               without_newline(app_instance::kQuitStep10Line)}));
    EXPECT_EQ(watch_.ids(), std::vector<int>{adapter_msg::quit_ui});
    EXPECT_FALSE(core.is_running());
    EXPECT_EQ(core.session_users(), std::vector<std::string>{get_account_user()});
}

TEST_F(AppInstanceTest, SecondLoginOfAUserRunsOnItsExistingSession) {
    // Records whether each sign-in meets an already signed-in session, then
    // signs in for real.
    std::mutex signed_lock;
    std::vector<std::pair<std::string, bool>> signed_in;
    app_instance& core =
        start_core([&](user_session& session, const std::string& pwd, const std::string& session_id, bool remember) {
            {
                std::lock_guard<std::mutex> hold(signed_lock);
                signed_in.emplace_back(session.get_member_name(), session.is_logged_in());
            }
            return session.login(pwd, session_id, remember);
        });
    wait_auto_login();

    // Ids without a handler, and a logout of a user without a session, post
    // nothing; the logins behind them are still served in order.
    core.post_start_broadcast("pl-7");
    core.post_stop_broadcast();
    core.post_logout("ghost");
    core.post_login("anna", "pw1", "", 0);
    core.post_login("anna", "pw2", "old-session", 0);
    ASSERT_TRUE(watch_.wait_for(adapter_msg::login_result, 3));
    ASSERT_TRUE(watch_.wait_for(adapter_msg::lock, 6));

    EXPECT_EQ(watch_.login_results(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(watch_.count_of(adapter_msg::logged_out), 0u);
    EXPECT_EQ(watch_.count_of(adapter_msg::first_run), 1u);  // only the first success
    EXPECT_EQ(core.session_users(), (std::vector<std::string>{"anna", get_account_user()}));
    EXPECT_EQ(get_current_user(), "anna");
    std::lock_guard<std::mutex> hold(signed_lock);
    // The second login of anna ran on the session her first login signed in.
    EXPECT_EQ(signed_in, (std::vector<std::pair<std::string, bool>>{
                             {get_account_user(), false}, {"anna", false}, {"anna", true}}));
}

TEST_F(AppInstanceTest, LogoutOfTheBuiltInUserIsFollowedByAFreshLogin) {
    app_instance& core = start_core();
    wait_auto_login();
    watch_.drain();
    watch_.forget();

    core.post_logout(get_account_user());
    ASSERT_TRUE(watch_.wait_for(adapter_msg::login_result));
    ASSERT_TRUE(watch_.wait_for(adapter_msg::lock, 4));

    // The session's sign-out (lock, "User Logout", unlock), 514, then the
    // automatic login of the built-in account.
    ASSERT_EQ(watch_.ids(),
              (std::vector<int>{adapter_msg::lock, adapter_msg::progress_text, adapter_msg::lock,
                                adapter_msg::logged_out, adapter_msg::lock, adapter_msg::progress_text,
                                adapter_msg::progress_text, adapter_msg::login_result, adapter_msg::lock}));
    EXPECT_EQ(watch_.seen()[1].text(adapter_key::desc), user_session::kUserLogoutText);
    EXPECT_EQ(watch_.login_results(), std::vector<int>{0});
    EXPECT_EQ(core.session_users(), std::vector<std::string>{get_account_user()});

    quit_and_wait();
    const account_row row = stored_account();
    EXPECT_EQ(row.user, get_account_user());
    EXPECT_EQ(row.remember, 1);
    EXPECT_EQ(row.session_id.size(), 32u);  // the new session's id
}

// What a login or a save-account message leaves in the store after the
// automatic login of the built-in account (remember 1) has stored it.
TEST_F(AppInstanceTest, RememberDecidesWhatTheStoreKeeps) {
    struct store_case {
        const char* name;
        std::function<void(app_instance&)> post;
        std::string user;
        int remember;
        bool has_session_id;
    };
    const std::vector<store_case> cases = {
        {"save-account with remember true stores 1", [](app_instance& c) { c.post_save_account("anna", "pw", true); },
         "anna", 1, false},
        {"save-account with remember false stores 0", [](app_instance& c) { c.post_save_account("anna", "pw", false); },
         "anna", 0, false},
        {"login with remember 2 stores nothing", [](app_instance& c) { c.post_login("anna", "pw", "", 2); }, "", 1,
         true},
        {"login with remember 1 stores the account and its session",
         [](app_instance& c) { c.post_login("anna", "pw", "", 1); }, "anna", 1, true},
    };
    for (const store_case& c : cases) {
        SCOPED_TRACE(c.name);
        next_case();
        app_instance& core = start_core();
        wait_auto_login();
        c.post(core);
        quit_and_wait();

        const account_row row = stored_account();
        EXPECT_EQ(row.user, c.user.empty() ? get_account_user() : c.user);
        EXPECT_EQ(row.remember, c.remember);
        EXPECT_EQ(!row.session_id.empty(), c.has_session_id);
    }
}

// A session whose sign-in fails: the stored session id is forgotten and the
// built-in account is tried again, at most kMaxAutoLoginRetries times in a
// row; a success resets the count.
TEST_F(AppInstanceTest, FailedLoginFallsBackToTheBuiltInAccountBoundedly) {
    constexpr int kRefused = 7;
    std::atomic<int> calls{0};
    std::atomic<int> succeed_on_call{3};  // calls 1 and 2 fail, 3 succeeds, later ones fail
    app_instance& core = start_core([&](user_session&, const std::string&, const std::string&, bool) {
        const int call = ++calls;
        return call == succeed_on_call ? 0 : kRefused;
    });

    ASSERT_TRUE(watch_.wait_for(adapter_msg::login_result, 3));
    EXPECT_EQ(watch_.login_results(), (std::vector<int>{kRefused, kRefused, 0}));

    // A new series of failures, started by a login from the dialog: the
    // first failure plus three automatic retries, then no more.
    core.post_login("anna", "pw", "", 1);
    ASSERT_TRUE(watch_.wait_for(adapter_msg::login_result, 7));
    std::this_thread::sleep_for(300ms);
    watch_.drain();
    EXPECT_EQ(watch_.login_results(),
              (std::vector<int>{kRefused, kRefused, 0, kRefused, kRefused, kRefused, kRefused}));
    EXPECT_EQ(calls.load(), 7);
    EXPECT_EQ(core.pending_messages(), 0u);
    // A failed login keeps the session it ran on.
    EXPECT_EQ(core.session_users(), (std::vector<std::string>{"anna", get_account_user()}));

    quit_and_wait();
    EXPECT_TRUE(stored_account().session_id.empty());
}

}  // namespace
