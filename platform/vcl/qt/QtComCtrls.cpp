// Binding of list views, track bars and progress bars.
#include "platform/vcl/qt/QtCommon.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vclqt {

namespace {
// Mirrors the class layer's list views, track bars and progress bars in Qt widgets, and reports
// what the user does there back to the controls. The controls hold the state: the push functions
// read it and write it into the widget, while signal handlers carry selections, checks, focus and
// slider moves the other way. Each tree row stores a pointer to its item under this role in column
// 0, which ties the two sides together. Pushes block the widget's signals, so that a value just
// written does not come back as a user's action.
constexpr int kItemRole = Qt::UserRole + 1;

class ListWidget : public Vcl<QTreeWidget> {
public:
    explicit ListWidget(TListView *view) : Vcl<QTreeWidget>(view, nullptr) {}
    TListView *View() const { return dynamic_cast<TListView *>(Control); }
    // True while a push function is writing to the tree. The selection, check and focus handlers
    // test it and leave such changes unreported.
    bool Pushing = false;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Before the base class: that one runs the key handlers and then moves the current row,
        // and the stale current row must be gone by then.
        ChooseFirstRowOnKey(this, e);
        Vcl<QTreeWidget>::keyPressEvent(e);
    }
    // The style marks only a current row, which an empty list lacks and a
    // selected one hides: the list shows its focus on its edge.
    void paintEvent(QPaintEvent *e) override
    {
        QTreeWidget::paintEvent(e);
        // A scroll area's paint event belongs to its viewport, so the mark has to be drawn there
        // rather than on the widget itself.
        PaintFocusMark(this, 0, viewport());
    }
};

TListItem *ItemOf(QTreeWidgetItem *qi)
{
    // The row only refers to the item and does not own it. A null row gives a null item, so
    // callers can pass on what Qt returned without a test of their own.
    return qi ? static_cast<TListItem *>(qi->data(0, kItemRole).value<void *>()) : nullptr;
}

QIcon IconFor(TImageList *list, int index, TImageList *state = nullptr, int stateIndex = -1)
{
    const TPixelBuffer *a = state ? state->Image(stateIndex) : nullptr;
    const TPixelBuffer *b = list ? list->Image(index) : nullptr;
    if (!a && !b)
        return QIcon();
    if (a && b) {
        // State picture on the left, image on the right, both aligned to the top: a 16x16 state
        // beside a 32x32 image makes a 48x32 icon, transparent below the state.
        QImage img(a->Width + b->Width, std::max(a->Height, b->Height), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.drawImage(0, 0, ToQImage(*a));
        p.drawImage(a->Width, 0, ToQImage(*b));
        p.end();
        return QIcon(QPixmap::fromImage(img));
    }
    return QIcon(QPixmap::fromImage(ToQImage(a ? *a : *b)));
}

// The icon of a picture of an image list (beside a state picture), made the
// first time it is shown and kept with the picture: rows pushed again and
// again show the same icon, and Qt draws it from the pixmaps it made of it
// once instead of filing new ones in its pixmap cache on every push.
QIcon IconOf(TImageList *list, int index, TImageList *state = nullptr, int stateIndex = -1)
{
    const bool image = list && list->Image(index);
    const bool stateImage = state && state->Image(stateIndex);
    if (!image && !stateImage)
        return QIcon();
    // The icon is kept with the image where there is one, else with the state picture that stands
    // alone.
    TImageList *holder = image ? list : state;
    const int at = image ? index : stateIndex;
    // The name tells apart the icons kept with one picture. With a state list of stamp 7 and state
    // index 3 it is "icon beside 7:3", so the same image beside another state gets an entry of its
    // own.
    const std::string name = image && stateImage
                                 ? "icon beside " + std::to_string(state->Stamp()) + ":" + std::to_string(stateIndex)
                                 : "icon";
    // The memo has lost its type and is cast back unchecked: nothing but a QIcon may be kept under
    // these names.
    if (std::shared_ptr<const void> kept = holder->Memo(at, name))
        return *std::static_pointer_cast<const QIcon>(kept);
    auto icon =
        std::make_shared<const QIcon>(IconFor(image ? list : nullptr, index, stateImage ? state : nullptr, stateIndex));
    holder->SetMemo(at, name, icon);
    return *icon;
}

// A fresh row has no texts or icons yet: the empty ones are left unset.
void FillItem(TListView *view, QTreeWidgetItem *qi, TListItem *item, bool fresh)
{
    const auto text = [&](int c, const QString &t) {
        if (!fresh || !t.isEmpty())
            qi->setText(c, t);
    };
    const auto icon = [&](int c, const QIcon &i) {
        if (!fresh || !i.isNull())
            qi->setIcon(c, i);
    };
    qi->setData(0, kItemRole, QVariant::fromValue(static_cast<void *>(item)));
    text(0, Q(item->GetCaption()));
    icon(0, IconOf(view->GetSmallImages(), item->GetImageIndex(), view->GetStateImages(), item->GetStateIndex()));
    TStrings *subs = item->GetSubItems();
    // Covers the wider of header and item. With 3 columns and 1 subitem the loop fills cell 1 and
    // empties cell 2, which clears what a removed subitem left in a reused row; with 4 subitems it
    // runs up to cell 4.
    int columns = std::max(view->GetColumns()->GetCount(), subs->GetCount() + 1);
    for (int c = 1; c < columns; ++c) {
        int s = c - 1;
        text(c, s < subs->GetCount() ? Q(subs->Get(s)) : QString());
        icon(c, s < subs->GetCount() ? IconOf(view->GetSmallImages(), item->GetSubItemImages(s)) : QIcon());
    }
    // An unchecked state still draws a box. To take the box away from a reused row, the role
    // itself is cleared with an empty QVariant.
    if (view->GetCheckboxes())
        qi->setCheckState(0, item->GetChecked() ? Qt::Checked : Qt::Unchecked);
    else if (!fresh)
        qi->setData(0, Qt::CheckStateRole, QVariant());
    // The handler runs as the row is filled, not as it is painted. The canvas starts with the
    // list's own font and colour, and what the handler leaves there is copied to each cell, so an
    // untouched canvas gives the list's normal look. If the handler throws, Guard reports it and
    // the canvas is copied as it then stands.
    if (view->OnCustomDrawItem && view->EventsLive()) {
        TCanvas *canvas = view->GetCanvas();
        canvas->GetFont()->Assign(view->EffectiveFont());
        canvas->GetBrush()->SetColor(view->EffectiveColor());
        bool def = true;
        TCustomDrawState st;
        if (item->GetSelected())
            st << cdsSelected;
        Guard([&] { view->OnCustomDrawItem(view, item, st, def); });
        for (int c = 0; c < columns; ++c) {
            qi->setForeground(c, ToQColor(canvas->GetFont()->GetColor()));
            qi->setBackground(c, ToQColor(canvas->GetBrush()->GetColor()));
            qi->setFont(c, ToQFont(canvas->GetFont()));
        }
    }
}

QTreeWidgetItem *Find(QTreeWidget *w, TListItem *item)
{
    // The rows mirror the items in order, unless the items are changing
    // inside an update: then look for it.
    const int index = item->GetListView()->GetItems()->IndexOf(item);
    // The position alone is not trusted: the row must also carry this very item, else the search
    // below decides.
    if (index >= 0 && index < w->topLevelItemCount() && ItemOf(w->topLevelItem(index)) == item)
        return w->topLevelItem(index);
    for (int i = 0; i < w->topLevelItemCount(); ++i)
        if (ItemOf(w->topLevelItem(i)) == item)
            return w->topLevelItem(i);
    return nullptr;
}
} // namespace

void ChooseFirstRowOnKey(QAbstractItemView *view, const QKeyEvent *e)
{
    static const int kMoves[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
    // Keys of the numeric pad carry KeypadModifier and count as plain ones. With Shift, Ctrl or
    // Alt held the key is left to Qt's own handling.
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        std::find(std::begin(kMoves), std::end(kMoves), e->key()) == std::end(kMoves))
        return;
    QItemSelectionModel *selection = view->selectionModel();
    if (!selection || selection->hasSelection() || !view->model() || view->model()->rowCount(view->rootIndex()) == 0)
        return;
    // Quietly: the row was never chosen, so nothing is let go of.
    const QSignalBlocker quiet(view);
    // With no current row, Qt's next move lands on the first one: if row 4 was current but not
    // selected, Down goes to row 0 instead of row 5. NoUpdate leaves the selection alone, and the
    // blocker keeps UserFocused from hearing of a null item.
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

QWidget *NewListView(TListView *view)
{
    auto *w = new ListWidget(view);
    w->GenericClick = true;
    w->setRootIsDecorated(false);
    w->setItemsExpandable(false);
    // Lets Qt measure one row and use its height for the rest, which is quicker on long lists but
    // requires rows of equal height.
    w->setUniformRowHeights(true);
    w->setColumnCount(1);
    QObject::connect(w, &QTreeWidget::itemSelectionChanged, [w] {
        TListView *v = w->View();
        if (!v || w->Pushing)
            return;
        // The control gets the complete new selection, not the difference from the last one.
        std::vector<TListItem *> sel;
        for (QTreeWidgetItem *qi : w->selectedItems())
            if (TListItem *i = ItemOf(qi))
                sel.push_back(i);
        Guard([&] { v->UserSelectionChanged(sel); });
    });
    QObject::connect(w, &QTreeWidget::itemChanged, [w](QTreeWidgetItem *qi, int column) {
        TListView *v = w->View();
        // itemChanged also fires for texts, icons and colours; only column 0 of a list with check
        // boxes can hold a user's check.
        if (!v || w->Pushing || column != 0 || !v->GetCheckboxes())
            return;
        if (TListItem *i = ItemOf(qi))
            Guard([&] { v->UserChecked(i, qi->checkState(0) == Qt::Checked); });
    });
    QObject::connect(w, &QTreeWidget::currentItemChanged, [w](QTreeWidgetItem *qi, QTreeWidgetItem *) {
        TListView *v = w->View();
        if (v && !w->Pushing)
            v->UserFocused(ItemOf(qi));
    });
    // The header is an object of its own, which a blocker on the tree does not silence. The
    // section is the logical index, so it still names the same column after the header's sections
    // are dragged into another order.
    QObject::connect(w->header(), &QHeaderView::sectionClicked, [w](int section) {
        if (TListView *v = w->View())
            Guard([&] { v->UserColumnClicked(section); });
    });
    return w;
}

void ListViewPushOptions(TListView *view)
{
    // Without a widget the cast gives null and there is nothing to write to; the other list view
    // functions below rely on the same test.
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    if (!w)
        return;
    w->setHeaderHidden(!view->GetShowColumnHeaders());
    w->setSelectionMode(view->GetMultiSelect() ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
    // Rows are selected whole in either setting; RowSelect decides only whether the focus mark
    // spans the columns.
    w->setSelectionBehavior(QAbstractItemView::SelectRows);
    w->setAllColumnsShowFocus(view->GetRowSelect());
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ListViewPushColumns(TListView *view)
{
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    if (!w)
        return;
    TListColumns *cols = view->GetColumns();
    // One column remains even when the control defines none, since the item's caption is shown in
    // column 0.
    w->setColumnCount(std::max(1, cols->GetCount()));
    QStringList labels;
    for (int i = 0; i < cols->GetCount(); ++i)
        labels << Q(cols->GetItems(i)->GetCaption());
    // Before the widths: sectionSizeHint measures the header text, so the new labels must be in
    // place.
    w->setHeaderLabels(labels);
    for (int i = 0; i < cols->GetCount(); ++i) {
        TListColumn *c = cols->GetItems(i);
        w->setColumnWidth(i, c->GetWidth() == ColumnHeaderWidth ? w->header()->sectionSizeHint(i) : c->GetWidth());
        Qt::Alignment a = c->GetAlignment() == taCenter         ? Qt::AlignHCenter
                          : c->GetAlignment() == taRightJustify ? Qt::AlignRight
                                                                : Qt::AlignLeft;
        w->headerItem()->setTextAlignment(i, a | Qt::AlignVCenter);
    }
}

void ListViewPushAll(TListView *view)
{
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    if (!w)
        return;
    w->Pushing = true;
    {
        QSignalBlocker block(w);
        // Deletes the old rows, so a QTreeWidgetItem pointer obtained before this call must not be
        // used after it.
        w->clear();
        ListViewPushOptions(view);
        // Rows are filled before they join the tree and join it at once:
        // the view hears of one insertion instead of one per row and cell.
        TListItems *items = view->GetItems();
        QList<QTreeWidgetItem *> rows;
        rows.reserve(items->GetCount());
        for (int i = 0; i < items->GetCount(); ++i) {
            auto *qi = new QTreeWidgetItem;
            FillItem(view, qi, items->GetItem(i), true);
            rows.append(qi);
        }
        // The tree takes ownership of the rows here.
        w->addTopLevelItems(rows);
        // Only now, because a row's selection is kept by the view it belongs to; setSelected on a
        // row outside a tree has no effect.
        for (int i = 0; i < items->GetCount(); ++i)
            if (items->GetItem(i)->GetSelected())
                rows[i]->setSelected(true);
    }
    w->Pushing = false;
    w->viewport()->update();
}

void ListViewPushItem(TListView *view, TListItem *item)
{
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    if (!w)
        return;
    QTreeWidgetItem *qi = Find(w, item);
    // An item without a row means that the tree is out of step with the list, so the whole list is
    // built again, this item included.
    if (!qi) {
        ListViewPushAll(view);
        return;
    }
    w->Pushing = true;
    {
        QSignalBlocker block(w);
        FillItem(view, qi, item, false);
    }
    w->Pushing = false;
}

void ListViewPushSelection(TListView *view, TListItem *item)
{
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    if (!w)
        return;
    QTreeWidgetItem *qi = Find(w, item);
    if (!qi)
        return;
    w->Pushing = true;
    {
        QSignalBlocker block(w);
        qi->setSelected(item->GetSelected());
        // NoUpdate moves the current row without touching the selection. With rows 1 and 3
        // selected, pushing row 3 must not deselect row 1.
        if (item->GetSelected())
            w->setCurrentItem(qi, 0, QItemSelectionModel::NoUpdate);
    }
    w->Pushing = false;
    w->viewport()->update();
}

void ListViewPushOrder(TListView *view)
{
    // Nothing is sorted here: the rows are made again in the order the items now have.
    ListViewPushAll(view);
}

void ListViewMakeVisible(TListView *view, TListItem *item)
{
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    if (QTreeWidgetItem *qi = w ? Find(w, item) : nullptr)
        w->scrollToItem(qi);
}

TListItem *ListViewItemAt(const TListView *view, int x, int y)
{
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    // The point counts from the widget's corner, header included, while itemAt expects viewport
    // coordinates. With a header 24 high and no frame, y = 30 becomes 6. Below the last row the
    // result is null.
    return w ? ItemOf(w->itemAt(w->viewport()->mapFrom(w, QPoint(x, y)))) : nullptr;
}

TRect ListViewItemRect(const TListView *view, TListItem *item)
{
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    QTreeWidgetItem *qi = w ? Find(w, item) : nullptr;
    if (!qi)
        return TRect{};
    const QRect r = w->visualItemRect(qi);
    if (r.isEmpty())
        return TRect{};
    // The reverse of the mapping in ListViewItemAt: the rectangle is returned in the widget's
    // coordinates, header included. An item without a visible rectangle gives an empty one.
    const QPoint at = w->viewport()->mapTo(w, r.topLeft());
    return Bounds(at.x(), at.y(), r.width(), r.height());
}

TListItem *ListViewTopItem(const TListView *view)
{
    auto *w = dynamic_cast<ListWidget *>(view->ExistingWidget());
    // A point just inside the viewport, which begins below the header, so no mapping is needed. An
    // empty list gives null.
    return w ? ItemOf(w->itemAt(QPoint(1, 1))) : nullptr;
}

// ---- track bar ----

QWidget *NewTrackBar(TTrackBar *bar)
{
    auto *w = new Vcl<QSlider>(bar, Qt::Horizontal);
    // Letting go of the mouse on the slider is then not reported as a Click.
    w->GenericClick = false;
    QObject::connect(w, &QSlider::valueChanged, [w](int v) {
        auto *b = dynamic_cast<TTrackBar *>(w->Control);
        if (!b)
            return;
        Guard([&] { b->UserMoved(v); });
        // The tip appears only while the handle is dragged, not when keys or the wheel change the
        // value.
        if (b->GetPositionToolTip() != ptNone && w->isSliderDown())
            QToolTip::showText(w->mapToGlobal(QPoint(w->width() / 2, 0)), QString::number(v), w);
    });
    return w;
}

void PushTrackBar(TTrackBar *bar)
{
    auto *w = static_cast<QSlider *>(bar->ExistingWidget());
    if (!w)
        return;
    // Changing the range can move the old value and emit valueChanged, which would reach the
    // control as UserMoved.
    QSignalBlocker block(w);
    w->setOrientation(bar->GetOrientation() == trVertical ? Qt::Vertical : Qt::Horizontal);
    // Range before value, as setValue clamps to the current range: in a new slider's 0 to 99, a
    // position of 150 would be stored as 99.
    w->setRange(bar->GetMin(), bar->GetMax());
    w->setValue(bar->GetPosition());
    w->setPageStep(bar->GetPageSize());
    w->setSingleStep(bar->GetLineSize());
    w->setTickInterval(bar->GetFrequency());
    // A tick style of none wins over the tick marks. For a vertical bar Qt reads above as left and
    // below as right, so one mapping serves both orientations.
    w->setTickPosition(bar->GetTickStyle() == tsNone      ? QSlider::NoTicks
                       : bar->GetTickMarks() == tmBoth    ? QSlider::TicksBothSides
                       : bar->GetTickMarks() == tmTopLeft ? QSlider::TicksAbove
                                                          : QSlider::TicksBelow);
}

QWidget *NewProgressBar(TProgressBar *bar)
{
    auto *w = new Vcl<QProgressBar>(bar);
    w->setTextVisible(false);
    return w;
}

void PushProgressBar(TProgressBar *bar)
{
    auto *w = static_cast<QProgressBar *>(bar->ExistingWidget());
    if (!w)
        return;
    // Range before value: QProgressBar ignores a value outside its range, so a position of 150
    // would be lost against the initial 0 to 100. When both ends are 0, Qt shows a busy indicator
    // instead of a share.
    w->setRange(bar->GetMin(), bar->GetMax());
    w->setValue(bar->GetPosition());
}

} // namespace vclqt
