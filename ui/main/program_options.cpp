/*
 * Turns the argument list into a program_options value in one pass. Parsing stops at the first
 * problem, with its message in error and whatever fields were filled before it. A port value is
 * checked before it is stored, and a repeated port option replaces the earlier value. An empty
 * argument and a lone "-" both count as unknown arguments.
 */
#include "ui/main/program_options.h"

#include <cstdlib>

namespace {

constexpr const char* kPortOption = "--command-port";
constexpr const char* kWebPortOption = "--web-port";

// The five-digit cap runs before atoi, so the number can never overflow int. "65536" passes the
// length check but fails the range check. "007" passes, and it is stored as the text "007".
bool valid_port(const std::string& text) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return std::atoi(text.c_str()) <= 65535;
}

}  // namespace

program_options program_options::parse(const std::vector<std::string>& args) {
    program_options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // These are reset for each argument, so the checks below only validate the option read in
        // this step.
        std::optional<std::string> port;
        std::optional<std::string> web_port;
        if (a == "--help" || a == "-h") {
            o.show_help = true;
        } else if (a == "--version") {
            o.show_version = true;
        } else if (a == kPortOption) {
            if (i + 1 >= args.size()) {
                o.error = std::string(kPortOption) + " needs a port number";
                return o;
            }
            port = args[++i];
        } else if (a.rfind(std::string(kPortOption) + "=", 0) == 0) {
            port = a.substr(std::string(kPortOption).size() + 1);
        } else if (a == kWebPortOption) {
            if (i + 1 >= args.size()) {
                o.error = std::string(kWebPortOption) + " needs a port number";
                return o;
            }
            web_port = args[++i];
        } else if (a.rfind(std::string(kWebPortOption) + "=", 0) == 0) {
            web_port = a.substr(std::string(kWebPortOption).size() + 1);
        } else if (a == "--" || (!a.empty() && a[0] != '-')) {
            // After "--" the one remaining argument is the presentation, even
            // when it starts with '-'.
            const bool rest = a == "--";
            // A trailing "--" with nothing after it is accepted and ends parsing with no
            // presentation.
            if (rest && i + 1 == args.size()) break;
            // After "--", exactly one argument must follow. For {"--", "a"}, i + 2 equals the
            // size, so "a" becomes the presentation. For {"--", "a", "b"}, the sizes differ and
            // this is an error. A second plain argument is also an error once a presentation is
            // set.
            if (!o.presentation.empty() || (rest && i + 2 != args.size())) {
                o.error = "more than one presentation given";
                return o;
            }
            // Taking args[++i] leaves i on the last argument, so the loop ends after this step.
            o.presentation = rest ? args[++i] : a;
        } else {
            o.error = "unknown argument: " + a;
            return o;
        }
        if (port) {
            if (!valid_port(*port)) {
                o.error = "not a port number: " + *port;
                return o;
            }
            o.command_port = *port;
        }
        if (web_port) {
            if (!valid_port(*web_port)) {
                o.error = "not a port number: " + *web_port;
                return o;
            }
            o.web_port = *web_port;
        }
    }
    return o;
}

// The defaults named here are text only: parse leaves an option unset when it is not given.
std::string program_options::usage(const std::string& program) {
    return "Usage: " + program +
           " [--command-port PORT] [--web-port PORT] [--help] [--version] [PRESENTATION]\n"
           "Shows the LessonMate window: the PC's LAN address and the pairing code that a\n"
           "phone scans to connect. A PRESENTATION file (.ppt, .pptx, .odp) is shown as a\n"
           "slide show as soon as the office is ready, as if opened with the window's button.\n"
           "  --command-port PORT  TCP port of the phone's commands (default 1234; 0 picks a free one)\n"
           "  --web-port PORT      TCP port of the web remote's page (default 8321; 0 turns it off)\n"
           "  --help               this text\n"
           "  --version            the program's version\n";
}
