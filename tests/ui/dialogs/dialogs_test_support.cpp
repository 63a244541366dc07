/*
 * Helpers for the dialog tests: a private home folder made during static initialisation and
 * deleted at exit, loading the resource folder beside the test program, real typing through wx's
 * UI action simulator, and real clicks and focus through toolkit_test's mouse. click, pointer_into
 * and focus move the real pointer first, because the X server routes keys by pointer position.
 * focus then polls for up to two seconds until wx reports the focus. window_watch polls the
 * top-level windows on a wx timer, so it only acts while an event loop runs, such as another
 * dialog's modal loop.
 */
#include "tests/ui/dialogs/dialogs_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "platform/wx/gui_session.h"
#include "platform/wx/window_ops.h"
#include "ui/toolkit/resource_table.h"

namespace dialogs_test {

namespace {

// GTK and the file chooser write into the home and XDG folders (recent
// files, settings); the tests give them a folder of their own. This runs
// during static initialisation, before the GUI session starts.
struct private_home {
    std::filesystem::path path;
    private_home() {
        std::random_device rd;
        // The random suffix from random_device makes it unlikely that two test programs running at
        // once share a folder.
        path = std::filesystem::temp_directory_path() / ("lm_dialogs_home_" + std::to_string(rd()));
        std::filesystem::create_directories(path / "data");
        std::filesystem::create_directories(path / "config");
        std::filesystem::create_directories(path / "cache");
        // The third argument 1 overwrites any HOME or XDG values inherited from the caller's
        // environment.
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (path / "cache").c_str(), 1);
    }
    ~private_home() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing at exit if removal fails.
        std::filesystem::remove_all(path, ec);
    }
};
private_home home;

wxUIActionSimulator& simulator() {
    // The function-local static is created on first use, after the GUI session exists, unlike the
    // static-init home object.
    static wxUIActionSimulator sim;
    return sim;
}

}  // namespace

bool load_shipped_resources() {
    const std::string folder = resource_table::folder_beside_executable();
    // Only color_file is checked as proof the folder is there; when it is missing, init is never
    // called and the resource table is left untouched.
    if (!std::filesystem::exists(folder + resource_table::color_file)) return false;
    resource_table::get_instance().init(folder);
    return true;
}

std::string home_folder() {
    return home.path.string();
}

void type_text(const std::string& text) {
    simulator().Text(text.c_str());
    // Pumping for 100 ms lets the simulated key events reach the window before the caller reads
    // its contents.
    platform::wx::pump_events_for(std::chrono::milliseconds(100));
}

void click(const wxWindow* w) {
    const wxSize s = w->GetClientSize();
    // For a 200×30 client area the click lands at client point (100, 15), converted to screen
    // coordinates.
    const platform::wx::point p = platform::wx::client_to_screen(w, {s.x / 2, s.y / 2});
    toolkit_test::mouse_move_to(p.x, p.y);
    toolkit_test::mouse_click();
}

void pointer_into(const wxWindow* w) {
    // The const_cast only satisfies wxGetTopLevelParent's non-const parameter; the window is not
    // changed.
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(w));
    const platform::wx::point corner = platform::wx::client_to_screen(top, {2, 2});
    toolkit_test::mouse_move_to(corner.x, corner.y);
}

bool focus(wxWindow* w) {
    pointer_into(w);
    // SetFocus may take effect later through the event loop, so the wait polls FindFocus rather
    // than trusting the call.
    w->SetFocus();
    return toolkit_test::wait_for([w] { return wxWindow::FindFocus() == w; }, std::chrono::seconds(2));
}

window_watch::window_watch(matcher match, std::function<void(wxWindow*)> act)
    : match_(std::move(match)), act_(std::move(act)) {
    // The first shown window that matches wins; the timer is stopped and acted_ set before act_
    // runs, so a modal loop started inside act_ gets no further ticks.
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            if (!w->IsShown() || !match_(w)) continue;
            timer_.Stop();
            acted_ = true;
            act_(w);
            return;
        }
    });
    // The timer repeats every 20 ms until a match is found and only fires while an event loop is
    // pumping.
    timer_.Start(20);
}

window_watch::~window_watch() {
    // Stopping here ends the polling so no tick calls the lambda holding this once the watch is
    // being destroyed.
    timer_.Stop();
}

}  // namespace dialogs_test
