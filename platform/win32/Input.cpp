/*
 * Turns Win32-style pointer and key calls into input on a Linux desktop. SetCursorPos, mouse_event
 * and keybd_event pack their arguments into a QnInputEvent and hand it to whatever Injector()
 * returns: the object installed through QnSetInputInjector, or else a DesktopInjector made on
 * first use. DesktopInjector chooses between portal and X11 anew on each call, and both ways
 * translate virtual keys with KeySymOf. Its mutex is taken in the two public methods and guards
 * the X connection and the last refusal reason, so the private helpers rely on the lock being held
 * and must not take it again.
 */
#include "Input.h"

#include "Debug.h"
#include "DesktopShare.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Digits and letters are mapped by offset, as both runs are contiguous on either side: '7' gives
// XK_0 + 7, and 'C' gives XK_a + 2, which is XK_c. Letters yield the lower-case keysym because
// Shift arrives as a key event of its own. Both callers treat NoSymbol as a refusal.
KeySym KeySymOf(BYTE vk)
{
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    switch (vk) {
    case VK_BACK: return XK_BackSpace;
    case VK_TAB: return XK_Tab;
    case VK_RETURN: return XK_Return;
    case VK_CAPITAL: return XK_Caps_Lock;
    case VK_ESCAPE: return XK_Escape;
    case VK_PRIOR: return XK_Page_Up;
    case VK_NEXT: return XK_Page_Down;
    case VK_END: return XK_End;
    case VK_HOME: return XK_Home;
    case VK_LEFT: return XK_Left;
    case VK_UP: return XK_Up;
    case VK_RIGHT: return XK_Right;
    case VK_DOWN: return XK_Down;
    case VK_DELETE: return XK_Delete;
    case VK_LWIN: return XK_Super_L;
    case VK_ADD: return XK_KP_Add;
    case VK_SUBTRACT: return XK_KP_Subtract;
    // The side-neutral codes for Control, Shift and Alt share the left key's keysym, so a neutral
    // press can be released by either the neutral or the left code.
    case VK_CONTROL:
    case VK_LCONTROL: return XK_Control_L;
    case VK_RCONTROL: return XK_Control_R;
    case VK_SHIFT:
    case VK_LSHIFT: return XK_Shift_L;
    case VK_RSHIFT: return XK_Shift_R;
    case VK_MENU:
    case VK_LMENU: return XK_Alt_L;
    case VK_RMENU: return XK_Alt_R;
    // The keys from here on have no VK_ constant in Input.h, so they are matched by number.
    case 186: return XK_semicolon;
    case 187: return XK_equal;
    case 188: return XK_comma;
    case 189: return XK_minus;
    case 190: return XK_period;
    case 191: return XK_slash;
    case 219: return XK_bracketleft;
    case 220: return XK_backslash;
    case 221: return XK_bracketright;
    default: return NoSymbol;
    }
}

// Linux input codes of the pointer's buttons.
constexpr int kButtonLeft = 0x110;
constexpr int kButtonRight = 0x111;

// The desktop's injector: XTest on an X11 display; on a Wayland desktop the
// keyboard and pointer its remote-desktop portal granted the session that
// shares its screen; refused otherwise, one log line per reason.
class DesktopInjector : public IInputInjector {
public:
    bool Inject(const QnInputEvent &event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Tested before Open(), so on a Wayland desktop no X connection is made here even if
        // DISPLAY is set.
        if (QnWaylandDesktop())
            return Portal(event);
        Display *display = Open();
        if (!display)
            return false;
        bool ok = true;
        switch (event.kind) {
        // Screen -1 means the screen the pointer is on at that moment.
        case QnInputEvent::Kind::CursorPos: XTestFakeMotionEvent(display, -1, event.x, event.y, CurrentTime); break;
        case QnInputEvent::Kind::Mouse: ok = Mouse(display, event); break;
        case QnInputEvent::Kind::Key: {
            const KeySym sym = KeySymOf(event.vk);
            // A keysym can be known and still sit on no key of the current layout;
            // XKeysymToKeycode then returns 0, which is handled like an unmapped virtual key.
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
            if (!code) {
                NoKey(event.vk);
                return false;
            }
            XTestFakeKeyEvent(display, code, (event.flags & KEYEVENTF_KEYUP) ? False : True, CurrentTime);
            break;
        }
        }
        // Xlib only queues the XTest requests. Nothing here reads events or waits for a reply, so
        // without the flush the input could stay in the buffer until some later call.
        XFlush(display);
        return ok;
    }

    // Use width and height only when this returns true: the X11 branch writes them before it
    // checks them.
    bool ScreenSize(int &width, int &height) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (QnWaylandDesktop()) {
            // NotifyPointerMotionAbsolute places positions on the stream.
            const QnShareAnswer shared = QnDesktopShareState();
            // Without a running share there is no stream to place positions on, so the size counts
            // as unknown.
            if (shared.state != QnShareState::Shared || shared.width <= 0 || shared.height <= 0)
                return false;
            width = shared.width;
            height = shared.height;
            return true;
        }
        Display *display = Open();
        if (!display)
            return false;
        width = DisplayWidth(display, DefaultScreen(display));
        height = DisplayHeight(display, DefaultScreen(display));
        return width > 0 && height > 0;
    }

private:
    // Does not go through Refused(), so each unmapped key event writes its own line and the
    // remembered refusal reason stays as it was.
    static void NoKey(BYTE vk)
    {
        OutputDebugStringA(("[win32] no key for virtual key " + std::to_string(vk) + "\n").c_str());
    }

    // The event as the portal's notifications, in order.
    bool Portal(const QnInputEvent &event)
    {
        // One event can carry several flags, so it is first spread into a list: a move, then
        // button changes, then the wheel. With move, left down and left up all set, the click
        // lands at the new position.
        std::vector<QnDesktopInput> inputs;
        const auto button = [&inputs](int code, bool pressed) {
            QnDesktopInput in;
            in.kind = QnDesktopInput::Kind::Button;
            in.code = code;
            in.pressed = pressed;
            inputs.push_back(in);
        };
        switch (event.kind) {
        case QnInputEvent::Kind::CursorPos: {
            // No kind is set here, so this case depends on the default that QnDesktopInput gives
            // itself.
            QnDesktopInput in;
            in.x = event.x;
            in.y = event.y;
            inputs.push_back(in);
            break;
        }
        case QnInputEvent::Kind::Mouse: {
            if ((event.flags & MOUSEEVENTF_MOVE) && (event.x || event.y)) {
                QnDesktopInput in;
                in.kind = QnDesktopInput::Kind::MoveBy;
                in.x = event.x;
                in.y = event.y;
                inputs.push_back(in);
            }
            if (event.flags & MOUSEEVENTF_LEFTDOWN)
                button(kButtonLeft, true);
            if (event.flags & MOUSEEVENTF_LEFTUP)
                button(kButtonLeft, false);
            if (event.flags & MOUSEEVENTF_RIGHTDOWN)
                button(kButtonRight, true);
            if (event.flags & MOUSEEVENTF_RIGHTUP)
                button(kButtonRight, false);
            // Zero wheel data must be skipped, because the minimum of one click below would turn
            // it into a scroll. Data of 240 gives 2 clicks and steps of -2; data of -30 divides to
            // 0, is raised to 1 and gives steps of 1.
            if ((event.flags & MOUSEEVENTF_WHEEL) && event.data) {
                const int amount = static_cast<int>(event.data);
                const int clicks = std::max(1, std::abs(amount) / static_cast<int>(WHEEL_DELTA));
                QnDesktopInput in;
                in.kind = QnDesktopInput::Kind::Scroll;
                // A wheel turned away from the user scrolls up: steps upwards are negative.
                in.steps = amount > 0 ? -clicks : clicks;
                inputs.push_back(in);
            }
            break;
        }
        case QnInputEvent::Kind::Key: {
            const KeySym sym = KeySymOf(event.vk);
            if (sym == NoSymbol) {
                NoKey(event.vk);
                return false;
            }
            QnDesktopInput in;
            in.kind = QnDesktopInput::Kind::Key;
            // The portal path passes the keysym itself, whereas the X11 path has to look up a
            // keycode first.
            in.code = static_cast<int>(sym);
            in.pressed = !(event.flags & KEYEVENTF_KEYUP);
            inputs.push_back(in);
            break;
        }
        }
        // Stops at the first refusal. Inputs before it have already been handed over, so false
        // does not mean that nothing arrived.
        for (const QnDesktopInput &in : inputs) {
            std::string why;
            if (!QnDesktopShareInput(in, why)) {
                Refused(why);
                return false;
            }
        }
        // Forgetting the reason after a success lets the same refusal be logged again if it
        // returns later.
        m_refusedWhy.clear();
        return true;
    }

    // Sends the requests in the same order as Portal(). The result is true whatever the flags are,
    // since the requests are queued without waiting for an answer from the server.
    static bool Mouse(Display *display, const QnInputEvent &event)
    {
        if (event.flags & MOUSEEVENTF_MOVE)
            XTestFakeRelativeMotionEvent(display, event.x, event.y, CurrentTime);
        if (event.flags & MOUSEEVENTF_LEFTDOWN)
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
        if (event.flags & MOUSEEVENTF_LEFTUP)
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        if (event.flags & MOUSEEVENTF_RIGHTDOWN)
            XTestFakeButtonEvent(display, 3, True, CurrentTime);
        if (event.flags & MOUSEEVENTF_RIGHTUP)
            XTestFakeButtonEvent(display, 3, False, CurrentTime);
        if (event.flags & MOUSEEVENTF_WHEEL) {
            const int amount = static_cast<int>(event.data);
            // X has no wheel event: a notch is a press and release of button 4 (up) or 5 (down).
            // The unsigned data is read back as signed, so 0xFFFFFF88 is -120 and gives one click
            // of button 5.
            const unsigned button = amount > 0 ? 4 : 5;
            int clicks = std::abs(amount) / static_cast<int>(WHEEL_DELTA);
            // A turn smaller than WHEEL_DELTA still counts as one click: 60 / 120 is 0 and becomes
            // 1, while 360 gives 3. Zero data stays at 0 and sends nothing.
            if (clicks == 0 && amount != 0)
                clicks = 1;
            for (int i = 0; i < clicks; ++i) {
                XTestFakeButtonEvent(display, button, True, CurrentTime);
                XTestFakeButtonEvent(display, button, False, CurrentTime);
            }
        }
        return true;
    }

    // Connects on first need and then keeps the connection. A failure leaves m_display null, so
    // the next event tries again and a display that appears later is picked up.
    Display *Open()
    {
        if (m_display)
            return m_display;
        const char *x11 = std::getenv("DISPLAY");
        std::string why;
        if (!x11 || !*x11)
            why = "no display";
        else {
            int event = 0, error = 0, major = 0, minor = 0;
            m_display = XOpenDisplay(nullptr);
            if (!m_display)
                why = "the display cannot be opened";
            else if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
                // The pointer must go back to null as well, or the next call would return early
                // with a display that cannot take XTest requests.
                XCloseDisplay(m_display);
                m_display = nullptr;
                why = "the display has no XTest extension";
            }
        }
        if (!why.empty())
            Refused(why);
        return m_display;
    }

    // One line per reason, not one per event.
    void Refused(const std::string &why)
    {
        if (why == m_refusedWhy)
            return;
        m_refusedWhy = why;
        OutputDebugStringA(("[win32] input injection refused: " + why + "\n").c_str());
    }

    std::mutex m_mutex;
    Display *m_display = nullptr;
    std::string m_refusedWhy;
};

std::atomic<IInputInjector *> g_injector{nullptr};

// An installed injector wins on each call. The desktop's is constructed only when first needed,
// and the function-local static makes that happen once even if several threads arrive together.
IInputInjector &Injector()
{
    if (IInputInjector *injector = g_injector.load())
        return *injector;
    static DesktopInjector *desktop = new DesktopInjector; // lives to the end of the process
    return *desktop;
}

bool Inject(const QnInputEvent &event)
{
    return Injector().Inject(event);
}

} // namespace

BOOL SetCursorPos(int x, int y)
{
    return Inject(QnCursorEvent(x, y)) ? TRUE : FALSE;
}

// Offsets arrive as unsigned values; the casts restore the sign, so 0xFFFFFFFB becomes -5. There
// is no result to return, so a caller cannot see a refusal.
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR)
{
    Inject(QnMouseEvent(flags, static_cast<int>(dx), static_cast<int>(dy), data));
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, ULONG_PTR)
{
    QnInputEvent e;
    e.kind = QnInputEvent::Kind::Key;
    e.vk = virtualKey;
    // Only the key-up bit is kept, so a recorded event compares equal to one built by QnKeyEvent
    // whatever other flags the caller passed.
    e.flags = flags & KEYEVENTF_KEYUP;
    Inject(e);
}

bool QnRecordingInjector::Inject(const QnInputEvent &event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
    return true;
}

bool QnRecordingInjector::ScreenSize(int &width, int &height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_width <= 0 || m_height <= 0)
        return false;
    width = m_width;
    height = m_height;
    return true;
}

void QnRecordingInjector::SetScreenSize(int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_width = width;
    m_height = height;
}

// Returns a copy made under the lock, so events recorded afterwards do not change what the caller
// holds.
std::vector<QnInputEvent> QnRecordingInjector::Events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void QnRecordingInjector::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}

// The swap is atomic but does not wait: a call already under way on another thread may still be
// using the previous injector, which must stay alive until that call returns.
void QnSetInputInjector(IInputInjector *injector)
{
    g_injector.store(injector);
}

bool QnInputScreenSize(int &width, int &height)
{
    return Injector().ScreenSize(width, height);
}

QnInputEvent QnCursorEvent(int x, int y)
{
    QnInputEvent e;
    e.kind = QnInputEvent::Kind::CursorPos;
    e.x = x;
    e.y = y;
    return e;
}

// The offsets and data are stored even when the flags do not use them, and the event's comparison
// includes them, so an expectation has to match those too.
QnInputEvent QnMouseEvent(DWORD flags, int dx, int dy, DWORD data)
{
    QnInputEvent e;
    e.kind = QnInputEvent::Kind::Mouse;
    e.flags = flags;
    e.x = dx;
    e.y = dy;
    e.data = data;
    return e;
}

QnInputEvent QnKeyEvent(BYTE vk, bool down)
{
    QnInputEvent e;
    e.kind = QnInputEvent::Kind::Key;
    e.vk = vk;
    e.flags = down ? 0 : KEYEVENTF_KEYUP;
    return e;
}
