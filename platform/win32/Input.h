#pragma once
// Injecting pointer and key events into the desktop, as if the local user
// had used the mouse and keyboard.
//
// The calls go to one injector. The desktop's injector uses XTest on an X11
// display; on a Wayland desktop the keyboard and pointer that the desktop's
// remote-desktop portal granted with its screen (DesktopShare.h), positions
// in the shared stream's pixels; without them, or without a display, it
// refuses every event with a log line. Tests install a recording injector
// instead.
//
// Positions are the pixels of the screen the injector places them on
// (QnInputScreenSize): the X screen, or the stream the portal shares.
#include "Types.h"

#include <mutex>
#include <vector>

constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;
constexpr DWORD WHEEL_DELTA = 120;

constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

constexpr BYTE VK_BACK = 8;
constexpr BYTE VK_TAB = 9;
constexpr BYTE VK_RETURN = 13;
constexpr BYTE VK_CAPITAL = 20;
constexpr BYTE VK_ESCAPE = 27;
constexpr BYTE VK_PRIOR = 33;
constexpr BYTE VK_NEXT = 34;
constexpr BYTE VK_END = 35;
constexpr BYTE VK_HOME = 36;
constexpr BYTE VK_LEFT = 37;
constexpr BYTE VK_UP = 38;
constexpr BYTE VK_RIGHT = 39;
constexpr BYTE VK_DOWN = 40;
constexpr BYTE VK_DELETE = 46;
constexpr BYTE VK_LWIN = 91;
constexpr BYTE VK_ADD = 107;
constexpr BYTE VK_SUBTRACT = 109;
constexpr BYTE VK_LSHIFT = 160;
constexpr BYTE VK_RSHIFT = 161;
constexpr BYTE VK_LCONTROL = 162;
constexpr BYTE VK_RCONTROL = 163;
constexpr BYTE VK_LMENU = 164;
constexpr BYTE VK_RMENU = 165;
constexpr BYTE VK_SHIFT = 16;
constexpr BYTE VK_CONTROL = 17;
constexpr BYTE VK_MENU = 18;

BOOL SetCursorPos(int x, int y);
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extraInfo);
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);

// One injected event, as the calls above give it.
struct QnInputEvent {
    enum class Kind { CursorPos, Mouse, Key };
    Kind kind = Kind::CursorPos;
    int x = 0; // CursorPos: position; Mouse: dx, dy
    int y = 0;
    DWORD flags = 0; // MOUSEEVENTF_ / KEYEVENTF_
    DWORD data = 0;  // wheel data
    BYTE vk = 0;

    bool operator==(const QnInputEvent &) const = default;
};

class IInputInjector {
public:
    virtual ~IInputInjector() = default;
    // False when the event could not be injected.
    virtual bool Inject(const QnInputEvent &event) = 0;
    // The size of the screen positions are placed on; false when unknown.
    virtual bool ScreenSize(int &, int &) { return false; }
};

// Keeps every event, for tests; thread-safe. Its screen has no size until
// one is set.
class QnRecordingInjector : public IInputInjector {
public:
    bool Inject(const QnInputEvent &event) override;
    bool ScreenSize(int &width, int &height) override;
    std::vector<QnInputEvent> Events() const;
    void Clear();
    void SetScreenSize(int width, int height);

private:
    mutable std::mutex m_mutex;
    std::vector<QnInputEvent> m_events;
    int m_width = 0;
    int m_height = 0;
};

// Installs the injector the calls go to (null: the desktop's). The object
// must outlive its installation.
void QnSetInputInjector(IInputInjector *injector);

// The size of the screen the injector places positions on: the X screen on
// an X11 display, the stream the desktop's portal shares on a Wayland
// desktop. False when it is not known (no display, nothing shared).
bool QnInputScreenSize(int &width, int &height);

// Convenience constructors for expectations.
QnInputEvent QnCursorEvent(int x, int y);
QnInputEvent QnMouseEvent(DWORD flags, int dx = 0, int dy = 0, DWORD data = 0);
QnInputEvent QnKeyEvent(BYTE vk, bool down);
