/*
 * Brings wx up once for the whole test program through a global gtest environment, and gives the
 * window tests helpers that build a resource folder, wait on the event loop, read screen pixels
 * and send real input. gui_available reports whether that environment's session came up. The input
 * helpers and wait_shown pump events after acting, so GTK has caught up before a test reads the
 * screen. run_modal pairs a watchdog timer with a driver posted to the event loop, so a modal
 * dialog cannot stall the run.
 */
#include "tests/ui/toolkit/toolkit_test_support.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "platform/wx/gui_session.h"
#include "platform/wx/image.h"
#include "platform/wx/window_ops.h"
#include "ui/toolkit/resource_table.h"

namespace toolkit_test {

namespace {

// wx and GTK come up once for the whole test program, before the first test,
// and go down after the last one.
class gui_environment : public ::testing::Environment {
public:
    void SetUp() override {
        // A failed wx assertion fails the test; it must never open a dialog box
        // that waits for a click nobody gives.
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
                ADD_FAILURE_AT(file.utf8_str().data(), line) << "wx assertion " << cond.utf8_str().data() << " in "
                                                             << func.utf8_str().data() << ": " << msg.utf8_str().data();
            });
        session_ = std::make_unique<platform::wx::gui_session>();
        // Without a display SetUp stops here with no anchor, so ok() stays false and TearDown
        // skips the Destroy because anchor_ is still null.
        if (!session_->ok()) return;
        // The input simulator scales by the application's top window; give it
        // one that exists for the whole run (wx deletes it at clean-up).
        anchor_ = new wxFrame(nullptr, wxID_ANY, "test anchor", wxPoint(0, 0), wxSize(1, 1));
        wxTheApp->SetTopWindow(anchor_);
    }
    void TearDown() override {
        if (anchor_) anchor_->Destroy();
        // The session is reset only after the anchor has been handed to Destroy.
        session_.reset();
    }
    bool ok() const { return session_ && session_->ok(); }

private:
    std::unique_ptr<platform::wx::gui_session> session_;
    wxFrame* anchor_ = nullptr;
};

// Registered during static initialisation, so gtest calls SetUp before the first test and TearDown
// after the last; environment is never null afterwards.
gui_environment* environment =
    static_cast<gui_environment*>(::testing::AddGlobalTestEnvironment(new gui_environment));  // gtest owns it

}  // namespace

bool gui_available() {
    return environment->ok();
}

void write_png(const std::filesystem::path& file, int width, int height, platform::wx::colorref colour) {
    platform::wx::image::register_decoders();
    wxImage img(width, height);
    img.SetRGB(wxRect(0, 0, width, height), platform::wx::red_of(colour), platform::wx::green_of(colour),
               platform::wx::blue_of(colour));
    img.SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG);
}

window_resources::window_resources() {
    // std::to_string gives the colorref as a decimal number, so each colour goes into the table as
    // a plain JSON integer.
    auto hex = [](platform::wx::colorref c) { return std::to_string(c); };
    folder_.write("resource_table_color.json",
                  "{ \"default\": {\n"
                  "  \"resource_color_panel_bk\": " +
                      hex(colors::panel_bk) +
                      ",\n"
                      "  \"resource_color_dlg_bk\": " +
                      hex(colors::dlg_bk) +
                      ",\n"
                      "  \"resource_color_border\": " +
                      hex(colors::border) +
                      ",\n"
                      "  \"resource_color_ft\": " +
                      hex(colors::ft) +
                      ",\n"
                      "  \"resource_color_ft_black\": " +
                      hex(colors::ft_black) +
                      ",\n"
                      "  \"resource_color_ft_disable\": " +
                      hex(colors::ft_disable) +
                      ",\n"
                      "  \"resource_color_edit_bk\": " +
                      hex(colors::edit_bk) +
                      ",\n"
                      "  \"resource_color_ctl_bk\": " +
                      hex(colors::ctl_bk) +
                      ",\n"
                      "  \"resource_color_ctl_disable\": " +
                      hex(colors::ctl_disable) +
                      ",\n"
                      "  \"resource_color_ctl_pushed\": " +
                      hex(colors::ctl_pushed) +
                      ",\n"
                      "  \"resource_color_ctl_hover\": " +
                      hex(colors::ctl_hover) +
                      "\n"
                      "} }\n");
    folder_.write("resource_table_string.json", "{ \"english\": { \"tooltips_Switch\": \"Switch\" } }");
    // images/none.png is never written, so "img_missing" names a file that is absent on disk.
    folder_.write("resource_table_image.json",
                  "{ \"default\": { \"img_red\": \"images/red.png\", \"img_blue\": \"images/blue.png\",\n"
                  "                 \"img_missing\": \"images/none.png\" } }");
    // The images folder has to exist before write_png can save into it.
    std::filesystem::create_directories(folder_.path() / "images");
    write_png(folder_.path() / "images/red.png", 40, 30, platform::wx::rgb(255, 0, 0));
    write_png(folder_.path() / "images/blue.png", 40, 30, platform::wx::rgb(0, 0, 255));
    // The table is initialised last, once every JSON file and PNG is already on disk.
    resource_table::get_instance().init(folder_.folder());
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return platform::wx::pump_events_until(done, timeout);
}

platform::wx::colorref pixel_of(const wxWindow* w, int x, int y) {
    return platform::wx::screen_pixel(platform::wx::client_to_screen(w, {x, y}));
}

bool wait_shown(const wxWindow* w) {
    // Uses wait_for's default time-out of five seconds.
    const bool shown = wait_for([w] { return w->IsShownOnScreen(); });
    // Give GTK the frames it needs to map and paint the window.
    platform::wx::pump_events_for(std::chrono::milliseconds(150));
    return shown;
}

int run_modal(const std::function<int()>& run, const std::function<void()>& drive) {
    // The watchdog is local: the Stop below, or its destruction, keeps it from firing during a
    // later test.
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        ADD_FAILURE() << "a modal dialog was still running after 20 seconds";
        // Each modal dialog is ended with -1, so run returns -1 and the test goes on with the
        // failure recorded.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) d->EndModal(-1);
    });
    watchdog.StartOnce(20000);
    // When `run` returns without entering a loop, the driver must not run
    // later, in some other test's events.
    auto pending = std::make_shared<bool>(true);
    // CallAfter runs drive on a later turn of the event loop, which is inside the modal loop that
    // run enters; pending is shared so the posted call can still read it after run_modal has
    // returned.
    wxTheApp->CallAfter([drive, pending] {
        if (*pending) drive();
    });
    const int result = run();
    *pending = false;
    // By now pending is false, so a driver still queued does nothing when it finally runs.
    watchdog.Stop();
    return result;
}

namespace {
wxUIActionSimulator& simulator() {
    // One simulator, created on first use, serves every input helper below.
    static wxUIActionSimulator sim;
    return sim;
}
void settle() {
    // Each input is followed by 80 ms of event handling, so the window reacts before the test
    // looks at it.
    platform::wx::pump_events_for(std::chrono::milliseconds(80));
}
}  // namespace

void mouse_move_to(int x, int y) {
    platform::wx::warp_pointer({x, y});
    // The result of the wait is ignored: if the pointer never reports the exact position within
    // five seconds, the move still returns after settling.
    wait_for([x, y] {
        const auto p = platform::wx::cursor_pos();
        return p.x == x && p.y == y;
    });
    settle();
}

void mouse_click() {
    simulator().MouseClick();
    settle();
}

void mouse_down() {
    simulator().MouseDown();
    settle();
}

void mouse_up() {
    simulator().MouseUp();
    settle();
}

void key_press(int key) {
    simulator().Char(key);
    settle();
}

}  // namespace toolkit_test
