/*
 * The constructor covers the default screen with one input window and waits until the server
 * reports it mapped. Nothing listens in the background after that: events queue on the connection
 * until Presses() or Moves() drains them through Read(), which fills both lists at once.
 */
#include "tests/display/XScreenWatch.h"

#include "tests/support/WaitUntil.h"

#include <X11/Xlib.h>

#include <chrono>

namespace displaytest {

namespace {

::Display *X(void *display)
{
    return static_cast<::Display *>(display);
}

} // namespace

XScreenWatch::XScreenWatch(const std::string &display) : m_display(XOpenDisplay(display.c_str()))
{
    if (!m_display) {
        m_failure = "the display " + display + " cannot be opened";
        return;
    }
    ::Display *d = X(m_display);
    const int screen = DefaultScreen(d);
    m_width = DisplayWidth(d, screen);
    m_height = DisplayHeight(d, screen);
    XSetWindowAttributes a{};
    // Keeps a window manager from placing, resizing or framing the window.
    a.override_redirect = True;
    // StructureNotifyMask brings the MapNotify that the wait below needs to end early.
    a.event_mask = ButtonPressMask | PointerMotionMask | StructureNotifyMask;
    m_window =
        XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height),
                      0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(d, m_window);
    XFlush(d);
    bool mapped = false;
    testsupport::WaitUntil(
        [&] {
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                // Other events taken here are dropped, so a press before the constructor returns
                // may go unrecorded.
                if (e.type == MapNotify && e.xmap.window == m_window)
                    mapped = true;
            }
            return mapped;
        },
        std::chrono::seconds(30));
    if (!mapped)
        m_failure = "the watching window never showed on " + display;
}

XScreenWatch::~XScreenWatch()
{
    if (m_display)
        XCloseDisplay(X(m_display));
}

void XScreenWatch::Read()
{
    if (!m_display)
        return;
    ::Display *d = X(m_display);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        // Root coordinates, counted from the screen's corner; the wheel is left out, as it comes
        // as buttons 4 and 5.
        if (e.type == ButtonPress && e.xbutton.button == Button1)
            m_presses.emplace_back(e.xbutton.x_root, e.xbutton.y_root);
        else if (e.type == MotionNotify)
            m_moves.emplace_back(e.xmotion.x_root, e.xmotion.y_root);
    }
}

const std::vector<XScreenWatch::Point> &XScreenWatch::Presses()
{
    Read();
    return m_presses;
}

const std::vector<XScreenWatch::Point> &XScreenWatch::Moves()
{
    Read();
    return m_moves;
}

} // namespace displaytest
