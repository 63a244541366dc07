/*
 * Tests a user_session against a loopback HTTPS server. Sign-in never touches the network and
 * mints a new 32-digit lowercase hex token. Logout sends one GET to the login script unless a
 * remembered session is quitting, and the refresh thread reports its end once. The tests share
 * process-wide state: the settings reset in SetUp, the message_adapter queue read by
 * drain_reports, and the curl default options set by route_to and cleared in TearDown. route_to
 * must run before a session is constructed, and each capture_stdout must be paired with
 * captured_stdout.
 */
#include "service/user_session.h"

#include "core/app_constants.h"
#include "core/app_settings.h"
#include "core/message_adapter.h"
#include "service/cgi_api.h"
#include "service/httpclient_curl_impl.h"
#include "tests/service/loopback_server.h"
#include "tests/support/stdout_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <utility>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

// One window report: its id and the one member that id carries.
struct report {
    // The adapter_msg code the message was queued with; it decides which record key holds the
    // value.
    int id;
    // For lock messages this is "true" or "false"; for every other message it is the
    // adapter_key::desc string.
    std::string value;
    bool operator==(const report&) const = default;
};
// Lets gtest print a mismatched report as "id:value" when comparing vectors.
std::ostream& operator<<(std::ostream& os, const report& r) {
    return os << r.id << ":" << r.value;
}

// Pops messages from the process-wide message_adapter singleton until get_message returns false,
// so the queue is empty afterwards. Tests call it before the step they check, so that reports from
// earlier steps are not part of the comparison.
std::vector<report> drain_reports() {
    std::vector<report> out;
    int id = 0;
    base_value record;
    while (message_adapter::get_instance()->get_message(id, record)) {
        if (id == adapter_msg::lock) {
            bool locked = false;
            record.read_bool_value(adapter_key::lock, locked);
            out.push_back({id, locked ? "true" : "false"});
        } else {
            std::string desc;
            record.read_string_value(adapter_key::desc, desc);
            out.push_back({id, desc});
        }
    }
    return out;
}

// Expected values for the lock and unlock reports that bracket a logout.
const report kLock{adapter_msg::lock, "true"};
const report kUnlock{adapter_msg::lock, "false"};
report progress(const char* text) {
    return {adapter_msg::progress_text, text};
}

// Counts overlapping matches, because the search resumes one byte after each hit: in "aaa", "aa"
// counts 2.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

// Whole-string match, so an uppercase, shorter or longer id fails.
bool is_token(const std::string& id) {
    return std::regex_match(id, std::regex("[0-9a-f]{32}"));
}

class UserSessionTest : public ::testing::Test {
protected:
    // Resets process-wide settings before each test. CGI dumps are turned on so that requests are
    // printed to stdout for the output checks. No user is current, and reports left over from
    // earlier tests are drained.
    void SetUp() override {
        init_cgi_api_table();
        set_brand("airvane");
        set_device_type(app_default::global_device_type);
        set_cgi_dump(1);
        set_current_user("");
        drain_reports();
    }
    // Clears the curl defaults so that no later test inherits a route to a closed server.
    void TearDown() override { httpclient_curl_impl::set_default_options({}); }

    // Sessions built afterwards trust the test authority and reach `port` on
    // 127.0.0.1 under the test host name.
    static void route_to(int port) {
        // The CA file lets the session verify the loopback server's certificate.
        curl_client_options options;
        options.ca_file = get_test_pki().ca_file;
        options.resolve = {std::string(kTestHost) + ":" + std::to_string(port) + ":127.0.0.1"};
        httpclient_curl_impl::set_default_options(options);
    }
};

// The sign-out reaches a real HTTPS server as one GET of the login script
// with the parameters in their order and "&device_type=" last.
TEST_F(UserSessionTest, LogoutSendsTheSignOutRequest) {
    loopback_server server({200, "<logout><status>ok</status></logout>", 0, true});
    route_to(server.port());
    user_session session("ann lee-x", server.host());
    // The given id is not used as the session id; LoginIsLocalAndRecordsAFreshToken checks this.
    ASSERT_EQ(session.login("pw-123456", "given-id", false), 0);
    const std::string sid = session.get_session_id();
    ASSERT_TRUE(is_token(sid)) << sid;

    // Captures stdout because, with dumps on, logout prints its request and the app_instance quit
    // steps.
    test_support::capture_stdout();
    EXPECT_EQ(session.logout(false), 0);
    const std::string out = test_support::captured_stdout();

    const std::vector<Json::Value> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json::Value& r = requests[0];
    EXPECT_EQ(r["method"].asString(), "GET");
    EXPECT_EQ(r["path"].asString(), "/cgi-bin/api_login.cgi?action=logout&membername=ann%20lee%2dx&sessionid=" + sid +
                                        "&version=9&charset=UTF-8&format=xml&device_id=" + get_device_id() +
                                        "&app_id=airvane:BcstBasicWin&device_type=BcstBasicWin");
    EXPECT_EQ(header_of(r, "Host"), server.host());
    EXPECT_EQ(header_of(r, "User-Agent"), "BcstBasicWin");
    EXPECT_EQ(header_of(r, "Accept"), "text/*");
    EXPECT_FALSE(has_header(r, "Cookie"));

    // "Init Dir..." comes from login, because SetUp drained the queue before it; the lock, "User
    // Logout" and unlock reports come from logout.
    EXPECT_EQ(drain_reports(), (std::vector<report>{progress("Init Dir..."), kLock, progress("User Logout"), kUnlock}));
    // Logout with quit false still runs the app_instance quit steps.
    EXPECT_THAT(out, HasSubstr("app_instance quit step 2:check dirty playlist\n"));
    EXPECT_THAT(out, HasSubstr("app_instance quit step 5:terminate app data sync worker\n"));
    // The dump masks the session id as "******" while showing the encoded member name; the next
    // line checks that the real id never appears in the output.
    EXPECT_THAT(out, HasSubstr("membername=ann%20lee%2dx&sessionid=******&version=9"));
    EXPECT_THAT(out, Not(HasSubstr(sid)));
    EXPECT_FALSE(session.is_logged_in());
}

// Only a remembered session closed by quitting keeps its service session.
TEST_F(UserSessionTest, LogoutSendsUnlessQuittingARememberedSession) {
    struct mode {
        bool quit;
        bool remember;
        std::size_t sent;
        const char* desc;
    };
    // Of the four combinations, only quit with remember expects no request; its report is "Quit"
    // rather than "User Logout".
    for (const mode m : {mode{false, false, 1, "User Logout"}, mode{false, true, 1, "User Logout"},
                         mode{true, false, 1, "Quit"}, mode{true, true, 0, "Quit"}}) {
        SCOPED_TRACE(testing::Message() << "quit " << m.quit << " remember " << m.remember);
        loopback_server server({200, "<r/>", 0, true});
        route_to(server.port());
        user_session session("ann", server.host());
        // The return value is not checked; this test is only about what logout sends.
        session.login("pw-123456", "", m.remember);
        EXPECT_EQ(session.get_remember(), m.remember);
        // Drains login's reports so that only logout's three are compared.
        drain_reports();
        test_support::capture_stdout();
        EXPECT_EQ(session.logout(m.quit), 0);
        // Called only to end the capture; the output is not checked.
        test_support::captured_stdout();
        EXPECT_EQ(server.requests().size(), m.sent);
        EXPECT_EQ(drain_reports(), (std::vector<report>{kLock, progress(m.desc), kUnlock}));
    }
}

TEST_F(UserSessionTest, LogoutWithTheServiceUnreachableStillReturnsAndUnlocks) {
    // Nothing listens on refused_port, so the connection fails, yet logout still returns 0 and
    // unlocks.
    route_to(refused_port());
    user_session session("ann", std::string(kTestHost) + ":" + std::to_string(refused_port()));
    session.login("pw-123456", "", false);
    drain_reports();
    test_support::capture_stdout();
    EXPECT_EQ(session.logout(false), 0);
    const std::string out = test_support::captured_stdout();
    EXPECT_THAT(out, HasSubstr("HTTP Request BCST_CGI_CALL_CONNECT_FAILED:\n https://"));
    // In this failed-request dump the member name is masked as well as the session id.
    EXPECT_THAT(out, HasSubstr("membername=******&sessionid=******&version=9"));
    EXPECT_EQ(drain_reports(), (std::vector<report>{kLock, progress("User Logout"), kUnlock}));
}

// Sign-in is local: it sends nothing, succeeds, makes the member current and
// records a fresh random session id that is neither the password nor the
// id it was given.
TEST_F(UserSessionTest, LoginIsLocalAndRecordsAFreshToken) {
    loopback_server server({200, "<r/>", 0, true});
    route_to(server.port());
    user_session session("ann", server.host());
    EXPECT_FALSE(session.is_logged_in());
    EXPECT_EQ(session.get_session_id(), "");
    // Preferences have these defaults before any login.
    EXPECT_EQ(session.get_preferences()["do_norm"], Json::Value(true));
    EXPECT_EQ(session.get_preferences()["norm_level"], Json::Value(4));

    EXPECT_EQ(session.login("123456", "0123456789abcdef0123456789abcdef", true), 0);
    const std::string first = session.get_session_id();
    EXPECT_TRUE(is_token(first)) << first;
    EXPECT_NE(first, "0123456789abcdef0123456789abcdef");
    EXPECT_THAT(first, Not(HasSubstr("123456")));
    EXPECT_TRUE(session.is_logged_in());
    EXPECT_TRUE(session.get_remember());
    EXPECT_EQ(get_current_user(), "ann");
    EXPECT_EQ(drain_reports(), (std::vector<report>{progress("Init Dir...")}));

    // A second login replaces the token and turns remember off.
    EXPECT_EQ(session.login("123456", "", false), 0);
    EXPECT_NE(session.get_session_id(), first);
    EXPECT_FALSE(session.get_remember());
    EXPECT_TRUE(server.requests().empty());
}

// The refresh thread only waits; a stop ends it within a step or two, and it
// says so once, whether the logout or the session's end stops it.
TEST_F(UserSessionTest, RefreshThreadStopsPromptlyAndSaysSoOnce) {
    const std::string quit_line = user_session::kRefreshQuitLine;
    {
        user_session session("ann", "unused.example");
        session.login("123456", "", true);
        test_support::capture_stdout();
        EXPECT_EQ(session.start_refresh_thread(), 0);
        EXPECT_EQ(session.start_refresh_thread(), 0);  // no second thread
        session.request_refresh();                     // ends one cycle, not the thread
        // Gives the thread time to handle the refresh request before the stop is timed.
        SimpleThread::ThreadSleep(300);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(session.logout(true), 0);  // remembered and quitting: nothing sent
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string out = test_support::captured_stdout();
        // Well under the 3000 ms stop wait: the thread ended by itself.
        EXPECT_LT(took, std::chrono::milliseconds(2000));
        EXPECT_EQ(count_of(out, quit_line), 1u) << out;
    }
    // Capture starts before the scope so that the destructor's output is included.
    test_support::capture_stdout();
    {
        user_session session("bob", "unused.example");
        session.login("123456", "", true);
        session.start_refresh_thread();
        // The session is destroyed at the end of the scope while its thread is running; the
        // destructor's stop must print the quit line once.
        SimpleThread::ThreadSleep(150);
    }
    EXPECT_EQ(count_of(test_support::captured_stdout(), quit_line), 1u);
    // Removes the reports left by this test's logins.
    drain_reports();
}

}  // namespace
