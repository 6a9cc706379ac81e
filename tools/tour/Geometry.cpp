#include "tools/tour/Geometry.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tools/tour/Looks.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace qntour {

namespace {

QString Q(const String &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool Empty(const TRect &r)
{
    return r.Width() <= 0 || r.Height() <= 0;
}

bool Inside(const TRect &inner, const TRect &outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

bool Intersect(const TRect &a, const TRect &b)
{
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

TRect Common(const TRect &a, const TRect &b)
{
    return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
}

TRect Offset(const TRect &r, int dx, int dy)
{
    return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

QRect ToQ(const TRect &r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

TRect FromQ(const QRect &r)
{
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

// What the control shows, in its parent's coordinates: a transparent
// label only its text, an image only its picture (as far as the control
// shows it), anything else its whole rectangle.
TRect Extent(const TControl *c)
{
    const TRect bounds = c->BoundsRect;
    if (const auto *label = dynamic_cast<const TLabel *>(c); label && label->Transparent) {
        QString text = Q(label->DisplayText());
        text.remove(QLatin1Char('\r'));
        if (text.isEmpty() || !label->Widget())
            return TRect{};
        Qt::Alignment align = label->Alignment == taCenter         ? Qt::AlignHCenter
                              : label->Alignment == taRightJustify ? Qt::AlignRight
                                                                   : Qt::AlignLeft;
        align |= label->Layout == tlCenter   ? Qt::AlignVCenter
                 : label->Layout == tlBottom ? Qt::AlignBottom
                                             : Qt::AlignTop;
        const int flags = static_cast<int>(align) | (label->WordWrap ? Qt::TextWordWrap : 0);
        const QRect drawn = QFontMetrics(label->Widget()->font())
                                .boundingRect(QRect(0, 0, bounds.Width(), bounds.Height()), flags, text);
        return Common(Offset(FromQ(drawn), bounds.Left, bounds.Top), bounds);
    }
    if (const auto *image = dynamic_cast<const TImage *>(c)) {
        const TRect picture = image->DestRect();
        if (Empty(picture))
            return TRect{};
        return Common(Offset(picture, bounds.Left, bounds.Top), bounds);
    }
    return bounds;
}

// A picture that fills its parent is the parent's own background.
bool IsBackground(const TControl *c)
{
    return dynamic_cast<const TImage *>(c) && c->GetParent() && Inside(c->GetParent()->ClientRect, Extent(c));
}

// What a sibling may lie wholly inside of: a picture or bevel drawn under
// it, a group box framing it.
bool Holds(const TControl *c)
{
    return dynamic_cast<const TImage *>(c) || dynamic_cast<const TBevel *>(c) || dynamic_cast<const TGroupBox *>(c);
}

// A picture or a label: what a drawing of pictures and their names is made of.
bool Drawn(const TControl *c)
{
    return dynamic_cast<const TImage *>(c) || dynamic_cast<const TLabel *>(c);
}

// Whether the control shows something at (x, y) of its parent: a label its
// text, a picture a pixel that is not see-through.
bool ShowsAt(const TControl *c, int x, int y)
{
    const auto *image = dynamic_cast<const TImage *>(c);
    if (!image)
        return true;
    const TGraphic *graphic = image->Picture->Graphic;
    if (!graphic)
        return false;
    const TPixelBuffer &pixels = graphic->Pixels();
    const TRect dest = Offset(image->DestRect(), c->Left, c->Top);
    if (pixels.Empty() || Empty(dest))
        return false;
    const int px = (x - dest.Left) * pixels.Width / dest.Width();
    const int py = (y - dest.Top) * pixels.Height / dest.Height();
    if (px < 0 || py < 0 || px >= pixels.Width || py >= pixels.Height)
        return false;
    // A pixel at least half covered.
    return (pixels.At(px, py) >> 24) >= 0x80;
}

// A panel with no edge, no caption and no fill of its own (its parent's
// background shows through it): only its controls show.
bool Plain(const TControl *c)
{
    const auto *panel = dynamic_cast<const TPanel *>(c);
    return panel && panel->BevelOuter == bvNone && panel->BevelInner == bvNone && panel->BorderStyle == bsNone &&
           panel->GetCaption().empty() && panel->ParentBackground && panel->GetParentColor();
}

// Room between a control and a frame line drawn around it.
constexpr int kClearance = 2;

// Where a parent's children may lie: a group box's inside its two-pixel
// groove, below its caption and clear of the groove; anything else's whole
// client area.
TRect Room(const TWinControl *parent)
{
    const TRect client = parent->ClientRect;
    const auto *box = dynamic_cast<const TGroupBox *>(parent);
    if (!box || !box->Widget())
        return client;
    const QFontMetrics fm(box->Widget()->font());
    const int groove = 2 + kClearance;
    const int top = box->GetCaption().empty() ? fm.height() / 2 - 1 + groove : fm.height();
    return TRect{groove, top, client.Right - groove, client.Bottom - groove};
}

struct Placed {
    TControl *control;
    TRect rect;         // in the layer's coordinates
    const TFrame *page; // the page of the layer it came from; null for the layer's own
};

// Whether two pictures or labels that share part of their rectangles show
// something on the same spot: the see-through parts of pictures do not count.
bool ShownTogether(const Placed &a, const Placed &b)
{
    const TRect common = Common(a.rect, b.rect);
    const TRect ea = Extent(a.control), eb = Extent(b.control);
    const int ax = a.rect.Left - ea.Left, ay = a.rect.Top - ea.Top;
    const int bx = b.rect.Left - eb.Left, by = b.rect.Top - eb.Top;
    for (int y = common.Top; y < common.Bottom; ++y)
        for (int x = common.Left; x < common.Right; ++x)
            if (ShowsAt(a.control, x - ax, y - ay) && ShowsAt(b.control, x - bx, y - by))
                return true;
    return false;
}

struct Layer {
    std::vector<Placed> controls;
    std::vector<std::pair<const TFrame *, TRect>> pages;
};

// The controls that share one layer: the children of a control, with the
// controls of the pages in it taken in as if they were its own.
void Collect(TWinControl *parent, int dx, int dy, const TFrame *page, const TWinControl *root,
             const std::set<const TControl *> &behind, Layer &out)
{
    for (int i = 0; i < parent->ControlCount; ++i) {
        TControl *c = parent->Controls[i];
        if (!Shown(c, root, behind))
            continue;
        if (auto *frame = dynamic_cast<TFrame *>(c)) {
            const TRect r = Offset(c->BoundsRect, dx, dy);
            if (!page)
                out.pages.emplace_back(frame, r);
            Collect(frame, r.Left, r.Top, page ? page : frame, root, behind, out);
            continue;
        }
        const TRect r = Offset(Extent(c), dx, dy);
        if (!Empty(r) && !IsBackground(c))
            out.controls.push_back({c, r, page});
    }
}

void CheckLayer(TWinControl *parent, const TWinControl *root, const std::set<const TControl *> &behind,
                const QRegion &outline, std::vector<Misplaced> &found)
{
    Layer layer;
    Collect(parent, 0, 0, nullptr, root, behind, layer);
    const auto &placed = layer.controls;
    // A skinned window's controls, its pages' too, stay off the edge of its
    // outline; a panel that draws nothing of its own may reach it.
    if (!outline.isEmpty())
        for (const Placed &p : placed)
            if (!Plain(p.control) && !QRegion(ToQ(p.rect)).subtracted(outline).isEmpty())
                found.push_back({PathOf(p.control), Fault::Outside, "", p.rect, FromQ(outline.boundingRect())});
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const Placed &a = placed[i], &b = placed[j];
            if (Intersect(a.rect, b.rect)) {
                if ((Holds(a.control) && Inside(b.rect, a.rect)) || (Holds(b.control) && Inside(a.rect, b.rect)))
                    continue;
                // Alternatives stacked in one place (the key fields of each
                // key number, a panel per mode): the front one shows.
                if (a.control->GetParent() == b.control->GetParent() && a.control->BoundsRect == b.control->BoundsRect)
                    continue;
                const bool pictures = Drawn(a.control) && Drawn(b.control);
                if (pictures && !ShownTogether(a, b))
                    continue;
                found.push_back({PathOf(b.control), pictures ? Fault::OverPicture : Fault::Overlaps, PathOf(a.control),
                                 b.rect, a.rect});
                continue;
            }
            // A control the window keeps over a page (a wizard's buttons)
            // takes the page's whole line.
            const Placed *own = !a.page ? &a : !b.page ? &b : nullptr;
            const Placed *onPage = own == &a ? &b : &a;
            if (!own || !onPage->page)
                continue;
            const bool overPage = std::any_of(layer.pages.begin(), layer.pages.end(), [&](const auto &p) {
                return p.first == onPage->page && Inside(own->rect, p.second);
            });
            if (overPage && std::max(own->rect.Top, onPage->rect.Top) < std::min(own->rect.Bottom, onPage->rect.Bottom))
                found.push_back(
                    {PathOf(onPage->control), Fault::OnLine, PathOf(own->control), onPage->rect, own->rect});
        }
}

// The part of a skinned window that its outline's edge leaves for controls.
QRegion InnerOutline(const TCustomForm *form)
{
    QRegion outline;
    for (const RECT &r : form->RegionRects())
        outline += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return outline.intersected(outline.translated(1, 0))
        .intersected(outline.translated(-1, 0))
        .intersected(outline.translated(0, 1))
        .intersected(outline.translated(0, -1));
}

// The first row of a skinned window's body, below its title band: down the
// middle of its background, the first row in the window's own colour. 0 when
// the background shows none.
int BandBottom(TCustomForm *form)
{
    auto *skinned = dynamic_cast<TFormBase *>(form);
    QWidget *widget = skinned ? skinned->ImgBackground->Widget() : nullptr;
    if (!widget)
        return 0;
    const QImage background = PointPicture(widget);
    const TColor own = ColorToRGB(form->Color);
    const QColor body(GetRValue(own), GetGValue(own), GetBValue(own));
    // The background's own pixels, as a JPEG keeps them: a step or two off.
    constexpr int kJpegNoise = 4;
    const int x = background.width() / 2;
    for (int y = 0; y < background.height(); ++y) {
        const QColor c = background.pixelColor(x, y);
        if (std::abs(c.red() - body.red()) <= kJpegNoise && std::abs(c.green() - body.green()) <= kJpegNoise &&
            std::abs(c.blue() - body.blue()) <= kJpegNoise)
            return y;
    }
    return 0;
}

void CheckBand(TCustomForm *form, const std::set<const TControl *> &behind, std::vector<Misplaced> &found)
{
    const int bottom = BandBottom(form);
    if (bottom <= 0)
        return;
    for (int i = 0; i < form->ControlCount; ++i) {
        TControl *c = form->Controls[i];
        if (!Shown(c, form, behind) || IsBackground(c))
            continue;
        const TRect r = dynamic_cast<TFrame *>(c) ? TRect(c->BoundsRect) : Extent(c);
        if (!Empty(r) && r.Top < bottom && r.Bottom > bottom)
            found.push_back({PathOf(c), Fault::AcrossBand, "", r, TRect{0, 0, form->ClientWidth, bottom}});
    }
}

// Group boxes of a skinned window whose frame lies inside its outline but
// with less than the room a frame line keeps from another between it and
// the window's border: the border runs along the box, or turns at a corner
// of the outline right beside it, and the window looks as if it cut the box.
void CheckBoxes(TCustomForm *form, const QRegion &inner, const std::set<const TControl *> &behind,
                std::vector<Misplaced> &found)
{
    QWidget *window = form->ExistingWidget();
    if (!window || inner.isEmpty())
        return;
    ForEachControl(form, [&](TControl *c) {
        QWidget *widget = c->ExistingWidget();
        if (!dynamic_cast<TGroupBox *>(c) || !widget || !Shown(c, form, behind))
            return;
        const QRect box(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const QRect clear = box.adjusted(-kClearance, -kClearance, kClearance, kClearance);
        if (QRegion(box).subtracted(inner).isEmpty() && !QRegion(clear).subtracted(inner).isEmpty())
            found.push_back({PathOf(c), Fault::BoxCut, "", FromQ(box), FromQ(inner.boundingRect())});
    });
}

} // namespace

std::vector<Misplaced> MisplacedControls(TWinControl *root, const TFrame *page)
{
    const std::set<const TControl *> behind = PagesBehind(page);
    std::vector<Misplaced> found;
    auto *form = dynamic_cast<TCustomForm *>(root);
    const QRegion inner = form && form->HasRegion() ? InnerOutline(form) : QRegion();
    CheckLayer(root, root, behind, inner, found);
    if (form) {
        CheckBand(form, behind, found);
        CheckBoxes(form, inner, behind, found);
    }
    ForEachControl(root, [&](TControl *c) {
        if (!Shown(c, root, behind))
            return;
        // An image button shows its whole picture.
        if (auto *button = dynamic_cast<TQnImage *>(c)) {
            const TRect picture = button->DestRect();
            if (!Empty(picture) && !Inside(picture, button->ClientRect))
                found.push_back({PathOf(c), Fault::PictureCut, "", button->ClientRect, picture});
        }
        const TRect shown = dynamic_cast<TFrame *>(c) ? c->BoundsRect : Extent(c);
        TWinControl *parent = c->GetParent();
        if (!Empty(shown) && !IsBackground(c) && !(parent == root && !inner.isEmpty()) && !Inside(shown, Room(parent)))
            found.push_back({PathOf(c), Fault::Outside, "", shown, Room(parent)});
        auto *holder = dynamic_cast<TWinControl *>(c);
        if (holder && !dynamic_cast<TFrame *>(c))
            CheckLayer(holder, root, behind, QRegion(), found);
    });
    return found;
}

std::vector<CutHeader> CutHeaders(TWinControl *root, const TFrame *page)
{
    const std::set<const TControl *> behind = PagesBehind(page);
    std::vector<CutHeader> cuts;
    ForEachControl(root, [&](TControl *c) {
        auto *list = dynamic_cast<TListView *>(c);
        if (!list || !Shown(c, root, behind) || !list->ShowColumnHeaders || list->ViewStyle != vsReport)
            return;
        auto *view = dynamic_cast<QTreeView *>(list->Widget());
        if (!view)
            return;
        QHeaderView *header = view->header();
        for (int i = 0; i < list->Columns->Count && i < header->count(); ++i) {
            const String caption = list->Columns->Items[i]->Caption;
            if (caption.empty())
                continue;
            // The section as the style sizes it for its text: margins, text and frame.
            QStyleOptionHeader option;
            option.initFrom(header);
            option.section = i;
            option.text = Q(caption);
            option.fontMetrics = header->fontMetrics();
            const int needed =
                header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
            int room = header->sectionSize(i);
            // The last column shows whole once it starts in view: the list
            // would scroll only to uncover the rest of its header. Earlier
            // columns cut by the view are scrolled to with the ones after them.
            const int start = header->sectionViewportPosition(i);
            const int width = view->viewport()->width();
            if (i == header->count() - 1 && start < width)
                room = std::min(room, width - start);
            if (needed > room)
                cuts.push_back({PathOf(list), i, caption, needed, room});
        }
    });
    return cuts;
}

std::vector<NeedlessBar> NeedlessScrollBars(TWinControl *root, const TFrame *page)
{
    const std::set<const TControl *> behind = PagesBehind(page);
    std::vector<NeedlessBar> found;
    ForEachControl(root, [&](TControl *c) {
        auto *list = dynamic_cast<TListView *>(c);
        auto *view = list ? dynamic_cast<QTreeWidget *>(list->ExistingWidget()) : nullptr;
        if (!view || !Shown(c, root, behind) || list->ViewStyle != vsReport)
            return;
        const QScrollBar *across = view->horizontalScrollBar(), *down = view->verticalScrollBar();
        const int viewportWidth = view->viewport()->width(), viewportHeight = view->viewport()->height();
        // The columns as wide as they were made: the last one the view
        // stretches over what is left is counted at its own width.
        const QHeaderView *header = view->header();
        int columns = 0;
        for (int i = 0; i < list->Columns->Count && i < header->count(); ++i) {
            const int width = list->Columns->Items[i]->Width;
            columns += i + 1 < header->count() ? header->sectionSize(i)
                       : width >= 0            ? width
                                               : header->sectionSizeHint(i);
        }
        const int roomAcross = viewportWidth + (down->isVisible() ? down->width() : 0);
        if (across->isVisible() && columns <= roomAcross)
            found.push_back({PathOf(list), true, columns, roomAcross});
        int rows = 0;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            rows += view->visualItemRect(view->topLevelItem(i)).height();
        const int roomDown = viewportHeight + (across->isVisible() ? across->height() : 0);
        if (down->isVisible() && rows > 0 && rows <= roomDown)
            found.push_back({PathOf(list), false, rows, roomDown});
    });
    return found;
}

std::string Describe(const Misplaced &m)
{
    const auto text = [](const TRect &r) {
        return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + "," +
               std::to_string(r.Bottom) + ")";
    };
    switch (m.fault) {
    case Fault::Outside: return m.path + " " + text(m.rect) + " lies outside its parent's client area " + text(m.room);
    case Fault::Overlaps: return m.path + " " + text(m.rect) + " overlaps " + m.other + " " + text(m.room);
    case Fault::OnLine:
        return m.path + " " + text(m.rect) + " is on the line of " + m.other + " " + text(m.room) +
               ", which the window keeps over its pages";
    case Fault::PictureCut: return m.path + " " + text(m.rect) + " cuts its picture " + text(m.room);
    case Fault::AcrossBand:
        return m.path + " " + text(m.rect) + " lies across the lower edge of the title band " + text(m.room);
    case Fault::OverPicture: return m.path + " " + text(m.rect) + " lies over " + m.other + " " + text(m.room);
    case Fault::BoxCut:
        return m.path + " " + text(m.rect) + " runs along its window's border with less than " +
               std::to_string(kClearance) + " px between them";
    }
    return m.path;
}

std::string Describe(const NeedlessBar &bar)
{
    return bar.path + " shows a scroll bar " +
           (bar.across ? "under its rows: its columns take " : "beside its rows: they take ") +
           std::to_string(bar.needed) + " px of the " + std::to_string(bar.room) + " inside its frame";
}

std::string Describe(const CutHeader &cut)
{
    return cut.path + " column " + std::to_string(cut.column) + " \"" + cut.text + "\" needs " +
           std::to_string(cut.needed) + " px, has " + std::to_string(cut.room);
}

} // namespace qntour
