/*
 * Declares three controls over Qt widgets: a list with columns and rows, a track bar and a
 * progress bar. Their state lives in plain fields with defaults set here, so it can be read before
 * a widget exists. A TListView owns one TListColumns and one TListItems, and columns, rows and
 * sub-items hold bare pointers back up, through which a change can reach the view. Several setters
 * defined inline store the value and do nothing more. The widget itself comes later, when
 * TControl::RealizeWidgets calls CreateWidget and then WidgetCreated.
 */
#pragma once
// List views (report style), track bars and progress bars.
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

class TListView;
class TListItems;
class TListItem;

// A column width that asks for the width of the column's header text.
constexpr int ColumnHeaderWidth = -2;

// Holds the settings of one column. The pointer to the list view is borrowed, so a column must not
// be used after its view is gone.
class TListColumn : public TPersistent {
public:
    TListColumn(TListView *owner, int index) : FOwner(owner), FIndex(index) {}
    String GetCaption() const { return FCaption; }
    void SetCaption(const String &v);
    int GetWidth() const { return FWidth; }
    void SetWidth(int v);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    int GetIndex() const { return FIndex; }
    int GetImageIndex() const { return FImageIndex; }
    // Stores the number and tells nobody: a list already on screen is not refreshed by this call.
    // The same holds for AutoSize and Tag below.
    void SetImageIndex(int v) { FImageIndex = v; }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v) { FAutoSize = v; }
    NativeInt GetTag() const { return FTag; }
    void SetTag(NativeInt v) { FTag = v; }
    VCL_PROPERTY(TListColumn, String, Caption);
    VCL_PROPERTY(TListColumn, int, Width);
    VCL_PROPERTY(TListColumn, TAlignment, Alignment);
    VCL_READONLY(TListColumn, int, Index);
    VCL_PROPERTY(TListColumn, int, ImageIndex);
    VCL_PROPERTY(TListColumn, bool, AutoSize);
    VCL_PROPERTY(TListColumn, NativeInt, Tag);

private:
    // FIndex is a stored number, not a search, so it holds only while it is rewritten whenever
    // columns before it come or go. This friendship gives TListColumns the access for that.
    friend class TListColumns;
    TListView *FOwner;
    int FIndex;
    String FCaption;
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
    // Images count from 0, so -1 lies outside the valid range and can stand for no image.
    int FImageIndex = -1;
    bool FAutoSize = false;
    NativeInt FTag = 0;
};

// The vector holds bare pointers and frees nothing by itself, so dropping an entry from FItems and
// deleting the column are two separate steps.
class TListColumns : public TPersistent {
public:
    explicit TListColumns(TListView *owner) : FOwner(owner) {}
    ~TListColumns() override;
    TListColumn *Add();
    void Delete(int index);
    void Clear();
    // The size is cast to int so that it compares with the int indexes used throughout without a
    // signed and unsigned mix.
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TListColumn *GetItems(int i) const;
    VCL_READONLY(TListColumns, int, Count);
    VCL_INDEXED_READONLY(TListColumns, int, TListColumn *, Items);
    TListColumn *operator[](int i) const { return GetItems(i); }
    // Both calls are empty: a pair around column changes neither delays nor joins anything, and an
    // unmatched call has no effect.
    void BeginUpdate() {}
    void EndUpdate() {}

private:
    TListView *FOwner;
    std::vector<TListColumn *> FItems;
};

// The sub-item texts of one row, with an image number for each. It is a TStringList, so code that
// fills it through TStrings still reaches the overrides below.
class TSubItems : public TStringList {
public:
    explicit TSubItems(TListItem *item) : FItem(item) {}
    // Image of each sub-item (-1 none), kept in step with the strings.
    int ImageOf(int index) const;
    void SetImageOf(int index, int image);
    // Insert, Delete and Clear are overridden because they shift positions, and FImages has to
    // shift with them. With strings a, b, c and images 4, -1, 7, deleting index 0 has to leave -1,
    // 7; otherwise b would take over image 4.
    void Insert(int index, const String &s) override;
    void Delete(int index) override;
    void Clear() override;

protected:
    // The string list's change hook. TSubItems is a friend of TListItem, so from here it can reach
    // the row's private Changed().
    void Changed() override;

private:
    // The row owns this list through a unique_ptr, so the pointer back is borrowed and must not be
    // deleted here.
    TListItem *FItem;
    std::vector<int> FImages;
};

// One row: its caption, sub-items, images and flags. It finds its list view through the TListItems
// that owns it, and keeps neither its own position nor the focus as a field.
class TListItem : public TPersistent {
public:
    explicit TListItem(TListItems *owner);
    ~TListItem() override;
    String GetCaption() const { return FCaption; }
    void SetCaption(const String &v);
    // Hands out the row's own list, not a copy, so edits through the pointer change the row. The
    // pointer is good as long as the row lives.
    TStrings *GetSubItems() const { return FSubItems.get(); }
    // Fills the existing list from v instead of swapping the object, so a pointer taken earlier
    // from GetSubItems stays valid and v remains the caller's.
    void SetSubItems(TStrings *v) { FSubItems->Assign(v); }
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    int GetStateIndex() const { return FStateIndex; }
    void SetStateIndex(int v);
    int GetSubItemImages(int i) const { return FSubItems->ImageOf(i); }
    void SetSubItemImages(int i, int image) { FSubItems->SetImageOf(i, image); }
    void *GetData() const { return FData; }
    // The pointer is stored untyped and handed back as it was. The row cannot know what it points
    // to, so its lifetime is the caller's business.
    void SetData(void *v) { FData = v; }
    bool GetSelected() const { return FSelected; }
    void SetSelected(bool v);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool v);
    // The row has no focus flag. TListView keeps a single FFocused pointer, so two rows can't
    // claim the focus at once.
    bool GetFocused() const;
    void SetFocused(bool v);
    // Unlike a column, a row stores no index, so nothing has to be renumbered when rows are
    // inserted, deleted or sorted. Don't assume the call is as cheap as reading a field.
    int GetIndex() const;
    TListView *GetListView() const;
    VCL_PROPERTY(TListItem, String, Caption);
    VCL_PROPERTY(TListItem, TStrings *, SubItems);
    VCL_PROPERTY(TListItem, int, ImageIndex);
    VCL_PROPERTY(TListItem, int, StateIndex);
    VCL_INDEXED(TListItem, int, int, SubItemImages);
    VCL_PROPERTY(TListItem, void *, Data);
    VCL_PROPERTY(TListItem, bool, Selected);
    VCL_PROPERTY(TListItem, bool, Checked);
    VCL_PROPERTY(TListItem, bool, Focused);
    VCL_READONLY(TListItem, int, Index);
    VCL_READONLY(TListItem, TListView *, ListView);
    void Delete();
    void MakeVisible(bool partialOK = false);
    void Update();

private:
    friend class TListView;
    friend class TListItems;
    friend class TSubItems;
    TListItems *FOwner;
    String FCaption;
    std::unique_ptr<TSubItems> FSubItems;
    int FImageIndex = -1;
    int FStateIndex = -1;
    void *FData = nullptr;
    bool FSelected = false;
    bool FChecked = false;
    void Changed();
};

// The rows in order, as bare pointers. TListView and TListItem are friends, so the order in FItems
// can also be changed from there, not just through the methods here.
class TListItems : public TPersistent {
public:
    explicit TListItems(TListView *owner) : FOwner(owner) {}
    ~TListItems() override;
    TListItem *Add();
    // The default of -1 can't be a real position, so it stands for no position given.
    TListItem *AddItem(TListItem *item, int index = -1);
    TListItem *Insert(int index);
    void Delete(int index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    int IndexOf(const TListItem *item) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TListItem *GetItem(int i) const;
    VCL_READONLY(TListItems, int, Count);
    VCL_INDEXED_READONLY(TListItems, int, TListItem *, Item);
    TListItem *operator[](int i) const { return GetItem(i); }
    TListView *GetOwner() const { return FOwner; }

private:
    friend class TListView;
    friend class TListItem;
    TListView *FOwner;
    std::vector<TListItem *> FItems;
    // A count and not a flag, so that update pairs can nest: two begins and one end leave 1, not
    // 0.
    int FUpdateCount = 0;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TSortType { stNone, stData, stText, stBoth };
enum TItemChange { ctText, ctImage, ctState };
// These are members of a set, so several can hold for one row, such as cdsSelected together with
// cdsFocused.
enum TCustomDrawStateFlag { cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot };
using TCustomDrawState = TSet<TCustomDrawStateFlag>;

using TLVSelectItemEvent = std::function<void(TObject *Sender, TListItem *Item, bool Selected)>;
using TLVColumnClickEvent = std::function<void(TObject *Sender, TListColumn *Column)>;
using TLVCompareEvent =
    std::function<void(TObject *Sender, TListItem *Item1, TListItem *Item2, int Data, int &Compare)>;
using TLVChangeEvent = std::function<void(TObject *Sender, TListItem *Item, TItemChange Change)>;
using TLVDeletedEvent = std::function<void(TObject *Sender, TListItem *Item)>;
using TLVCustomDrawItemEvent =
    std::function<void(TObject *Sender, TListItem *Item, TCustomDrawState State, bool &DefaultDraw)>;

// A report-style list. Selecting an item, from code or by the user, fires OnSelectItem
// for the item that loses the selection and then for the one that gains it.
class TListView : public TWinControl {
public:
    explicit TListView(TComponent *AOwner);
    ~TListView() override;
    // The view keeps ownership of both collections. Callers get a plain pointer and must not
    // delete it.
    TListColumns *GetColumns() const { return FColumns.get(); }
    TListItems *GetItems() const { return FItems.get(); }
    TListItem *GetSelected() const;
    void SetSelected(TListItem *item);
    int GetItemIndex() const;
    void SetItemIndex(int v);
    TListItem *GetItemFocused() const { return FFocused; }
    void SetItemFocused(TListItem *item);
    int GetSelCount() const;
    TViewStyle GetViewStyle() const { return FViewStyle; }
    // Records the style without touching the widget. ReadOnly, HideSelection and LargeImages are
    // plain stores too.
    void SetViewStyle(TViewStyle v) { FViewStyle = v; }
    bool GetRowSelect() const { return FRowSelect; }
    void SetRowSelect(bool v);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    bool GetCheckboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool v);
    bool GetGridLines() const { return FGridLines; }
    void SetGridLines(bool v);
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v) { FHideSelection = v; }
    bool GetShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool v);
    TSortType GetSortType() const { return FSortType; }
    void SetSortType(TSortType v);
    TImageList *GetSmallImages() const { return FSmallImages; }
    void SetSmallImages(TImageList *v);
    TImageList *GetStateImages() const { return FStateImages; }
    void SetStateImages(TImageList *v);
    TImageList *GetLargeImages() const { return FLargeImages; }
    void SetLargeImages(TImageList *v) { FLargeImages = v; }
    TListItem *GetTopItem() const;
    VCL_READONLY(TListView, TListColumns *, Columns);
    VCL_READONLY(TListView, TListItems *, Items);
    VCL_PROPERTY(TListView, TListItem *, Selected);
    VCL_PROPERTY(TListView, int, ItemIndex);
    VCL_PROPERTY(TListView, TListItem *, ItemFocused);
    VCL_READONLY(TListView, int, SelCount);
    VCL_PROPERTY(TListView, TViewStyle, ViewStyle);
    VCL_PROPERTY(TListView, bool, RowSelect);
    VCL_PROPERTY(TListView, bool, ReadOnly);
    VCL_PROPERTY(TListView, bool, MultiSelect);
    VCL_PROPERTY(TListView, bool, Checkboxes);
    VCL_PROPERTY(TListView, bool, GridLines);
    VCL_PROPERTY(TListView, bool, HideSelection);
    VCL_PROPERTY(TListView, bool, ShowColumnHeaders);
    VCL_PROPERTY(TListView, TSortType, SortType);
    VCL_PROPERTY(TListView, TImageList *, SmallImages);
    VCL_PROPERTY(TListView, TImageList *, StateImages);
    VCL_PROPERTY(TListView, TImageList *, LargeImages);
    VCL_READONLY(TListView, TListItem *, TopItem);

    // Sorts by OnCompare when assigned, else by caption.
    bool AlphaSort();
    // The data value has the type of the comparer's third parameter. One function can therefore
    // serve several columns, for example by taking the column number there.
    bool CustomSort(std::function<int(TListItem *, TListItem *, NativeInt)> compare, NativeInt data);
    void ClearSelection();
    void SelectAll();
    TListItem *FindCaption(int start, const String &value, bool partial, bool inclusive, bool wrap) const;
    TListItem *FindData(int start, void *value, bool inclusive, bool wrap) const;
    TListItem *GetItemAt(int x, int y) const;
    // The rectangle a row takes in the list's coordinates; empty when it is not shown.
    TRect ItemRect(TListItem *item) const;
    // A menu opened by key opens at the focused row (else the selected one).
    TPoint KeyPopupPoint() const override;
    // Empties the rows; the call goes to the item collection, not to the columns.
    void Clear() { FItems->Clear(); }
    // The canvas OnCustomDrawItem sets the item's font and brush colours on.
    TCanvas *GetCanvas() const { return FCanvas.get(); }
    VCL_READONLY(TListView, TCanvas *, Canvas);

    // The events are std::function members that start out empty. Calling an empty one throws
    // std::bad_function_call, so test it before the call.
    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;
    // The handler answers through the Compare reference, not through a return value. DefaultDraw
    // in OnCustomDrawItem works the same way, so both need a starting value before the call.
    TLVCompareEvent OnCompare;
    TLVChangeEvent OnChange;
    TLVDeletedEvent OnDeletion;
    TLVCustomDrawItemEvent OnCustomDrawItem;

    // Binding and item entry points.
    void UserSelectionChanged(const std::vector<TListItem *> &selected);
    void UserChecked(TListItem *item, bool checked);
    void UserColumnClicked(int column);
    void UserFocused(TListItem *item);
    void ItemChanged(TListItem *item, TItemChange change);
    void ItemSelectedChanged(TListItem *item, bool selected);
    void ItemAdded(TListItem *item);
    // The index travels with the row because a row already taken out of FItems can no longer be
    // looked up by position.
    void ItemRemoved(TListItem *item, int index);
    void ItemsCleared();
    void ColumnsChanged();
    void EndItemsUpdate();
    void MakeItemVisible(TListItem *item);
    void Resort();

protected:
    // RealizeWidgets calls this while FWidget is null. It then pushes name, bounds, font, colour
    // and the other common state, and calls WidgetCreated after that, so state particular to the
    // list can build on it.
    QWidget *CreateWidget() override;
    void WidgetCreated() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    // Members are destroyed in reverse order after the destructor body: canvas, rows, columns. The
    // widget outlives them, as ~TControl destroys it later still.
    std::unique_ptr<TListColumns> FColumns;
    std::unique_ptr<TListItems> FItems;
    std::unique_ptr<TCanvas> FCanvas;
    // Points into FItems without owning the row, so it has to be cleared or moved before that row
    // is deleted.
    TListItem *FFocused = nullptr;
    TViewStyle FViewStyle = vsIcon;
    bool FRowSelect = false;
    bool FReadOnly = false;
    bool FMultiSelect = false;
    bool FCheckboxes = false;
    bool FGridLines = false;
    bool FHideSelection = true;
    bool FShowColumnHeaders = true;
    TSortType FSortType = stNone;
    // The three image lists are borrowed components that can be freed before the view.
    // Notification is the hook through which such a pointer can be dropped.
    TImageList *FSmallImages = nullptr;
    TImageList *FStateImages = nullptr;
    TImageList *FLargeImages = nullptr;
    bool FSorting = false;
    void PushAll();
    void PushItem(TListItem *item);
    void PushItemSelection(TListItem *item);
    void PushOrder();
    void PushColumns();
    void PushOptions();
    int CompareItems(TListItem *a, TListItem *b);
    friend class TListItem;
    friend class TListItems;
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TPositionToolTip { ptNone, ptTop, ptLeft, ptBottom, ptRight };

// Position set from code fires OnChange when it changes, as the user's moves do.
class TTrackBar : public TWinControl {
public:
    // The range starts at 0 to 10 with the position at 0, set by the field initialisers below.
    explicit TTrackBar(TComponent *AOwner);
    int GetMin() const { return FMin; }
    void SetMin(int v);
    int GetMax() const { return FMax; }
    void SetMax(int v);
    int GetPosition() const { return FPosition; }
    void SetPosition(int v);
    int GetFrequency() const { return FFrequency; }
    void SetFrequency(int v);
    int GetPageSize() const { return FPageSize; }
    void SetPageSize(int v);
    int GetLineSize() const { return FLineSize; }
    void SetLineSize(int v);
    TTrackBarOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation v);
    TTickStyle GetTickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle v);
    TTickMark GetTickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark v);
    TPositionToolTip GetPositionToolTip() const { return FPositionToolTip; }
    // Stores the choice and nothing else, unlike the tick settings above, which have setters of
    // their own.
    void SetPositionToolTip(TPositionToolTip v) { FPositionToolTip = v; }
    VCL_PROPERTY(TTrackBar, int, Min);
    VCL_PROPERTY(TTrackBar, int, Max);
    VCL_PROPERTY(TTrackBar, int, Position);
    VCL_PROPERTY(TTrackBar, int, Frequency);
    VCL_PROPERTY(TTrackBar, int, PageSize);
    VCL_PROPERTY(TTrackBar, int, LineSize);
    VCL_PROPERTY(TTrackBar, TTrackBarOrientation, Orientation);
    VCL_PROPERTY(TTrackBar, TTickStyle, TickStyle);
    VCL_PROPERTY(TTrackBar, TTickMark, TickMarks);
    VCL_PROPERTY(TTrackBar, TPositionToolTip, PositionToolTip);
    TNotifyEvent OnChange;
    void UserMoved(int position);

protected:
    QWidget *CreateWidget() override;
    void WidgetCreated() override;

private:
    // The defaults fit together: over a range of 10, a line step of 1 takes ten moves from end to
    // end and a page step of 2 takes five. FPosition starts at FMin, so the first state is within
    // the range.
    int FMin = 0, FMax = 10, FPosition = 0;
    int FFrequency = 1, FPageSize = 2, FLineSize = 1;
    TTrackBarOrientation FOrientation = trHorizontal;
    TTickStyle FTickStyle = tsAuto;
    TTickMark FTickMarks = tmBottomRight;
    TPositionToolTip FPositionToolTip = ptNone;
    void PushRange();
    void Changed();
};

// Shows a position in a range and has no change event. It refuses the Tab stop, yet it is a
// TWinControl, so TWinControl::TabOrderedChildren still counts it when it forms the rows of the
// tab order.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent *AOwner);
    int GetMin() const { return FMin; }
    void SetMin(int v);
    int GetMax() const { return FMax; }
    void SetMax(int v);
    int GetPosition() const { return FPosition; }
    void SetPosition(int v);
    int GetStep() const { return FStep; }
    // Affects the next StepIt; the position shown does not move now.
    void SetStep(int v) { FStep = v; }
    VCL_PROPERTY(TProgressBar, int, Min);
    VCL_PROPERTY(TProgressBar, int, Max);
    VCL_PROPERTY(TProgressBar, int, Position);
    VCL_PROPERTY(TProgressBar, int, Step);
    // With the default step of 10 and range of 0 to 100, ten calls take the bar from 0 to its end.
    // The sum goes through SetPosition, like a position set directly.
    void StepIt() { SetPosition(FPosition + FStep); }
    // Leaves FStep alone. A negative delta moves the bar back.
    void StepBy(int delta) { SetPosition(FPosition + delta); }
    // It shows how far something went: no Tab stop, never the first focus.
    bool IsTabStop() const override { return false; }
    bool IsInert() const override { return true; }

protected:
    QWidget *CreateWidget() override;
    void WidgetCreated() override;

private:
    // FMin and FPosition start equal, so a new bar is empty.
    int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
    void PushRange();
};
