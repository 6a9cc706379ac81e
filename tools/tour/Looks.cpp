#include "tools/tour/Looks.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor &c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The control as it draws itself over its own face colour, at one pixel a point.
QImage Drawn(QWidget *widget)
{
    QImage picture(widget->size(), QImage::Format_ARGB32);
    picture.fill(widget->palette().color(QPalette::Window));
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

// Behind colours this close are one fill (a button's gradient).
int FillOf(const QColor &c)
{
    return (c.red() >> 4) << 8 | (c.green() >> 4) << 4 | (c.blue() >> 4);
}
// Fewer pixels than this over one fill are an edge, not a mark or a text.
constexpr int kPixels = 4;

// The contrast of what `with` draws over `without`, where the two differ:
// the strongest pixel's, as the cores of a mark reach its colour. 1 when
// nothing is drawn.
double MarkContrast(const QImage &with, const QImage &without)
{
    double strongest = 1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                strongest = std::max(strongest, Contrast(with.pixelColor(x, y), without.pixelColor(x, y)));
    return strongest;
}

// The control drawn as it is and with its mark turned the other way; the
// button is left as it was, and tells nobody.
double MarkContrast(QAbstractButton *button)
{
    const QImage drawn = Drawn(button);
    QImage other;
    {
        const QSignalBlocker quiet(button);
        auto *box = qobject_cast<QCheckBox *>(button);
        const Qt::CheckState kept = box ? box->checkState() : Qt::Unchecked;
        const bool checked = button->isChecked();
        if (box)
            box->setCheckState(kept == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
        else
            button->setChecked(!checked);
        other = Drawn(button);
        if (box)
            box->setCheckState(kept);
        else
            button->setChecked(checked);
    }
    return MarkContrast(drawn, other);
}

// The contrast of the control's texts with what they stand on: for each
// colour of its palette that texts are drawn in, the control is drawn with
// that colour made the one its text stands on, and the colour is set against
// the fills behind the pixels that changed; the weakest of those. Its
// palette is put back. 0 when it draws no text in its palette's colours.
double TextContrast(QWidget *widget)
{
    static const std::pair<QPalette::ColorRole, QPalette::ColorRole> kTexts[] = {
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::WindowText, QPalette::Window},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::PlaceholderText, QPalette::Base},
    };
    const QPalette::ColorGroup group = !widget->isEnabled()       ? QPalette::Disabled
                                       : widget->isActiveWindow() ? QPalette::Active
                                                                  : QPalette::Inactive;
    const QImage drawn = Drawn(widget);
    const QPalette kept = widget->palette();
    double weakest = 0;
    for (const auto &[text, behind] : kTexts) {
        QPalette blank = kept;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            blank.setColor(g, text, kept.color(g, behind));
        widget->setPalette(blank);
        const QImage bare = Drawn(widget);
        widget->setPalette(kept);
        std::map<int, std::pair<int, QColor>> fills;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != bare.pixel(x, y)) {
                    auto &[count, fill] = fills[FillOf(bare.pixelColor(x, y))];
                    if (count++ == 0)
                        fill = bare.pixelColor(x, y);
                }
        const QColor colour = kept.color(group, text);
        for (const auto &[key, seen] : fills)
            if (seen.first >= kPixels) {
                const double contrast = Contrast(colour, seen.second);
                weakest = weakest == 0 ? contrast : std::min(weakest, contrast);
            }
    }
    return weakest;
}

// Whether the control shows a text to read: a button's caption, a field's
// text, a list's rows.
bool ShowsText(QWidget *widget)
{
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return !button->text().isEmpty();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return !line->text().isEmpty();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        return !memo->toPlainText().isEmpty();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return !combo->currentText().isEmpty();
    if (auto *tree = qobject_cast<QTreeWidget *>(widget))
        return tree->topLevelItemCount() > 0;
    if (auto *list = qobject_cast<QListWidget *>(widget))
        return list->count() > 0;
    return false;
}

std::string Ratio(double contrast)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f:1", contrast);
    return text;
}

} // namespace

QImage PointPicture(QWidget *widget)
{
    QImage picture(widget->size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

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
    const QImage background = PointPicture(skinned->ImgBackground->Widget());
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
    return OutlineGaps(form, PointPicture(widget));
}

QPalette DarkDesktopPalette()
{
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, QRgb colour, QRgb disabled) {
        p.setColor(QPalette::Active, role, QColor(colour));
        p.setColor(QPalette::Inactive, role, QColor(colour));
        p.setColor(QPalette::Disabled, role, QColor(disabled));
    };
    set(QPalette::Window, 0x323232, 0x323232);
    set(QPalette::WindowText, 0xf0f0f0, 0x8b8b8b);
    set(QPalette::Base, 0x242424, 0x2a2a2a);
    set(QPalette::AlternateBase, 0x2a2a2a, 0x2a2a2a);
    set(QPalette::Text, 0xf0f0f0, 0x8b8b8b);
    set(QPalette::PlaceholderText, 0x8b8b8b, 0x8b8b8b);
    set(QPalette::Button, 0x323232, 0x2d2d2d);
    set(QPalette::ButtonText, 0xf0f0f0, 0x8b8b8b);
    set(QPalette::BrightText, 0x4b4b4b, 0x4b4b4b);
    set(QPalette::Light, 0x4b4b4b, 0x4b4b4b);
    set(QPalette::Midlight, 0x2a2a2a, 0x2a2a2a);
    set(QPalette::Mid, 0x262626, 0x262626);
    set(QPalette::Dark, 0x212121, 0x212121);
    set(QPalette::Shadow, 0x191919, 0x191919);
    set(QPalette::Highlight, 0x308cc6, 0x404040);
    set(QPalette::HighlightedText, 0xf0f0f0, 0x8b8b8b);
    set(QPalette::ToolTipBase, 0x3c3c3c, 0x3c3c3c);
    set(QPalette::ToolTipText, 0xf0f0f0, 0xf0f0f0);
    set(QPalette::Link, 0x8ab4f8, 0x8ab4f8);
    set(QPalette::LinkVisited, 0xc58af9, 0xc58af9);
    return p;
}

std::vector<HardToRead> HardToReadControls(TWinControl *root, const TFrame *page)
{
    // A mark tells its states apart at this contrast, a text reads at this one.
    constexpr double kMark = 3.0, kText = 4.5;
    const std::set<const TControl *> behind = PagesBehind(page);
    std::vector<HardToRead> found;
    ForEachControl(root, [&](TControl *c) {
        QWidget *widget = c->ExistingWidget();
        if (!widget || !Shown(c, root, behind))
            return;
        if (dynamic_cast<TRadioButton *>(c) || dynamic_cast<TCheckBox *>(c)) {
            auto *button = qobject_cast<QAbstractButton *>(widget);
            const double contrast = button ? MarkContrast(button) : 0;
            if (button && contrast < kMark)
                found.push_back(
                    {PathOf(c), std::string(dynamic_cast<TRadioButton *>(c) ? "its chosen and unchosen marks look alike"
                                                                            : "its tick does not show") +
                                    " (" + Ratio(contrast) + ")"});
            return;
        }
        const bool texted = dynamic_cast<TButton *>(c) || IsField(c);
        if (!texted || !widget->isEnabled() || !ShowsText(widget))
            return;
        const double contrast = TextContrast(widget);
        if (contrast > 0 && contrast < kText)
            found.push_back({PathOf(c), "its text has a contrast of " + Ratio(contrast) + " with what is behind it"});
    });
    return found;
}

QImage ScaledPicture(QWidget *window, double scale)
{
    QImage picture(static_cast<int>(std::ceil(window->width() * scale)),
                   static_cast<int>(std::ceil(window->height() * scale)), QImage::Format_ARGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    window->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

std::vector<BrokenFrame> BrokenFrames(TCustomForm *form, const TFrame *page, const QImage &picture)
{
    QWidget *window = form->ExistingWidget();
    if (!window || picture.isNull())
        return {};
    const double scale = picture.devicePixelRatio();
    const QImage plain = PointPicture(window);
    const std::set<const TControl *> behind = PagesBehind(page);
    // The corners are left out: the style rounds them.
    constexpr int kCorner = 3;
    std::vector<BrokenFrame> found;
    ForEachControl(form, [&](TControl *c) {
        QWidget *widget = c->ExistingWidget();
        const bool box = dynamic_cast<TGroupBox *>(c) != nullptr;
        if (!widget ||
            !(box || dynamic_cast<TListView *>(c) || dynamic_cast<TListBox *>(c) || dynamic_cast<TMemo *>(c)) ||
            !Shown(c, form, behind))
            return;
        QRect frame(widget->mapTo(window, QPoint(0, 0)), widget->size());
        // A group box's top line runs through the middle of its caption,
        // which stands over it from x = 8.
        int captionEnd = frame.left();
        if (box) {
            const QFontMetrics metrics(widget->font());
            frame.setTop(frame.top() + metrics.height() / 2 - 1);
            const String caption = StripAccelChars(c->Caption);
            if (!caption.empty())
                captionEnd = frame.left() + 8 + metrics.horizontalAdvance(QString::fromUtf8(caption.c_str())) + 2;
        }
        if (frame.width() <= 4 * kCorner || frame.height() <= 4 * kCorner)
            return;
        // The line's colour where it runs, at one pixel a point.
        const QColor line = plain.pixelColor(frame.left(), frame.center().y());
        const auto device = [scale](double points) { return static_cast<int>(std::floor(points * scale)); };
        const auto deviceEnd = [scale](double points) { return static_cast<int>(std::ceil(points * scale)); };
        const auto lineAt = [&](int x, int y) {
            return picture.valid(x, y) && Distance(picture.pixelColor(x, y), line) <= kSame;
        };
        // Each device row (column) along the side shows the line somewhere
        // in the two points across the side's edge.
        const auto wholeDown = [&](int left) {
            for (int y = deviceEnd(frame.top() + kCorner); y < device(frame.bottom() + 1 - kCorner); ++y) {
                bool seen = false;
                for (int x = device(left); x < deviceEnd(left + 2) && !seen; ++x)
                    seen = lineAt(x, y);
                if (!seen)
                    return false;
            }
            return true;
        };
        const auto wholeAlong = [&](int top, int from) {
            for (int x = deviceEnd(from); x < device(frame.right() + 1 - kCorner); ++x) {
                bool seen = false;
                for (int y = device(top); y < deviceEnd(top + 2) && !seen; ++y)
                    seen = lineAt(x, y);
                if (!seen)
                    return false;
            }
            return true;
        };
        std::string sides;
        const auto broken = [&sides](bool whole, const char *side) {
            if (!whole)
                sides += sides.empty() ? side : std::string(", ") + side;
        };
        broken(wholeAlong(frame.top(), std::max(frame.left() + kCorner, captionEnd)), "top");
        broken(wholeDown(frame.right() - 1), "right");
        broken(wholeAlong(frame.bottom() - 1, frame.left() + kCorner), "bottom");
        broken(wholeDown(frame.left()), "left");
        if (!sides.empty())
            found.push_back({PathOf(c), scale, sides});
    });
    return found;
}

std::string Describe(const HardToRead &control)
{
    return control.path + ": " + control.what;
}

std::string Describe(const BrokenFrame &frame)
{
    char scale[16];
    std::snprintf(scale, sizeof scale, "%g", frame.scale);
    return frame.path + " at scale " + scale + ": its frame does not run whole along its " + frame.sides;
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
