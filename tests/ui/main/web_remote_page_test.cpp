// The web remote end to end: the real main window under the test display
// with the real slide-show control (LibreOffice), the real video surface and
// the real web remote; a phone-sized headless Chromium, driven through
// chromedriver's WebDriver HTTP interface, opens the link read from the
// window's second code on a screenshot, is allowed by the test answering the
// box, turns the show and plays the loopback RTSP server's stream. Pictures
// of the page and of the window are kept in web_remote_screens/ of the build.
#include <curl/curl.h>
#include <json/json.h>

#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/uno/impress_program.h"
#include "platform/wx/window_ops.h"
#include "present/slide_show_control.h"
#include "remote/web_remote.h"
#include "tests/present/office_test_support.h"
#include "tests/support/net.h"
#include "tests/support/process.h"
#include "tests/ui/dialogs/dialogs_test_support.h"
#include "tests/ui/main/idle_core.h"
#include "tests/video/rtsp_test_server.h"
#include "tools/string_tool.h"
#include "ui/main/boothcast_template.h"
#include "ui/main/dlg_boothcast.h"
#include "ui/main/resource_folder.h"
#include "ui/main/video_surface.h"
#include "ui/toolkit/custom_message_box.h"

namespace pw = platform::wx;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPhoneAgent =
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile "
    "Safari/537.36";
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

std::filesystem::path screens_folder() {
    const auto dir = std::filesystem::path(LM_BINARY_DIR) / "web_remote_screens";
    std::filesystem::create_directories(dir);
    return dir;
}

size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// One HTTP request with libcurl: the status (0 when it failed) and the body.
struct http_result {
    long status = 0;
    std::string body;
};
http_result http(const std::string& method, const std::string& url, const std::string& body = "",
                 const std::string& content_type = "application/json", const std::string& cookie = "") {
    http_result r;
    CURL* c = curl_easy_init();
    if (!c) return r;
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + content_type).c_str());
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kPhoneAgent);
    if (!cookie.empty()) curl_easy_setopt(c, CURLOPT_COOKIE, cookie.c_str());
    if (method == "POST") curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    return r;
}

Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::istringstream in(text);
    std::string errors;
    Json::parseFromStream(b, in, &v, &errors);
    return v;
}

std::string json_text(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, v);
}

// A WebDriver client of one chromedriver and one Chromium session.
class browser {
public:
    browser(const std::filesystem::path& profile) {
        const unsigned short port = test_support::free_port();
        base_ = "http://127.0.0.1:" + std::to_string(port);
        driver_ = std::make_unique<test_support::child_process>(
            std::vector<std::string>{"chromedriver", "--port=" + std::to_string(port)}, std::vector<std::string>{},
            test_support::child_streams{profile.parent_path() / "chromedriver.out",
                                        profile.parent_path() / "chromedriver.err"});
        for (int i = 0; i < 200 && http("GET", base_ + "/status").status != 200; ++i) std::this_thread::sleep_for(50ms);
        Json::Value caps;
        Json::Value& always = caps["capabilities"]["alwaysMatch"];
        always["browserName"] = "chrome";
        // Navigation returns at once: the first page waits for the Allow box.
        always["pageLoadStrategy"] = "none";
        Json::Value& chrome = always["goog:chromeOptions"];
        chrome["binary"] = "/usr/bin/chromium";
        for (const std::string& a :
             {std::string("--headless=new"), std::string("--no-sandbox"), std::string("--disable-gpu"),
              std::string("--disable-dev-shm-usage"), std::string("--window-size=500,800"),
              std::string("--user-agent=") + kPhoneAgent, "--user-data-dir=" + profile.string()})
            chrome["args"].append(a);
        const Json::Value answer = parse(http("POST", base_ + "/session", json_text(caps)).body);
        session_ = answer["value"]["sessionId"].asString();
        // Headless windows are at least 500 pixels wide; the page sees a
        // phone's screen through the device emulation instead.
        if (!session_.empty()) resize(360, 640);
    }
    ~browser() {
        if (!session_.empty()) http("DELETE", base_ + "/session/" + session_);
    }
    browser(const browser&) = delete;
    browser& operator=(const browser&) = delete;

    bool ready() const { return !session_.empty(); }

    Json::Value call(const std::string& method, const std::string& path, const Json::Value& body = Json::objectValue) {
        return parse(
            http(method, base_ + "/session/" + session_ + path, method == "POST" ? json_text(body) : "").body)["value"];
    }
    void open(const std::string& url) {
        Json::Value b;
        b["url"] = url;
        call("POST", "/url", b);
    }
    std::string element(const std::string& css) {
        Json::Value b;
        b["using"] = "css selector";
        b["value"] = css;
        return call("POST", "/element", b)[kElementKey].asString();
    }
    void click(const std::string& css) { call("POST", "/element/" + element(css) + "/click"); }
    void type(const std::string& css, const std::string& text) {
        Json::Value b;
        b["text"] = text;
        call("POST", "/element/" + element(css) + "/value", b);
    }
    std::string text(const std::string& css) {
        const std::string id = element(css);
        return id.empty() ? "" : call("GET", "/element/" + id + "/text").asString();
    }
    // Waits until the element shows `want`; the last text seen otherwise.
    std::string wait_text(const std::string& css, const std::string& want, std::chrono::seconds timeout = 30s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        std::string seen;
        while ((seen = text(css)) != want && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(100ms);
        return seen;
    }
    // The screen the page sees: a phone's, in CSS pixels, at two device
    // pixels each.
    void resize(int width, int height) {
        Json::Value b;
        b["cmd"] = "Emulation.setDeviceMetricsOverride";
        b["params"]["width"] = width;
        b["params"]["height"] = height;
        b["params"]["deviceScaleFactor"] = 2;
        b["params"]["mobile"] = true;
        call("POST", "/goog/cdp/execute", b);
    }
    void screenshot(const std::filesystem::path& png) {
        const std::string b64 = call("GET", "/screenshot").asString();
        const auto text = png.string() + ".b64";
        std::ofstream(text) << b64;
        test_support::run("base64 -d '" + text + "' > '" + png.string() + "' && rm -f '" + text + "'");
    }

private:
    std::string base_;
    std::unique_ptr<test_support::child_process> driver_;
    std::string session_;
};

// Runs `work` on a thread of its own while the window's events go on (the
// Allow box and the pump need the UI thread); its result.
template <class Work>
auto off_ui(Work work, std::chrono::seconds timeout = 120s) {
    auto result = std::async(std::launch::async, std::move(work));
    toolkit_test::wait_for([&] { return result.wait_for(0s) == std::future_status::ready; }, timeout);
    return result.get();
}

// The colour ("#rrggbb") low in the middle of the screen, where the test
// deck's slides show only their background.
std::string screen_colour() {
    std::istringstream size(test_support::run("xdotool getdisplaygeometry").out);
    int w = 0, h = 0;
    size >> w >> h;
    const auto r = test_support::run("import -window root -crop 1x1+" + std::to_string(w / 2) + "+" +
                                     std::to_string(h * 93 / 100) + " +repage -depth 8 txt:- 2>/dev/null");
    const std::string pixel = r.out.substr(r.out.rfind('\n') == std::string::npos ? 0 : r.out.rfind('\n') + 1);
    const auto hash = pixel.find('#');
    std::string c = hash == std::string::npos ? "" : pixel.substr(hash, 7);
    for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c;
}

bool screen_shows(const std::string& colour) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (screen_colour() != colour) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

bool is_red(pw::colorref c) {
    return pw::red_of(c) > 200 && pw::green_of(c) < 110 && pw::blue_of(c) < 60;
}

TEST(web_remote_page, a_phone_browser_allowed_by_the_teacher_turns_the_show_and_plays_the_camera) {
    REQUIRE_GUI();
    for (const char* tool : {"chromium", "chromedriver", "zbarimg", "import", "xdotool", "soffice", "ffmpeg"})
        if (!test_support::have_command(tool)) GTEST_SKIP() << "needs " << tool;
    ASSERT_TRUE(dialogs_test::load_shipped_resources());

    office_test::temp_folder home;
    const std::string deck = home.write("deck.fodp", office_test::three_slide_deck());
    rtsp_test_server rtsp;

    web_remote_server::options web;
    web.port_text = std::to_string(test_support::free_port());
    web.web_folder = find_resource_folder(executable_folder()) + "web/";
    auto server = std::make_unique<web_remote_server>(web);
    ASSERT_TRUE(server->listening()) << server->error();
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());

    idle_core core{true};
    present::slide_show_control* slides = nullptr;
    boothcast_parts parts;
    parts.core = &core;
    parts.make_slide_show = [&] {
        platform::impress_options options;
        options.profile_folder = home.file("profile");
        auto control = std::make_unique<present::slide_show_control>(platform::make_impress_program(options));
        slides = control.get();
        return control;
    };
    parts.make_video_player = [](wxWindow* surface) { return std::make_unique<video_surface>(surface); };
    auto window = std::make_unique<DlgBoothcast>(std::move(parts));
    window->create_modeless(nullptr);
    ASSERT_TRUE(toolkit_test::wait_shown(window.get()));
    ASSERT_TRUE(toolkit_test::wait_for([&] { return window->has_web_link_image(); }, 20s));
    toolkit_test::wait_for([] { return false; }, 300ms);

    // The link, read as a phone's camera would: from the screen.
    const auto window_png = screens_folder() / "main_window_both_codes.png";
    test_support::run("import -window root '" + window_png.string() + "'");
    std::string link;
    for (const std::string& line :
         test_support::lines(test_support::run("zbarimg -q '" + window_png.string() + "'").out))
        if (line.rfind("QR-Code:http://", 0) == 0) link = line.substr(8);
    ASSERT_EQ(link, window->web_link());
    const std::string token = link.substr(link.find("?t=") + 3);

    // Without the token, or with a wrong one: 403 and no box.
    std::string wrong = token;
    wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
    EXPECT_EQ(off_ui([&] { return http("GET", base + "/").status; }), 403);
    EXPECT_EQ(off_ui([&] { return http("GET", base + "/?t=" + wrong).status; }), 403);
    EXPECT_EQ(off_ui([&] { return http("POST", base + "/act?t=" + wrong, "nextpage", "text/plain").status; }), 403);

    // The phone opens the link; the teacher allows it in the box.
    browser phone(home.path() / "chromium");
    ASSERT_TRUE(phone.ready()) << "chromedriver gave no session";
    std::wstring asked;
    {
        dialogs_test::window_watch watch([](wxWindow* top) { return dynamic_cast<CustomMessageBox*>(top) != nullptr; },
                                         [&](wxWindow* top) {
                                             auto* box = dynamic_cast<CustomMessageBox*>(top);
                                             asked =
                                                 box->item_as<CDBStatic>(CustomMessageBox::message_id)->shown_text();
                                             box->end_dialog(pw::id_yes);
                                         });
        off_ui([&] {
            phone.open(link);
            return 0;
        });
        ASSERT_TRUE(toolkit_test::wait_for([&] { return watch.acted(); }, 30s));
    }
    EXPECT_NE(asked.find(L"Allow this phone to control LessonMate?"), std::wstring::npos);
    EXPECT_NE(asked.find(L"Chrome on Android"), std::wstring::npos);
    EXPECT_EQ(off_ui([&] { return phone.wait_text("#show-state", "No slide show"); }), "No slide show");
    off_ui([&] {
        phone.screenshot(screens_folder() / "page_portrait.png");
        phone.resize(640, 360);
        phone.screenshot(screens_folder() / "page_landscape.png");
        phone.resize(360, 640);
        return 0;
    });

    // The camera address pasted on the page plays in the video surface;
    // Stop clears it.
    wxWindow* surface = window->item(boothcast_id::video_surface);
    const pw::rect area = pw::window_rect(surface);
    off_ui([&] {
        phone.type("#cam-url", rtsp.url("red"));
        phone.click("#cam-go");
        return 0;
    });
    EXPECT_TRUE(toolkit_test::wait_for(
        [&] { return is_red(toolkit_test::pixel_of(surface, area.width() / 2, area.height() / 2)); }, 30s));
    EXPECT_EQ(window->stream_address(), rtsp.url("red"));
    EXPECT_EQ(off_ui([&] { return phone.wait_text("#video-state", "Video playing"); }), "Video playing");
    off_ui([&] {
        phone.click("#stop");
        return 0;
    });
    EXPECT_EQ(off_ui([&] { return phone.wait_text("#video-state", "No video"); }), "No video");
    EXPECT_TRUE(toolkit_test::wait_for(
        [&] { return toolkit_test::pixel_of(surface, area.width() / 2, area.height() / 2) == 0xC0C0C0; }, 10s));

    // The show: Next, Next, Previous on the page; slides 2, 3, 2 on the
    // page and on the screen.
    ASSERT_NE(slides, nullptr);
    slides->open_and_show(string_tool::UTF8ToUnicode(deck));
    const auto& colours = office_test::slide_colours();
    EXPECT_EQ(off_ui([&] { return phone.wait_text("#slide", "1 / 3", 90s); }, 120s), "1 / 3");
    EXPECT_TRUE(off_ui([&] { return screen_shows(colours[0]); }));
    const struct {
        const char* button;
        const char* page;
        std::size_t slide;
    } steps[] = {{"#next", "2 / 3", 1}, {"#next", "3 / 3", 2}, {"#prev", "2 / 3", 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.page);
        off_ui([&] {
            phone.click(s.button);
            return 0;
        });
        EXPECT_EQ(off_ui([&] { return phone.wait_text("#slide", s.page); }), s.page);
        EXPECT_TRUE(off_ui([&] { return screen_shows(colours[s.slide]); }));
    }
    off_ui([&] {
        phone.screenshot(screens_folder() / "page_portrait_show.png");
        return 0;
    });

    // After Deny, and without the token: 403, and the slide stays.
    {
        dialogs_test::window_watch deny(
            [](wxWindow* top) { return dynamic_cast<CustomMessageBox*>(top) != nullptr; },
            [](wxWindow* top) { dynamic_cast<CustomMessageBox*>(top)->end_dialog(pw::id_no); });
        EXPECT_EQ(off_ui([&] { return http("GET", base + "/?t=" + token).status; }), 403);
        EXPECT_TRUE(deny.acted());
    }
    EXPECT_EQ(off_ui([&] { return http("POST", base + "/act?t=" + token, "nextpage", "text/plain").status; }), 403);
    EXPECT_EQ(off_ui([&] { return http("POST", base + "/act", "nextpage", "text/plain").status; }), 403);
    toolkit_test::wait_for([] { return false; }, 1500ms);
    EXPECT_EQ(off_ui([&] { return phone.text("#slide"); }), "2 / 3");
    EXPECT_EQ(off_ui([] { return screen_colour(); }), colours[1]);

    window->stop_requests();
    window.reset();
    server.reset();
}

}  // namespace
