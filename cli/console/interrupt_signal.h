#pragma once
// Ctrl-C (SIGINT) and SIGTERM ask the conversion to stop. The handler only
// sets a flag; the main loop sees it between main-thread calls. A second
// signal ends the program at once (after the cleanup, when one is set).
void InstallInterruptHandler();
bool InterruptRequested();
// The signal that asked to stop, 0 when none.
int InterruptSignal();
// Runs in the signal handler before a second signal ends the program (it must
// be async-signal-safe, e.g. restoring the terminal); nullptr for none.
void SetInterruptCleanup(void (*cleanup)());
