/*
 * Each query asks the server afresh over the one connection, so two calls can see different
 * states; without a connection they answer 0, an empty list or false.
 */
#include "tests/display/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace displaytest {

namespace {

::Display *X(void *display)
{
    return static_cast<::Display *>(display);
}

// A window that went between two looks at it is no fault of the test's.
int IgnoreError(::Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

XWindows::XWindows(const std::string &display) : m_display(XOpenDisplay(display.c_str()))
{
    // The handler holds for the whole process, not just this connection; Xlib's default one would
    // end the program on a BadWindow error.
    XSetErrorHandler(IgnoreError);
}

XWindows::~XWindows()
{
    if (m_display)
        XCloseDisplay(X(m_display));
}

unsigned long XWindows::KeptWith(unsigned long window) const
{
    Window over = 0;
    if (!m_display || !XGetTransientForHint(X(m_display), window, &over))
        return 0;
    return over;
}

std::vector<unsigned long> XWindows::Stacking() const
{
    std::vector<unsigned long> out;
    if (!m_display)
        return out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(X(m_display), DefaultRootWindow(X(m_display)), &root, &parent, &children, &count)) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

bool XWindows::LiesOver(unsigned long upper, unsigned long lower) const
{
    const std::vector<unsigned long> stack = Stacking();
    const auto u = std::find(stack.begin(), stack.end(), upper);
    const auto l = std::find(stack.begin(), stack.end(), lower);
    // Both positions come from one list, bottom first: with {5, 9, 7}, 7 lies over 5 as 2 > 0. A
    // window missing from it gives false.
    return u != stack.end() && l != stack.end() && u > l;
}

} // namespace displaytest
