// The status area's lines: what each state of the phone port, the slides,
// the video and the data folder says, and that no line shows a secret.
#include "ui/main/status_area.h"

#include <gtest/gtest.h>

#include "video/stream_decoder.h"

namespace {

using kind = present::slide_report::kind;
using port_state = command_listener_state::state;
using video_state = video_status::state;

// Inputs where everything is fine: listening, a show on slide 2 of 12, a
// stream playing.
status_inputs all_well() {
    status_inputs in;
    in.port = {port_state::listening, 1234, "1234", false, false, {}};
    in.slides_reported = true;
    in.slides = {kind::opened, L"/home/t/Lessons/Week 3 – Plants.pptx", {}};
    in.show = {true, 2, 12};
    in.video_address = "rtsp://192.168.1.20:8554/cam";
    in.video = {video_state::playing, {}};
    return in;
}

TEST(status_area, each_state_has_its_line) {
    const struct {
        const char* name;
        void (*change)(status_inputs&);
        std::size_t line;  // 0 port, 1 slides, 2 video, 3 data folder
        const wchar_t* text;
        bool problem;
    } cases[] = {
        {"listening", [](status_inputs&) {}, 0, L"Phone port: listening on 1234", false},
        {"port not started", [](status_inputs& in) { in.port = {}; }, 0, L"Phone port: starting", false},
        {"port taken",
         [](status_inputs& in) { in.port = {port_state::failed, 0, "1234", true, false, "Address already in use"}; }, 0,
         L"Phone port 1234: taken by another program", true},
        {"port not allowed",
         [](status_inputs& in) { in.port = {port_state::failed, 0, "80", false, false, "Permission denied"}; }, 0,
         L"Phone port 80: cannot listen (Permission denied)", true},
        {"port setting wrong",
         [](status_inputs& in) { in.port = {port_state::failed, 0, "12x4", false, true, "Invalid argument"}; }, 0,
         L"Phone port: \"12x4\" is not a port number", true},
        {"show running", [](status_inputs&) {}, 1, L"Slides: \"Week 3 – Plants.pptx\", slide 2 of 12", false},
        {"office starting", [](status_inputs& in) { in.slides_reported = false; }, 1, L"Slides: starting the office",
         false},
        {"office ready",
         [](status_inputs& in) {
             in.slides = {kind::ready, {}, {}};
         },
         1, L"Slides: ready", false},
        {"opening",
         [](status_inputs& in) {
             in.slides.what = kind::opening;
             in.show = {};
         },
         1, L"Slides: opening \"Week 3 – Plants.pptx\"", false},
        {"opened, show not seen yet", [](status_inputs& in) { in.show = {}; }, 1,
         L"Slides: showing \"Week 3 – Plants.pptx\"", false},
        {"show ended",
         [](status_inputs& in) {
             in.show = {};
             in.show_ended = true;
         },
         1, L"Slides: ready", false},
        {"could not open",
         [](status_inputs& in) {
             in.slides = {kind::open_failed, L"/media/usb/Quiz.odp", "the file is protected by a password"};
         },
         1, L"Slides: could not open \"Quiz.odp\": the file is protected by a password", true},
        {"office gone",
         [](status_inputs& in) {
             in.slides = {kind::unavailable, {}, "the presentation program stopped twice within a minute"};
         },
         1, L"Slides: not available: the presentation program stopped twice within a minute", true},
        {"playing", [](status_inputs&) {}, 2, L"Video: playing rtsp://192.168.1.20:8554/cam", false},
        {"nothing played", [](status_inputs& in) { in.video_address.clear(); }, 2, L"Video: none", false},
        {"connecting", [](status_inputs& in) { in.video.current = video_state::connecting; }, 2,
         L"Video: connecting to rtsp://192.168.1.20:8554/cam", false},
        {"stopped", [](status_inputs& in) { in.video_stopped = true; }, 2, L"Video: stopped", false},
        {"ended", [](status_inputs& in) { in.video.current = video_state::ended; }, 2, L"Video: ended", false},
        {"refused",
         [](status_inputs& in) {
             in.video = {video_state::failed, stream_message::open_failed};
         },
         2, L"Video: no answer from rtsp://192.168.1.20:8554/cam", true},
        {"silent",
         [](status_inputs& in) {
             in.video = {video_state::failed, stream_message::silent};
         },
         2, L"Video: no answer from rtsp://192.168.1.20:8554/cam", true},
        {"no picture",
         [](status_inputs& in) {
             in.video = {video_state::failed, stream_message::no_video_stream};
         },
         2, L"Video: rtsp://192.168.1.20:8554/cam cannot be shown", true},
        {"data folder", [](status_inputs& in) { in.data_folder_failed = true; }, 3,
         L"Data folder not writable: the pairing code is shown but not saved", true},
        {"resource folder missing",
         [](status_inputs& in) {
             in.resource_folder = "/opt/lm/res/";
             in.unreadable_resources = {"/opt/lm/res/resource_table_string.json"};
             in.resource_folder_exists = false;
         },
         3, L"Resources: folder \"/opt/lm/res/\" not found, default looks used", true},
        {"resource table damaged",
         [](status_inputs& in) {
             in.resource_folder = "/opt/lm/res/";
             in.unreadable_resources = {"/opt/lm/res/resource_table_color.json"};
         },
         3, L"Resources: \"resource_table_color.json\" is damaged, default looks used", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status_inputs in = all_well();
        c.change(in);
        const auto lines = make_status_lines(in);
        const bool extra = in.data_folder_failed || !in.unreadable_resources.empty();
        ASSERT_EQ(lines.size(), extra ? 4u : 3u) << "the data folder and resources show only when they failed";
        ASSERT_LT(c.line, lines.size());
        EXPECT_EQ(lines[c.line].text, c.text);
        EXPECT_EQ(lines[c.line].problem, c.problem);
    }
}

TEST(status_area, a_stream_address_is_shown_without_its_secrets) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"rtsp://192.168.1.20:8554/cam", "rtsp://192.168.1.20:8554/cam"},
        {"rtsp://teacher:s3cret@192.168.1.20/cam", "rtsp://192.168.1.20/cam"},
        {"rtsps://user@cam.local:322/live?token=abc#x", "rtsps://cam.local:322/live"},
        {"rtsp://a:b@c@host/p@th", "rtsp://host/p@th"},
        {"rtsp://host/a\x1b[2Jb", "rtsp://host/a[2Jb"},
        {" \trtsp://host/cam\r\n", "rtsp://host/cam"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_stream_address(c.url), c.shown) << c.url;
    // A very long address is cut, never inside a letter.
    const std::string long_one = "rtsp://host/" + std::string(107, 'a') + "é" + std::string(50, 'b');
    const std::string shown = shown_stream_address(long_one);
    EXPECT_EQ(shown, "rtsp://host/" + std::string(107, 'a') + "...");
    // A password never reaches the video line.
    status_inputs in = all_well();
    in.video_address = "rtsp://teacher:s3cret@192.168.1.20/cam?key=k3y";
    for (const auto& l : make_status_lines(in)) {
        EXPECT_EQ(l.text.find(L"s3cret"), std::wstring::npos);
        EXPECT_EQ(l.text.find(L"k3y"), std::wstring::npos);
    }
}

}  // namespace
