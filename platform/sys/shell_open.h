// Opens a web address in the user's browser through the desktop's opener
// ("xdg-open"), the way the shell's "open" verb does on the original desktop.
// Stateless; any thread may call. Failures are silent: nothing is shown and
// nothing is waited for beyond the start of the opener.
#pragma once
#include <string>

namespace platform {

// Starts "xdg-open" with `target` as its one argument (never through a
// shell, so the text cannot become a command). The opener runs detached
// from this process: it is started by a short-lived intermediate child that
// is reaped here, so no child process is left behind and nothing waits for
// the browser. Its standard streams are /dev/null.
// Returns true when the opener was started; false when the target is empty,
// starts with '-' (it would be read as an option), contains a NUL, or
// "xdg-open" is not on the PATH or could not be started.
bool shell_open(const std::string& target);

// The program that shell_open runs, looked up on the PATH; empty when none.
std::string find_opener();

}  // namespace platform
