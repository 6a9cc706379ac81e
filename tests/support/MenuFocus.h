#pragma once
// What the desktop's pop-up menu does with the keyboard while it is open, for
// the tests' stand-ins of it: the focused widget is told that the focus left
// for a popup as the menu opens, and that it came back as the menu closes,
// before the choice is run.
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace testsupport {

class MenuFocus {
public:
    MenuFocus() : m_held(QApplication::focusWidget())
    {
        if (m_held) {
            QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
            QApplication::sendEvent(m_held, &out);
        }
    }
    // The menu closes: the keyboard goes back to its window's focus, which
    // the window may have moved meanwhile.
    void Close()
    {
        const QPointer<QWidget> held = m_held;
        m_held = nullptr;
        if (!held)
            return;
        QWidget *focus = held->window()->focusWidget();
        if (focus && focus != QApplication::focusWidget()) {
            focus->setFocus(Qt::PopupFocusReason);
        } else if (focus) {
            QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
            QApplication::sendEvent(focus, &in);
        }
    }
    ~MenuFocus() { Close(); }
    MenuFocus(const MenuFocus &) = delete;
    MenuFocus &operator=(const MenuFocus &) = delete;

private:
    QPointer<QWidget> m_held;
};

} // namespace testsupport
