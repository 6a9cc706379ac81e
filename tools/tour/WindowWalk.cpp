/*
 * Finds the program's windows, pages and controls by walking the live component list and control
 * trees, tells which of them can be seen, and opens pages by clicks or by the window's own switch.
 * ForEachControl is the walk beneath the page searches, and PagesBehind prepares the set that
 * Shown tests against. OpenPage presses tabs where a strip leads to the page and otherwise falls
 * back on SwitchToPage. Nothing is cached between calls, so results follow the windows as they are
 * at that moment.
 */
#include "tools/tour/WindowWalk.h"

#include "direct/ExtendedAPForm.h"
#include "shell/MainForm.h"
#include "ui/BaseForm.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

#include <algorithm>

namespace qntour {

std::vector<TCustomForm *> CreatedForms()
{
    // The list is a snapshot of pointers to forms among the application's own components; callers
    // do not own them.
    std::vector<TCustomForm *> forms;
    for (int i = 0; i < Application->ComponentCount; ++i)
        if (auto *form = dynamic_cast<TCustomForm *>(Application->Components[i]))
            forms.push_back(form);
    return forms;
}

bool StaysOpen(const TCustomForm *form)
{
    // False needs all of it at once: this form, an existing main window and button, and the button
    // hidden. Without a main window or button the answer is true.
    return !(form == FormExtendedAP && FormMain && FormMain->BtnExtendedAP && !FormMain->BtnExtendedAP->Visible);
}

void ForEachControl(TWinControl *root, const std::function<void(TControl *)> &visit)
{
    for (int i = 0; i < root->ControlCount; ++i) {
        TControl *control = root->Controls[i];
        // A control is visited before its children, and it must outlive its visit because it is
        // cast and descended into right after.
        visit(control);
        if (auto *inner = dynamic_cast<TWinControl *>(control))
            ForEachControl(inner, visit);
    }
}

std::vector<TFrame *> PagesOf(TWinControl *root)
{
    std::vector<TFrame *> pages;
    ForEachControl(root, [&](TControl *control) {
        if (auto *page = dynamic_cast<TFrame *>(control))
            pages.push_back(page);
    });
    return pages;
}

TCustomForm *FormNamed(const std::string &name)
{
    // The first form in creation order wins when two share a name.
    for (TCustomForm *form : CreatedForms())
        if (form->Name() == name)
            return form;
    return nullptr;
}

TFrame *PageNamed(TWinControl *root, const std::string &name)
{
    for (TFrame *page : PagesOf(root))
        if (page->Name() == name)
            return page;
    return nullptr;
}

void ForEachWindowPage(const std::function<void(TCustomForm *, TFrame *)> &visit)
{
    for (TCustomForm *form : CreatedForms()) {
        const bool wasVisible = form->Visible;
        // Taken before the visits, so a visit may restack the window's children without a page
        // being skipped or met twice.
        std::vector<TFrame *> pages = PagesOf(form);
        if (pages.empty())
            pages.push_back(nullptr);
        for (TFrame *page : pages) {
            const bool pageWasVisible = page && page->Visible;
            visit(form, page);
            if (page)
                page->Visible = pageWasVisible;
        }
        if (!wasVisible)
            form->Hide();
    }
}

void BringPageToFront(TFrame *page)
{
    std::vector<TFrame *> chain;
    for (TControl *c = page; c && !dynamic_cast<TCustomForm *>(c); c = c->Parent)
        if (auto *frame = dynamic_cast<TFrame *>(c))
            chain.push_back(frame);
    // The chain was gathered from the page outwards and is walked backwards, so the outermost
    // frame is raised first and the page itself last.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // A window's own page of its own: stacked as the window stacks it,
        // under whatever the window keeps above its pages.
        auto *window = dynamic_cast<TFormBase *>((*it)->GetParent());
        auto *windowPage = dynamic_cast<TFrameBase *>(*it);
        if (window && windowPage)
            window->RaisePage(windowPage);
        else
            (*it)->BringToFront();
    }
}

std::set<const TControl *> PagesBehind(const TFrame *page)
{
    std::set<const TControl *> behind;
    // At each level the sibling frames are collected: for P2 beside P1 and P3 the set is P1 and
    // P3. Containers that are no frames add nothing, but the walk goes on through them.
    for (const TControl *c = page; c && c->GetParent(); c = c->GetParent()) {
        if (!dynamic_cast<const TFrame *>(c))
            continue;
        const TWinControl *parent = c->GetParent();
        for (int i = 0; i < parent->ControlCount; ++i)
            if (parent->Controls[i] != c && dynamic_cast<const TFrame *>(parent->Controls[i]))
                behind.insert(parent->Controls[i]);
    }
    return behind;
}

namespace {
// A push button stacked over the control in its parent hides it whole.
bool UnderAButton(const TControl *control)
{
    const TWinControl *parent = control->GetParent();
    if (!parent)
        return false;
    // Children are listed from the bottom of the stack to the top, so only those after the control
    // can cover it.
    bool above = false;
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        const TControl *c = parent->GetControls(i);
        if (c == control) {
            above = true;
            continue;
        }
        // The button must contain the whole control, shared edges included: one at 10,10 of 100 by
        // 30 covers a control at 20,15 of 50 by 20, since 110 reaches past 70 and 40 past 35.
        if (above && c->GetVisible() && dynamic_cast<const TButton *>(c) && c->GetLeft() <= control->GetLeft() &&
            c->GetTop() <= control->GetTop() &&
            c->GetLeft() + c->GetWidth() >= control->GetLeft() + control->GetWidth() &&
            c->GetTop() + c->GetHeight() >= control->GetTop() + control->GetHeight())
            return true;
    }
    return false;
}
} // namespace

bool Shown(const TControl *control, const TWinControl *root, const std::set<const TControl *> &behind)
{
    // Each ancestor is tested as well, so a covered page hides what is in it. The root itself is
    // not tested: controls of a hidden window can still count as shown.
    for (const TControl *c = control; c && c != root; c = c->GetParent())
        if (!c->GetVisible() || behind.count(c) || UnderAButton(c))
            return false;
    return true;
}

std::string PathOf(const TControl *control)
{
    // Built from the control outwards, each name put in front. Unnamed parents are left out, but
    // an unnamed control shows as a question mark: Form1.Page1.? for one on Page1.
    std::string path;
    for (const TControl *c = control; c; c = c->GetParent()) {
        const std::string name = c->GetName();
        if (!name.empty() || c == control)
            path = (name.empty() ? std::string("?") : name) + (path.empty() ? "" : "." + path);
    }
    return path;
}

void Press(TControl *control)
{
    QWidget *widget = control->Widget();
    if (!widget)
        return;
    // A button of the desktop's style takes a click only over its box and
    // text, which its own click finds.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return;
    }
    const QPointF middle(control->GetWidth() / 2.0, control->GetHeight() / 2.0);
    const QPointF global = widget->mapToGlobal(middle);
    QMouseEvent down(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the handlers have run, so a click that opens a modal window comes
    // back only once that window has closed.
    QCoreApplication::sendEvent(widget, &down);
    // The held buttons are empty here because Qt reports the state after the event, with the left
    // button already up.
    QMouseEvent up(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
}

namespace {

// The tab buttons on the window itself, shown or not.
std::vector<TQnImage *> Tabs(TCustomForm *form)
{
    std::vector<TQnImage *> tabs;
    // Only direct children count, and hidden tabs are kept: HasTabStrip relies on that, while
    // ShownTabs drops them.
    for (int i = 0; i < form->ControlCount; ++i)
        if (auto *tab = dynamic_cast<TQnImage *>(form->Controls[i]); tab && tab->ImageStyle == gsTabButton)
            tabs.push_back(tab);
    return tabs;
}

} // namespace

bool HasTabStrip(TCustomForm *form)
{
    return !Tabs(form).empty();
}

std::vector<TQnImage *> ShownTabs(TCustomForm *form)
{
    std::vector<TQnImage *> tabs = Tabs(form);
    std::erase_if(tabs, [](const TQnImage *tab) { return !tab->Visible; });
    // Tabs with the same left edge keep their child order.
    std::stable_sort(tabs.begin(), tabs.end(),
                     [](const TQnImage *a, const TQnImage *b) { return a->GetLeft() < b->GetLeft(); });
    return tabs;
}

void SwitchToPage(TFrame *page)
{
    auto *window = dynamic_cast<TFormBase *>(page->GetParent());
    auto *windowPage = dynamic_cast<TFrameBase *>(page);
    if (window && windowPage)
        window->ShowPage(nullptr, windowPage);
    else
        BringPageToFront(page);
}

bool OpenPage(TCustomForm *form, TFrame *page)
{
    auto *window = dynamic_cast<TFormBase *>(form);
    // A page nested in another frame has no tab of its own on the window, so it is switched to
    // directly and counts as opened.
    if (!window || !HasTabStrip(form) || page->GetParent() != form) {
        SwitchToPage(page);
        return true;
    }
    // Tabs are tried from the left until the window reports the page as current, so the pages
    // before it are opened on the way: a page on the second tab takes two presses. The list is
    // made once, before the first press. After a failure the window stays where the last press
    // left it.
    for (TQnImage *tab : ShownTabs(form)) {
        Press(tab);
        if (window->m_pCurrentPage == page)
            return true;
    }
    return false;
}

} // namespace qntour
