#include "service/cgi_caller.h"

#include "core/app_constants.h"
#include "core/app_settings.h"
#include "service/cgi_api.h"
#include "service/httpclient_curl_impl.h"
#include "tests/service/loopback_server.h"
#include "tests/support/stdout_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testing::HasSubstr;
using testing::Not;

// Line prefixes that call_cgi prints. They include the newline and leading space of the following
// line, so a change to the printed layout breaks the substring matches.
constexpr char kConnectFailed[] = "HTTP Request BCST_CGI_CALL_CONNECT_FAILED:\n ";
constexpr char kTimeout[] = "HTTP Request BCST_CGI_CALL_TIMEOUT:\n ";
constexpr char kUnknownError[] = "HTTP Request BCST_CGI_CALL_UNKNOWN_ERROR:\n ";
constexpr char kHtmlPage[] = "Server Return HTML page:\n ";
constexpr char kXmlErr[] = "XML Err : ";
constexpr char kRequestDump[] = "HTTP Request URL:\n ";
constexpr char kResponseDump[] = "HTTP Response Dump:\n ";

class CgiCallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_cgi_api_table();
        set_brand("airvane");
        set_device_type(app_default::global_device_type);
        // Dump on, so request and response dumps appear. TearDown restores it because one test
        // turns it off.
        set_cgi_dump(1);
    }
    void TearDown() override { set_cgi_dump(1); }

    // An executor whose client trusts the test authority and sends the test
    // host name to `port` on 127.0.0.1.
    static std::unique_ptr<cgi_caller> make_caller(int port, bool trust_test_ca = true, long body_limit_ms = 60000,
                                                   long long_limit_ms = 600000) {
        curl_client_options options;
        if (trust_test_ca) options.ca_file = get_test_pki().ca_file;
        // The entry has the form host:port:address and covers only this host name and port.
        options.resolve = {std::string(kTestHost) + ":" + std::to_string(port) + ":127.0.0.1"};
        options.body_limit_ms = body_limit_ms;
        options.long_body_limit_ms = long_limit_ms;
        auto client = std::make_unique<httpclient_curl_impl>();
        client->set_options(options);
        return std::make_unique<cgi_caller>(std::move(client));
    }

    static std::string host_for(int port) { return std::string(kTestHost) + ":" + std::to_string(port); }
};

Json::Value check_params() {
    Json::Value params(Json::objectValue);
    params["action"] = "check";
    // A distinctive session id, so every test can check that it never shows up in the printed
    // output.
    params["sessionid"] = "sid-secret";
    params["remember"] = "Y";
    return params;
}

// Every way a call can end, against a real server (or none), with the code,
// the log line it prints and what happens to the result object.
TEST_F(CgiCallerTest, OutcomesGiveTheirCodesAndLines) {
    struct outcome {
        const char* what;
        server_reply reply;
        bool listening;
        bool trust_ca;
        const char* endpoint;
        int code;
        const char* line;
        std::size_t received;  // requests the server logs
    };
    const char* login = cgi_api_name::airvane_api_login_cgi;
    const char* playlist = cgi_api_name::api_set_playlist_cgi;  // a script with the normal time limit
    // Failures at connect or TLS setup (refused port, unknown authority, TLS to a plain server)
    // log 0 requests. Any reply the server actually sends, even a 404 or a stall, logs 1. The
    // stall row waits 30 s against a 2000 ms body limit, which gives code 3.
    const outcome outcomes[] = {
        {"XML over HTTPS", {200, "<r><a>1</a></r>", 0, true}, true, true, login, 0, kResponseDump, 1},
        {"XML over HTTP", {200, "<r><a>1</a></r>", 0, false}, true, true, playlist, 0, kResponseDump, 1},
        {"navbar.js in well-formed XML",
         {200, "<r><s src=\"navbar.js\"/></r>", 0, false},
         true,
         true,
         playlist,
         2,
         kHtmlPage,
         1},
        {"a DOCTYPE page",
         {200, "<!DOCTYPE html><html><body>portal</body></html>", 0, true},
         true,
         true,
         login,
         2,
         kHtmlPage,
         1},
        {"status 404", {404, "<r><a>1</a></r>", 0, false}, true, true, playlist, 4, kUnknownError, 1},
        {"status 500 over HTTPS", {500, "oops", 0, true}, true, true, login, 4, kUnknownError, 1},
        {"empty body", {200, "", 0, false}, true, true, playlist, 4, kUnknownError, 1},
        {"malformed XML", {200, "<r><a></r>", 0, false}, true, true, playlist, 4, kXmlErr, 1},
        {"stall after the headers", {200, "<r/>", 30, false}, true, true, playlist, 3, kTimeout, 1},
        {"refused port", {}, false, true, playlist, 1, kConnectFailed, 0},
        {"refused port over HTTPS", {}, false, true, login, 1, kConnectFailed, 0},
        {"certificate from an unknown authority", {200, "<r/>", 0, true}, true, false, login, 1, kConnectFailed, 0},
        {"plain HTTP server behind an https URL", {200, "<r/>", 0, false}, true, true, login, 1, kConnectFailed, 0},
    };
    for (const outcome& o : outcomes) {
        SCOPED_TRACE(o.what);
        std::unique_ptr<loopback_server> server;
        if (o.listening) server = std::make_unique<loopback_server>(o.reply);
        // With no server, refused_port gives a port that refuses connections, so the call sees a
        // connect failure.
        const int port = server ? server->port() : refused_port();
        // A 2000 ms normal limit keeps the stall row short, while the long limit stays at its
        // default.
        auto caller = make_caller(port, o.trust_ca, 2000);

        Json::Value result(Json::objectValue);
        // A sentinel value. Success replaces the whole object with the parsed reply, so keep
        // disappears, while every failure leaves the object as passed in, with size 1.
        result["keep"] = "me";
        test_support::capture_stdout();
        const int code = caller->call_cgi(o.endpoint, host_for(port), check_params(), result);
        const std::string out = test_support::captured_stdout();

        EXPECT_EQ(code, o.code);
        EXPECT_THAT(out, HasSubstr(o.line));
        // The session id is sent in every row and must not appear in any line, on success or
        // failure.
        EXPECT_THAT(out, Not(HasSubstr("sid-secret")));
        if (o.code == 0) {
            EXPECT_EQ(result["r"]["a"].asString(), "1");
            EXPECT_FALSE(result.isMember("keep"));
        } else {
            EXPECT_EQ(result["keep"].asString(), "me");
            EXPECT_EQ(result.size(), 1u);
        }
        if (server) {
            EXPECT_EQ(server->requests().size(), o.received);
        }
    }
}

// Requests that must not go out: a certificate made out to another name,
// and a URL longer than the client takes.
TEST_F(CgiCallerTest, RefusedRequestsNeverReachTheServer) {
    // A TLS server. The client below resolves both other.example and kTestHost on this port to it.
    loopback_server server({200, "<r/>", 0, true});
    const std::string other = "other.example:" + std::to_string(server.port());
    curl_client_options options;
    options.ca_file = get_test_pki().ca_file;
    // Both names reach the same server, so only the certificate's name differs between them.
    options.resolve = {other + ":127.0.0.1", server.resolve_entry()};
    auto client = std::make_unique<httpclient_curl_impl>();
    client->set_options(options);
    cgi_caller caller(std::move(client));

    Json::Value long_params = check_params();
    // 1000 characters of padding push the full URL past 1023 characters.
    long_params["pad"] = std::string(1000, 'x');
    struct refusal {
        const char* what;
        std::string host;
        Json::Value params;
    };
    const refusal refusals[] = {
        {"certificate for another name", other, check_params()},
        {"URL over 1023 characters", server.host(), long_params},
    };
    for (const refusal& r : refusals) {
        Json::Value result(Json::objectValue);
        test_support::capture_stdout();
        // Both refusals come back as code 1 with the connect-failure line, just like an
        // unreachable server.
        EXPECT_EQ(caller.call_cgi(cgi_api_name::airvane_api_login_cgi, r.host, r.params, result), 1) << r.what;
        EXPECT_THAT(test_support::captured_stdout(), HasSubstr(kConnectFailed)) << r.what;
    }
    EXPECT_TRUE(server.requests().empty());

    // The same client reaches the server under its own name.
    Json::Value result(Json::objectValue);
    test_support::capture_stdout();
    // Succeeding afterwards shows that the earlier failures came from the host name and the URL
    // length, not from the client or server state.
    EXPECT_EQ(caller.call_cgi(cgi_api_name::airvane_api_login_cgi, server.host(), check_params(), result), 0);
    // Ends the capture started above; its output is not checked.
    test_support::captured_stdout();
    EXPECT_EQ(server.requests().size(), 1u);
}

// The request on the wire: a GET of the exact path and query, the right
// Host, the program's user agent, text only, no cookie.
TEST_F(CgiCallerTest, SendsAPlainGet) {
    loopback_server server({200, "<r/>"});
    auto caller = make_caller(server.port());
    Json::Value params(Json::objectValue);
    params["z"] = "last";
    params["a"] = "first";
    Json::Value result(Json::objectValue);
    // Caller keys z and a are inserted out of order, and the logged path shows them sorted before
    // the standard parameters.
    ASSERT_EQ(caller->call_cgi(cgi_api_name::airvane_api_track_stats_cgi, server.host(), params, result), 0);

    const std::vector<Json::Value> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json::Value& r = requests[0];
    EXPECT_EQ(r["method"].asString(), "GET");
    EXPECT_EQ(r["version"].asString(), "HTTP/1.1");
    EXPECT_EQ(r["path"].asString(), "/cgi-bin/api_track_stats.cgi?a=first&z=last&version=2&format=xml&device_id=" +
                                        get_device_id() + "&app_id=airvane:BcstBasicWin&device_type=BcstBasicWin");
    EXPECT_EQ(header_of(r, "Host"), server.host());
    // Matches the device_type value sent in the query.
    EXPECT_EQ(header_of(r, "User-Agent"), "BcstBasicWin");
    EXPECT_EQ(header_of(r, "Accept"), "text/*");
    EXPECT_FALSE(has_header(r, "Cookie"));
}

TEST_F(CgiCallerTest, RefusesUnknownEndpointsAndWrongParameterCountsWithoutSending) {
    loopback_server server({200, "OK"});
    auto caller = make_caller(server.port());
    Json::Value three(Json::objectValue);
    three["a"] = "1";
    three["b"] = "2";
    three["c"] = "3";
    Json::Value result(Json::objectValue);
    test_support::capture_stdout();
    // Three calls are refused before sending: an unknown name, a lowercase spelling that is not
    // the table's name, and the right name with three parameters where the table's count is two.
    // Each returns -1 and prints nothing, even with the dump on.
    EXPECT_EQ(caller->call_cgi("NO_SUCH_CGI", server.host(), three, result), -1);
    EXPECT_EQ(caller->call_cgi("api_get_playlist_content", server.host(), three, result), -1);
    EXPECT_EQ(caller->call_cgi(cgi_api_name::api_get_playlist_content, server.host(), three, result), -1);
    EXPECT_EQ(test_support::captured_stdout(), "");
    EXPECT_TRUE(server.requests().empty());
    // The refused calls also leave the result untouched.
    EXPECT_EQ(result, Json::Value(Json::objectValue));

    three.removeMember("c");
    // With two parameters the same endpoint sends, and its asc-format plain reply lands under
    // result["data"].
    EXPECT_EQ(caller->call_cgi(cgi_api_name::api_get_playlist_content, server.host(), three, result), 0);
    EXPECT_EQ(result["data"].asString(), "OK");
}

// The sign-in dump hides the member name and password, any dump hides the
// session id, and the sign-in reply's confidential elements read as blanks
// while the result keeps their real values.
TEST_F(CgiCallerTest, DumpsBlankTheSecrets) {
    loopback_server server({200,
                            "<login><Session_ID>tok-1</Session_ID><Member_Email>ann@mail.example</Member_Email>"
                            "<FTP_SERVER_PASSWORD>ftp-pw</FTP_SERVER_PASSWORD><Session_ID>tok-2</Session_ID></login>",
                            0, true});
    auto caller = make_caller(server.port());
    // Sign-in parameters: membername and password are blanked in the request dump, while remember
    // is shown.
    Json::Value sign_in(Json::objectValue);
    sign_in["action"] = "login";
    sign_in["membername"] = "ann";
    sign_in["password"] = "pw-123456";
    sign_in["remember"] = "Y";
    Json::Value result(Json::objectValue);
    test_support::capture_stdout();
    ASSERT_EQ(caller->call_cgi(cgi_api_name::airvane_api_login_cgi, server.host(), sign_in, result), 0);
    std::string out = test_support::captured_stdout();
    // The request dump shows the full URL, with each blanked value replaced by six asterisks and
    // the other parameters left as sent.
    EXPECT_THAT(out, HasSubstr(std::string(kRequestDump) + "https://" + server.host() +
                               "/cgi-bin/api_login.cgi?action=login&membername=******&password=******&remember=Y"
                               "&version=9"));
    // In the reply dump, the text of every Session_ID, Member_Email and FTP_SERVER_PASSWORD,
    // including the repeated Session_ID, becomes asterisks, and the dump ends with a space and two
    // newlines.
    EXPECT_THAT(out, HasSubstr("<login><Session_ID>******</Session_ID><Member_Email>******</Member_Email>"
                               "<FTP_SERVER_PASSWORD>******</FTP_SERVER_PASSWORD><Session_ID>******</Session_ID>"
                               "</login> \n\n"));
    for (const char* secret : {"ann", "pw-123456", "tok-", "ann@mail", "ftp-pw"}) {
        EXPECT_THAT(out, Not(HasSubstr(secret))) << secret;
    }
    // The result keeps the real values. The two Session_ID elements become an array, so [0] is the
    // first.
    EXPECT_EQ(result["login"]["Session_ID"][0].asString(), "tok-1");
    EXPECT_EQ(result["login"]["FTP_SERVER_PASSWORD"].asString(), "ftp-pw");

    // The sign-out shows its member name but not its session id.
    Json::Value sign_out(Json::objectValue);
    sign_out["action"] = "logout";
    sign_out["membername"] = "ann";
    sign_out["sessionid"] = "0123abcd";
    test_support::capture_stdout();
    ASSERT_EQ(caller->call_cgi(cgi_api_name::airvane_api_login_cgi, server.host(), sign_out, result), 0);
    out = test_support::captured_stdout();
    // Unlike sign-in, membername shows here and only sessionid is blanked.
    EXPECT_THAT(out, HasSubstr("?action=logout&membername=ann&sessionid=******&version=9"));
    EXPECT_THAT(out, Not(HasSubstr("0123abcd")));
}

TEST_F(CgiCallerTest, FailureLinesBlankCredentialsAndPrintEvenWithTheDumpOff) {
    // Dump off; TearDown turns it back on for the other tests.
    set_cgi_dump(0);
    const int port = refused_port();
    auto caller = make_caller(port);
    Json::Value params(Json::objectValue);
    params["action"] = "login";
    params["membername"] = "ann";
    params["password"] = "pw-123456";
    params["sessionid"] = "0123abcd";
    Json::Value result(Json::objectValue);
    test_support::capture_stdout();
    EXPECT_EQ(caller->call_cgi(cgi_api_name::airvane_api_login_cgi, host_for(port), params, result), 1);
    const std::string out = test_support::captured_stdout();
    // rfind at position 0 checks that the failure line is the very first thing printed, so no
    // request dump comes before it.
    EXPECT_EQ(out.rfind(kConnectFailed, 0), 0u) << out;
    // Even the failure line blanks membername, password and sessionid.
    EXPECT_THAT(out, HasSubstr("https://" + host_for(port) +
                               "/cgi-bin/api_login.cgi?action=login&membername=******&password=******"
                               "&sessionid=******&version=9"));
    EXPECT_THAT(out, Not(HasSubstr(kRequestDump)));

    // A successful call with the dump off prints nothing at all.
    loopback_server server({200, "<r/>"});
    auto quiet = make_caller(server.port());
    test_support::capture_stdout();
    EXPECT_EQ(
        quiet->call_cgi(cgi_api_name::api_get_playlist_cgi, server.host(), Json::Value(Json::objectValue), result), 0);
    EXPECT_EQ(test_support::captured_stdout(), "");
}

TEST_F(CgiCallerTest, PlainTextRepliesGoUnderDataAndTheGenresReplyIsNotDumped) {
    // A plain-text reply, not XML.
    loopback_server server({200, "OK genres"});
    auto caller = make_caller(server.port());
    Json::Value params(Json::objectValue);
    params["lang"] = "en";
    Json::Value result(Json::objectValue);
    test_support::capture_stdout();
    // Genres is asc in the table, so the body is stored as text rather than parsed.
    ASSERT_EQ(caller->call_cgi(cgi_api_name::airvane_api_genres_cgi, server.host(), params, result), 0);
    const std::string out = test_support::captured_stdout();
    EXPECT_EQ(result["data"].asString(), "OK genres");
    // For genres, the response dump prints a fixed notice in place of the body.
    EXPECT_THAT(out, HasSubstr(std::string(kResponseDump) + "ignore dump API_GENRES response \n\n"));
    EXPECT_THAT(out, Not(HasSubstr("OK genres")));
}

// The track-stats and playlist scripts get the long time limit: a reply that
// is a little slow passes there and times out elsewhere.
TEST_F(CgiCallerTest, LongScriptsGetTheLongTimeLimit) {
    // The reply stalls 2.5 s after the headers, which is longer than the 800 ms normal limit and
    // shorter than the 30000 ms long one.
    loopback_server server({200, "slow", 2.5});
    auto caller = make_caller(server.port(), true, 800, 30000);
    Json::Value two(Json::objectValue);
    two["a"] = "1";
    two["b"] = "2";
    Json::Value four = two;
    four["c"] = "3";
    four["d"] = "4";
    Json::Value result(Json::objectValue);
    test_support::capture_stdout();
    // Playlist content with its two parameters gets the long limit and succeeds. rmdj_files with
    // four gets the normal limit and times out with 3.
    EXPECT_EQ(caller->call_cgi(cgi_api_name::api_get_playlist_content, server.host(), two, result), 0);
    EXPECT_EQ(caller->call_cgi(cgi_api_name::api_rmdj_files, server.host(), four, result), 3);
    test_support::captured_stdout();
    // The timeout left the result of the first call in place.
    EXPECT_EQ(result["data"].asString(), "slow");
}

}  // namespace
