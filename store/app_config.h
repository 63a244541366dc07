// Loading of the optional INI configuration file into the process-wide
// settings (core/app_settings.h). The core instance calls load_app_config()
// once while it is constructed, on that thread, before any other thread runs;
// the loader is the only writer of the settings it feeds.
#pragma once
#include <string>

// File name of the configuration, appended to the per-user data folder.
inline constexpr const char* app_config_file_name = "/boothcast-basic.cfg";

// The configuration file's path: the per-user data folder of
// filesystem_tool::get_airvane_datapath (created when missing) plus
// app_config_file_name; empty when there is no data folder.
std::string app_config_path();

// Reads the configuration file at app_config_path() (-1 when that is empty);
// see the overload.
int load_app_config();

// Reads the configuration file at `path` and applies it to the settings.
// Returns 0 when the file was read and applied, -1 when it could not be
// opened (nothing applied), or the number of the first line the parser
// rejected (a malformed line, or a section/key pair this program does not
// know); then nothing at all is applied and every setting keeps its value.
int load_app_config(const std::string& path);
