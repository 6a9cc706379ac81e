// Window backgrounds, buttons, bars and state pictures.
#include "Drawing.h"
#include "Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace skinart {

namespace {

constexpr int kBlock = 8; // JPEG block: the colour key survives only in whole blocks

// Compares red, green and blue only, so the alpha byte has no influence.
bool isKey(QRgb px)
{
    return (px & 0xFFFFFF) == (palette::key.rgb() & 0xFFFFFF);
}

// Marks the four corners as colour key, in whole 8x8 blocks so that the key
// decodes exactly from a JPEG. The bottom notch takes the partial last block row.
void cutCorners(QImage &img)
{
    const int w = img.width();
    const int h = img.height();
    // Rounds down to a block boundary that leaves at least one whole block below it. For a height
    // of 218 this is (210 / 8) * 8 = 208, so the notch covers rows 208 to 217. In general it is 8
    // to 15 rows high.
    const int bottomStart = ((h - kBlock) / kBlock) * kBlock;
    const QRgb key = palette::key.rgb();
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                img.setPixel(x, y, key);
    };
    fill(0, 0, kBlock, kBlock);
    // The right-hand corners fall on whole blocks when the width is a multiple of 8, as with 400.
    fill(w - kBlock, 0, w, kBlock);
    fill(0, bottomStart, kBlock, h);
    fill(w - kBlock, bottomStart, w, h);
}

// Paints the one-pixel outline along the edge of the non-key area.
void traceOutline(QImage &img, const QColor &colour)
{
    const int w = img.width();
    const int h = img.height();
    // Neighbours are looked up in an untouched copy, so pixels already painted cannot influence
    // the ones that follow.
    const QImage src = img.copy();
    const QRgb c = colour.rgb();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (isKey(src.pixel(x, y)))
                continue;
            // Pixels on the picture's border count as edge straight away. The neighbour loops
            // below are then skipped for them, and this is what keeps those loops from reading
            // outside the picture. Diagonal neighbours count too.
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = isKey(src.pixel(x + dx, y + dy));
            if (edge)
                img.setPixel(x, y, c);
        }
    }
}

// The close, help and partition pictures stand on the band from this row down.
constexpr int kTitleButtonTop = 8;

void paintHeader(QPainter &p, int w, int headerHeight)
{
    // header rows, then a separator on which the tabs stand, then one body row
    // before the pages begin. The band is flat where the title buttons stand:
    // their pictures, drawn on its colour, lie flush on it.
    const int sep = headerHeight - 2;
    // The gradient ends at row 8, and Qt continues the last colour beyond the end. All rows from
    // there to the separator therefore have the plain header colour.
    QLinearGradient g(0, 0, 0, kTitleButtonTop);
    g.setColorAt(0, palette::headerTop);
    g.setColorAt(1, palette::header);
    p.fillRect(QRect(0, 0, w, sep), g);
    // Row 2 lies directly under the two outline rows that background paints afterwards.
    p.fillRect(QRect(0, 2, w, 1), palette::highlight);
    p.fillRect(QRect(0, sep, w, 1), palette::separator);
}

QImage background(int w, int h, int headerHeight)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::body);
    {
        // The inner scope ends the painter before the functions below change the picture pixel by
        // pixel.
        QPainter p(&img);
        paintHeader(p, w, headerHeight);
        // a second outline row on top gives the title band some weight
        p.fillRect(QRect(0, 0, w, 2), palette::outline);
    }
    // The corners have to be cut before the outline is traced, because the outline follows the
    // border between key and other pixels. The other way round, the cut would remove parts of the
    // line and leave the notches without one.
    cutCorners(img);
    traceOutline(img, palette::outline);
    return img;
}

// The frame of the Wi-Fi Direct setting pages lies at 0,46 in a 400x218 window:
// it carries the window's side and bottom outline and its bottom notches.
QImage pageFrame(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::body);
    const QRgb key = palette::key.rgb();
    const int windowHeight = h + 46;
    // Uses the same rounding as cutCorners, but for the whole window, and then moves the result
    // into the frame's own rows. For h = 172 the window is 218 high, its notch begins at row 208,
    // and in the frame that is row 162. The two notches therefore line up when the frame lies at
    // row 46.
    const int bottomStart = ((windowHeight - kBlock) / kBlock) * kBlock - 46;
    for (int y = bottomStart; y < h; ++y)
        for (int x = 0; x < kBlock; ++x) {
            img.setPixel(x, y, key);
            img.setPixel(w - 1 - x, y, key);
        }
    // outline on the sides and bottom only: the top joins the window's header
    QImage traced = img.copy();
    traceOutline(traced, palette::outline);
    // Takes over the traced picture except for the inner part of row 0, where traceOutline has
    // also drawn a line because that row is the picture's border.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y > 0 || x == 0 || x == w - 1)
                img.setPixel(x, y, traced.pixel(x, y));
    return img;
}

QImage progressBox(int w, int h)
{
    // a bitmap keeps every colour exactly, so this outline may be truly round
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::key);
    QPainter p(&img);
    // Smoothing would mix the key with the body colour along the curve. Such pixels are no longer
    // equal to the key and would remain as a coloured fringe, so each pixel has to be fully inside
    // or fully outside.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), 7, 7);
    p.fillPath(shape, palette::body);
    QLinearGradient g(0, 0, 0, 10);
    g.setColorAt(0, palette::headerTop);
    g.setColorAt(1, palette::body);
    // The clip keeps the title gradient inside the rounded shape, so the corners keep the exact
    // key colour.
    p.setClipPath(shape);
    p.fillRect(QRect(0, 0, w, 10), g);
    // Painting has to be finished before traceOutline reads and changes the pixels.
    p.end();
    traceOutline(img, palette::outline);
    return img;
}

// The colours of a button in one state: the two ends of its gradient, its border line and its
// glyph.
struct Face {
    QColor top, bottom, border, ink;
};

Face faceFor(State s)
{
    switch (s) {
    case State::Down: return {palette::downTop, palette::downBottom, palette::downBorder, palette::inkDark};
    case State::Disabled:
        return {palette::disabledFace, palette::disabledFace, palette::disabledBorder, palette::inkDisabled};
    // Leaves the switch and takes the return below it, so the function returns a value on every
    // path.
    case State::Normal: break;
    }
    return {palette::faceTop, palette::faceBottom, palette::faceBorder, palette::ink};
}

// Greys a glyph layer for the disabled state, whatever colours it used.
void fade(QImage &layer)
{
    const QColor target = palette::inkDisabled;
    for (int y = 0; y < layer.height(); ++y) {
        // The rows are read as 32-bit premultiplied pixels, so the layer must have the format
        // ARGB32_Premultiplied.
        auto *row = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            const int a = qAlpha(row[x]);
            if (a == 0)
                continue;
            // The colour is taken out of its premultiplied form before mixing and put back
            // afterwards. Otherwise the half-transparent pixels at a glyph's edge would count as
            // darker than they are.
            QColor c = QColor::fromRgba(qUnpremultiply(row[x]));
            const int grey = qGray(c.rgb());
            // One third of the pixel's own grey and two thirds of the disabled colour, for each
            // channel. A grey of 100 and a target of 160 give (100 + 320) / 3 = 140. The alpha
            // value stays as it was, so the glyph keeps its shape.
            const int mix = (grey + 2 * target.red()) / 3;
            const int mixG = (grey + 2 * target.green()) / 3;
            const int mixB = (grey + 2 * target.blue()) / 3;
            row[x] = qPremultiply(qRgba(mix, mixG, mixB, a));
        }
    }
}

qreal strokeFor(qreal glyphBox)
{
    // One eleventh of the glyph's size, held between 1.3 and 2.6. A box of 22 gives a stroke of 2,
    // a box of 10 is raised to 1.3, and a box of 40 is held at 2.6.
    return qBound(1.3, glyphBox / 11.0, 2.6);
}

// Draws the glyph on a transparent layer of its own, so that fade changes the glyph and not the
// button already painted below it. The layer is as large as the target and is laid on at 0,0, so
// box means the same place in both.
void drawGlyphLayer(QPainter &p, Glyph glyph, const QRectF &box, const QColor &ink, State state)
{
    const QSize size = p.device()->width() > 0 ? QSize(p.device()->width(), p.device()->height()) : QSize();
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // This painter has to end before fade writes to the layer's memory.
        QPainter lp(&layer);
        drawGlyph(lp, glyph, box, ink, strokeFor(box.width()));
    }
    if (state == State::Disabled)
        fade(layer);
    p.drawImage(0, 0, layer);
}

// A rounded push button on a surround of one colour.
QImage pushButton(int w, int h, Glyph glyph, State state, const QColor &surround, qreal radius, qreal glyphShare)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(surround);
    const Face f = faceFor(state);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the centre of the one-pixel pen in the middle of a pixel, so the
    // border covers one row or column and is not spread over two.
    QRectF r(0.5, 0.5, w - 1, h - 1);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, f.top);
    g.setColorAt(1, f.bottom);
    p.setPen(QPen(f.border, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    // A pale inner line just inside the border, drawn for the normal state only. Pressed and
    // disabled buttons look flatter without it.
    if (state == State::Normal) {
        p.setPen(QPen(QColor(255, 255, 255, 170), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    // The glyph's box is a square sized by the shorter side. For a 24 by 26 button and a share of
    // 0.74 the side is 17.76, and the box begins at 3.12 and 4.12.
    const qreal side = qMin(w, h) * glyphShare;
    QRectF box((w - side) / 2.0, (h - side) / 2.0, side, side);
    // A pressed button moves its glyph a little to the right and down.
    if (state == State::Down)
        box.translate(0.8, 0.8);
    drawGlyphLayer(p, glyph, box, f.ink, state);
    return img;
}

// A tab standing on the header's separator line. The selected tab takes the body
// colour and opens into the page below.
QImage tabButton(int w, int h, Glyph glyph, State state)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::header);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // For tabs the Down state means the selected tab.
    const bool selected = state == State::Down;
    QPainterPath tab;
    const qreal r = 4;
    // The path begins and ends at the bottom edge and is not closed. Filling treats it as closed,
    // but the pen draws just the sides and the top, which leaves the lower side open towards the
    // page.
    tab.moveTo(0.5, h);
    tab.lineTo(0.5, 1 + r);
    tab.quadTo(0.5, 1, 0.5 + r, 1);
    tab.lineTo(w - 0.5 - r, 1);
    tab.quadTo(w - 0.5, 1, w - 0.5, 1 + r);
    tab.lineTo(w - 0.5, h);
    QLinearGradient g(0, 0, 0, h);
    if (selected) {
        g.setColorAt(0, palette::highlight);
        g.setColorAt(1, palette::body);
    } else if (state == State::Disabled) {
        g.setColorAt(0, palette::disabledFace);
        g.setColorAt(1, palette::disabledFace);
    } else {
        g.setColorAt(0, palette::faceTop);
        g.setColorAt(1, palette::faceBottom);
    }
    p.fillPath(tab, g);
    p.setPen(QPen(selected                   ? palette::outline
                  : state == State::Disabled ? palette::disabledBorder
                                             : palette::faceBorder,
                  1));
    p.drawPath(tab);
    // The bottom row is painted after the tab's outline so that it covers the lower ends of the
    // side lines.
    p.setRenderHint(QPainter::Antialiasing, false);
    // bottom row: the separator under an unselected tab, the page's colour under the selected one
    p.fillRect(QRect(0, h - 1, w, 1), selected ? palette::body : palette::separator);
    if (selected)
        p.fillRect(QRect(1, h - 1, w - 2, 1), palette::body);
    p.setRenderHint(QPainter::Antialiasing);
    const Face f = faceFor(state == State::Down ? State::Normal : state);
    const qreal side = qMin(w, h) * 0.72;
    // The glyph of an unselected tab sits 0.8 pixels lower than that of the selected one.
    QRectF box((w - side) / 2.0, (h - side) / 2.0 + (selected ? 0.0 : 0.8), side, side);
    drawGlyphLayer(p, glyph, box, selected ? palette::inkDark : f.ink, state);
    return img;
}

QImage mediaButton(int w, int h, Glyph glyph, State state)
{
    // The disc does not fill its rectangle, so this picture has real transparency instead of a
    // surround in a fixed colour.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = state == State::Down       ? palette::inkDark
                  : state == State::Disabled ? palette::disabledFace
                                             : palette::accent;
    QRectF disc(0.5, 0.5, w - 1, h - 1);
    // The centre of the light lies a quarter of the height above the middle, so the disc is
    // brightest in its upper part.
    QRadialGradient g(disc.center() - QPointF(0, h * 0.25), w * 0.8);
    g.setColorAt(0, fill.lighter(state == State::Down ? 115 : 130));
    g.setColorAt(1, fill);
    p.setPen(QPen(state == State::Disabled ? palette::disabledBorder : fill.darker(130), 1));
    p.setBrush(g);
    p.drawEllipse(disc);
    const qreal side = w * 0.56;
    // The play glyph is placed one pixel to the right of the centre, the others exactly in the
    // middle.
    QRectF box((w - side) / 2.0 + (glyph == Glyph::Play ? 1.0 : 0.0), (h - side) / 2.0, side, side);
    // The glyph goes straight onto the disc. A disabled one is drawn in the disabled colour from
    // the start, so it does not need the separate layer and fade.
    drawGlyph(p, glyph, box, state == State::Disabled ? palette::inkDisabled : QColor(Qt::white), strokeFor(side));
    return img;
}

QImage titleButton(int w, int h, Glyph glyph, State state)
{
    // The surround is the plain header colour, the same colour the title band has from row 8 down,
    // so the button's corners do not show there.
    return pushButton(w, h, glyph, state, palette::header, 3, 0.72);
}

QImage partition(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::header);
    QPainter p(&img);
    // A dark line with a light one to its right, which looks like a groove. For a width of 6 they
    // are columns 2 and 3, and the first and last rows stay free.
    const int x = w / 2 - 1;
    p.fillRect(QRect(x, 1, 1, h - 2), palette::separator);
    p.fillRect(QRect(x + 1, 1, 1, h - 2), palette::highlight);
    return img;
}

// Five rising bars in 6-pixel slots: the main window shows 1 to 5 of them by
// cutting the picture's width to fifths.
QImage signalBars(int w, int h, int variant)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::body);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The width should be a multiple of 5, since the division drops the remainder and the bars
    // would no longer match fifths of the picture.
    const int slot = w / 5;
    for (int i = 0; i < 5; ++i) {
        const qreal bh = (h - 5) * (i + 1) / 5.0;
        QRectF bar(i * slot + 1.5, h - 2.5 - bh, slot - 2, bh);
        // Variant 0 draws coloured bars and variant 1 white ones. Any other value gives grey bars,
        // and 2 adds the cross below.
        if (variant == 0) {
            QLinearGradient g(bar.topLeft(), bar.bottomLeft());
            g.setColorAt(0, palette::accentLight);
            g.setColorAt(1, palette::accent);
            p.setPen(QPen(palette::ink, 1));
            p.setBrush(g);
        } else {
            p.setPen(QPen(variant == 1 ? palette::faceBorder : palette::empty.darker(115), 1));
            p.setBrush(variant == 1 ? QColor(255, 255, 255) : palette::disabledFace);
        }
        p.drawRoundedRect(bar, 1, 1);
    }
    if (variant == 2) {
        QPainterPath disc;
        // The disc covers columns and rows 1 to 12, the top left corner, where the bars beneath
        // are the shortest.
        disc.addEllipse(QPointF(6.5, 6.5), 5.5, 5.5);
        p.fillPath(disc, palette::bad);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.4, 4.4), QPointF(8.6, 8.6));
        p.drawLine(QPointF(8.6, 4.4), QPointF(4.4, 8.6));
    }
    return img;
}

QImage radio(int w, int h, bool on)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::body);
    QPainter p(&img);
    // The antenna sits in a square as high as the picture less one row above and below, centred
    // across the width.
    const qreal side = h - 2;
    QRectF box((w - side) / 2.0, 1, side, side);
    drawGlyph(p, Glyph::Antenna, box, on ? palette::good : palette::inkDisabled, 1.7);
    // The stroke runs from the lower left to the upper right over the greyed antenna, so the two
    // states differ in shape as well as in colour.
    if (!on) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::bad, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(box.left() + 3, box.bottom() - 3), QPointF(box.right() - 3, box.top() + 3));
    }
    return img;
}

QImage lock(int w, int h, bool secured)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::body);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = secured ? palette::good : palette::inkDisabled;
    // The body has a fixed size and reaches down to 22.5, so the picture needs at least 23 rows to
    // show all of it. Only its horizontal place depends on the width.
    QRectF body(w / 2.0 - 7, 11.5, 14, 11);
    QPainterPath shackle;
    const qreal r = 4.5;
    const qreal cx = body.center().x();
    // an open lock lifts its shackle off the right side
    const qreal lift = secured ? 0 : 3;
    shackle.moveTo(cx - r, body.top());
    shackle.lineTo(cx - r, body.top() - r - 1 - lift);
    // Starts at the left and sweeps over the top to the right. The arc's middle lies at the height
    // where the left leg ends, 11.5 - 5.5 = 6 for a closed lock, so leg and arc join without a
    // step.
    shackle.arcTo(QRectF(cx - r, body.top() - 2 * r - 1 - lift, 2 * r, 2 * r), 180, -180);
    // Closed, the right leg runs down to the body at 11.5. Open, the arc ends at 3 and the leg
    // stops at 11.5 - 4.5 - 3 + 1 = 5, which leaves a visible gap above the body.
    shackle.lineTo(cx + r, secured ? body.top() : body.top() - r - lift + 1);
    p.setPen(QPen(c.darker(115), 2.4, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);
    QPainterPath b;
    // The body is painted after the shackle and covers the lower ends of its legs.
    b.addRoundedRect(body, 2, 2);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c);
    p.fillPath(b, g);
    p.setPen(QPen(c.darker(130), 1));
    p.drawPath(b);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(cx, body.center().y() - 1), 1.6, 1.6);
    p.drawRect(QRectF(cx - 0.7, body.center().y() - 0.5, 1.4, 3.2));
    return img;
}

QImage toggle(int w, int h, bool on)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::body);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF pill(1.5, h / 2.0 - 7, w - 3, 14);
    QColor fill = on ? palette::good : palette::empty;
    p.setPen(QPen(fill.darker(125), 1));
    p.setBrush(fill);
    p.drawRoundedRect(pill, 7, 7);
    // The knob's centre is 7 from the end of the pill, the same as the radius of its rounded end.
    // With a width of 40 it stands at 8.5 for off and 31.5 for on.
    QPointF knob(on ? pill.right() - 7 : pill.left() + 7, pill.center().y());
    QRadialGradient g(knob - QPointF(1.5, 2), 8);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(224, 230, 236));
    p.setPen(QPen(QColor(120, 134, 146), 1));
    p.setBrush(g);
    p.drawEllipse(knob, 5.8, 5.8);
    return img;
}

QImage bar(int w, int h, bool full)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette::body);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Low bars get a smaller radius so that their ends keep a straight part: a height of 8 gives
    // 3.2, and from 10 upwards it is 4.
    const qreal r = qMin(4.0, h / 2.5);
    QRectF rect(0.5, 0.5, w - 1, h - 1);
    QLinearGradient g(0, 0, 0, h);
    if (full) {
        g.setColorAt(0, palette::accentLight);
        g.setColorAt(0.5, palette::accent);
        g.setColorAt(1, palette::ink);
        p.setPen(QPen(palette::ink, 1));
    } else {
        g.setColorAt(0, QColor(214, 224, 232));
        g.setColorAt(1, QColor(250, 252, 253));
        p.setPen(QPen(palette::faceBorder, 1));
    }
    p.setBrush(g);
    p.drawRoundedRect(rect, r, r);
    // The light line at 2.5 from the top is left out on bars lower than 12, where it would take up
    // too much of the height.
    if (full && h >= 12) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.drawLine(QPointF(r, 2.5), QPointF(w - r, 2.5));
    }
    return img;
}

// Runs the drawing function at once, while the painter is open on the filled picture. The function
// may therefore hold references to the caller's variables, but it must not keep the painter.
QImage onBody(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(palette::body);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

// The counterpart of onBody for pictures that may be laid on any background. Its premultiplied
// format is also the one that fade expects.
QImage transparent(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

QImage listIcon(QSize size, Glyph glyph, bool greyed)
{
    // The greyed flag goes to the drawing function, and the finished picture is then faded as a
    // whole. By that time the painter inside transparent has ended, so the pixels may be changed
    // directly.
    QImage img = transparent(size, [&](QPainter &p) { drawListIcon(p, size.width(), glyph, greyed); });
    if (greyed)
        fade(img);
    return img;
}

} // namespace

// Picks the drawing function for a picture. The meaning of param depends on the kind: the header
// height for a background, the variant for signal bars, and for on/off pictures 1 means on and any
// other value off. The switch has no default, so a compiler can warn about a kind that is not
// handled, and such a kind gives a null image.
QImage render(const Picture &pic)
{
    const QSize size(pic.width, pic.height);
    const int w = pic.width;
    const int h = pic.height;
    switch (pic.art) {
    case Art::Background: return background(w, h, pic.param);
    case Art::PageFrame: return pageFrame(w, h);
    case Art::ProgressBox: return progressBox(w, h);
    case Art::TitleButton: return titleButton(w, h, pic.glyph, pic.state);
    case Art::Partition: return partition(w, h);
    case Art::ToolButton: return pushButton(w, h, pic.glyph, pic.state, palette::header, 4, 0.74);
    case Art::TabButton: return tabButton(w, h, pic.glyph, pic.state);
    case Art::BodyButton:
        // From 35 pixels on the shorter side, a button gets rounder corners and a relatively
        // smaller glyph. A 40 by 40 button has radius 6 and a glyph of 26.4, while a 24 by 26 one
        // has radius 4 and a glyph of 17.76.
        return pushButton(w, h, pic.glyph, pic.state, palette::body, qMin(w, h) >= 35 ? 6 : 4,
                          qMin(w, h) >= 35 ? 0.66 : 0.74);
    case Art::MediaButton: return mediaButton(w, h, pic.glyph, pic.state);
    case Art::SignalBars: return signalBars(w, h, pic.param);
    case Art::Radio: return radio(w, h, pic.param == 1);
    case Art::Lock: return lock(w, h, pic.param == 1);
    case Art::Toggle: return toggle(w, h, pic.param == 1);
    case Art::BarFull: return bar(w, h, true);
    case Art::BarEmpty: return bar(w, h, false);
    case Art::SandGlass: return onBody(size, [&](QPainter &p) { drawSandGlass(p, size, pic.param); });
    case Art::TrayIcon: return transparent(size, [&](QPainter &p) { drawTrayIcon(p, w, pic.param); });
    case Art::ListIcon: return listIcon(size, pic.glyph, pic.param == 1);
    case Art::DeviceIcon:
        return transparent(size, [&](QPainter &p) { drawDeviceIcon(p, size, pic.glyph, pic.param == 1); });
    case Art::ConnectLine: return transparent(size, [&](QPainter &p) { drawConnectLine(p, size, pic.param); });
    case Art::GoBadge: return transparent(size, [&](QPainter &p) { drawGoBadge(p, size); });
    case Art::AppIcon: return transparent(size, [&](QPainter &p) { drawAppIcon(p, size); });
    case Art::Logo: return transparent(size, [&](QPainter &p) { drawLogo(p, size); });
    case Art::MessageIcon: return transparent(size, [&](QPainter &p) { drawMessageIcon(p, size); });
    }
    return {};
}

// Gives the additional 16 by 16 image for tray and application icons. It is drawn anew at that
// size instead of being scaled down. The list stays empty for other kinds and for pictures that
// are already 16 wide, which would otherwise hold the same size twice.
QList<QImage> extraIconImages(const Picture &pic)
{
    QList<QImage> extra;
    if (pic.art == Art::TrayIcon && pic.width != 16) {
        extra << transparent(QSize(16, 16), [&](QPainter &p) { drawTrayIcon(p, 16, pic.param); });
    }
    if (pic.art == Art::AppIcon && pic.width != 16) {
        extra << transparent(QSize(16, 16), [&](QPainter &p) { drawAppIcon(p, QSize(16, 16)); });
    }
    return extra;
}

} // namespace skinart
