// The presentation program that the slide-show control drives: an outside
// application (LibreOffice Impress by default, see platform/uno/) that opens a
// presentation read-only without a document window and runs its slide show.
// Owned by the slide-show control and called only on the control's automation
// thread, except abort(), which any thread may call.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace present {

// Why a presentation could not be opened, as far as the program can tell.
enum class open_failure {
    other,             // anything else (the error's own text says what)
    missing,           // no file at that path
    unreadable,        // the file may not be read
    damaged,           // the program could not make sense of the file
    password,          // the file is protected by a password
    not_presentation,  // the file is some other kind of document
    no_answer,         // the program did not finish loading it in time
};

// A failure reported by the presentation program: the text that names the
// failure (the system's message for the error), the program's description
// of it, empty when it gave none, and for open() why the file failed.
class automation_error : public std::runtime_error {
public:
    automation_error(std::string text, std::string description, open_failure why = open_failure::other)
        : std::runtime_error(text), text_(std::move(text)), description_(std::move(description)), why_(why) {}

    const std::string& text() const { return text_; }
    const std::string& description() const { return description_; }
    open_failure why() const { return why_; }

private:
    std::string text_;
    std::string description_;
    open_failure why_;
};

// The view of a running slide show, taken for one turn of a page.
class slide_show_view {
public:
    virtual ~slide_show_view() = default;

    // One step forward or back: the next animation step of the slide, else
    // the next slide. Throws automation_error.
    virtual void next() = 0;
    virtual void previous() = 0;
    // Zero-based index of the slide being shown. Throws automation_error.
    virtual int current_slide() = 0;
    // Number of slides of the show. Throws automation_error.
    virtual int slide_count() = 0;
};

// A presentation the program opened. Destroying it releases it; it stays
// open in the program, and so does its slide show.
class presentation {
public:
    virtual ~presentation() = default;

    // Starts the slide show full screen from the first slide and returns
    // once it runs. Throws automation_error.
    virtual void run_show(bool with_animation) = 0;
    // The view of the running show. Throws automation_error when the show
    // is not running (never started, or ended in the program).
    virtual std::unique_ptr<slide_show_view> show_view() = 0;
};

// The options of opening a presentation.
struct open_options {
    bool read_only = true;
    bool untitled = false;     // open as a new, unnamed copy
    bool with_window = false;  // give the presentation a document window
};

class presentation_program {
public:
    virtual ~presentation_program() = default;

    // Starts the program as an automation server and connects to it,
    // releasing a program held before. Blocks until the program answers or
    // fails. Throws automation_error.
    virtual void create() = 0;
    // False once the program has ended or its connection broke (crash).
    virtual bool alive() = 0;
    // Brings the program to the front. Throws automation_error.
    virtual void activate() = 0;
    // Hides the program's own windows (not the slide shows). Throws
    // automation_error.
    virtual void hide_windows() = 0;
    // Opens the presentation at `path` (a file name, UTF-8). Throws
    // automation_error, whose why() tells a file the program cannot open
    // (missing, damaged, protected by a password...) from other failures.
    virtual std::unique_ptr<presentation> open(const std::string& path, const open_options& options) = 0;
    // Asks the program to quit and makes sure it ended: nothing of it is
    // left running afterwards. Never throws; bounded in time.
    virtual void quit() = 0;
    // Any thread: ends the program at once and for good (create() or a call
    // blocked on a program that stopped answering then returns with an
    // error, and later create() calls fail).
    virtual void abort() = 0;
};

}  // namespace present
