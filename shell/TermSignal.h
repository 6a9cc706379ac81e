#pragma once
// SIGTERM (a desktop session that ends), SIGINT (Ctrl-C) and SIGHUP (its
// terminal gone) end the program as the tray's Exit and the exit message do:
// sessions torn down, stores written, the broker's and the world's sockets
// removed. A second SIGTERM or SIGINT while that runs ends it at once. A
// signal ignored when the program starts (nohup) stays ignored.

#include "platform/win32/Types.h"

// Main thread, before the windows are made. A signal that comes before the
// main window exists is kept until it does, or until a box of the start-up
// stands in for it.
void InstallTermSignal();

// Main thread. While a box of the start-up waits for its answer, `window`
// takes the exit message in the main window's place (null when it goes):
// the signal ends the program then as that message does.
void SetTermSignalStandIn(HWND window);

// Any thread: one of the signals came since the installation. A second start
// that looks for the running instance, with no window to end yet, ends on it.
bool TermSignalCame();
