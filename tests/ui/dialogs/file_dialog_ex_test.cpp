// The CSV save dialog over the desktop's file chooser: Enter saves under the
// given name with the default extension added, Esc cancels, and the chosen
// path is walked with GetStartPosition / GetNextPathName.
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <optional>

#include <wx/filedlg.h>
#include <wx/timer.h>

#include "platform/wx/gui_session.h"
#include "platform/wx/win_types.h"
#include "tests/ui/dialogs/dialogs_test_support.h"
#include "tools/string_tool.h"
#include "ui/dialogs/file_dialog_ex.h"

// Last: Xlib defines macros (None, Status, ...) that other headers use as names.
#include <X11/Xlib.h>

namespace pw = platform::wx;

namespace {

TEST(file_dialog_ex, names_and_filters) {
    const struct {
        std::wstring chosen, saved;
    } names[] = {
        {L"/tmp/report", L"/tmp/report.csv"},
        {L"/tmp/report.csv", L"/tmp/report.csv"},
        {L"/tmp/report.txt", L"/tmp/report.txt"},
        {L"/tmp/v1.2/report", L"/tmp/v1.2/report.csv"},
    };
    for (const auto& n : names) EXPECT_EQ(CFileDialogEx::with_default_extension(n.chosen), n.saved);

    EXPECT_EQ(CFileDialogEx::chooser_wildcard(L"CSV files (*.csv)|*.csv||"), L"CSV files (*.csv)|*.csv");
    EXPECT_EQ(CFileDialogEx::chooser_wildcard(L"All (*.*)|*.*"), L"All (*.*)|*.*");
}

// Where the file chooser shows on screen, if it does: GTK's own dialog,
// which wx does not list among its top-level windows, found by its caption
// among the X server's viewable top-level windows.
std::optional<pw::point> shown_file_chooser() {
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(nullptr), XCloseDisplay);
    if (!x) return std::nullopt;
    const Window root = DefaultRootWindow(x.get());
    Window root_back = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x.get(), root, &root_back, &parent, &children, &count)) return std::nullopt;
    std::optional<pw::point> found;
    const std::string caption = string_tool::ws2s(CFileDialogEx::caption);
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x.get(), children[i], &a) || a.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(x.get(), children[i], &name) && name) {
            if (caption == name) found = pw::point{a.x, a.y};
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Runs the dialog and presses `key` in the file chooser once it shows, with
// the cursor inside it so that the X server sends it the key.
int run_with_key(CFileDialogEx& dlg, int key) {
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto at = shown_file_chooser();
        if (!at) return;
        poll.Stop();
        pw::pump_events_for(std::chrono::milliseconds(300));
        toolkit_test::mouse_move_to(at->x + 4, at->y + 4);
        toolkit_test::key_press(key);
    });
    poll.Start(20);
    return dlg.DoModal();
}

TEST(file_dialog_ex, enter_saves_under_the_name_with_csv_added) {
    REQUIRE_GUI();
    const std::filesystem::path folder = std::filesystem::path(dialogs_test::home_folder()) / "exports";
    std::filesystem::create_directories(folder);

    CFileDialogEx dlg((folder / "class 5b").wstring(), wxFD_OVERWRITE_PROMPT | wxFD_OPEN, L"CSV files (*.csv)|*.csv||",
                      nullptr);
    ASSERT_EQ(run_with_key(dlg, WXK_RETURN), pw::id_ok);
    CFileDialogEx::position pos = dlg.GetStartPosition();
    ASSERT_NE(pos, 0u);
    EXPECT_EQ(dlg.GetNextPathName(pos), (folder / "class 5b.csv").wstring());
    EXPECT_EQ(pos, 0u) << "a save dialog chooses one path";
    EXPECT_EQ(dlg.GetNextPathName(pos), L"");
}

TEST(file_dialog_ex, esc_cancels_with_nothing_to_walk) {
    REQUIRE_GUI();
    CFileDialogEx dlg(L"export.csv", 0, L"", nullptr);
    EXPECT_EQ(run_with_key(dlg, WXK_ESCAPE), pw::id_cancel);
    EXPECT_EQ(dlg.GetStartPosition(), 0u);
}

}  // namespace
