#pragma once
// Writing the pictures in their kinds, and checking them by reading them back.
#include <QImage>
#include <QList>
#include <QString>

namespace skinart {

// JPEG with the colour components stored as RGB (no conversion to YCbCr), no
// chroma subsampling and quality 100: flat 8x8 blocks then decode exactly, so
// the colour key of a window outline survives.
bool writeJpeg(const QImage &image, const QString &path, QString *error);
bool writePng(const QImage &image, const QString &path, QString *error);
// 24-bit bitmap.
bool writeBmp(const QImage &image, const QString &path, QString *error);
// Icon file of 32-bit images with alpha; the first image is the one the
// program's picture loader shows.
bool writeIco(const QList<QImage> &images, const QString &path, QString *error);

// Reads the file back with Qt and compares it with what was drawn: the size;
// for JPEG that key pixels stay exactly the key and no other pixel turns into
// it; for PNG and BMP that every pixel is unchanged.
bool verify(const QString &path, const char *kind, const QImage &drawn, QString *error);

} // namespace skinart
