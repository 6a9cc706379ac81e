/*
 * Keeps a process-wide map from (window, id) to a tray icon and its call-back message, and serves
 * the add, modify and delete requests against it. An add stores the entry first, then wires the
 * mouse handlers to it, applies the flagged fields and finally shows the icon. From then on, mouse
 * events run through those handlers to PostMouse, which posts to the owning window. The map has no
 * lock, so calls must not overlap.
 */
#include "ui/ShellNotify.h"

#include "core/Text.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/win32/Window.h"

#include <map>
#include <memory>
#include <utility>

namespace {

using Key = std::pair<HWND, UINT>;

struct NotifyIcon {
    std::unique_ptr<TTrayIcon> tray;
    UINT callbackMessage = 0;
};

std::map<Key, NotifyIcon> &Icons()
{
    // Never deleted, so the map stays usable while other static objects are destroyed at exit.
    static auto *icons = new std::map<Key, NotifyIcon>;
    return *icons;
}

void PostMouse(HWND hWnd, UINT uID, const NotifyIcon *icon, UINT mouseMessage)
{
    if (icon->callbackMessage)
        PostMessageA(hWnd, icon->callbackMessage, uID, static_cast<LPARAM>(mouseMessage));
}

// The shell reports raw mouse messages; the tray component turns them into
// events, so they are turned back here.
void Wire(HWND hWnd, UINT uID, NotifyIcon &icon)
{
    // Points into the map's node, which std::map keeps in place until it is erased. The handlers
    // read callbackMessage through it at event time, so a later NIM_MODIFY takes effect without
    // wiring again.
    const NotifyIcon *self = &icon;
    TTrayIcon *tray = icon.tray.get();
    tray->OnMouseMove = [=](TObject *, TShiftState, int, int) { PostMouse(hWnd, uID, self, WM_MOUSEMOVE); };
    tray->OnMouseDown = [=](TObject *, TMouseButton b, TShiftState, int, int) {
        PostMouse(hWnd, uID, self, b == mbLeft ? WM_LBUTTONDOWN : b == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN);
    };
    tray->OnMouseUp = [=](TObject *, TMouseButton b, TShiftState, int, int) {
        PostMouse(hWnd, uID, self, b == mbLeft ? WM_LBUTTONUP : b == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP);
    };
    tray->OnDblClick = [=](TObject *) { PostMouse(hWnd, uID, self, WM_LBUTTONDBLCLK); };
}

bool ApplyIcon(TTrayIcon *tray, HICON hIcon)
{
    TIcon icon;
    try {
        icon.SetHandle(hIcon);
    } catch (const EInvalidGraphic &) {
        return false;
    }
    tray->SetIcon(&icon);
    return true;
}

bool Apply(NotifyIcon &icon, const NOTIFYICONDATAA &data)
{
    if (data.uFlags & NIF_MESSAGE)
        icon.callbackMessage = data.uCallbackMessage;
    // A rejected icon stops here: the call-back message above is already changed, while the tip
    // and balloon keep their old values.
    if ((data.uFlags & NIF_ICON) && !ApplyIcon(icon.tray.get(), data.hIcon))
        return false;
    if (data.uFlags & NIF_TIP)
        icon.tray->SetHint(std::string(qn::FieldText(data.szTip)));
    if (data.uFlags & NIF_INFO) {
        TTrayIcon *tray = icon.tray.get();
        tray->SetBalloonTitle(std::string(qn::FieldText(data.szInfoTitle)));
        tray->SetBalloonHint(std::string(qn::FieldText(data.szInfo)));
        // Only the low four bits choose the balloon's icon: 0x12 gives 2, a warning.
        switch (data.dwInfoFlags & 0x0F) {
        case NIIF_INFO: tray->SetBalloonFlags(bfInfo); break;
        case NIIF_WARNING: tray->SetBalloonFlags(bfWarning); break;
        case NIIF_ERROR: tray->SetBalloonFlags(bfError); break;
        default: tray->SetBalloonFlags(bfNone); break;
        }
        if (!tray->GetBalloonHint().empty())
            tray->ShowBalloonHint();
    }
    return true;
}

} // namespace

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA *data)
{
    if (!data)
        return FALSE;
    auto &icons = Icons();
    const Key key{data->hWnd, data->uID};
    auto it = icons.find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != icons.end() || !data->hWnd)
            return FALSE;
        NotifyIcon icon;
        icon.tray = std::make_unique<TTrayIcon>(nullptr);
        // Wire needs the entry at its final address, so the local is moved into the map first.
        NotifyIcon &added = icons.emplace(key, std::move(icon)).first->second;
        Wire(data->hWnd, data->uID, added);
        if (!Apply(added, *data)) {
            icons.erase(key);
            return FALSE;
        }
        added.tray->SetVisible(true);
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == icons.end())
            return FALSE;
        return Apply(it->second, *data) ? TRUE : FALSE;
    case NIM_DELETE:
        if (it == icons.end())
            return FALSE;
        it->second.tray->SetVisible(false);
        // Destroys the tray icon too, so a pointer got earlier from QnNotifyIcon dangles after
        // this.
        icons.erase(it);
        return TRUE;
    default: return FALSE;
    }
}

TTrayIcon *QnNotifyIcon(HWND hWnd, UINT uID)
{
    auto it = Icons().find(Key{hWnd, uID});
    return it == Icons().end() ? nullptr : it->second.tray.get();
}
