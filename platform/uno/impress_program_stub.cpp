// Built when the LibreOffice SDK was not found: the presentation program
// never starts, so the slide-show control reports itself unavailable.
#include "platform/uno/impress_program.h"

#include <unistd.h>

namespace platform {

namespace {

// Each operation that needs a running program throws, either through fail() or, for create, with a
// reason that names the missing LibreOffice support. A caller therefore never gets an open
// presentation from this class.
class missing_program final : public present::presentation_program {
public:
    void create() override {
        throw present::automation_error("The presentation program was not found",
                                        "LessonMate was built without LibreOffice support");
    }
    bool alive() override { return false; }
    void activate() override { fail(); }
    void hide_windows() override { fail(); }
    std::unique_ptr<present::presentation> open(const std::string&, const present::open_options&) override { fail(); }
    // quit and abort have nothing to end, so they return quietly and let a caller's cleanup run
    // the same way with or without UNO support.
    void quit() override {}
    void abort() override {}

private:
    [[noreturn]] static void fail() {
        throw present::automation_error("The presentation program has not been created", "");
    }
};

}  // namespace

std::unique_ptr<present::presentation_program> make_impress_program(impress_options) {
    return std::make_unique<missing_program>();
}

bool impress_supported() {
    return false;
}

// Copies every entry of environ unchanged, in order, without the locale adjustment.
std::vector<std::string> office_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

std::string default_office_program() {
    return "";
}

}  // namespace platform
