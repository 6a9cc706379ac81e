#pragma once
// The screen, and keyboard and pointer, of a Wayland desktop. There no
// program reads the screen or injects input by itself: the desktop's portal
// (org.freedesktop.portal.ScreenCast, and RemoteDesktop for keyboard and
// pointer) asks its user in a dialog of its own and hands over a PipeWire
// stream of the screen. An X11 desktop needs none of this (XTest, ximagesrc).
//
// One portal session per process at a time: from the first ask until
// QnEndDesktopShare. It lives on a thread of its own; no call here waits for
// the desktop's answer, which comes when the user answers the dialog, however
// long it stays open.
#include "Types.h"

#include <cstdint>
#include <functional>
#include <string>

// A Wayland desktop: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland" (a
// program on the desktop's X server, XWayland, sees only its own windows).
bool QnWaylandDesktop();

enum class QnShareState : int {
    None = 0,     // nothing asked, or the session ended here
    Asking = 1,   // the portal was asked; its dialog may be open
    Shared = 2,   // the user shares the screen
    Refused = 3,  // the user refused in the desktop's dialog
    NoPortal = 4, // the desktop has no screen-cast portal (or no session bus)
    Failed = 5,   // the portal failed the request
    Ended = 6,    // the desktop stopped a sharing that ran
    NotSent = 7,  // shared, but this computer cannot send the picture
};

// A state after which the portal session tells nothing more: the next ask
// starts a new one.
inline bool QnShareStateFinal(QnShareState s)
{
    return s == QnShareState::Refused || s == QnShareState::NoPortal || s == QnShareState::Failed ||
           s == QnShareState::Ended;
}

// What the desktop answered.
struct QnShareAnswer {
    QnShareState state = QnShareState::None;
    bool pointer = false;  // pointer granted: input can come back
    bool keyboard = false; // keyboard granted
    uint32_t node = 0;     // the screen's PipeWire stream
    int width = 0;         // its size in the desktop's pixels, 0 when not told
    int height = 0;
    // A new connection to the PipeWire remote that carries the stream, for
    // the one who asked (who closes it); -1 without one.
    int fd = -1;
    std::string why; // what the portal or the bus said, for the log
};

using QnShareAnswered = std::function<void(QnShareAnswer &answer)>;

// Asks the desktop for its screen: a new portal session unless one shares
// the screen already or waits for its dialog, which is kept. Keyboard and
// pointer are asked for too (one dialog) when a watching window wants input
// and the desktop offers them, else the screen alone. `cursor`: the pointer
// drawn into the picture. Returns at once; `answered` runs on the session's
// thread once the desktop answered (at once for a screen shared already),
// with a connection of its own to the stream, unless the session ended first.
void QnAskDesktopShare(bool cursor, QnShareAnswered answered);

// Posts `msg` (wParam: the QnShareState, lParam: 1 when input can come back)
// to the window each time the session's state changes, until the session
// ends. `input`: the window's session takes input back, so the next portal
// session asks for keyboard and pointer too. A window watching already
// keeps one registration.
BOOL QnWatchDesktopShare(HWND hWnd, UINT msg, BOOL input);

// How a window of this process is named to the desktop's portal, as the
// window its dialog is kept with ("x11:<hex id>" for a window on an X
// server, "wayland:<handle>" for one the Wayland compositor exports; "" where
// the platform gives it no name). Told by the class library, asked on the
// main thread when a window starts watching: the portal's requests carry the
// name of the window that watches last.
void QnSetPortalWindowNamer(std::function<std::string(HWND)> namer);

// What became of a shared screen here: the picture `sent`, or not, with
// `why`. Told to the watching windows, so a screen shared but not sent is
// never said to be sent; nothing changes unless the screen is shared.
void QnDesktopShareSending(bool sent, const std::string &why);

// The session's last answer (without a connection).
QnShareAnswer QnDesktopShareState();

// Ends the portal session: a dialog still open is closed, a screen shared
// is no longer shared, the watching windows are forgotten, and no answer
// runs after it returns. Returns within about a second whatever the desktop
// does. Nothing happens without a session.
void QnEndDesktopShare();

// Input into the shared session, in the order given; false when the desktop
// did not grant the device (or nothing is shared), with the reason in `why`.
// Positions are the shared stream's pixels; buttons Linux input codes
// (0x110 left, 0x111 right); scroll steps positive down or right; keys X
// keysyms.
struct QnDesktopInput {
    enum class Kind { MoveTo, MoveBy, Button, Scroll, Key };
    Kind kind = Kind::MoveTo;
    double x = 0; // MoveTo: position; MoveBy: motion
    double y = 0;
    int code = 0;         // Button: the button; Scroll: 0 vertical, 1 horizontal; Key: the keysym
    int steps = 0;        // Scroll
    bool pressed = false; // Button, Key
};
bool QnDesktopShareInput(const QnDesktopInput &input, std::string &why);
