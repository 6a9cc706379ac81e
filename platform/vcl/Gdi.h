#pragma once
// Regions (sets of rectangles) and window shapes, window style bits and showing windows
// by handle. A form's region is applied with QWidget::setMask and stays readable.
#include "platform/win32/Shell.h"
#include "platform/win32/Types.h"

#include <vector>

struct HRGN__;
using HRGN = HRGN__ *;
using HGDIOBJ = void *;

constexpr DWORD RDH_RECTANGLES = 1;
struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1]; // nCount RECTs follow the header
};
struct XFORM;

// Region kinds returned by CombineRgn and GetRgnBox.
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
// A region from a header and nCount rectangles; null when the block is malformed
// (wrong header size or type, or rectangles that do not fit in `size`). A transform is
// not supported (null only).
HRGN ExtCreateRegion(const XFORM *xform, DWORD size, const RGNDATA *data);
// dst := a (mode) b; dst must exist; returns the kind of dst or ERROR.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL DeleteObject(HGDIOBJ object);
BOOL PtInRegion(HRGN rgn, int x, int y);
int GetRgnBox(HRGN rgn, RECT *box);
BOOL EqualRgn(HRGN a, HRGN b);
int OffsetRgn(HRGN rgn, int dx, int dy);
// Bytes needed for (or written to) an RGNDATA block of the region, header included.
DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA *data);
// The region's rectangles, disjoint, in rows top to bottom and left to right.
std::vector<RECT> RegionRects(HRGN rgn);

// Gives the region to the window (which then owns it; null removes the shape).
int SetWindowRgn(HWND hWnd, HRGN rgn, BOOL redraw);
// The rectangles of the shape last set on the window; empty when none.
std::vector<RECT> GetWindowRgnRects(HWND hWnd);

constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20;
constexpr LONG WS_OVERLAPPED = 0x00000000, WS_MAXIMIZEBOX = 0x00010000, WS_MINIMIZEBOX = 0x00020000,
               WS_THICKFRAME = 0x00040000, WS_SYSMENU = 0x00080000, WS_HSCROLL = 0x00100000, WS_VSCROLL = 0x00200000,
               WS_DLGFRAME = 0x00400000, WS_BORDER = 0x00800000, WS_CAPTION = 0x00C00000, WS_MAXIMIZE = 0x01000000,
               WS_DISABLED = 0x08000000, WS_VISIBLE = 0x10000000, WS_MINIMIZE = 0x20000000;
constexpr LONG WS_POPUP = static_cast<LONG>(0x80000000u);
constexpr LONG WS_EX_TOPMOST = 0x00000008, WS_EX_TOOLWINDOW = 0x00000080, WS_EX_APPWINDOW = 0x00040000;
// Style bits of a form: without WS_CAPTION and WS_THICKFRAME the window has no frame.
LONG GetWindowLongA(HWND hWnd, int index);
LONG SetWindowLongA(HWND hWnd, int index, LONG value);

// SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOW and SW_MINIMIZE come from
// platform/win32/Shell.h, so a unit may include both headers.
constexpr int SW_NORMAL = SW_SHOWNORMAL, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4, SW_SHOWMINNOACTIVE = 7,
              SW_SHOWNA = 8, SW_RESTORE = 9;
// Shows or hides a form (or the application's window) by handle; returns the old visibility.
BOOL ShowWindow(HWND hWnd, int command);
BOOL IsWindowVisible(HWND hWnd);
BOOL SetForegroundWindow(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL IsWindowEnabled(HWND hWnd);
// A modal message box (MB_* flags of Forms.h); IDOK, IDCANCEL, ...
int MessageBoxA(HWND owner, const char *text, const char *caption, UINT flags);
