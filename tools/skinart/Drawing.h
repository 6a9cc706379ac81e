#pragma once
// Drawing helpers shared by the art units. Everything is vector drawing with
// QPainter; no picture is taken from outside.
#include "Catalogue.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>

class QPainter;

namespace skinart {

// Renders one catalogue picture at its exact size.
QImage render(const Picture &picture);

// Further images of an icon file after the first (the tray icons carry a
// hand-made 16x16 image so the six states stay apart at tray size).
QList<QImage> extraIconImages(const Picture &picture);

// The readable sans-serif face used for letters in the art.
QFont artFont(qreal pixelSize, bool bold = true);

// Draws a glyph into a square box. stroke is the line width in device pixels.
void drawGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &ink, qreal stroke);

// Icons.cpp
void drawTrayIcon(QPainter &painter, int size, int state);
void drawListIcon(QPainter &painter, int size, Glyph glyph, bool greyed);
void drawDeviceIcon(QPainter &painter, QSize size, Glyph glyph, bool owner);
void drawConnectLine(QPainter &painter, QSize size, int direction);
void drawGoBadge(QPainter &painter, QSize size);
void drawAppIcon(QPainter &painter, QSize size);
void drawLogo(QPainter &painter, QSize size);
void drawMessageIcon(QPainter &painter, QSize size);
void drawSandGlass(QPainter &painter, QSize size, int frame);

} // namespace skinart
