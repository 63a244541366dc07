// The main window on the test display, with the shipped resources, the real
// adapter and hub, and a stand-in core, slide show and player that record
// what the window asks of them. Reports go in through the adapter exactly as
// the core and the command listener post them; the window's pump takes them
// out, woken by each posting and on its 20 ms timer.
#include "ui/main/dlg_boothcast.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include "core/app_settings.h"
#include "core/message_adapter.h"
#include "platform/wx/window_ops.h"
#include "remote/pairing_code.h"
#include "remote/web_remote.h"
#include "tests/support/net.h"
#include "tests/ui/dialogs/dialogs_test_support.h"
#include "tools/crt_tool.h"
#include "ui/main/boothcast_template.h"
#include "ui/toolkit/custom_message_box.h"
#include "ui/toolkit/resource_table.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_folder.h"

namespace pw = platform::wx;
using namespace std::chrono_literals;

namespace {

using calls = std::vector<std::string>;

// Writes each call to log as a line of text, for example post_login("teacher", "pw", _, 1) as
// "login teacher pw 1". The session id, and the password passed to save, are not recorded.
// on_start runs inside start(), so a test can inspect the window at the moment the core is
// started.
class fake_core : public boothcast_core_link {
public:
    bool running = true;
    calls log;
    std::function<void()> on_start;

    void start() override {
        log.push_back("start");
        if (on_start) on_start();
    }
    bool is_running() override { return running; }
    void post_login(const std::string& u, const std::string& p, const std::string&, int r) override {
        log.push_back("login " + u + " " + p + " " + std::to_string(r));
    }
    void post_save_account(const std::string& u, const std::string&, bool r) override {
        log.push_back("save " + u + " " + std::to_string(r));
    }
    void post_quit(int type) override { log.push_back("quit " + std::to_string(type)); }
    void post_logout(const std::string& user) override { log.push_back("logout " + user); }
    void post_start_broadcast(const std::string& pl) override { log.push_back("start_broadcast " + pl); }
    void post_stop_broadcast() override { log.push_back("stop_broadcast"); }
};

// Logs into seams_, the same vector the fake player uses, so the relative order of slide show and
// player calls can be checked.
class fake_slides : public present::slide_show {
public:
    explicit fake_slides(calls& log) : log_(log) {}
    void start() override { log_.push_back("slides start"); }
    void open_and_show(const std::wstring&) override { log_.push_back("slides open"); }
    void next_slide() override { log_.push_back("slides next"); }
    void previous_slide() override { log_.push_back("slides previous"); }
    void quit() override { log_.push_back("slides quit"); }
    present::show_status status() const override { return shown_status; }
    // Returned by status(). A test sets it to drive the show status the window publishes.
    present::show_status shown_status;

private:
    calls& log_;
};

class fake_player : public video_player {
public:
    // Records the id of the surface it was given, or 0 for a null surface.
    fake_player(calls& log, wxWindow* surface) : log_(log) {
        log_.push_back(std::string("player on ") + std::to_string(surface ? surface->GetId() : 0));
    }
    // Lets a test see when the window destroys the player, relative to the slide show's "slides
    // quit".
    ~fake_player() override { log_.push_back("player gone"); }
    void play(const std::string& url) override { log_.push_back("play " + url); }
    void stop_all() override { log_.push_back("stop all"); }

private:
    calls& log_;
};

// The one process-wide adapter. Reports posted to it outlive a test's window, which is why the
// fixture's SetUp drains it.
message_adapter& adapter() {
    return *message_adapter::get_instance();
}

// The window with its 20 ms pump timer stopped (a tick kills the timer and
// drains nothing), so only a posting's wake-up brings reports in. Notes each
// id it handles and whether any was handled off the UI thread.
class window_without_pump_timer : public DlgBoothcast {
public:
    using DlgBoothcast::DlgBoothcast;

    // Records the id before the base handler runs. A report whose handler opens a modal box is
    // therefore already listed while the box is up, which the box-ordering test relies on.
    int handle(const handler_message& message) override {
        handled.push_back(message.first);
        if (!wxIsMainThread()) off_ui_thread = true;
        return DlgBoothcast::handle(message);
    }

    std::vector<int> handled;
    bool off_ui_thread = false;

protected:
    // Only the pump timer is stopped. Any other timer id still reaches the base class, so the
    // window's other timed work goes on.
    void on_timer(int id) override {
        if (id == pump_timer) {
            kill_timer(pump_timer);
            return;
        }
        DlgBoothcast::on_timer(id);
    }
};

// Posts on a thread of its own, as the core and the command listener do.
template <class Fn>
void from_worker_thread(Fn fn) {
    // Joining means the post has finished before the test continues. Only the handling on the UI
    // thread is asynchronous.
    std::thread worker(fn);
    worker.join();
}

// The first shown CustomMessageBox among wx's top-level windows, or null if none is shown.
CustomMessageBox* shown_box() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CustomMessageBox*>(w); box && box->IsShown()) return box;
    return nullptr;
}

std::wstring box_message(CustomMessageBox& box) {
    // Expects the box to have a CDBStatic under message_id and dereferences it without a check.
    return box.item_as<CDBStatic>(CustomMessageBox::message_id)->shown_text();
}

class boothcast_window : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GUI();
        ASSERT_TRUE(dialogs_test::load_shipped_resources());
        // Reports left over from another test would reach this window.
        int id = 0;
        base_value stale;
        // get_message returns false once the queue is empty. The loop body is empty because the
        // reports are thrown away.
        while (adapter().get_message(id, stale)) {
        }
    }

    void TearDown() override {
        // The window is destroyed first, then events are pumped for 50 ms so that its teardown has
        // been processed before the next test starts.
        window_.reset();
        toolkit_test::wait_for([] { return false; }, 50ms);
    }

    // The template lets a subclass of the window be built. The reference is taken before ownership
    // moves into window_, which holds the base type, so the caller still gets the derived type.
    template <class Window = DlgBoothcast>
    Window& open() {
        boothcast_parts parts;
        parts.core = &core_;
        // The factory keeps a raw pointer to the slide show it hands over. slides_ stays valid
        // only while the window that owns that slide show exists.
        parts.make_slide_show = [this] {
            auto slides = std::make_unique<fake_slides>(seams_);
            slides_ = slides.get();
            return slides;
        };
        parts.make_video_player = [this](wxWindow* surface) { return std::make_unique<fake_player>(seams_, surface); };
        auto window = std::make_unique<Window>(std::move(parts));
        Window& w = *window;
        window_ = std::move(window);
        window_->create_modeless(nullptr);
        EXPECT_TRUE(toolkit_test::wait_shown(window_.get()));
        return w;
    }

    window_without_pump_timer& open_without_pump_timer() {
        window_without_pump_timer& w = open<window_without_pump_timer>();
        // Stops the timer before its first tick. The on_timer override also kills it if a tick
        // still arrives.
        w.kill_timer(DlgBoothcast::pump_timer);
        return w;
    }

    // Posts a report and waits until the pump has handled it: a marker
    // report posted after it has reached the test's own handler.
    template <class Post>
    void post(Post post_fn, base_value record = {}) {
        (adapter().*post_fn)(record);
        // The count of markers seen before this marker is posted. The adapter delivers reports in
        // order, as the worker-thread test checks, so once this marker is handled, the report
        // posted before it has been handled too.
        const int before = marker_.seen;
        base_value mark;
        adapter().post_fullscreen(mark);  // 1286: the window does nothing with it
        EXPECT_TRUE(toolkit_test::wait_for([&] { return marker_.seen > before; }, 10s));
    }

    bool shown(int id) { return window_->item(id)->IsShown(); }
    bool enabled(int id) { return window_->item(id)->IsEnabled(); }

    // Counts the marker reports.
    struct marker_handler : MessageHandler {
        // A fixture member, so it subscribes afresh for each test. It is declared before window_,
        // so it outlives the window.
        marker_handler() { subscribe(adapter_msg::fullscreen); }
        int handle(const handler_message&) override { return ++seen; }
        int seen = 0;
    };

    marker_handler marker_;
    // Set by the slide-show factory when the window is opened, and null until then.
    fake_slides* slides_ = nullptr;
    fake_core core_;
    calls seams_;
    std::unique_ptr<DlgBoothcast> window_;
};

// on_start checks the window at the moment the core is started: layout done, every listed report
// subscribed, the advanced items greyed and the lock overlay hidden. checked_at_start proves the
// callback actually ran.
TEST_F(boothcast_window, initialises_everything_before_it_starts_the_core) {
    const std::size_t colours_before = crt_tool::get_colorref_list().size();
    bool checked_at_start = false;
    core_.on_start = [&] {
        DlgBoothcast& w = *window_;
        checked_at_start = true;
        EXPECT_TRUE(w.layout_ready());
        for (int id : DlgBoothcast::subscribed_ids()) EXPECT_TRUE(w.is_subscribed(id)) << id;
        // Ids outside subscribed_ids must not be subscribed.
        for (int id : {2025, 3, 1287}) EXPECT_FALSE(w.is_subscribed(id)) << id;
        ASSERT_TRUE(w.menu());
        EXPECT_FALSE(w.menu()->item_enabled(app_menu::advanced_submenu, 0));
        EXPECT_FALSE(w.menu()->item_enabled(app_menu::advanced_submenu, 1));
        EXPECT_TRUE(w.menu()->item_enabled(app_menu::advanced_submenu, 3));
        EXPECT_TRUE(w.menu()->item_enabled(0, 7));
        EXPECT_FALSE(w.lock_overlay().IsShown());
    };
    DlgBoothcast& w = open();
    ASSERT_TRUE(checked_at_start);
    EXPECT_EQ(core_.log, calls{"start"});
    // The slide show is started and the player is built on the video surface, in that order.
    EXPECT_EQ(seams_, (calls{"slides start", "player on 1724"}));
    EXPECT_EQ(pw::window_text(&w), L"LessonMate");

    // The twenty colours, appended in order.
    const auto& list = crt_tool::get_colorref_list();
    // Opening the window adds exactly twenty entries, in palette() order, starting at the list's
    // old end.
    ASSERT_EQ(list.size(), colours_before + 20);
    EXPECT_TRUE(std::equal(DlgBoothcast::palette().begin(), DlgBoothcast::palette().end(),
                           list.begin() + static_cast<long>(colours_before)));
    EXPECT_EQ(DlgBoothcast::palette().front(), 0xFFFFFFu);
    EXPECT_EQ(DlgBoothcast::palette().back(), crt_tool::make_colorref(239, 60, 57));

    // What shows: the open button and the video surface only.
    for (const auto& c : boothcast_template().controls) {
        SCOPED_TRACE(c.id);
        const bool visible = c.id == boothcast_id::open_presentation || c.id == boothcast_id::video_surface;
        EXPECT_EQ(shown(c.id), visible);
    }
    for (int id : {boothcast_id::switch_playlist, boothcast_id::cued_playlist}) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(boothcast_id::create_new));
    // The four status icons share one left edge, 20 pixels into the client area.
    for (int id : {boothcast_id::off_air, boothcast_id::on_air, boothcast_id::waiting, boothcast_id::delisted})
        EXPECT_EQ(pw::window_rect(w.item(id)).left, 20) << id;

    const resource_table& res = resource_table::get_instance();
    EXPECT_EQ(w.button(boothcast_id::create_new).tooltip_text(), L"Create a new playlist");
    EXPECT_EQ(w.button(boothcast_id::switch_playlist).tooltip_text(), L"Switch to another playlist");
    EXPECT_EQ(w.button(boothcast_id::cued_help).tooltip_text(), DlgBoothcast::kCuedHelpTooltip);
    EXPECT_EQ(w.button(boothcast_id::cued_help).kind(), CDBButton::drawing_kind::image);
    EXPECT_EQ(w.button(boothcast_id::open_presentation).kind(), CDBButton::drawing_kind::image);
    EXPECT_EQ(w.text(boothcast_id::video_surface).bk_color(), 0xC0C0C0u);
    EXPECT_EQ(w.text(boothcast_id::video_surface).shown_text(), L"");
    EXPECT_EQ(w.text(boothcast_id::title_text).bk_color(), res.get_color(color_key::detail_bk));
    EXPECT_EQ(w.text(boothcast_id::info_text).shown_text(), L"");

    // The address and its code follow without holding up the first paint.
    ASSERT_TRUE(toolkit_test::wait_for([&] { return w.pairing_done(); }, 30s));
    const std::string address = pairing_code::find_local_address();
    EXPECT_EQ(w.heading(), std::wstring(address.begin(), address.end()));
    EXPECT_TRUE(w.has_pairing_image());
}

// A data folder that takes no file (here: full) still shows the pairing code,
// from memory, and keeps no empty bitmap. The line says which file failed.
TEST_F(boothcast_window, a_data_folder_that_takes_no_file_still_shows_the_code) {
    // The home folder points at a temporary folder. Files are capped at 100 bytes, so writing the
    // bitmap fails. Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process,
    // so it is ignored and the write fails with an error instead.
    test_support::temp_home home;
    std::filesystem::create_directories(std::filesystem::path(pairing_code::bitmap_path()).parent_path());
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit full = old_limit;
    full.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &full);
    // Captures the pairing code's printed line while the window is opened and the write fails.
    test_support::capture_stdout();
    DlgBoothcast& w = open();
    const bool done = toolkit_test::wait_for([&] { return w.pairing_done(); }, 30s);
    const std::string out = test_support::captured_stdout();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);

    ASSERT_TRUE(done);
    EXPECT_TRUE(w.has_pairing_image());
    EXPECT_FALSE(std::filesystem::exists(pairing_code::bitmap_path()));
    // The data folder under the temporary home must be empty: the bitmap's failed write left no
    // partial file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path() / "data" / "LessonMate"),
                            std::filesystem::directory_iterator()),
              0)
        << "a file was left in the data folder";
    EXPECT_NE(out.find("pairing_code: " + pairing_code::bitmap_path() + " could not be written: "), std::string::npos)
        << out;
}

TEST_F(boothcast_window, refuses_to_shrink_below_930_by_600_and_keeps_the_anchored_margins) {
    DlgBoothcast& w = open();
    // Asks for a size below the minimum, then pumps for 200 ms. Both dimensions must end up at or
    // above the minimum track size.
    w.SetSize(800, 500);
    toolkit_test::wait_for([] { return false; }, 200ms);
    EXPECT_GE(w.GetSize().x, DlgBoothcast::min_track_width);
    EXPECT_GE(w.GetSize().y, DlgBoothcast::min_track_height);

    // Margins each anchored edge keeps from the client area's edges; -1: the
    // edge is free (the control keeps its size on that axis).
    const struct {
        int id;
        int left, top, right, bottom;
    } anchored[] = {
        {boothcast_id::video_surface, 190, 110, 0, 140}, {boothcast_id::open_presentation, -1, 60, 10, -1},
        {boothcast_id::cued_playlist, 10, -1, -1, 155},  {boothcast_id::cued_help, 155, -1, -1, 155},
        {boothcast_id::detail_text, 10, -1, -1, 135},    {boothcast_id::title_text, 10, -1, -1, 35},
        {boothcast_id::info_text, 10, -1, -1, 15},
    };
    // The first rectangle seen for each control. At the second size, an axis with a free edge must
    // keep that width or height. For example, open_presentation, with right 10 and left free, ends
    // at x 1390 when the client is 1400 wide and at 1090 when it is 1100, with the same width.
    std::map<int, pw::rect> first;
    // Each size is applied as a client size, the test waits until the window reports it, then
    // pumps 100 ms for the layout to settle.
    for (const wxSize size : {wxSize(1400, 900), wxSize(1100, 760)}) {
        w.SetClientSize(size);
        ASSERT_TRUE(toolkit_test::wait_for([&] { return w.GetClientSize() == size; }, 3s));
        toolkit_test::wait_for([] { return false; }, 100ms);
        for (const auto& a : anchored) {
            SCOPED_TRACE(testing::Message() << a.id << " at " << size.x << "x" << size.y);
            const pw::rect r = pw::window_rect(w.item(a.id));
            if (a.left >= 0) {
                EXPECT_EQ(r.left, a.left);
            }
            if (a.top >= 0) {
                EXPECT_EQ(r.top, a.top);
            }
            if (a.right >= 0) {
                // The right margin is the client width minus the control's right edge. For the
                // video surface at 1400 wide, a margin of 0 means r.right is 1400.
                EXPECT_EQ(size.x - r.right, a.right);
            }
            if (a.bottom >= 0) {
                EXPECT_EQ(size.y - r.bottom, a.bottom);
            }
            if (!first.count(a.id)) {
                first[a.id] = r;
            } else {
                if (a.left < 0 || a.right < 0) {
                    EXPECT_EQ(r.width(), first[a.id].width());
                }
                if (a.top < 0 || a.bottom < 0) {
                    EXPECT_EQ(r.height(), first[a.id].height());
                }
            }
        }
    }
}

// A lock report shows the overlay and disables the main window. A progress text report changes the
// overlay's text and keeps it shown. An unlock hides it and enables the window again.
TEST_F(boothcast_window, lock_reports_show_and_hide_the_overlay_with_its_text) {
    DlgBoothcast& w = open();
    base_value record;
    record.write_bool_value(adapter_key::lock, true);
    post(&message_adapter::post_lock, record);
    post(&message_adapter::post_lock, record);  // twice: still shown
    EXPECT_TRUE(w.lock_overlay().IsShown());
    EXPECT_FALSE(w.IsEnabled());

    record.write_string_value(adapter_key::desc, "Login...");
    post(&message_adapter::post_progress_text, record);
    EXPECT_EQ(w.lock_overlay().item_as<CDBStatic>(CDlgUserLock::text_id)->shown_text(), L"Login...");
    EXPECT_TRUE(w.lock_overlay().IsShown());

    base_value unlock;
    unlock.write_bool_value(adapter_key::lock, false);
    post(&message_adapter::post_lock, unlock);
    EXPECT_FALSE(w.lock_overlay().IsShown());
    EXPECT_TRUE(w.IsEnabled());
}

TEST_F(boothcast_window, login_results_show_their_text_or_the_waiting_icon) {
    // Code 114's message names this host, so it is set before the cases run.
    set_app_server("www.example.org");
    const struct {
        std::optional<int> code;  // none: "ret_code" absent
        const wchar_t* text;      // null: no box
    } cases[] = {
        {100, L"Either username/email or password is incorrect.  Please try again."},
        {113, L"ODA account is not supported."},
        {114,
         L"You haven't registered to broadcast yet. Please visit the broadcast section at www.example.org and sign "
         L"up for broadcasting."},
        {115, L"No Internet connection."},
        {116, L"User login session expired.  Please re-input username and password."},
        {117, L"Get broadcast info failed.  Please try again."},
        {0, nullptr},
        {101, nullptr},
        {std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code ? *c.code : -1);
        // Each case opens a fresh window, and the window is reset at the end of the loop, so the
        // waiting icon from one case does not carry over to the next.
        open();
        std::wstring title, text;
        dialogs_test::window_watch watch([](wxWindow* top) { return dynamic_cast<CustomMessageBox*>(top) != nullptr; },
                                         [&](wxWindow* top) {
                                             auto* box = dynamic_cast<CustomMessageBox*>(top);
                                             title = pw::window_text(box);
                                             text = box_message(*box);
                                             // The box is answered with id_yes.
                                             box->end_dialog(pw::id_yes);
                                         });
        base_value record;
        // Rows without a code post a record with no ret_code at all.
        if (c.code) record.write_int_value(adapter_key::ret_code, *c.code);
        post(&message_adapter::post_login_result, record);
        if (c.text) {
            ASSERT_TRUE(toolkit_test::wait_for([&] { return watch.acted(); }));
            EXPECT_EQ(title, L"Login Error");
            EXPECT_EQ(text, c.text);
            EXPECT_FALSE(shown(boothcast_id::waiting));
        } else {
            // A 100 ms pump gives a box the chance to appear before the check that none did.
            toolkit_test::wait_for([] { return false; }, 100ms);
            EXPECT_FALSE(watch.acted());
            EXPECT_TRUE(shown(boothcast_id::waiting));
        }
        // None of the three station icons is shown after any login result.
        for (int id : {boothcast_id::off_air, boothcast_id::on_air, boothcast_id::delisted}) EXPECT_FALSE(shown(id));
        window_.reset();
    }
}

// A successful login first shows the waiting icon. The playlist button and the detail text are
// then set by hand to look like station state, which the logged-out report must undo.
TEST_F(boothcast_window, the_logged_out_reset_clears_the_station_state) {
    DlgBoothcast& w = open();
    base_value ok;
    ok.write_int_value(adapter_key::ret_code, 0);
    post(&message_adapter::post_login_result, ok);
    ASSERT_TRUE(shown(boothcast_id::waiting));
    w.enable_item(boothcast_id::switch_playlist, true);
    w.text(boothcast_id::detail_text).set_text(L"Station");

    post(&message_adapter::post_logged_out);
    for (int id : {boothcast_id::off_air, boothcast_id::on_air, boothcast_id::waiting, boothcast_id::delisted})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_FALSE(enabled(boothcast_id::switch_playlist));
    EXPECT_FALSE(enabled(boothcast_id::cued_playlist));
    for (int id :
         {boothcast_id::detail_text, boothcast_id::title_text, boothcast_id::info_text, boothcast_id::video_surface})
        EXPECT_EQ(w.text(id).shown_text(), L"") << id;
    // Advanced items 0 and 1 are still greyed after the reset.
    EXPECT_FALSE(w.menu()->item_enabled(app_menu::advanced_submenu, 0));
    EXPECT_FALSE(w.menu()->item_enabled(app_menu::advanced_submenu, 1));
}

TEST_F(boothcast_window, phone_words_reach_the_slide_show_and_the_player) {
    DlgBoothcast& w = open();
    // Clears the "slides start" and "player on" entries made while opening, so only the calls made
    // by the posted words are compared.
    seams_.clear();
    base_value play;
    play.write_string_value(adapter_key::play_url, "rtsp://127.0.0.1:8554/cam");
    post(&message_adapter::post_play_url, play);
    EXPECT_EQ(w.stream_address(), "rtsp://127.0.0.1:8554/cam");
    EXPECT_FALSE(w.stop_video_flag());
    post(&message_adapter::post_next_page);
    post(&message_adapter::post_last_page);
    post(&message_adapter::post_esc_fullscreen);
    post(&message_adapter::post_fullscreen);
    post(&message_adapter::post_stop_play);
    EXPECT_TRUE(w.stop_video_flag());
    // The address goes to the player. next_page becomes "slides next" and last_page becomes
    // "slides previous". esc_fullscreen and fullscreen reach neither the slide show nor the
    // player. stop_play calls stop_all and sets the stop flag.
    EXPECT_EQ(seams_, (calls{"play rtsp://127.0.0.1:8554/cam", "slides next", "slides previous", "stop all"}));
    EXPECT_TRUE(core_.log == calls{"start"});

    // Destroying the window ends both fakes. Only "slides quit" being last and "player gone" being
    // present are checked.
    window_.reset();
    // The player stops before it goes; the slide show quits last.
    EXPECT_EQ(seams_.back(), "slides quit");
    EXPECT_NE(std::find(seams_.begin(), seams_.end(), "player gone"), seams_.end());
}

TEST_F(boothcast_window, closing_asks_the_running_core_to_quit_and_waits_for_it) {
    // A fresh window is opened for each pass and reset at the end of it.
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        DlgBoothcast& w = open();
        core_.log.clear();
        core_.running = running;
        // After Close the window stays shown and sets the stop flag. The quit (type 0) is posted
        // only while the core is running; with the core stopped nothing is posted.
        w.Close();  // the close box
        toolkit_test::wait_for([] { return false; }, 100ms);
        EXPECT_TRUE(w.IsShown());
        EXPECT_TRUE(w.stop_video_flag());
        EXPECT_EQ(core_.log, running ? calls{"quit 0"} : calls{});

        // Enter and Esc do not end the window either.
        w.send_command(pw::id_ok);
        w.send_command(pw::id_cancel);
        EXPECT_TRUE(w.IsShown());
        window_.reset();
    }
}

// A quit_ui report ends the window with id_ok and prints the single line checked below. The
// next_page posted after it is never handled, checked after a 100 ms pump by the absence of
// "slides next".
TEST_F(boothcast_window, quit_ui_ends_the_window_and_says_so) {
    DlgBoothcast& w = open();
    test_support::capture_stdout();
    base_value quit;
    adapter().post_quit_ui(quit);
    base_value late;
    adapter().post_next_page(late);  // after the end: never handled
    const bool ended = toolkit_test::wait_for([&] { return !w.IsShown(); });
    const std::string out = test_support::captured_stdout();
    EXPECT_TRUE(ended);
    EXPECT_EQ(w.result(), pw::id_ok);
    EXPECT_EQ(out, "app_instance quit done:quit UI done\n");
    toolkit_test::wait_for([] { return false; }, 100ms);
    EXPECT_TRUE(std::find(seams_.begin(), seams_.end(), "slides next") == seams_.end());
}

TEST_F(boothcast_window, reports_posted_by_a_worker_thread_reach_the_handler_with_the_pump_timer_stopped) {
    window_without_pump_timer& w = open_without_pump_timer();
    // Clears the entries made while opening the window, so the 202 count below covers only the
    // posted reports.
    seams_.clear();
    // One word alone, then a burst: each reaches the handler once, in the
    // order posted, on the UI thread.
    from_worker_thread([] {
        base_value r;
        adapter().post_next_page(r);
    });
    EXPECT_TRUE(toolkit_test::wait_for([&] { return w.handled.size() == 1; }, 10s));
    std::vector<int> expected = {adapter_msg::next_page};
    from_worker_thread([] {
        // Even i posts last_page and odd i posts next_page, so the burst starts with last_page.
        // The expected list is built with the same rule.
        for (int i = 0; i < 200; ++i) {
            base_value r;
            if (i % 2) {
                adapter().post_next_page(r);
            } else {
                adapter().post_last_page(r);
            }
        }
        base_value play;
        play.write_string_value(adapter_key::play_url, "rtsp://127.0.0.1:8554/cam");
        adapter().post_play_url(play);
    });
    for (int i = 0; i < 200; ++i) expected.push_back(i % 2 ? adapter_msg::next_page : adapter_msg::last_page);
    expected.push_back(adapter_msg::play_url);
    EXPECT_TRUE(toolkit_test::wait_for([&] { return w.handled.size() >= expected.size(); }, 10s));
    EXPECT_EQ(w.handled, expected);
    ASSERT_FALSE(seams_.empty());
    EXPECT_EQ(seams_.back(), "play rtsp://127.0.0.1:8554/cam");
    // 202 entries: one slide call for the lone next_page, 200 for the burst and one for play_url.
    EXPECT_EQ(seams_.size(), 202u);

    // "quit UI" stays the last report handled: one posted after it is not.
    test_support::capture_stdout();
    // The next_page before quit_ui is handled and the last_page after it is not, so the expected
    // list gains only next_page and quit_ui.
    from_worker_thread([] {
        base_value r;
        adapter().post_next_page(r);
        adapter().post_quit_ui(r);
        adapter().post_last_page(r);
    });
    EXPECT_TRUE(toolkit_test::wait_for([&] { return !w.IsShown(); }, 10s));
    toolkit_test::wait_for([] { return false; }, 100ms);
    const std::string out = test_support::captured_stdout();
    EXPECT_EQ(out, "app_instance quit done:quit UI done\n");
    expected.push_back(adapter_msg::next_page);
    expected.push_back(adapter_msg::quit_ui);
    EXPECT_EQ(w.handled, expected);
    // Every report was handled on the UI thread, although all of them were posted from worker
    // threads.
    EXPECT_FALSE(w.off_ui_thread);
}

TEST_F(boothcast_window, reports_posted_while_a_handler_shows_a_box_follow_it_in_order) {
    // The wake-up of a posting made while a handler's modal box is open must
    // not start a second drain under the box: the report is handled once the
    // box has closed, after the report that opened it.
    window_without_pump_timer& w = open_without_pump_timer();
    // Clears the opening entries, so the only slide call counted is the one from the next_page
    // posted while the box is up.
    seams_.clear();
    std::vector<int> handled_under_box;
    calls seams_under_box;
    dialogs_test::window_watch watch([](wxWindow* top) { return dynamic_cast<CustomMessageBox*>(top) != nullptr; },
                                     [&](wxWindow* top) {
                                         // Posted while the box opened by the login result is
                                         // still up.
                                         from_worker_thread([] {
                                             base_value r;
                                             adapter().post_next_page(r);
                                         });
                                         // The UI thread serves the wake-up while the box is up.
                                         toolkit_test::wait_for([] { return false; }, 150ms);
                                         // A snapshot taken with the box still open: only
                                         // login_result has been handled, and the slide show has
                                         // not been called.
                                         handled_under_box = w.handled;
                                         seams_under_box = seams_;
                                         dynamic_cast<CustomMessageBox*>(top)->end_dialog(pw::id_yes);
                                     });
    // Code 100 opens the "Login Error" box, which the watch above answers.
    from_worker_thread([] {
        base_value result;
        result.write_int_value(adapter_key::ret_code, 100);
        adapter().post_login_result(result);
    });
    EXPECT_TRUE(toolkit_test::wait_for([&] { return w.handled.size() >= 2; }, 10s));
    EXPECT_TRUE(watch.acted());
    EXPECT_EQ(handled_under_box, std::vector<int>{adapter_msg::login_result});
    EXPECT_EQ(seams_under_box, calls{});
    EXPECT_EQ(w.handled, (std::vector<int>{adapter_msg::login_result, adapter_msg::next_page}));
    EXPECT_EQ(seams_, calls{"slides next"});
}

TEST_F(boothcast_window, commands_do_what_their_handlers_say) {
    // The logout command posts the current user's name, so it is set here to "ab12".
    set_current_user("ab12");
    const struct {
        int id;
        calls posted;
        bool waiting_shown;
    } cases[] = {
        {menu_cmd::show_help_overlay, {}, false},
        {menu_cmd::track_upload_preferences, {}, false},
        {boothcast_id::create_new, {}, false},
        {menu_cmd::logout, {"logout ab12"}, false},
        {menu_cmd::exit, {"quit 0"}, false},
        {menu_cmd::stop_broadcast, {"stop_broadcast"}, true},
        {boothcast_id::on_air, {"stop_broadcast"}, true},
    };
    // Each command gets a fresh window. After every command the stop flag is still false and
    // advanced item 0 is still greyed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        DlgBoothcast& w = open();
        core_.log.clear();
        w.send_command(c.id);
        // Only logout, exit, the stop-broadcast menu item and the on-air button post to the core.
        // Only the two stop-broadcast commands show the waiting icon.
        EXPECT_EQ(core_.log, c.posted);
        EXPECT_EQ(shown(boothcast_id::waiting), c.waiting_shown);
        EXPECT_FALSE(w.stop_video_flag());
        EXPECT_FALSE(w.menu()->item_enabled(app_menu::advanced_submenu, 0));
        window_.reset();
    }

    // The first-run report sends "Show Help Overlay", which changes nothing.
    DlgBoothcast& w = open();
    core_.log.clear();
    post(&message_adapter::post_first_run);
    EXPECT_TRUE(core_.log.empty());
    EXPECT_FALSE(shown(boothcast_id::waiting));

    // Confirmations and choosers that are cancelled change nothing.
    for (int id : {menu_cmd::sync_playlist, menu_cmd::start_broadcast, boothcast_id::off_air}) {
        SCOPED_TRACE(id);
        std::wstring title;
        dialogs_test::window_watch watch(
            [&](wxWindow* top) {
                auto* d = dynamic_cast<pw::dialog_window*>(top);
                return d && d != window_.get() && d->IsModal();
            },
            [&](wxWindow* top) {
                auto* d = dynamic_cast<pw::dialog_window*>(top);
                title = pw::window_text(d);
                d->end_dialog(id == menu_cmd::sync_playlist ? pw::id_yes : pw::id_cancel);
            });
        w.send_command(id);
        EXPECT_TRUE(watch.acted());
        if (id == menu_cmd::sync_playlist) {
            EXPECT_EQ(title, L"Synchronize Playlist Manually");
        }
        EXPECT_TRUE(core_.log.empty());
        EXPECT_FALSE(shown(boothcast_id::waiting));
    }
}

// The first request opens the login dialog and disables the main window. The second refills the
// same dialog, the pointer being equal, with the new user name, each byte widened to a wide
// character.
TEST_F(boothcast_window, a_login_request_opens_the_login_dialog_and_a_second_refills_it) {
    DlgBoothcast& w = open();
    CDlgLogin* first = nullptr;
    for (const char* user : {"teacher", "another"}) {
        SCOPED_TRACE(user);
        base_value request;
        request.write_string_value(adapter_key::user, user);
        request.write_string_value(adapter_key::pwd, "secret");
        request.write_int_value(adapter_key::remember, 1);
        post(&message_adapter::post_login_request, request);
        CDlgLogin* login = w.login_dialog();
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->IsShown());
        EXPECT_FALSE(w.IsEnabled());
        EXPECT_EQ(login->item_text(CDlgLogin::user_id), std::wstring(user, user + std::strlen(user)));
        for (int id : {CDlgLogin::user_id, CDlgLogin::password_id, pw::id_ok, pw::id_cancel})
            EXPECT_TRUE(login->item(id)->IsEnabled()) << id;
        if (!first) first = login;
        EXPECT_EQ(login, first);
    }
}

// show_message_box blocks the worker until the UI thread answers. Two-button boxes write back
// ret_code 1 for id_yes and 0 for id_no. A one-button box writes nothing back. btn_num 3 shows no
// box and writes nothing back, but still returns.
TEST_F(boothcast_window, answers_the_message_box_request_of_a_worker_thread) {
    DlgBoothcast& w = open();
    const struct {
        const char* name;
        int buttons;
        int answer;                   // result the box is closed with
        std::optional<int> ret_code;  // written back
        bool box;
    } cases[] = {
        {"two buttons, first", 2, pw::id_yes, 1, true},
        {"two buttons, second", 2, pw::id_no, 0, true},
        {"one button", 1, pw::id_yes, std::nullopt, true},
        {"no such kind", 3, pw::id_yes, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring title, text;
        dialogs_test::window_watch watch([](wxWindow* top) { return dynamic_cast<CustomMessageBox*>(top) != nullptr; },
                                         [&](wxWindow* top) {
                                             auto* box = dynamic_cast<CustomMessageBox*>(top);
                                             title = pw::window_text(box);
                                             text = box_message(*box);
                                             box->end_dialog(c.answer);
                                         });
        base_value request;
        request.write_string_value(adapter_key::title, "Sync");
        request.write_string_value(adapter_key::msg, "Go on?");
        request.write_int_value(adapter_key::btn_num, c.buttons);
        request.write_string_value(adapter_key::btn1_label, "YES");
        request.write_string_value(adapter_key::btn2_label, "NO");
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            adapter().show_message_box(request);
            returned = true;
        });
        // The worker only returns once the box has been answered. It is joined before the watch
        // and the record are checked.
        EXPECT_TRUE(toolkit_test::wait_for([&] { return returned.load(); }, 10s));
        worker.join();
        EXPECT_EQ(watch.acted(), c.box);
        if (c.box) {
            EXPECT_EQ(title, L"Sync");
            EXPECT_EQ(text, L"Go on?");
        }
        int code = -1;
        EXPECT_EQ(request.read_int_value(adapter_key::ret_code, code), c.ret_code.has_value());
        if (c.ret_code) {
            EXPECT_EQ(code, *c.ret_code);
        }
    }

    // Once the window stops taking requests, a waiting worker is let go
    // unanswered, and later ones return at once.
    std::atomic<bool> returned{false};
    base_value request;
    request.write_int_value(adapter_key::btn_num, 2);
    std::thread worker([&] {
        adapter().show_message_box(request);
        returned = true;
    });
    // The sleep runs on the UI thread without pumping events, so the request is still pending when
    // stop_requests releases the worker.
    std::this_thread::sleep_for(100ms);  // the worker waits; the UI thread serves nothing meanwhile
    w.stop_requests();
    worker.join();
    EXPECT_TRUE(returned);
    int code = -1;
    EXPECT_FALSE(request.read_int_value(adapter_key::ret_code, code));
    toolkit_test::wait_for([] { return false; }, 100ms);
    // After a 100 ms pump, no box has appeared for the released request.
    EXPECT_EQ(shown_box(), nullptr);
}

TEST_F(boothcast_window, the_bottom_right_panel_shows_the_web_remotes_code_or_why_it_is_off) {
    // Keeps a port bound so that the second case's server fails to listen on it.
    const test_support::taken_port held;
    ASSERT_NE(held.port(), 0);

    const struct {
        const char* behaviour;
        std::string port;
        bool code;
        std::wstring text;
    } cases[] = {
        {"listening: the link's code", std::to_string(test_support::free_port()), true, DlgBoothcast::kWebPanelText},
        {"port in use: the reason", std::to_string(held.port()), false, L"Web remote off: Address already in use"},
        {"port 0: off", "0", false, DlgBoothcast::kWebOffText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case builds its own server. window_ is reset at the end of the loop body, so the
        // window goes before the server's destructor runs.
        web_remote_server::options o;
        o.port_text = c.port;
        web_remote_server server(o);
        DlgBoothcast& w = open();
        ASSERT_TRUE(toolkit_test::wait_for([&] { return w.pairing_done() && !w.web_panel_text().empty(); }, 30s));
        EXPECT_EQ(w.web_panel_text(), c.text);
        EXPECT_EQ(w.has_web_link_image(), c.code);
        const std::string address = pairing_code::find_local_address();
        if (c.code) {
            // The link is built from the local address, the port text and the server's token.
            EXPECT_EQ(w.web_link(), "http://" + address + ":" + c.port + "/?t=" + server.token());
            // The code's pixels are drawn at the panel's left, inside the panel.
            const auto layout = DlgBoothcast::layout_web_panel({200, 500, 900, 630}, 123);
            EXPECT_EQ(layout.code.left, 203);
            EXPECT_LE(layout.code.bottom, 630);
            EXPECT_GE(layout.text.left, layout.code.right);
        } else {
            EXPECT_EQ(w.web_link(), "");
        }
        window_.reset();
    }
}

TEST_F(boothcast_window, publishes_the_show_and_the_video_for_the_page) {
    DlgBoothcast& w = open();
    (void)w;
    // Resets the published status so that the first wait can only succeed once the window
    // publishes.
    publish_web_remote_status({});
    // No report is posted: the window reads the slide status by itself and publishes it with
    // video_playing false, so the test polls for it.
    slides_->shown_status = {true, 2, 7};
    EXPECT_TRUE(toolkit_test::wait_for([] {
        return current_web_remote_status() == web_remote_status{true, 2, 7, false};
    }));
    base_value play;
    play.write_string_value(adapter_key::play_url, "rtsp://10.0.0.5/cam");
    post(&message_adapter::post_play_url, play);
    EXPECT_TRUE(toolkit_test::wait_for([] { return current_web_remote_status().video_playing; }));
    post(&message_adapter::post_stop_play);
    // After stop_play and an empty slide status, the published status goes back to its default
    // value.
    slides_->shown_status = {};
    EXPECT_TRUE(toolkit_test::wait_for([] { return current_web_remote_status() == web_remote_status{}; }));
}

TEST(boothcast_pages, help_and_support_addresses_and_login_texts) {
    // The help page uses https and the support page uses http, each built around the host passed
    // in.
    EXPECT_EQ(DlgBoothcast::help_url("help.example.org"),
              "https://help.example.org/pmwiki.php?n=Broadcasting.BoothcastWin");
    EXPECT_EQ(DlgBoothcast::support_url("www.example.org"),
              "http://www.example.org/web/components/content/help/ticket.vane");
    // The page address is built in a 1024-byte buffer: a longer one is cut.
    EXPECT_EQ(DlgBoothcast::support_url(std::string(2000, 'h')).size(), 1023u);
    // Codes 0 and 118 give no error text.
    EXPECT_EQ(DlgBoothcast::login_error_text(0, "x"), L"");
    EXPECT_EQ(DlgBoothcast::login_error_text(118, "x"), L"");
}

}  // namespace
