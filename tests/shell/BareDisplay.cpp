#include "BareDisplay.h"

#include "tests/support/XServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bare {

const OwnDisplay &UseOwnDisplay()
{
    static const OwnDisplay own = [] {
        // Kept to the process's end: Qt holds its connection as long, and a
        // server gone under it ends the process. Held by a static, so that the
        // leak checker sees it kept, not lost.
        static auto *const server = new testsupport::XServer("1920x1080x24");
        OwnDisplay d{server->Display(), server->Failure()};
        if (!d.name.empty()) {
            ::setenv("DISPLAY", d.name.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        }
        return d;
    }();
    return own;
}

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

Desk::Desk(const std::string &display) : m_display(XOpenDisplay(display.c_str()))
{
    XSetErrorHandler(IgnoreError);
}

Desk::~Desk()
{
    if (m_display)
        XCloseDisplay(X(m_display));
}

void Desk::Key(const char *keysym) const
{
    const KeyCode code = XKeysymToKeycode(X(m_display), XStringToKeysym(keysym));
    XTestFakeKeyEvent(X(m_display), code, True, CurrentTime);
    XTestFakeKeyEvent(X(m_display), code, False, CurrentTime);
    XSync(X(m_display), False);
}

unsigned long Desk::Focus() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(X(m_display), &focus, &revert);
    return focus;
}

unsigned long Desk::Root() const
{
    return DefaultRootWindow(X(m_display));
}

void Desk::MovePointer(int x, int y) const
{
    XTestFakeMotionEvent(X(m_display), -1, x, y, CurrentTime);
    XSync(X(m_display), False);
}

unsigned long Desk::KeptWith(unsigned long window) const
{
    Window over = 0;
    if (!XGetTransientForHint(X(m_display), window, &over))
        return 0;
    return over;
}

bool Desk::LiesOver(unsigned long upper, unsigned long lower) const
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(X(m_display), DefaultRootWindow(X(m_display)), &root, &parent, &children, &count))
        return false;
    // Bottom first.
    const std::vector<Window> stack(children, children + count);
    XFree(children);
    const auto u = std::find(stack.begin(), stack.end(), upper);
    const auto l = std::find(stack.begin(), stack.end(), lower);
    return u != stack.end() && l != stack.end() && u > l;
}

} // namespace bare
