// The program's entry: reads the command line, builds the core instance
// (which reads the configuration file), brings the window toolkit up and runs
// the application object's instance initialisation, which returns when the
// main window has ended. Exit status 0 after a normal end.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "core/app_instance.h"
#include "core/app_settings.h"
#include "tools/string_tool.h"
#include "ui/main/close_signal.h"
#include "ui/main/deskhost.h"
#include "ui/main/program_options.h"
#include "ui/main/resource_folder.h"

wxIMPLEMENT_APP_NO_MAIN(deskhost);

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
    std::printf("LessonMate %s\n", LM_VERSION);
    return 0;
  }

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
  if (!options.presentation.empty()) {
    // Absolute, so that choosing the same file with button 1040 later
    // compares equal.
    std::error_code ec;
    const auto path = std::filesystem::absolute(options.presentation, ec);
    wxGetApp().set_first_presentation(string_tool::UTF8ToUnicode(ec ? options.presentation : path.string()));
  }
  wxTheApp->CallOnInit();
  wxEntryCleanup();
  return 0;
}
