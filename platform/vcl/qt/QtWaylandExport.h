#pragma once
// A native Wayland window as other programs refer to it: the handle the
// compositor exports it under (xdg-foreign), which the desktop's portal takes
// for the parent of its dialog.
#include <chrono>
#include <string>

class QWindow;
struct wl_display;
struct wl_event_queue;

namespace vclqt {

// The handle of `window`, a shown top-level window on Qt's Wayland platform;
// "" where the compositor offers no exporter, the window is not one it can
// export, or the compositor does not answer in time (said once in the log).
// The export lasts until the window is hidden or goes, and is asked anew
// after; each window has its own.
std::string WaylandExportedHandle(QWindow *window);

// Until the compositor has answered everything asked on `queue` so far: its
// events dispatched, the other queues left to their owners. False at
// `deadline` or when the connection fails.
bool WaylandRoundTrip(wl_display *display, wl_event_queue *queue, std::chrono::steady_clock::time_point deadline);

} // namespace vclqt
