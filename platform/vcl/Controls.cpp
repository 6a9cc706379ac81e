/*
 * Implements the base of the controls: it keeps state in fields and copies it to a Qt widget
 * through the vclqt functions once that widget exists. Widgets are made late, from the top window
 * down, and until then setters change fields alone. Font, colour and hint visibility can follow
 * the parent, so a change travels down the tree to the children that follow. TWinControl adds the
 * child list, whose order is the stacking order, and from it works out alignment and Tab order.
 * Messages run from Perform through WndProc to Dispatch.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/QtBridge.h"

#include <algorithm>

// ---- TControl ----

TControl::TControl(TComponent *AOwner) : TComponent(AOwner), FFont(new TFont)
{
    // Qt needs its application object before the first widget. Widgets are made later, on demand,
    // so this is early enough.
    vclqt::EnsureApplication();
    // Any edit of the control's own font ends the following of the parent's font. FontChanged sets
    // FInFontChange while it copies the parent's font in, or that copy would switch FParentFont
    // off by itself.
    FFont->OnChange = [this](TObject *) {
        if (FInFontChange)
            return;
        FParentFont = false;
        FontChanged();
    };
}

// Leaves the parent's list first, so the parent can't reach a half destroyed control, then ends
// the popup menu's notification, then drops the widget.
TControl::~TControl()
{
    if (FParent)
        FParent->RemoveControl(this);
    FParent = nullptr;
    if (FPopupMenu)
        RemoveFreeNotification(static_cast<TComponent *>(FPopupMenu));
    // FWidget is cleared before the widget is destroyed. Code that runs during the destruction
    // then sees no widget, and the tests on FWidget keep it from pushing to one that is going
    // away.
    QWidget *w = FWidget;
    FWidget = nullptr;
    vclqt::DestroyWidget(w);
}

// Makes the widget on first use. It climbs to the topmost control and realizes the whole tree from
// there, so asking for one button's widget also makes its window and siblings. The result is still
// null if CreateWidget gave none.
QWidget *TControl::Widget() const
{
    if (!FWidget) {
        // Widgets come into being window by window, from the top.
        TControl *top = const_cast<TControl *>(this);
        while (top->FParent)
            top = top->FParent;
        top->RealizeWidgets();
    }
    return FWidget;
}

// Can be called again at any time: a control that has its widget skips the making but still visits
// its children, so late additions get theirs. When CreateWidget returns null, the children are
// skipped as well. The child loop uses an index and rereads the size, so controls added meanwhile
// are reached and a grown vector does no harm.
void TControl::RealizeWidgets()
{
    if (!FWidget) {
        QWidget *w = CreateWidget();
        if (!w)
            return;
        // Must be set before the pushes below, because they test or use FWidget.
        FWidget = w;
        vclqt::PushName(this);
        PushBounds();
        PushFont();
        PushColor();
        vclqt::PushEnabled(this);
        vclqt::PushCursor(this);
        vclqt::PushHint(this);
        vclqt::PushTabStop(this);
        PushText();
        // Runs after the common state is in place, so an override can rely on it or replace parts
        // of it.
        WidgetCreated();
        if (FParent)
            vclqt::SetWidgetParent(this, FParent);
    }
    // Children first, so a window is shown whole.
    if (auto *self = dynamic_cast<TWinControl *>(this))
        for (size_t i = 0; i < self->FControls.size(); ++i)
            self->FControls[i]->RealizeWidgets();
    PushVisible();
}

void TControl::SetName(const String &value)
{
    TComponent::SetName(value);
    if (FWidget)
        vclqt::PushName(this);
}

// Moves the control between parents: list first, then widget, then what is inherited. Null takes
// it out of its parent.
void TControl::SetParent(TWinControl *parent)
{
    if (parent == FParent)
        return;
    // Thrown before anything has changed, so the control keeps its old parent.
    if (parent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent)
        FParent->RemoveControl(this);
    FParent = nullptr;
    if (parent)
        parent->InsertControl(this);
    // Three cases. A control with a widget moves it, after the new parent's has been made. A
    // control without one gets it now if the parent has one. If neither has one, both wait until a
    // widget is asked for.
    if (FWidget) {
        // A control already made makes its new window's widgets too.
        if (parent && !parent->FWidget)
            parent->Widget();
        vclqt::SetWidgetParent(this, parent);
    } else if (parent && parent->FWidget) {
        RealizeWidgets();
    }
    // From here on the new parent is in place, so inherited font, colour and hint are worked out
    // again from the new chain.
    ParentChanged();
    if (FParentFont)
        FontChanged();
    if (FParentColor)
        ColorChanged();
    HintChanged();
    if (parent && FAlign != alNone)
        parent->AlignControls();
}

// Negative sizes become 0, so a width of -5 is stored as 0. Unchanged bounds return early, with no
// push, alignment or event.
void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    bool resized = width != FWidth || height != FHeight;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    PushBounds();
    if (resized)
        Resized();
    // An aligned control doesn't choose its place freely: the parent lays out again and may
    // override these bounds. When the parent itself made this call, its FAligning flag stops the
    // recursion.
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
    // Comes last, so the handler finds the children aligned and the parent's layout done.
    if (resized && OnResize && EventsLive())
        OnResize(this);
}

// Takes over bounds the widget already has. Unlike SetBounds it pushes nothing back and does not
// ask the parent to align, which could set off another round of changes.
void TControl::UserBoundsChanged(int left, int top, int width, int height)
{
    bool resized = width != FWidth || height != FHeight;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (resized) {
        Resized();
        if (OnResize && EventsLive())
            OnResize(this);
    }
}

void TControl::PushBounds()
{
    if (FWidget)
        vclqt::PushBounds(this);
}

void TControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    // The focus is dealt with while the control still counts as visible. FocusReturning below
    // comes after the flag and the widget are up to date.
    if (!v)
        vclqt::FocusLeaving(this);
    FVisible = v;
    PushVisible();
    // AlignControls passes over hidden controls, so showing or hiding an aligned one gives or
    // frees space for its siblings.
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
    if (v)
        vclqt::FocusReturning(this);
}

void TControl::PushVisible()
{
    if (FWidget)
        vclqt::PushVisible(this);
}

void TControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    // Same order as in SetVisible: leave before the flag drops, return after it is raised.
    if (!v)
        vclqt::FocusLeaving(this);
    FEnabled = v;
    if (FWidget)
        vclqt::PushEnabled(this);
    if (v)
        vclqt::FocusReturning(this);
    // Sent last, so a handler sees the new state in both the field and the widget.
    Perform(CM_ENABLEDCHANGED);
}

// The heir is borrowed. Registering for its free notification lets Notification clear the pointer
// when the heir goes first.
void TControl::SetFocusHeir(TControl *heir)
{
    if (FFocusHeir == heir)
        return;
    if (FFocusHeir)
        RemoveFreeNotification(FFocusHeir);
    FFocusHeir = heir;
    if (heir)
        FreeNotification(heir);
}

void TControl::SetText(const String &v)
{
    // Equal text stops here, so CM_TEXTCHANGED means a real change, and a handler that sets the
    // same text again does not loop.
    if (v == FText)
        return;
    FText = v;
    PushText();
    Perform(CM_TEXTCHANGED);
}

// Empty in the base, which has no text of its own to show; an override sends FText to its widget.
void TControl::PushText()
{}

void TControl::SetHint(const String &v)
{
    FHint = v;
    HintChanged();
}

void TControl::SetShowHint(bool v)
{
    FShowHint = v;
    // An explicit choice ends the following of the parent, even if the value is the same as
    // before.
    FParentShowHint = false;
    HintChanged();
}

void TControl::SetParentShowHint(bool v)
{
    FParentShowHint = v;
    HintChanged();
}

// Climbs while controls follow their parent. The first one that doesn't, or that has no parent,
// decides with its own FShowHint.
bool TControl::EffectiveShowHint() const
{
    if (FParentShowHint && FParent)
        return FParent->EffectiveShowHint();
    return FShowHint;
}

void TControl::HintChanged()
{
    if (FWidget)
        vclqt::PushHint(this);
}

void TControl::SetColor(TColor v)
{
    FParentColor = false;
    if (v == FColor)
        return;
    FColor = v;
    ColorChanged();
}

void TControl::SetParentColor(bool v)
{
    FParentColor = v;
    ColorChanged();
}

// In following mode the parent's colour is looked up, not copied into FColor. The control's own
// colour therefore survives and comes back when ParentColor is switched off, unlike the font,
// which FontChanged overwrites.
TColor TControl::EffectiveColor() const
{
    if (FParentColor && FParent)
        return FParent->EffectiveColor();
    return FColor;
}

void TControl::ColorChanged()
{
    PushColor();
}

void TControl::PushColor()
{
    if (FWidget)
        vclqt::PushColor(this, IsTransparent());
}

void TControl::SetParentFont(bool v)
{
    FParentFont = v;
    FontChanged();
}

// May return an ancestor's font object. The caller must not keep or free it.
TFont *TControl::EffectiveFont() const
{
    if (FParentFont && FParent)
        return FParent->EffectiveFont();
    return FFont.get();
}

// Refreshes the stored copy of an inherited font, then the widget. Since the copy replaces the
// control's own font, switching ParentFont off later leaves the last inherited font in use.
void TControl::FontChanged()
{
    if (FParentFont && FParent) {
        // Keep Font readable as the font in use.
        FInFontChange = true;
        FFont->Assign(FParent->EffectiveFont());
        FInFontChange = false;
    }
    PushFont();
}

void TControl::PushFont()
{
    if (FWidget)
        vclqt::PushFont(this);
}

// Going to alNone leaves the control at its last bounds, while the siblings lay out again without
// it.
void TControl::SetAlign(TAlign v)
{
    if (v == FAlign)
        return;
    FAlign = v;
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetCursor(TCursor v)
{
    FCursor = v;
    if (FWidget)
        vclqt::PushCursor(this);
}

// The menu is borrowed, so the old one's notification is ended before the new one's is asked for.
// Null just removes the menu.
void TControl::SetPopupMenu(TPopupMenu *m)
{
    auto *self = static_cast<TComponent *>(this);
    if (FPopupMenu)
        self->RemoveFreeNotification(static_cast<TComponent *>(FPopupMenu));
    FPopupMenu = m;
    if (m)
        self->FreeNotification(static_cast<TComponent *>(m));
    // A picture with a menu takes the focus, so that the keys open it.
    if (FWidget)
        vclqt::PushTabStop(this);
}

void TControl::SetAutoSize(bool v)
{
    // Keeps the flag; no size is changed here.
    FAutoSize = v;
}

// Clears the borrowed pointers when their component goes. A lost menu can change whether Tab stops
// here, so that is pushed again.
void TControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusHeir)
        FFocusHeir = nullptr;
    if (Operation == opRemove && AComponent == static_cast<TComponent *>(FPopupMenu)) {
        FPopupMenu = nullptr;
        if (FWidget)
            vclqt::PushTabStop(this);
    }
}

void TControl::Loaded()
{}

// The parent's list is the stacking order, bottom first: the widgets are made in
// it, and the tab walk reads from it which pages lie over which.
void TControl::BringToFront()
{
    // The list and the widget stack are changed together. If just one moved, the tab walk would
    // judge pages by an order that is not the one on screen.
    if (FParent)
        FParent->MoveControl(this, true);
    if (FWidget)
        vclqt::RaiseWidget(this);
}

void TControl::SendToBack()
{
    if (FParent)
        FParent->MoveControl(this, false);
    if (FWidget)
        vclqt::LowerWidget(this);
}

void TControl::Invalidate()
{
    if (FWidget)
        vclqt::RepaintWidget(this, false);
}

void TControl::Repaint()
{
    if (FWidget)
        vclqt::RepaintWidget(this, true);
}

TPoint TControl::ClientToScreen(const TPoint &p) const
{
    if (FWidget)
        return vclqt::MapToGlobal(this, p);
    // Not made yet: the chain of positions up to the window's.
    TPoint r = p;
    // A point (1, 2) in a control at (10, 20), on a panel at (5, 5), in a window at (100, 100),
    // gives (116, 127).
    for (const TControl *c = this; c; c = c->FParent) {
        r.X += c->FLeft;
        r.Y += c->FTop;
    }
    return r;
}
TPoint TControl::ScreenToClient(const TPoint &p) const
{
    if (FWidget)
        return vclqt::MapFromGlobal(this, p);
    TPoint r = p;
    // The exact reverse of ClientToScreen: (116, 127) goes back to (1, 2) in the same tree.
    for (const TControl *c = this; c; c = c->FParent) {
        r.X -= c->FLeft;
        r.Y -= c->FTop;
    }
    return r;
}

void TControl::SetTabStop(bool v)
{
    FTabStop = v;
    if (FWidget)
        vclqt::PushTabStop(this);
}

// One hidden or disabled ancestor is enough to refuse, because the loop checks the control and
// each parent up to the top.
bool TControl::CanFocus() const
{
    for (const TControl *c = this; c; c = c->GetParent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return true;
}

// A control without a widget can't have the focus, and asking does not make one.
bool TControl::Focused() const
{
    return FWidget && vclqt::WidgetHasFocus(this);
}

void TControl::SetFocus()
{
    // Callers that can't be sure should ask CanFocus first, since a refusal is an exception and
    // not a silent return.
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    vclqt::FocusWidget(this, false);
}

bool TControl::Showing() const
{
    return FWidget && vclqt::WidgetShowing(this);
}

TCustomForm *TControl::GetParentForm() const
{
    return ::GetParentForm(this);
}

// Handles the message at once, without a queue, and returns what the handler left in Result, which
// starts at 0.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage &Message)
{
    Dispatch(Message);
}

// A registered handler replaces the built-in treatment: one for CM_MOUSEENTER means that
// MouseEnter, and so OnMouseEnter, is not called unless the handler does it.
void TControl::Dispatch(TMessage &Message)
{
    for (auto &h : FMessageHandlers)
        if (h.first == Message.Msg) {
            h.second(Message);
            return;
        }
    switch (Message.Msg) {
    case CM_DIALOGKEY:
        // Here Enter presses only a Tab stop that is not a window control. The two false values
        // say that this control is neither a default nor a cancel button.
        PressOnDialogKey(Message, !dynamic_cast<TWinControl *>(this) && IsTabStop(), false, false);
        return;
    case CM_MOUSEENTER: MouseEnter(); return;
    case CM_MOUSELEAVE: MouseLeave(); return;
    default: DefaultHandler(Message);
    }
}

void TControl::DefaultHandler(TMessage &)
{}

// Keeps one handler per message: a second call for the same number replaces the first. Dispatch
// calls the handler without testing it, so it must not be empty.
void TControl::SetMessageHandler(UINT msg, std::function<void(TMessage &)> handler)
{
    for (auto &h : FMessageHandlers)
        if (h.first == msg) {
            h.second = std::move(handler);
            return;
        }
    FMessageHandlers.emplace_back(msg, std::move(handler));
}

// A plain Space on a Tab stop arms the press and is used up, which is what false means. Other keys
// go on unless Key has been set to 0.
bool TControl::KeyDown(WORD &Key, TShiftState Shift)
{
    if (Key == VK_SPACE && Shift.Empty() && IsTabStop()) {
        FSpaceDown = true;
        return false;
    }
    return Key != 0;
}

bool TControl::KeyUp(WORD &Key, TShiftState Shift)
{
    // The press happens on release and only if the key went down here, so a Space held while the
    // focus arrives presses nothing. The flag is cleared before the press, as the handler may do
    // anything, even move the focus.
    if (Key == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        PressByKey();
        return false;
    }
    return Key != 0;
}

bool TControl::TakesEnter() const
{
    if (WantsKey(VK_RETURN))
        return true;
    // A window control's own Enter is its double click (a list's row); a
    // picture that acts presses itself.
    return dynamic_cast<const TWinControl *>(this) ? static_cast<bool>(OnDblClick) : IsTabStop();
}

// A double click handler wins. With both events assigned, the key fires OnDblClick and not
// OnClick.
void TControl::PressByKey()
{
    if (OnDblClick)
        DblClick();
    else
        Click();
}

// False means that no menu was opened, so the caller can treat the key in another way.
bool TControl::PopupByKey()
{
    TPopupMenu *menu = FPopupMenu;
    if (!menu || !menu->GetAutoPopup() || !EventsLive())
        return false;
    const TPoint at = ClientToScreen(KeyPopupPoint());
    // Set before Popup, so that code run by the menu can ask which control it was opened for.
    menu->SetPopupComponent(this);
    menu->Popup(at.X, at.Y);
    return true;
}

// The middle of the control in its own coordinates: 100 by 30 gives (50, 15). TListView overrides
// this to use a row.
TPoint TControl::KeyPopupPoint() const
{
    return TPoint{FWidth / 2, FHeight / 2};
}

void TControl::DoEnter()
{
    if (OnEnter && EventsLive())
        OnEnter(this);
}

void TControl::DoExit()
{
    // Forgets a Space still held down, with or without an exit handler. Otherwise its release
    // after a return of the focus would press the control.
    FSpaceDown = false;
    if (OnExit && EventsLive())
        OnExit(this);
}

// Enter with LParam 1 presses by focus when focusPresses is set. Otherwise Enter presses a default
// button and Escape a cancel button. A focus press goes through PressByKey and may be a double
// click; the others are a plain Click. Result 1 and true both report the key as used.
bool TControl::PressOnDialogKey(TMessage &Message, bool focusPresses, bool isDefault, bool isCancel)
{
    const bool byFocus = Message.WParam == VK_RETURN && Message.LParam == 1 && focusPresses;
    const bool press = Message.WParam == VK_RETURN ? byFocus || isDefault : Message.WParam == VK_ESCAPE && isCancel;
    if (!press)
        return false;
    if (byFocus)
        PressByKey();
    else
        Click();
    Message.Result = 1;
    return true;
}

// The pattern of the event methods: the std::function is tested first, since calling an empty one
// throws, and EventsLive can hold the event back.
void TControl::Click()
{
    if (OnClick && EventsLive())
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick && EventsLive())
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown && EventsLive())
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp && EventsLive())
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove && EventsLive())
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseEnter()
{
    if (OnMouseEnter && EventsLive())
        OnMouseEnter(this);
}

void TControl::MouseLeave()
{
    if (OnMouseLeave && EventsLive())
        OnMouseLeave(this);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner)
{}

TWinControl::~TWinControl()
{
    // Children go first, each with its widget, so Qt never deletes a widget we own.
    while (!FControls.empty()) {
        // Freeing a child takes it out of FControls through ~TControl and RemoveControl, and that
        // is what ends the loop. Going from the back keeps the erase cheap.
        TControl *c = FControls.back();
        c->Free();
    }
}

// Negative and too large indexes throw instead of returning null.
TControl *TWinControl::GetControls(int i) const
{
    if (i < 0 || i >= GetControlCount())
        throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    return FControls[i];
}

// Does the list and the parent pointer, nothing more; SetParent takes care of the widget,
// inheritance and alignment. The control goes to the end, which is the top of the stack, and must
// already be out of any other parent's list.
void TWinControl::InsertControl(TControl *control)
{
    FControls.push_back(control);
    control->FParent = this;
}

// Tolerates a control that is not in the list, and clears its parent only if that is this one. The
// rest is aligned again just when the control held aligned space and this parent is not being
// destroyed.
void TWinControl::RemoveControl(TControl *control)
{
    auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it != FControls.end())
        FControls.erase(it);
    if (control->FParent == this)
        control->FParent = nullptr;
    if (control->GetAlign() != alNone && !GetComponentState().Contains(csDestroying))
        AlignControls();
}

void TWinControl::MoveControl(TControl *control, bool toEnd)
{
    auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it == FControls.end())
        return;
    // A rotation moves one control and keeps the order of the others: B to the end turns A, B, C,
    // D into A, C, D, B, and to the front into B, A, C, D.
    if (toEnd)
        std::rotate(it, it + 1, FControls.end());
    else
        std::rotate(FControls.begin(), it, it + 1);
}

// The walk starts at the control itself, so a control contains itself. Null gives false.
bool TWinControl::ContainsControl(TControl *control) const
{
    for (TControl *c = control; c; c = c->GetParent())
        if (c == this)
            return true;
    return false;
}

void TWinControl::Dispatch(TMessage &Message)
{
    // Comes before the registered handlers in TControl::Dispatch. The key counts as used once
    // OnDblClick is assigned, even if DblClick holds the event back.
    if (Message.Msg == CM_DIALOGKEY && Message.WParam == VK_RETURN && Message.LParam == 1 && OnDblClick) {
        DblClick();
        Message.Result = 1;
        return;
    }
    TControl::Dispatch(Message);
}

// Sorts by top, cuts the result into rows, and sorts each row by left edge. The sorts are stable,
// so controls in the same place keep their given order.
void SortByReadingOrder(std::vector<TControl *> &controls)
{
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TControl *a, const TControl *b) { return a->GetTop() < b->GetTop(); });
    std::vector<TControl *> sorted;
    sorted.reserve(controls.size());
    for (size_t start = 0; start < controls.size();) {
        int bottom = controls[start]->GetTop() + controls[start]->GetHeight();
        size_t end = start + 1;
        for (; end < controls.size(); ++end) {
            const TControl *c = controls[end];
            // A control joins the row if its middle lies above the row's bottom. With a first
            // control from 10 to 30, one at top 14 and height 24 has its middle at 26 and joins;
            // one at top 25 and height 20 has it at 35 and starts a new row.
            if (c->GetTop() + c->GetHeight() / 2 >= bottom)
                break;
            // The row ends at its shallowest control, so a tall list next to an edit field does
            // not pull the fields below into the same row.
            bottom = std::min(bottom, c->GetTop() + c->GetHeight());
        }
        std::vector<TControl *> row(controls.begin() + static_cast<std::ptrdiff_t>(start),
                                    controls.begin() + static_cast<std::ptrdiff_t>(end));
        std::stable_sort(row.begin(), row.end(), [](const TControl *a, const TControl *b) {
            return a->GetLeft() != b->GetLeft() ? a->GetLeft() < b->GetLeft() : a->GetTop() < b->GetTop();
        });
        sorted.insert(sorted.end(), row.begin(), row.end());
        start = end;
    }
    controls = std::move(sorted);
}

namespace {

// Pages, panels and push buttons paint their whole area: what lies under
// them is out of sight (of buttons stacked in one place, the one in front).
bool HidesWhatLiesUnder(const TControl *control)
{
    return dynamic_cast<const TFrame *>(control) || dynamic_cast<const TPanel *>(control) ||
           dynamic_cast<const TButton *>(control);
}

bool Contains(const TControl *outer, const TControl *inner)
{
    // Equal edges count as contained, so of two pages with the same bounds either covers the
    // other. Positions are relative to the parent, so the test makes sense for siblings only.
    return outer->GetLeft() <= inner->GetLeft() && outer->GetTop() <= inner->GetTop() &&
           outer->GetLeft() + outer->GetWidth() >= inner->GetLeft() + inner->GetWidth() &&
           outer->GetTop() + outer->GetHeight() >= inner->GetTop() + inner->GetHeight();
}

} // namespace

std::vector<TControl *> TWinControl::TabOrderedChildren() const
{
    // Only what Tab stops on or walks into makes the rows: a background picture
    // or a label would join rows that are not one. The rest follows.
    std::vector<TControl *> children, others;
    for (TControl *c : FControls)
        (c->IsTabStop() || dynamic_cast<TWinControl *>(c) ? children : others).push_back(c);
    SortByReadingOrder(children);
    // Controls given a TabOrder take, among themselves, the places they hold
    // in reading order, in their TabOrder.
    std::vector<size_t> slots;
    std::vector<TControl *> ordered;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->GetTabOrder() >= 0) {
            slots.push_back(i);
            ordered.push_back(children[i]);
        }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl *a, const TControl *b) { return a->GetTabOrder() < b->GetTabOrder(); });
    // In reading order A, B, C, D, let A have TabOrder 2, C 0, D 1 and B a negative one. The slots
    // are 0, 2 and 3, the order is C, D, A, and the result is C, B, D, A: B keeps its place.
    for (size_t i = 0; i < slots.size(); ++i)
        children[slots[i]] = ordered[i];
    children.insert(children.end(), others.begin(), others.end());
    return children;
}

// Appends to the list, depth first: a container, then its contents, then its next sibling.
// Skipping a hidden container skips everything in it. Controls without a Tab stop are listed too,
// so a caller that wants stops has to filter.
void TWinControl::GetTabOrderList(std::vector<TControl *> &list) const
{
    for (TControl *child : TabOrderedChildren()) {
        if (!child->GetVisible())
            continue;
        // A page or panel stacked over the child (later in the list) and
        // covering it hides it: the pages of a paged window lie in one place.
        bool hidden = false;
        // The child comes from FControls, so the search finds it and at + 1 is a valid start.
        auto at = std::find(FControls.begin(), FControls.end(), child);
        for (auto above = at + 1; above != FControls.end() && !hidden; ++above) {
            const TControl *cover = *above;
            hidden = cover->GetVisible() && HidesWhatLiesUnder(cover) && Contains(cover, child);
        }
        if (hidden)
            continue;
        list.push_back(child);
        if (auto *container = dynamic_cast<TWinControl *>(child))
            container->GetTabOrderList(list);
    }
}

void TWinControl::AlignControls()
{
    // SetBounds on an aligned child calls back here, and this flag ends that recursion.
    if (FAligning)
        return;
    FAligning = true;
    // The free rectangle, which shrinks as controls take their edges. In 200 by 100, a top bar of
    // 20, a bottom bar of 10 and a left panel of 50 leave the client control at (50, 20), sized
    // 150 by 70.
    int l = 0, t = 0, r = GetClientWidth(), b = GetClientHeight();
    auto place = [&](TAlign a) {
        for (TControl *c : FControls) {
            if (c->GetAlign() != a || !c->GetVisible())
                continue;
            switch (a) {
            case alTop:
                c->SetBounds(l, t, r - l, c->GetHeight());
                t += c->GetHeight();
                break;
            case alBottom:
                c->SetBounds(l, b - c->GetHeight(), r - l, c->GetHeight());
                b -= c->GetHeight();
                break;
            case alLeft:
                c->SetBounds(l, t, c->GetWidth(), b - t);
                l += c->GetWidth();
                break;
            case alRight:
                c->SetBounds(r - c->GetWidth(), t, c->GetWidth(), b - t);
                r -= c->GetWidth();
                break;
            // The rectangle is not reduced, so several alClient controls get the same bounds, one
            // over the other. If the edges have used up more than there is, SetBounds turns the
            // negative size into 0.
            case alClient: c->SetBounds(l, t, r - l, b - t); break;
            default: break;
            }
        }
    };
    // The order decides the corners: top and bottom take the full width first, and left and right
    // share the height between them. Client comes last, as it takes what is left.
    place(alTop);
    place(alBottom);
    place(alLeft);
    place(alRight);
    place(alClient);
    FAligning = false;
}

void TWinControl::Resized()
{
    AlignControls();
}

// Updates itself first, then the children that follow it, which carry on in the same way. A child
// with its own font ends the walk down that branch. Colours and hints below work alike.
void TWinControl::FontChanged()
{
    TControl::FontChanged();
    for (TControl *c : FControls)
        if (c->GetParentFont())
            c->FontChanged();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    for (TControl *c : FControls)
        if (c->GetParentColor())
            c->ColorChanged();
}

void TWinControl::HintChanged()
{
    TControl::HintChanged();
    for (TControl *c : FControls)
        if (c->GetParentShowHint())
            c->HintChanged();
}

bool TWinControl::KeyPress(char &Key)
{
    if (OnKeyPress && EventsLive())
        OnKeyPress(this, Key);
    // The handler gets Key by reference and can set it to 0 to use the key up, which then returns
    // false.
    return Key != 0;
}

// Does not call TControl::KeyDown, so the pressing by Space there does not apply to window
// controls unless a class adds it.
bool TWinControl::KeyDown(WORD &Key, TShiftState Shift)
{
    if (OnKeyDown && EventsLive())
        OnKeyDown(this, Key, Shift);
    return Key != 0;
}

bool TWinControl::KeyUp(WORD &Key, TShiftState Shift)
{
    if (OnKeyUp && EventsLive())
        OnKeyUp(this, Key, Shift);
    return Key != 0;
}

// ---- Mouse ----

TPoint TMouse::GetCursorPos() const
{
    return vclqt::CursorPos();
}
void TMouse::SetCursorPos(const TPoint &p)
{
    vclqt::SetCursorPos(p);
}

static TMouse gMouse;
// Points to a static object, so it must not be deleted, and the const pointer can't be set to
// another one.
TMouse *const Mouse = &gMouse;

// Climbs to the topmost control and gives null if that is not a form, or if control is null. A
// form without a parent returns itself.
TCustomForm *GetParentForm(const TControl *control)
{
    const TControl *c = control;
    while (c && c->GetParent())
        c = c->GetParent();
    return dynamic_cast<TCustomForm *>(const_cast<TControl *>(c));
}
