#pragma once
// A notification area for an X display that has none (Xvfb): it owns the
// system-tray selection of the default screen and docks the icons that ask
// for it (the XEmbed tray protocol), so that programs on that display can go
// to the tray as on a desktop. Shared by `scripts/run`'s display and the
// benchmark's. Its window, at the bottom right of the screen, is named
// "Notification area"; the docked icons are its children.

namespace trayhost {

// Serves the display named by DISPLAY until its connection ends. Prints
// "ready" on standard output once it owns the selection. Returns 2 when the
// display cannot be opened, 1 when another notification area runs.
int Run();

} // namespace trayhost
