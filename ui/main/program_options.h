// The program's command line: an optional TCP port for the phone's command
// connection (instead of the built-in 1234), --help and --version.
// Parsed once by main before anything else runs; plain values.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct program_options {
  std::optional<std::string> command_port;  // decimal, 0-65535
  bool show_help = false;
  bool show_version = false;
  std::string error;  // empty when the command line was understood

  // Reads the arguments after the program name: "--command-port N",
  // "--command-port=N", "--help" / "-h", "--version".
  static program_options parse(const std::vector<std::string>& args);
  static std::string usage(const std::string& program);
};
