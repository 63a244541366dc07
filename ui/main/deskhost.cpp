#include "ui/main/deskhost.h"

#include <cstdio>
#include <memory>

#include <wx/log.h>

#include "core/app_instance.h"
#include "core/message_adapter.h"
#include "platform/sys/process_priority.h"
#include "platform/uno/impress_program.h"
#include "present/slide_show_control.h"
#include "tools/string_tool.h"
#include "ui/main/close_signal.h"
#include "ui/main/dlg_boothcast.h"
#include "ui/main/resource_folder.h"
#include "ui/main/single_instance.h"
#include "ui/main/video_surface.h"
#include "ui/toolkit/app_color.h"
#include "ui/toolkit/resource_table.h"

bool deskhost::OnInit() {
    // A busy classroom PC should not make the window or the video stutter;
    // without the right to raise the priority the program runs as it is.
    // The office it starts runs at the priority the program started with.
    platform::raise_priority(kHighPriorityNice);

    if (!wxApp::OnInit()) return false;
    SetAppName("lessonmate");
    SetAppDisplayName("LessonMate");
    // Toolkit errors go to standard error, never into a modal box.
    std::unique_ptr<wxLog> previous(wxLog::SetActiveTarget(new wxLogStderr));

    resource_table::get_instance().init(find_resource_folder(executable_folder()));
    app_color::read_system_colors();

    boothcast_parts parts;
    parts.close_requested = &close_signal::take;
    parts.make_video_player = [](wxWindow* surface) { return std::make_unique<video_surface>(surface); };
    parts.make_slide_show = [this] {
        auto slides = std::make_unique<present::slide_show_control>(platform::make_impress_program());
        // Calls made before start() wait for the office, in order: the path
        // given on the command line opens as soon as it is ready, as if chosen
        // with button 1040.
        if (!first_presentation_.empty()) slides->open_and_show(first_presentation_);
        return slides;
    };
    auto window = std::make_unique<DlgBoothcast>(std::move(parts));
    SetTopWindow(window.get());
    // A later start's presentation opens here as if chosen with button 1040.
    // The listener thread only queues the call; the window takes it on the UI
    // thread.
    if (instance_) {
        instance_->set_receiver([w = window.get()](const std::string& presentation) {
            w->CallAfter([w, path = string_tool::UTF8ToUnicode(presentation)] { w->take_later_start(path); });
        });
    }
    window->do_modal(nullptr);
    close_signal::restore_default();
    // No request may reach the window from here on (its pending calls go
    // with it).
    if (instance_) instance_->set_receiver(nullptr);

    // The window has ended (the core's "quit UI"). Nothing may reach the
    // window or the adapter any more: waiting message-box requests are let go,
    // then the core's worker and the command listener are stopped, then the
    // window goes (its destructor stops the player's and the pairing code's
    // threads), and last the adapter.
    window->stop_requests();
    app_instance::get_instance()->stop_threads();
    SetTopWindow(nullptr);
    window.reset();
    message_adapter::release_instance();
    return false;
}

void deskhost::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                               const wxChar* msg) {
    std::fprintf(stderr, "%s(%d): check \"%s\" failed in %s(): %s\n", wxString(file).utf8_str().data(), line,
                 wxString(cond).utf8_str().data(), wxString(func).utf8_str().data(),
                 msg ? wxString(msg).utf8_str().data() : "");
}
