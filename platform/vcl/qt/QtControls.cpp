// Binding of TControl and TWinControl: parents, bounds, fonts, colours, hints, focus.
#include "platform/vcl/qt/QtCommon.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace vclqt {

QFont ToQFont(const TFont *font)
{
    QFont f(Q(font->GetName()));
    f.setPixelSize(std::max(1, -font->GetHeight()));
    f.setBold(font->GetStyle().Contains(fsBold));
    f.setItalic(font->GetStyle().Contains(fsItalic));
    f.setUnderline(font->GetStyle().Contains(fsUnderline));
    f.setStrikeOut(font->GetStyle().Contains(fsStrikeOut));
    return f;
}

const QPalette &ClassPalette()
{
    static const QPalette palette = [] {
        QPalette p;
        const auto set = [&p](QPalette::ColorRole role, TColor colour, TColor disabled) {
            p.setColor(QPalette::Active, role, ToQColor(colour));
            p.setColor(QPalette::Inactive, role, ToQColor(colour));
            p.setColor(QPalette::Disabled, role, ToQColor(disabled));
        };
        const auto same = [&set](QPalette::ColorRole role, TColor colour) { set(role, colour, colour); };
        same(QPalette::Window, clBtnFace);
        same(QPalette::Button, clBtnFace);
        same(QPalette::Base, clWindow);
        same(QPalette::AlternateBase, clBtnFace);
        same(QPalette::Light, clBtnHighlight);
        same(QPalette::Midlight, cl3DLight);
        same(QPalette::Mid, clBtnShadow);
        same(QPalette::Dark, clBtnShadow);
        same(QPalette::Shadow, cl3DDkShadow);
        same(QPalette::BrightText, clWhite);
        same(QPalette::ToolTipBase, clInfoBk);
        same(QPalette::ToolTipText, clInfoText);
        same(QPalette::PlaceholderText, clGrayText);
        same(QPalette::Link, clBlue);
        same(QPalette::LinkVisited, clPurple);
        set(QPalette::WindowText, clWindowText, clGrayText);
        set(QPalette::Text, clWindowText, clGrayText);
        set(QPalette::ButtonText, clBtnText, clGrayText);
        set(QPalette::Highlight, clHighlight, clBtnShadow);
        same(QPalette::HighlightedText, clHighlightText);
        return p;
    }();
    return palette;
}

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    TShiftState s;
    if (mods & Qt::ShiftModifier)
        s << ssShift;
    if (mods & Qt::AltModifier)
        s << ssAlt;
    if (mods & Qt::ControlModifier)
        s << ssCtrl;
    if (buttons & Qt::LeftButton)
        s << ssLeft;
    if (buttons & Qt::RightButton)
        s << ssRight;
    if (buttons & Qt::MiddleButton)
        s << ssMiddle;
    return s;
}

WORD VirtualKeyOf(int k)
{
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return static_cast<WORD>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<WORD>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<WORD>(0x70 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_End: return 0x23;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    default: return 0;
    }
}

Face *FaceOf(QWidget *w)
{
    return w ? dynamic_cast<Face *>(w) : nullptr;
}

namespace {
// The control whose focus a popup holds while it is open.
QPointer<QWidget> gHeldByPopup;
} // namespace

bool FocusOutForPopup(QWidget *widget, Qt::FocusReason reason)
{
    if (reason != Qt::PopupFocusReason) {
        if (gHeldByPopup == widget)
            gHeldByPopup = nullptr;
        return false;
    }
    gHeldByPopup = widget;
    return true;
}

bool FocusInFromPopup(QWidget *widget, Qt::FocusReason reason, QPointer<QWidget> &exited)
{
    const QPointer<QWidget> held = gHeldByPopup;
    gHeldByPopup = nullptr;
    // Back on the control it never left, whatever gave it back.
    if (held == widget)
        return true;
    if (held && !held->hasFocus())
        exited = held;
    // A popup hands back a focus its window moved meanwhile: that control
    // was entered then.
    return reason == Qt::PopupFocusReason && !held;
}

namespace {
bool gInputByKey = false;
// Counts the user's keys and clicks: a focus that left its control comes
// back to it only within the input it left in.
unsigned long gInput = 0;
} // namespace

void NoteInputByKey(bool byKey)
{
    gInputByKey = byKey;
    ++gInput;
}

bool InputByKey()
{
    return gInputByKey;
}

static QWidget *W(const TControl *c)
{
    return c->ExistingWidget();
}

void SetWidgetParent(TControl *control, TWinControl *parent)
{
    QWidget *w = W(control);
    if (!w)
        return;
    QWidget *p = parent ? parent->ClientWidget() : nullptr;
    w->setParent(p);
    PushBounds(control);
    PushVisible(control);
}

void PushBounds(TControl *control)
{
    QWidget *w = W(control);
    if (!w)
        return;
    if (w->isWindow()) {
        const QSize size(control->GetClientWidth(), control->GetClientHeight());
        const auto *form = dynamic_cast<const TCustomForm *>(control);
        const bool fixed = form && form->FixedSize();
        // The limits open first, so that the new size is not held to the old.
        if (!fixed || w->minimumSize() != size || w->maximumSize() != size) {
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        w->setGeometry(QRect(QPoint(control->GetLeft(), control->GetTop()), size));
        if (fixed) {
            w->setMinimumSize(size);
            w->setMaximumSize(size);
        }
        return;
    }
    w->setGeometry(control->GetLeft(), control->GetTop(), control->GetWidth(), control->GetHeight());
}

void PushVisible(TControl *control)
{
    QWidget *w = W(control);
    if (!w)
        return;
    // A control without a parent stays hidden: it would otherwise become a window.
    bool show = control->GetVisible() && (w->parentWidget() || dynamic_cast<TCustomForm *>(control));
    w->setVisible(show);
}

void PushEnabled(TControl *control)
{
    if (QWidget *w = W(control))
        w->setEnabled(control->GetEnabled());
}

// ---- the focus of a control that hides or is disabled ----

namespace {

// Qt moves the focus of a widget it hides or disables to the next one it
// finds, or to none: a focus that leaves its control waits on its window
// instead (no control takes it meanwhile, so none acts on it) until the
// control is back or the focus is handed on.
struct HandOver {
    QPointer<QWidget> window;
    QPointer<QWidget> gone;
    // The widgets of the controls after it in the walk, round the window.
    std::vector<QPointer<QWidget>> after;
    unsigned long input = 0;
    // Handed on, to `to`: it still comes back to `gone` while it is there.
    bool handed = false;
    QPointer<QWidget> to;
};

std::vector<HandOver> &HandOvers()
{
    static std::vector<HandOver> handOvers;
    return handOvers;
}

TControl *ControlOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (Face *f = FaceOf(w); f && f->Control)
            return f->Control;
    return nullptr;
}

// Where the window's focus is now, as the hand-over left it.
bool Unmoved(const HandOver &h)
{
    QWidget *now = h.window->focusWidget();
    return h.handed ? now == h.to : !now || now == h.window;
}

} // namespace

void FocusLeaving(TControl *control)
{
    QWidget *w = W(control);
    if (!w || w->isWindow())
        return;
    QWidget *window = w->window();
    QWidget *focus = window->focusWidget();
    if (!focus || focus == window || (focus != w && !w->isAncestorOf(focus)) || !window->isEnabled())
        return;
    TControl *gone = ControlOf(focus);
    TCustomForm *form = gone ? GetParentForm(gone) : nullptr;
    if (!form || W(form) != window)
        return;
    HandOver h;
    h.window = window;
    h.gone = focus;
    h.input = gInput;
    Guard([&] {
        for (TControl *c : form->ControlsAfter(gone))
            if (QWidget *cw = W(c))
                h.after.emplace_back(cw);
    });
    std::erase_if(HandOvers(), [window](const HandOver &o) { return !o.window || o.window == window; });
    HandOvers().push_back(std::move(h));
    window->setFocus(Qt::OtherFocusReason);
    // Handed on once what runs now is done, when no key or click hands it on first.
    QTimer::singleShot(0, window, [] { SettleFocus(); });
}

void FocusReturning(TControl *control)
{
    QWidget *w = W(control);
    if (!w)
        return;
    std::vector<HandOver> &handOvers = HandOvers();
    const auto it = std::find_if(handOvers.begin(), handOvers.end(), [w](const HandOver &h) {
        return h.window && h.gone && (h.gone == w || w->isAncestorOf(h.gone));
    });
    if (it == handOvers.end())
        return;
    TControl *gone = ControlOf(it->gone);
    if (it->input != gInput || !Unmoved(*it) || !gone) {
        handOvers.erase(it);
        return;
    }
    // Not back while a part round it is still away.
    if (!gone->CanFocus() || !it->gone->isEnabled() || !it->gone->isVisibleTo(it->window))
        return;
    handOvers.erase(it);
    FocusWidget(gone, false);
}

void SettleFocus()
{
    std::vector<HandOver> &handOvers = HandOvers();
    std::erase_if(handOvers, [](const HandOver &h) {
        return !h.window || !h.gone || (h.handed && (h.input != gInput || !Unmoved(h)));
    });
    for (size_t i = 0; i < handOvers.size(); ++i) {
        if (handOvers[i].handed)
            continue;
        if (!Unmoved(handOvers[i])) {
            // The window put the focus somewhere itself.
            handOvers.erase(handOvers.begin() + static_cast<std::ptrdiff_t>(i--));
            continue;
        }
        handOvers[i].handed = true;
        const QPointer<QWidget> window = handOvers[i].window;
        auto *form = dynamic_cast<TCustomForm *>(ControlOf(window));
        TControl *gone = ControlOf(handOvers[i].gone);
        std::vector<TControl *> after;
        for (const QPointer<QWidget> &a : handOvers[i].after)
            if (TControl *c = ControlOf(a))
                after.push_back(c);
        if (form)
            Guard([&] { form->HandFocusOn(gone, after); });
        // Where it went; what ran meanwhile may have replaced the record.
        for (HandOver &h : handOvers)
            if (window && h.window == window && h.handed && !h.to)
                h.to = window->focusWidget();
    }
}

void PushFont(TControl *control)
{
    QWidget *w = W(control);
    if (!w)
        return;
    TFont *f = control->EffectiveFont();
    w->setFont(ToQFont(f));
    QPalette pal = w->palette();
    // A disabled control is drawn greyed whatever colour its font has, as
    // the platform's own controls are.
    const QColor text = ToQColor(f->GetColor()), greyed = ToQColor(clGrayText);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, text);
        pal.setColor(QPalette::Inactive, role, text);
        pal.setColor(QPalette::Disabled, role, greyed);
    }
    w->setPalette(pal);
}

void PushColor(TControl *control, bool transparent)
{
    QWidget *w = W(control);
    if (!w)
        return;
    QPalette pal = w->palette();
    QColor c = ToQColor(control->EffectiveColor());
    pal.setColor(QPalette::Window, c);
    if (dynamic_cast<TEdit *>(control) || dynamic_cast<TMemo *>(control) || dynamic_cast<TListView *>(control) ||
        dynamic_cast<TComboBox *>(control) || dynamic_cast<TListBox *>(control)) {
        // A field that takes no typing is filled as the desktop fills a
        // read-only one, with the face colour: it does not look like one
        // that takes a typed text.
        const auto *edit = dynamic_cast<TEdit *>(control);
        const auto *memo = dynamic_cast<TMemo *>(control);
        const bool readOnly = (edit && edit->GetReadOnly()) || (memo && memo->GetReadOnly());
        const QColor fill = readOnly ? DisabledFieldColor(c) : c;
        pal.setColor(QPalette::Base, fill);
        pal.setColor(QPalette::Disabled, QPalette::Base, DisabledFieldColor(fill));
    }
    w->setPalette(pal);
    bool fill = !transparent && (dynamic_cast<TCustomForm *>(control) || dynamic_cast<TPanel *>(control) ||
                                 dynamic_cast<TFrame *>(control) || dynamic_cast<TLabel *>(control));
    if (auto *panel = dynamic_cast<TPanel *>(control);
        panel && panel->GetParentBackground() && control->GetParentColor())
        fill = false;
    if (auto *frame = dynamic_cast<TFrame *>(control); frame && frame->HasRegion())
        fill = false;
    w->setAutoFillBackground(fill);
}

void PushHint(TControl *control)
{
    if (QWidget *w = W(control))
        w->setToolTip(control->EffectiveShowHint() ? Q(control->GetHint()) : QString());
}

static Qt::CursorShape ShapeOf(TCursor c)
{
    switch (c) {
    case crHandPoint: return Qt::PointingHandCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crCross: return Qt::CrossCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crNone: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

void PushCursor(TControl *control)
{
    QWidget *w = W(control);
    if (!w)
        return;
    if (control->GetCursor() == crDefault)
        w->unsetCursor();
    else
        w->setCursor(ShapeOf(control->GetCursor()));
}

void SetOverrideCursor(TCursor cursor)
{
    EnsureApplication();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (cursor != crDefault)
        QApplication::setOverrideCursor(ShapeOf(cursor));
}

void PushName(TControl *control)
{
    if (QWidget *w = W(control))
        w->setObjectName(Q(control->GetName()));
}

void DetachWidget(QWidget *widget)
{
    if (Face *f = widget ? FaceOf(widget) : nullptr)
        f->Control = nullptr;
}

void DestroyWidget(QWidget *widget)
{
    if (!widget)
        return;
    if (Face *f = FaceOf(widget))
        f->Control = nullptr;
    widget->hide();
    // Later: the widget may be in the middle of delivering the event that freed it.
    widget->setParent(nullptr);
    widget->deleteLater();
}

void RaiseWidget(TControl *control)
{
    if (QWidget *w = W(control))
        w->raise();
}

void LowerWidget(TControl *control)
{
    if (QWidget *w = W(control))
        w->lower();
}

void RepaintWidget(TControl *control, bool now)
{
    QWidget *w = W(control);
    if (!w)
        return;
    if (now && w->isVisible())
        w->repaint();
    else
        w->update();
}

TPoint MapToGlobal(const TControl *control, const TPoint &p)
{
    QWidget *w = W(control);
    if (!w)
        return p;
    QPoint g = w->mapToGlobal(QPoint(p.X, p.Y));
    return TPoint{g.x(), g.y()};
}

TPoint MapFromGlobal(const TControl *control, const TPoint &p)
{
    QWidget *w = W(control);
    if (!w)
        return p;
    QPoint l = w->mapFromGlobal(QPoint(p.X, p.Y));
    return TPoint{l.x(), l.y()};
}

void FocusWidget(TControl *control, bool byKey)
{
    QWidget *w = W(control);
    if (!w)
        return;
    if (byKey) {
        w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        w->setFocus(Qt::TabFocusReason);
    } else {
        // A window or page opened by a key shows where its focus went.
        if (InputByKey())
            w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        w->setFocus(Qt::OtherFocusReason);
    }
    // A mark drawn by the widget itself follows the focus at once; so does
    // the default look, also in a window not active yet (no focus event).
    w->update();
    if (TCustomForm *form = GetParentForm(control))
        Guard([&] { form->UpdateDefaultLook(); });
}

bool WidgetHasFocus(const TControl *control)
{
    QWidget *w = W(control);
    return w && w->hasFocus();
}

TControl *FocusedControl(const TCustomForm *form)
{
    QWidget *top = W(form);
    for (QWidget *w = top ? top->focusWidget() : nullptr; w; w = w->parentWidget())
        if (Face *f = FaceOf(w); f && f->Control)
            return f->Control != form && GetParentForm(f->Control) == form ? f->Control : nullptr;
    return nullptr;
}

void PushTabStop(TControl *control)
{
    QWidget *w = W(control);
    // Window controls keep the policy of their kind; a graphic control takes
    // the focus from the keyboard only, so a click leaves no mark on it.
    if (w && !dynamic_cast<TWinControl *>(control))
        w->setFocusPolicy(control->IsTabStop() ? Qt::TabFocus : Qt::NoFocus);
}

void PaintFocusMark(QWidget *widget, int inset, QWidget *canvas, bool always)
{
    if (!widget->hasFocus() || !(always || widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)))
        return;
    if (!canvas)
        canvas = widget;
    // The style's own focus colour, as a line around the control: a skinned
    // picture has no face of the style's to mark.
    QPainter p(canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(widget->palette().color(QPalette::Active, QPalette::Highlight), inset > 0 ? 1 : 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(canvas->rect()).adjusted(inset + 1, inset + 1, -inset - 1, -inset - 1), 3, 3);
}

void PaintScrollFrame(QAbstractScrollArea *area)
{
    if (area->frameWidth() <= 0)
        return;
    QPainter p(area);
    const QColor line = area->palette().color(QPalette::Dark);
    const int w = area->width(), h = area->height();
    // Whole points: the band's device pixels are all covered, however the
    // scale rounds the viewport's edges.
    p.fillRect(0, 0, w, 1, line);
    p.fillRect(0, h - 1, w, 1, line);
    p.fillRect(0, 0, 1, h, line);
    p.fillRect(w - 1, 0, 1, h, line);
}

bool WidgetShowing(const TControl *control)
{
    QWidget *w = W(control);
    return w && w->isVisible();
}

TPoint CursorPos()
{
    EnsureApplication();
    QPoint p = QCursor::pos();
    return TPoint{p.x(), p.y()};
}

void SetCursorPos(const TPoint &p)
{
    EnsureApplication();
    QCursor::setPos(p.X, p.Y);
}

} // namespace vclqt
