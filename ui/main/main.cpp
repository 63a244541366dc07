// The program's entry: reads the command line, makes sure it is the only
// LessonMate of the session (a later start hands its presentation to the
// running one and ends), builds the core instance (which reads the
// configuration file), brings the window toolkit up and runs the application
// object's instance initialisation, which returns when the main window has
// ended. Exit status 0 after a normal end.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "core/app_instance.h"
#include "core/app_settings.h"
#include "remote/command_server.h"
#include "tools/string_tool.h"
#include "ui/dialogs/build_info.h"
#include "ui/main/close_signal.h"
#include "ui/main/deskhost.h"
#include "ui/main/program_options.h"
#include "ui/main/resource_folder.h"
#include "ui/main/single_instance.h"

wxIMPLEMENT_APP_NO_MAIN(deskhost);

namespace {

// The running one answers at once; a start that is itself still starting
// takes a few seconds before it listens.
constexpr auto kHandOverTimeout = std::chrono::seconds(30);
constexpr char kHandedOverLine[] = "LessonMate runs already: the request was handed to it\n";

}  // namespace

int main(int argc, char** argv) {
    // Log lines reach a pipe or a file as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const std::string program = argc > 0 ? argv[0] : "lessonmate";
    const program_options options = program_options::parse(std::vector<std::string>(argv + (argc > 0), argv + argc));
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), options.error.c_str(),
                     program_options::usage(program).c_str());
        return 2;
    }
    if (options.show_help) {
        std::printf("%s", program_options::usage(program).c_str());
        return 0;
    }
    if (options.show_version) {
        // The same version as the About box's, from the project's one version.
        std::printf("LessonMate %s\n", product_version().c_str());
        return 0;
    }

    // Absolute, so that choosing the same file with button 1040 later compares
    // equal, and so that a running LessonMate finds it from its own folder.
    std::string presentation = options.presentation;
    if (!presentation.empty()) {
        std::error_code ec;
        const auto path = std::filesystem::absolute(presentation, ec);
        if (!ec) presentation = path.string();
    }

    // One LessonMate per session: a second one would end the first one's
    // office (they share its profile) and could not take the phone's port.
    // So it hands its presentation over and ends before it touches anything.
    single_instance instance(single_instance::default_folder());
    switch (instance.claim_or_hand_over(presentation, kHandOverTimeout)) {
        case single_instance::outcome::first:
            break;
        case single_instance::outcome::handed_over:
            std::printf("%s", kHandedOverLine);
            return 0;
        case single_instance::outcome::failed:
            std::fprintf(stderr, "%s: LessonMate runs already but did not answer (%s)\n", program.c_str(),
                         instance.socket_path().c_str());
            return 1;
    }

    // A flood of connections from the network must not leave the office, the
    // video or the window without descriptors.
    raise_descriptor_limit();

    // Signals become a window close; set before any thread exists, so every
    // thread shares the handler.
    close_signal::install();

    // The core instance exists before the window: its construction reads the
    // configuration file. A port from the command line overrides the default.
    app_instance::get_instance();
    if (options.command_port) set_command_port(*options.command_port);
    if (options.web_port) set_web_port(*options.web_port);
    set_web_folder(find_resource_folder(executable_folder()) + "web/");

    // wxWidgets takes only the program name: the options above are ours.
    int wx_argc = 1;
    char arg0[] = "lessonmate";
    char* wx_argv[] = {arg0, nullptr};
    if (!wxEntryStart(wx_argc, wx_argv)) {
        std::fprintf(stderr, "%s: cannot open the display\n", program.c_str());
        return 1;
    }
    if (!presentation.empty()) wxGetApp().set_first_presentation(string_tool::UTF8ToUnicode(presentation));
    wxGetApp().set_single_instance(&instance);
    wxTheApp->CallOnInit();
    wxEntryCleanup();
    return 0;
}
