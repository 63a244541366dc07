// The program's command line: an optional TCP port for the phone's command
// connection (instead of the built-in 1234), one for the web remote's page
// (instead of the built-in 8321), an optional presentation to
// open at start, --help and --version.
// Parsed once by main before anything else runs; plain values.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct program_options {
    std::optional<std::string> command_port;  // decimal, 0-65535
    std::optional<std::string> web_port;      // decimal, 0-65535; 0 turns the web remote off
    std::string presentation;                 // a file to show at start; empty: none
    bool show_help = false;
    bool show_version = false;
    std::string error;  // empty when the command line was understood

    // Reads the arguments after the program name: "--command-port N",
    // "--command-port=N", "--web-port N", "--web-port=N", "--help" / "-h",
    // "--version", and at most one
    // presentation file (any argument not starting with '-', or any after "--").
    static program_options parse(const std::vector<std::string>& args);
    static std::string usage(const std::string& program);
};
