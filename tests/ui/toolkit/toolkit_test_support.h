// Shared by the toolkit tests: a temporary resource folder with small tables,
// the GUI session of the test process (window tests skip without a display),
// waiting on the event loop, and driving a modal dialog from inside its loop.
#pragma once
#include "tests/support/temp_folder.h"
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/wx/win_types.h"

class wxWindow;

namespace toolkit_test {

// True when wx came up on a display (DISPLAY is set and reachable).
bool gui_available();

#define REQUIRE_GUI() \
    if (!::toolkit_test::gui_available()) GTEST_SKIP() << "no display (DISPLAY unset)"

// A temporary folder, removed with everything in it.
using test_support::temp_folder;

// A solid-colour PNG of the given size.
void write_png(const std::filesystem::path& file, int width, int height, platform::wx::colorref colour);

// Colours of the window tests' resource folder: each key a distinct colour.
namespace colors {
inline constexpr platform::wx::colorref panel_bk = platform::wx::rgb(240, 245, 247);
inline constexpr platform::wx::colorref dlg_bk = platform::wx::rgb(47, 111, 126);
inline constexpr platform::wx::colorref border = platform::wx::rgb(190, 20, 210);
inline constexpr platform::wx::colorref ft = platform::wx::rgb(38, 50, 56);
inline constexpr platform::wx::colorref ft_black = platform::wx::rgb(20, 28, 33);
inline constexpr platform::wx::colorref ft_disable = platform::wx::rgb(128, 138, 145);
inline constexpr platform::wx::colorref edit_bk = platform::wx::rgb(250, 251, 252);
inline constexpr platform::wx::colorref ctl_bk = platform::wx::rgb(206, 225, 231);
inline constexpr platform::wx::colorref ctl_disable = platform::wx::rgb(214, 220, 223);
inline constexpr platform::wx::colorref ctl_pushed = platform::wx::rgb(146, 94, 206);
inline constexpr platform::wx::colorref ctl_hover = platform::wx::rgb(178, 215, 25);
}  // namespace colors

// Loads a resource folder with the colours above and two solid images:
// "img_red" (40 x 30, red) and "img_blue" (40 x 30, blue); "img_missing"
// names a file that does not exist.
class window_resources {
public:
    window_resources();

private:
    temp_folder folder_;
};

// Handles window events until `done` or the time is up; returns done().
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// What the screen shows now at a window's client point.
platform::wx::colorref pixel_of(const wxWindow* w, int x, int y);

// Waits until the window is on screen and painted.
bool wait_shown(const wxWindow* w);

// Runs `run` (which enters a modal loop and returns its result) while
// `drive` runs from inside that loop; if `run` returns without a loop,
// `drive` never runs. A watchdog ends a loop still running after 20 seconds
// by closing every dialog with -1, so a broken driver fails the test instead
// of hanging it.
int run_modal(const std::function<int()>& run, const std::function<void()>& drive);

// Real input through the X server's test extension.
void mouse_move_to(int screen_x, int screen_y);
void mouse_click();
void mouse_down();
void mouse_up();
void key_press(int wx_key_code);

}  // namespace toolkit_test
