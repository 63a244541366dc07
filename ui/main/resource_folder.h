// Where the resource folder (the three JSON tables and images/) of this
// installation lies: beside the executable ("<folder of the executable>/res/",
// the build tree and a portable copy), else the installed location relative
// to it ("<folder of the executable>/../share/lessonmate/res/").
// Stateless; any thread may call.
#pragma once
#include <string>

// The folder of the running executable (from /proc/self/exe); empty when it
// cannot be read.
std::string executable_folder();

// The resource folder for an executable in `exe_folder`, ending in '/': the
// first candidate that holds the string table, else the one beside the
// executable (the tables then report what they miss).
std::string find_resource_folder(const std::string& exe_folder);
