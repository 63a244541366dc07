// Turns the termination signals (SIGTERM, SIGINT, SIGHUP) into a request to
// close the main window, so a session manager, a terminal's Ctrl+C or `kill`
// end the program through its normal quit sequence. The handler only sets a
// flag; the main window's 20 ms pump takes it on the UI thread.
// install() once, from main, before any thread starts; take() on the UI
// thread.
#pragma once

class close_signal {
public:
    close_signal() = delete;

    // A second signal that arrives before the first was taken, or any signal
    // after restore_default(), ends the process the signal's default way: a
    // program that no longer answers can still be stopped.
    static void install();
    // True once per received signal (the flag is cleared).
    static bool take();
    // The window has gone: nobody takes the flag any more.
    static void restore_default();
};
