// The per-user folders of the desktop: LessonMate's data folder and the
// user's Documents folder from the XDG user directories.
// Stateless; any thread may call.
#pragma once
#include <string>

namespace platform {

// "$XDG_DATA_HOME/LessonMate/" (default "~/.local/share/LessonMate/"),
// always ending in '/'. Does not create the folder.
std::string data_folder();

// The XDG Documents folder (XDG_DOCUMENTS_DIR from user-dirs.dirs, or
// "~/Documents" when it is not configured), without a trailing '/'.
std::string documents_folder();

// The home folder: $HOME, else the password database entry.
std::string home_folder();

}  // namespace platform
