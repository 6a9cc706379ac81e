#pragma once
// The notification-area calls of the shell (Shell_NotifyIconA) over the class
// library's tray icon. One tray icon per (window, id); mouse actions on it are
// posted to the window as its call-back message, wParam the id and lParam the
// mouse message, as the shell does.
#include "platform/vcl/Graphics.h"
#include "platform/win32/Types.h"

class TTrayIcon;

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;

constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_ICON = 0x02;
constexpr UINT NIF_TIP = 0x04;
constexpr UINT NIF_INFO = 0x10;

constexpr DWORD NIIF_NONE = 0;
constexpr DWORD NIIF_INFO = 1;
constexpr DWORD NIIF_WARNING = 2;
constexpr DWORD NIIF_ERROR = 3;

// The size the record declares of itself (the full ANSI record of a 32-bit
// program). Our record is larger on 64-bit builds, where the window and icon
// handles are 8 bytes; the text fields keep their sizes.
constexpr DWORD NOTIFYICONDATAA_V3_SIZE = 508;

struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    char szInfo[256];
    UINT uTimeout;
    char szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    HICON hBalloonIcon;
};

// Adds, modifies or removes the icon the record names by hWnd and uID.
// FALSE: adding an icon that exists, modifying or removing one that does not,
// a null record or an unknown message. Main thread.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA *data);

// The tray icon standing for (window, id), or null; for inspection.
TTrayIcon *QnNotifyIcon(HWND hWnd, UINT uID);
