// The slide-show control: opens the presentation the teacher chose as a
// running slide show in the presentation program and turns its pages for the
// phone's "nextpage" and "lastpage". The main window owns one control and
// calls it on the UI thread; every call returns at once, because the program
// runs on the control's own automation thread, which alone touches it (the
// program takes seconds to start and may stop answering).
#pragma once
#include "present/presentation_program.h"
#include "present/slide_show.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace present {

// Prints the two lines of a failed program call to standard output.
void print_automation_error(const automation_error& error);

// Why open() failed, in words a teacher understands.
std::string open_failure_reason(const automation_error& error);

class slide_show_control final : public slide_show {
public:
    enum class state {
        not_started,  // start() not called yet
        starting,     // the program is being created
        ready,        // the program answers
        unavailable,  // creating it failed, or it ended twice within
                      // restart_window (crash): nothing acts
    };

    // A program that ends is started again once, quietly; ending again
    // within this time leaves slide control unavailable.
    static constexpr std::chrono::seconds restart_window{60};

    explicit slide_show_control(std::unique_ptr<presentation_program> program);
    // Quits the program when quit() was not called.
    ~slide_show_control();
    slide_show_control(const slide_show_control&) = delete;
    slide_show_control& operator=(const slide_show_control&) = delete;

    // Creates the program in the background; a failure makes the control
    // unavailable. Calls made before it is ready wait for it, in order.
    void start() override;
    // Opens the presentation at `path` read-only without a document window
    // and runs its slide show with animations. Ignored while unavailable and
    // when `path` equals the path opened last (exact comparison). A failure
    // prints the two error lines, reports open_failed with the reason and
    // leaves the last path as it was, so the same file may be chosen again.
    // Earlier shows stay running. A restarted program has no path opened
    // last.
    void open_and_show(const std::wstring& path) override;
    // One step forward / back in the show of the presentation opened last;
    // nothing before one was opened. A failure prints the two error lines.
    void next_slide() override;
    void previous_slide() override;
    // Asks the program to quit and waits for the automation thread; a
    // program that does not answer within `grace` is ended by force.
    void quit(std::chrono::milliseconds grace);
    void quit() override { quit(std::chrono::seconds(10)); }
    // Reports go to `to` from now on (unavailable and open_failed).
    void set_reporter(reporter to) override;

    show_status status() const override;

    state current_state() const;
    bool unavailable() const { return current_state() == state::unavailable; }
    // The zero-based slide the show of the last opened presentation shows,
    // after every call made before this one has been carried out; nullopt
    // when there is none or the answer did not come within `timeout`.
    std::optional<int> current_slide(std::chrono::milliseconds timeout);

private:
    using task = std::function<void()>;

    void post(task work);
    void run();
    void create_program();
    void open_task(const std::wstring& path);
    void turn_task(bool forward);
    bool check_alive();
    void refresh_status();
    bool stopping() const;
    void set_state(state s);
    void report(slide_report r);

    // Automation thread only (program_'s abort() excepted): the program,
    // the presentation opened last, the one whose show the pages turn (the
    // same unless running the last one's show failed) and its path.
    std::unique_ptr<presentation_program> program_;
    std::shared_ptr<presentation> presentation_;
    std::shared_ptr<presentation> showing_;
    std::wstring current_path_;
    // When the program was last found ended.
    std::optional<std::chrono::steady_clock::time_point> last_end_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<task> tasks_;
    state state_ = state::not_started;
    reporter reporter_;
    show_status status_;
    bool stopping_ = false;
    bool worker_done_ = false;
    std::thread worker_;
};

}  // namespace present
