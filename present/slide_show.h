// What the main window asks of slide control: start the presentation
// program, open a chosen presentation as a running show, turn the show one
// step forward or back, and quit the program. slide_show_control is the real
// one; no_slide_show, the window's default, does nothing (the window then runs
// without slide control, as when no presentation program exists).
// The window owns one and calls it on the UI thread only; every call returns
// at once.
#pragma once
#include <functional>
#include <string>

namespace present {

// What slide control tells the window, in the order it happens: the
// presentation program became ready (also after a quiet restart), a
// presentation is being opened and is now shown, or a problem: a
// presentation that could not be opened, or slide control becoming
// unavailable. `reason` is in words a teacher understands ("the file is
// protected by a password").
struct slide_report {
    enum class kind {
        open_failed,  // `path` could not be opened
        unavailable,  // the presentation program cannot be used any more
        ready,        // the presentation program runs and takes presentations
        opening,      // `path` is being opened
        opened,       // `path` runs as a slide show
    };
    kind what = kind::open_failed;
    std::wstring path;
    std::string reason;
    // True for the two problems, which the window keeps and shows.
    bool problem() const { return what == kind::open_failed || what == kind::unavailable; }
};

// What a running show shows: its slide (1-based) and slide count; all zero
// and not running when no show runs or nothing is known.
struct show_status {
    bool running = false;
    int slide = 0;
    int count = 0;
    bool operator==(const show_status&) const = default;
};

class slide_show {
public:
    using reporter = std::function<void(const slide_report&)>;

    virtual ~slide_show() = default;

    // Called once by the window's construction. Must return at once: the
    // window's first paint waits for it, so a slow program start belongs on
    // a thread of the control's own.
    virtual void start() = 0;
    // Opens the presentation at `path` (chosen with button 1040) and runs its
    // slide show; the same path twice in a row opens it once.
    virtual void open_and_show(const std::wstring& path) = 0;
    // Message ids 1284 ("nextpage") and 1283 ("lastpage"): nothing before a
    // presentation was opened.
    virtual void next_slide() = 0;
    virtual void previous_slide() = 0;
    // The show of the presentation opened last as the control last saw it
    // (after each turn and about twice a second, so a change made on the show
    // itself, with the teacher's keyboard, shows too). Returns at once.
    virtual show_status status() const { return {}; }
    // Called once by the window's destruction: ask the program to quit and
    // stop whatever the control runs; nothing may be left running.
    virtual void quit() = 0;
    // Where reports go, set by the window before start(). Called on a
    // thread of the control's own, never after quit() returned.
    virtual void set_reporter(reporter) {}
};

class no_slide_show final : public slide_show {
public:
    void start() override {}
    void open_and_show(const std::wstring&) override {}
    void next_slide() override {}
    void previous_slide() override {}
    void quit() override {}
};

}  // namespace present
