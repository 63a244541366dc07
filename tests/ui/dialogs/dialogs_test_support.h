// Shared by the dialog tests: the shipped resource folder (copied beside the
// test program by the build), a private home folder for GTK's files, real
// typing, and a watcher that acts on a dialog some other code opens modally.
// The GUI session, waiting and real mouse and keys come from the toolkit's
// test support. UI thread only.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include <wx/timer.h>

#include "tests/ui/toolkit/toolkit_test_support.h"

class wxWindow;

namespace dialogs_test {

// Loads the three tables of the resource folder beside this test program
// (the folder the installed program uses); false when it is missing.
bool load_shipped_resources();

// The private home folder the test program runs with.
std::string home_folder();

// Types `text` with real key presses into the window that has the focus.
void type_text(const std::string& text);

// Moves the real cursor onto the middle of `w` and clicks it.
void click(const wxWindow* w);

// Puts the real cursor inside the top-level window of `w`, near its top-left
// corner: without a window manager the X server sends the keys to the window
// under the cursor.
void pointer_into(const wxWindow* w);

// Gives `w` the keyboard focus with the cursor over its top-level window, so
// that the X server sends it the keys that follow; true when it has it.
bool focus(wxWindow* w);

// Polls every 20 ms for a shown top-level window that `match` accepts (while
// another piece of code runs a modal loop), calls `act` with it once, and
// stops.
class window_watch {
public:
    using matcher = std::function<bool(wxWindow*)>;
    window_watch(matcher match, std::function<void(wxWindow*)> act);
    ~window_watch();
    window_watch(const window_watch&) = delete;
    window_watch& operator=(const window_watch&) = delete;
    bool acted() const { return acted_; }

private:
    matcher match_;
    std::function<void(wxWindow*)> act_;
    wxTimer timer_;
    bool acted_ = false;
};

}  // namespace dialogs_test
