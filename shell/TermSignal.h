#pragma once
// SIGTERM, which a desktop session sends its programs when it ends, ends the
// program as the tray's Exit and the exit message do: sessions torn down,
// the broker's and the world's sockets removed. A second SIGTERM while that
// runs ends it at once.

// Main thread, before the windows are made. A signal that comes before the
// main window exists is kept until it does.
void InstallTermSignal();
