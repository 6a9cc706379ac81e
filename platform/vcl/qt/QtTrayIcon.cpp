// Binding of the tray icon: a QSystemTrayIcon when the desktop has a tray. Its mouse
// actions are posted to the tray's window handle as the shell would.
#include "platform/vcl/qt/QtCommon.h"

#include <QSystemTrayIcon>

namespace vclqt {
// The application object has to exist before Qt can be asked about the tray.
bool SystemTrayAvailable()
{
    EnsureApplication();
    return QSystemTrayIcon::isSystemTrayAvailable();
}
} // namespace vclqt

// Without a tray FTray isn't set, and the other methods here test it before use.
void TTrayIcon::CreateTray()
{
    if (!vclqt::SystemTrayAvailable())
        return;
    FTray = new QSystemTrayIcon;
    // The handle is copied, so the posted messages need nothing from this object and go to the
    // handle it had when the icon was made.
    HWND h = FHandle;
    QObject::connect(FTray, &QSystemTrayIcon::activated, [h](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        // Qt reports a finished click as one signal, so press and release are posted as a pair, in
        // that order.
        case QSystemTrayIcon::Trigger:
            PostMessageA(h, WM_SYSTEM_TRAY_MESSAGE, 0, WM_LBUTTONDOWN);
            PostMessageA(h, WM_SYSTEM_TRAY_MESSAGE, 0, WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::DoubleClick: PostMessageA(h, WM_SYSTEM_TRAY_MESSAGE, 0, WM_LBUTTONDBLCLK); break;
        case QSystemTrayIcon::Context:
            PostMessageA(h, WM_SYSTEM_TRAY_MESSAGE, 0, WM_RBUTTONDOWN);
            PostMessageA(h, WM_SYSTEM_TRAY_MESSAGE, 0, WM_RBUTTONUP);
            break;
        case QSystemTrayIcon::MiddleClick:
            PostMessageA(h, WM_SYSTEM_TRAY_MESSAGE, 0, WM_MBUTTONDOWN);
            PostMessageA(h, WM_SYSTEM_TRAY_MESSAGE, 0, WM_MBUTTONUP);
            break;
        default: break;
        }
    });
    QObject::connect(FTray, &QSystemTrayIcon::messageClicked, [this] {
        vclqt::Guard([&] {
            if (OnBalloonClick)
                OnBalloonClick(this);
        });
    });
}

// deleteLater rather than delete lets this be called from a handler of the icon's own signals.
// Disconnecting first stops further calls into this object, and clearing FTray makes a second call
// harmless.
void TTrayIcon::DestroyTray()
{
    if (!FTray)
        return;
    FTray->hide();
    FTray->disconnect();
    FTray->deleteLater();
    FTray = nullptr;
}

bool TTrayIcon::ShownInSystemTray() const
{
    return FTray && FTray->isVisible();
}

void TTrayIcon::PushIcon()
{
    if (FTray)
        FTray->setIcon(QIcon(QPixmap::fromImage(vclqt::ToQImage(FIcon->Pixels()))));
}

void TTrayIcon::PushHint()
{
    if (FTray)
        FTray->setToolTip(vclqt::Q(FHint));
}

// Icon and hint go in before the icon is shown, since Qt warns about showing a tray icon that has
// no image.
void TTrayIcon::PushVisible()
{
    if (!FTray)
        return;
    PushIcon();
    PushHint();
    FTray->setVisible(FVisible);
}

// A balloon needs a visible icon; flags other than the three named give a message without a
// symbol.
void TTrayIcon::PushBalloon()
{
    if (!FTray || !FVisible)
        return;
    QSystemTrayIcon::MessageIcon icon = FBalloonFlags == bfInfo      ? QSystemTrayIcon::Information
                                        : FBalloonFlags == bfWarning ? QSystemTrayIcon::Warning
                                        : FBalloonFlags == bfError   ? QSystemTrayIcon::Critical
                                                                     : QSystemTrayIcon::NoIcon;
    FTray->showMessage(vclqt::Q(FBalloonTitle), vclqt::Q(FBalloonHint), icon, FBalloonTimeout);
}
