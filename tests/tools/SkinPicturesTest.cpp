// The default skin: every stored picture exists in the kind and size the
// program expects, decodes with Qt from the source tree and from the linked-in
// resources, and the window outlines' colour key survives JPEG decoding.
#include "TestData.h"

#include "SkinResources.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

namespace {

struct Entry {
    std::string name;
    std::string kind;
    int width = 0;
    int height = 0;
};

std::vector<Entry> ReadEntries(const std::string &path)
{
    std::vector<Entry> out;
    for (const std::string &line : ReadLines(path)) {
        std::istringstream in(line);
        Entry e;
        in >> e.name >> e.kind >> e.width >> e.height;
        out.push_back(e);
    }
    return out;
}

// The resource form's own list of its stored pictures.
const std::vector<Entry> &StoredPictures()
{
    static const std::vector<Entry> entries = {
#define SKIN_PICTURE(name, kind, width, height)        {#name, #kind, width, height},
#define SKIN_BUTTON_PICTURE(name, kind, width, height) {#name, #kind, width, height},
#include "ui/SkinPictures.inc"
#undef SKIN_PICTURE
#undef SKIN_BUTTON_PICTURE
    };
    return entries;
}

const std::vector<Entry> &Manifest()
{
    static const std::vector<Entry> entries = ReadEntries(SourcePath("resources/skin/pictures.txt"));
    return entries;
}

QString Extension(const std::string &kind)
{
    if (kind == "JPEG")
        return QStringLiteral(".jpg");
    if (kind == "PNG")
        return QStringLiteral(".png");
    if (kind == "BMP")
        return QStringLiteral(".bmp");
    return QStringLiteral(".ico");
}

QString SourceFile(const Entry &e)
{
    return QString::fromStdString(SourcePath("resources/skin/" + e.name)) + Extension(e.kind);
}

class SkinPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_tools";
        static char *argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
        QnInitSkinResources();
    }
};

constexpr QRgb kKey = 0xFF0000;

bool IsKey(QRgb px)
{
    return (px & 0xFFFFFF) == kKey;
}

TEST_F(SkinPictures, ManifestHoldsEveryStoredPictureInItsKindAndSize)
{
    std::map<std::string, Entry> manifest;
    for (const Entry &e : Manifest())
        manifest[e.name] = e;
    const std::vector<Entry> &catalogue = StoredPictures();
    ASSERT_FALSE(catalogue.empty());
    std::set<std::string> stored;
    for (const Entry &want : catalogue) {
        SCOPED_TRACE(want.name);
        stored.insert(want.name);
        auto it = manifest.find(want.name);
        ASSERT_NE(it, manifest.end());
        EXPECT_EQ(it->second.kind, want.kind);
        EXPECT_EQ(it->second.width, want.width);
        EXPECT_EQ(it->second.height, want.height);
    }
    // every other picture is an image list a window keeps itself
    for (const Entry &e : Manifest()) {
        if (!stored.count(e.name)) {
            EXPECT_EQ(e.name.rfind("Image", 0), 0u) << e.name;
        }
    }
}

TEST_F(SkinPictures, EveryPictureDecodesAtItsSizeFromFileAndResource)
{
    ASSERT_FALSE(Manifest().empty());
    for (const Entry &e : Manifest()) {
        SCOPED_TRACE(e.name);
        const QSize size(e.width, e.height);
        QImageReader file(SourceFile(e));
        const QImage fromFile = file.read();
        ASSERT_FALSE(fromFile.isNull()) << file.errorString().toStdString();
        EXPECT_EQ(fromFile.size(), size);
        QImageReader resource(QStringLiteral(":/skin/") + QString::fromStdString(e.name));
        const QByteArray format = resource.format().toLower();
        const QImage fromResource = resource.read();
        ASSERT_FALSE(fromResource.isNull()) << resource.errorString().toStdString();
        EXPECT_EQ(fromResource.size(), size);
        EXPECT_EQ(fromResource.convertToFormat(QImage::Format_ARGB32), fromFile.convertToFormat(QImage::Format_ARGB32));
        const QByteArray expected = e.kind == "JPEG"  ? "jpeg"
                                    : e.kind == "ICO" ? "ico"
                                    : e.kind == "PNG" ? "png"
                                                      : "bmp";
        EXPECT_EQ(format, expected);
    }
}

// JPEG keeps the colour key exact only in whole 8x8 blocks of it; a key pixel
// that comes back as (254, 0, 0) would show as a red fringe around a window.
TEST_F(SkinPictures, JpegKeyPixelsDecodeExactlyInWholeBlocks)
{
    for (const Entry &e : Manifest()) {
        if (e.kind != "JPEG")
            continue;
        SCOPED_TRACE(e.name);
        const QImage img = QImage(SourceFile(e)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull());
        for (int by = 0; by < img.height(); by += 8) {
            for (int bx = 0; bx < img.width(); bx += 8) {
                int key = 0;
                int pixels = 0;
                for (int y = by; y < std::min(by + 8, img.height()); ++y) {
                    for (int x = bx; x < std::min(bx + 8, img.width()); ++x) {
                        const QRgb px = img.pixel(x, y);
                        ++pixels;
                        key += IsKey(px);
                        const bool nearKey = qRed(px) >= 232 && qGreen(px) <= 24 && qBlue(px) <= 24;
                        EXPECT_FALSE(nearKey && !IsKey(px)) << "pixel " << x << "," << y;
                    }
                }
                EXPECT_TRUE(key == 0 || key == pixels) << "block at " << bx << "," << by;
            }
        }
    }
}

// A window takes its outline from its background: the corners are cut away
// with the colour key, the inside is not.
TEST_F(SkinPictures, WindowBackgroundsCutTheirCornersWithTheKey)
{
    int backgrounds = 0;
    for (const Entry &e : Manifest()) {
        const bool window = (e.kind == "JPEG" && e.width == 400 && e.height >= 162) || e.name == "ImgProgressMsgBox";
        if (!window)
            continue;
        ++backgrounds;
        SCOPED_TRACE(e.name);
        const QImage img(SourceFile(e));
        const int w = img.width() - 1;
        const int h = img.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
            EXPECT_TRUE(IsKey(img.pixel(corner))) << corner.x() << "," << corner.y();
        EXPECT_FALSE(IsKey(img.pixel(w / 2, h / 2)));
        EXPECT_FALSE(IsKey(img.pixel(w / 2, 0)));
        EXPECT_FALSE(IsKey(img.pixel(0, h / 2)));
    }
    EXPECT_GT(backgrounds, 0);
}

// The close, help and partition pictures stand on the title band from row 8,
// at the right: the band is as flat there as their own surround, so no
// lighter rectangle shows around them.
TEST_F(SkinPictures, TitleButtonsLieFlushOnEveryBand)
{
    const QImage close(SourceFile({"ImgBtnMainFormClose_Normal", "JPEG", 15, 15}));
    const QImage partition(SourceFile({"ImgMainFormPartition", "JPEG", 10, 15}));
    ASSERT_FALSE(close.isNull());
    ASSERT_FALSE(partition.isNull());
    const QColor surround = close.pixelColor(0, 0);
    const auto near = [](const QColor &a, const QColor &b) {
        constexpr int kJpegNoise = 3;
        return std::abs(a.red() - b.red()) <= kJpegNoise && std::abs(a.green() - b.green()) <= kJpegNoise &&
               std::abs(a.blue() - b.blue()) <= kJpegNoise;
    };
    EXPECT_TRUE(near(partition.pixelColor(0, 0), surround));
    int backgrounds = 0;
    for (const Entry &e : Manifest()) {
        if (e.kind != "JPEG" || e.width != 400 || e.height < 162)
            continue;
        ++backgrounds;
        SCOPED_TRACE(e.name);
        const QImage img(SourceFile(e));
        for (int y = 8; y < 8 + 15; ++y)
            for (int x = 340; x < 392; x += 4)
                EXPECT_TRUE(near(img.pixelColor(x, y), surround)) << x << "," << y;
    }
    EXPECT_GT(backgrounds, 0);
}

// The tray shows 16x16: each tray icon carries an image of that size, and the
// six link states look different there.
TEST_F(SkinPictures, TrayIconsTellTheSixStatesApartAtTraySize)
{
    const char *states[] = {"ImgTrayIconNoExist", "ImgTrayIconLost", "ImgTrayIconWeak",
                            "ImgTrayIconNormal",  "ImgTrayIconGood", "ImgTrayIconWepError"};
    std::vector<QImage> small;
    for (const char *name : states) {
        SCOPED_TRACE(name);
        QImageReader reader(QStringLiteral(":/skin/") + QString::fromLatin1(name));
        QImage found;
        for (int i = 0; i < reader.imageCount(); ++i) {
            reader.jumpToImage(i);
            const QImage img = reader.read();
            if (img.size() == QSize(16, 16))
                found = img.convertToFormat(QImage::Format_ARGB32);
        }
        ASSERT_FALSE(found.isNull());
        small.push_back(found);
    }
    for (size_t a = 0; a < small.size(); ++a)
        for (size_t b = a + 1; b < small.size(); ++b)
            EXPECT_NE(small[a], small[b]) << states[a] << " vs " << states[b];
}

} // namespace
