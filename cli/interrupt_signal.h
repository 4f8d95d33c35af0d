#pragma once
// Ctrl-C (SIGINT) and SIGTERM ask the conversion to stop. The handler only
// sets a flag; the main loop sees it between main-thread calls. A second
// signal ends the program at once (the default action comes back).
void InstallInterruptHandler();
bool InterruptRequested();
// The signal that asked to stop, 0 when none.
int InterruptSignal();
