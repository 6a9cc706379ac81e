#pragma once
// The notification-area icon. Its whole state (icon, tooltip, visibility, last balloon)
// lives here, also on a desktop without a tray. It owns a window handle: mouse actions
// on the icon arrive there as WM_SYSTEM_TRAY_MESSAGE (lParam the mouse message, as the
// shell reports them) and become the events below; posting that message simulates them.
#include "platform/vcl/Menus.h"

#include <functional>
#include <memory>

class QSystemTrayIcon;

// Whether the desktop has a notification area that shows tray icons (a
// StatusNotifierItem host or an XEmbed tray). The desktop is asked unless a
// probe was set in its place, which is how tests answer it; a null probe asks
// the desktop again.
bool SystemTrayAvailable();
void SetSystemTrayProbe(std::function<bool()> probe);

enum TBalloonFlags { bfNone, bfInfo, bfWarning, bfError };

class TTrayIcon : public TComponent, public IMessageTarget {
public:
    static constexpr UINT WM_SYSTEM_TRAY_MESSAGE = WM_USER + 1;

    explicit TTrayIcon(TComponent *AOwner);
    ~TTrayIcon() override;

    TIcon *GetIcon() const { return FIcon.get(); }
    void SetIcon(TIcon *icon);
    String GetHint() const { return FHint; }
    void SetHint(const String &v);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool v);
    String GetBalloonTitle() const { return FBalloonTitle; }
    void SetBalloonTitle(const String &v) { FBalloonTitle = v; }
    String GetBalloonHint() const { return FBalloonHint; }
    void SetBalloonHint(const String &v) { FBalloonHint = v; }
    TBalloonFlags GetBalloonFlags() const { return FBalloonFlags; }
    void SetBalloonFlags(TBalloonFlags v) { FBalloonFlags = v; }
    int GetBalloonTimeout() const { return FBalloonTimeout; }
    void SetBalloonTimeout(int v) { FBalloonTimeout = v; }
    TPopupMenu *GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *m);
    HWND GetHandle() const { return FHandle; }
    VCL_PROPERTY(TTrayIcon, TIcon *, Icon);
    VCL_PROPERTY(TTrayIcon, String, Hint);
    VCL_PROPERTY(TTrayIcon, bool, Visible);
    VCL_PROPERTY(TTrayIcon, String, BalloonTitle);
    VCL_PROPERTY(TTrayIcon, String, BalloonHint);
    VCL_PROPERTY(TTrayIcon, TBalloonFlags, BalloonFlags);
    VCL_PROPERTY(TTrayIcon, int, BalloonTimeout);
    VCL_PROPERTY(TTrayIcon, TPopupMenu *, PopupMenu);
    VCL_READONLY(TTrayIcon, HWND, Handle);

    // Shows BalloonTitle and BalloonHint with BalloonFlags; counted in BalloonShowCount.
    void ShowBalloonHint();
    int BalloonShowCount() const { return FBalloonShowCount; }
    // True when the desktop has a tray that shows the icon.
    bool ShownInSystemTray() const;

    LRESULT HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnBalloonClick;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TIcon> FIcon;
    String FHint;
    bool FVisible = false;
    String FBalloonTitle, FBalloonHint;
    TBalloonFlags FBalloonFlags = bfNone;
    int FBalloonTimeout = 10000;
    int FBalloonShowCount = 0;
    TPopupMenu *FPopupMenu = nullptr;
    HWND FHandle = nullptr;
    QSystemTrayIcon *FTray = nullptr;
    // Expires with the icon: the idle call that makes the tray finds it gone.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    void PushIcon();
    void PushHint();
    void PushVisible();
    void PushBalloon();
    void CreateTray();
    void DestroyTray();
};
