#include "present/slide_show_control.h"

#include "tools/string_tool.h"

#include <cstdio>
#include <future>
#include <utility>

namespace present {

namespace {

constexpr const char* error_line = "PowerPoint throws the error: %s\n";
constexpr const char* description_line = "Description: %s\n";
constexpr const char* unavailable_line = "slide show: no slide control: %s (%s)\n";
constexpr const char* program_ended_line = "slide show: the presentation program ended, slide control is unavailable\n";
constexpr const char* program_restart_line = "slide show: the presentation program ended, starting it again\n";

// The reasons the window shows, in a teacher's words.
constexpr const char* reason_not_started = "the presentation program could not be started";
constexpr const char* reason_ended_twice = "the presentation program stopped twice within a minute";

// How often the idle automation thread looks whether the program still runs.
constexpr auto alive_check_interval = std::chrono::milliseconds(500);

}  // namespace

void print_automation_error(const automation_error& error) {
    std::printf(error_line, error.text().c_str());
    std::printf(description_line, error.description().c_str());
    std::fflush(stdout);
}

std::string open_failure_reason(const automation_error& error) {
    switch (error.why()) {
        case open_failure::missing:
            return "the file is not there (moved, renamed or deleted?)";
        case open_failure::unreadable:
            return "you are not allowed to read the file";
        case open_failure::damaged:
            return "the file is damaged or in a format that cannot be read";
        case open_failure::password:
            return "the file is protected by a password";
        case open_failure::not_presentation:
            return "the file is not a presentation";
        case open_failure::no_answer:
            return "the presentation program took too long to open it";
        case open_failure::other:
            break;
    }
    return "the presentation program could not open it";
}

slide_show_control::slide_show_control(std::unique_ptr<presentation_program> program) : program_(std::move(program)) {}

slide_show_control::~slide_show_control() {
    quit();
}

void slide_show_control::start() {
    {
        std::lock_guard lock(mutex_);
        if (worker_.joinable() || stopping_) return;
        state_ = state::starting;
        // Creation goes first; what was asked before start() follows it.
        tasks_.emplace_front([this] { create_program(); });
        worker_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void slide_show_control::open_and_show(const std::wstring& path) {
    post([this, path] { open_task(path); });
}

void slide_show_control::next_slide() {
    post([this] { turn_task(true); });
}

void slide_show_control::previous_slide() {
    post([this] { turn_task(false); });
}

void slide_show_control::quit(std::chrono::milliseconds grace) {
    bool was_starting = false;
    {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) {
            stopping_ = true;
            return;
        }
        if (!stopping_) {
            stopping_ = true;
            // Pages still waiting to be turned no longer matter.
            tasks_.clear();
            tasks_.emplace_back([this] {
                showing_.reset();
                presentation_.reset();
                if (program_) program_->quit();
            });
        }
        was_starting = state_ == state::starting;
    }
    wake_.notify_all();
    // A start nobody waits for any more is cut short rather than waited out.
    if (was_starting && program_) program_->abort();
    {
        std::unique_lock lock(mutex_);
        if (!finished_.wait_for(lock, grace, [this] { return worker_done_; })) {
            lock.unlock();
            // The program stopped answering: ending it makes the blocked call
            // on the automation thread return with an error.
            if (program_) program_->abort();
        }
    }
    worker_.join();
}

void slide_show_control::set_reporter(reporter to) {
    std::lock_guard lock(mutex_);
    reporter_ = std::move(to);
}

void slide_show_control::report(slide_report r) {
    reporter to;
    {
        std::lock_guard lock(mutex_);
        to = reporter_;
    }
    if (to) to(r);
}

show_status slide_show_control::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

slide_show_control::state slide_show_control::current_state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::optional<int> slide_show_control::current_slide(std::chrono::milliseconds timeout) {
    auto answer = std::make_shared<std::promise<std::optional<int>>>();
    auto result = answer->get_future();
    post([this, answer] {
        std::optional<int> slide;
        // check_alive() forgets the show of an office that died (and may
        // start a new one): the show is looked at after it.
        if (check_alive() && showing_) {
            try {
                slide = showing_->show_view()->current_slide();
            } catch (const automation_error&) {
            }
        }
        answer->set_value(slide);
    });
    if (result.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    try {
        return result.get();
    } catch (const std::future_error&) {  // dropped by quit()
        return std::nullopt;
    }
}

void slide_show_control::post(task work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks_.push_back(std::move(work));
    }
    wake_.notify_all();
}

void slide_show_control::run() {
    for (;;) {
        task work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, alive_check_interval, [this] { return !tasks_.empty() || stopping_; });
            if (tasks_.empty()) {
                if (stopping_) break;
                lock.unlock();
                // The show may also move by the teacher's own keys, or end.
                refresh_status();
                continue;
            }
            work = std::move(tasks_.front());
            tasks_.pop_front();
        }
        work();
    }
    {
        std::lock_guard lock(mutex_);
        worker_done_ = true;
    }
    finished_.notify_all();
}

bool slide_show_control::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void slide_show_control::set_state(state s) {
    std::lock_guard lock(mutex_);
    state_ = s;
}

void slide_show_control::create_program() {
    if (!program_) {
        set_state(state::unavailable);
        return;
    }
    try {
        program_->create();
        set_state(state::ready);
        report({slide_report::kind::ready, {}, {}});
    } catch (const automation_error& e) {
        // A start cut short by quit() is no news.
        const bool news = !stopping();
        if (news) {
            std::printf(unavailable_line, e.text().c_str(), e.description().c_str());
            std::fflush(stdout);
        }
        // Whatever the failed start left behind is ended.
        program_->quit();
        set_state(state::unavailable);
        if (news) report({slide_report::kind::unavailable, {}, reason_not_started});
    }
}

void slide_show_control::refresh_status() {
    show_status seen;
    // check_alive() also notices an office that died while nothing was
    // shown; it forgets the show of a dead office, so the show is looked at
    // after it.
    if (check_alive() && showing_) {
        try {
            auto view = showing_->show_view();
            seen.slide = view->current_slide() + 1;
            seen.count = view->slide_count();
            seen.running = true;
        } catch (const automation_error&) {
            seen = {};  // the show ended (Esc on the show, or its last slide passed)
        }
    }
    std::lock_guard lock(mutex_);
    status_ = seen;
}

bool slide_show_control::check_alive() {
    if (current_state() != state::ready) return false;
    if (program_->alive()) return true;
    // Its shows went with it; any file may be opened again.
    showing_.reset();
    presentation_.reset();
    current_path_.clear();
    const auto now = std::chrono::steady_clock::now();
    const bool again = last_end_ && now - *last_end_ < restart_window;
    last_end_ = now;
    if (!again) {
        // A crash in the middle of a lesson: started again once, quietly.
        std::fputs(program_restart_line, stdout);
        std::fflush(stdout);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
            state_ = state::starting;
        }
        create_program();
        return current_state() == state::ready;
    }
    std::fputs(program_ended_line, stdout);
    std::fflush(stdout);
    set_state(state::unavailable);
    program_->quit();
    report({slide_report::kind::unavailable, {}, reason_ended_twice});
    return false;
}

void slide_show_control::open_task(const std::wstring& path) {
    if (!check_alive() || path == current_path_) return;
    report({slide_report::kind::opening, path, {}});
    try {
        program_->activate();
        try {
            program_->hide_windows();
        } catch (const automation_error&) {
            // Hiding the program's own windows is a nicety; its failure does
            // not stop the show.
        }
        presentation_ = program_->open(string_tool::wstring_to_utf8(path), open_options{});
        presentation_->run_show(true);
        // The show whose pages turn from now on; taking its view checks that
        // the program shows it.
        presentation_->show_view();
        showing_ = presentation_;
        current_path_ = path;
        report({slide_report::kind::opened, path, {}});
    } catch (const automation_error& e) {
        print_automation_error(e);
        report({slide_report::kind::open_failed, path, open_failure_reason(e)});
    }
    refresh_status();
}

void slide_show_control::turn_task(bool forward) {
    // A restarted office has no show: check_alive() forgot it.
    if (current_path_.empty() || !check_alive() || !showing_) return;
    try {
        auto view = showing_->show_view();
        if (forward) {
            view->next();
        } else {
            view->previous();
        }
    } catch (const automation_error& e) {
        print_automation_error(e);
    }
    refresh_status();
}

}  // namespace present
