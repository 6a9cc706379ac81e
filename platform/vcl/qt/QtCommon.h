#pragma once
// Shared pieces of the Qt binding: the widget wrapper that forwards input to the
// control, the exception guard, and conversions.
#include "platform/vcl/qt/QtBridge.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QColor>
#include <QContextMenuEvent>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <type_traits>

namespace vclqt {

// Exceptions thrown by handlers stop here and are shown by the application.
template <class F>
void Guard(F &&f)
{
    try {
        f();
    } catch (...) {
        Application->HandleException(nullptr);
    }
}

inline QString Q(const String &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline String S(const QString &s)
{
    return s.toUtf8().toStdString();
}
inline QColor ToQColor(TColor c)
{
    TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
QFont ToQFont(const TFont *font);
// The palette of the class library's windows and everything in them: the
// system colours the class layer draws with (light, like the skins' pictures),
// whatever palette the desktop hands the application.
const QPalette &ClassPalette();
// The fill of a disabled field (edit, drop-down list, list) whose enabled
// fill is `enabled`: the face colour, as the platform's own disabled fields.
QColor DisabledFieldColor(const QColor &enabled);
QImage ToQImage(const TPixelBuffer &pixels);
// The pixels as an image that borrows them, for drawing them as they are
// now (a change to the image copies them first).
QImage ImageView(const TPixelBuffer &pixels);
TPixelBuffer FromQImage(const QImage &image);
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
WORD VirtualKeyOf(int qtKey);

// Marks a widget as the face of a control.
class Face {
public:
    explicit Face(TControl *control) : Control(control) {}
    virtual ~Face() = default;
    TControl *Control;
    // Controls whose Qt widget reports clicks itself (buttons) set this false.
    bool GenericClick = true;
    bool Pressed = false;
};
Face *FaceOf(QWidget *w);
// A popup (a menu, a drop-down list) takes the keyboard while it is open, but
// the focus stays on its control as the class library sees it: no OnExit as
// it opens, no OnEnter as it gives the keyboard back. Whether the focus event
// of `widget` is such a one; a control the focus left for a popup and that
// did not get it back is left for good then (`exited`, which gets its OnExit).
bool FocusOutForPopup(QWidget *widget, Qt::FocusReason reason);
bool FocusInFromPopup(QWidget *widget, Qt::FocusReason reason, QPointer<QWidget> &exited);
// While a dialog of Qt's own is open: the window active before it takes
// the keyboard back when it closes, with no window manager to give it.
class KeyboardReturn {
public:
    KeyboardReturn();
    // And the dialog is kept with the window that opened it (the form that
    // owns `owner`, else the one active): a Wayland desktop otherwise puts it
    // anywhere, away from its window. Called before the dialog shows.
    void KeepWith(QWidget &dialog, TComponent *owner = nullptr) const;
    ~KeyboardReturn();
    KeyboardReturn(const KeyboardReturn &) = delete;
    KeyboardReturn &operator=(const KeyboardReturn &) = delete;

private:
    QPointer<QWidget> m_window;
};

// Of a list with no row chosen, the keys that move along it choose its first:
// a row that is only current (not chosen) is let go of before the key moves.
void ChooseFirstRowOnKey(QAbstractItemView *view, const QKeyEvent *e);
// The focus mark of a graphic control that takes the focus (an image button).
// `inset` pixels inside the widget's edge, drawn on `canvas` (the widget when null).
// As the style marks a focus, only once the keyboard moved it; `always`: also
// where the window put it (a picture that Enter presses, which has no default
// look to say so).
void PaintFocusMark(QWidget *widget, int inset = 0, QWidget *canvas = nullptr, bool always = false);
// Draws the outermost point round a scrolled control (a list, a memo) as its
// frame, all of it: at a scale that is not whole, its viewport and scroll
// bars round outwards over the line the style draws a device pixel inside
// that edge, and the edge's last device pixel is left bare.
void PaintScrollFrame(QAbstractScrollArea *area);
struct FocusMarkOnTop {
    QWidget *widget;
    bool always = false;
    ~FocusMarkOnTop() { PaintFocusMark(widget, 0, nullptr, always); }
};

// At the end of a key or a click: a focus that left its control as it acted
// is handed on before anything else looks at it.
struct SettleFocusAfter {
    SettleFocusAfter() = default;
    SettleFocusAfter(const SettleFocusAfter &) = delete;
    SettleFocusAfter &operator=(const SettleFocusAfter &) = delete;
    ~SettleFocusAfter() { SettleFocus(); }
};

// Shared input handling; Base is the Qt widget class.
template <class Base>
class Vcl : public Base, public Face {
public:
    template <class... A>
    explicit Vcl(TControl *control, A &&...args) : Base(std::forward<A>(args)...), Face(control)
    {
        this->setMouseTracking(true);
    }

protected:
    bool event(QEvent *e) override
    {
        const bool handled = Base::event(e);
        if constexpr (std::is_base_of_v<QAbstractScrollArea, Base>)
            if (e->type() == QEvent::Paint)
                PaintScrollFrame(this);
        return handled;
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        NoteInputByKey(false);
        Base::mousePressEvent(e);
        e->accept();
        if (!Control)
            return;
        Pressed = e->button() == Qt::LeftButton;
        TControl *c = Control;
        Guard([&] { c->MouseDown(Button(e), ShiftOf(e->modifiers(), e->buttons()), X(e), Y(e)); });
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const SettleFocusAfter settle;
        Base::mouseReleaseEvent(e);
        e->accept();
        if (!Control)
            return;
        TControl *c = Control;
        bool click =
            Pressed && GenericClick && e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint());
        Pressed = false;
        Guard([&] {
            if (click)
                c->Click();
        });
        if (!Control)
            return;
        Guard([&] { c->MouseUp(Button(e), ShiftOf(e->modifiers(), e->buttons()), X(e), Y(e)); });
        if (Control && e->button() == Qt::RightButton && c->GetPopupMenu() && c->GetPopupMenu()->GetAutoPopup()) {
            TPoint p = c->ClientToScreen(TPoint{X(e), Y(e)});
            Guard([&] {
                c->GetPopupMenu()->SetPopupComponent(c);
                c->GetPopupMenu()->Popup(p.X, p.Y);
            });
        }
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        const SettleFocusAfter settle;
        Base::mouseDoubleClickEvent(e);
        e->accept();
        if (!Control)
            return;
        TControl *c = Control;
        Pressed = e->button() == Qt::LeftButton;
        if (e->button() == Qt::LeftButton)
            Guard([&] { c->DblClick(); });
        if (!Control)
            return;
        Guard([&] {
            TShiftState s = ShiftOf(e->modifiers(), e->buttons());
            s << ssDouble;
            c->MouseDown(Button(e), s, X(e), Y(e));
        });
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        Base::mouseMoveEvent(e);
        e->accept();
        if (!Control)
            return;
        TControl *c = Control;
        Guard([&] { c->MouseMove(ShiftOf(e->modifiers(), e->buttons()), X(e), Y(e)); });
    }
    void enterEvent(QEnterEvent *e) override
    {
        Base::enterEvent(e);
        if (!Control)
            return;
        TControl *c = Control;
        Guard([&] { c->Perform(CM_MOUSEENTER); });
    }
    void leaveEvent(QEvent *e) override
    {
        Base::leaveEvent(e);
        if (!Control)
            return;
        TControl *c = Control;
        Guard([&] { c->Perform(CM_MOUSELEAVE); });
    }
    void focusInEvent(QFocusEvent *e) override
    {
        Base::focusInEvent(e);
        QPointer<QWidget> exited;
        const bool back = FocusInFromPopup(this, e->reason(), exited);
        if (Face *face = FaceOf(exited); face && face->Control) {
            TControl *c = face->Control;
            Guard([&] { c->DoExit(); });
        }
        if (Control && !back) {
            TControl *c = Control;
            Guard([&] { c->DoEnter(); });
        }
        if (Control) {
            TControl *c = Control;
            Guard([&] {
                if (TCustomForm *form = GetParentForm(c))
                    form->UpdateDefaultLook();
            });
        }
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        Base::focusOutEvent(e);
        if (Control && !FocusOutForPopup(this, e->reason())) {
            TControl *c = Control;
            Guard([&] { c->DoExit(); });
        }
    }
    // A key goes to the focused control, the form first when it previews keys;
    // Enter and Escape that the control leaves act on its window. It stops at
    // the control: the class library hands a key to no parent.
    void keyPressEvent(QKeyEvent *e) override
    {
        const SettleFocusAfter settle;
        NoteInputByKey(true);
        TControl *c = Control;
        if (!c) {
            Base::keyPressEvent(e);
            return;
        }
        bool pass = true;
        QString text = e->text();
        Guard([&] { pass = FilterKey(c, e, text); });
        if (!pass || !Control) {
            e->accept();
            return;
        }
        if (IsMenuKey(e)) {
            bool opened = false;
            Guard([&] { opened = c->PopupByKey(); });
            if (!opened && e->key() == Qt::Key_F10) {
                // The control's own menu where the class layer has none (an edit's).
                const QPoint middle(this->width() / 2, this->height() / 2);
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, this->mapToGlobal(middle), e->modifiers());
                Base::contextMenuEvent(&menu);
                opened = menu.isAccepted();
            }
            if (opened) {
                e->accept();
                return;
            }
        }
        const WORD key = VirtualKeyOf(e->key());
        if ((key == VK_RETURN || key == VK_ESCAPE) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            !c->WantsKey(key)) {
            bool handled = false;
            Guard([&] {
                if (TCustomForm *form = GetParentForm(c))
                    handled = form->DialogKey(c, key);
            });
            if (handled) {
                e->accept();
                return;
            }
        }
        if (text != e->text()) {
            QKeyEvent changed(e->type(), e->key(), e->modifiers(), text, e->isAutoRepeat(), e->count());
            Base::keyPressEvent(&changed);
        } else {
            Base::keyPressEvent(e);
        }
        e->accept();
    }
    // The desktop turns the Menu key into a menu request too: the key's own
    // press opens the class layer's menu, once.
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        if (e->reason() == QContextMenuEvent::Keyboard && Control && Control->GetPopupMenu() &&
            Control->GetPopupMenu()->GetAutoPopup()) {
            e->accept();
            return;
        }
        Base::contextMenuEvent(e);
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        TControl *c = Control;
        // Space let go presses the control; the toolkit's own buttons too.
        const bool press = c && !e->isAutoRepeat() && e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier;
        const TKeyPress keep(press ? c : nullptr);
        const SettleFocusAfter settle;
        // A held key repeats its press only, as the class library reports it.
        if (c && !e->isAutoRepeat()) {
            WORD key = VirtualKeyOf(e->key());
            TShiftState shift = ShiftOf(e->modifiers(), Qt::NoButton);
            bool pass = true;
            Guard([&] { pass = key == 0 || c->KeyUp(key, shift); });
            if (!pass) {
                e->accept();
                return;
            }
        }
        Base::keyReleaseEvent(e);
    }

private:
    static TMouseButton Button(QMouseEvent *e)
    {
        return e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
    }
    static bool IsMenuKey(const QKeyEvent *e)
    {
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        return (e->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
               (e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
    }
    static int X(QMouseEvent *e) { return static_cast<int>(e->position().x()); }
    static int Y(QMouseEvent *e) { return static_cast<int>(e->position().y()); }
    // KeyDown then KeyPress, the form first when it previews keys; false drops the key.
    static bool FilterKey(TControl *w, QKeyEvent *e, QString &text)
    {
        TCustomForm *form = GetParentForm(w);
        bool preview = form && form != w && form->GetKeyPreview();
        WORD key = VirtualKeyOf(e->key());
        TShiftState shift = ShiftOf(e->modifiers(), Qt::NoButton);
        if (key && form && form->ShortCut(key, shift))
            return false;
        if (key) {
            if (preview && !form->KeyDown(key, shift))
                return false;
            if (!w->KeyDown(key, shift))
                return false;
        }
        char ch = 0;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            ch = '\r';
        else if (e->key() == Qt::Key_Escape)
            ch = 27;
        else if (e->key() == Qt::Key_Backspace)
            ch = 8;
        else if (text.size() == 1 && text[0].unicode() < 128 && text[0].unicode() >= 32)
            ch = static_cast<char>(text[0].unicode());
        if (!ch)
            return true;
        char k = ch;
        if (preview && !form->KeyPress(k))
            return false;
        if (!w->KeyPress(k))
            return false;
        if (k != ch && static_cast<unsigned char>(k) >= 32)
            text = QString(QChar(static_cast<unsigned char>(k)));
        return true;
    }
};

} // namespace vclqt
