// The program started with -s on a desktop whose window manager has no
// notification area (twm, on an X server of the test's own): the box says
// that the main window stays on the screen, and once it is answered the main
// window is there, not minimised where nothing on the screen shows it.
#include "Harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A managed window of the program: its id, title, whether it is mapped
// and what the window manager says of it (WM_STATE: 1 normal, 3 iconic).
struct Shown {
    Window id = 0;
    std::string title;
    bool viewable = false;
    long state = -1;
    int width = 0, height = 0;
};

// The main window's skin.
constexpr int kMainWidth = 400, kMainHeight = 162;
bool IsMain(const Shown &s)
{
    return s.width == kMainWidth && s.height == kMainHeight;
}

// Windows come and go while the tree is walked: an error about one that went
// is no failure of the test, and must not end it as Xlib's own handler does.
int NoteError(Display *, XErrorEvent *)
{
    return 0;
}

// Whether another client redirects the root window's children: a window
// manager runs. Read from the root's event masks, never by trying to take
// the redirect, which would make a manager starting meanwhile give up.
bool ManagerRuns(Display *d)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(d, DefaultRootWindow(d), &a) && (a.all_event_masks & SubstructureRedirectMask) != 0;
}

long WmState(Display *d, Window w)
{
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long state = -1;
    if (XGetWindowProperty(d, w, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 1)
        state = reinterpret_cast<long *>(data)[0];
    if (data)
        XFree(data);
    return state;
}

// The managed windows (those with WM_STATE) from the top of the stack down.
void Collect(Display *d, Window w, std::vector<Shown> &out)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return;
    for (unsigned i = count; i-- > 0;) {
        const Window c = children[i];
        const long state = WmState(d, c);
        if (state >= 0) {
            Shown s;
            s.id = c;
            s.state = state;
            char *name = nullptr;
            if (XFetchName(d, c, &name) && name) {
                s.title = name;
                XFree(name);
            }
            // WM_STATE is on the client's own window: its size is the program's.
            XWindowAttributes a{};
            s.viewable = XGetWindowAttributes(d, c, &a) && a.map_state == IsViewable;
            s.width = a.width;
            s.height = a.height;
            out.push_back(s);
        } else {
            Collect(d, c, out);
        }
    }
    if (children)
        XFree(children);
}

std::vector<Shown> ProgramWindows(Display *d)
{
    std::vector<Shown> all, ours;
    Collect(d, DefaultRootWindow(d), all);
    for (const Shown &s : all)
        if (s.title == kTitle)
            ours.push_back(s);
    return ours;
}

std::string Describe(const std::vector<Shown> &windows)
{
    std::ostringstream o;
    for (const Shown &s : windows)
        o << " 0x" << std::hex << s.id << std::dec << (s.viewable ? " viewable" : " not viewable") << " state "
          << s.state << " " << s.width << "x" << s.height << ";";
    return o.str();
}

class E2EWindowManager : public ProgramTest {};

TEST_F(E2EWindowManager, ASilentStartWithoutANotificationAreaLeavesTheMainWindowOnTheScreen)
{
    const XServer x;
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    const fs::path twm = "/usr/bin/twm";
    ASSERT_TRUE(fs::exists(twm)) << "scripts/setup installs twm";
    // Placed where it asks, without waiting for a click; fonts the server has.
    const std::string rc = (folder.Root() / "twmrc").string();
    std::ofstream(rc) << "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\nTitleFont \"fixed\"\n"
                         "ResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
    Process manager(folder, twm.string(), {"-f", rc}, LogFile("twm.log"), {{"DISPLAY", x.Display()}, {"LC_ALL", "C"}});
    Display *d = XOpenDisplay(x.Display().c_str());
    ASSERT_NE(d, nullptr);
    const XErrorHandler before = XSetErrorHandler(NoteError);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ManagerRuns(d); }, kStart)) << ReadFile(LogFile("twm.log"));

    folder.WriteScenario(HomeWorld().Text());
    Process program(folder, {"-s"}, LogFile("program.log"), {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
    // The main window and, over it, the box that says there is no notification area.
    std::vector<Shown> shown;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            shown = ProgramWindows(d);
            return shown.size() == 2 && std::count_if(shown.begin(), shown.end(), [](const Shown &w) {
                                            return w.viewable && w.state == NormalState && !IsMain(w);
                                        }) == 1;
        },
        kStart))
        << Describe(shown) << "\n"
        << program.Log();
    ASSERT_NE(program.Log().find("[QnUI] No notification area"), std::string::npos) << program.Log();

    // The box answered as the window manager's close does: the window that is
    // not the main window's size (the stack's order may put either on top).
    const Window box = std::find_if(shown.begin(), shown.end(), [](const Shown &w) { return !IsMain(w); })->id;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = box;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, box, False, NoEventMask, &close);
    XSync(d, False);

    const auto mainOnScreen = [&] {
        shown = ProgramWindows(d);
        bool boxGone = true, main = false;
        for (const Shown &s : shown) {
            if (s.id == box)
                boxGone = !s.viewable;
            else
                main = main || (s.viewable && s.state == NormalState);
        }
        return boxGone && main;
    };
    EXPECT_TRUE(testsupport::WaitUntil(mainOnScreen, kStart))
        << "the main window after the box:" << Describe(shown) << "\n"
        << program.Log();
    EXPECT_TRUE(program.Running()) << program.Log();
    XCloseDisplay(d);
    XSetErrorHandler(before);
    PostExit(program);
}

} // namespace
} // namespace e2e
