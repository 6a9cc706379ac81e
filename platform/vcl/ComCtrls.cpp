/*
 * Keeps the state of a list view, a track bar and a progress bar in plain fields and copies it to
 * a Qt widget through the vclqt calls. Setters store first and then push; a push does nothing
 * while no widget exists, and WidgetCreated sends the stored state once there is one. Columns,
 * items and sub-items report their changes up to TListView, which decides about pushing, sorting
 * and events. What the user does comes back through the methods that start with User, which update
 * the fields and raise the events. TListItems::BeginUpdate holds back the push for single items
 * until the matching EndUpdate sends the list whole.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/qt/QtBridge.h"

#include <algorithm>

// ---- columns ----

void TListColumn::SetCaption(const String &v)
{
    FCaption = v;
    FOwner->ColumnsChanged();
}
void TListColumn::SetWidth(int v)
{
    FWidth = v;
    FOwner->ColumnsChanged();
}
void TListColumn::SetAlignment(TAlignment v)
{
    FAlignment = v;
    FOwner->ColumnsChanged();
}

TListColumns::~TListColumns()
{
    for (auto *c : FItems)
        delete c;
}

TListColumn *TListColumns::Add()
{
    auto *c = new TListColumn(FOwner, GetCount());
    FItems.push_back(c);
    FOwner->ColumnsChanged();
    return c;
}

void TListColumns::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    delete FItems[index];
    FItems.erase(FItems.begin() + index);
    // The columns behind the deleted one move up, and each stores its own index, so they are
    // renumbered before the view is told.
    for (int i = 0; i < GetCount(); ++i)
        FItems[i]->FIndex = i;
    FOwner->ColumnsChanged();
}

void TListColumns::Clear()
{
    for (auto *c : FItems)
        delete c;
    FItems.clear();
    FOwner->ColumnsChanged();
}

TListColumn *TListColumns::GetItems(int i) const
{
    if (i < 0 || i >= GetCount())
        throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    return FItems[i];
}

// ---- sub-items ----

int TSubItems::ImageOf(int index) const
{
    return index >= 0 && index < static_cast<int>(FImages.size()) ? FImages[index] : -1;
}

void TSubItems::SetImageOf(int index, int image)
{
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    if (ImageOf(index) == image)
        return;
    // The gap up to the current count is filled with -1. With three sub-items and no images yet,
    // setting image 5 at index 1 gives -1, 5, -1.
    FImages.resize(GetCount(), -1);
    FImages[index] = image;
    FItem->Changed();
}

void TSubItems::Insert(int index, const String &s)
{
    TStringList::Insert(index, s);
    // Images behind the new string must move along with their strings. If the index lies past the
    // stored images there is nothing to move, and the missing entry already reads as -1.
    if (index <= static_cast<int>(FImages.size()))
        FImages.insert(FImages.begin() + index, -1);
}

void TSubItems::Delete(int index)
{
    TStringList::Delete(index);
    if (index < static_cast<int>(FImages.size()))
        FImages.erase(FImages.begin() + index);
}

void TSubItems::Clear()
{
    TStringList::Clear();
    FImages.clear();
}

// Sub-items have no view of their own, so a change is passed to the item, which pushes its whole
// row. Inside an update of the strings this waits for the closing EndUpdate.
void TSubItems::Changed()
{
    TStringList::Changed();
    if (UpdateCount() == 0)
        FItem->Changed();
}

// ---- items ----

TListItem::TListItem(TListItems *owner) : FOwner(owner), FSubItems(new TSubItems(this))
{}
TListItem::~TListItem() = default;

TListView *TListItem::GetListView() const
{
    return FOwner->FOwner;
}
int TListItem::GetIndex() const
{
    return FOwner->IndexOf(this);
}

// Does nothing for an item that is not in its list, such as one taken out by Clear while its
// deletion event runs. The index is found by a search through the list, so the cost grows with the
// number of items.
void TListItem::Changed()
{
    // Inside an update the list is pushed whole at its end.
    if (FOwner && FOwner->FUpdateCount == 0 && GetIndex() >= 0)
        FOwner->FOwner->ItemChanged(this, ctText);
}

void TListItem::SetCaption(const String &v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    Changed();
    // The caption may decide the item's place, so a sorted view is put in order again. With stNone
    // Resort returns at once.
    if (FOwner)
        FOwner->FOwner->Resort();
}

void TListItem::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    Changed();
}

void TListItem::SetStateIndex(int v)
{
    if (v == FStateIndex)
        return;
    FStateIndex = v;
    Changed();
}

void TListItem::SetSelected(bool v)
{
    if (v == FSelected)
        return;
    // FSelected is not written here: the view has to deselect others first when it allows a single
    // selection, and it raises the events.
    GetListView()->ItemSelectedChanged(this, v);
}

void TListItem::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    Changed();
}

bool TListItem::GetFocused() const
{
    return GetListView()->GetItemFocused() == this;
}
void TListItem::SetFocused(bool v)
{
    GetListView()->SetItemFocused(v ? this : nullptr);
}
void TListItem::Delete()
{
    // The list deletes this item, so nothing of it may be used after the call. An item that is not
    // in the list has index -1, which makes the list throw.
    FOwner->Delete(GetIndex());
}
void TListItem::MakeVisible(bool)
{
    GetListView()->MakeItemVisible(this);
}
void TListItem::Update()
{
    // Forces a push of the row, which also raises OnChange as a change of caption would.
    Changed();
}

TListItems::~TListItems()
{
    for (auto *i : FItems)
        delete i;
}

TListItem *TListItems::Add()
{
    return AddItem(nullptr, -1);
}
TListItem *TListItems::Insert(int index)
{
    return AddItem(nullptr, index);
}

// Takes over the item, which the list deletes later. An index outside the list, such as the -1
// from Add, means the end. In a sorted view a new item is placed by its still empty caption and
// moves when the caption is set, so the index asked for may not last.
TListItem *TListItems::AddItem(TListItem *item, int index)
{
    if (!item)
        item = new TListItem(this);
    item->FOwner = this;
    if (index < 0 || index > GetCount())
        index = GetCount();
    FItems.insert(FItems.begin() + index, item);
    FOwner->ItemAdded(item);
    return item;
}

// The event comes first, while the item is still in its place and its index can be read. Then it
// leaves the list, the view drops its focus pointer and refreshes, and the memory goes last
// because ItemRemoved still needs the pointer for its comparison.
void TListItems::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    TListItem *item = FItems[index];
    if (FOwner->OnDeletion && FOwner->EventsLive())
        FOwner->OnDeletion(FOwner, item);
    FItems.erase(FItems.begin() + index);
    FOwner->ItemRemoved(item, index);
    delete item;
}

void TListItems::Clear()
{
    if (FItems.empty())
        return;
    std::vector<TListItem *> old;
    // The list is already empty when the deletion events run, so a handler sees a count of zero
    // and an index of -1 for the item it gets, unlike in Delete. The items live on in the local
    // vector until the view has been refreshed without them.
    old.swap(FItems);
    if (FOwner->OnDeletion && FOwner->EventsLive())
        for (auto *i : old)
            FOwner->OnDeletion(FOwner, i);
    FOwner->ItemsCleared();
    for (auto *i : old)
        delete i;
}

void TListItems::BeginUpdate()
{
    ++FUpdateCount;
}

void TListItems::EndUpdate()
{
    // Inner pairs just lower the count. The outermost one sorts and pushes once, however many
    // items were added in between.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        FOwner->EndItemsUpdate();
}

int TListItems::IndexOf(const TListItem *item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TListItem *TListItems::GetItem(int i) const
{
    if (i < 0 || i >= GetCount())
        throw EListError("List index out of bounds (" + IntToStr(i) + ")");
    return FItems[i];
}

// ---- TListView ----

TListView::TListView(TComponent *AOwner)
    : TWinControl(AOwner), FColumns(new TListColumns(this)), FItems(new TListItems(this)), FCanvas(new TCanvas)
{
    FColor = clWindow;
    FWidth = 250;
    FHeight = 150;
    SetTabStop(true);
}

QWidget *TListView::CreateWidget()
{
    return vclqt::NewListView(this);
}

void TListView::WidgetCreated()
{
    // Whatever was set before the widget existed lives in the fields alone, so options, columns
    // and rows are sent here in full.
    vclqt::ListViewPushOptions(this);
    vclqt::ListViewPushColumns(this);
    vclqt::ListViewPushAll(this);
}

TListView::~TListView()
{
    // Items and columns are released while the view itself still stands. ~TListItems deletes them
    // directly, so OnDeletion is not raised.
    FItems.reset();
    FColumns.reset();
}

void TListView::Notification(TComponent *AComponent, TOperation Operation)
{
    // The image lists are not owned by the view, so a field must be cleared when its list is
    // destroyed. The pointer is merely compared, as the derived part of AComponent is gone by now.
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSmallImages)
        FSmallImages = nullptr;
    if (AComponent == FStateImages)
        FStateImages = nullptr;
    if (AComponent == FLargeImages)
        FLargeImages = nullptr;
}

// With several items selected this is the first in list order, not the one chosen last.
TListItem *TListView::GetSelected() const
{
    for (auto *i : FItems->FItems)
        if (i->FSelected)
            return i;
    return nullptr;
}

int TListView::GetSelCount() const
{
    return static_cast<int>(
        std::count_if(FItems->FItems.begin(), FItems->FItems.end(), [](TListItem *i) { return i->FSelected; }));
}

// Null clears the selection. With FMultiSelect the item is added to those already selected;
// otherwise it replaces them. An item that is already selected raises no event but still becomes
// the focused one.
void TListView::SetSelected(TListItem *item)
{
    if (!item) {
        ClearSelection();
        return;
    }
    if (!FMultiSelect)
        for (auto *i : std::vector<TListItem *>(FItems->FItems))
            if (i != item && i->FSelected)
                ItemSelectedChanged(i, false);
    if (!item->FSelected)
        ItemSelectedChanged(item, true);
    FFocused = item;
}

int TListView::GetItemIndex() const
{
    TListItem *s = GetSelected();
    return s ? s->GetIndex() : -1;
}

void TListView::SetItemIndex(int v)
{
    // An index outside the list, such as -1, clears the selection instead of throwing.
    if (v < 0 || v >= FItems->GetCount())
        SetSelected(nullptr);
    else
        SetSelected(FItems->GetItem(v));
}

void TListView::SetItemFocused(TListItem *item)
{
    FFocused = item;
}

void TListView::ClearSelection()
{
    // A copy is walked because the events raised inside may add items or sort the list, which
    // would upset a loop over the original vector.
    for (auto *i : std::vector<TListItem *>(FItems->FItems))
        if (i->FSelected)
            ItemSelectedChanged(i, false);
}

void TListView::SelectAll()
{
    if (!FMultiSelect)
        return;
    for (auto *i : std::vector<TListItem *>(FItems->FItems))
        if (!i->FSelected)
            ItemSelectedChanged(i, true);
}

// Single point where FSelected changes, for program and user alike. In a single selection with A
// selected, choosing B first sends the events for A losing it, then those for B. Between the two,
// GetSelected returns null.
void TListView::ItemSelectedChanged(TListItem *item, bool selected)
{
    if (!selected && !item->FSelected)
        return;
    if (selected && !FMultiSelect)
        for (auto *i : std::vector<TListItem *>(FItems->FItems))
            if (i != item && i->FSelected)
                ItemSelectedChanged(i, false);
    item->FSelected = selected;
    if (selected)
        FFocused = item;
    // Field, focus and widget agree before the events go out, so a handler that reads the
    // selection sees the new state.
    PushItemSelection(item);
    if (!EventsLive())
        return;
    if (OnChange)
        OnChange(this, item, ctState);
    if (OnSelectItem)
        OnSelectItem(this, item, selected);
}

// Compares the widget's selection with the fields and reports just the differences. If A and B
// were selected and B and C are now, A is deselected, C is selected and B raises nothing.
void TListView::UserSelectionChanged(const std::vector<TListItem *> &selected)
{
    auto isSel = [&](TListItem *i) { return std::find(selected.begin(), selected.end(), i) != selected.end(); };
    // Losers first, then winners, as the list control reports them.
    for (auto *i : std::vector<TListItem *>(FItems->FItems))
        if (i->FSelected && !isSel(i))
            ItemSelectedChanged(i, false);
    for (auto *i : selected)
        if (FItems->IndexOf(i) >= 0 && !i->FSelected)
            ItemSelectedChanged(i, true);
}

void TListView::UserChecked(TListItem *item, bool checked)
{
    if (item->FChecked == checked)
        return;
    // Stored directly, without a push back to the widget the change came from. A change made
    // through SetChecked is pushed, and it reports ctText where this reports ctState.
    item->FChecked = checked;
    if (OnChange && EventsLive())
        OnChange(this, item, ctState);
}

void TListView::UserColumnClicked(int column)
{
    if (column < 0 || column >= FColumns->GetCount())
        return;
    if (OnColumnClick && EventsLive())
        OnColumnClick(this, FColumns->GetItems(column));
}

void TListView::UserFocused(TListItem *item)
{
    FFocused = item;
}

// During an update both the push and OnChange are dropped for the single item; EndItemsUpdate
// refreshes the rows but does not raise the event afterwards.
void TListView::ItemChanged(TListItem *item, TItemChange change)
{
    if (FItems->FUpdateCount == 0)
        PushItem(item);
    if (OnChange && EventsLive() && FItems->FUpdateCount == 0)
        OnChange(this, item, change);
}

void TListView::ItemAdded(TListItem *item)
{
    if (FItems->FUpdateCount > 0)
        return;
    // Resort ends in a push of the whole list, so the return avoids a second one. While a sort is
    // running, the new item is pushed without starting another.
    if (FSortType != stNone && !FSorting) {
        Resort();
        return;
    }
    PushAll();
}

void TListView::ItemRemoved(TListItem *item, int)
{
    if (FFocused == item)
        FFocused = nullptr;
    if (FItems->FUpdateCount == 0)
        PushAll();
}

void TListView::ItemsCleared()
{
    FFocused = nullptr;
    if (FItems->FUpdateCount == 0)
        PushAll();
}

void TListView::EndItemsUpdate()
{
    if (FSortType != stNone)
        Resort();
    else
        PushAll();
}

void TListView::ColumnsChanged()
{
    PushColumns();
}

void TListView::MakeItemVisible(TListItem *item)
{
    vclqt::ListViewMakeVisible(this, item);
}

// OnCompare takes precedence over the sort type. Without it, stData orders by the pointer values
// in FData, and the other types order by caption without regard to case.
int TListView::CompareItems(TListItem *a, TListItem *b)
{
    int c = 0;
    if (OnCompare)
        OnCompare(this, a, b, 0, c);
    else if (FSortType == stData)
        c = a->FData < b->FData ? -1 : a->FData > b->FData ? 1 : 0;
    else
        c = CompareText(a->FCaption, b->FCaption);
    return c;
}

void TListView::Resort()
{
    // FSorting stops a sort from starting inside another: a compare handler that sets a caption
    // would otherwise come back here while the vector is being rearranged.
    if (FSortType == stNone || FSorting)
        return;
    AlphaSort();
}

// Sorts even when the sort type is stNone, by caption if there is no OnCompare handler. Items that
// compare equal keep their order.
bool TListView::AlphaSort()
{
    FSorting = true;
    std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(),
                     [this](TListItem *a, TListItem *b) { return CompareItems(a, b) < 0; });
    FSorting = false;
    PushAll();
    return true;
}

// The order given here is not remembered. If a sort type is set, the next Resort, for instance
// after a caption change, replaces it.
bool TListView::CustomSort(std::function<int(TListItem *, TListItem *, NativeInt)> compare, NativeInt data)
{
    if (!compare)
        return AlphaSort();
    std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(),
                     [&](TListItem *a, TListItem *b) { return compare(a, b, data) < 0; });
    PushAll();
    return true;
}

// Looks at each item once at most, starting after start unless inclusive is set. With five items,
// start 3 and wrap, the order is 4, 0, 1, 2, 3, so the start item comes last. A start of -1
// without inclusive begins at the first item.
TListItem *TListView::FindCaption(int start, const String &value, bool partial, bool inclusive, bool wrap) const
{
    int n = FItems->GetCount();
    if (n == 0)
        return nullptr;
    // The result may be n, one past the end: the loop then stops at once, or goes on from index 0
    // with wrap.
    int first = std::clamp(inclusive ? start : start + 1, 0, n);
    for (int k = 0; k < n; ++k) {
        int i = first + k;
        if (i >= n) {
            if (!wrap)
                break;
            i -= n;
        }
        const String &c = FItems->FItems[i]->FCaption;
        // A partial match means that the caption begins with value. The length test comes first,
        // and an empty value matches whichever item is looked at first.
        if (partial ? c.size() >= value.size() && SameText(c.substr(0, value.size()), value) : SameText(c, value))
            return FItems->FItems[i];
    }
    return nullptr;
}

// Same walk as FindCaption, but FData is compared as a bare pointer. An empty list needs no early
// return, because the loop does not run when n is 0.
TListItem *TListView::FindData(int start, void *value, bool inclusive, bool wrap) const
{
    int n = FItems->GetCount();
    int first = std::clamp(inclusive ? start : start + 1, 0, n);
    for (int k = 0; k < n; ++k) {
        int i = first + k;
        if (i >= n) {
            if (!wrap)
                break;
            i -= n;
        }
        if (FItems->FItems[i]->FData == value)
            return FItems->FItems[i];
    }
    return nullptr;
}

TListItem *TListView::GetItemAt(int x, int y) const
{
    return vclqt::ListViewItemAt(this, x, y);
}
TRect TListView::ItemRect(TListItem *item) const
{
    // Null and items of another view give an empty rectangle, which KeyPopupPoint takes as a sign
    // that there is no row.
    return item && item->GetListView() == this ? vclqt::ListViewItemRect(this, item) : TRect{};
}

TPoint TListView::KeyPopupPoint() const
{
    // The focused row is preferred and the first selected one stands in for it. It is scrolled
    // into view before its rectangle is read, since scrolling changes the position.
    TListItem *item = FFocused ? FFocused : GetSelected();
    if (item && ExistingWidget())
        vclqt::ListViewMakeVisible(const_cast<TListView *>(this), item);
    const TRect r = ItemRect(item);
    if (r.Width() <= 0 || r.Height() <= 0)
        return TWinControl::KeyPopupPoint();
    // Beside the row's start, in its middle: where a pointer on the row would be.
    return TPoint{r.Left + std::min(r.Width() / 2, 2 * r.Height()), r.Top + r.Height() / 2};
}

TListItem *TListView::GetTopItem() const
{
    // A list never shown has not been scrolled.
    if (!ExistingWidget())
        return FItems->GetCount() > 0 ? FItems->FItems[0] : nullptr;
    return vclqt::ListViewTopItem(this);
}

void TListView::SetRowSelect(bool v)
{
    FRowSelect = v;
    PushOptions();
}
void TListView::SetMultiSelect(bool v)
{
    FMultiSelect = v;
    PushOptions();
}
void TListView::SetCheckboxes(bool v)
{
    FCheckboxes = v;
    PushAll();
}
void TListView::SetGridLines(bool v)
{
    FGridLines = v;
    PushOptions();
}
void TListView::SetShowColumnHeaders(bool v)
{
    FShowColumnHeaders = v;
    PushOptions();
}

void TListView::SetSortType(TSortType v)
{
    FSortType = v;
    // Sorts at once. Going back to stNone leaves the rows in the order they have.
    Resort();
}

void TListView::SetSmallImages(TImageList *v)
{
    if (FSmallImages)
        RemoveFreeNotification(FSmallImages);
    FSmallImages = v;
    if (v)
        FreeNotification(v);
    PushAll();
}

void TListView::SetStateImages(TImageList *v)
{
    if (FStateImages)
        RemoveFreeNotification(FStateImages);
    FStateImages = v;
    if (v)
        FreeNotification(v);
    PushAll();
}

// Without a widget nothing is lost: the fields already hold the state, and WidgetCreated sends it
// later. The other push methods work the same way.
void TListView::PushAll()
{
    if (ExistingWidget())
        vclqt::ListViewPushAll(this);
}

void TListView::PushItem(TListItem *item)
{
    if (ExistingWidget())
        vclqt::ListViewPushItem(this, item);
}

void TListView::PushItemSelection(TListItem *item)
{
    if (ExistingWidget())
        vclqt::ListViewPushSelection(this, item);
}

void TListView::PushOrder()
{
    PushAll();
}

void TListView::PushColumns()
{
    if (ExistingWidget())
        vclqt::ListViewPushColumns(this);
}

void TListView::PushOptions()
{
    if (ExistingWidget())
        vclqt::ListViewPushOptions(this);
}

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent *AOwner) : TWinControl(AOwner)
{
    FWidth = 150;
    FHeight = 45;
    SetTabStop(true);
}

QWidget *TTrackBar::CreateWidget()
{
    return vclqt::NewTrackBar(this);
}

void TTrackBar::WidgetCreated()
{
    vclqt::PushTrackBar(this);
}

void TTrackBar::PushRange()
{
    if (ExistingWidget())
        vclqt::PushTrackBar(this);
}

void TTrackBar::Changed()
{
    if (OnChange && EventsLive())
        OnChange(this);
}

// Keeps FMin <= FPosition <= FMax by letting the limit just set win. With a range of 0 to 10 and
// position 3, a minimum of 12 moves the maximum and the position to 12 and raises OnChange.
void TTrackBar::SetMin(int v)
{
    FMin = v;
    // Must come before the clamp, because std::clamp is undefined when the lower bound exceeds the
    // upper one.
    if (FMax < FMin)
        FMax = FMin;
    int p = std::clamp(FPosition, FMin, FMax);
    bool moved = p != FPosition;
    FPosition = p;
    PushRange();
    // The event follows the push, so a handler finds fields and widget in agreement. A new limit
    // that leaves the position alone raises nothing.
    if (moved)
        Changed();
}

void TTrackBar::SetMax(int v)
{
    FMax = v;
    // Mirror of SetMin: the maximum wins here. With a range of 5 to 10 and position 8, a maximum
    // of 2 pulls both the minimum and the position down to 2.
    if (FMin > FMax)
        FMin = FMax;
    int p = std::clamp(FPosition, FMin, FMax);
    bool moved = p != FPosition;
    FPosition = p;
    PushRange();
    if (moved)
        Changed();
}

void TTrackBar::SetPosition(int v)
{
    v = std::clamp(v, FMin, FMax);
    // An unchanged position neither pushes nor raises OnChange, so a widget that reports back the
    // value it was just given does not start another round.
    if (v == FPosition)
        return;
    FPosition = v;
    PushRange();
    Changed();
}

void TTrackBar::UserMoved(int position)
{
    // User moves take the same path as program changes, so they are clamped and raise OnChange in
    // the same way.
    SetPosition(position);
}

void TTrackBar::SetFrequency(int v)
{
    // Zero and negative steps become 1; page and line size have the same lower limit.
    FFrequency = std::max(1, v);
    PushRange();
}
void TTrackBar::SetPageSize(int v)
{
    FPageSize = std::max(1, v);
    PushRange();
}
void TTrackBar::SetLineSize(int v)
{
    FLineSize = std::max(1, v);
    PushRange();
}
void TTrackBar::SetOrientation(TTrackBarOrientation v)
{
    FOrientation = v;
    PushRange();
}
void TTrackBar::SetTickStyle(TTickStyle v)
{
    FTickStyle = v;
    PushRange();
}
void TTrackBar::SetTickMarks(TTickMark v)
{
    FTickMarks = v;
    PushRange();
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent *AOwner) : TWinControl(AOwner)
{
    FWidth = 150;
    FHeight = 17;
}

QWidget *TProgressBar::CreateWidget()
{
    return vclqt::NewProgressBar(this);
}

void TProgressBar::WidgetCreated()
{
    vclqt::PushProgressBar(this);
}

void TProgressBar::PushRange()
{
    if (ExistingWidget())
        vclqt::PushProgressBar(this);
}

void TProgressBar::SetMin(int v)
{
    FMin = v;
    // Same rule as in the track bar, that the limit just set wins, but a progress bar has no event
    // to raise when its position is moved.
    if (FMax < FMin)
        FMax = FMin;
    FPosition = std::clamp(FPosition, FMin, FMax);
    PushRange();
}
void TProgressBar::SetMax(int v)
{
    FMax = v;
    if (FMin > FMax)
        FMin = FMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    PushRange();
}
// The value is clamped to the limits of the moment and the original is not kept. With a maximum of
// 100, a position of 150 becomes 100 and stays there when the maximum is raised later, so set the
// limits first.
void TProgressBar::SetPosition(int v)
{
    FPosition = std::clamp(v, FMin, FMax);
    PushRange();
}
