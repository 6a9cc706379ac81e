#include "platform/vcl/Menus.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/qt/QtBridge.h"

#include <algorithm>
#include <memory>

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner)
{}

TMenuItem::~TMenuItem()
{
    if (FParent)
        FParent->Remove(this);
    // Children not owned by a component die with their parent item.
    std::vector<TMenuItem *> children;
    children.swap(FItems);
    for (TMenuItem *c : children) {
        c->FParent = nullptr;
        if (!c->GetOwner())
            delete c;
    }
}

TMenuItem *TMenuItem::GetItems(int i) const
{
    if (i < 0 || i >= GetCount())
        throw EMenuError("Menu index out of range");
    return FItems[i];
}

int TMenuItem::GetMenuIndex() const
{
    return FParent ? FParent->IndexOf(this) : -1;
}

void TMenuItem::SetChecked(bool v)
{
    FChecked = v;
    if (v && FRadioItem && FParent)
        for (TMenuItem *s : FParent->FItems)
            if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex)
                s->FChecked = false;
}

void TMenuItem::Add(TMenuItem *item)
{
    Insert(GetCount(), item);
}

void TMenuItem::Insert(int index, TMenuItem *item)
{
    if (!item)
        return;
    if (item->FParent)
        throw EMenuError("Menu inserted twice");
    if (index < 0 || index > GetCount())
        throw EMenuError("Menu index out of range");
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

void TMenuItem::Delete(int index)
{
    TMenuItem *item = GetItems(index);
    FItems.erase(FItems.begin() + index);
    item->FParent = nullptr;
    item->Free();
}

void TMenuItem::Remove(TMenuItem *item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    item->FParent = nullptr;
}

void TMenuItem::Clear()
{
    while (!FItems.empty())
        Delete(GetCount() - 1);
}

int TMenuItem::IndexOf(const TMenuItem *item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenuItem *TMenuItem::Find(const String &caption) const
{
    String want = StripAccelChars(caption);
    for (TMenuItem *i : FItems)
        if (!i->IsLine() && SameText(StripAccelChars(i->FCaption), want))
            return i;
    return nullptr;
}

void TMenuItem::Click()
{
    if (!FEnabled)
        return;
    if (FAutoCheck)
        SetChecked(!FChecked);
    if (OnClick)
        OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent *AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr))
{}

TPopupMenu::~TPopupMenu()
{
    *FAlive = false;
}

void TPopupMenu::CollectItems(TMenuItem *parent, std::vector<TMenuItem *> &out) const
{
    for (int i = 0; i < parent->GetCount(); ++i) {
        TMenuItem *item = parent->GetItems(i);
        out.push_back(item);
        CollectItems(item, out);
    }
}

void TPopupMenu::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    const auto it = std::find(FShownItems.begin(), FShownItems.end(), AComponent);
    if (it == FShownItems.end())
        return;
    FShownItems.erase(it);
    FGoneItems.push_back(AComponent);
    vclqt::ClosePopupMenu(this);
}

void TPopupMenu::Popup(int X, int Y)
{
    const std::shared_ptr<bool> alive = FAlive;
    if (OnPopup)
        OnPopup(this);
    if (!*alive)
        return;
    // The items shown are watched while the menu is open: a handler run by
    // the loop meanwhile may rebuild the menu and destroy them.
    std::vector<TMenuItem *> shown;
    CollectItems(FItems.get(), shown);
    for (TMenuItem *item : shown)
        if (std::find(FShownItems.begin(), FShownItems.end(), item) == FShownItems.end()) {
            FShownItems.push_back(item);
            FreeNotification(item);
        }
    ++FOpenDepth;
    TMenuItem *chosen = nullptr;
    if (TDialogHook *hook = GetDialogHook())
        chosen = hook->PopupMenu(*this, X, Y);
    else if (!HeadlessPlatform())
        chosen = vclqt::ExecPopupMenu(this, X, Y);
    if (!*alive)
        return;
    // Run only an item that is in the menu now and never died meanwhile (a
    // new item may take a dead one's place in memory).
    std::vector<TMenuItem *> now;
    CollectItems(FItems.get(), now);
    const bool live = chosen && std::find(now.begin(), now.end(), chosen) != now.end() &&
                      std::find(FGoneItems.begin(), FGoneItems.end(), chosen) == FGoneItems.end();
    if (--FOpenDepth == 0) {
        for (TMenuItem *item : FShownItems)
            RemoveFreeNotification(item);
        FShownItems.clear();
        FGoneItems.clear();
    }
    if (OnClose)
        OnClose(this);
    if (!*alive)
        return;
    // An item gone with the menu the window rebuilt is neither run nor looked at.
    if (live && chosen->GetEnabled() && !chosen->IsLine())
        chosen->Click();
}

TMenuItem *NewItem(const String &caption, TNotifyEvent onClick, TComponent *owner)
{
    auto *i = new TMenuItem(owner);
    i->SetCaption(caption);
    i->OnClick = std::move(onClick);
    return i;
}

TMenuItem *NewLine(TComponent *owner)
{
    return NewItem("-", nullptr, owner);
}
