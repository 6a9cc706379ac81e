#include "tools/tour/Looks.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace qntour {

namespace {

// Colours this close (in every channel) count as the same: antialiased text
// reaches its colour in the middle of its strokes, and a JPEG background
// drawn twice is drawn alike.
constexpr int kSame = 24;
// A font colour this close to the greyed one cannot tell the two looks apart.
constexpr int kTellApart = 48;

QColor Colour(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

int Distance(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The nearest any pixel of the picture comes to the colour.
int Nearest(const QImage &picture, const QColor &colour)
{
    int best = 256;
    for (int y = 0; y < picture.height() && best > 0; ++y)
        for (int x = 0; x < picture.width(); ++x)
            best = std::min(best, Distance(picture.pixelColor(x, y), colour));
    return best;
}

// What the control draws itself: a control holding others without their
// drawing, any other with the parts its toolkit widget is made of (a list's
// rows, an edit's field).
QImage OwnPicture(TControl *control, QWidget *widget)
{
    QImage picture(widget->size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const auto *holder = dynamic_cast<const TWinControl *>(control);
    QWidget::RenderFlags flags = QWidget::DrawWindowBackground;
    if (!holder || holder->ControlCount == 0)
        flags |= QWidget::DrawChildren;
    widget->render(&picture, QPoint(), QRegion(), flags);
    return picture;
}

// Controls with a field a user types in or chooses from.
bool IsField(const TControl *c)
{
    return dynamic_cast<const TEdit *>(c) || dynamic_cast<const TMemo *>(c) || dynamic_cast<const TComboBox *>(c) ||
           dynamic_cast<const TListView *>(c) || dynamic_cast<const TListBox *>(c);
}

// The colour most of the area shows: a field's fill between its frame and
// its text, and beside a drop-down list's button.
QColor Fill(const QImage &picture, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.valid(x, y))
                ++counts[picture.pixel(x, y)];
    QRgb most = 0;
    int seen = 0;
    for (const auto &[colour, count] : counts)
        if (count > seen) {
            most = colour;
            seen = count;
        }
    return QColor::fromRgba(most);
}

QRegion OutlineOf(const TCustomForm *form)
{
    QRegion outline;
    for (const RECT &r : form->RegionRects())
        outline += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return outline;
}

// The outline's one-pixel edge: its pixels with a side outside it.
QRegion EdgeOf(const QRegion &outline)
{
    const QRegion inner = outline.intersected(outline.translated(1, 0))
                              .intersected(outline.translated(-1, 0))
                              .intersected(outline.translated(0, 1))
                              .intersected(outline.translated(0, -1));
    return outline.subtracted(inner);
}

} // namespace

std::vector<EnabledLook> DisabledDrawnEnabled(TWinControl *root, const TFrame *page)
{
    const std::set<const TControl *> behind = PagesBehind(page);
    const QColor greyed = Colour(clGrayText);
    std::vector<EnabledLook> found;
    ForEachControl(root, [&](TControl *c) {
        QWidget *widget = c->ExistingWidget();
        // Pictures carry colours of their own; a page is only its controls.
        if (!widget || widget->isEnabled() || dynamic_cast<TImage *>(c) || dynamic_cast<TFrame *>(c) ||
            !Shown(c, root, behind))
            return;
        const TColor font = c->EffectiveFont()->Color;
        if (Distance(Colour(font), greyed) <= kTellApart)
            return;
        if (Nearest(OwnPicture(c, widget), Colour(font)) <= kSame)
            found.push_back({PathOf(c), font});
    });
    return found;
}

std::vector<EnabledField> DisabledFieldsDrawnEnabled(TWinControl *root, const TFrame *page)
{
    const std::set<const TControl *> behind = PagesBehind(page);
    // A fill is flat: two fills this close are one colour.
    constexpr int kSameFill = 4;
    // The frame, and the button of a drop-down list, are left out.
    constexpr int kFrame = 3, kDropButton = 20;
    std::vector<EnabledField> found;
    ForEachControl(root, [&](TControl *c) {
        QWidget *widget = c->ExistingWidget();
        if (!widget || widget->isEnabled() || !IsField(c) || !Shown(c, root, behind))
            return;
        const QImage picture = OwnPicture(c, widget);
        QRect inside = picture.rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
        if (dynamic_cast<TComboBox *>(c))
            inside.setRight(inside.right() - kDropButton);
        if (inside.isEmpty())
            return;
        const QColor fill = Fill(picture, inside);
        const QColor enabled = widget->palette().color(QPalette::Active, QPalette::Base);
        if (Distance(fill, enabled) <= kSameFill)
            found.push_back({PathOf(c), RGB(fill.red(), fill.green(), fill.blue())});
    });
    return found;
}

std::vector<OutlineGap> OutlineGaps(TCustomForm *form, const QImage &picture)
{
    auto *skinned = dynamic_cast<TFormBase *>(form);
    if (!skinned || !form->HasRegion() || !skinned->ImgBackground->Widget())
        return {};
    const QImage background = skinned->ImgBackground->Widget()->grab().toImage();
    const QRegion edge = EdgeOf(OutlineOf(form));
    const QRect area = edge.boundingRect();
    if (background.isNull() || area.isEmpty())
        return {};
    // The edge's pixels that show something else than the background there.
    std::vector<char> gap(static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()), 0);
    const auto at = [&](int x, int y) -> char & {
        return gap[static_cast<size_t>(y - area.top()) * static_cast<size_t>(area.width()) +
                   static_cast<size_t>(x - area.left())];
    };
    for (const QRect &r : edge)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (picture.valid(x, y) && background.valid(x, y) &&
                    Distance(picture.pixelColor(x, y), background.pixelColor(x, y)) > kSame)
                    at(x, y) = 1;
    // Told as runs down a side first, then along the top and bottom.
    std::vector<OutlineGap> found;
    const std::string name = form->Name();
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int end = y;
            while (end <= area.bottom() && at(x, end))
                ++end;
            if (end - y >= 2) {
                found.push_back({name, TRect{x, y, x + 1, end}});
                for (int i = y; i < end; ++i)
                    at(x, i) = 0;
            }
            y = end;
        }
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            int end = x;
            while (end <= area.right() && at(end, y))
                ++end;
            if (end > x)
                found.push_back({name, TRect{x, y, end, y + 1}});
            x = end;
        }
    return found;
}

std::vector<OutlineGap> OutlineGaps(TCustomForm *form)
{
    QWidget *widget = form->ExistingWidget();
    if (!widget)
        return {};
    return OutlineGaps(form, widget->grab().toImage());
}

std::string Describe(const EnabledLook &look)
{
    const QColor c = Colour(look.font);
    return look.path + " is disabled but drawn in its font's colour (" + std::to_string(c.red()) + "," +
           std::to_string(c.green()) + "," + std::to_string(c.blue()) + "), as when enabled";
}

std::string Describe(const EnabledField &field)
{
    const QColor c = Colour(field.fill);
    return field.path + " is disabled but its field is filled as when enabled (" + std::to_string(c.red()) + "," +
           std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

std::string Describe(const OutlineGap &gap)
{
    const TRect &r = gap.run;
    const auto span = [](int from, int to) {
        return from + 1 == to ? std::to_string(from) : std::to_string(from) + ".." + std::to_string(to - 1);
    };
    return gap.form + " does not show its outline at x=" + span(r.Left, r.Right) + ", y=" + span(r.Top, r.Bottom);
}

} // namespace qntour
