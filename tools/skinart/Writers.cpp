/*
 * Encodes finished images as JPEG, PNG, BMP or ICO files and can check a file against the image it
 * was made from. PNG and BMP go through Qt's writer, JPEG goes through libjpeg directly, and the
 * icon file is put together byte by byte. Failures are reported through one helper that fills the
 * caller's text and yields false. verify opens the path afresh, so it has to run after the writer
 * has returned, with the same image.
 */
#include "Writers.h"

#include "Palette.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace skinart {

namespace {

// mgr must stay the first member: libjpeg knows only its address, and onJpegError turns that
// address back into the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect its error_exit to return, and the default one ends the process. This one
// keeps the message and jumps back to the setjmp in writeJpeg.
void onJpegError(j_common_ptr info)
{
    auto *err = reinterpret_cast<JpegError *>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// The error pointer may be null. The result is always false, so a caller can return it directly.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Icon files are little-endian whatever the machine is, so the bytes are ordered explicitly.
void putLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// One icon image: a BITMAPINFOHEADER with the doubled height of icon bitmaps,
// BGRA rows bottom-up, then the 1-bit AND mask (1 = transparent).
QByteArray iconBitmap(const QImage &src)
{
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width();
    const int h = img.height();
    // Mask rows are padded to whole 32-bit words: 16 pixels take 4 bytes and 48 pixels take 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    putLe32(out, 40);
    putLe32(out, quint32(w));
    putLe32(out, quint32(h * 2));
    putLe16(out, 1);
    putLe16(out, 32);
    putLe32(out, 0);
    // Bytes of colour rows and mask together, without the header: a 16 by 16 image gives 1024 + 64
    // = 1088.
    putLe32(out, quint32(w * h * 4 + maskStride * h));
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(row[x])));
            out.append(char(qGreen(row[x])));
            out.append(char(qRed(row[x])));
            out.append(char(qAlpha(row[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray mask(maskStride, '\0');
        const auto *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Only fully
        // transparent pixels are masked; partly transparent ones rely on their alpha byte.
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(uchar(mask[x / 8]) | (0x80 >> (x % 8)));
        out.append(mask);
    }
    return out;
}

} // namespace

bool writeJpeg(const QImage &image, const QString &path, QString *error)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return fail(error, QStringLiteral("cannot create %1").arg(path));
    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    // An error in any libjpeg call below comes back to this line with a nonzero value, so this
    // branch does the clean-up for all of them.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        return fail(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(err.message)));
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The order matters. The defaults are derived from in_color_space and would choose YCbCr for
    // RGB input, so the colour space is set after them, and the sampling factors after that.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_RGB);
    jpeg_set_quality(&info, 100, TRUE);
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    // libjpeg itself advances next_scanline as it takes each row.
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failing
    // fclose.
    if (std::fclose(file) != 0)
        return fail(error, QStringLiteral("cannot write %1").arg(path));
    return true;
}

bool writePng(const QImage &image, const QString &path, QString *error)
{
    QImageWriter writer(path, "png");
    writer.setCompression(9);
    // The alpha channel is kept only when the image has one.
    if (!writer.write(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32)))
        return fail(error, QStringLiteral("%1: %2").arg(path, writer.errorString()));
    return true;
}

bool writeBmp(const QImage &image, const QString &path, QString *error)
{
    QImageWriter writer(path, "bmp");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return fail(error, QStringLiteral("%1: %2").arg(path, writer.errorString()));
    return true;
}

bool writeIco(const QList<QImage> &images, const QString &path, QString *error)
{
    QByteArray dir;
    putLe16(dir, 0);
    putLe16(dir, 1);
    putLe16(dir, quint16(images.size()));
    QByteArray data;
    // Image data starts behind the 6-byte header and one 16-byte entry per image. For images of 16
    // and 32 pixels that is 38; the first takes 40 + 1088 = 1128 bytes, so the second starts at
    // 1166.
    const quint32 first = quint32(6 + 16 * images.size());
    for (const QImage &img : images) {
        if (img.width() > 256 || img.height() > 256)
            return fail(error, QStringLiteral("%1: icon image too large").arg(path));
        const QByteArray bits = iconBitmap(img);
        // The size field is one byte, and the format writes 256 as 0.
        dir.append(char(img.width() == 256 ? 0 : img.width()));
        dir.append(char(img.height() == 256 ? 0 : img.height()));
        dir.append('\0');
        dir.append('\0');
        putLe16(dir, 1);
        putLe16(dir, 32);
        putLe32(dir, quint32(bits.size()));
        putLe32(dir, first + quint32(data.size()));
        data.append(bits);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(dir) != dir.size() ||
        file.write(data) != data.size())
        return fail(error, QStringLiteral("cannot write %1").arg(path));
    return true;
}

// kind selects the pixel rule; an unknown kind is checked for decoding and size only. Just one
// image is read back, so for an icon file drawn must be the first of the list.
bool verify(const QString &path, const char *kind, const QImage &drawn, QString *error)
{
    QImageReader reader(path);
    QImage back = reader.read();
    if (back.isNull())
        return fail(error, QStringLiteral("%1 does not decode: %2").arg(path, reader.errorString()));
    if (back.size() != drawn.size())
        return fail(error, QStringLiteral("%1 decodes as %2x%3, drawn %4x%5")
                               .arg(path)
                               .arg(back.width())
                               .arg(back.height())
                               .arg(drawn.width())
                               .arg(drawn.height()));
    const QByteArray k(kind);
    // Alpha is masked off, leaving 0xFF0000 to compare with the colour part of each pixel.
    const QRgb key = palette::key.rgb() & 0xFFFFFF;
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage b = back.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            if (k == "JPEG") {
                const bool wasKey = (pa & 0xFFFFFF) == key;
                const bool isKey = (pb & 0xFFFFFF) == key;
                if (wasKey != isKey)
                    return fail(error, QStringLiteral("%1: pixel %2,%3 %4 the colour key after decoding")
                                           .arg(path)
                                           .arg(x)
                                           .arg(y)
                                           .arg(wasKey ? "loses" : "turns into"));
            } else if (k == "PNG" || k == "BMP") {
                if (pa != pb)
                    return fail(error, QStringLiteral("%1: pixel %2,%3 changed").arg(path).arg(x).arg(y));
            } else if (k == "ICO") {
                // Alpha must match everywhere, but colour only where the pixel is fully opaque.
                if (qAlpha(pa) != qAlpha(pb) || (qAlpha(pa) == 255 && pa != pb))
                    return fail(error, QStringLiteral("%1: pixel %2,%3 changed").arg(path).arg(x).arg(y));
            }
        }
    }
    return true;
}

} // namespace skinart
