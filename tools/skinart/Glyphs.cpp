// Button and list glyphs, drawn on a 24x24 grid and scaled into their box.
#include "Drawing.h"
#include "Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace skinart {

namespace {

// Turns a glyph value into strokes and fills on a 24x24 grid with y growing downwards. drawGlyph
// builds one GlyphPainter on the stack, which maps the grid onto the target box, and the switch
// then calls its shape helpers in painting order, so later shapes cover earlier ones. The helpers
// share the painter's current pen: a width set with pen() stays in force until the next pen()
// call, while width keeps the base value to return to. When drawGlyph returns, the destructor
// gives the painter back its former state. Letters go through artFont and become filled outlines.
class GlyphPainter {
public:
    // The box needs a width above zero, because stroke is divided by the scale taken from it. A
    // box that is not square stretches the glyph, as the two axes are scaled separately.
    GlyphPainter(QPainter &painter, const QRectF &box, const QColor &ink, qreal stroke) : p(painter), ink(ink)
    {
        // Pairs with the restore in the destructor, so transform, pen, brush and render hint do
        // not leak into the caller's later drawing.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(box.topLeft());
        scale = box.width() / 24.0;
        p.scale(scale, box.height() / 24.0);
        // The pen is scaled along with the grid, so the width is divided by the scale first. For a
        // box 48 wide and a stroke of 3, scale is 2 and width 1.5, which comes out as 3 again.
        width = stroke / scale;
        pen(width);
        p.setBrush(Qt::NoBrush);
    }
    ~GlyphPainter() { p.restore(); }

    // Sets the painter's pen in grid units; without a colour it uses ink. It leaves the field
    // width alone, so factors such as width * 1.2 do not build up over several calls.
    void pen(qreal w, const QColor *colour = nullptr)
    {
        QPen pn(colour ? *colour : ink, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pn);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
    // Strokes the points as one path, which gives round joins at the corners instead of separate
    // line ends. The list must hold at least one point, since the first is read unchecked.
    void polyline(std::initializer_list<QPointF> pts)
    {
        QPainterPath path;
        auto it = pts.begin();
        path.moveTo(*it);
        for (++it; it != pts.end(); ++it)
            path.lineTo(*it);
        p.strokePath(path, p.pen());
    }
    // Fills with the given colour and draws no outline. To get both, call stroke afterwards, so
    // that the fill does not cover the inner half of the line.
    void fill(const QPainterPath &path, const QColor &c) { p.fillPath(path, c); }
    void fillInk(const QPainterPath &path) { p.fillPath(path, ink); }
    void stroke(const QPainterPath &path) { p.strokePath(path, p.pen()); }

    // Arc around c with radius r from start to start + span degrees (counter-clockwise
    // positive, 0 = three o'clock), with an arrow head at its end.
    void arcArrow(QPointF c, qreal r, qreal start, qreal span, qreal head = 4.0)
    {
        QRectF rect(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QPainterPath path;
        path.arcMoveTo(rect, start);
        path.arcTo(rect, start, span);
        stroke(path);
        // The sum may leave the range 0 to 360 without harm, as sine and cosine repeat. A start of
        // 100 with span -290 ends at -190, the same place as 170, just above nine o'clock.
        const qreal end = qDegreesToRadians(start + span);
        // Angles run counter-clockwise but y grows downwards, hence the minus before the sine.
        QPointF tip(c.x() + r * qCos(end), c.y() - r * qSin(end));
        // tangent in the direction of travel
        const qreal dir = span >= 0 ? 1.0 : -1.0;
        // For the end at -190 degrees with a negative span this gives about (0.17, -0.98), so the
        // head points upwards, which is clockwise travel on the left side of the circle.
        QPointF t(-qSin(end) * dir, -qCos(end) * dir);
        QPointF n(-t.y(), t.x());
        QPainterPath headPath;
        // The head reaches 0.9 of its size beyond the arc's end and 0.35 behind it. With head 6
        // that is 5.4 ahead and 2.1 back, so the arc needs a gap in front of its end.
        headPath.moveTo(tip + t * head * 0.9);
        headPath.lineTo(tip - t * head * 0.35 + n * head * 0.8);
        headPath.lineTo(tip - t * head * 0.35 - n * head * 0.8);
        headPath.closeSubpath();
        fillInk(headPath);
    }
    // Straight arrow whose point lies exactly on to. The two points must differ, as the direction
    // is found by dividing by their distance.
    void arrow(QPointF from, QPointF to, qreal head = 5.0)
    {
        QPointF d = to - from;
        qreal len = std::hypot(d.x(), d.y());
        QPointF u = d / len;
        QPointF n(-u.y(), u.x());
        // The shaft stops 0.6 of a head short of the point, so its round cap does not show beyond
        // the tip. From (12, 3) to (12, 15.5) with head 6 it ends at y 11.9, inside the head that
        // begins at 9.5.
        line(from.x(), from.y(), to.x() - u.x() * head * 0.6, to.y() - u.y() * head * 0.6);
        QPainterPath h;
        h.moveTo(to);
        h.lineTo(to - u * head + n * head * 0.75);
        h.lineTo(to - u * head - n * head * 0.75);
        h.closeSubpath();
        fillInk(h);
    }
    // Centres the text on r. Only the centre of r counts: the text is neither clipped nor shrunk,
    // so px has to be chosen to fit. px is in grid units and grows with the box.
    void text(const QRectF &r, const QString &s, qreal px, bool bold = true, const QColor *c = nullptr)
    {
        QPainterPath path;
        QFont f = artFont(px, bold);
        path.addText(0, 0, f, s);
        QRectF b = path.boundingRect();
        // addText places the baseline at the origin, so the outline is moved by its real bounds.
        // This centres the visible shape, whatever ascent and side bearings the font has.
        path.translate(r.center() - b.center());
        fill(path, c ? *c : ink);
    }
    // Open box with its floor at 20; y is the top of both side walls.
    void tray(qreal y) { polyline({{4, y}, {4, 20}, {20, 20}, {20, y}}); }
    // Green disc with a white plus, drawn last by its callers so that it lies over the picture's
    // corner. It leaves the pen at the base width in ink, whatever was set before.
    void plusBadge(qreal cx, qreal cy, qreal r)
    {
        QPainterPath disc;
        disc.addEllipse(QPointF(cx, cy), r, r);
        fill(disc, palette::good);
        QColor white(Qt::white);
        pen(width * 0.9, &white);
        line(cx - r * 0.55, cy, cx + r * 0.55, cy);
        line(cx, cy - r * 0.55, cx, cy + r * 0.55);
        pen(width);
    }
    // Sheet with a half-transparent white fill, so the background still shows through. The corner
    // radius is fixed and does not follow the size of the card.
    void card(qreal x1, qreal y1, qreal x2, qreal y2)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(x1, y1, x2 - x1, y2 - y1), 1.5, 1.5);
        fill(path, QColor(255, 255, 255, 150));
        stroke(path);
    }
    // The rectangle is the screen alone. The stand reaches 3 units below y2, plus half the line
    // width, so y2 must leave room for it.
    void monitor(qreal x1, qreal y1, qreal x2, qreal y2, const QColor &screen)
    {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(x1, y1, x2 - x1, y2 - y1), 1.5, 1.5);
        fill(frame, screen);
        stroke(frame);
        qreal cx = (x1 + x2) / 2;
        line(cx, y2, cx, y2 + 2.5);
        line(cx - 3.5, y2 + 3, cx + 3.5, y2 + 3);
    }
    void gear(QPointF c, qreal outer, qreal inner, qreal hole, int teeth)
    {
        QPainterPath body;
        body.addEllipse(c, inner, inner);
        for (int i = 0; i < teeth; ++i) {
            QPainterPath tooth;
            const qreal w = inner * 0.55;
            // Each tooth runs from the outer radius to the centre, pointing up, before it is
            // turned into place. With 8 teeth the steps are 45 degrees.
            tooth.addRoundedRect(QRectF(-w / 2, -outer, w, outer), w * 0.25, w * 0.25);
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(360.0 * i / teeth);
            // United rather than added as a further subpath: with the path's default odd-even
            // rule, overlapping teeth and disc would cancel out and leave gaps.
            body = body.united(t.map(tooth));
        }
        QPainterPath h;
        h.addEllipse(c, hole, hole);
        // The hole is cut last, because the teeth reach into the centre and would fill it again.
        fillInk(body.subtracted(h));
    }
    // Concentric arcs, one for each radius, stroked with the current pen. The defaults run from 45
    // to 135 degrees, which opens straight up.
    void waves(QPointF c, std::initializer_list<qreal> radii, qreal from = 45, qreal span = 90)
    {
        for (qreal r : radii) {
            QPainterPath a;
            QRectF rect(c.x() - r, c.y() - r, 2 * r, 2 * r);
            a.arcMoveTo(rect, from);
            a.arcTo(rect, from, span);
            stroke(a);
        }
    }
    void dot(QPointF c, qreal r)
    {
        QPainterPath d;
        d.addEllipse(c, r, r);
        fillInk(d);
    }
    void padlock(QRectF bodyRect, qreal shackleR)
    {
        QPainterPath shackle;
        const qreal cx = bodyRect.center().x();
        // Puts the centre of the bend 0.9 radii above the body, which is the length of the
        // straight legs. For a body top at 11 and radius 3.8 the centre is at y 7.58 and the
        // shackle's top at 3.78.
        QRectF arc(cx - shackleR, bodyRect.top() - shackleR * 1.9, 2 * shackleR, 2 * shackleR);
        shackle.moveTo(cx - shackleR, bodyRect.top());
        shackle.lineTo(cx - shackleR, arc.center().y());
        // Starts at the left end, where the first leg stops, and goes clockwise over the top to
        // the right leg.
        shackle.arcTo(arc, 180, -180);
        shackle.lineTo(cx + shackleR, bodyRect.top());
        stroke(shackle);
        QPainterPath body;
        body.addRoundedRect(bodyRect, 1.5, 1.5);
        // Filled after the shackle, so the round ends of the legs disappear under the body.
        fillInk(body);
    }
    // Key lying on its side, with x and y the middle of the bow and s its size. It leaves the pen
    // at the base width.
    void key(qreal x, qreal y, qreal s)
    {
        QPainterPath bow;
        bow.addEllipse(QPointF(x, y), 3.6 * s, 3.6 * s);
        QPainterPath hole;
        hole.addEllipse(QPointF(x - 1.0 * s, y), 1.3 * s, 1.3 * s);
        fillInk(bow.subtracted(hole));
        pen(width * 1.1);
        // Begins 3 s from the middle while the bow's radius is 3.6 s, so shaft and bow overlap
        // without a gap.
        line(x + 3 * s, y, x + 11.5 * s, y);
        line(x + 9 * s, y, x + 9 * s, y + 3.2 * s);
        line(x + 11.5 * s, y, x + 11.5 * s, y + 3.8 * s);
        pen(width);
    }
    // Card with a seal on its lower right corner. The ribbon tails reach 17 s below y, well past
    // the card's own 12 s: with y 4 and s 1.15 they end at 23.55, just inside the grid.
    void certificate(qreal x, qreal y, qreal s)
    {
        card(x, y, x + 15 * s, y + 12 * s);
        line(x + 3 * s, y + 3.5 * s, x + 12 * s, y + 3.5 * s);
        line(x + 3 * s, y + 6.5 * s, x + 8 * s, y + 6.5 * s);
        QPainterPath seal;
        QPointF c(x + 11.5 * s, y + 10 * s);
        seal.addEllipse(c, 3.2 * s, 3.2 * s);
        QPainterPath tails;
        tails.moveTo(c + QPointF(-2 * s, 2 * s));
        tails.lineTo(c + QPointF(-2.6 * s, 7 * s));
        tails.lineTo(c + QPointF(0, 5.4 * s));
        tails.lineTo(c + QPointF(2.6 * s, 7 * s));
        tails.lineTo(c + QPointF(2 * s, 2 * s));
        tails.closeSubpath();
        fill(tails, palette::weak);
        fill(seal, palette::weak);
    }
    // Two interlocked chain links along the given angle, the second being the first turned by 180
    // degrees.
    void link(QPointF c, qreal angle)
    {
        for (int i = 0; i < 2; ++i) {
            QPainterPath cap;
            cap.addRoundedRect(QRectF(-7.5, -3.3, 11, 6.6), 3.3, 3.3);
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(angle + 180 * i);
            // Transforms apply in reverse order, so this shift happens before the turn. It moves
            // the link from -7.5..3.5 to -8..3; its partner then covers -3..8, and the two overlap
            // by 6 units around c.
            t.translate(-0.5, 0);
            // Brings back the caller's pen after the thicker one used for the links.
            p.save();
            pen(width * 1.25);
            p.strokePath(t.map(cap), p.pen());
            p.restore();
        }
    }
    void phone(QRectF r)
    {
        QPainterPath body;
        body.addRoundedRect(r, 1.5, 1.5);
        fill(body, palette::accentLight);
        stroke(body);
        dot(QPointF(r.center().x(), r.bottom() - 1.6), 0.7);
    }

    // Borrowed, not owned: the painter must outlive this object, whose destructor still uses it.
    QPainter &p;
    QColor ink;
    qreal scale = 1;
    // Base line width in grid units, set by the constructor. Multiples of it go to pen(), and
    // pen(width) returns to normal.
    qreal width = 1.5;
};

// Background of the letter badges. These colours are fixed and do not follow the ink passed to
// drawGlyph.
QColor badgeColour(Glyph g)
{
    switch (g) {
    case Glyph::LetterA: return QColor(38, 136, 150);
    case Glyph::LetterB: return QColor(104, 124, 146);
    case Glyph::LetterG: return palette::accent;
    case Glyph::LetterN: return palette::ink;
    case Glyph::LetterAC: return QColor(92, 88, 166);
    default: return palette::ink;
    }
}

} // namespace

// Rounds the size to whole pixels and keeps it at 1 or more, since Qt does not accept a pixel size
// of zero: 0.3 rounds to 0 and becomes 1. For glyph text the rounding happens in grid units,
// before scaling.
QFont artFont(qreal pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void drawGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &ink, qreal stroke)
{
    // Lives until the function returns, so a case may leave any pen behind without resetting it.
    GlyphPainter g(painter, box, ink, stroke);
    const QColor light = palette::accentLight;
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // Glyph value that lacks a case.
    switch (glyph) {
    case Glyph::None: break;
    case Glyph::Close:
    case Glyph::Cross:
        g.pen(g.width * 1.2);
        g.line(6, 6, 18, 18);
        g.line(18, 6, 6, 18);
        break;
    case Glyph::Help: g.text(QRectF(0, 0, 24, 24), QStringLiteral("?"), 20); break;
    case Glyph::Plus:
        g.pen(g.width * 1.2);
        g.line(12, 5, 12, 19);
        g.line(5, 12, 19, 12);
        break;
    case Glyph::Trash: {
        g.line(4.5, 7, 19.5, 7);
        g.polyline({{9.5, 7}, {10, 4.2}, {14, 4.2}, {14.5, 7}});
        QPainterPath can;
        can.moveTo(6.5, 7);
        can.lineTo(7.8, 20);
        can.lineTo(16.2, 20);
        can.lineTo(17.5, 7);
        g.stroke(can);
        g.pen(g.width * 0.8);
        g.line(10, 10, 10.3, 17);
        g.line(14, 10, 13.7, 17);
        break;
    }
    case Glyph::Pencil: {
        QPainterPath body;
        body.moveTo(7, 14.5);
        body.lineTo(15.5, 6);
        body.lineTo(18.5, 9);
        body.lineTo(10, 17.5);
        body.closeSubpath();
        g.fill(body, palette::weak);
        g.stroke(body);
        QPainterPath tip;
        tip.moveTo(7, 14.5);
        tip.lineTo(10, 17.5);
        tip.lineTo(5, 19.5);
        tip.closeSubpath();
        g.fillInk(tip);
        g.line(14, 7.5, 17, 10.5);
        break;
    }
    case Glyph::Import:
        g.tray(14);
        g.arrow({12, 3}, {12, 15.5}, 6);
        break;
    case Glyph::Export:
        g.tray(14);
        g.arrow({12, 15}, {12, 2.5}, 6);
        break;
    case Glyph::Magnifier: {
        QPainterPath lens;
        lens.addEllipse(QPointF(10, 10), 5.8, 5.8);
        g.fill(lens, QColor(255, 255, 255, 140));
        g.stroke(lens);
        g.pen(g.width * 1.8);
        g.line(14.5, 14.5, 19.5, 19.5);
        break;
    }
    case Glyph::ArrowLeft:
        g.pen(g.width * 1.2);
        g.arrow({19.5, 12}, {4, 12}, 8);
        break;
    case Glyph::ArrowRight:
        g.pen(g.width * 1.2);
        g.arrow({4.5, 12}, {20, 12}, 8);
        break;
    case Glyph::ArrowUp:
        g.pen(g.width * 1.2);
        g.arrow({12, 20}, {12, 4}, 8);
        break;
    case Glyph::ArrowDown:
        g.pen(g.width * 1.2);
        g.arrow({12, 4}, {12, 20}, 8);
        break;
    case Glyph::Restart:
        g.pen(g.width * 1.1);
        // Clockwise from just left of the top round to 170 degrees, leaving a 70 degree gap at the
        // upper left for the head.
        g.arcArrow({12, 12}, 7, 100, -290, 6);
        break;
    case Glyph::Renew4:
        g.pen(g.width * 1.1);
        g.arcArrow({12, 12}, 8, 100, -290, 6);
        g.text(QRectF(7, 7, 10, 10), QStringLiteral("4"), 10);
        break;
    case Glyph::RotateCw:
        g.pen(g.width * 1.1);
        // Runs from 170 clockwise over the top to -60 degrees. RotateCcw is its mirror image, from
        // 10 to 240 degrees, so change both together.
        g.arcArrow({12, 13}, 7, 170, -230, 6.5);
        break;
    case Glyph::RotateCcw:
        g.pen(g.width * 1.1);
        g.arcArrow({12, 13}, 7, 10, 230, 6.5);
        break;
    case Glyph::ResetCounter:
        g.pen(g.width);
        // Mirror image of the Renew4 direction: counter-clockwise from 80 to 370 degrees, with the
        // gap at the upper right. The radius leaves space for the digit inside.
        g.arcArrow({12, 12}, 8.5, 80, 290, 6);
        g.text(QRectF(7, 7, 10, 10), QStringLiteral("0"), 10);
        break;
    case Glyph::Play: {
        QPainterPath t;
        t.moveTo(8, 5);
        t.lineTo(19, 12);
        t.lineTo(8, 19);
        t.closeSubpath();
        g.pen(g.width * 0.8);
        g.fillInk(t);
        // Stroking the filled triangle with the round-joined pen softens its corners and makes it
        // larger by half the pen width.
        g.stroke(t);
        break;
    }
    case Glyph::Pause: {
        QPainterPath bars;
        bars.addRoundedRect(QRectF(6.5, 5, 4, 14), 1, 1);
        bars.addRoundedRect(QRectF(13.5, 5, 4, 14), 1, 1);
        g.fillInk(bars);
        break;
    }
    case Glyph::Stop: {
        QPainterPath sq;
        sq.addRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
        g.fillInk(sq);
        break;
    }
    case Glyph::Info: {
        QPainterPath ring;
        ring.addEllipse(QPointF(12, 12), 9, 9);
        g.stroke(ring);
        g.dot({12, 7.3}, 1.5);
        g.pen(g.width * 1.3);
        g.line(12, 10.8, 12, 17);
        break;
    }
    case Glyph::Gear: g.gear({12, 12}, 9.6, 6.4, 2.6, 8); break;
    case Glyph::Pulse:
        g.pen(g.width * 1.05);
        g.polyline({{2.5, 13}, {7.5, 13}, {9.8, 6}, {13.2, 19}, {15.5, 10.5}, {17.2, 13}, {21.5, 13}});
        break;
    case Glyph::ProfileList:
        g.card(5, 3.5, 19, 20.5);
        g.line(8, 8, 16, 8);
        g.line(8, 12, 16, 12);
        g.line(8, 16, 13, 16);
        break;
    case Glyph::Radar: {
        QPainterPath ring;
        ring.addEllipse(QPointF(12, 12), 9, 9);
        g.fill(ring, QColor(255, 255, 255, 120));
        g.stroke(ring);
        g.pen(g.width * 0.7);
        QPainterPath inner;
        inner.addEllipse(QPointF(12, 12), 4.5, 4.5);
        g.stroke(inner);
        g.pen(g.width);
        // The hand is about 8.8 long, so it stops just inside the ring of radius 9.
        g.line(12, 12, 18.2, 5.8);
        g.dot({15.5, 15.5}, 1.5);
        g.dot({12, 12}, 1.2);
        break;
    }
    case Glyph::Direct:
        g.phone(QRectF(1.5, 5, 6.5, 14));
        g.phone(QRectF(16, 5, 6.5, 14));
        g.pen(g.width * 0.9);
        g.arrow({9.5, 9.5}, {14.8, 9.5}, 4.2);
        g.arrow({14.5, 14.5}, {9.2, 14.5}, 4.2);
        break;
    case Glyph::Display:
        g.monitor(3, 4, 21, 16, light);
        g.pen(g.width * 0.8);
        g.waves({12, 13.5}, {3, 6}, 50, 80);
        break;
    case Glyph::AccessPoint: {
        QPainterPath box;
        box.addRoundedRect(QRectF(3.5, 13.5, 17, 7), 2, 2);
        g.fill(box, light);
        g.stroke(box);
        g.line(7.5, 13.5, 6, 5);
        g.line(16.5, 13.5, 18, 5);
        g.dot({8, 17}, 1);
        g.dot({11.5, 17}, 1);
        break;
    }
    case Glyph::HotSpot: {
        QPainterPath pin;
        pin.moveTo(12, 22);
        pin.cubicTo(7, 16, 3.5, 12.5, 3.5, 9);
        // Half circle of radius 8.5 around (12, 9). It starts where the left curve ended, at (3.5,
        // 9), and ends at (20.5, 9), where the right curve begins.
        pin.arcTo(QRectF(3.5, 0.5, 17, 17), 180, -180);
        pin.cubicTo(20.5, 12.5, 17, 16, 12, 22);
        pin.closeSubpath();
        g.fillInk(pin);
        QColor white(Qt::white);
        // The pin is solid ink, so the waves and the dot on it have to be white to be seen.
        g.pen(g.width * 0.85, &white);
        g.waves({12, 12.5}, {3.2, 6.2}, 50, 80);
        QPainterPath d;
        d.addEllipse(QPointF(12, 12.5), 1.2, 1.2);
        g.fill(d, white);
        g.pen(g.width);
        break;
    }
    case Glyph::Waves:
        g.dot({12, 18.5}, 1.8);
        // The widest arc spans x 2.1 to 21.9 and peaks at y 4.5, so a larger radius would soon
        // leave the grid.
        g.waves({12, 18.5}, {5, 9.5, 14}, 45, 90);
        break;
    case Glyph::UpDown:
        g.pen(g.width * 1.1);
        g.arrow({8, 20}, {8, 4}, 6.5);
        g.arrow({16, 4}, {16, 20}, 6.5);
        break;
    case Glyph::BarChart: {
        QPainterPath bars;
        // Top and height of each bar add up to 19.5, here 13 + 6.5, so they share one foot just
        // above the base line.
        bars.addRect(QRectF(5, 13, 3.6, 6.5));
        bars.addRect(QRectF(10.2, 6, 3.6, 13.5));
        bars.addRect(QRectF(15.4, 10, 3.6, 9.5));
        g.fillInk(bars);
        g.line(3, 20.2, 21, 20.2);
        break;
    }
    case Glyph::Antenna:
        g.line(12, 10, 12, 20);
        g.line(8, 20.5, 16, 20.5);
        g.dot({12, 9}, 1.8);
        // From -40 to 40 degrees, opening to the right; the next call covers 140 to 220, the same
        // arcs opening to the left.
        g.waves({12, 9}, {4.5, 8}, -40, 80);
        g.waves({12, 9}, {4.5, 8}, 140, 80);
        break;
    case Glyph::Multimedia: {
        QPainterPath r;
        r.addRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        g.fill(r, light);
        g.stroke(r);
        QPainterPath t;
        t.moveTo(10, 8.8);
        t.lineTo(15.5, 12);
        t.lineTo(10, 15.2);
        t.closeSubpath();
        g.fillInk(t);
        break;
    }
    case Glyph::Shield: {
        QPainterPath s;
        s.moveTo(12, 3);
        s.lineTo(19.5, 6);
        s.lineTo(19.5, 11);
        s.cubicTo(19.5, 15.5, 16, 19, 12, 21.5);
        s.cubicTo(8, 19, 4.5, 15.5, 4.5, 11);
        s.lineTo(4.5, 6);
        s.closeSubpath();
        g.fill(s, light);
        g.stroke(s);
        g.polyline({{8.5, 12}, {11, 14.8}, {15.8, 9}});
        break;
    }
    case Glyph::Certificate: g.certificate(3.5, 4, 1.15); break;
    case Glyph::InstallCert:
        g.certificate(2, 3, 1.0);
        g.plusBadge(18, 18, 4.5);
        break;
    case Glyph::Flask: {
        QPainterPath f;
        f.moveTo(10, 3.5);
        f.lineTo(10, 9.5);
        f.lineTo(4.5, 19);
        f.quadTo(4, 20.5, 5.8, 20.5);
        f.lineTo(18.2, 20.5);
        f.quadTo(20, 20.5, 19.5, 19);
        f.lineTo(14, 9.5);
        f.lineTo(14, 3.5);
        QPainterPath liquid;
        liquid.moveTo(7.3, 14.5);
        liquid.lineTo(16.7, 14.5);
        liquid.lineTo(19.5, 19);
        liquid.quadTo(20, 20.5, 18.2, 20.5);
        liquid.lineTo(5.8, 20.5);
        liquid.quadTo(4, 20.5, 4.5, 19);
        liquid.closeSubpath();
        // Painted before the glass, so the outline covers the edge of the liquid. Its lower
        // corners repeat the curves of the flask and must change with them.
        g.fill(liquid, light);
        g.stroke(f);
        g.line(8.5, 3.5, 15.5, 3.5);
        break;
    }
    case Glyph::Sliders:
        // The pairs hold y first, then the x of the knob. The first entry spells out std::pair,
        // which fixes the type for the other two.
        for (auto [y, x] : {std::pair{6.5, 15.0}, {12.0, 8.5}, {17.5, 13.5}}) {
            g.line(4, y, 20, y);
            QPainterPath k;
            k.addEllipse(QPointF(x, y), 2.4, 2.4);
            // The white fill hides the rail behind the knob.
            g.fill(k, Qt::white);
            g.stroke(k);
        }
        break;
    case Glyph::Table: {
        QPainterPath r;
        r.addRect(QRectF(3.5, 4.5, 17, 15));
        g.fill(r, QColor(255, 255, 255, 150));
        g.stroke(r);
        QPainterPath head;
        head.addRect(QRectF(3.5, 4.5, 17, 4));
        g.fillInk(head);
        g.pen(g.width * 0.7);
        g.line(3.5, 13.5, 20.5, 13.5);
        // Starts at 8.5, the lower edge of the filled heading, so the column line divides the rows
        // alone.
        g.line(9.5, 8.5, 9.5, 19.5);
        break;
    }
    case Glyph::AddCredential: {
        g.card(2.5, 5, 19.5, 18);
        g.dot({7.5, 10}, 2);
        QPainterPath sh;
        sh.moveTo(4.3, 15.5);
        // The curve rises only halfway to its control point: its top is at y 13.5, clear of the
        // head dot that ends at 12.
        sh.quadTo(7.5, 11.5, 10.7, 15.5);
        g.stroke(sh);
        g.pen(g.width * 0.8);
        g.line(12.5, 9, 17, 9);
        g.line(12.5, 12.5, 16, 12.5);
        g.pen(g.width);
        g.plusBadge(18.5, 18.5, 4.5);
        break;
    }
    case Glyph::AddProfile:
        g.card(3.5, 3, 16.5, 20);
        g.line(6.5, 7.5, 13.5, 7.5);
        g.line(6.5, 11, 13.5, 11);
        g.line(6.5, 14.5, 10.5, 14.5);
        g.plusBadge(18.5, 18.5, 4.5);
        break;
    case Glyph::AddToList:
        g.line(3.5, 6.5, 14, 6.5);
        g.line(3.5, 11.5, 14, 11.5);
        // Shorter than the lines above, because the badge covers x 12.5 to 22.5 at this height.
        g.line(3.5, 16.5, 10, 16.5);
        g.plusBadge(17.5, 16.5, 5);
        break;
    case Glyph::Connect: g.link({12, 12}, -45); break;
    case Glyph::Wps:
        g.pen(g.width * 1.05);
        // Runs clockwise from 110 to -40 degrees; the second arc is the same turned by half a
        // circle. That leaves two gaps of 30 degrees for the heads.
        g.arcArrow({12, 12}, 8, 110, -150, 5);
        g.arcArrow({12, 12}, 8, 290, -150, 5);
        g.padlock(QRectF(9.2, 11.2, 5.6, 4.6), 1.7);
        break;
    case Glyph::Key: g.key(6.5, 12, 1.05); break;
    case Glyph::Padlock:
        // The thicker pen affects the shackle alone, as the body is filled without an outline.
        g.pen(g.width * 1.2);
        g.padlock(QRectF(5.5, 11, 13, 9.5), 3.8);
        break;
    case Glyph::Folder: {
        QPainterPath f;
        f.moveTo(3, 6.5);
        f.lineTo(9, 6.5);
        f.lineTo(11, 8.5);
        f.lineTo(21, 8.5);
        f.lineTo(21, 18.5);
        f.lineTo(3, 18.5);
        f.closeSubpath();
        g.fill(f, palette::sand);
        g.stroke(f);
        break;
    }
    case Glyph::ShareMedia: {
        QPainterPath f;
        f.moveTo(2.5, 6);
        f.lineTo(8.5, 6);
        f.lineTo(10.5, 8);
        f.lineTo(21.5, 8);
        f.lineTo(21.5, 19);
        f.lineTo(2.5, 19);
        f.closeSubpath();
        g.fill(f, palette::sand);
        g.stroke(f);
        QPainterPath t;
        t.moveTo(10, 10.5);
        t.lineTo(15.5, 13.5);
        t.lineTo(10, 16.5);
        t.closeSubpath();
        g.fillInk(t);
        break;
    }
    case Glyph::Check:
        g.pen(g.width * 1.5);
        g.polyline({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}});
        break;
    case Glyph::AdHoc:
        // The stand ends at y 14 and x 11, so it stays clear of the second monitor, which begins
        // at x 13 and sits lower.
        g.monitor(1.5, 4, 11, 11, light);
        g.monitor(13, 9.5, 22.5, 16.5, light);
        break;
    case Glyph::LetterA:
    case Glyph::LetterB:
    case Glyph::LetterG:
    case Glyph::LetterN:
    case Glyph::LetterAC: {
        QPainterPath badge;
        badge.addRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
        g.fill(badge, badgeColour(glyph));
        QColor white(Qt::white);
        const char *letter = glyph == Glyph::LetterA   ? "a"
                             : glyph == Glyph::LetterB ? "b"
                             : glyph == Glyph::LetterG ? "g"
                             : glyph == Glyph::LetterN ? "n"
                                                       : "ac";
        // Two letters need more width than one, so "ac" is set at 14 instead of 18 to fit the
        // badge 21 units wide.
        g.text(QRectF(1.5, 1.5, 21, 21), QString::fromLatin1(letter), glyph == Glyph::LetterAC ? 14 : 18, true, &white);
        break;
    }
    // Same shape as DisplayIdle; the two states differ in the screen colour alone.
    case Glyph::DisplayLinked: g.monitor(2.5, 3.5, 21.5, 16, palette::accent); break;
    case Glyph::DisplayIdle: g.monitor(2.5, 3.5, 21.5, 16, palette::glass); break;
    case Glyph::DevUnknown:
    case Glyph::DevNotebook:
    case Glyph::DevDesktop:
    case Glyph::DevCamera:
    case Glyph::DevTv:
    case Glyph::DevRouter:
    case Glyph::DevPhone:
    case Glyph::DevPrinter:
    case Glyph::DevLegacy:
        // device pictures are drawn by drawDeviceIcon
        break;
    }
}

} // namespace skinart
