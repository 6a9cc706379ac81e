#include "tools/tour/TabWalk.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <set>

namespace qntour {

namespace {

bool Acts(const TControl *control)
{
    if (control->OnClick || control->OnDblClick || control->GetPopupMenu())
        return true;
    const auto *tab = dynamic_cast<const TQnImage *>(control);
    return tab && tab->ImageStyle == gsTabButton && tab->OnMouseDown;
}

bool Contains(const std::vector<TControl *> &controls, const TControl *control)
{
    return std::find(controls.begin(), controls.end(), control) != controls.end();
}

// A radio button, or a tab of a row, counts as reached when Tab reaches its
// group: the arrows choose within it.
bool GroupReached(const TControl *control, const std::vector<TControl *> &stops)
{
    if (const auto *radio = dynamic_cast<const TRadioButton *>(control)) {
        for (TRadioButton *r : radio->Group())
            if (Contains(stops, r))
                return true;
    }
    if (const auto *tab = dynamic_cast<const TQnImage *>(control); tab && tab->ImageStyle == gsTabButton) {
        for (TQnImage *t : TabRow(tab))
            if (Contains(stops, t))
                return true;
    }
    return false;
}

// The walk from `from` to `to` goes back up the window: at their nearest
// common container, the part holding `to` lies wholly above the part
// holding `from`.
bool GoesBackUp(const TControl *from, const TControl *to)
{
    std::vector<const TControl *> fromChain;
    for (const TControl *c = from; c; c = c->GetParent())
        fromChain.push_back(c);
    const TControl *common = to, *toPart = nullptr;
    while (common && std::find(fromChain.begin(), fromChain.end(), common) == fromChain.end()) {
        toPart = common;
        common = common->GetParent();
    }
    const TControl *fromPart = nullptr;
    for (const TControl *c = from; c && c != common; c = c->GetParent())
        fromPart = c;
    if (!common || !fromPart || !toPart)
        return false;
    const TRect a = InWindow(fromPart), b = InWindow(toPart);
    return b.Top + b.Height() <= a.Top;
}

} // namespace

bool TakesInput(const TControl *c)
{
    if (dynamic_cast<const TEdit *>(c) || dynamic_cast<const TMemo *>(c) || dynamic_cast<const TComboBox *>(c) ||
        dynamic_cast<const TButtonControl *>(c) || dynamic_cast<const TListView *>(c) ||
        dynamic_cast<const TListBox *>(c) || dynamic_cast<const TTrackBar *>(c))
        return true;
    return dynamic_cast<const TImage *>(c) && Acts(c) && InWindow(c).Top >= kTabTop;
}

TRect InWindow(const TControl *c)
{
    TPoint at{c->GetLeft(), c->GetTop()};
    for (const TControl *p = c->GetParent(); p && p->GetParent(); p = p->GetParent()) {
        at.X += p->GetLeft();
        at.Y += p->GetTop();
    }
    return Bounds(at.X, at.Y, c->GetWidth(), c->GetHeight());
}

void TypeKey(TCustomForm *form, int key, int modifiers)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWidget *window = form->Widget();
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent e(type, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(target, &e);
    }
}

TabWalk WalkWithTab(TCustomForm *form, const TFrame *page)
{
    TabWalk walk;
    std::vector<TControl *> reached;
    // The window is left as it was: its focus, and no focus mark drawn
    // where the keyboard had not moved the focus before.
    QWidget *window = form->Widget();
    QWidget *focusBefore = window->focusWidget();
    const bool markedBefore = window->testAttribute(Qt::WA_KeyboardFocusChange);
    const std::vector<TControl *> order = form->TabStops();
    if (!order.empty()) {
        // Round from where the window put the focus (from its first stop when
        // the window kept it): as many presses as there are stops, and one
        // more for a walk that never comes back.
        TControl *start = form->FocusedControl();
        if (!Contains(order, start)) {
            TypeKey(form, Qt::Key_Tab);
            start = form->FocusedControl();
        }
        if (start)
            walk.stops.push_back(start);
        for (size_t press = 0; start && press <= order.size(); ++press) {
            TypeKey(form, Qt::Key_Tab);
            TControl *c = form->FocusedControl();
            if (!c || c == start || Contains(walk.stops, c))
                break;
            walk.stops.push_back(c);
        }
        // Round once more: what a control shows as it takes the focus (the
        // Wi-Fi Direct switch, this computer's buttons) shows from the
        // start now, as a user going on would find it.
        for (size_t press = 0; start && press <= order.size(); ++press) {
            TypeKey(form, Qt::Key_Tab);
            TControl *c = form->FocusedControl();
            if (!c)
                break;
            if (!Contains(reached, c))
                reached.push_back(c);
        }
    }
    if (focusBefore && focusBefore->isVisible() && focusBefore->isEnabled())
        focusBefore->setFocus(Qt::OtherFocusReason);
    else
        window->setFocus(Qt::OtherFocusReason);
    window->setAttribute(Qt::WA_KeyboardFocusChange, markedBefore);
    // Round the walk; from the last stop back to the first is where it
    // starts over.
    for (size_t i = 0; walk.stops.size() > 1 && i < walk.stops.size(); ++i) {
        TControl *from = walk.stops[i], *to = walk.stops[(i + 1) % walk.stops.size()];
        if (!(from == order.back() && to == order.front()) && GoesBackUp(from, to))
            walk.backwards.emplace_back(from, to);
    }
    const std::set<const TControl *> behind = PagesBehind(page);
    ForEachControl(form, [&](TControl *c) {
        if (TakesInput(c) && c->CanFocus() && Shown(c, form, behind) && !Contains(walk.stops, c) &&
            !Contains(reached, c) && !GroupReached(c, walk.stops) && !GroupReached(c, reached))
            walk.unreached.push_back(c);
    });
    return walk;
}

} // namespace qntour
