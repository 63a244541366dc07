// The presentation program of this desktop: LibreOffice Impress, driven
// through its UNO API. LessonMate starts its own office process with a
// private user profile and a private pipe, so an office the teacher has open
// neither blocks it nor is disturbed, and quitting ends only that process.
// Built as a stub that always fails to start when the LibreOffice SDK was
// not found. The returned program follows presentation_program's threading.
#pragma once
#include "present/presentation_program.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct impress_options {
    // The office program; empty: "soffice.bin" of the LibreOffice whose SDK
    // this build used.
    std::string office_program;
    // The private user profile folder; empty: data_folder() + "office-profile/".
    std::string profile_folder;
    // How long the office may take to answer after it was started.
    std::chrono::milliseconds start_timeout = std::chrono::seconds(60);
    // After a step changed the slide, the show's next step waits this long:
    // the show drops a step that arrives while it still enters the slide.
    std::chrono::milliseconds slide_entry_time = std::chrono::milliseconds(200);
};

std::unique_ptr<present::presentation_program> make_impress_program(impress_options options = {});

// False when this build has no UNO support (the SDK was not found).
bool impress_supported();

// The environment the office is started with: this process's, with a UTF-8
// character type when the locale's is not (file names are UTF-8 whatever
// the locale). "NAME=value" each.
std::vector<std::string> office_environment();

// The start program used when impress_options::office_program is empty;
// "" without UNO support.
std::string default_office_program();

}  // namespace platform
