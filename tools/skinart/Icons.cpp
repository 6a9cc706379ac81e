// Icons: tray states, list icons, Wi-Fi Direct devices and topology, badges,
// the application mark and the waiting animation.
#include "Drawing.h"
#include "Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace skinart {

namespace {

// The values match the int state handed to drawTrayIcon. Only NoExist and WepError get a badge
// there, and Lost is the plain picture of four unfilled bars.
enum TrayState { NoExist = 0, Lost, Weak, Normal, Good, WepError };

// A disc with a white rim and two white strokes crossing at c. Widths grow with r but have a
// floor, so the cross stays visible when small: r = 4.5 gives a rim of 1.575 and strokes of 1.35,
// just above their floor of 1.3.
void badgeCross(QPainter &p, QPointF c, qreal r)
{
    p.setPen(QPen(Qt::white, qMax(1.0, r * 0.35)));
    p.setBrush(palette::bad);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, qMax(1.3, r * 0.3), Qt::SolidLine, Qt::FlatCap));
    const qreal d = r * 0.42;
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(d, -d), c + QPointF(-d, d));
}

// The exclamation mark is placed by shares of the height, the stroke from 35 to 68 percent and the
// dot at 85 percent, so it follows the triangle at both tray sizes.
void badgeWarning(QPainter &p, QRectF r)
{
    QPainterPath tri;
    tri.moveTo(r.center().x(), r.top());
    tri.lineTo(r.right(), r.bottom());
    tri.lineTo(r.left(), r.bottom());
    tri.closeSubpath();
    p.setPen(QPen(QColor(120, 70, 0), qMax(1.0, r.width() / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(palette::gold);
    p.drawPath(tri);
    p.setPen(QPen(QColor(60, 40, 0), qMax(1.2, r.width() / 7), Qt::SolidLine, Qt::FlatCap));
    const qreal cx = r.center().x();
    p.drawLine(QPointF(cx, r.top() + r.height() * 0.35), QPointF(cx, r.top() + r.height() * 0.68));
    p.drawPoint(QPointF(cx, r.top() + r.height() * 0.85));
}

void monitorShape(QPainter &p, QRectF screen, const QColor &glass, qreal line)
{
    p.setPen(QPen(palette::inkDark, line));
    p.setBrush(QColor(236, 241, 246));
    p.drawRoundedRect(screen, line * 1.5, line * 1.5);
    QRectF inner = screen.adjusted(line * 2, line * 2, -line * 2, -line * 2);
    QLinearGradient g(inner.topLeft(), inner.bottomRight());
    g.setColorAt(0, glass.lighter(125));
    g.setColorAt(1, glass);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(inner);
}

} // namespace

// Four rising bars tell the link states apart; an absent adapter gets a red
// cross and a WEP error a warning sign. The 16x16 image is drawn on whole
// pixels so that it stays sharp in the tray.
void drawTrayIcon(QPainter &p, int size, int state)
{
    const bool small = size <= 16;
    p.setRenderHint(QPainter::Antialiasing, !small);
    // Four bars and three gaps fill 4 * 3 + 3 * 1 = 15 pixels of the small image, columns 0 to 14.
    // In the large one they take 4 * 5 + 3 * 2 = 26, columns 2 to 27.
    const int barW = small ? 3 : 5;
    const int gap = small ? 1 : 2;
    const int left = small ? 0 : 2;
    const int bottom = small ? 15 : 29;
    const int heights16[] = {4, 7, 11, 15};
    const int heights32[] = {8, 14, 20, 27};
    int filled = 0;
    QColor fill = palette::fair;
    // NoExist, Lost and any unknown number reach the default and keep filled at 0, so every bar is
    // drawn unfilled.
    switch (state) {
    case Weak:
        filled = 1;
        fill = palette::weak;
        break;
    case Normal:
        filled = 3;
        fill = palette::fair;
        break;
    case Good:
        filled = 4;
        fill = palette::good;
        break;
    case WepError:
        // All four bars turn the same grey, so they tell nothing about strength and the warning
        // sign carries the message.
        filled = 4;
        fill = palette::emptyDark;
        break;
    default: break;
    }
    for (int i = 0; i < 4; ++i) {
        const int bh = small ? heights16[i] : heights32[i];
        // bottom is the last row a bar covers, hence the + 1: the tallest small bar starts at 15 -
        // 15 + 1 = 1 and covers rows 1 to 15.
        QRect bar(left + i * (barW + gap), bottom - bh + 1, barW, bh);
        const bool on = i < filled;
        QColor body = on ? fill : QColor(255, 255, 255, 200);
        QColor edge = on ? fill.darker(150) : QColor(96, 108, 120);
        // NoExist and Lost both have no filled bar; the paler colours here fade the bars behind
        // the red cross.
        if (state == NoExist) {
            body = QColor(230, 234, 238, 200);
            edge = QColor(150, 160, 170);
        }
        // Two nested fills instead of a stroked outline keep the edge exactly one pixel wide. A
        // small bar is 3 wide, so its body is a single column. An unfilled body has alpha 200,
        // which lets some of the edge colour beneath show through.
        p.fillRect(bar, edge);
        p.fillRect(bar.adjusted(1, 1, -1, -1), body);
    }
    // Smoothing comes back on even for the small image, because the badges are made of round and
    // slanted shapes that whole pixels cannot show well.
    p.setRenderHint(QPainter::Antialiasing);
    if (state == NoExist)
        badgeCross(p, small ? QPointF(11.5, 4.5) : QPointF(24.5, 8.5), small ? 4.5 : 7.5);
    else if (state == WepError)
        badgeWarning(p, small ? QRectF(7, 0.5, 9, 8) : QRectF(14, 1, 17, 15));
}

void drawListIcon(QPainter &p, int size, Glyph glyph, bool greyed)
{
    Q_UNUSED(greyed);
    QColor ink = palette::ink;
    qreal stroke = size / 11.0;
    switch (glyph) {
    case Glyph::Check: ink = palette::good; break;
    case Glyph::Cross:
        ink = palette::bad;
        stroke = size / 10.0;
        break;
    case Glyph::Key: ink = QColor(176, 120, 20); break;
    default: break;
    }
    drawGlyph(p, glyph, QRectF(0, 0, size, size), ink, stroke);
}

// All devices are drawn on a 48 by 48 grid that is scaled to the shorter side and centred in the
// given size. For 64 by 48 the scale is 1 and the grid moves 8 pixels to the right. A glyph that
// is not a device leaves only the ring, or nothing.
void drawDeviceIcon(QPainter &p, QSize size, Glyph glyph, bool owner)
{
    const qreal s = qMin(size.width(), size.height());
    p.save();
    // The move must come before the scaling, since the offset is counted in pixels of the target
    // and not in grid units.
    p.translate((size.width() - s) / 2.0, (size.height() - s) / 2.0);
    p.scale(s / 48.0, s / 48.0);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring is painted first so that the device covers it. Its radius of 22.5 plus half the
    // pen, 0.8, ends at 23.3 and stays inside the grid.
    if (owner) {
        // a device that heads a group stands on a ring
        QRadialGradient g(QPointF(24, 24), 24);
        g.setColorAt(0.0, QColor(120, 180, 226, 90));
        // The blue grows denser out to 0.80 * 24 = 19.2 units and then fades; at the ring's edge,
        // 22.5 units out, its alpha is down to about 47.
        g.setColorAt(0.80, QColor(120, 180, 226, 150));
        g.setColorAt(1.0, QColor(120, 180, 226, 0));
        p.setPen(QPen(palette::accent, 1.6));
        p.setBrush(g);
        p.drawEllipse(QPointF(24, 24), 22.5, 22.5);
    }
    const bool legacy = glyph == Glyph::DevLegacy;
    const QColor glass = legacy ? QColor(150, 166, 150) : palette::accent;
    const QColor shell(236, 241, 246);
    QPen outline(palette::inkDark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case Glyph::DevUnknown: {
        p.setPen(outline);
        p.setBrush(shell);
        p.drawRoundedRect(QRectF(10, 8, 28, 32), 5, 5);
        // The question mark becomes a path so that it can be centred by its real outline. Text
        // placed by its baseline would shift with the metrics of the font.
        QPainterPath q;
        QFont f = artFont(24);
        q.addText(0, 0, f, QStringLiteral("?"));
        q.translate(QPointF(24, 24) - q.boundingRect().center());
        p.fillPath(q, palette::ink);
        break;
    }
    case Glyph::DevNotebook: {
        monitorShape(p, QRectF(10, 10, 28, 20), glass, 1.6);
        QPainterPath base;
        base.moveTo(6, 32);
        base.lineTo(42, 32);
        base.lineTo(39, 37);
        base.lineTo(9, 37);
        base.closeSubpath();
        // monitorShape has switched the pen off, so without this line the base would have no
        // outline.
        p.setPen(outline);
        p.setBrush(shell);
        p.drawPath(base);
        p.drawLine(QPointF(20, 34.5), QPointF(28, 34.5));
        break;
    }
    case Glyph::DevDesktop:
    // Desktop and legacy share one drawing and differ in the glass colour chosen above and in the
    // lamp on the case below.
    case Glyph::DevLegacy: {
        monitorShape(p, QRectF(5, 9, 28, 21), glass, 1.6);
        p.setPen(outline);
        p.setBrush(shell);
        p.drawRect(QRectF(16, 30, 6, 4));
        p.drawRoundedRect(QRectF(11, 34, 16, 3), 1, 1);
        p.drawRoundedRect(QRectF(35, 11, 9, 26), 1.5, 1.5);
        p.drawLine(QPointF(37.5, 15), QPointF(41.5, 15));
        p.drawLine(QPointF(37.5, 18), QPointF(41.5, 18));
        if (legacy) {
            // an older device without Wi-Fi Direct: a plain grey station
            p.setPen(QPen(palette::inkDark, 1.2));
            p.setBrush(palette::gold);
            p.drawEllipse(QPointF(39.5, 31), 1.8, 1.8);
        } else {
            p.setBrush(palette::good);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(39.5, 31), 1.6, 1.6);
        }
        break;
    }
    case Glyph::DevCamera: {
        p.setPen(outline);
        p.setBrush(shell);
        QPainterPath body;
        body.addRoundedRect(QRectF(6, 15, 36, 22), 4, 4);
        body.addRoundedRect(QRectF(16, 11, 13, 6), 2, 2);
        // The hump reaches from 11 to 17 and the body starts at 15. Merging the two keeps the
        // outline from being stroked across their overlap.
        p.drawPath(body.simplified());
        p.setBrush(palette::inkDark);
        p.drawEllipse(QPointF(24, 26), 8, 8);
        // The gradient's centre lies 2 units left of and above the lens centre, which puts the
        // light spot at the upper left.
        QRadialGradient g(QPointF(22, 24), 7);
        g.setColorAt(0, palette::accentLight);
        g.setColorAt(1, palette::accent);
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(24, 26), 5.5, 5.5);
        p.setBrush(palette::weak);
        p.drawEllipse(QPointF(36.5, 19.5), 1.8, 1.8);
        break;
    }
    case Glyph::DevTv: {
        monitorShape(p, QRectF(4, 9, 40, 25), glass, 1.6);
        p.setPen(outline);
        p.drawLine(QPointF(16, 34), QPointF(13, 39));
        p.drawLine(QPointF(32, 34), QPointF(35, 39));
        p.drawLine(QPointF(10, 39), QPointF(38, 39));
        break;
    }
    case Glyph::DevRouter: {
        p.setPen(outline);
        // The aerials end at y = 26 and the box, drawn after them, starts at 25, so it hides their
        // lower ends.
        p.drawLine(QPointF(14, 26), QPointF(11, 10));
        p.drawLine(QPointF(34, 26), QPointF(37, 10));
        p.setBrush(shell);
        p.drawRoundedRect(QRectF(5, 25, 38, 12), 3, 3);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            // The lamps sit at x = 11, 16, 21 and 26; the first three are green and the last is
            // orange.
            p.setBrush(i < 3 ? palette::good : palette::weak);
            p.drawEllipse(QPointF(11 + i * 5, 31), 1.5, 1.5);
        }
        p.setPen(QPen(palette::accent, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        for (qreal r : {5.0, 9.0}) {
            QRectF rr(24 - r, 20 - r, 2 * r, 2 * r);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // The arc runs from 50 to 130 degrees and so is centred on straight up.
            p.drawArc(rr, 50 * 16, 80 * 16);
        }
        break;
    }
    case Glyph::DevPhone: {
        p.setPen(outline);
        p.setBrush(QColor(60, 72, 86));
        p.drawRoundedRect(QRectF(14, 5, 20, 38), 4, 4);
        QLinearGradient g(QPointF(16, 9), QPointF(32, 37));
        g.setColorAt(0, palette::accentLight);
        g.setColorAt(1, palette::accent);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(QRectF(16.5, 9.5, 15, 26));
        p.setBrush(QColor(200, 208, 216));
        p.drawEllipse(QPointF(24, 39.3), 1.7, 1.7);
        break;
    }
    case Glyph::DevPrinter: {
        p.setPen(outline);
        p.setBrush(Qt::white);
        // The order makes the depth: the body covers the lower edge of this sheet, and the printed
        // sheet is drawn last, lying over the front of the body.
        p.drawRect(QRectF(14, 6, 20, 12));
        p.setBrush(shell);
        p.drawRoundedRect(QRectF(6, 17, 36, 15), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(13, 28, 22, 13));
        p.setPen(QPen(palette::inkDisabled, 1.2));
        p.drawLine(QPointF(16, 32), QPointF(32, 32));
        p.drawLine(QPointF(16, 35.5), QPointF(28, 35.5));
        p.setPen(Qt::NoPen);
        p.setBrush(palette::good);
        p.drawEllipse(QPointF(37, 21.5), 1.6, 1.6);
        break;
    }
    default: break;
    }
    // Gives the caller back its transform, pen, brush and render hints.
    p.restore();
}

// Dashed links of the topology view, running from this computer at the bottom
// left towards a peer.
void drawConnectLine(QPainter &p, QSize size, int direction)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette::accent, 2.6, Qt::CustomDashLine, Qt::RoundCap);
    // Dash lengths are multiples of the pen width: 2.2 * 2.6 = 5.72 pixels of dash and 5.2 of gap.
    // Round caps add 1.3 at each end, so about 8.3 are seen as dash and 2.6 as gap. Changing the
    // pen width rescales the pattern.
    pen.setDashPattern({2.2, 2.0});
    p.setPen(pen);
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal m = 2.0;
    // 0 runs straight up, 2 runs to the right, and any other value takes the diagonal. The margin
    // of 2 leaves room for the round cap, which reaches 1.3 past the end point.
    switch (direction) {
    case 0: p.drawLine(QPointF(w / 2, h - m), QPointF(w / 2, m)); break;
    case 2: p.drawLine(QPointF(m, h / 2), QPointF(w - m, h / 2)); break;
    default: p.drawLine(QPointF(m, h - m), QPointF(w - m, m)); break;
    }
}

void drawGoBadge(QPainter &p, QSize size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 taken off leaves room for the outer half of the rim, 0.7 wide. A 22 by 22 badge gets r
    // = 10 and lettering of size 9.5.
    const qreal r = qMin(size.width(), size.height()) / 2.0 - 1;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.4), r * 1.4);
    g.setColorAt(0, palette::gold.lighter(125));
    g.setColorAt(1, palette::gold.darker(115));
    p.setPen(QPen(QColor(150, 100, 10), 1.4));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    QPainterPath t;
    t.addText(0, 0, artFont(r * 0.95), QStringLiteral("GO"));
    t.translate(c - t.boundingRect().center());
    p.fillPath(t, QColor(90, 56, 0));
}

void drawAppIcon(QPainter &p, QSize size)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(size.width(), size.height());
    // The half pixel puts the one-pixel outline on pixel centres, so its straight sides stay sharp
    // when the square starts on a whole pixel.
    QRectF r((size.width() - s) / 2.0 + 0.5, (size.height() - s) / 2.0 + 0.5, s - 1, s - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, palette::accentLight);
    g.setColorAt(1, palette::ink);
    p.setPen(QPen(palette::inkDark, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, s / 5, s / 5);
    // Common centre of the dot and the three arcs, a fifth of the size above the lower edge. At 48
    // pixels it lies at y = 37.9, and the widest arc, of radius 29.76, peaks near y = 8.1.
    const QPointF base(r.center().x(), r.bottom() - s * 0.2);
    p.setPen(QPen(Qt::white, qMax(1.4, s / 11), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (qreal k : {0.22, 0.42, 0.62}) {
        const qreal rr = s * k;
        p.drawArc(QRectF(base.x() - rr, base.y() - rr, 2 * rr, 2 * rr), 45 * 16, 90 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(base, s * 0.07, s * 0.07);
}

void drawLogo(QPainter &p, QSize size)
{
    p.setRenderHint(QPainter::Antialiasing);
    const int h = size.height();
    drawAppIcon(p, QSize(h, h));
    QPainterPath t;
    const qreal room = size.width() - h - 6;
    qreal px = h * 0.56;
    // Shrinks the lettering by half a pixel until it fits beside the mark. The loop always ends,
    // as px falls below 6 at the latest: with h = 48 it starts at 26.88 and would stop at 5.88,
    // even if room is negative.
    for (;;) {
        t = QPainterPath();
        t.addText(0, 0, artFont(px), QStringLiteral("Quenor"));
        if (t.boundingRect().width() <= room || px < 6)
            break;
        px -= 0.5;
    }
    const QRectF b = t.boundingRect();
    // Centres the word between h + 4 and the right edge. For 200 by 48 the middle is x = 126, so a
    // word filling all 146 pixels of room spans 53 to 199.
    t.translate(QPointF(h + 4 + (size.width() - h - 4) / 2.0, h / 2.0) - b.center());
    p.fillPath(t, palette::ink);
}

void drawMessageIcon(QPainter &p, QSize size)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = qMin(size.width(), size.height()) / 2.0 - 1;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.45), r * 1.5);
    g.setColorAt(0, palette::accentLight);
    g.setColorAt(1, palette::ink);
    p.setPen(QPen(palette::inkDark, 1));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Dot and stem form a lower-case i, both measured from r. At 32 by 32, r is 15: the dot's
    // centre is at y = 8.8 and the stem runs from 12.7 to 24.4.
    p.drawEllipse(QPointF(c.x(), c.y() - r * 0.48), r * 0.14, r * 0.14);
    p.drawRoundedRect(QRectF(c.x() - r * 0.11, c.y() - r * 0.22, r * 0.22, r * 0.78), r * 0.06, r * 0.06);
}

// Ten frames of sand running from the upper bulb into the lower one.
void drawSandGlass(QPainter &p, QSize size, int frame)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(size.width(), size.height());
    // Puts the origin at the neck of the glass, with 48 units across the shorter side. This
    // transform stays on the painter after the call, since the save further down covers only the
    // clipping.
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.scale(s / 48.0, s / 48.0);
    // Frames run from 0, nothing fallen, to 9, all fallen.
    const qreal runDown = frame / 9.0; // share of the sand already below

    QPainterPath glassPath;
    glassPath.moveTo(-12, -17);
    glassPath.lineTo(12, -17);
    glassPath.cubicTo(12, -7, 3, -4, 2, 0);
    glassPath.cubicTo(3, 4, 12, 7, 12, 17);
    glassPath.lineTo(-12, 17);
    glassPath.cubicTo(-12, 7, -3, 4, -2, 0);
    glassPath.cubicTo(-3, -4, -12, -7, -12, -17);
    glassPath.closeSubpath();
    p.fillPath(glassPath, QColor(250, 252, 254));

    p.save();
    // The sand shapes are plain and reach to 13 on both sides, past the glass; the clip cuts them
    // to the curved walls. It must be lifted before the outline is drawn, or the outer half of
    // that stroke would be lost.
    p.setClipPath(glassPath);
    // The surface sinks from -15 in frame 0 to -2 in frame 9; frame 3 gives about -10.7.
    const qreal topLevel = -2 - 13 * (1 - runDown); // sand surface in the upper bulb
    if (runDown < 1.0)
        p.fillRect(QRectF(-13, topLevel, 26, -2 - topLevel + 0.01), palette::sand);
    const qreal heap = 1 + 14 * runDown;
    QPainterPath pile;
    pile.moveTo(-13, 17);
    pile.lineTo(-13, 17 - heap * 0.65);
    // The curve passes halfway between its ends and the control point, so the middle of the pile
    // is 0.95 * heap high. In frame 9 heap is 15: the sides stand at y = 7.25 and the middle at
    // 2.75.
    pile.quadTo(0, 17 - heap * 1.25, 13, 17 - heap * 0.65);
    pile.lineTo(13, 17);
    pile.closeSubpath();
    if (frame > 0)
        p.fillPath(pile, palette::sand);
    // The falling stream belongs to frames 1 to 8 only. It shortens as the pile grows, from 14.7
    // units in frame 1 to 4.9 in frame 8.
    if (frame > 0 && frame < 9)
        p.fillRect(QRectF(-0.7, -1, 1.4, 17 - heap * 0.9), palette::sand.darker(110));
    p.restore();

    p.setPen(QPen(palette::ink, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glassPath);
    // The gradient covers only the upper cap. The lower one lies beyond its end and is therefore
    // filled evenly with the last colour.
    QLinearGradient wood(QPointF(0, -21), QPointF(0, -17));
    wood.setColorAt(0, palette::accent);
    wood.setColorAt(1, palette::ink);
    p.setPen(QPen(palette::inkDark, 1));
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(-15, -21, 30, 4), 1.5, 1.5);
    p.drawRoundedRect(QRectF(-15, 17, 30, 4), 1.5, 1.5);
}

} // namespace skinart
