#pragma once
// An X server of a test's own as a user's hands reach it (Xlib and XTest):
// windows found by their titles, keys and clicks sent as the keyboard and
// the mouse send them. Its macros (None, Status, ...) keep a source that
// includes it out of the other sources' unity batch.
#include "Harness.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

class Desk {
public:
    explicit Desk(const std::string &display)
        : m_display(XOpenDisplay(display.c_str())), m_before(XSetErrorHandler(IgnoreError))
    {}
    ~Desk()
    {
        if (m_display)
            XCloseDisplay(m_display);
        XSetErrorHandler(m_before);
    }
    Desk(const Desk &) = delete;
    Desk &operator=(const Desk &) = delete;

    bool Open() const { return m_display != nullptr; }

    // The shown top-level windows of that title, bottom first.
    std::vector<Window> FindAll(const std::string &title) const
    {
        Window root = DefaultRootWindow(m_display), parent = None, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> found;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable &&
                Title(children[i]) == title)
                found.push_back(children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }

    // The shown top-level window of that title; None while there is none.
    Window Find(const std::string &title) const
    {
        const std::vector<Window> all = FindAll(title);
        return all.empty() ? None : all.front();
    }

    // Where the window is on the screen, and its size.
    std::string Geometry(Window window) const
    {
        XWindowAttributes a{};
        int x = 0, y = 0;
        Window child = None;
        if (!XGetWindowAttributes(m_display, window, &a) || a.map_state != IsViewable ||
            !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return "not shown";
        return std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(x) + "+" +
               std::to_string(y);
    }

    // Return pressed and let go in the window, which takes the keyboard's
    // focus first (a window manager would give it).
    void PressReturn(Window window) const
    {
        XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
        const KeyCode key = XKeysymToKeycode(m_display, XK_Return);
        XTestFakeKeyEvent(m_display, key, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, False, CurrentTime);
        XSync(m_display, False);
    }

    Window WaitFor(const std::string &title) const
    {
        Window found = None;
        testsupport::WaitUntil([&] { return (found = Find(title)) != None; }, kStart, {.poll = kPoll});
        return found;
    }

    // The only window inside `parent` once it is shown there (an icon docked
    // in a notification area); None when none came.
    Window WaitForOnlyChild(Window parent) const
    {
        Window found = None;
        testsupport::WaitUntil(
            [&] {
                Window root = None, up = None, *children = nullptr;
                unsigned count = 0;
                XWindowAttributes a{};
                if (parent != None && XQueryTree(m_display, parent, &root, &up, &children, &count) && count == 1 &&
                    XGetWindowAttributes(m_display, children[0], &a) && a.map_state == IsViewable)
                    found = children[0];
                if (children)
                    XFree(children);
                return found != None;
            },
            kStart, {.poll = kPoll});
        return found;
    }

    // Presses and lets go of `button` at (x, y) of the window.
    void Click(Window window, int x, int y, unsigned button = 1) const
    {
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
    }

    // Clicks until `taken` holds: a click that comes before the window is
    // ready for it is lost. False when it never held.
    bool ClickUntil(Window window, int x, int y, const std::function<bool()> &taken, unsigned button = 1) const
    {
        const auto end = std::chrono::steady_clock::now() + kStart;
        do {
            Click(window, x, y, button);
            if (testsupport::WaitUntil(taken, 2s, {.poll = kPoll}))
                return true;
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

private:
    // A window that went between two looks at it is no fault; Xlib's own
    // handler would end the test's process and leave the program running.
    static int IgnoreError(Display *, XErrorEvent *) { return 0; }

    std::string Title(Window window) const
    {
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_display, window, name, 0, 256, False, utf8, &type, &format, &items, &after, &data) ==
                Success &&
            data) {
            title.assign(reinterpret_cast<const char *>(data), items);
            XFree(data);
        } else if (char *plain = nullptr; XFetchName(m_display, window, &plain) && plain) {
            title = plain;
            XFree(plain);
        }
        return title;
    }

    Display *m_display;
    XErrorHandler m_before;
};

} // namespace e2e
