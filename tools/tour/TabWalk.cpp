#include "tools/tour/TabWalk.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBridge.h"
#include "sdk/WlanCodes.h"
#include "shell/MainForm.h"
#include "tools/tour/Devices.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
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

bool IsTab(const TControl *control)
{
    const auto *tab = dynamic_cast<const TQnImage *>(control);
    return tab && tab->ImageStyle == gsTabButton;
}

QImage Drawn(const TControl *control)
{
    return control->Widget()->grab().toImage();
}

// A control shown over it, one that paints its face, covers it wholly: out
// of sight, whatever it draws (at most a sliver of its rounded corners).
bool Covered(const QWidget *w)
{
    for (const QWidget *c = w; c && !c->isWindow(); c = c->parentWidget()) {
        bool above = false;
        for (const QObject *o : c->parentWidget()->children()) {
            const auto *sibling = qobject_cast<const QWidget *>(o);
            if (sibling == c)
                above = true;
            else if (above && sibling && sibling->isVisible() && sibling->geometry().contains(c->geometry()) &&
                     (sibling->autoFillBackground() || qobject_cast<const QLineEdit *>(sibling) ||
                      qobject_cast<const QComboBox *>(sibling) || qobject_cast<const QAbstractButton *>(sibling) ||
                      qobject_cast<const QAbstractScrollArea *>(sibling)))
                return true;
        }
    }
    return false;
}

// The control is drawn otherwise with the focus than without it, and not
// out of sight; the focus stays where it was.
bool FocusMarked(TControl *control)
{
    QWidget *w = control->Widget();
    if (Covered(w))
        return false;
    const QImage marked = Drawn(control);
    w->clearFocus();
    const QImage plain = Drawn(control);
    w->setFocus(Qt::TabFocusReason);
    return marked != plain;
}

// Leaves the window's focus, and its focus mark, as they were.
class KeepFocus {
public:
    explicit KeepFocus(TCustomForm *form)
        : m_window(form->Widget()), m_focus(m_window->focusWidget()),
          m_marked(m_window->testAttribute(Qt::WA_KeyboardFocusChange))
    {}
    ~KeepFocus()
    {
        if (m_focus && m_focus->isVisible() && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
        else
            m_window->setFocus(Qt::OtherFocusReason);
        m_window->setAttribute(Qt::WA_KeyboardFocusChange, m_marked);
    }

private:
    QWidget *m_window;
    QPointer<QWidget> m_focus;
    bool m_marked;
};

// The keys a walk presses are none of the user's: a window shown after the
// walk marks its focus as the user's last input says.
class KeepLastInput {
public:
    KeepLastInput() = default;
    KeepLastInput(const KeepLastInput &) = delete;
    KeepLastInput &operator=(const KeepLastInput &) = delete;
    ~KeepLastInput() { vclqt::NoteInputByKey(m_byKey); }

private:
    const bool m_byKey = vclqt::InputByKey();
};

// The keys that change a stop in place and take the change back, in the
// order pressed; none for a control that changes nothing in place.
std::vector<std::pair<int, const char *>> ChangeKeys(TControl *c)
{
    const std::pair<int, const char *> left{Qt::Key_Left, "Left"}, right{Qt::Key_Right, "Right"}, up{Qt::Key_Up, "Up"},
        down{Qt::Key_Down, "Down"}, space{Qt::Key_Space, "Space"};
    if (dynamic_cast<const TCheckBox *>(c))
        return {space, space};
    if (const auto *radio = dynamic_cast<const TRadioButton *>(c))
        return radio->Group().size() > 1 ? std::vector{right, left} : std::vector<std::pair<int, const char *>>{};
    if (const auto *combo = dynamic_cast<const TComboBox *>(c)) {
        const int count = combo->Items->Count, index = combo->ItemIndex;
        if (count < 2 || index < 0)
            return {};
        return index < count - 1 ? std::vector{down, up} : std::vector{up, down};
    }
    if (const auto *tab = dynamic_cast<const TQnImage *>(c); tab && tab->ImageStyle == gsTabButton) {
        const std::vector<TQnImage *> row = TabRow(tab);
        const auto at = std::find(row.begin(), row.end(), tab);
        if (row.size() < 2 || at == row.end())
            return {};
        return at + 1 != row.end() ? std::vector{right, left} : std::vector{left, right};
    }
    return {};
}

// Where the focus belongs after a change: of a radio group the button now
// chosen, of a row of tabs the one shown chosen, else the control itself.
TControl *ChangedStop(TControl *c)
{
    if (const auto *radio = dynamic_cast<const TRadioButton *>(c))
        for (TRadioButton *r : radio->Group())
            if (r->Checked)
                return r;
    if (const auto *tab = dynamic_cast<const TQnImage *>(c); tab && tab->ImageStyle == gsTabButton)
        for (TQnImage *t : TabRow(tab))
            if (t->GetImageIndex() == QNIMAGE_PRESSED)
                return t;
    return c;
}

// While a key is pressed: a window it brings up modally is answered with
// Cancel (the program's own, and a box of the toolkit's), one it shows
// otherwise is hidden after; either way the key changed nothing in place.
class OtherWindows {
public:
    explicit OtherWindows(TCustomForm *form) : m_form(form)
    {
        for (TCustomForm *f : CreatedForms())
            if (f->Visible)
                m_shown.insert(f);
        m_answerer.Interval = 1;
        m_answerer.OnTimer = [this](TObject *) { Answer(); };
        m_answerer.Enabled = true;
    }
    ~OtherWindows() { m_answerer.Enabled = false; }
    // True when another window came up, or this one went, since the start.
    bool CameUp()
    {
        Answer();
        for (TCustomForm *f : CreatedForms())
            if (f->Visible && !m_shown.count(f)) {
                m_came = true;
                if (!f->IsModal())
                    f->Hide();
            }
        return m_came || !m_form->Visible;
    }

private:
    void Answer()
    {
        for (TCustomForm *f : CreatedForms())
            if (f->Visible && f->IsModal() && !m_shown.count(f) && f->ModalResult == mrNone) {
                m_came = true;
                f->ModalResult = mrCancel;
            }
        const auto isForm = [](const QWidget *w) {
            const std::vector<TCustomForm *> forms = CreatedForms();
            return std::any_of(forms.begin(), forms.end(), [w](TCustomForm *f) { return f->ExistingWidget() == w; });
        };
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            box && box->isVisible() && !isForm(box)) {
            m_came = true;
            box->reject();
        }
    }
    TCustomForm *m_form;
    std::set<TCustomForm *> m_shown;
    TTimer m_answerer{nullptr};
    bool m_came = false;
};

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
    // starts over, also from a stop that shows only while the last one has
    // the focus (the Wi-Fi Direct switch's buttons).
    for (size_t i = 0; walk.stops.size() > 1 && i < walk.stops.size(); ++i) {
        TControl *from = walk.stops[i], *to = walk.stops[(i + 1) % walk.stops.size()];
        const bool startsOver = to == order.front() && (from == order.back() || !Contains(order, from));
        if (!startsOver && GoesBackUp(from, to))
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

KeyWalk WalkKeys(TCustomForm *form)
{
    KeyWalk walk;
    const std::vector<TControl *> order = form->TabStops();
    // With one stop, staying on it is right.
    if (order.size() < 2)
        return walk;
    KeepFocus keep(form);
    const bool active = form->Widget()->isActiveWindow();
    std::vector<TControl *> looked;
    for (const bool back : {false, true}) {
        const int key = back ? Qt::Key_Backtab : Qt::Key_Tab;
        const int modifiers = back ? Qt::ShiftModifier : Qt::NoModifier;
        const std::string name = back ? "Shift+Tab" : "Tab";
        TControl *start = form->FocusedControl();
        // From a control Tab does not stop on (a radio button or a tab of a
        // group other than its way in), the walk goes round from where the
        // first press goes.
        if (!start || !Contains(order, start)) {
            TypeKey(form, key, modifiers);
            start = form->FocusedControl();
        }
        if (!start) {
            walk.traps.push_back(form->Name() + ": " + name + " gives the focus to no control");
            continue;
        }
        std::vector<TControl *> seen{start};
        for (size_t press = 0; press <= order.size(); ++press) {
            TControl *from = seen.back();
            TypeKey(form, key, modifiers);
            TControl *c = form->FocusedControl();
            if (!c) {
                walk.traps.push_back(name + " from " + PathOf(from) + " leaves the focus on no control");
                break;
            }
            if (c == from) {
                walk.traps.push_back(name + " stays on " + PathOf(c));
                break;
            }
            if (active && !back && !Contains(looked, c)) {
                looked.push_back(c);
                if (!FocusMarked(c))
                    walk.unmarked.push_back(c);
            }
            if (c == start)
                break;
            if (Contains(seen, c)) {
                walk.traps.push_back(name + " goes round from " + PathOf(c) + " never back to " + PathOf(start));
                break;
            }
            seen.push_back(c);
        }
    }
    return walk;
}

std::vector<std::string> FocusLostOnChange(TCustomForm *form)
{
    std::vector<std::string> lost;
    KeepFocus keep(form);
    const KeepLastInput lastInput;
    const std::vector<TControl *> stops = form->TabStops();
    for (TControl *stop : stops) {
        // A change before may have put it out of sight (a page of its own).
        const std::vector<TControl *> now = form->TabStops();
        if (!form->Visible || !Contains(now, stop) || !stop->CanFocus())
            continue;
        const std::vector<std::pair<int, const char *>> keys = ChangeKeys(stop);
        if (keys.empty())
            continue;
        form->FocusByKey(stop);
        TControl *at = stop;
        for (const auto &[key, name] : keys) {
            if (form->FocusedControl() != at)
                break;
            OtherWindows others(form);
            TypeKey(form, key);
            if (others.CameUp())
                break;
            if (!form->FocusedControl())
                lost.push_back(PathOf(at) + ": " + name);
            // The key that takes the change back is pressed where the focus
            // belongs after it.
            at = ChangedStop(stop);
            if (!form->FocusedControl() && at->CanFocus())
                form->FocusByKey(at);
        }
    }
    return lost;
}

namespace {

// A push button the walk presses: one that acts in place. A window's
// Default button or one that closes it (OK, Apply, a wizard's Next) ends or
// turns what the window holds, a Cancel button closes it, and one that says
// it throws away what the window shows or ends what the user has (a
// connection) is pressed by no walk.
bool PressedByTheWalk(const TControl *c)
{
    const auto *button = dynamic_cast<const TButton *>(c);
    const auto *image = dynamic_cast<const TQnImage *>(c);
    if (!button && !(image && image->ImageStyle == gsPushButton))
        return false;
    if (button && button->ModalResult != mrNone)
        return false;
    return !c->IsCancelButton() && !c->IsDefaultButton() && !c->GetNeverFirstFocus() && TakesInput(c);
}

} // namespace

std::vector<std::string> FocusMovedByPress(TCustomForm *form)
{
    std::vector<std::string> moved;
    KeepFocus keep(form);
    const KeepLastInput lastInput;
    auto *window = dynamic_cast<TFormBase *>(form);
    for (TControl *stop : form->TabStops()) {
        // A press before may have put it out of sight.
        const std::vector<TControl *> now = form->TabStops();
        if (!PressedByTheWalk(stop) || !form->Visible || !Contains(now, stop) || !stop->CanFocus())
            continue;
        form->FocusByKey(stop);
        if (form->FocusedControl() != stop)
            continue;
        TFrameBase *page = window ? window->m_pCurrentPage : nullptr;
        OtherWindows others(form);
        TypeKey(form, Qt::Key_Return);
        if (others.CameUp()) {
            // Answered, the window that came up gives the keys back to this
            // one, as a user finds it after: the next press goes there.
            if (form->Visible && !form->Widget()->isActiveWindow()) {
                form->BringToFront();
                WaitFor([form] { return form->Widget()->isActiveWindow(); }, std::chrono::seconds(5));
            }
            continue;
        }
        if (window && window->m_pCurrentPage != page)
            continue;
        TControl *after = form->FocusedControl();
        if (after != stop && stop->CanFocus() && Shown(stop, form, {}))
            moved.push_back(PathOf(stop) + " -> " + (after ? PathOf(after) : std::string("no control")));
    }
    return moved;
}

const TControl *InertFocus(TCustomForm *form)
{
    const std::vector<TControl *> stops = form->TabStops();
    TControl *c = form->FocusedControl();
    if (!c) {
        const bool acts =
            std::any_of(stops.begin(), stops.end(), [](const TControl *s) { return !s->IsCancelButton(); });
        return acts ? form : nullptr;
    }
    if (!Contains(stops, c) && !GroupReached(c, stops))
        return c;
    if (c->IsInert() || !(TakesInput(c) || IsTab(c)))
        return c;
    return nullptr;
}

std::vector<TQnImage *> DisabledTabsDrawnEnabled(TCustomForm *form)
{
    std::vector<TQnImage *> found;
    for (TQnImage *tab : ShownTabs(form)) {
        if (tab->Enabled || !tab->Widget())
            continue;
        bool drawnEnabled = false;
        if (TImage *normal = tab->GetImage(QNIMAGE_NORMAL)) {
            const QImage drawn = Drawn(tab);
            TPicture kept;
            kept.Assign(tab->Picture);
            tab->Picture->Assign(normal->Picture);
            drawnEnabled = Drawn(tab) == drawn;
            tab->Picture->Assign(&kept);
        }
        if (drawnEnabled || std::string(tab->Hint).empty() || !tab->EffectiveShowHint())
            found.push_back(tab);
    }
    return found;
}

std::vector<TQnImage *> TabsThatOpenNothing(TCustomForm *form)
{
    std::vector<TQnImage *> found;
    auto *window = dynamic_cast<TFormBase *>(form);
    if (!window || !window->Visible)
        return found;
    KeepFocus keep(form);
    TFrameBase *before = window->m_pCurrentPage;
    std::map<TFrameBase *, TQnImage *> openedBy;
    for (TQnImage *tab : ShownTabs(form)) {
        if (!tab->Enabled || !tab->CanFocus())
            continue;
        form->FocusByKey(tab);
        TypeKey(form, Qt::Key_Space);
        TFrameBase *now = window->m_pCurrentPage;
        if (!now || openedBy.count(now))
            found.push_back(tab);
        else
            openedBy[now] = tab;
    }
    if (window->m_pCurrentPage != before && before) {
        if (openedBy.count(before)) {
            form->FocusByKey(openedBy[before]);
            TypeKey(form, Qt::Key_Space);
        } else {
            window->ShowPage(nullptr, before);
        }
    }
    return found;
}

TControl *MainButtonOf(const TCustomForm *form)
{
    static const std::pair<const char *, const char *> buttons[] = {
        {"FormLinkInfo", "BtnLinkInfo"}, {"FormProfile", "BtnProfile"},       {"FormSiteSurvey", "BtnSiteSurvey"},
        {"FormAdvanced", "BtnAdvanced"}, {"FormWiFiDirect", "BtnWiFiDirect"}, {"FormWiFiDisplay", "BtnWiFiDisplay"},
        {"FormHotSpot", "BtnHotSpot"},   {"FormAbout", "BtnAbout"},           {"FormExtendedAP", "BtnExtendedAP"},
    };
    if (!FormMain)
        return nullptr;
    for (const auto &entry : buttons) {
        if (form->Name() != entry.first)
            continue;
        const char *button = entry.second;
        TControl *found = nullptr;
        ForEachControl(FormMain, [&](TControl *c) {
            if (!found && c->Name() == button)
                found = c;
        });
        return found;
    }
    return nullptr;
}

namespace {

// What a window and its menus show, for telling whether a pick changed it.
std::string Looks(TCustomForm *form)
{
    std::string looks;
    const auto add = [&looks](const String &part) {
        looks += part;
        looks += '\n';
    };
    ForEachControl(form, [&](TControl *c) {
        if (!c->Visible)
            return;
        add(c->Name + (c->Enabled ? " on " : " off ") + c->GetText());
        if (const auto *box = dynamic_cast<const TCheckBox *>(c))
            add(box->Checked ? "checked" : "unchecked");
        if (const auto *radio = dynamic_cast<const TRadioButton *>(c))
            add(radio->Checked ? "checked" : "unchecked");
        if (const auto *combo = dynamic_cast<const TComboBox *>(c))
            add(std::to_string(combo->ItemIndex));
        if (const auto *list = dynamic_cast<const TListView *>(c))
            for (int i = 0; i < list->Items->Count; ++i) {
                const TListItem *item = list->Items->Item[i];
                add(item->Caption + (item->Selected ? " chosen" : "") + "|" + item->SubItems->GetText());
            }
    });
    for (int i = 0; i < form->GetComponentCount(); ++i)
        if (const auto *menu = dynamic_cast<const TPopupMenu *>(form->GetComponents(i)))
            for (int j = 0; j < menu->Items->Count; ++j) {
                const TMenuItem *item = menu->Items->Items[j];
                add(item->Caption + (item->Checked ? " checked" : "") + (item->Enabled ? "" : " off") +
                    (item->Visible ? "" : " hidden"));
            }
    return looks;
}

class DesktopMenus : public MenuUser {
public:
    DesktopMenus()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
    }
    void Next(const std::string &pick) override
    {
        m_pick = pick;
        m_opened = false;
        m_shown.clear();
        m_timer.start();
    }
    bool Shown(std::vector<std::string> &captions) override
    {
        m_timer.stop();
        captions = m_shown;
        return m_opened;
    }

private:
    static void Key(QWidget *menu, int key)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, key, Qt::NoModifier);
            QApplication::sendEvent(menu, &e);
        }
    }
    // Runs in the menu's own loop once it shows.
    void Answer()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        m_timer.stop();
        m_opened = true;
        std::vector<QAction *> enabled;
        for (QAction *a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->menu()) {
                enabled.push_back(a);
                m_shown.push_back(a->text().toStdString());
            }
        const QPointer<QMenu> open = menu;
        if (!m_pick.empty())
            for (size_t press = 0; press <= enabled.size() && open; ++press) {
                if (open->activeAction() && open->activeAction()->text().toStdString() == m_pick) {
                    Key(open, Qt::Key_Return);
                    return;
                }
                Key(open, Qt::Key_Down);
            }
        if (open)
            Key(open, Qt::Key_Escape);
    }

    QTimer m_timer;
    std::string m_pick;
    bool m_opened = false;
    std::vector<std::string> m_shown;
};

} // namespace

bool AsksAChange(std::string_view call)
{
    // The call's own line, "QNWL_Name(arguments)"; not what it returned
    // ("QNWL_Name -> 1") or reported.
    const size_t open = call.find('(');
    if (call.substr(0, 5) != "QNWL_" || open == std::string_view::npos || call.find(' ') < open)
        return false;
    const std::string_view name = call.substr(0, open);
    // Readings, and sums the library does for the window (a signal in
    // percent, a channel's number): the timers that refresh a window make
    // them all the time.
    for (std::string_view reading :
         {"QNWL_Query", "QNWL_Get", "QNWL_Read", "QNWL_Is", "QNWL_Detect", "QNWL_Check", "QNWL_OIDQueryInfo",
          "QNWL_Enum", "QNWL_SiteSurveyQuery", "QNWL_HostedNetworkQueryStatus", "QNWL_WlanIs", "QNWL_WlanNumOf",
          "QNWL_Convert", "QNWL_WlanConvert", "QNWL_RssiToPercent", "QNWL_FrequencyToChannel",
          "QNWL_ChannelToFrequency", "QNWL_ParseInfoElement", "QNWL_FreeCertArray"})
        if (name.substr(0, reading.size()) == reading)
            return false;
    // The window's word to the driver that it read the last Wi-Fi Direct
    // event and the next may come.
    for (ULONG ready : {SET_P2P_EVENT_READY, SET_P2P_EVENT_READY_XP}) {
        char acknowledged[64];
        std::snprintf(acknowledged, sizeof acknowledged, "QNWL_OIDSetInfo(0x%08X, 4 bytes:01000000,",
                      static_cast<unsigned>(ready));
        if (call.substr(0, std::strlen(acknowledged)) == acknowledged)
            return false;
    }
    return true;
}

std::unique_ptr<MenuUser> DesktopMenuUser()
{
    return std::make_unique<DesktopMenus>();
}

MenuWalk WalkMenus(TCustomForm *form, MenuUser &user, const std::function<size_t()> &changes)
{
    MenuWalk walk;
    KeepFocus keep(form);
    const KeepLastInput lastInput;
    std::vector<TControl *> owners;
    ForEachControl(form, [&](TControl *c) {
        if (c->GetPopupMenu() && c->GetPopupMenu()->AutoPopup && Shown(c, form, {}))
            owners.push_back(c);
    });
    for (TControl *c : owners) {
        // The menu opened afresh from its control by the Menu key: the
        // enabled items it showed, none when it did not open.
        const auto open = [&](const std::string &pick, std::vector<std::string> &shown) {
            shown.clear();
            if (!form->Visible || !c->CanFocus())
                return false;
            form->FocusByKey(c);
            if (form->FocusedControl() != c)
                return false;
            user.Next(pick);
            TypeKey(form, Qt::Key_Menu);
            return user.Shown(shown);
        };
        std::vector<std::string> items;
        if (!open({}, items)) {
            if (form->Visible && c->CanFocus())
                walk.unopened.push_back(PathOf(c));
            continue;
        }
        // The choice in force (a sort checked) is picked last, after another
        // took its place, so that picking it changes what the menu shows.
        std::stable_partition(items.begin(), items.end(), [c](const std::string &caption) {
            const TMenuItem *item = c->GetPopupMenu() ? c->GetPopupMenu()->Items->Find(caption) : nullptr;
            return !item || !item->Checked;
        });
        for (const std::string &item : items) {
            std::vector<std::string> before;
            if (!open({}, before) || std::find(before.begin(), before.end(), item) == before.end())
                continue;
            const size_t at = static_cast<size_t>(std::find(before.begin(), before.end(), item) - before.begin());
            const std::string looks = Looks(form);
            const size_t asked = changes();
            bool came = false;
            {
                OtherWindows others(form);
                std::vector<std::string> shown;
                open(item, shown);
                ++walk.picked;
                came = others.CameUp();
            }
            if (!came && changes() == asked && Looks(form) == looks)
                walk.idle.push_back(PathOf(c) + ": " + item);
            // A change is taken back by what the menu offers in its place.
            std::vector<std::string> after;
            if (open({}, after) && after.size() == before.size() && after[at] != item &&
                std::find(before.begin(), before.end(), after[at]) == before.end()) {
                OtherWindows others(form);
                std::vector<std::string> shown;
                open(after[at], shown);
                others.CameUp();
            }
        }
    }
    return walk;
}

} // namespace qntour
