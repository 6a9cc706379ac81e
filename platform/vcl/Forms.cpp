#include "platform/vcl/Forms.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Gdi.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBridge.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <unistd.h>

namespace {
std::map<HWND, TCustomForm *> &HandleMap()
{
    // Never destroyed: forms may die during static destruction.
    static auto *forms = new std::map<HWND, TCustomForm *>;
    return *forms;
}
std::vector<TCustomForm *> &FormOrder()
{
    static auto *order = new std::vector<TCustomForm *>;
    return *order;
}
// The forms shown modally now, innermost last.
std::vector<TCustomForm *> &ModalForms()
{
    static auto *modal = new std::vector<TCustomForm *>;
    return *modal;
}
// The window last brought to the front or activated: what a window shown
// now was opened from (the desktop may hand the activation over later).
struct FrontForm {
    TCustomForm *form = nullptr;
    std::shared_ptr<bool> alive;
};
FrontForm &LastFront()
{
    static auto *front = new FrontForm;
    return *front;
}
// The window in front as `form` is shown: the one last brought there or
// activated while it is still shown, else the one the desktop says is
// active; null when that is `form` itself. Without a window manager the
// activation the program asked for comes later, or not at all before the
// next window is shown (a message box right after another).
TCustomForm *WindowInFront(const TCustomForm *form)
{
    const FrontForm &front = LastFront();
    TCustomForm *in = front.form && *front.alive && front.form->GetVisible() ? front.form : vclqt::ActiveForm();
    return in == form ? nullptr : in;
}
// Whether `control` is one of root's controls, found without touching it:
// it may have been freed.
bool HoldsControl(const TWinControl *root, const TControl *control)
{
    for (int i = 0; i < root->GetControlCount(); ++i) {
        const TControl *c = root->GetControls(i);
        if (c == control)
            return true;
        if (auto *inner = dynamic_cast<const TWinControl *>(c); inner && HoldsControl(inner, control))
            return true;
    }
    return false;
}
} // namespace

TCustomForm *FormInFront()
{
    return WindowInFront(nullptr);
}

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent *AOwner)
    : TWinControl(AOwner), FCanvas(new TCanvas), FAlive(std::make_shared<bool>(true))
{
    SetLoading(true);
    TControl::SetVisible(false);
    SetParentFont(false);
    FHandle = CreateWindowHandle(this, "");
    HandleMap()[FHandle] = this;
    FormOrder().push_back(this);
    FLeft = 0;
    FTop = 0;
    FWidth = 320;
    FHeight = 240;
    UpdateStyleFromBorder();
    // A form created with plain `new` still gets its OnCreate, once the loop runs.
    vclqt::DeferAfterConstruction(this, FAlive);
}

TCustomForm::~TCustomForm()
{
    *FAlive = false;
    // Its controls go after this body; the focus moving off them as they hide
    // (and onto the next of them) must not call back into a form that is no
    // longer one.
    vclqt::DetachWidget(ExistingWidget());
    const std::function<void(const TWinControl *)> detach = [&detach](const TWinControl *parent) {
        for (int i = 0; i < parent->GetControlCount(); ++i) {
            TControl *c = parent->GetControls(i);
            vclqt::DetachWidget(c->ExistingWidget());
            if (auto *inner = dynamic_cast<const TWinControl *>(c))
                detach(inner);
        }
    };
    detach(this);
    HandleMap().erase(FHandle);
    auto &order = FormOrder();
    order.erase(std::remove(order.begin(), order.end(), this), order.end());
    DestroyWindowHandle(FHandle);
    FHandle = nullptr;
}

TCustomForm *TCustomForm::FromHandle(HWND hWnd)
{
    auto it = HandleMap().find(hWnd);
    return it == HandleMap().end() ? nullptr : it->second;
}

void TCustomForm::AfterConstruction()
{
    if (FConstructed)
        return;
    FConstructed = true;
    SetLoading(false);
    LoadedTree();
    DoCreate();
}

void TCustomForm::DoCreate()
{
    if (!OnCreate)
        return;
    try {
        OnCreate(this);
    } catch (...) {
        // As the class library does: shown, and the form is created all the same.
        Application->HandleException(this);
    }
}

void TCustomForm::BeforeDestruction()
{
    TWinControl::BeforeDestruction();
    DoDestroy();
}

void TCustomForm::DoDestroy()
{
    if (!OnDestroy)
        return;
    try {
        OnDestroy(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

LRESULT TCustomForm::HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m{msg, wParam, lParam, 0};
    try {
        WndProc(m);
    } catch (...) {
        Application->HandleException(this);
    }
    return m.Result;
}

void TCustomForm::DefaultHandler(TMessage &Message)
{
    if (Message.Msg == WM_CLOSE)
        Close();
}

void TCustomForm::SetText(const String &v)
{
    TControl::SetText(v);
    SetWindowTextA(FHandle, v.c_str());
    vclqt::PushFormTitle(this);
}

String TCustomForm::DesktopTitle() const
{
    const String caption = GetCaption();
    return caption.empty() ? Application->GetTitle() : caption;
}

void TCustomForm::DesktopTitleChanged()
{
    vclqt::PushFormTitle(this);
}

void TCustomForm::SetVisible(bool v)
{
    if (v == GetVisible())
        return;
    if (v) {
        static unsigned long serial = 0;
        FShowSerial = ++serial;
        FOpener = WindowInFront(this);
        FOpenerAlive = FOpener ? FOpener->FAlive : nullptr;
        ApplyPosition();
        PlaceOnShow();
        // Captions are often set by the window's own handlers after its creation.
        DesktopTitleChanged();
        DoShow();
        TControl::SetVisible(true);
        FocusOnShow();
    } else {
        const bool wasActive = vclqt::ActiveForm() == this;
        FKeptOverNative = 0;
        TControl::SetVisible(false);
        DoHide();
        if (wasActive)
            GiveKeyboardBack();
    }
}

void TCustomForm::GiveKeyboardBack()
{
    TCustomForm *opener = FOpener && FOpenerAlive && *FOpenerAlive ? FOpener : nullptr;
    FOpener = nullptr;
    FOpenerAlive.reset();
    // A window shown after this one (which this one may have opened as it
    // went) is the one in front: it keeps the keyboard.
    TCustomForm *later = nullptr;
    for (TCustomForm *f : FormOrder())
        if (f != this && f->GetVisible() && f->FShowSerial > FShowSerial && vclqt::WidgetEnabled(f) &&
            (!later || f->FShowSerial > later->FShowSerial))
            later = f;
    TCustomForm *main = Application->GetMainForm();
    for (TCustomForm *to : {later, opener, main})
        if (to && to != this && to->GetVisible() && vclqt::WidgetEnabled(to)) {
            to->BringToFront();
            return;
        }
}

void TCustomForm::DoShow()
{
    if (OnShow && EventsLive())
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide && EventsLive())
        OnHide(this);
}

void TCustomForm::SetEnabled(bool v)
{
    TControl::SetEnabled(v);
}
void TCustomForm::SetColor(TColor v)
{
    TControl::SetColor(v);
}

void TCustomForm::UpdateStyleFromBorder()
{
    LONG s = 0;
    switch (FBorderStyle) {
    case bsNone: s = WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: s = WS_CAPTION | WS_BORDER; break;
    case bsDialog: s = WS_CAPTION | WS_DLGFRAME; break;
    case bsSizeable:
    case bsSizeToolWin: s = WS_CAPTION | WS_THICKFRAME; break;
    }
    if (FBorderStyle != bsNone) {
        if (FBorderIcons.Contains(biSystemMenu))
            s |= WS_SYSMENU;
        if (FBorderIcons.Contains(biMinimize) && FBorderStyle != bsDialog)
            s |= WS_MINIMIZEBOX;
        if (FBorderIcons.Contains(biMaximize) && FBorderStyle != bsDialog)
            s |= WS_MAXIMIZEBOX;
    }
    FStyleBits = s;
}

void TCustomForm::SetStyleBits(LONG bits)
{
    FStyleBits = bits;
    PushWindowFlags();
}

void TCustomForm::PushWindowFlags()
{
    if (ExistingWidget())
        vclqt::PushFormFlags(this);
}

QWidget *TCustomForm::CreateWidget()
{
    return vclqt::NewFormWidget(this);
}

void TCustomForm::WidgetCreated()
{
    vclqt::PushFormFlags(this);
    vclqt::PushFormTitle(this);
    if (FWindowState != wsNormal)
        vclqt::PushWindowState(this);
    RegionNeeded();
    if (FHasRegion)
        vclqt::ApplyMask(this, &FRegionRects);
}

void TCustomForm::PushVisible()
{
    // A window's widgets are made when it is first shown.
    if (GetVisible() && !ExistingWidget()) {
        Widget();
        return;
    }
    if (GetVisible())
        vclqt::PushShownOver(this);
    TWinControl::PushVisible();
}

bool TCustomForm::FixedSize() const
{
    return !(FStyleBits & WS_THICKFRAME);
}

bool TCustomForm::StandsAlone() const
{
    return this == Application->GetMainForm();
}

bool TCustomForm::MoveWithPointer()
{
    return vclqt::MoveWithPointer(this);
}

void TCustomForm::KeepOverNativeWindow(unsigned long window)
{
    FKeptOverNative = window;
    if (GetVisible())
        vclqt::PushShownOver(this);
}

TCustomForm *TCustomForm::ShownOver() const
{
    if (StandsAlone())
        return nullptr;
    TCustomForm *over = FModal && FModalOpener ? FModalOpener : FOpenerAlive && *FOpenerAlive ? FOpener : nullptr;
    return over && over != this && over->GetVisible() ? over : nullptr;
}

void TCustomForm::SetBorderStyle(TBorderStyle v)
{
    FBorderStyle = v;
    UpdateStyleFromBorder();
    PushWindowFlags();
}

void TCustomForm::SetBorderIcons(const TBorderIcons &v)
{
    FBorderIcons = v;
    UpdateStyleFromBorder();
    PushWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle v)
{
    FFormStyle = v;
    PushWindowFlags();
}

void TCustomForm::SetPosition(TPosition v)
{
    FPosition = v;
    FPositioned = false;
    if (GetVisible())
        ApplyPosition();
}

void TCustomForm::ApplyPosition()
{
    if (FPositioned)
        return;
    FPositioned = true;
    TRect area;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: area = vclqt::WorkAreaRect(); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TCustomForm *ref =
            FPosition == poMainFormCenter ? Application->GetMainForm() : dynamic_cast<TCustomForm *>(GetOwner());
        if (!ref || ref == this || !ref->GetVisible())
            area = vclqt::WorkAreaRect();
        else
            area = ref->GetBoundsRect();
        break;
    }
    default: return;
    }
    SetBounds(area.Left + (area.Width() - GetWidth()) / 2, area.Top + (area.Height() - GetHeight()) / 2, GetWidth(),
              GetHeight());
}

void TCustomForm::SetWindowState(TWindowState v)
{
    if (v == FWindowState)
        return;
    FWindowState = v;
    vclqt::PushWindowState(this);
}

void TCustomForm::UserWindowStateChanged(TWindowState state)
{
    FWindowState = state;
}

TWinControl *TCustomForm::GetActiveControl() const
{
    return FActiveControl;
}

void TCustomForm::SetActiveControl(TWinControl *c)
{
    FActiveControl = c;
    if (c && GetVisible() && c->CanFocus())
        c->SetFocus();
}

void TCustomForm::Show()
{
    if (GetVisible())
        PlaceOnShow();
    SetVisible(true);
    BringToFront();
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery && EventsLive())
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction &Action)
{
    if (OnClose && EventsLive())
        OnClose(this, Action);
}

void TCustomForm::Close()
{
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application->GetMainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::UserClose()
{
    Close();
}

void TCustomForm::CloseModal()
{
    try {
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            DoClose(action);
        }
        if (action == caNone)
            FModalResult = mrNone;
        else if (action == caFree)
            Release();
    } catch (...) {
        FModalResult = mrNone;
        Application->HandleException(this);
    }
}

int TCustomForm::ShowModal()
{
    if (GetVisible() || FModal || !GetEnabled())
        throw EInvalidOperation("Cannot make a visible window modal");
    // Every way out restores what was disabled and where the focus was: a
    // window disabled loses its focus, and typing would go nowhere after.
    struct Disabled {
        TCustomForm *form;
        std::shared_ptr<bool> alive;
        TControl *focused;
    };
    struct Restore {
        TCustomForm *self;
        std::vector<Disabled> disabled;
        TCustomForm *previous;
        std::shared_ptr<bool> previousAlive;
        std::shared_ptr<bool> alive;
        ~Restore()
        {
            auto &modal = ModalForms();
            modal.erase(std::remove(modal.begin(), modal.end(), self), modal.end());
            for (Disabled &d : disabled) {
                if (!*d.alive)
                    continue;
                vclqt::SetWidgetEnabledOnly(d.form, d.form->GetEnabled());
                if (!d.focused)
                    continue;
                // Where it was, else (it went meanwhile) where the window
                // opens with the focus.
                if (HoldsControl(d.form, d.focused) && d.focused->CanFocus())
                    vclqt::FocusWidget(d.focused, false);
                else if (d.form->GetVisible())
                    d.form->SelectFirst();
            }
            if (*alive) {
                self->FModal = false;
                self->FModalOpener = nullptr;
                Application->LeaveModal();
            } else {
                Application->LeaveModal();
            }
            // In front again, as the window the next one shown answers.
            if (previous && *previousAlive && previous->GetVisible())
                previous->BringToFront();
        }
    } restore{this, {}, WindowInFront(this), nullptr, FAlive};
    if (restore.previous)
        restore.previousAlive = restore.previous->FAlive;
    FModalOpener = nullptr;
    for (auto it = ModalForms().rbegin(); it != ModalForms().rend() && !FModalOpener; ++it)
        if (*it != this && (*it)->GetVisible())
            FModalOpener = *it;
    if (!FModalOpener && restore.previous && restore.previous->GetVisible())
        FModalOpener = restore.previous;
    ModalForms().push_back(this);
    for (TCustomForm *f : FormOrder())
        if (f != this && f->GetVisible() && vclqt::WidgetEnabled(f)) {
            restore.disabled.push_back(Disabled{f, f->FAlive, f->FocusedControl()});
            vclqt::SetWidgetEnabledOnly(f, false);
        }
    FModal = true;
    Application->EnterModal();
    FModalResult = mrNone;
    std::shared_ptr<bool> alive = FAlive;
    Show();
    for (;;) {
        if (!*alive)
            return mrCancel;
        if (Application->GetTerminated()) {
            FModalResult = mrCancel;
            break;
        }
        if (FModalResult != mrNone) {
            CloseModal();
            if (FModalResult != mrNone)
                break;
        }
        Application->HandleMessage();
    }
    TModalResult result = FModalResult;
    FModal = false;
    Hide();
    return result;
}

void TCustomForm::Release()
{
    vclqt::DeferRelease(this, FAlive);
}

void TCustomForm::BringToFront()
{
    if (!GetVisible())
        return;
    LastFront() = FrontForm{this, FAlive};
    vclqt::ActivateForm(this);
}

void TCustomForm::SetFocus()
{
    if (!GetVisible() || !GetEnabled())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    vclqt::ActivateForm(this);
}

// ---- keys ----

namespace {

// A stop of the tab walk: of a group (radio buttons, a tab row) only its way in.
bool IsStop(const TControl *c)
{
    return c->IsTabStop() && c->CanFocus() && c->IsGroupEntry();
}

// What typing goes into: every window control but a push button and one
// that only shows.
bool IsField(const TControl *c)
{
    return dynamic_cast<const TWinControl *>(c) && !dynamic_cast<const TButton *>(c) && !c->IsInert();
}

} // namespace

std::vector<TControl *> TCustomForm::TabStops() const
{
    std::vector<TControl *> all, stops;
    GetTabOrderList(all);
    for (TControl *c : all)
        if (IsStop(c))
            stops.push_back(c);
    return stops;
}

bool TCustomForm::SelectNext(TControl *current, bool forward)
{
    if (!current)
        current = FocusedControl();
    std::vector<TControl *> all;
    GetTabOrderList(all);
    const auto isStop = [current](const TControl *c) {
        // The focused radio button is where its group's walk goes on from.
        return c == current ? c->IsTabStop() && c->CanFocus() : IsStop(c);
    };
    if (std::none_of(all.begin(), all.end(), isStop))
        return false;
    const size_t n = all.size();
    const auto at = std::find(all.begin(), all.end(), current);
    // Nothing of the walk has the focus: from its start or its end.
    const size_t from = at != all.end() ? static_cast<size_t>(at - all.begin()) : forward ? n - 1 : 0;
    // The next stop that takes the focus: a stop whose widget refuses it
    // (disabled by the toolkit while the class layer has it enabled) is
    // passed by, so that Tab never stays where it was.
    for (size_t k = 1; k <= n; ++k) {
        const size_t j = forward ? (from + k) % n : (from + n - k) % n;
        if (!isStop(all[j]))
            continue;
        vclqt::FocusWidget(all[j], true);
        const TControl *now = FocusedControl();
        if (all[j] == current || (now && now != current))
            return true;
    }
    return true;
}

bool TCustomForm::SelectFirst(TWinControl *within)
{
    const std::vector<TControl *> stops = TabStops();
    const auto inside = [within](const TControl *c) {
        return !within || within->ContainsControl(const_cast<TControl *>(c));
    };
    const auto find = [&stops](const auto &wanted) -> TControl * {
        const auto at = std::find_if(stops.begin(), stops.end(), wanted);
        return at == stops.end() ? nullptr : *at;
    };
    // Where the part has a field, its first stop in reading order: that
    // field, or a button of the part read before it (a page's refresh
    // button beside its first field), so that Tab goes on through the part
    // as it reads. A control that only shows is never where it opens, nor
    // one whose Enter would throw away what the window shows.
    const auto acts = [](const TControl *c) {
        return !c->IsCancelButton() && !c->GetNeverFirstFocus() && !c->IsInert();
    };
    TControl *first = nullptr;
    if (find([&](const TControl *c) { return inside(c) && IsField(c); }))
        first = find([&](const TControl *c) { return inside(c) && acts(c); });
    if (!first)
        first = find([&](const TControl *c) { return c->IsDefaultButton() && acts(c); });
    if (!first)
        first = find([&](const TControl *c) { return inside(c) && acts(c); });
    if (!first)
        first = find(acts);
    // Nothing else: the window keeps the focus, where Enter presses no
    // Cancel button, and typing goes to no control out of sight.
    vclqt::FocusWidget(first ? first : this, false);
    return first != nullptr;
}

std::vector<TControl *> TCustomForm::ControlsAfter(const TControl *control) const
{
    std::vector<TControl *> all;
    GetTabOrderList(all);
    auto at = all.end();
    for (const TControl *c = control; c && at == all.end(); c = c->GetParent())
        at = std::find(all.begin(), all.end(), c);
    if (at == all.end())
        return all;
    std::vector<TControl *> after(at + 1, all.end());
    after.insert(after.end(), all.begin(), at);
    return after;
}

void TCustomForm::HandFocusOn(TControl *gone, const std::vector<TControl *> &after)
{
    TControl *next = gone && gone->CanFocus() ? gone : nullptr;
    if (!next && gone && gone->GetFocusHeir() && gone->GetFocusHeir()->CanFocus())
        next = gone->GetFocusHeir();
    // A switch drawn as two pictures in one place, one shown at a time: the
    // focus stays on the switch, on the face that took its place.
    if (TWinControl *parent = gone ? gone->GetParent() : nullptr; !next && parent) {
        const TRect place = gone->GetBoundsRect();
        for (int i = 0; i < parent->GetControlCount() && !next; ++i) {
            TControl *c = parent->GetControls(i);
            const TRect r = c->GetBoundsRect();
            if (c != gone && r.Left == place.Left && r.Top == place.Top && r.Right == place.Right &&
                r.Bottom == place.Bottom && IsStop(c))
                next = c;
        }
    }
    for (TControl *c : after) {
        if (next)
            break;
        if (IsStop(c) && !c->IsCancelButton() && !c->GetNeverFirstFocus() && !c->IsInert())
            next = c;
    }
    if (next)
        vclqt::FocusWidget(next, false);
    else
        SelectFirst(FocusScope());
}

void TCustomForm::UpdateDefaultLook()
{
    TControl *focused = FocusedControl();
    auto *focusedButton = dynamic_cast<TButton *>(focused);
    // A control that takes Enter itself leaves no button the look.
    const bool windowDefault = !focusedButton && !(focused && focused->TakesEnter());
    const std::function<void(const TWinControl *)> walk = [&](const TWinControl *parent) {
        for (int i = 0; i < parent->GetControlCount(); ++i) {
            TControl *c = parent->GetControls(i);
            if (auto *button = dynamic_cast<TButton *>(c))
                button->SetLooksDefault(focusedButton ? button == focusedButton
                                                      : windowDefault && button->GetDefault());
            if (auto *inner = dynamic_cast<const TWinControl *>(c))
                walk(inner);
        }
    };
    walk(this);
}

TKeyPress::TKeyPress(TControl *pressed)
{
    // Push buttons and pictures; a check box or a radio button changes in
    // place, where its own focus rules hold.
    const bool button = dynamic_cast<TButton *>(pressed) || !dynamic_cast<TWinControl *>(pressed);
    TCustomForm *form = pressed && button ? pressed->GetParentForm() : nullptr;
    if (!form || !pressed->CanFocus())
        return;
    FForm = form;
    FAlive = form->FAlive;
    FPressed = pressed;
    std::vector<TControl *> shown;
    form->GetTabOrderList(shown);
    FShown.assign(shown.begin(), shown.end());
    FModalRuns = Application->ModalRuns();
}

TKeyPress::~TKeyPress()
{
    if (!FForm || !*FAlive)
        return;
    vclqt::SettleFocus();
    if (!*FAlive || Application->ModalRuns() != FModalRuns || !HoldsControl(FForm, FPressed) || !FPressed->CanFocus() ||
        !vclqt::WidgetShowing(FPressed))
        return;
    const TControl *now = FForm->FocusedControl();
    if (now == FPressed || (now && std::find(FShown.begin(), FShown.end(), now) == FShown.end()))
        return;
    vclqt::FocusWidget(FPressed, true);
}

void TCustomForm::FocusByKey(TControl *control)
{
    if (control && control->CanFocus())
        vclqt::FocusWidget(control, true);
}

void TCustomForm::FocusOnNoControl()
{
    vclqt::FocusWidget(this, false);
}

void TCustomForm::FocusOnShow()
{
    if (FActiveControl && FActiveControl->CanFocus())
        vclqt::FocusWidget(FActiveControl, false);
    else
        SelectFirst(FocusScope());
}

TControl *TCustomForm::FocusedControl() const
{
    return vclqt::FocusedControl(this);
}

bool TCustomForm::DialogKey(TControl *focused, WORD key)
{
    if (key != VK_RETURN && key != VK_ESCAPE)
        return false;
    if (focused == this)
        focused = nullptr;
    if (focused && focused->CanFocus()) {
        const TKeyPress press(key == VK_RETURN ? focused : nullptr);
        if (focused->Perform(CM_DIALOGKEY, key, 1))
            return true;
    }
    // The buttons nearest the focus first: those of its page before the window's.
    std::vector<TControl *> asked;
    for (TWinControl *scope = focused ? focused->GetParent() : this; scope; scope = scope->GetParent()) {
        std::vector<TControl *> list;
        scope->GetTabOrderList(list);
        for (TControl *c : list) {
            if (c == focused || !c->CanFocus() || std::find(asked.begin(), asked.end(), c) != asked.end())
                continue;
            asked.push_back(c);
            if (c->Perform(CM_DIALOGKEY, key, 0))
                return true;
        }
        if (scope == this)
            break;
    }
    if (key == VK_ESCAPE && IsDialog()) {
        Close();
        return true;
    }
    return false;
}

void TCustomForm::ActiveChanged(bool active)
{
    if (active == FActive)
        return;
    FActive = active;
    if (active)
        LastFront() = FrontForm{this, FAlive};
    if (!EventsLive())
        return;
    if (active && OnActivate)
        OnActivate(this);
    if (!active && OnDeactivate)
        OnDeactivate(this);
}

void TCustomForm::PaintWith(QPainter *painter)
{
    FCanvas->AttachPainter(painter);
    Paint();
    FCanvas->AttachPainter(nullptr);
}

void TCustomForm::Paint()
{
    if (OnPaint && EventsLive())
        OnPaint(this);
}

bool TCustomForm::KeyPress(char &Key)
{
    return TWinControl::KeyPress(Key);
}
bool TCustomForm::KeyDown(WORD &Key, TShiftState Shift)
{
    return TWinControl::KeyDown(Key, Shift);
}

void TCustomForm::ApplyRegion(const std::vector<RECT> *rects)
{
    FHasRegion = rects != nullptr;
    FRegionRects = rects ? *rects : std::vector<RECT>();
    vclqt::ApplyMask(this, rects);
}

// ---- TFrame ----

TFrame::TFrame(TComponent *AOwner) : TWinControl(AOwner)
{
    FWidth = 320;
    FHeight = 240;
    SetTabStop(true);
}

QWidget *TFrame::CreateWidget()
{
    return vclqt::NewFrameWidget(this);
}

void TFrame::WidgetCreated()
{
    if (FHasRegion)
        vclqt::PushFrameRegion(this);
}

void TFrame::ApplyRegion(const std::vector<RECT> *rects)
{
    FHasRegion = rects != nullptr;
    FRegionRects = rects ? *rects : std::vector<RECT>();
    vclqt::PushFrameRegion(this);
}

// ---- TApplication ----

TApplication::TApplication() : TComponent(nullptr), FIcon(new TIcon)
{
    FIcon->OnChange = [this](TObject *) { vclqt::PushApplicationIcon(FIcon.get()); };
}

TApplication::~TApplication()
{
    // A loop still running means the process is ending from inside it (the
    // display's connection broke and Qt called exit): the windows' toolkit is
    // going down with it, so they are let go, not destroyed.
    if (FRunning) {
        while (GetComponentCount() > 0)
            RemoveComponent(GetComponents(GetComponentCount() - 1));
        return;
    }
    if (GetComponentCount() > 0)
        DestroyForms();
}

void TApplication::Initialize()
{
    vclqt::EnsureApplication();
}

void TApplication::Run()
{
    Initialize();
    if (FTerminated)
        return;
    if (FMainForm && FShowMainForm)
        FMainForm->Show();
    if (FTerminated)
        return;
    FRunning = true;
    vclqt::ExecLoop();
    FRunning = false;
}

void TApplication::Terminate()
{
    FTerminated = true;
    vclqt::QuitLoop();
}

void TApplication::ProcessMessages()
{
    vclqt::ProcessEvents();
}
void TApplication::HandleMessage()
{
    vclqt::WaitAndProcessEvents();
}

void TApplication::Minimize()
{
    FMinimized = true;
    if (FMainForm && FMainForm->GetVisible())
        FMainForm->SetWindowState(wsMinimized);
    if (OnMinimize)
        OnMinimize(this);
}

void TApplication::Restore()
{
    FMinimized = false;
    if (FMainForm && FMainForm->GetWindowState() == wsMinimized)
        FMainForm->SetWindowState(wsNormal);
    if (OnRestore)
        OnRestore(this);
}

void TApplication::BringToFront()
{
    if (TCustomForm *f = vclqt::ActiveForm())
        f->BringToFront();
    else if (FMainForm && FMainForm->GetVisible())
        FMainForm->BringToFront();
}

void TApplication::DestroyForms()
{
    DestroyComponents();
    FMainForm = nullptr;
    FTerminated = false;
}

void TApplication::SetTitle(const String &v)
{
    FTitle = v;
    if (FHandle)
        SetWindowTextA(FHandle, v.c_str());
    for (TCustomForm *form : FormOrder())
        form->DesktopTitleChanged();
}

HWND TApplication::GetHandle() const
{
    if (!FHandle)
        FHandle = CreateWindowHandle(const_cast<TApplication *>(this), FTitle.c_str());
    return FHandle;
}

String TApplication::GetExeName() const
{
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? String(buf, static_cast<size_t>(n)) : String();
}

bool TApplication::GetActive() const
{
    return vclqt::ApplicationActive();
}

void TApplication::HandleException(TObject *Sender)
{
    std::exception_ptr ep = std::current_exception();
    if (!ep)
        return;
    try {
        std::rethrow_exception(ep);
    } catch (const std::exception &e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    } catch (...) {
        Exception e("");
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    }
}

void TApplication::ShowException(const std::exception &E)
{
    String msg = E.what();
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.')
        msg += '.';
    String title = FTitle.empty() ? ExtractFileName(GetExeName()) : FTitle;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), msg.c_str());
    if (TDialogHook *hook = GetDialogHook())
        hook->ErrorBox(msg, title);
    else if (!HeadlessPlatform())
        vclqt::ShowErrorBox(msg, title);
}

int TApplication::MessageBox(const String &text, const String &caption, UINT flags)
{
    TMsgDlgButtons buttons;
    switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = TMsgDlgButtons{mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = TMsgDlgButtons{mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: buttons = TMsgDlgButtons{mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: buttons = TMsgDlgButtons{mbYes, mbNo}; break;
    case MB_RETRYCANCEL: buttons = TMsgDlgButtons{mbRetry, mbCancel}; break;
    default: buttons = TMsgDlgButtons{mbOK}; break;
    }
    TMsgDlgType type = mtCustom;
    switch (flags & 0xF0) {
    case MB_ICONERROR: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONWARNING: type = mtWarning; break;
    case MB_ICONINFORMATION: type = mtInformation; break;
    default: break;
    }
    String cap = caption.empty() ? FTitle : caption;
    NoteModalRun();
    if (TDialogHook *hook = GetDialogHook())
        return hook->MessageBox(text, cap, type, buttons);
    if (HeadlessPlatform()) {
        std::fprintf(stderr, "%s: %s\n", cap.c_str(), text.c_str());
        return buttons.Contains(mbOK) ? IDOK : buttons.Contains(mbYes) ? IDYES : IDRETRY;
    }
    return vclqt::ModalMessageBox(text, cap, type, buttons);
}

LRESULT TApplication::HandleWindowMessage(UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_CLOSE)
        Terminate();
    return 0;
}

static TApplication gApplication;
TApplication *const Application = &gApplication;

// ---- TScreen ----

int TScreen::GetWidth() const
{
    return vclqt::ScreenRect().Width();
}
int TScreen::GetHeight() const
{
    return vclqt::ScreenRect().Height();
}
TRect TScreen::GetWorkAreaRect() const
{
    return vclqt::WorkAreaRect();
}
TRect TScreen::GetDesktopRect() const
{
    return vclqt::ScreenRect();
}
int TScreen::GetFormCount() const
{
    return static_cast<int>(FormOrder().size());
}

TCustomForm *TScreen::GetForms(int i) const
{
    if (i < 0 || i >= GetFormCount())
        throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    return FormOrder()[i];
}

TCustomForm *TScreen::GetActiveForm() const
{
    return vclqt::ActiveForm();
}

void TScreen::SetCursor(TCursor c)
{
    FCursor = c;
    vclqt::SetOverrideCursor(c);
}

static TScreen gScreen;
TScreen *const Screen = &gScreen;
