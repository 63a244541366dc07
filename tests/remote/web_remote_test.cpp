// The web remote on loopback with real HTTP clients: the token and the
// teacher's Allow guard every action, the page's actions reach the window
// adapter exactly as phone words do, and bad requests are refused without
// posting anything. The Allow box is answered by a stand-in window.
#include "remote/web_remote.h"

#include "core/message_adapter.h"
#include "core/message_window.h"
#include "tests/remote/command_test_support.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace command_test;

namespace {

constexpr const char* kPage = "<!doctype html><title>remote page</title>";
constexpr const char* kSecret = "SECRET-OUTSIDE-THE-WEB-FOLDER";
constexpr const char* kPhoneAgent =
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile "
    "Safari/537.36";

// The window's side of the Allow box: answers every box with `allow` and
// keeps what it was asked.
class answering_window final : public message_window {
public:
    // Only the Allow box message is answered: its question is recorded first, then the optional
    // delay holds the box open, then ret_code 1 allows and 0 denies.
    void send_message(unsigned msg, unsigned wparam, base_value& record) override {
        if (msg != adapter_msg::message_box || wparam != adapter_msg::message_box_wparam) return;
        std::string text;
        record.read_string_value(adapter_key::msg, text);
        {
            // asked_ is read from the test thread through asked(), so both sides take the mutex.
            std::lock_guard hold(mutex_);
            asked_.push_back(text);
        }
        if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
        record.write_int_value(adapter_key::ret_code, allow_.load() ? 1 : 0);
    }
    void set_allow(bool allow) { allow_ = allow; }
    void set_delay(std::chrono::milliseconds d) { delay_ = d; }
    // Returns a copy taken under the lock.
    std::vector<std::string> asked() {
        std::lock_guard hold(mutex_);
        return asked_;
    }

private:
    std::atomic<bool> allow_{false};
    std::chrono::milliseconds delay_{0};
    std::mutex mutex_;
    std::vector<std::string> asked_;
};

struct http_answer {
    int status = 0;
    std::string head;
    std::string body;
    std::string header(const std::string& name) const {
        // Matching starts at a line break, so the status line never matches and the name is
        // case-sensitive; a header that ends head has no CRLF after it, and npos then makes substr
        // take the rest.
        const std::string key = "\r\n" + name + ": ";
        const auto at = head.find(key);
        if (at == std::string::npos) return {};
        const auto end = head.find("\r\n", at + key.size());
        return head.substr(at + key.size(), end - at - key.size());
    }
};

// One request, sent byte for byte as given, on a connection of its own.
http_answer exchange(unsigned short port, const std::string& request) {
    phone p(port);
    http_answer a;
    // status stays 0 when the connection, the send or the status line fails, which the tests treat
    // as refused or closed.
    if (!p.connected() || !p.send_all(request)) return a;
    const std::string got = p.receive_until_closed();
    const auto end = got.find("\r\n\r\n");
    a.head = got.substr(0, end);
    a.body = end == std::string::npos ? "" : got.substr(end + 4);
    // Offset 9 is the length of "HTTP/1.1 ", so atoi reads the three-digit code.
    if (got.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(got.c_str() + 9);
    return a;
}

// Builds a whole request with Connection: close, so exchange can read the answer until the server
// closes.
std::string request(const std::string& method, const std::string& target, const std::string& cookie = "",
                    const std::string& body = "", bool send_length = true) {
    std::string r = method + " " + target +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nUser-Agent: " + kPhoneAgent + "\r\n";
    // Another cookie comes first, so the server has to find its own among several.
    if (!cookie.empty()) r += "Cookie: theme=dark; " + cookie + "\r\n";
    // Every POST carries Content-Length, even with an empty body; send_length false sends a body
    // without it.
    if (send_length && (method == "POST" || !body.empty()))
        r += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

class web_remote_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder_.path() / "web");
        std::ofstream(folder_.path() / "web" / "index.html") << kPage;
        std::ofstream(folder_.path() / "web" / "extra.css") << "body{}";
        // secret.txt sits beside the served folder, not inside it; the escape cases check that its
        // text never comes back.
        std::ofstream(folder_.path() / "secret.txt") << kSecret;
        message_adapter::get_instance()->set_window(&window_);
        drain_adapter();
        start();
    }
    void TearDown() override {
        // The server goes first, while the window it may ask is still set.
        server_.reset();
        message_adapter::get_instance()->set_window(nullptr);
        drain_adapter();
    }

    void start() {
        // The old server is gone before the new one starts; a restart is how a test gets a new
        // token and forgets every allowed browser.
        server_.reset();
        web_remote_server::options o;
        // Each start asks free_port for a port again.
        o.port_text = std::to_string(free_port());
        o.web_folder = (folder_.path() / "web").string() + "/";
        o.bind_address = "127.0.0.1";
        o.publish_link = false;
        server_ = std::make_unique<web_remote_server>(o);
        ASSERT_TRUE(server_->listening()) << server_->error();
    }

    // The server's own port, read back after it started.
    unsigned short port() const { return server_->port(); }
    // Appends the token as the t query, e.g. "/act" becomes "/act?t=" followed by the token.
    std::string with_token(const std::string& path) const { return path + "?t=" + server_->token(); }

    // A browser that the teacher allowed: its session cookie ("name=value").
    std::string allowed_cookie() {
        // Allow stays on for the rest of the test after this.
        window_.set_allow(true);
        const http_answer a = exchange(port(), request("GET", with_token("/")));
        EXPECT_EQ(a.status, 200);
        const std::string set = a.header("Set-Cookie");
        // Set-Cookie is cut at the first attribute, leaving the name=value a browser sends back.
        return set.substr(0, set.find(';'));
    }

    test_support::temp_folder folder_{"lm_web_remote_"};
    answering_window window_;
    std::unique_ptr<web_remote_server> server_;
};

TEST_F(web_remote_test, only_the_token_and_the_teachers_allow_open_the_remote) {
    std::string wrong_token = server_->token();
    // Changing character 5 to 'A', or to 'B' when it already is 'A', always gives a token that
    // differs in exactly one place.
    wrong_token[5] = wrong_token[5] == 'A' ? 'B' : 'A';
    const struct {
        const char* behaviour;
        std::string target;
    } refused[] = {
        {"no token", "/"},
        {"empty token", "/?t="},
        {"one character wrong", "/?t=" + wrong_token},
        {"token with a tail", "/?t=" + server_->token() + "x"},
        {"token cut short", "/?t=" + server_->token().substr(1)},
    };
    window_.set_allow(true);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(exchange(port(), request("GET", c.target)).status, 403);
        // The POST target reuses the query: "/?t=abc" becomes "/act?t=abc", and plain "/" becomes
        // "/act".
        EXPECT_EQ(
            exchange(port(), request("POST", c.target == "/" ? "/act" : "/act" + c.target.substr(1), "", "nextpage"))
                .status,
            403);
    }
    EXPECT_TRUE(window_.asked().empty()) << "no box without the right token";

    // A valid token without the teacher's Allow acts on nothing.
    EXPECT_EQ(exchange(port(), request("POST", with_token("/act"), "", "nextpage")).status, 403);
    EXPECT_EQ(exchange(port(), request("GET", with_token("/state"))).status, 403);
    EXPECT_EQ(
        exchange(port(), request("POST", with_token("/act"), "lm_session=made-up-value-00000000", "nextpage")).status,
        403);

    // Deny: 403, no cookie; the box named the phone's address and browser.
    window_.set_allow(false);
    const http_answer denied = exchange(port(), request("GET", with_token("/")));
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.header("Set-Cookie"), "");
    // One entry means none of the requests above asked: only a GET of the page with the token
    // opens a box.
    ASSERT_EQ(window_.asked().size(), 1u);
    EXPECT_NE(window_.asked()[0].find(web_remote_server::kAllowQuestion), std::string::npos);
    EXPECT_NE(window_.asked()[0].find("127.0.0.1"), std::string::npos);
    EXPECT_NE(window_.asked()[0].find("Chrome on Android"), std::string::npos);
    // A denied browser posts nothing to the adapter.
    EXPECT_TRUE(drain_adapter().empty());

    // Allow: the page and a session cookie for this browser only.
    window_.set_allow(true);
    const http_answer allowed = exchange(port(), request("GET", with_token("/")));
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.body, kPage);
    const std::string set_cookie = allowed.header("Set-Cookie");
    EXPECT_EQ(set_cookie.rfind(std::string(web_remote_server::kCookieName) + "=", 0), 0u) << set_cookie;
    EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_EQ(set_cookie.find("Max-Age"), std::string::npos) << "a session cookie, gone when the browser quits";
    EXPECT_EQ(set_cookie.find("Expires"), std::string::npos);
    const std::string cookie = set_cookie.substr(0, set_cookie.find(';'));
    // 22 characters of six bits each hold 132 bits, the smallest such count reaching 128.
    EXPECT_GE(cookie.size(), std::string("lm_session=").size() + 22) << "at least 128 bits";

    // The allowed browser acts; the cookie alone, without the token, does not.
    EXPECT_EQ(exchange(port(), request("POST", with_token("/act"), cookie, "nextpage")).status, 204);
    EXPECT_EQ(exchange(port(), request("POST", "/act", cookie, "nextpage")).status, 403);
    EXPECT_EQ(exchange(port(), request("POST", "/act?t=" + wrong_token, cookie, "nextpage")).status, 403);
    EXPECT_EQ(exchange(port(), request("GET", with_token("/"), cookie)).status, 200);
    EXPECT_EQ(window_.asked().size(), 2u) << "an allowed browser is not asked about again";
    // Only the 204 click posts; the refused POSTs and the page GET add nothing.
    EXPECT_EQ(drain_adapter(), std::vector<report>{plain(adapter_msg::next_page)});

    // A new start: a new token, and every allowed phone is forgotten.
    const std::string old_token = server_->token();
    start();
    EXPECT_NE(server_->token(), old_token);
    // The same 22-character bound as the cookie value.
    EXPECT_GE(server_->token().size(), 22u);
    // The old cookie fails even with the new token, and the old token fails with the old cookie.
    EXPECT_EQ(exchange(port(), request("POST", with_token("/act"), cookie, "nextpage")).status, 403);
    EXPECT_EQ(exchange(port(), request("POST", "/act?t=" + old_token, cookie, "nextpage")).status, 403);
    EXPECT_TRUE(drain_adapter().empty());
}

TEST_F(web_remote_test, page_actions_post_what_the_phone_words_post_and_nothing_else) {
    const std::string cookie = allowed_cookie();
    // The prefix is 21 characters, so 106 letters bring the address to 127; one letter more must
    // be refused.
    const std::string longest = "rtsp://10.0.0.5:8554/" + std::string(127 - 21, 'a');
    ASSERT_EQ(longest.size(), 127u);
    const struct {
        const char* behaviour;
        std::string body;
        int status;
        std::vector<report> posted;
    } cases[] = {
        {"next page", "nextpage", 204, {plain(adapter_msg::next_page)}},
        {"previous page", "lastpage", 204, {plain(adapter_msg::last_page)}},
        {"stop video", "stopplay", 204, {plain(adapter_msg::stop_play)}},
        {"full screen on", "fullscreen", 204, {plain(adapter_msg::fullscreen)}},
        {"full screen off", "escfullscreen", 204, {plain(adapter_msg::esc_fullscreen)}},
        {"camera address", "rtsp://192.168.1.20:8554/live", 204, {play("rtsp://192.168.1.20:8554/live")}},
        {"secure camera address", "rtsps://cam.local/x", 204, {play("rtsps://cam.local/x")}},
        {"the longest address the command path takes", longest, 204, {play(longest)}},
        {"an address one byte too long", longest + "a", 400, {}},
        {"empty", "", 400, {}},
        {"unknown word", "reboot", 400, {}},
        {"word with a line feed", "nextpage\n", 400, {}},
        {"word inside other letters", "xxnextpage", 400, {}},
        {"capitals", "NEXTPAGE", 400, {}},
        {"scheme alone", "rtsp://", 400, {}},
        {"other scheme", "http://10.0.0.5/cam", 400, {}},
        {"address with a space", "rtsp://10.0.0.5/a b", 400, {}},
        {"address with a zero byte", std::string("rtsp://10.0.0.5/a\0nextpage", 26), 400, {}},
        {"word after an address", "rtsp://10.0.0.5/a\nstopplay", 400, {}},
    };
    // Draining after each case ties every posted report to its own body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(exchange(port(), request("POST", with_token("/act"), cookie, c.body)).status, c.status);
        EXPECT_EQ(drain_adapter(), c.posted);
    }
}

TEST_F(web_remote_test, bad_requests_are_refused_and_post_nothing) {
    const std::string cookie = allowed_cookie();
    const std::string token = "?t=" + server_->token();
    // Each case must get its status, show none of secret.txt and post nothing; the escape cases
    // spell leaving the web folder in plain, percent-encoded, double-encoded (%252e decodes once
    // to %2e) and backslash forms, and the over-limit body is 8 + 8192 = 8200 bytes.
    const struct {
        const char* behaviour;
        std::string request;
        int status;
    } cases[] = {
        {"body over the limit", request("POST", "/act" + token, cookie, "nextpage" + std::string(8192, ' ')), 413},
        {"unknown path", request("GET", "/admin" + token, cookie), 404},
        {"unknown nested path", request("GET", "/a/b/c" + token, cookie), 404},
        {"parent folder", request("GET", "/../secret.txt" + token, cookie), 404},
        {"encoded parent folder", request("GET", "/%2e%2e/secret.txt" + token, cookie), 404},
        {"encoded slash", request("GET", "/..%2fsecret.txt" + token, cookie), 404},
        {"all encoded", request("GET", "/%2e%2e%2fsecret.txt" + token, cookie), 404},
        {"half encoded dots", request("GET", "/.%2e/secret.txt" + token, cookie), 404},
        {"down and up", request("GET", "/web/../../secret.txt" + token, cookie), 404},
        {"double encoded", request("GET", "/%252e%252e%252fsecret.txt" + token, cookie), 404},
        {"absolute path", request("GET", "/%2fetc%2fpasswd" + token, cookie), 404},
        {"backslashes", request("GET", "/..%5csecret.txt" + token, cookie), 404},
        {"dot files", request("GET", "/.htaccess" + token, cookie), 404},
        {"put on the page", request("PUT", "/" + token, cookie, "x"), 405},
        {"post on the page", request("POST", "/" + token, cookie, "nextpage"), 405},
        {"post on the state", request("POST", "/state" + token, cookie, "nextpage"), 405},
        {"get on an action", request("GET", "/act" + token, cookie), 405},
        {"delete on an action", request("DELETE", "/act" + token, cookie), 405},
        {"patch on an action", request("PATCH", "/act" + token, cookie, "nextpage"), 405},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const http_answer a = exchange(port(), c.request);
        EXPECT_EQ(a.status, c.status) << a.head;
        EXPECT_EQ(a.body.find(kSecret), std::string::npos);
        EXPECT_TRUE(drain_adapter().empty());
    }
    // A file of the page's folder is served; the state is JSON.
    const http_answer css = exchange(port(), request("GET", "/extra.css" + token, cookie));
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.body, "body{}");
    // The published fields come back as JSON in this order: show, slide, count, video.
    publish_web_remote_status({true, 2, 5, false});
    const http_answer state = exchange(port(), request("GET", "/state" + token, cookie));
    EXPECT_EQ(state.status, 200);
    EXPECT_EQ(state.body, R"({"show":true,"slide":2,"count":5,"video":false})");
    // Reset to the default so later tests do not see this status.
    publish_web_remote_status({});
    // Garbage that is not HTTP at all: answered or closed, never a crash,
    // and the next click still acts.
    EXPECT_NE(exchange(port(), std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)).status, 200);
    EXPECT_NE(exchange(port(), "GARBAGE\r\n\r\n").status, 200);
    EXPECT_EQ(exchange(port(), request("POST", "/act" + token, cookie, "nextpage")).status, 204);
    EXPECT_EQ(drain_adapter(), std::vector<report>{plain(adapter_msg::next_page)});
}

TEST_F(web_remote_test, idle_connections_and_a_slow_client_do_not_hold_up_a_click) {
    const std::string cookie = allowed_cookie();
    // Two hundred connections that send nothing stay open through the click.
    std::vector<std::unique_ptr<phone>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<phone>(port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    // A slow client: a request line and then one header byte at a time.
    std::atomic<bool> done{false};
    std::thread slow([&] {
        // This phone lives in the thread and closes when the thread returns.
        phone p(port());
        // The blank line that ends the headers is never sent, so this request stays unfinished
        // until done is set.
        if (!p.send_all("GET /" + std::string("?t=") + server_->token() + " HTTP/1.1\r\nHost: x\r\n")) return;
        while (!done) {
            if (!p.send_all("X")) return;
            std::this_thread::sleep_for(200ms);
        }
    });
    // Gives the slow client time to connect and start sending before the click.
    std::this_thread::sleep_for(300ms);
    // The click must get its 204 while every idle connection and the slow client are still open.
    const http_answer a = exchange(port(), request("POST", with_token("/act"), cookie, "nextpage"));
    // done is set only after the click has its answer, so the slow client is active for the whole
    // exchange.
    done = true;
    slow.join();
    EXPECT_EQ(a.status, 204);
    EXPECT_EQ(drain_adapter(), std::vector<report>{plain(adapter_msg::next_page)});
}

TEST_F(web_remote_test, one_allow_box_at_a_time) {
    // While the teacher looks at one box, another browser gets no second box.
    window_.set_allow(true);
    // Each box is held 800 ms; the second request at 300 ms falls inside the first one's box.
    window_.set_delay(800ms);
    std::thread first([&] { EXPECT_EQ(exchange(port(), request("GET", with_token("/"))).status, 200); });
    std::this_thread::sleep_for(300ms);
    // Refused with 403 rather than queued behind the open box.
    EXPECT_EQ(exchange(port(), request("GET", with_token("/"))).status, 403);
    first.join();
    // Only the first request's question was recorded.
    EXPECT_EQ(window_.asked().size(), 1u);
}

TEST(web_remote_server_start, a_port_in_use_is_reported_in_one_line_and_0_turns_it_off) {
    // Holds the port for the whole test so the server's bind finds it taken.
    const test_support::taken_port held;
    ASSERT_NE(held.port(), 0);
    const unsigned short busy = held.port();

    test_support::temp_folder tmp("lm_web_port_");
    std::vector<std::string> lines;
    {
        // stdout is captured only inside this block, while the server starts and fails.
        test_support::stdout_capture out(tmp.path() / "out.txt");
        web_remote_server::options o;
        o.port_text = std::to_string(busy);
        o.publish_link = true;
        web_remote_server server(o);
        // A taken port leaves the server constructed but not listening, with its error text set.
        EXPECT_FALSE(server.listening());
        EXPECT_NE(server.error().find("in use"), std::string::npos) << server.error();
        const web_remote_link link = current_web_remote_link();
        EXPECT_EQ(link.current, web_remote_link::state::failed);
        EXPECT_EQ(link.error, server.error());
        EXPECT_TRUE(link.token.empty());
        lines = out.lines_with("web remote");
    }
    // Exactly one line mentions the web remote, and it names the port and the cause.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::to_string(busy)), std::string::npos);
    EXPECT_NE(lines[0].find("in use"), std::string::npos);

    web_remote_server::options off;
    // Port text "0" means off: not listening, and the link state is off rather than failed.
    off.port_text = "0";
    web_remote_server server(off);
    EXPECT_FALSE(server.listening());
    EXPECT_EQ(current_web_remote_link().current, web_remote_link::state::off);
}

TEST(web_remote_server_start, the_link_carries_the_token_and_no_log_line_does) {
    test_support::temp_folder tmp("lm_web_link_");
    std::string log;
    std::string token;
    web_remote_link link;
    {
        test_support::stdout_capture out(tmp.path() / "out.txt");
        web_remote_server::options o;
        o.port_text = std::to_string(free_port());
        web_remote_server server(o);
        ASSERT_TRUE(server.listening());
        token = server.token();
        link = current_web_remote_link();
        // The log text is taken while the server is alive and checked for the token after it is
        // gone.
        log = out.text();
    }
    EXPECT_EQ(link.current, web_remote_link::state::listening);
    EXPECT_EQ(link.token, token);
    // The link URL joins the given address, the link's port and the token as the t query.
    EXPECT_EQ(web_remote_url("192.168.1.7", link), "http://192.168.1.7:" + std::to_string(link.port) + "/?t=" + token);
    EXPECT_EQ(log.find(token), std::string::npos) << log;
    // Destroying the server at the end of the block returns the link to off.
    EXPECT_EQ(current_web_remote_link().current, web_remote_link::state::off) << "gone with the server";
}

TEST(web_remote_server_helpers, browser_names_and_secret_comparison) {
    const struct {
        const char* agent;
        const char* name;
    } agents[] = {
        {kPhoneAgent, "Chrome on Android"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/17.0 Mobile/15E148 Safari/604.1",
         "Safari on iOS"},
        {"Mozilla/5.0 (Android 14; Mobile; rv:121.0) Gecko/121.0 Firefox/121.0", "Firefox on Android"},
        {"Mozilla/5.0 (Linux; Android 13; SM-S911B) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/23.0 "
         "Chrome/115.0 Mobile Safari/537.36",
         "Samsung Internet on Android"},
        {"", "an unknown browser"},
    };
    // An empty agent string falls back to a generic name.
    for (const auto& a : agents) EXPECT_EQ(web_remote_server::browser_name(a.agent), a.name) << a.agent;

    EXPECT_TRUE(web_remote_server::same_secret("abc", "abc"));
    EXPECT_FALSE(web_remote_server::same_secret("abc", "abd"));
    // Different lengths compare unequal, including an empty secret against a non-empty one.
    EXPECT_FALSE(web_remote_server::same_secret("abc", "ab"));
    EXPECT_FALSE(web_remote_server::same_secret("", "a"));
}

}  // namespace
