// The program's command line.
#include "ui/main/program_options.h"

#include <gtest/gtest.h>

namespace {

TEST(program_options, reads_the_port_and_the_switches_and_names_what_it_refuses) {
    // Each row gives the arguments and what parse must make of them. presentation and web_port
    // default to empty and absent, so most rows leave them out.
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> port;
        bool help;
        bool version;
        bool error;
        std::string presentation = "";
        std::optional<std::string> web_port = std::nullopt;
    } cases[] = {
        {{}, std::nullopt, false, false, false},
        {{"--command-port", "4321"}, "4321", false, false, false},
        {{"--command-port=0"}, "0", false, false, false},
        {{"--command-port=65535"}, "65535", false, false, false},
        {{"--help"}, std::nullopt, true, false, false},
        {{"-h"}, std::nullopt, true, false, false},
        {{"--version"}, std::nullopt, false, true, false},
        {{"--command-port"}, std::nullopt, false, false, true},
        {{"--command-port=65536"}, std::nullopt, false, false, true},
        {{"--command-port", "12ab"}, std::nullopt, false, false, true},
        {{"--command-port="}, std::nullopt, false, false, true},
        {{"--command-port", "-1"}, std::nullopt, false, false, true},
        {{"--fullscreen"}, std::nullopt, false, false, true},
        {{"lesson.pptx"}, std::nullopt, false, false, false, "lesson.pptx"},
        {{"--command-port", "4321", "/home/t/a b.odp"}, "4321", false, false, false, "/home/t/a b.odp"},
        {{"--", "-odd name.ppt"}, std::nullopt, false, false, false, "-odd name.ppt"},
        {{"--"}, std::nullopt, false, false, false, ""},
        {{"one.ppt", "two.ppt"}, std::nullopt, false, false, true},
        {{"one.ppt", "--", "two.ppt"}, std::nullopt, false, false, true},
        {{"--", "one.ppt", "two.ppt"}, std::nullopt, false, false, true},
        {{"--web-port", "9000"}, std::nullopt, false, false, false, "", "9000"},
        {{"--web-port=0", "--command-port=5"}, "5", false, false, false, "", "0"},
        {{"--web-port"}, std::nullopt, false, false, true},
        {{"--web-port=70000"}, std::nullopt, false, false, true},
        {{"--web-port", "x1"}, std::nullopt, false, false, true},
    };
    // Port values from 0 to 65535 are accepted as text. 65536, a missing or empty value, a minus
    // sign or letters are errors, and so is an unknown switch. After "--" the next argument is the
    // presentation even when it starts with a dash. A second presentation is an error wherever
    // "--" stands.
    for (const auto& c : cases) {
        // The rows have no names, so the trace names a failing row by its arguments.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto o = program_options::parse(c.args);
        // Streaming the error text shows which message a wrongly refused row got.
        EXPECT_EQ(!o.error.empty(), c.error) << o.error;
        // For refused arguments only the presence of an error is checked. The other fields are not
        // compared.
        if (c.error) continue;
        EXPECT_EQ(o.command_port, c.port);
        EXPECT_EQ(o.show_help, c.help);
        EXPECT_EQ(o.show_version, c.version);
        EXPECT_EQ(o.presentation, c.presentation);
        EXPECT_EQ(o.web_port, c.web_port);
    }
}

}  // namespace
