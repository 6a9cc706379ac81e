/*
 * Connects a tray icon component to the desktop tray and to a window handle that receives its
 * mouse messages. Property setters store the new state and push it on, while creation of the tray
 * itself waits until the program is idle. HandleWindowMessage turns incoming tray messages into
 * the component's events and opens the popup menu. The availability check can be replaced
 * program-wide through one shared probe function.
 */
#include "platform/vcl/TrayIcon.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/QtBridge.h"

namespace {
std::function<bool()> &TrayProbe()
{
    // Allocated once and never deleted, so the probe stays usable even while other static objects
    // are being destroyed at exit.
    static auto *probe = new std::function<bool()>;
    return *probe;
}
} // namespace

bool SystemTrayAvailable()
{
    const std::function<bool()> &probe = TrayProbe();
    // An empty probe means the real desktop is asked, so passing an empty function to
    // SetSystemTrayProbe restores the default.
    return probe ? probe() : vclqt::SystemTrayAvailable();
}

void SetSystemTrayProbe(std::function<bool()> probe)
{
    TrayProbe() = std::move(probe);
}

TTrayIcon::TTrayIcon(TComponent *AOwner) : TComponent(AOwner), FIcon(new TIcon)
{
    vclqt::EnsureApplication();
    FHandle = CreateWindowHandle(this, "");
    FIcon->OnChange = [this](TObject *) { PushIcon(); };
    // The desktop's tray is looked for (a session-bus call, and an X round
    // trip) once the program is idle, not while the main window waits to be
    // shown; what was set meanwhile is pushed then.
    vclqt::RunWhenIdle([this, alive = std::weak_ptr<int>(FAlive)] {
        // The icon may be destroyed before the idle call runs; the weak pointer detects that
        // without touching this.
        if (alive.expired())
            return;
        CreateTray();
        PushVisible();
    });
}

TTrayIcon::~TTrayIcon()
{
    // Detached first so that no icon change can call PushIcon while the tray is being torn down.
    FIcon->OnChange = nullptr;
    DestroyTray();
    DestroyWindowHandle(FHandle);
}

void TTrayIcon::SetIcon(TIcon *icon)
{
    if (icon)
        FIcon->Assign(icon);
    else
        FIcon->SetPixels(TPixelBuffer());
}

void TTrayIcon::SetHint(const String &v)
{
    FHint = v;
    PushHint();
}

void TTrayIcon::SetVisible(bool v)
{
    FVisible = v;
    PushVisible();
}

void TTrayIcon::SetPopupMenu(TPopupMenu *m)
{
    // Ends the old menu's registration before the pointer is replaced. The new registration lets
    // Notification clear FPopupMenu when the menu is removed, so a later right click does not use
    // a dead pointer.
    if (FPopupMenu)
        RemoveFreeNotification(FPopupMenu);
    FPopupMenu = m;
    if (m)
        FreeNotification(m);
}

void TTrayIcon::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

void TTrayIcon::ShowBalloonHint()
{
    ++FBalloonShowCount;
    PushBalloon();
}

LRESULT TTrayIcon::HandleWindowMessage(UINT msg, WPARAM, LPARAM lParam)
{
    if (msg != WM_SYSTEM_TRAY_MESSAGE)
        return 0;
    try {
        // lParam carries the mouse message, so the position is read from the pointer at handling
        // time.
        TPoint p = Mouse->CursorPos;
        TShiftState none;
        switch (static_cast<UINT>(lParam)) {
        case WM_MOUSEMOVE:
            if (OnMouseMove)
                OnMouseMove(this, none, p.X, p.Y);
            break;
        case WM_LBUTTONDOWN:
            if (OnMouseDown)
                OnMouseDown(this, mbLeft, TShiftState{ssLeft}, p.X, p.Y);
            break;
        case WM_LBUTTONUP:
            if (OnMouseUp)
                OnMouseUp(this, mbLeft, none, p.X, p.Y);
            // A click fires after OnMouseUp, on release of the left button.
            if (OnClick)
                OnClick(this);
            break;
        case WM_LBUTTONDBLCLK:
            if (OnDblClick)
                OnDblClick(this);
            break;
        case WM_RBUTTONDOWN:
            if (OnMouseDown)
                OnMouseDown(this, mbRight, TShiftState{ssRight}, p.X, p.Y);
            break;
        case WM_RBUTTONUP:
            if (OnMouseUp)
                OnMouseUp(this, mbRight, none, p.X, p.Y);
            // Tested after OnMouseUp, so that handler can still assign or clear the menu.
            if (FPopupMenu) {
                FPopupMenu->PopupComponent = this;
                FPopupMenu->Popup(p.X, p.Y);
            }
            break;
        case WM_MBUTTONDOWN:
            if (OnMouseDown)
                OnMouseDown(this, mbMiddle, TShiftState{ssMiddle}, p.X, p.Y);
            break;
        case WM_MBUTTONUP:
            if (OnMouseUp)
                OnMouseUp(this, mbMiddle, none, p.X, p.Y);
            break;
        default: break;
        }
    } catch (...) {
        // Keeps an exception thrown by an event handler from escaping into the message dispatch.
        Application->HandleException(this);
    }
    return 0;
}
