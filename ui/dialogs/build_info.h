// The product version and build date shown by the About box. The version is
// the project's own (CMake PROJECT_VERSION, compiled in); the date is the
// compiler's date text of this library's build.
// Pure functions; any thread.
#pragma once
#include <string>
#include <string_view>

// The product version, e.g. "1.0.0".
std::string product_version();

// The compiler's build-date text ("Mmm dd yyyy", day padded with a blank).
std::string build_date_text();

// Turns a compiler date text such as "Jan 23 2017" into "01/23/2017"
// (month/day/year, "%02d/%02d/%04d"). An unknown month word gives month 00;
// a text that cannot be read gives zeros in the parts it lacks.
std::wstring format_build_date(std::string_view compiler_date);

// format_build_date(build_date_text()).
std::wstring format_build_date();
