#pragma once
// Pop-up menus and their items.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

#include <memory>
#include <utility>
#include <vector>

// A menu item; Caption "-" makes a separator.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent *AOwner);
    ~TMenuItem() override;
    String GetCaption() const { return FCaption; }
    void SetCaption(const String &v) { FCaption = v; }
    bool GetChecked() const { return FChecked; }
    // Checking a radio item unchecks the others of its group in the same menu.
    void SetChecked(bool v);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool v) { FDefault = v; }
    bool GetRadioItem() const { return FRadioItem; }
    void SetRadioItem(bool v) { FRadioItem = v; }
    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool v) { FAutoCheck = v; }
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v) { FGroupIndex = v; }
    int GetBreak() const { return FBreak; }
    void SetBreak(int v) { FBreak = v; }
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v) { FImageIndex = v; }
    String GetHint() const { return FHint; }
    void SetHint(const String &v) { FHint = v; }
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TMenuItem *GetItems(int i) const;
    TMenuItem *GetParent() const { return FParent; }
    int GetMenuIndex() const;
    VCL_PROPERTY(TMenuItem, String, Caption);
    VCL_PROPERTY(TMenuItem, bool, Checked);
    VCL_PROPERTY(TMenuItem, bool, Enabled);
    VCL_PROPERTY(TMenuItem, bool, Visible);
    VCL_PROPERTY(TMenuItem, bool, Default);
    VCL_PROPERTY(TMenuItem, bool, RadioItem);
    VCL_PROPERTY(TMenuItem, bool, AutoCheck);
    VCL_PROPERTY(TMenuItem, int, GroupIndex);
    VCL_PROPERTY(TMenuItem, int, Break);
    VCL_PROPERTY(TMenuItem, int, ImageIndex);
    VCL_PROPERTY(TMenuItem, String, Hint);
    VCL_READONLY(TMenuItem, int, Count);
    VCL_INDEXED_READONLY(TMenuItem, int, TMenuItem *, Items);
    VCL_READONLY(TMenuItem, TMenuItem *, Parent);
    VCL_READONLY(TMenuItem, int, MenuIndex);
    TMenuItem *operator[](int i) const { return GetItems(i); }

    void Add(TMenuItem *item);
    void Insert(int index, TMenuItem *item);
    // Removes and destroys the item at index.
    void Delete(int index);
    // Takes the item out without destroying it.
    void Remove(TMenuItem *item);
    void Clear();
    int IndexOf(const TMenuItem *item) const;
    // The child whose caption equals `caption` (accelerator marks ignored), or null.
    TMenuItem *Find(const String &caption) const;
    bool IsLine() const { return FCaption == "-"; }
    // Runs the item: AutoCheck toggles Checked, then OnClick.
    virtual void Click();

    TNotifyEvent OnClick;

private:
    String FCaption;
    bool FChecked = false, FEnabled = true, FVisible = true, FDefault = false;
    bool FRadioItem = false, FAutoCheck = false;
    int FGroupIndex = 0, FBreak = 0, FImageIndex = -1;
    String FHint;
    TMenuItem *FParent = nullptr;
    std::vector<TMenuItem *> FItems;
};
enum TMenuBreak { mbNone, mbBreak, mbBarBreak };

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent *AOwner);
    ~TPopupMenu() override;
    TMenuItem *GetItems() const { return FItems.get(); }
    TComponent *GetPopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent *c) { FPopupComponent = c; }
    bool GetAutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool v) { FAutoPopup = v; }
    TImageList *GetImages() const { return FImages; }
    void SetImages(TImageList *v) { FImages = v; }
    TPopupAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment v) { FAlignment = v; }
    VCL_READONLY(TPopupMenu, TMenuItem *, Items);
    VCL_PROPERTY(TPopupMenu, TComponent *, PopupComponent);
    VCL_PROPERTY(TPopupMenu, bool, AutoPopup);
    VCL_PROPERTY(TPopupMenu, TImageList *, Images);
    VCL_PROPERTY(TPopupMenu, TPopupAlignment, Alignment);

    // Shows the menu at a screen point and returns when it has closed; the chosen item's
    // Click runs before Popup returns. OnPopup runs first. The menu may be
    // rebuilt while it is open (its window refreshed from an event its loop
    // handled): the choice then runs the item that does now what the chosen
    // one did (the same caption at the same place among its captions), once,
    // and nothing when no such item is enabled. A refresh never closes the
    // menu; the menu's own end does.
    virtual void Popup(int X, int Y);
    TNotifyEvent OnPopup;
    TNotifyEvent OnClose;

private:
    // What an item does, as the user reads it: the captions from the menu's
    // top down to it, each with how many of its siblings before it share it.
    using ItemPath = std::vector<std::pair<String, int>>;
    void CollectPaths(const TMenuItem *parent, ItemPath &path,
                      std::vector<std::pair<const TMenuItem *, ItemPath>> &out) const;
    // The shown, enabled item at the path now, or null.
    TMenuItem *ItemAt(const ItemPath &path) const;

    std::unique_ptr<TMenuItem> FItems;
    // False once the menu is destroyed: a window that goes while its menu is
    // open takes the menu along.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    TComponent *FPopupComponent = nullptr;
    bool FAutoPopup = true;
    TImageList *FImages = nullptr;
    TPopupAlignment FAlignment = paLeft;
};

// Creates a menu item with a caption and a handler.
TMenuItem *NewItem(const String &caption, TNotifyEvent onClick, TComponent *owner = nullptr);
TMenuItem *NewLine(TComponent *owner = nullptr);
