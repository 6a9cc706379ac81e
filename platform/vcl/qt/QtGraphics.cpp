// Binding of pictures and canvases: Qt's bitmap and icon readers, image writing,
// resource files, and drawing on bitmaps and painting controls.
#include "platform/vcl/qt/QtCommon.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QResource>

#include <cstdlib>

namespace vclqt {

// Gives the fill of a disabled field: the button face colour, or a darker shade of it when the
// field already looks like the face, so that disabling still shows.
QColor DisabledFieldColor(const QColor &enabled)
{
    const QColor face = ToQColor(clBtnFace);
    // A field whose own colour is the face colour is greyed a step further.
    constexpr int kNear = 8;
    // All three channels have to be within 8. With a face of 240, 240, 240, a field of 233, 240,
    // 240 is near and gets about 214 in each channel; one of 231, 240, 240 is not and gets the
    // plain face.
    const bool near = std::abs(enabled.red() - face.red()) <= kNear &&
                      std::abs(enabled.green() - face.green()) <= kNear &&
                      std::abs(enabled.blue() - face.blue()) <= kNear;
    return near ? face.darker(112) : face;
}

// Returns an image that owns its copy, so it may outlive or differ from the buffer. Data has to
// hold Width * Height pixels, row after row with no padding.
QImage ToQImage(const TPixelBuffer &pixels)
{
    if (pixels.Empty())
        return QImage();
    QImage img(pixels.Width, pixels.Height, QImage::Format_ARGB32);
    for (int y = 0; y < pixels.Height; ++y)
        std::copy(pixels.Data.begin() + static_cast<size_t>(y) * pixels.Width,
                  pixels.Data.begin() + static_cast<size_t>(y + 1) * pixels.Width,
                  reinterpret_cast<uint32_t *>(img.scanLine(y)));
    return img;
}

// Wraps the buffer without copying: the pixels must stay alive and must not be reallocated while
// the image is in use. The const pointer makes Qt copy them before any write through the image.
QImage ImageView(const TPixelBuffer &pixels)
{
    if (pixels.Empty())
        return QImage();
    return QImage(reinterpret_cast<const uchar *>(pixels.Data.data()), pixels.Width, pixels.Height,
                  static_cast<qsizetype>(pixels.Width) * 4, QImage::Format_ARGB32);
}

TPixelBuffer FromQImage(const QImage &image)
{
    TPixelBuffer p;
    if (image.isNull())
        return p;
    // Whatever depth or alpha form the image came in, the rows copied below are then 32-bit values
    // with unmultiplied alpha.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    p.Width = img.width();
    p.Height = img.height();
    p.Data.resize(static_cast<size_t>(p.Width) * p.Height);
    for (int y = 0; y < p.Height; ++y) {
        auto *line = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
        std::copy(line, line + p.Width, p.Data.begin() + static_cast<size_t>(y) * p.Width);
    }
    return p;
}

// On failure `out` keeps its former content.
bool DecodeWithQt(const uint8_t *data, size_t size, const char *format, TPixelBuffer &out)
{
    EnsureApplication();
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    QSize sz = reader.size();
    // The size is checked before the pixels are decoded, so an oversized picture costs no memory.
    // 8192 by 8192 is exactly the limit and passes; the 64-bit product cannot overflow. A picture
    // whose size the reader cannot tell is refused too.
    if (!sz.isValid() || int64_t(sz.width()) * sz.height() > 64LL * 1024 * 1024)
        return false;
    QImage img = reader.read();
    if (img.isNull())
        return false;
    out = FromQImage(img);
    return true;
}

// Empty pixels become a null image, which Qt does not write: the result is then false.
bool EncodeWithQt(const TPixelBuffer &pixels, const String &fileName, const char *format)
{
    EnsureApplication();
    QImageWriter writer(Q(fileName), format);
    return writer.write(ToQImage(pixels));
}

bool SizeWithQt(const uint8_t *data, size_t size, const char *format, int &width, int &height)
{
    EnsureApplication();
    // Borrows the caller's bytes, which is enough as the reader is gone before this returns. No
    // pixel limit applies here, so a size can be reported for a picture that DecodeWithQt refuses.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const QSize sz = reader.size();
    if (!sz.isValid())
        return false;
    width = sz.width();
    height = sz.height();
    return true;
}

// Hands out a pointer into the resource table itself: the caller frees nothing and may use it only
// while the resource stays registered. Compressed entries have no such bytes and give false;
// ReadResource unpacks those.
bool ResourceView(const String &path, const uint8_t *&data, size_t &size)
{
    EnsureApplication();
    QResource resource(Q(path));
    if (!resource.isValid() || !resource.data() || resource.compressionAlgorithm() != QResource::NoCompression)
        return false;
    data = reinterpret_cast<const uint8_t *>(resource.data());
    size = static_cast<size_t>(resource.size());
    return true;
}

bool ReadResource(const String &path, std::vector<uint8_t> &out)
{
    EnsureApplication();
    // Straight from the resource table; opening it as a file costs far more.
    QResource resource(Q(path));
    if (resource.isValid() && resource.data()) { // a folder has no data
        if (resource.compressionAlgorithm() == QResource::NoCompression) {
            const auto *p = reinterpret_cast<const uint8_t *>(resource.data());
            out.assign(p, p + resource.size());
        } else {
            const QByteArray b = resource.uncompressedData();
            out.assign(b.begin(), b.end());
        }
        return true;
    }
    // A path that names no resource with data is tried as an ordinary file.
    QFile f(Q(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray b = f.readAll();
    out.assign(b.begin(), b.end());
    return true;
}

} // namespace vclqt

using vclqt::Q;
using vclqt::ToQColor;

// Runs f with a painter on the canvas's target: the bitmap's pixels or the control
// being painted.
template <class F>
void TCanvas::Paint(F &&f)
{
    // While a control is being painted its painter is used directly, and what f sets on it stays
    // set afterwards.
    if (FPainter) {
        f(*FPainter);
        return;
    }
    // Without pixels to draw on, f is not called at all.
    if (!FBitmap || FBitmap->GetEmpty())
        return;
    QImage img = vclqt::ToQImage(FBitmap->Pixels());
    {
        // The painter has to end with this block, before the image is read back. Each call copies
        // the whole bitmap out and in again.
        QPainter p(&img);
        f(p);
    }
    FBitmap->MutablePixels() = vclqt::FromQImage(img);
    FBitmap->PixelsChanged();
}

static QPen PenOf(const TPen *pen)
{
    if (pen->GetStyle() == psClear)
        return QPen(Qt::NoPen);
    QPen p(ToQColor(pen->GetColor()));
    p.setWidth(pen->GetWidth());
    // Indexed by the pen style's value, so the order must match that enumeration.
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    p.setStyle(styles[pen->GetStyle()]);
    return p;
}

// Any style but bsClear gives a solid fill.
static QBrush BrushOf(const TBrush *brush)
{
    if (brush->GetStyle() == bsClear)
        return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(brush->GetColor()));
}

void TCanvas::FillRect(const TRect &r)
{
    Paint([&](QPainter &p) { p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), BrushOf(FBrush.get())); });
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Paint([&](QPainter &p) {
        p.setPen(PenOf(FPen.get()));
        p.setBrush(BrushOf(FBrush.get()));
        // Qt's outline reaches one pixel past the rectangle's size, hence the further -1: from 0
        // to 10 the size is 9 and a one-pixel pen covers 0 to 9, leaving x2 and y2 out.
        p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    });
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Paint([&](QPainter &p) {
        p.setPen(PenOf(FPen.get()));
        p.setBrush(BrushOf(FBrush.get()));
        p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    });
}

void TCanvas::LineTo(int x, int y)
{
    TPoint from = FPenPos;
    Paint([&](QPainter &p) {
        p.setPen(PenOf(FPen.get()));
        p.drawLine(from.X, from.Y, x, y);
    });
    // The position moves even when there was nothing to paint on.
    FPenPos = TPoint{x, y};
}

void TCanvas::TextOut(int x, int y, const String &text)
{
    Paint([&](QPainter &p) {
        QFont f = vclqt::ToQFont(FFont.get());
        QFontMetrics fm(f);
        if (FBrush->GetStyle() != bsClear)
            p.fillRect(QRect(x, y, fm.horizontalAdvance(Q(text)), fm.height()), BrushOf(FBrush.get()));
        p.setFont(f);
        p.setPen(ToQColor(FFont->GetColor()));
        // Here y is the top of the text, while Qt wants the baseline: the ascent lies between
        // them.
        p.drawText(x, y + fm.ascent(), Q(text));
    });
    FPenPos = TPoint{x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect &r, int x, int y, const String &text)
{
    Paint([&](QPainter &p) {
        QRect clip(r.Left, r.Top, r.Width(), r.Height());
        if (FBrush->GetStyle() != bsClear)
            p.fillRect(clip, BrushOf(FBrush.get()));
        // Text is cut at the rectangle, but the background above fills all of it, however short
        // the text. Unlike TextOut, the pen position stays.
        p.setClipRect(clip);
        QFont f = vclqt::ToQFont(FFont.get());
        p.setFont(f);
        p.setPen(ToQColor(FFont->GetColor()));
        p.drawText(x, y + QFontMetrics(f).ascent(), Q(text));
    });
}

// Measured from the font alone, so it works without a bitmap or painter; Qt's fonts need the
// application object first.
int TCanvas::TextWidth(const String &text) const
{
    vclqt::EnsureApplication();
    return QFontMetrics(vclqt::ToQFont(FFont.get())).horizontalAdvance(Q(text));
}

// The height of one line of the font, whatever the text holds.
int TCanvas::TextHeight(const String &) const
{
    vclqt::EnsureApplication();
    return QFontMetrics(vclqt::ToQFont(FFont.get())).height();
}

void TCanvas::Draw(int x, int y, TGraphic *graphic)
{
    if (!graphic || graphic->GetEmpty())
        return;
    // Copied before painting starts, so a canvas can draw its own bitmap onto itself.
    QImage img = vclqt::ToQImage(graphic->Pixels());
    Paint([&](QPainter &p) { p.drawImage(x, y, img); });
}

void TCanvas::StretchDraw(const TRect &r, TGraphic *graphic)
{
    if (!graphic || graphic->GetEmpty())
        return;
    QImage img = vclqt::ToQImage(graphic->Pixels());
    // Stretched to fill r exactly, without keeping the proportions.
    Paint([&](QPainter &p) { p.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), img); });
}
