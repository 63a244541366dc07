// Brings wxWidgets and GTK up for a process that has no wxApp main of its own
// (test programs, tools), and pumps the event loop outside a modal run.
// One gui_session per process, made and ended on the UI (main) thread.
#pragma once
#include <chrono>
#include <functional>

namespace platform::wx {

class gui_session {
public:
    gui_session();   // initialises wx once; ok() tells whether a display was found
    ~gui_session();  // ends wx; every window must be gone by then
    gui_session(const gui_session&) = delete;
    gui_session& operator=(const gui_session&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Handles pending window events until `done` is true or the time is up;
// returns `done()`.
bool pump_events_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// Handles window events for the given time.
void pump_events_for(std::chrono::milliseconds duration);

}  // namespace platform::wx
