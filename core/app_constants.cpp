/*
 * Gives the string members of app_default and app_object their values; as namespace-scope
 * definitions they are built during static initialisation, in no fixed order relative to other
 * files' initialisers.
 */
#include "core/app_constants.h"

std::string app_default::global_app_major_version = "2.0";
std::string app_default::global_app_minor_version = "17";
std::string app_default::global_app_name = "BcstBasicWin";
std::string app_default::global_app_paltform = "win";
std::wstring app_default::global_app_title = L"Boothcast-Basic";
std::string app_default::global_device_type = "BcstBasicWin";
std::wstring app_default::global_talkinfo_filename = L"BOOTHLIVE_ON_MIC.mp3";
std::string app_default::global_user_agent = "BcstBasicWin";

const std::wstring app_object::playlist_load_mutex = L"load_playlist";
