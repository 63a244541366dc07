// The program's own scheduling priority and the one the programs it starts
// get. The window raises its priority so a busy PC does not make the video
// stutter; a helper program (the office) must not inherit that: it runs at
// the priority the program itself was started with.
// raise_priority() once, on the UI thread at start, before other threads
// (Linux keeps the nice value per thread; threads made later inherit it);
// normal_priority() from any thread.
#pragma once

namespace platform {

// Sets the calling thread's nice value to `nice`, remembering the value it
// had. False when the system refused (no right to raise it); the program
// then runs as it is.
bool raise_priority(int nice);

// The nice value before raise_priority(), or the current one when it was
// never called.
int normal_priority();

}  // namespace platform
