#include "tools/trayhost/TrayHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <string>

namespace trayhost {
namespace {

constexpr int kIconSize = 24;
constexpr int kSlots = 10;
constexpr int kAreaWidth = kSlots * kIconSize;
constexpr const char *kAreaName = "Notification area";
// A panel's grey, so that the area stands out from the bare screen.
constexpr unsigned long kPanelColour = 0x3c3c3c;

void SendXembed(Display *d, Window icon, long message, long detail, long data1, long data2)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = icon;
    ev.xclient.message_type = XInternAtom(d, "_XEMBED", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = message;
    ev.xclient.data.l[2] = detail;
    ev.xclient.data.l[3] = data1;
    ev.xclient.data.l[4] = data2;
    XSendEvent(d, icon, False, NoEventMask, &ev);
}

} // namespace

int Run()
{
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "trayhost: no display\n");
        return 2;
    }
    // Icons come and go while they are docked; an error about one that is
    // gone is no reason to stop.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    // Where a panel's tray would be: the screen's bottom right corner.
    const int x = DisplayWidth(d, screen) - kAreaWidth, y = DisplayHeight(d, screen) - kIconSize;
    const Window area =
        XCreateSimpleWindow(d, root, x > 0 ? x : 0, y > 0 ? y : 0, kAreaWidth, kIconSize, 0, 0, kPanelColour);
    // Named, so that a script can find it and picture the icons in it.
    XStoreName(d, area, kAreaName);
    const std::string selName = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom sel = XInternAtom(d, selName.c_str(), False);
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    long horizontal = 0;
    XChangeProperty(d, area, XInternAtom(d, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&horizontal), 1);
    XSelectInput(d, area, SubstructureNotifyMask);
    XMapWindow(d, area);
    if (XGetSelectionOwner(d, sel) != None) {
        std::fprintf(stderr, "trayhost: another notification area runs\n");
        return 1;
    }
    XSetSelectionOwner(d, sel, area, CurrentTime);
    if (XGetSelectionOwner(d, sel) != area) {
        std::fprintf(stderr, "trayhost: another notification area runs\n");
        return 1;
    }
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(d, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(sel);
    manager.xclient.data.l[2] = static_cast<long>(area);
    XSendEvent(d, root, False, StructureNotifyMask, &manager);
    XFlush(d);
    std::printf("ready\n");
    std::fflush(stdout);
    // The icon in each slot, slot 0 at the right end. A slot is free again
    // when its icon is destroyed or taken out of the area, so a program that
    // restarts gets the place its last run had.
    std::array<Window, kSlots> slots{};
    const auto slotOf = [&](Window w) {
        for (int i = 0; i < kSlots; ++i)
            if (slots[i] == w)
                return i;
        return -1;
    };
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == DestroyNotify || (ev.type == ReparentNotify && ev.xreparent.parent != area)) {
            const Window gone = ev.type == DestroyNotify ? ev.xdestroywindow.window : ev.xreparent.window;
            if (const int i = slotOf(gone); i >= 0)
                slots[i] = None;
            continue;
        }
        // Only docking is served: balloons and the rest of the protocol are
        // not needed for a program to live in the tray.
        if (ev.type != ClientMessage || ev.xclient.message_type != opcode || ev.xclient.data.l[1] != 0)
            continue;
        const Window icon = static_cast<Window>(ev.xclient.data.l[2]);
        int slot = slotOf(icon);
        if (slot < 0)
            slot = slotOf(None);
        // A full area puts further icons over the leftmost one.
        if (slot < 0)
            slot = kSlots - 1;
        slots[slot] = icon;
        XReparentWindow(d, icon, area, kAreaWidth - kIconSize * (slot + 1), 0);
        XResizeWindow(d, icon, kIconSize, kIconSize);
        SendXembed(d, icon, 0 /* embedded notify */, 0, static_cast<long>(area), 0);
        XMapWindow(d, icon);
        XFlush(d);
    }
}

} // namespace trayhost
