#include "platform/wx/gui_session.h"

#include <cstdlib>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

namespace platform::wx {

gui_session::gui_session() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    // No accessibility bus and no dconf on a test display: both only warn.
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GSETTINGS_BACKEND", "memory", 0);
    static char arg0[] = "lessonmate";
    static char* argv[] = {arg0, nullptr};
    int argc = 1;
    // wx deletes the application object itself in wxEntryCleanup.
    wxApp::SetInstance(new wxApp);
    ok_ = wxEntryStart(argc, argv);
    if (!ok_) return;
    // Errors go to standard error, never into a modal box.
    // The previous target (normally none yet) is ours to delete; the new one
    // is deleted by wx at clean-up.
    std::unique_ptr<wxLog> previous(wxLog::SetActiveTarget(new wxLogStderr));
    wxTheApp->SetExitOnFrameDelete(false);
}

gui_session::~gui_session() {
    if (!ok_) return;
    pump_events_for(std::chrono::milliseconds(20));
    wxEntryCleanup();
}

bool pump_events_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxGUIEventLoop> own;
    std::unique_ptr<wxEventLoopActivator> activate;
    if (!active) {
        own = std::make_unique<wxGUIEventLoop>();
        activate = std::make_unique<wxEventLoopActivator>(own.get());
        active = own.get();
    }
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        while (active->Pending()) active->Dispatch();
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void pump_events_for(std::chrono::milliseconds duration) {
    pump_events_until([] { return false; }, duration);
}

}  // namespace platform::wx
