#pragma once
// Device-interface, power and session notifications. The simulated world
// raises them; windows of this process receive them as posted messages
// (WM_DEVICECHANGE, WM_POWERBROADCAST, WM_WTSSESSION_CHANGE).
#include "Errors.h"
#include "Types.h"
#include "Window.h"

// ---- device interfaces ----

using HDEVNOTIFY = void *;

constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;

constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x0;
constexpr DWORD DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 0x4;

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

// The filter and the record a notification points at. Our layout holds the
// interface name inline; a filter needs only the fields up to the class GUID
// (dbcc_size of at least 28, the usual 32 included).
struct DEV_BROADCAST_DEVICEINTERFACE_A {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    char dbcc_name[MAX_PATH];
};
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) == 28);

// recipient: a window of this process; flags: DEVICE_NOTIFY_WINDOW_HANDLE,
// optionally with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES (the class GUID is then
// ignored). Only device-interface filters are taken (ERROR_INVALID_DATA for
// other kinds, ERROR_INVALID_WINDOW_HANDLE for an unknown window).
HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);

// Posts WM_DEVICECHANGE (DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE) to
// every window registered for the class. lParam points at a
// DEV_BROADCAST_DEVICEINTERFACE_A in a ring of the 64 most recent records,
// which the receiver must not free; it stays valid until 64 further device
// changes have been raised, long after the handler ran. The name is cut to
// MAX_PATH - 1 bytes. Returns the number of windows posted to.
int QnRaiseDeviceChange(bool arrival, const GUID &classGuid, const char *interfaceName);

// ---- power ----

constexpr WPARAM PBT_APMSUSPEND = 4;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
constexpr WPARAM PBT_APMRESUMEAUTOMATIC = 18;

// Posts WM_POWERBROADCAST (event, 0) to every window of this process.
// Returns the number of windows posted to.
int QnRaisePowerBroadcast(WPARAM event);

// ---- sessions ----

constexpr DWORD NOTIFY_FOR_THIS_SESSION = 0;
constexpr DWORD NOTIFY_FOR_ALL_SESSIONS = 1;

constexpr WPARAM WTS_CONSOLE_CONNECT = 1;
constexpr WPARAM WTS_CONSOLE_DISCONNECT = 2;
constexpr WPARAM WTS_REMOTE_CONNECT = 3;
constexpr WPARAM WTS_REMOTE_DISCONNECT = 4;
constexpr WPARAM WTS_SESSION_LOGON = 5;
constexpr WPARAM WTS_SESSION_LOGOFF = 6;
constexpr WPARAM WTS_SESSION_LOCK = 7;
constexpr WPARAM WTS_SESSION_UNLOCK = 8;

// The user's processes share one session here, so both flags receive every
// change. Registering a window twice keeps one registration.
BOOL WTSRegisterSessionNotification(HWND hWnd, DWORD flags);
BOOL WTSUnRegisterSessionNotification(HWND hWnd);

// The session attached to the console, from the system provider (1 without
// one).
DWORD WTSGetActiveConsoleSessionId();

// Posts WM_WTSSESSION_CHANGE (code, session) to every registered window.
// Returns the number of windows posted to.
int QnRaiseSessionChange(WPARAM code, DWORD sessionId);
