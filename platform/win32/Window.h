#pragma once
// Window handles and window messages.
//
// Every form and the tray icon own an HWND. PostMessageA is thread-safe, keeps
// order and delivers on the main thread; SendMessageA is synchronous. The GUI
// event loop installs a waker that makes the main thread call
// DispatchPostedMessages() soon after something was posted.
#include "Types.h"

#include <functional>

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_WTSSESSION_CHANGE = 0x02B1;
constexpr UINT WM_USER = 0x0400;

// Receives the messages of one window; implemented by the class library's forms.
class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual LRESULT HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// Creates the handle of a window living in this process. Main thread only.
HWND CreateWindowHandle(IMessageTarget *target, const char *title = "");
// Messages still queued for a destroyed handle are dropped.
void DestroyWindowHandle(HWND hWnd);
BOOL IsWindow(HWND hWnd);

// The title is what FindWindowA (here and from other processes) matches.
BOOL SetWindowTextA(HWND hWnd, const char *title);
int GetWindowTextA(HWND hWnd, char *buffer, int size);

// Finds a top-level window by exact title: this process first, then other
// processes of the same user through the broker. The class name is ignored.
HWND FindWindowA(const char *className, const char *title);

// FALSE (ERROR_INVALID_WINDOW_HANDLE) for a destroyed or unknown handle.
// A window of another process is posted to through the broker.
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// From a worker thread the call waits until the main thread ran the handler;
// it returns 0 when the window is destroyed first, and at once for a window
// of another process (nothing is sent there).
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Main-thread side of the queue. The waker is called from any thread after
// each post (also from inside DispatchPostedMessages when messages are left
// over); it must only schedule a call, never dispatch itself.
// DispatchPostedMessages delivers what was queued when it started, in order;
// an exception from a handler leaves the rest queued and propagates.
void SetMessageWaker(std::function<void()> waker);
void DispatchPostedMessages();
void MarkMainThread();
bool IsMainThread();
