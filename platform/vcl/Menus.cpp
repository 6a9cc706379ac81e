/*
 * Keeps a tree of menu items and shows it as a pop-up. A parent's child list and the child's
 * parent pointer change together, so an item sits in one menu at most, and a pop-up's own items
 * hang from a root that is never shown itself. Popup notes a caption path for each item, runs the
 * menu's loop, then uses the returned pointer as a key to find the path and clicks the item now at
 * that path.
 */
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
    // The list is emptied before the walk, so nothing a child's destructor does can change the
    // vector being walked. Children with an owner are only detached and stay for that owner to
    // destroy.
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
    // Writes the siblings' field directly, so clearing them cannot recurse. Unchecking leaves the
    // group alone, so a group may have no checked item.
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
    // An item must be taken out with Remove before it can go elsewhere.
    if (item->FParent)
        throw EMenuError("Menu inserted twice");
    if (index < 0 || index > GetCount())
        throw EMenuError("Menu index out of range");
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

void TMenuItem::Delete(int index)
{
    // A bad index throws here, before anything has changed. The item is unlinked before Free, so
    // its destructor finds no parent to call back.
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
    // The toggle comes first, so the handler sees the new state.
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
    // A window gone with its menu takes the menu it shows along.
    vclqt::ClosePopupMenu(this);
}

void TPopupMenu::CollectPaths(const TMenuItem *parent, ItemPath &path,
                              std::vector<std::pair<const TMenuItem *, ItemPath>> &out) const
{
    for (int i = 0; i < parent->GetCount(); ++i) {
        const TMenuItem *item = parent->GetItems(i);
        // Counts earlier siblings with the same caption: "Open", "Save", "Open" get 0, 0 and 1.
        int same = 0;
        for (int j = 0; j < i; ++j)
            same += parent->GetItems(j)->GetCaption() == item->GetCaption();
        path.emplace_back(item->GetCaption(), same);
        out.emplace_back(item, path);
        CollectPaths(item, path, out);
        path.pop_back();
    }
}

TMenuItem *TPopupMenu::ItemAt(const ItemPath &path) const
{
    TMenuItem *item = FItems.get();
    for (const auto &[caption, same] : path) {
        TMenuItem *next = nullptr;
        // The count moves only on a matching caption: for ("Open", 1) the first "Open" compares 0
        // with 1, the second 1 with 1 and is taken.
        for (int i = 0, seen = 0; i < item->GetCount() && !next; ++i)
            if (item->GetItems(i)->GetCaption() == caption && seen++ == same)
                next = item->GetItems(i);
        if (!next || !next->GetVisible() || !next->GetEnabled())
            return nullptr;
        item = next;
    }
    return item == FItems.get() || item->IsLine() ? nullptr : item;
}

void TPopupMenu::Popup(int X, int Y)
{
    // A copy held on the stack outlives the menu, so it can be read after each call that may
    // destroy it, before any member is touched.
    const std::shared_ptr<bool> alive = FAlive;
    if (OnPopup)
        OnPopup(this);
    if (!*alive)
        return;
    // What each shown item does is taken as the menu opens: a handler run by
    // the loop meanwhile may rebuild the menu and destroy the items shown,
    // whose addresses are then only compared, never followed.
    std::vector<std::pair<const TMenuItem *, ItemPath>> shown;
    ItemPath path;
    CollectPaths(FItems.get(), path, shown);
    TMenuItem *chosen = nullptr;
    if (TDialogHook *hook = GetDialogHook())
        chosen = hook->PopupMenu(*this, X, Y);
    else if (!HeadlessPlatform())
        chosen = vclqt::ExecPopupMenu(this, X, Y);
    if (!*alive)
        return;
    const auto it = std::find_if(shown.begin(), shown.end(), [chosen](const auto &s) { return s.first == chosen; });
    if (OnClose)
        OnClose(this);
    // The path is looked up after OnClose, so changes made by that handler count too.
    if (!*alive || !chosen || it == shown.end())
        return;
    if (TMenuItem *now = ItemAt(it->second))
        now->Click();
}

TMenuItem *NewItem(const String &caption, TNotifyEvent onClick, TComponent *owner)
{
    // With no owner, the item is destroyed by the parent item it is added to.
    auto *i = new TMenuItem(owner);
    i->SetCaption(caption);
    i->OnClick = std::move(onClick);
    return i;
}

TMenuItem *NewLine(TComponent *owner)
{
    return NewItem("-", nullptr, owner);
}
