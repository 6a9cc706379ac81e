// Pictures load by extension through libjpeg, libpng and Qt's readers.
#include "VclTestSupport.h"

#include <QImage>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {
using PicturesTest = VclTest;

// The size is odd and not square, so swapped axes or wrong row padding show up: 37 pixels of 3
// bytes make 111 bytes, which a bitmap file pads to 112. The last pixel (36, 22) is red 252, green
// 242 and blue 792 % 256 = 24.
QImage Gradient()
{
    QImage img(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y) % 256));
    return img;
}

TEST_F(PicturesTest, JpegAndPngWrittenByQtDecodeToTheSamePixels)
{
    QImage src = Gradient();
    struct Case {
        const char *name;
        const char *format;
        int quality;
        int tolerance;
    };
    // The tolerance can be 0 even for JPEG because the comparison is with Qt's decoding of the
    // same file, not with the source image, so the loss in compression does not count. A quality
    // of -1 leaves the choice to Qt. The name b.JPEG checks the longer extension and capital
    // letters.
    const Case cases[] = {
        {"a.png", "PNG", -1, 0}, {"a.jpg", "JPG", 95, 0}, {"b.JPEG", "JPG", 95, 0}, {"a.bmp", "BMP", -1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name;
        ASSERT_TRUE(src.save(QString::fromStdString(path), c.format, c.quality));
        QImage expected(QString::fromStdString(path), c.format); // Qt's own decoding
        TPicture pic;
        pic.LoadFromFile(path);
        ASSERT_EQ(pic.Width, expected.width());
        ASSERT_EQ(pic.Height, expected.height());
        TBitmap *bmp = pic.GetBitmap();
        // Holds the largest difference of one channel over all 851 pixels, so a bad decode gives
        // one failure with its size instead of hundreds.
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                QRgb e = expected.pixel(x, y);
                // The canvas is indexed column first, then row, as QImage::pixel takes its
                // arguments.
                TColor got = bmp->Canvas->Pixels[x][y];
                worst = std::max({worst, std::abs(GetRValue(got) - qRed(e)), std::abs(GetGValue(got) - qGreen(e)),
                                  std::abs(GetBValue(got) - qBlue(e))});
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(PicturesTest, UnknownExtensionAndDamagedFilesRaiseThePictureError)
{
    std::string good = dir + "/good.png";
    ASSERT_TRUE(Gradient().save(QString::fromStdString(good), "PNG"));
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The stream is a temporary that is destroyed at the end of its statement. The file is
    // therefore flushed and closed before its path is returned and loaded.
    auto write = [&](const std::string &name, const std::string &data) {
        std::ofstream(dir + "/" + name, std::ios::binary) << data;
        return dir + "/" + name;
    };
    struct Case {
        std::string path;
        std::string message;
    };
    // The kind of picture follows the extension, not the content: the same good PNG bytes fail as
    // .xyz and as .bmp, with different messages. The cut at 33 is the 8-byte signature plus the
    // 25-byte header chunk, so the inserted text chunk starts on a chunk border. Its string is
    // built with an explicit length of 12 because it would otherwise end at the first zero byte.
    const Case cases[] = {
        {write("skin.xyz", bytes), "Unknown picture file extension (.xyz)"},
        {write("cut.png", bytes.substr(0, bytes.size() / 2)), "Invalid graphic format"},
        // A text chunk after the header that claims 1.3 GB: refused before
        // anything is allocated for it.
        {write("long-text.png", bytes.substr(0, 33) + std::string("\x50\0\0\0tEXtdate", 12) + bytes.substr(33)),
         "Invalid graphic format"},
        {write("noise.jpg", std::string(300, '\x5a')), "Invalid graphic format"},
        {write("cut.jpg", std::string("\xFF\xD8\xFF\xE0", 4)), "Invalid graphic format"},
        {write("png.bmp", bytes), "Bitmap image is not valid"},
        {write("empty.ico", ""), "Icon image is not valid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        TPicture pic;
        // A good picture is loaded first so that the failed load has something to lose. A loader
        // that cleared the old picture before reading the new one would fail the width check
        // below.
        pic.LoadFromFile(good);
        try {
            pic.LoadFromFile(c.path);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(pic.Width, 37); // the old picture stays
    }
    // A folder named like a picture cannot be opened.
    std::string folder = dir + "/folder.png";
    // On Linux a folder can be opened for reading and fails only when it is read, so a successful
    // open alone does not prove there is a file. The error expected is the one for opening, not
    // the one for a damaged picture.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    TPicture pic;
    EXPECT_THROW(pic.LoadFromFile(folder), EFOpenError);
}

TEST_F(PicturesTest, EmbeddedDataAndAssignKeepThePixels)
{
    QImage src = Gradient();
    std::string path = dir + "/e.png";
    ASSERT_TRUE(src.save(QString::fromStdString(path), "PNG"));
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    TPicture a, b;
    a.LoadFromData(TGraphicKind::Png, bytes.data(), bytes.size());
    b.Assign(&a);
    // Assign gives the target a graphic object of its own. Equal pixel data with different objects
    // is what later lets one picture change without the other.
    ASSERT_NE(b.Graphic(), a.Graphic());
    EXPECT_EQ(b.Graphic()->Pixels().Data, a.Graphic()->Pixels().Data);
    // A picture of another kind asked for as an icon gives an empty icon and stays as it was.
    EXPECT_TRUE(a.GetIcon()->Empty);
    EXPECT_EQ(a.Width, 37);
}

// An icon file of one image: the directory entry, then the image's bytes.
std::vector<uint8_t> IconFile(int size, const std::vector<uint8_t> &image)
{
    // The first 6 bytes are the icon header: reserved, type 1, one image. The entry that follows
    // takes 16 bytes: width, height, colour count, a reserved byte, 1 plane, 32 bits per pixel,
    // then the length and offset added below. Width and height have one byte each, so the size
    // must stay below 256.
    std::vector<uint8_t> f = {0, 0, 1, 0, 1, 0, uint8_t(size), uint8_t(size), 0, 0, 1, 0, 32, 0};
    // Appends a number with its low byte first, as the format stores it: 22 becomes 16 00 00 00 in
    // hexadecimal.
    auto put32 = [&f](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f.push_back(uint8_t(v >> (8 * i)));
    };
    put32(uint32_t(image.size()));
    // The image starts right behind the header and its single entry, 6 + 16 = 22 bytes into the
    // file. Another entry would move this offset.
    put32(22);
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

// A 32-bit bitmap image whose alpha is all zero, with an AND mask.
std::vector<uint8_t> MaskedBitmapImage(int size)
{
    // A bitmap information header of 40 bytes. Fields not set below stay zero, which also means no
    // compression.
    std::vector<uint8_t> b(40, 0);
    auto set32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    set32(0, 40);
    set32(4, uint32_t(size));
    // In an icon the height counts the colour rows and the mask rows together, so a 16-pixel image
    // says 32. With the plain height a reader would find no room for the mask.
    set32(8, uint32_t(size * 2));
    b[12] = 1;
    b[14] = 32;
    // Each pixel is stored as blue, green, red, alpha, and rows run from the bottom up, so y = 0
    // is the lowest row. With alpha zero throughout, transparency has to come from the mask.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            b.insert(b.end(), {uint8_t(x * 8), uint8_t(y * 8), uint8_t(x * y), 0});
    // Mask rows have one bit per pixel and are padded to 4 bytes: for 16 pixels, (16 + 31) / 32 *
    // 4 = 4, of which the first two bytes carry pixels.
    const int maskStride = (size + 31) / 32 * 4;
    // A set bit is transparent. Even rows hide the right four of every eight pixels and odd rows
    // the left four, so a mask read upside down or with its bits reversed gives another picture.
    // The padding bytes stay zero.
    for (int y = 0; y < size; ++y)
        for (int i = 0; i < maskStride; ++i)
            b.push_back(i * 8 < size ? uint8_t(y % 2 ? 0xF0 : 0x0F) : 0);
    return b;
}

TEST_F(PicturesTest, IconsDecodeAsQtReadsThem)
{
    // The four left columns are fully transparent. From there alpha climbs from 44 at x = 4 to 253
    // at x = 23, so the comparison meets faint and nearly solid pixels alike.
    QImage argb(24, 24, QImage::Format_ARGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            argb.setPixel(x, y, qRgba(x * 10, y * 10, 128, x < 4 ? 0 : (x * 11) % 256));
    const std::string written = dir + "/alpha.ico";
    ASSERT_TRUE(argb.save(QString::fromStdString(written), "ICO"));
    const std::string png = dir + "/inner.png";
    ASSERT_TRUE(argb.save(QString::fromStdString(png), "PNG"));
    const std::vector<uint8_t> alpha = ReadFileBytes(written);
    // Half of the file keeps the directory and the start of the image, so the damage comes to
    // light while the pixels are read, not before.
    std::vector<uint8_t> truncated(alpha.begin(), alpha.begin() + static_cast<long>(alpha.size() / 2));
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    // The last case is an entry of length 0 at offset 22, which is exactly where the 22-byte file
    // ends, so there is no image to read at all.
    const Case cases[] = {
        {"32-bit with alpha, as Qt writes it", alpha},
        {"32-bit with zero alpha and an AND mask", IconFile(16, MaskedBitmapImage(16))},
        {"PNG inside", IconFile(24, ReadFileBytes(png))},
        {"cut in the middle of its pixels", truncated},
        {"directory pointing past the end", IconFile(16, {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Qt's reader decides what is right for damaged input too: where it returns a null image,
        // our loader may refuse the data or give empty pixels.
        const QImage expected = QImage::fromData(c.bytes.data(), static_cast<int>(c.bytes.size()), "ICO")
                                    .convertToFormat(QImage::Format_ARGB32);
        TPicture pic;
        bool loaded = true;
        try {
            pic.LoadFromData(TGraphicKind::Icon, c.bytes.data(), c.bytes.size());
        } catch (const EInvalidGraphic &) {
            loaded = false;
        }
        // One side of the conditional is a temporary, so the result is one as well. Bound to a
        // const reference it lives to the end of this round, and a refused icon can be treated as
        // an empty buffer.
        const TPixelBuffer &got = loaded ? pic.GetIcon()->Pixels() : TPixelBuffer{};
        ASSERT_EQ(got.Empty(), expected.isNull());
        if (expected.isNull())
            continue;
        ASSERT_EQ(got.Width, expected.width());
        ASSERT_EQ(got.Height, expected.height());
        for (int y = 0; y < got.Height; ++y)
            for (int x = 0; x < got.Width; ++x) {
                const QRgb e = expected.pixel(x, y);
                const uint32_t g = got.At(x, y);
                // Alpha has to match exactly and gets no tolerance, because premultiplying changes
                // the colours but leaves alpha as it was.
                ASSERT_EQ(g >> 24, uint32_t(qAlpha(e))) << x << "," << y;
                // Qt's reader goes through premultiplied pixels, which rounds
                // the colours of the faint ones.
                const QRgb pe = qPremultiply(e), pg = qPremultiply(g);
                // At x = 4, red 40 with alpha 44 premultiplies to 7, which turns back into about
                // 41. Comparing plain colours would report that as an error, while in
                // premultiplied form both sides agree to within 1.
                const int worst = std::max({std::abs(qRed(pe) - qRed(pg)), std::abs(qGreen(pe) - qGreen(pg)),
                                            std::abs(qBlue(pe) - qBlue(pg))});
                ASSERT_LE(worst, 1) << x << "," << y;
            }
    }
}

TEST_F(PicturesTest, DeferredPicturesGiveTheirSizeAtOnceAndDecodeWhenFirstNeeded)
{
    const QImage src = Gradient();
    struct Case {
        const char *name;
        const char *format;
        TGraphicKind kind;
    };
    const Case cases[] = {{"d.png", "PNG", TGraphicKind::Png},
                          {"d.jpg", "JPG", TGraphicKind::Jpeg},
                          {"d.bmp", "BMP", TGraphicKind::Bitmap},
                          {"d.ico", "ICO", TGraphicKind::Icon}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        // The quality of 95 makes JPEG lossy, but the eager and the deferred picture decode the
        // same bytes, so their pixels must still be identical.
        ASSERT_TRUE(src.save(QString::fromStdString(path), c.format, 95));
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        TPicture eager, deferred, copy, inPlace;
        eager.LoadFromData(c.kind, bytes.data(), bytes.size());
        // Nothing here keeps the shared block after this call, so the picture itself has to hold
        // it until it decodes.
        deferred.LoadDeferred(c.kind, std::make_shared<const std::vector<uint8_t>>(bytes));
        inPlace.LoadDeferred(c.kind, bytes.data(), bytes.size()); // bytes outlive it
        EXPECT_EQ(inPlace.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);
        // The size is asked for before the pixels of this picture are touched. After the Pixels()
        // call below it could come from the decoded image and would prove nothing about the
        // header.
        EXPECT_EQ(deferred.Width, 37);
        EXPECT_EQ(deferred.Height, 23);
        copy.Assign(&deferred); // before anything was decoded
        EXPECT_EQ(deferred.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);
        EXPECT_EQ(copy.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);
        // Column 36, row 22 is the bottom right pixel, reached here through the bitmap's canvas
        // instead of the pixel buffer.
        EXPECT_EQ(copy.GetBitmap()->Canvas->Pixels[36][22], eager.GetBitmap()->Canvas->Pixels[36][22]);
    }
}

TEST_F(PicturesTest, DeferredDataThatTurnsOutDamagedGivesAnEmptyPicture)
{
    const std::string path = dir + "/cut.png";
    ASSERT_TRUE(Gradient().save(QString::fromStdString(path), "PNG"));
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // The header lies at the front of a PNG, so half of the file still gives the size but not the
    // whole image.
    bytes.resize(bytes.size() / 2);
    TPicture cut;
    cut.LoadDeferred(TGraphicKind::Png, std::make_shared<const std::vector<uint8_t>>(bytes));
    EXPECT_EQ(cut.Width, 37); // from the header
    // The late failure shows as empty pixels, not as an exception. The width above still said 37,
    // so a known size does not promise that there are pixels, and callers have to ask for Empty.
    EXPECT_TRUE(cut.Graphic()->Pixels().Empty());
    EXPECT_TRUE(cut.Graphic()->Empty);

    // Without even a readable size it is refused at once.
    TPicture noise;
    // make_shared constructs with parentheses, so this is a vector of 300 bytes of 0x5a, not one
    // of two elements. It has no JPEG start marker, and so no header to take a size from.
    EXPECT_THROW(noise.LoadDeferred(TGraphicKind::Jpeg, std::make_shared<const std::vector<uint8_t>>(300, 0x5a)),
                 EInvalidGraphic);
    // Eight bytes are as long as the PNG signature alone, so a reader that goes on to the header
    // without checking the length would run past the end.
    EXPECT_THROW(noise.LoadDeferred(TGraphicKind::Png, std::make_shared<const std::vector<uint8_t>>(8, 0)),
                 EInvalidGraphic);
}

TEST_F(PicturesTest, CopiesOfAPictureChangeIndependently)
{
    TBitmap original;
    original.SetSize(4, 3);
    original.Canvas->Pixels[1][1] = clRed;
    struct Change {
        const char *name;
        std::function<void(TBitmap &)> apply;
    };
    // Each entry changes the bitmap by a different route: one pixel, a new size, drawing on the
    // canvas, and replacing the whole buffer. Every route must part from the shared pixels first,
    // so a new way of changing a bitmap belongs in this table. The filled rectangle covers the
    // whole 4 x 3 picture, the checked pixel included.
    const Change changes[] = {
        {"pixel", [](TBitmap &b) { b.Canvas->Pixels[1][1] = clBlue; }},
        {"size", [](TBitmap &b) { b.SetSize(8, 8); }},
        {"drawing", [](TBitmap &b) { b.Canvas->FillRect(TRect(0, 0, 4, 3)); }},
        {"pixels", [](TBitmap &b) { b.SetPixels(TPixelBuffer()); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        TBitmap copy;
        copy.Assign(&original);
        TPicture holder;
        holder.Assign(&original); // a third holder of the same pixels
        c.apply(copy);
        // The original serves all rounds. A change that leaked into it would also spoil the copies
        // made in the rounds after it.
        EXPECT_EQ(original.Width, 4);
        EXPECT_EQ(original.Canvas->Pixels[1][1], clRed);
        EXPECT_EQ(holder.GetBitmap()->Canvas->Pixels[1][1], clRed);
    }
}

// A 3 x 2 PNG in the program's read-only data, where built-in pictures lie.
const uint8_t kReadOnlyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1, 0x4d, 0x00, 0x00, 0x00,
    0x1d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x38, 0x11, 0xc0, 0x70, 0x62, 0x01, 0xc3, 0x09,
    0x06, 0x86, 0x8a, 0x13, 0x01, 0x15, 0x27, 0x16, 0x54, 0x9c, 0x00, 0x00, 0x42, 0x2c, 0x07, 0xf9, 0x28, 0x20,
    0x42, 0x51, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// The same picture written at run time into the program's writable data.
uint8_t gWrittenPng[sizeof kReadOnlyPng];

// Decoding a picture read in place hands its pages back to the file once the
// program is idle: read-only bytes are read again from there, written ones
// must never be handed back (they would come back as zeros).
TEST_F(PicturesTest, PicturesReadInPlaceKeepTheirBytesAfterBeingDecoded)
{
    // Copying at run time makes these pages differ from what the program file holds, so dropping
    // them would lose the bytes for good.
    std::copy(std::begin(kReadOnlyPng), std::end(kReadOnlyPng), gWrittenPng);
    TPicture eager, builtIn, written;
    // Decoded at once from the same bytes, as the reference for the pictures read in place.
    eager.LoadFromData(TGraphicKind::Png, kReadOnlyPng, sizeof kReadOnlyPng);
    ASSERT_EQ(eager.Width, 3);
    // The caller states the size, 3 by 2, in this form of the call.
    written.LoadDeferred(TGraphicKind::Png, gWrittenPng, sizeof gWrittenPng, 3, 2);
    builtIn.LoadDeferred(TGraphicKind::Png, kReadOnlyPng, sizeof kReadOnlyPng, 3, 2);
    EXPECT_EQ(builtIn.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);
    EXPECT_EQ(written.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);
    // Serving the events lets the program become idle, which is when the pages are handed back.
    // Without this the checks below would pass even if the wrong pages were dropped.
    Application->ProcessMessages();

    EXPECT_TRUE(std::equal(std::begin(kReadOnlyPng), std::end(kReadOnlyPng), gWrittenPng));
    TPicture again;
    // A new picture over the same read-only bytes has nothing decoded yet, so it has to read them
    // again after the pages were given up.
    again.LoadDeferred(TGraphicKind::Png, kReadOnlyPng, sizeof kReadOnlyPng, 3, 2);
    EXPECT_EQ(again.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);
    // Releasing the decoded pixels forces a second decode from the writable bytes, which works
    // only if those were left alone.
    written.Graphic()->ReleasePixels();
    EXPECT_EQ(written.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);
}

TEST_F(PicturesTest, ReleasedPixelsComeBackWhenNeededAndChangedOnesStay)
{
    const std::string path = dir + "/r.png";
    ASSERT_TRUE(Gradient().save(QString::fromStdString(path), "PNG"));
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    TPicture eager, deferred, copy;
    eager.LoadFromData(TGraphicKind::Png, bytes.data(), bytes.size());
    deferred.LoadDeferred(TGraphicKind::Png, bytes.data(), bytes.size());
    copy.Assign(&deferred);
    // Decodes the picture first, so that the release below has pixels to drop.
    ASSERT_EQ(deferred.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);

    // The encoded bytes are still at hand, so the pixels can be dropped and decoded again on
    // demand. The size must survive the release, and the copy must not notice it.
    deferred.Graphic()->ReleasePixels();
    EXPECT_EQ(deferred.Width, 37);
    EXPECT_EQ(copy.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);
    EXPECT_EQ(deferred.Graphic()->Pixels().Data, eager.Graphic()->Pixels().Data);

    // Pixels changed since are the picture now; releasing them keeps them.
    TBitmap *bitmap = deferred.GetBitmap();
    // The encoded bytes no longer describe this picture once a pixel is changed. Decoding them
    // again would undo the change, so the release has to leave the pixels in place.
    bitmap->Canvas->Pixels[2][3] = clRed;
    bitmap->ReleasePixels();
    EXPECT_EQ(bitmap->Canvas->Pixels[2][3], clRed);
    // The copy still shows the colour from the file at the same spot, so the change stayed with
    // the picture it was made in.
    EXPECT_EQ(copy.GetBitmap()->Canvas->Pixels[2][3], eager.GetBitmap()->Canvas->Pixels[2][3]);
}
TEST_F(PicturesTest, MemosFollowThePixelsTheyWereWorkedOutFrom)
{
    const std::string path = dir + "/m.png";
    ASSERT_TRUE(Gradient().save(QString::fromStdString(path), "PNG"));
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    TPicture picture, copy;
    picture.LoadDeferred(TGraphicKind::Png, bytes.data(), bytes.size());
    copy.Assign(&picture);
    TBitmap *bitmap = picture.GetBitmap();
    EXPECT_EQ(bitmap->Memo("sum"), nullptr);
    // A memo is a value kept under a name beside the pixels. Setting the same name twice replaces
    // the first value, so 8 is expected below.
    bitmap->SetMemo("sum", std::make_shared<int>(7));
    bitmap->SetMemo("sum", std::make_shared<int>(8));

    // Copies that share the pixels share the memo, through a release too.
    bitmap->ReleasePixels();
    ASSERT_NE(copy.GetBitmap()->Memo("sum"), nullptr);
    // The memo comes back without its type, so the reader has to cast it to the type that was
    // stored. An int was put in and an int is taken out.
    EXPECT_EQ(*std::static_pointer_cast<const int>(copy.GetBitmap()->Memo("sum")), 8);
    EXPECT_EQ(bitmap->Memo("other"), nullptr);

    // Changed pixels drop it; the copy keeps its own.
    bitmap->Canvas->Pixels[2][3] = clRed;
    // A value worked out from the old pixels would now be wrong. After a change, callers get null
    // and have to work it out again.
    EXPECT_EQ(bitmap->Memo("sum"), nullptr);
    EXPECT_NE(copy.GetBitmap()->Memo("sum"), nullptr);
    // Replacing the whole buffer counts as a change too, even when the new one is empty.
    copy.GetBitmap()->SetPixels(TPixelBuffer());
    EXPECT_EQ(copy.GetBitmap()->Memo("sum"), nullptr);
}
} // namespace
