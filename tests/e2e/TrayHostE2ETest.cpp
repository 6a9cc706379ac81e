// qntrayhost, the notification area of scripts/run's and the tour's display,
// on an X server of the test's own: icons dock from the right end, and the
// place an icon leaves (its program ended or took it back) is the next one's,
// so a program that restarts keeps its place.
#include "Harness.h"

#include <X11/Xlib.h>

namespace e2e {
namespace {

class E2ETrayHost : public ProgramTest {};

TEST_F(E2ETrayHost, AnIconTakesThePlaceAnotherIconLeft)
{
    const XServer x;
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    Process host(folder, "qntrayhost", {}, LogFile("tray.log"), {{"DISPLAY", x.Display()}});
    ASSERT_TRUE(host.WaitForLog("ready\n", kStart)) << host.Log();
    Display *d = XOpenDisplay(x.Display().c_str());
    ASSERT_NE(d, nullptr);
    const Window root = DefaultRootWindow(d);
    const Window area = XGetSelectionOwner(d, XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False));
    ASSERT_NE(area, static_cast<Window>(None));
    XWindowAttributes areaAttributes{};
    XGetWindowAttributes(d, area, &areaAttributes);
    const int areaWidth = areaAttributes.width;

    // An icon asks to be docked as a program's tray icon does.
    const auto dock = [&] {
        const Window icon = XCreateSimpleWindow(d, root, 0, 0, 24, 24, 0, 0, 0);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = area;
        ev.xclient.message_type = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = CurrentTime;
        ev.xclient.data.l[1] = 0; // request dock
        ev.xclient.data.l[2] = static_cast<long>(icon);
        XSendEvent(d, area, False, NoEventMask, &ev);
        XSync(d, False);
        return icon;
    };
    // Its place in the area, counted in icons from the right end; -1 while
    // it is not in the area.
    const auto place = [&](Window icon) {
        Window r = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, icon, &r, &parent, &children, &count))
            return -1;
        if (children)
            XFree(children);
        XWindowAttributes a{};
        if (parent != area || !XGetWindowAttributes(d, icon, &a) || a.width <= 0)
            return -1;
        return (areaWidth - a.x) / a.width - 1;
    };
    const auto placedAt = [&](Window icon, int wanted) {
        return testsupport::WaitUntil([&] { return place(icon) == wanted; }, kStart);
    };

    const Window first = dock();
    ASSERT_TRUE(placedAt(first, 0)) << place(first);
    const Window second = dock();
    ASSERT_TRUE(placedAt(second, 1)) << place(second);

    // Its program ended: the icon's window is gone.
    XDestroyWindow(d, first);
    XSync(d, False);
    const Window again = dock();
    EXPECT_TRUE(placedAt(again, 0)) << place(again);

    // A program that takes its icon back out of the area frees its place too.
    XReparentWindow(d, second, root, 0, 0);
    XSync(d, False);
    const Window third = dock();
    EXPECT_TRUE(placedAt(third, 1)) << place(third);
    const Window fourth = dock();
    EXPECT_TRUE(placedAt(fourth, 2)) << place(fourth);
    XCloseDisplay(d);
}

} // namespace
} // namespace e2e
