// Binding of the application, forms and frames: the event loop, top-level windows,
// window masks and the standard message boxes.
#include "platform/vcl/qt/QtCommon.h"
#include "platform/vcl/qt/QtWaylandExport.h"
#include "platform/win32/DesktopShare.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <cstdio>
#include <vector>

namespace vclqt {

namespace {
int gArgc = 1;
char gArg0[] = "QnUI";
char *gArgv[] = {gArg0, nullptr};
QEventLoop *gMainLoop = nullptr;
// Repeats the closing of the toolkit's windows while the application ends.
QTimer *gEndSweep = nullptr;
int gEndTicks = 0;
// Every loop of the thread was made to leave; until the toolkit's own loop
// has run once, each new one leaves at once.
bool gLoopsForcedOut = false;

// The windows' sizes were laid out for the class library's narrow faces; free
// faces with the same advance widths keep those sizes. Where none of them is
// installed, the desktop's own choice stands.
struct FaceSubstitute {
    const char *face;
    const char *substitute;
};
constexpr FaceSubstitute kFaceSubstitutes[] = {
    {"Tahoma", "Liberation Sans"},         {"MS Sans Serif", "Liberation Sans"}, {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"}, {"Arial", "Liberation Sans"},
};

void InstallFaceSubstitutes()
{
    for (const FaceSubstitute &f : kFaceSubstitutes)
        QFont::insertSubstitution(QString::fromLatin1(f.face), QString::fromLatin1(f.substitute));
}

// The form's window as the desktop's portal takes it for its dialog's
// parent: on an X server its id, on Qt's Wayland platform the handle the
// compositor exports it under.
std::string PortalWindowName(HWND hWnd)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    QWidget *widget = form ? form->ExistingWidget() : nullptr;
    QWindow *window = widget ? widget->window()->windowHandle() : nullptr;
    if (!window)
        return {};
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        const std::string handle = WaylandExportedHandle(window);
        return handle.empty() ? std::string() : "wayland:" + handle;
    }
    if (platform != QLatin1String("xcb"))
        return {};
    char name[32];
    std::snprintf(name, sizeof name, "x11:%llx", static_cast<unsigned long long>(window->winId()));
    return name;
}
} // namespace

void EnsureApplication()
{
    if (!QCoreApplication::instance()) {
        new QApplication(gArgc, gArgv);
        QApplication::setQuitOnLastWindowClosed(false);
        InstallFaceSubstitutes();
    }
    static bool waker = false;
    if (!waker) {
        waker = true;
        InstallWaker();
        QnSetPortalWindowNamer(PortalWindowName);
    }
}

void InstallWaker()
{
    MarkMainThread();
    SetMessageWaker([] {
        QCoreApplication *app = QCoreApplication::instance();
        if (app)
            QMetaObject::invokeMethod(
                app, [] { DispatchPostedMessages(); }, Qt::QueuedConnection);
    });
    // Anything posted before the waker existed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { DispatchPostedMessages(); }, Qt::QueuedConnection);
}

void ExecLoop()
{
    EnsureApplication();
    if (gLoopsForcedOut) {
        gLoopsForcedOut = false;
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    QEventLoop loop;
    gMainLoop = &loop;
    if (!Application->GetTerminated())
        loop.exec();
    gMainLoop = nullptr;
}

// The toolkit's dialogs (message boxes, file dialogs, and those they open)
// and pop-up menus each run a loop of their own, which the main loop's end
// does not reach: closed, each returns without a choice.
void CloseToolkitWindows()
{
    for (int i = 0; i < 16; ++i) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
    std::vector<QPointer<QDialog>> dialogs;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialogs.emplace_back(dialog);
    for (const QPointer<QDialog> &dialog : dialogs)
        if (dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
}

void QuitLoop()
{
    if (gMainLoop)
        gMainLoop->exit(0);
    if (QCoreApplication::instance()) {
        CloseToolkitWindows();
        // Until the end is over, a window of the toolkit that opens on the
        // way out (under the one just closed) is closed in its turn. A loop
        // of another kind that still holds the main loop up a second on is
        // left as every loop of the thread is.
        if (!gEndSweep) {
            gEndSweep = new QTimer(QCoreApplication::instance());
            gEndSweep->setInterval(100);
            QObject::connect(gEndSweep, &QTimer::timeout, [] {
                if (!Application->GetTerminated()) {
                    gEndSweep->stop();
                    return;
                }
                CloseToolkitWindows();
                if (gMainLoop && ++gEndTicks == 10) {
                    gLoopsForcedOut = true;
                    QCoreApplication::exit(0);
                }
            });
        }
        if (!gEndSweep->isActive()) {
            gEndTicks = 0;
            gEndSweep->start();
        }
    }
    PostWake();
}

void PostWake()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] {}, Qt::QueuedConnection);
}

void RunWhenIdle(std::function<void()> fn)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    else
        fn();
}

void ProcessEvents()
{
    EnsureApplication();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DispatchPostedMessages();
}

void WaitAndProcessEvents()
{
    EnsureApplication();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool IsHeadless()
{
    EnsureApplication();
    return QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal";
}

void ShowErrorBox(const String &text, const String &caption)
{
    auto *box = new QMessageBox(QMessageBox::Critical, Q(caption), Q(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

int ModalMessageBox(const String &text, const String &caption, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // None opens once the application ends.
    const int unanswered = buttons.Contains(mbCancel) ? mrCancel : mrNone;
    if (Application->GetTerminated())
        return unanswered;
    QMessageBox::Icon icon = type == mtWarning        ? QMessageBox::Warning
                             : type == mtError        ? QMessageBox::Critical
                             : type == mtInformation  ? QMessageBox::Information
                             : type == mtConfirmation ? QMessageBox::Question
                                                      : QMessageBox::NoIcon;
    QMessageBox box(icon, Q(caption), Q(text));
    box.setTextFormat(Qt::PlainText);
    struct B {
        TMsgDlgBtn b;
        const char *text;
        int mr;
    };
    static const B table[] = {
        {mbYes, "&Yes", mrYes},          {mbNo, "&No", mrNo},          {mbOK, "OK", mrOk},
        {mbCancel, "Cancel", mrCancel},  {mbAbort, "&Abort", mrAbort}, {mbRetry, "&Retry", mrRetry},
        {mbIgnore, "&Ignore", mrIgnore}, {mbAll, "&All", mrAll},       {mbClose, "&Close", mrClose}};
    std::vector<std::pair<QAbstractButton *, int>> map;
    for (const B &b : table)
        if (buttons.Contains(b.b))
            map.emplace_back(box.addButton(QString::fromUtf8(b.text), QMessageBox::AcceptRole), b.mr);
    if (map.empty())
        map.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mrOk);
    const KeyboardReturn keyboard;
    keyboard.KeepWith(box, FormInFront());
    box.exec();
    // One the application's end closed was not answered.
    if (Application->GetTerminated())
        return unanswered;
    for (auto &m : map)
        if (box.clickedButton() == m.first)
            return m.second;
    return unanswered;
}

TRect ScreenRect()
{
    EnsureApplication();
    QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return Rect(0, 0, 1024, 768);
    QRect r = s->geometry();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

TRect WorkAreaRect()
{
    EnsureApplication();
    QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return Rect(0, 0, 1024, 768);
    QRect r = s->availableGeometry();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

bool ApplicationActive()
{
    return QApplication::activeWindow() != nullptr;
}

TCustomForm *ActiveForm()
{
    QWidget *w = QApplication::activeWindow();
    Face *f = FaceOf(w);
    return f ? dynamic_cast<TCustomForm *>(f->Control) : nullptr;
}

// ---- forms ----

namespace {

// Qt's Wayland platform takes a window's mask only as where its input goes:
// what is drawn outside it still shows.
bool PlatformShapesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class FormWidget : public Vcl<QWidget> {
public:
    explicit FormWidget(TCustomForm *form) : Vcl<QWidget>(form, nullptr) {}
    TCustomForm *Form() const { return static_cast<TCustomForm *>(Control); }

    // Where the platform cannot shape the window, nothing is drawn outside
    // `outline` (the window's own fill, its paint and its controls alike):
    // see-through there, as a shaped window is. An empty outline: all of it.
    void DrawOnlyInside(const QRegion &outline)
    {
        if (!testAttribute(Qt::WA_TranslucentBackground))
            setAttribute(Qt::WA_TranslucentBackground);
        m_seeThrough = true;
        m_outline = outline;
        for (QObject *child : children())
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
                Clip(w);
        update();
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ChildRemoved)
            m_clipped.remove(static_cast<QChildEvent *>(e)->child());
        if (m_seeThrough && e->type() == QEvent::ChildAdded)
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()); w && !w->isWindow())
                Clip(w);
        return Vcl<QWidget>::event(e);
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        const QEvent::Type t = e->type();
        if (m_seeThrough && (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show))
            if (auto *w = qobject_cast<QWidget *>(watched); w && w->parentWidget() == this)
                Clip(w);
        return Vcl<QWidget>::eventFilter(watched, e);
    }
    // Tab and Shift+Tab of every control of the window end here: the class
    // layer walks its tab order.
    bool focusNextPrevChild(bool next) override
    {
        if (!Control)
            return QWidget::focusNextPrevChild(next);
        TCustomForm *f = Form();
        bool moved = false;
        Guard([&] { moved = f->SelectNext(nullptr, next); });
        return moved;
    }
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        if (!Control)
            return;
        TCustomForm *f = Form();
        Guard([&] { f->UserClose(); });
    }
    void changeEvent(QEvent *e) override
    {
        QWidget::changeEvent(e);
        if (!Control)
            return;
        TCustomForm *f = Form();
        if (e->type() == QEvent::ActivationChange)
            Guard([&] { f->ActiveChanged(isActiveWindow()); });
        if (e->type() == QEvent::WindowStateChange) {
            Qt::WindowStates s = windowState();
            f->UserWindowStateChanged(s & Qt::WindowMinimized   ? wsMinimized
                                      : s & Qt::WindowMaximized ? wsMaximized
                                                                : wsNormal);
        }
    }
    void paintEvent(QPaintEvent *e) override
    {
        QWidget::paintEvent(e);
        const QRegion inside = m_outline.isEmpty() ? QRegion(rect()) : m_outline;
        // A see-through window is not filled by the toolkit.
        if (m_seeThrough && autoFillBackground()) {
            QPainter fill(this);
            fill.setClipRegion(inside & e->region());
            fill.fillRect(rect(), palette().brush(backgroundRole()));
        }
        if (!Control || !Form()->OnPaint)
            return;
        QPainter p(this);
        if (m_seeThrough)
            p.setClipRegion(inside);
        TCustomForm *f = Form();
        Guard([&] { f->PaintWith(&p); });
    }
    void moveEvent(QMoveEvent *e) override
    {
        QWidget::moveEvent(e);
        Sync();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        Sync();
    }

private:
    void Sync()
    {
        if (!Control)
            return;
        TCustomForm *f = Form();
        QRect g = geometry();
        Guard([&] { f->UserBoundsChanged(g.x(), g.y(), g.width(), g.height()); });
    }
    // A control draws only the part of it inside the outline; the controls
    // inside it are clipped with it.
    void Clip(QWidget *child)
    {
        if (!m_clipped.contains(child)) {
            m_clipped.insert(child);
            child->installEventFilter(this);
        }
        const QRect area = child->geometry();
        if (m_outline.isEmpty() || (QRegion(area) - m_outline).isEmpty()) {
            child->clearMask();
            return;
        }
        const QRegion shown = (m_outline & area).translated(-area.topLeft());
        // An empty mask is no mask: a control wholly outside keeps a point
        // beside it, where it draws nothing.
        child->setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown);
    }

    bool m_seeThrough = false;
    QRegion m_outline;
    QSet<QObject *> m_clipped;
};

class FrameWidget : public Vcl<QWidget> {
public:
    explicit FrameWidget(TFrame *frame) : Vcl<QWidget>(frame, nullptr) {}

protected:
    // A shaped frame paints its region itself: Qt's masks on child widgets
    // drop the siblings of a widget it grabs.
    void paintEvent(QPaintEvent *) override
    {
        auto *frame = dynamic_cast<TFrame *>(Control);
        if (!frame || !frame->HasRegion())
            return;
        QPainter p(this);
        const QColor colour = palette().color(QPalette::Window);
        for (const RECT &r : frame->RegionRects())
            p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), colour);
    }
};
} // namespace

QWidget *NewFormWidget(TCustomForm *form)
{
    auto *w = new FormWidget(form);
    w->setAttribute(Qt::WA_QuitOnClose, false);
    // The windows' controls are drawn to go with their skin, not with the
    // desktop's theme: every control inside takes this palette from here.
    w->setPalette(ClassPalette());
    return w;
}

QWidget *NewFrameWidget(TFrame *frame)
{
    return new FrameWidget(frame);
}

void PushFormFlags(TCustomForm *form)
{
    QWidget *w = form->ExistingWidget();
    if (!w)
        return;
    LONG style = form->StyleBits();
    Qt::WindowFlags flags = Qt::Window;
    if (!(style & (WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME)))
        flags |= Qt::FramelessWindowHint;
    else {
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (form->GetBorderStyle() == bsToolWindow || form->GetBorderStyle() == bsSizeToolWin)
        flags |= Qt::Tool;
    if (form->GetFormStyle() == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() == flags) {
        // A border that sizes or not: the desktop is told whether the size is fixed.
        PushBounds(form);
        return;
    }
    bool visible = w->isVisible();
    w->setWindowFlags(flags);
    PushBounds(form);
    if (visible) {
        // New flags make a new window, which forgets the one it was kept with.
        PushShownOver(form);
        w->show();
    }
}

void PushFormTitle(TCustomForm *form)
{
    if (QWidget *w = form->ExistingWidget())
        w->setWindowTitle(Q(form->DesktopTitle()));
}

void PushApplicationIcon(const TIcon *icon)
{
    EnsureApplication();
    QApplication::setWindowIcon(icon->GetEmpty() ? QIcon() : QIcon(QPixmap::fromImage(ToQImage(icon->Pixels()))));
}

void ShowFormWidget(TCustomForm *form, bool show)
{
    if (QWidget *w = form->ExistingWidget())
        w->setVisible(show);
}

void ActivateForm(TCustomForm *form)
{
    QWidget *w = form->ExistingWidget();
    if (!w || !w->isVisible())
        return;
    w->raise();
    w->activateWindow();
}

void PushWindowState(TCustomForm *form)
{
    QWidget *w = form->ExistingWidget();
    if (!w)
        return;
    switch (form->GetWindowState()) {
    case wsMinimized: w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized); break;
    case wsMaximized: w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); break;
    default: w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
    }
}

void ApplyMask(TCustomForm *form, const std::vector<RECT> *rects)
{
    QWidget *w = form->ExistingWidget();
    if (!w)
        return;
    QRegion r;
    if (rects)
        for (const RECT &rc : *rects)
            r += QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    // Where it cannot shape, the mask still says where input goes.
    if (r.isEmpty())
        w->clearMask();
    else
        w->setMask(r);
    if (!PlatformShapesWindows())
        if (auto *face = dynamic_cast<FormWidget *>(w);
            face && (rects || w->testAttribute(Qt::WA_TranslucentBackground)))
            face->DrawOnlyInside(r);
}

namespace {

// The window that stands for a native window of this process, made once for
// its id.
QWindow *NativeWindow(unsigned long id)
{
    static QPointer<QWindow> window;
    if (!window || window->winId() != id) {
        delete window;
        window = QWindow::fromWinId(id);
    }
    return window;
}

// Qt tells the X server which window a window is kept with only as it maps
// it: a window shown already is told here.
void TellKeptWith(QWindow *window, QWindow *over)
{
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !over)
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t overId = static_cast<xcb_window_t>(over->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &overId);
    xcb_flush(connection);
#else
    (void)window;
    (void)over;
#endif
}

} // namespace

void PushShownOver(TCustomForm *form)
{
    QWidget *w = form->ExistingWidget();
    if (!w || !w->isWindow())
        return;
    // A native window's id names an X11 window: nothing elsewhere.
    const unsigned long native =
        QGuiApplication::platformName() == QLatin1String("xcb") ? form->NativeWindowKeptOver() : 0;
    if (w->isVisible() && !native)
        return;
    QWindow *over = nullptr;
    if (native)
        over = NativeWindow(native);
    else if (TCustomForm *opener = form->ShownOver())
        if (QWidget *o = opener->ExistingWidget(); o && o->isVisible())
            over = o->windowHandle();
    QWindow *window = w->windowHandle();
    if (!window) {
        if (!over)
            return;
        w->winId();
        window = w->windowHandle();
    }
    // Never in a circle: not over a window that is kept with this one.
    for (QWindow *up = over; up; up = up->transientParent())
        if (up == window) {
            over = nullptr;
            break;
        }
    if (window->transientParent() != over)
        window->setTransientParent(over);
    if (native && w->isVisible()) {
        TellKeptWith(window, over);
        window->raise();
    }
}

// A Wayland desktop neither tells a window where it is nor takes a place the
// program sets: a frameless window is moved by the desktop, asked at the
// press. Elsewhere the program moves it (and docks it) as the pointer goes.
bool MoveWithPointer(TCustomForm *form)
{
    if (PlatformShapesWindows())
        return false;
    QWidget *w = form->ExistingWidget();
    QWindow *window = w && w->isWindow() ? w->windowHandle() : nullptr;
    return window && window->startSystemMove();
}

void PushFrameRegion(TFrame *frame)
{
    QWidget *w = frame->ExistingWidget();
    if (!w)
        return;
    PushColor(frame, false);
    w->update();
}

void DeferAfterConstruction(TCustomForm *form, std::shared_ptr<bool> alive)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [form, alive] {
        if (*alive && !form->Constructed())
            Guard([&] { form->AfterConstruction(); });
    });
}

void DeferRelease(TCustomForm *form, std::shared_ptr<bool> alive)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [form, alive] {
        if (*alive)
            Guard([&] { form->Free(); });
    });
}

void SetWidgetEnabledOnly(TCustomForm *form, bool enabled)
{
    if (QWidget *w = form->ExistingWidget())
        w->setEnabled(enabled);
}

bool WidgetEnabled(const TCustomForm *form)
{
    QWidget *w = form->ExistingWidget();
    return w && w->isEnabled();
}

} // namespace vclqt
