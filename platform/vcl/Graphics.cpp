/*
 * Decodes BMP, ICO, JPEG and PNG data into 32-bit ARGB pixels and holds them in pictures that
 * share storage until one of them is changed. A deferred load keeps the encoded bytes and the
 * size, and the first call to Pixels decodes them for every copy sharing the store. OwnPixels is
 * the way to write: it separates the picture from its copies and drops the encoded source.
 * TPicture owns one graphic, replaces it only after a new one has loaded, and passes its change
 * events on. Fonts, brushes, pens and icon handles are kept here too, the handles in a
 * mutex-guarded table of pixel copies.
 */
#include "platform/vcl/Graphics.h"

#include "platform/vcl/qt/QtBridge.h"
#include "platform/win32/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <link.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>

#include <jpeglib.h>
#include <png.h>

namespace {
const char *const kInvalidGraphic = "Invalid graphic format";
// Larger than any picture a skin holds; a bigger file is refused as damaged.
constexpr size_t kMaxPictureFileSize = 256u << 20;
// Decoded pictures larger than this are refused as damaged.
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

// Paths starting with ":/" name built-in resources and pass unchanged; in the others backslashes
// become slashes, so skins\a.bmp turns into skins/a.bmp.
String NativePath(const String &path)
{
    String p = path;
    if (p.rfind(":/", 0) == 0)
        return p;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}
} // namespace

TColor ColorToRGB(TColor color)
{
    // The top byte tells a system colour from a plain one. A plain colour only loses that byte; a
    // system colour uses its low byte as an index into the fixed palette below, so the result is
    // always a 24-bit colour.
    if ((static_cast<uint32_t>(color) & 0xFF000000u) != static_cast<uint32_t>(clSystemColor))
        return color & 0xFFFFFF;
    switch (color & 0xFF) {
    case 5:
    case 14:
    case 20: return clWhite; // window, highlight text, highlight
    case 8:
    case 9:
    case 18:
    case 7:
    case 23: return clBlack;          // text colours
    case 13: return RGB(0, 110, 200); // white text on it reads (5:1)
    case 16: return RGB(160, 160, 160);
    case 17: return RGB(109, 109, 109);
    case 21: return RGB(105, 105, 105);
    case 22: return RGB(227, 227, 227);
    case 24: return RGB(255, 255, 225);
    case 1: return clBlack;
    case 2: return RGB(153, 180, 209);
    case 3: return RGB(191, 205, 219);
    default: return RGB(240, 240, 240); // button face and the rest
    }
}

void TGraphicsObject::Changed()
{
    if (OnChange)
        OnChange(this);
}

TFont::TFont() = default;

void TFont::Assign(TPersistent *Source)
{
    if (auto *f = dynamic_cast<TFont *>(Source)) {
        // Assigning a font to itself must not raise a change event. Otherwise the fields are
        // copied directly, not through the setters, so listeners get one event for the whole font.
        if (f == this)
            return;
        FName = f->FName;
        FSize = f->FSize;
        FColor = f->FColor;
        FStyle = f->FStyle;
        FCharset = f->FCharset;
        FPitch = f->FPitch;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TFont::SetName(const String &v)
{
    // The font setters raise the event only for a real change; the brush and pen setters below
    // raise it on every call.
    if (v != FName) {
        FName = v;
        Changed();
    }
}
void TFont::SetSize(int v)
{
    if (v != FSize) {
        FSize = v;
        Changed();
    }
}
int TFont::GetHeight() const
{
    // Points become pixels, rounded to nearest by adding half of 72, and the result is negative by
    // the convention for character height. At 96 pixels per inch, size 8 gives (768 + 36) / 72 =
    // 11, returned as -11.
    return -(FSize * PixelsPerInch + 36) / 72;
}
void TFont::SetHeight(int v)
{
    SetSize(-(v * 72 - (v < 0 ? -48 : 48)) / PixelsPerInch);
}
void TFont::SetColor(TColor v)
{
    if (v != FColor) {
        FColor = v;
        Changed();
    }
}
void TFont::SetStyle(const TFontStyles &v)
{
    if (!(v == FStyle)) {
        FStyle = v;
        Changed();
    }
}
void TFont::SetCharset(TFontCharset v)
{
    if (v != FCharset) {
        FCharset = v;
        Changed();
    }
}
void TFont::SetPitch(TFontPitch v)
{
    if (v != FPitch) {
        FPitch = v;
        Changed();
    }
}

void TBrush::Assign(TPersistent *Source)
{
    if (auto *b = dynamic_cast<TBrush *>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}
void TBrush::SetColor(TColor v)
{
    FColor = v;
    // A clear brush paints nothing, so choosing a colour also makes it solid. To get a clear
    // brush, set the style after the colour.
    if (FStyle == bsClear)
        FStyle = bsSolid;
    Changed();
}
void TBrush::SetStyle(TBrushStyle v)
{
    FStyle = v;
    Changed();
}

void TPen::Assign(TPersistent *Source)
{
    if (auto *p = dynamic_cast<TPen *>(Source)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}
void TPen::SetColor(TColor v)
{
    FColor = v;
    Changed();
}
void TPen::SetWidth(int v)
{
    // A negative width is stored as 0.
    FWidth = std::max(0, v);
    Changed();
}
void TPen::SetStyle(TPenStyle v)
{
    FStyle = v;
    Changed();
}

// Keeps the top left part that fits both sizes and gives new pixels the fill value. The new buffer
// is complete before the members change, so a throw leaves the old picture whole.
void TPixelBuffer::Resize(int w, int h, uint32_t fill)
{
    w = std::max(0, w);
    h = std::max(0, h);
    // Multiplied in 64 bits so large sides cannot overflow. The limit is 67108864 pixels: 8192 by
    // 8192 passes, one more column does not.
    if (int64_t(w) * h > kMaxPixels)
        throw EOutOfResources("Out of system resources");
    std::vector<uint32_t> data(static_cast<size_t>(w) * h, fill);
    // Width and Height still hold the old size here and bound the copy, so they may be updated
    // only after it.
    for (int y = 0; y < std::min(h, Height); ++y)
        for (int x = 0; x < std::min(w, Width); ++x)
            data[static_cast<size_t>(y) * w + x] = At(x, y);
    Width = w;
    Height = h;
    Data = std::move(data);
}

// ---- TCanvas (pixel access here; drawing in the binding) ----

TCanvas::TCanvas() : FFont(new TFont), FBrush(new TBrush), FPen(new TPen)
{}
TCanvas::~TCanvas() = default;

TColor TCanvas::GetPixel(int x, int y) const
{
    // Both a missing bitmap and a point outside it give -1. Otherwise the read goes through
    // Pixels, which may decode a deferred picture.
    if (!FBitmap)
        return -1;
    const TPixelBuffer &p = FBitmap->Pixels();
    if (x < 0 || y < 0 || x >= p.Width || y >= p.Height)
        return -1;
    return ArgbToColor(p.At(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (!FBitmap)
        return;
    TPixelBuffer &p = FBitmap->MutablePixels();
    if (x < 0 || y < 0 || x >= p.Width || y >= p.Height)
        return;
    // A system colour is resolved to its RGB value first, because the buffer stores real colours
    // and not palette indexes.
    p.At(x, y) = ColorToArgb(ColorToRGB(color));
    FBitmap->PixelsChanged();
}

// ---- TGraphic ----

void TGraphic::SetWidth(int)
{
    // The size is fixed unless a class overrides this, as TBitmap does.
    throw EInvalidGraphicOperation("Cannot change the size of this picture");
}
void TGraphic::SetHeight(int)
{
    throw EInvalidGraphicOperation("Cannot change the size of this picture");
}

void TGraphic::SetTransparent(bool v)
{
    if (v != FTransparent) {
        FTransparent = v;
        Changed();
    }
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}

namespace {
// The read-only segment of a loaded module that holds [data, data + size),
// page-aligned; empty when the bytes are anywhere else.
struct TReadOnlySpan {
    uintptr_t begin = 0, end = 0;
};

TReadOnlySpan ReadOnlySegmentOf(const uint8_t *data, size_t size)
{
    // dl_iterate_phdr takes a plain function and one untyped pointer, so the range to look for and
    // the answer travel together in this struct.
    struct Query {
        uintptr_t lo, hi;
        TReadOnlySpan found;
    } q{reinterpret_cast<uintptr_t>(data), reinterpret_cast<uintptr_t>(data) + size, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *arg) {
            auto *q = static_cast<Query *>(arg);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                // Only readable segments that are neither writable nor executable qualify:
                // dropping a written page would lose its changes.
                if (ph.p_type != PT_LOAD || (ph.p_flags & (PF_W | PF_X)) || !(ph.p_flags & PF_R))
                    continue;
                const uintptr_t b = info->dlpi_addr + ph.p_vaddr, e = b + ph.p_memsz;
                if (q->lo >= b && q->hi <= e) {
                    const uintptr_t page = uintptr_t(getpagesize());
                    // Rounded inwards, so that a page shared with a neighbouring segment is left
                    // out. With 4096-byte pages, 0x1234 to 0x5678 becomes 0x2000 to 0x5000.
                    q->found = {(b + page - 1) & ~(page - 1), e & ~(page - 1)};
                    // A non-zero result ends the walk over the loaded modules.
                    return 1;
                }
            }
            return 0;
        },
        &q);
    return q.found;
}

// Built-in pictures are read in place from the program's file. The kernel
// maps large runs of a file around every page touched, so finding a
// picture's length or decoding it brings in its neighbours too. Once the
// program is idle again, the pages of every built-in picture seen so far are
// handed back, in one call (each call interrupts every processor the
// program's threads ran on): they stay in the file and the page cache, and
// are read again should a picture be decoded again. Only pages of one
// read-only segment are handed back, which are never written.
class TMappedSources {
public:
    // Widens one address range to include this picture. The first segment seen is the one tracked,
    // and data from any other segment or from the heap is ignored.
    void Note(const uint8_t *data, size_t size)
    {
        const TReadOnlySpan seg = ReadOnlySegmentOf(data, size);
        if (seg.begin >= seg.end)
            return;
        const std::lock_guard<std::mutex> hold(FLock);
        if (FSeg.begin == FSeg.end)
            FSeg = seg;
        else if (seg.begin != FSeg.begin)
            return;
        FLo = std::min(FLo, reinterpret_cast<uintptr_t>(data));
        FHi = std::max(FHi, reinterpret_cast<uintptr_t>(data) + size);
    }

    void ReleaseSoon()
    {
        // The exchange lets just one release wait at a time, however many pictures are decoded
        // before the program is idle.
        if (!FPending.exchange(true))
            vclqt::RunWhenIdle([] { Instance().Release(); });
    }

    static TMappedSources &Instance()
    {
        static TMappedSources sources;
        return sources;
    }

private:
    void Release()
    {
        // Cleared before the work starts, so a picture noted while the release runs can queue
        // another one.
        FPending = false;
        const std::lock_guard<std::mutex> hold(FLock);
        const uintptr_t page = uintptr_t(getpagesize());
        // The range is rounded outwards to whole pages, then clipped to the segment. FLo and FHi
        // are not reset, so later releases cover the same pictures again.
        const uintptr_t b = std::max(FSeg.begin, FLo & ~(page - 1));
        const uintptr_t e = std::min(FSeg.end, (FHi + page - 1) & ~(page - 1));
        if (b < e)
            madvise(reinterpret_cast<void *>(b), e - b, MADV_DONTNEED);
    }

    std::mutex FLock;
    TReadOnlySpan FSeg;
    // Starts inverted, so the first picture noted sets both ends.
    uintptr_t FLo = UINTPTR_MAX, FHi = 0;
    std::atomic<bool> FPending{false};
};

void ReleaseMappedSource(const uint8_t *data, size_t size)
{
    TMappedSources::Instance().Note(data, size);
    TMappedSources::Instance().ReleaseSoon();
}

// Decodes a deferred picture, once for every copy that shares it.
void Realize(TPixelStore &s)
{
    // Stores without encoded bytes hold final pixels, and decoded ones need no second pass; both
    // return at once.
    if (!s.Encoded || s.Decoded)
        return;
    // Set before decoding so that damaged data is tried once and not at each access. The picture
    // then has an empty buffer, and its reported size falls from the header's values to 0.
    s.Decoded = true;
    TPixelBuffer p;
    if (s.Decode && s.Decode(s.Encoded, s.EncodedSize, p))
        s.Pixels = std::move(p);
    else
        s.Pixels = TPixelBuffer(); // damaged after all: nothing to draw
    // Without an owner the bytes may lie in the program's own file, so their pages can be handed
    // back. Bytes with an owner are kept in memory by it.
    if (!s.EncodedOwner)
        ReleaseMappedSource(s.Encoded, s.EncodedSize);
}

bool Undecoded(const TPixelStore &s)
{
    return s.Encoded && !s.Decoded;
}
} // namespace

int TGraphic::GetWidth() const
{
    // The size comes from the header values while the picture is undecoded, so asking for it, for
    // layout say, costs no decoding.
    return !FStore ? 0 : Undecoded(*FStore) ? FStore->EncodedWidth : FStore->Pixels.Width;
}

int TGraphic::GetHeight() const
{
    return !FStore ? 0 : Undecoded(*FStore) ? FStore->EncodedHeight : FStore->Pixels.Height;
}

const TPixelBuffer &TGraphic::Pixels() const
{
    static const TPixelBuffer kNone;
    if (!FStore)
        return kNone;
    // Decoding happens behind this const call and lands in the shared store, so every copy
    // benefits. Without a store the caller gets one common empty buffer.
    Realize(*FStore);
    return FStore->Pixels;
}

// Gives a buffer that may be written without altering other copies. It raises no event; the caller
// does that when it has finished, as SetSize does.
TPixelBuffer &TGraphic::OwnPixels()
{
    if (!FStore)
        FStore = std::make_shared<TPixelStore>();
    // Decoded before the split, so the copy starts from real pixels and the other holders do not
    // have to decode again.
    Realize(*FStore);
    if (FStore.use_count() > 1)
        FStore = std::make_shared<TPixelStore>(*FStore);
    // Changed pixels cannot be decoded again, nor keep what was worked out from them.
    FStore->Encoded = nullptr;
    // These resets must follow the split: done earlier, they would take the source bytes and memos
    // away from the pictures still sharing the old store.
    FStore->EncodedOwner.reset();
    FStore->Memos.clear();
    return FStore->Pixels;
}

// Drops pixels that can be decoded again and marks the store undecoded. Pixels that were set or
// edited have no encoded source and are kept. The effect reaches every copy sharing the store, and
// a buffer reference obtained earlier from Pixels then shows an empty picture.
void TGraphic::ReleasePixels()
{
    if (!FStore || !FStore->Encoded || !FStore->Decoded)
        return;
    FStore->Pixels = TPixelBuffer();
    FStore->Decoded = false;
}

// Looks up a value stored with SetMemo. Memos live in the shared store, so copies see them until
// the pixels are edited or replaced.
std::shared_ptr<const void> TGraphic::Memo(const std::string &name) const
{
    if (FStore)
        for (const auto &[n, value] : FStore->Memos)
            if (n == name)
                return value;
    return nullptr;
}

void TGraphic::SetMemo(const std::string &name, std::shared_ptr<const void> value)
{
    if (!FStore)
        return;
    // A value under an existing name is replaced, which keeps names unique. Without a store there
    // is nothing to attach to and the value is dropped.
    for (auto &[n, v] : FStore->Memos)
        if (n == name) {
            v = std::move(value);
            return;
        }
    FStore->Memos.emplace_back(name, std::move(value));
}

void TGraphic::PutPixels(TPixelBuffer pixels)
{
    // A fresh store is made rather than filling the old one, so copies keep their picture. No
    // event is raised; SetPixels and the loading functions do that.
    FStore = std::make_shared<TPixelStore>();
    FStore->Pixels = std::move(pixels);
}

void TGraphic::SetPixels(TPixelBuffer pixels)
{
    PutPixels(std::move(pixels));
    Changed();
}

std::vector<uint8_t> ReadFileBytes(const String &fileName)
{
    std::vector<uint8_t> bytes;
    if (fileName.rfind(":/", 0) == 0) {
        const uint8_t *data = nullptr;
        size_t size = 0;
        if (vclqt::ResourceView(fileName, data, size)) {
            // The bytes are copied out before their pages are offered for release.
            bytes.assign(data, data + size);
            ReleaseMappedSource(data, size);
            return bytes;
        }
        if (!vclqt::ReadResource(fileName, bytes))
            throw EFOpenError("Cannot open file \"" + fileName + "\"");
        return bytes;
    }
    // Through the one reader: a pipe or a device in the file's place is never waited on.
    std::string data;
    if (!QnReadFile(NativePath(fileName), data, {kMaxPictureFileSize, true})) {
        // An oversized file counts as a damaged picture; other failures are reported as a file
        // that cannot be opened. errno must be read before any further call can change it.
        if (errno == EFBIG)
            throw EInvalidGraphic(kInvalidGraphic);
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    }
    bytes.assign(data.begin(), data.end());
    return bytes;
}

// Gives a view of a built-in resource without copying it. It returns false for ordinary paths and
// for resources that offer no such view.
bool BuiltInResourceData(const String &fileName, const uint8_t *&data, size_t &size)
{
    return fileName.rfind(":/", 0) == 0 && vclqt::ResourceView(fileName, data, size);
}

void TGraphic::LoadFromFile(const String &fileName)
{
    std::vector<uint8_t> bytes = ReadFileBytes(fileName);
    LoadFromData(bytes.data(), bytes.size());
}

void TGraphic::LoadFromData(const void *data, size_t size)
{
    // The decoders here store a result only after success, so when this throws the previous
    // picture remains and no event is raised.
    Decode(static_cast<const uint8_t *>(data), size);
    Changed();
}

void TGraphic::LoadDeferred(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    if (!bytes)
        throw EInvalidGraphic(kInvalidGraphic);
    // Pointer and size are read before the move: inside the call below, the shared pointer could
    // already be empty when they are evaluated.
    const uint8_t *data = bytes->data();
    const size_t size = bytes->size();
    Defer(data, size, std::move(bytes));
}

void TGraphic::LoadDeferred(const uint8_t *data, size_t size)
{
    // No owner is recorded, so the bytes must stay valid as long as any copy may decode them,
    // which can happen again after ReleasePixels.
    Defer(data, size, nullptr);
}

// For callers that already know the size: the header is not read, and width and height are
// reported as given until the picture is decoded.
void TGraphic::LoadDeferred(const uint8_t *data, size_t size, int width, int height)
{
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic(kInvalidGraphic);
    Defer(data, size, nullptr, width, height);
}

void TGraphic::Defer(const uint8_t *data, size_t size, std::shared_ptr<const void> owner, int width, int height)
{
    int w = width, h = height;
    const TPixelStore::Decoder decoder = DeferredDecoder();
    // A kind without a deferred decoder is decoded at once. Null data goes the same way with size
    // 0.
    if (!decoder || !data) {
        LoadFromData(data, data ? size : 0);
        return;
    }
    const bool known = w > 0 && h > 0;
    // Sizes that are zero, negative or above the pixel limit are refused here, before the current
    // store is replaced, so a bad header leaves the old picture in place.
    if ((!known && !ReadSize(data, size, w, h)) || w <= 0 || h <= 0 || int64_t(w) * h > kMaxPixels)
        throw EInvalidGraphic(kInvalidGraphic);
    // Finding the bytes read their length in front of them, which brought
    // their neighbourhood in: nothing of it is needed before the decoding.
    if (!owner)
        ReleaseMappedSource(data, size);
    auto store = std::make_shared<TPixelStore>();
    store->Encoded = data;
    store->EncodedSize = size;
    store->EncodedOwner = std::move(owner);
    store->Decode = decoder;
    store->EncodedWidth = w;
    store->EncodedHeight = h;
    // Installed once it is complete. Other pictures sharing the former store are not affected.
    FStore = std::move(store);
    Changed();
}

void TGraphic::SaveToFile(const String &fileName) const
{
    // Indexed by the value of Kind, so the order must follow TGraphicKind.
    static const char *const formats[] = {"BMP", "ICO", "JPG", "PNG"};
    if (!vclqt::EncodeWithQt(Pixels(), NativePath(fileName), formats[static_cast<int>(Kind())]))
        throw EFCreateError("Cannot create file \"" + fileName + "\"");
}

void TGraphic::Assign(TPersistent *Source)
{
    if (auto *g = dynamic_cast<TGraphic *>(Source)) {
        if (g->Kind() != Kind())
            throw EConvertError("Cannot assign a different kind of picture");
        // No pixels are copied: both pictures use one store until either is written to. The kinds
        // must match here, while TBitmap::Assign accepts any graphic.
        SharePixels(*g);
        FTransparent = g->FTransparent;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TBitmap ----

TBitmap::TBitmap() : FCanvas(new TCanvas)
{
    FCanvas->AttachBitmap(this);
}
TBitmap::~TBitmap() = default;

TGraphic *TBitmap::Clone() const
{
    // The copy shares the pixels but not the OnChange handler, and the caller owns it.
    auto *b = new TBitmap;
    b->SharePixels(*this);
    b->FTransparent = FTransparent;
    b->FTransparentColor = FTransparentColor;
    b->FTransparentMode = FTransparentMode;
    return b;
}

void TBitmap::SetWidth(int w)
{
    SetSize(w, GetHeight());
}
void TBitmap::SetHeight(int h)
{
    SetSize(GetWidth(), h);
}

void TBitmap::SetSize(int w, int h)
{
    // Compared by reported size, so an unchanged size neither decodes a deferred picture nor
    // separates it from its copies.
    if (w == GetWidth() && h == GetHeight())
        return;
    // Added pixels are opaque white. Setting the sides one after the other works: from empty,
    // width 10 gives 10 by 0, and height 5 then gives 10 by 5.
    OwnPixels().Resize(w, h, 0xFFFFFFFF);
    Changed();
}

void TBitmap::Assign(TPersistent *Source)
{
    if (auto *g = dynamic_cast<TGraphic *>(Source)) {
        SharePixels(*g);
        FTransparent = g->Transparent();
        if (auto *b = dynamic_cast<TBitmap *>(g)) {
            FTransparentColor = b->FTransparentColor;
            FTransparentMode = b->FTransparentMode;
        }
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

TColor TBitmap::GetTransparentColor() const
{
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
        return FTransparentColor;
    const TPixelBuffer &p = Pixels();
    if (p.Empty())
        return clDefault;
    // In automatic mode the bottom left pixel decides, so a picture 20 rows high uses (0, 19).
    // This may decode a deferred picture.
    return ArgbToColor(p.At(0, p.Height - 1));
}

void TBitmap::SetTransparentColor(TColor c)
{
    FTransparentColor = c;
    // Passing clDefault returns to automatic mode; any other colour fixes it.
    FTransparentMode = c == clDefault ? tmAuto : tmFixed;
    Changed();
}

namespace {
bool IsBmp(const uint8_t *data, size_t size)
{
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}
bool DecodeBmp(const uint8_t *data, size_t size, TPixelBuffer &out)
{
    return IsBmp(data, size) && vclqt::DecodeWithQt(data, size, "BMP", out);
}
bool IsIco(const uint8_t *data, size_t size)
{
    // Two zero bytes, then type 1 for an icon or 2 for a cursor. Six bytes is the length of the
    // directory header.
    return size >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2);
}
// Declared ahead because its body needs the PNG decoder defined further down.
bool DecodeIco(const uint8_t *data, size_t size, TPixelBuffer &out);
} // namespace

void TBitmap::Decode(const uint8_t *data, size_t size)
{
    TPixelBuffer p;
    if (!DecodeBmp(data, size, p))
        throw EInvalidGraphic("Bitmap image is not valid");
    PutPixels(std::move(p));
}

bool TBitmap::ReadSize(const uint8_t *data, size_t size, int &width, int &height) const
{
    return IsBmp(data, size) && vclqt::SizeWithQt(data, size, "BMP", width, height);
}

TPixelStore::Decoder TBitmap::DeferredDecoder() const
{
    return DecodeBmp;
}

// ---- TIcon and icon handles ----

namespace {
std::mutex gIconMutex;
// Each handle maps to its own copy of the pixels, so a handle can be read without reaching the
// TIcon that made it.
std::map<HICON, TPixelBuffer> gIcons;
// Handles are numbers from this counter, not addresses. It starts above zero, so a handle is never
// null at first, and it is changed only under gIconMutex.
uintptr_t gNextIcon = 0x1000;
} // namespace

TIcon::~TIcon()
{
    ReleaseHandle();
}

TGraphic *TIcon::Clone() const
{
    auto *i = new TIcon;
    i->SharePixels(*this);
    i->FTransparent = FTransparent;
    return i;
}

void TIcon::SetWidth(int)
{
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}
void TIcon::SetHeight(int)
{
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

bool TIcon::ReadSize(const uint8_t *data, size_t size, int &width, int &height) const
{
    return IsIco(data, size) && vclqt::SizeWithQt(data, size, "ICO", width, height);
}

TPixelStore::Decoder TIcon::DeferredDecoder() const
{
    return DecodeIco;
}

void TIcon::Decode(const uint8_t *data, size_t size)
{
    TPixelBuffer p;
    if (!DecodeIco(data, size, p))
        throw EInvalidGraphic("Icon image is not valid");
    // The old handle stands for the old picture, so it is withdrawn once the new data has proved
    // good.
    ReleaseHandle();
    PutPixels(std::move(p));
}

HICON TIcon::GetHandle() const
{
    // Fetched before the lock is taken, so a slow decoding does not hold up other users of the
    // icon table.
    const TPixelBuffer &pixels = Pixels();
    if (pixels.Empty())
        return nullptr;
    std::lock_guard<std::mutex> lock(gIconMutex);
    if (!FHandle) {
        FHandle = reinterpret_cast<HICON>(gNextIcon);
        gNextIcon += 16;
    }
    // Written on every call, not just the first, so the handle shows the current pixels and works
    // again after DestroyIcon.
    gIcons[FHandle] = pixels;
    return FHandle;
}

void TIcon::SetHandle(HICON h)
{
    TPixelBuffer p;
    // The pixels are copied out before ReleaseHandle, since h may be this icon's own handle, whose
    // entry is about to be erased. The icon does not take h over: it keeps a copy and gets a
    // number of its own at the next GetHandle. A null h empties the icon.
    if (h && !GetIconPixels(h, p))
        throw EInvalidGraphic("Icon image is not valid");
    ReleaseHandle();
    PutPixels(std::move(p));
    Changed();
}

void TIcon::ReleaseHandle()
{
    if (!FHandle)
        return;
    std::lock_guard<std::mutex> lock(gIconMutex);
    gIcons.erase(FHandle);
    FHandle = nullptr;
}

bool GetIconPixels(HICON icon, TPixelBuffer &out)
{
    std::lock_guard<std::mutex> lock(gIconMutex);
    auto it = gIcons.find(icon);
    if (it == gIcons.end())
        return false;
    // Copied under the lock, so the result stays usable if the handle is destroyed afterwards. On
    // failure out is not touched.
    out = it->second;
    return true;
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard<std::mutex> lock(gIconMutex);
    return gIcons.erase(icon) ? TRUE : FALSE;
}

// ---- JPEG through libjpeg ----

namespace {
struct JpegError {
    // Must stay the first member: JpegErrorExit receives a pointer to it and casts that back to
    // the whole struct.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    // libjpeg's default handler ends the process, and the library does not expect this one to
    // return, so control jumps back to the setjmp of the running decoder.
    longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1);
}
// Replaces the default, which prints messages to the standard error stream.
void JpegSilence(j_common_ptr)
{}

bool DecodeJpeg(const uint8_t *data, size_t size, TPixelBuffer &out)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.output_message = JpegSilence;
    // Everything that must survive a longjmp lives outside this frame's locals.
    std::vector<uint32_t> *pixels = new std::vector<uint32_t>;
    std::vector<uint8_t> *row = new std::vector<uint8_t>;
    // Reached a second time when libjpeg reports an error. The two pointers were set before this
    // point and are not reassigned later, so they are still valid to delete; a jump runs no
    // destructors.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete pixels;
        delete row;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The library reads the caller's bytes in place, so they must stay valid until decoding ends.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
#ifdef JCS_ALPHA_EXTENSIONS
    // Rows straight into 0xAARRGGBB words (blue first in memory on this
    // little-endian machine), the fourth byte set opaque by the library.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    cinfo.out_color_space = JCS_EXT_BGRA;
    const int components = 4;
#else
    cinfo.out_color_space = JCS_RGB;
    const int components = 3;
#endif
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    // The component count is checked because each row below is written with exactly that many
    // bytes per pixel; a larger count would run past the row.
    if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxPixels || cinfo.output_components != components) {
        jpeg_destroy_decompress(&cinfo);
        delete pixels;
        delete row;
        return false;
    }
    pixels->resize(static_cast<size_t>(w) * h);
    if (components == 3)
        row->resize(static_cast<size_t>(w) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Read before the call, because jpeg_read_scanlines advances output_scanline.
        const int y = static_cast<int>(cinfo.output_scanline);
        uint32_t *dst = pixels->data() + static_cast<size_t>(y) * w;
        if (components == 4) {
            JSAMPROW r = reinterpret_cast<JSAMPROW>(dst);
            jpeg_read_scanlines(&cinfo, &r, 1);
            continue;
        }
        JSAMPROW r = row->data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        // Packs three bytes into one opaque word: 12 34 56 becomes 0xFF123456.
        for (int x = 0; x < w; ++x)
            dst[x] =
                0xFF000000u | (uint32_t((*row)[3 * x]) << 16) | (uint32_t((*row)[3 * x + 1]) << 8) | (*row)[3 * x + 2];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // The output is written only after the whole picture has been read, so a failed decoding
    // leaves it unchanged.
    out.Width = w;
    out.Height = h;
    out.Data = std::move(*pixels);
    delete pixels;
    delete row;
    return true;
}

// The size from the header alone.
bool JpegSize(const uint8_t *data, size_t size, int &width, int &height)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.output_message = JpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // The unsigned sizes are tested before they are used as int. Width and height are assigned
    // even when the result is false, so callers must look at the result first.
    const bool ok = cinfo.image_width > 0 && cinfo.image_height > 0 && cinfo.image_width <= 0x7FFFFFFF &&
                    cinfo.image_height <= 0x7FFFFFFF;
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

// ---- PNG through libpng (which inflates with zlib) ----

struct PngReader {
    const uint8_t *data;
    size_t size;
    // Never exceeds size, which keeps the subtraction in PngRead from wrapping.
    size_t pos;
};
void PngRead(png_structp png, png_bytep out, png_size_t n)
{
    auto *r = static_cast<PngReader *>(png_get_io_ptr(png));
    // png_error does not return, so a short file never reaches the copy.
    if (n > r->size - r->pos)
        png_error(png, "truncated");
    std::copy(r->data + r->pos, r->data + r->pos + n, out);
    r->pos += n;
}
void PngWarning(png_structp, png_const_charp)
{}
[[noreturn]] void PngError(png_structp png, png_const_charp)
{
    // Goes back to the setjmp in DecodePng, which frees the libpng structures and the buffers.
    png_longjmp(png, 1);
}

bool DecodePng(const uint8_t *data, size_t size, TPixelBuffer &out)
{
    // The length test comes first, as the signature check reads eight bytes.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReader reader{data, size, 0};
    // Kept on the heap behind pointers set before setjmp, for the same reason as in DecodeJpeg: an
    // error jump skips destructors.
    std::vector<uint32_t> *pixels = new std::vector<uint32_t>;
    std::vector<png_bytep> *rows = new std::vector<png_bytep>;
    std::vector<uint8_t> *raw = new std::vector<uint8_t>;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete pixels;
        delete rows;
        delete raw;
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    // libpng allocates a text, profile or palette-list chunk by its declared
    // length before reading it, whatever the file holds after it:
    // those chunks are never drawn, so they are skipped unread.
    static const png_byte kUnused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0";
    // Each name takes four letters and a zero, five bytes. The array has 8 * 5 bytes plus the
    // literal's own terminator, 41 in all, and 41 / 5 gives 8 names.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, int(sizeof(kUnused) / 5));
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Checked from the header, before the pixel buffers are allocated. The error call lands in the
    // cleanup above.
    if (w == 0 || h == 0 || int64_t(w) * h > kMaxPixels)
        png_error(png, "size");
    // Everything to 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque fourth byte to pictures without alpha; those with alpha keep theirs.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // The row size reported next includes the conversions only after this call.
    png_read_update_info(png, info);
    // Confirms four bytes per pixel, the size the row pointers are laid out for: a width of 100
    // must give 400.
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        png_error(png, "format");
    raw->resize(size_t(w) * h * 4);
    // Interlaced pictures are filled in several passes over the whole image, so libpng needs a
    // pointer to every row at once.
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        (*rows)[y] = raw->data() + size_t(y) * w * 4;
    png_read_image(png, rows->data());
    // Reads on to the end of the file, so a picture cut off after its pixels is refused too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    pixels->resize(size_t(w) * h);
    for (size_t i = 0; i < pixels->size(); ++i) {
        // Red, green, blue and alpha bytes become one ARGB word: 11 22 33 FF gives 0xFF112233.
        const uint8_t *p = raw->data() + i * 4;
        (*pixels)[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    out.Width = static_cast<int>(w);
    out.Height = static_cast<int>(h);
    out.Data = std::move(*pixels);
    delete pixels;
    delete rows;
    delete raw;
    return true;
}

uint32_t Le16(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t Le32(const uint8_t *p)
{
    // Built from single bytes, so p needs no alignment: 78 56 34 12 gives 0x12345678.
    return Le16(p) | Le16(p + 2) << 16;
}

// The first image of an icon file when it is a PNG or a 32-bit bitmap, the
// kinds the skin's icons are drawn in: Qt's reader for them is a plug-in,
// loaded on first use. Anything else is left to it.
bool DecodeIcoDirect(const uint8_t *data, size_t size, TPixelBuffer &out)
{
    // Requires the six-byte header and one 16-byte directory entry, and at least one image.
    if (size < 6 + 16 || Le16(data + 4) == 0)
        return false;
    // Length and position of the first image, read from its directory entry.
    const uint32_t bytes = Le32(data + 6 + 8), offset = Le32(data + 6 + 12);
    // The offset is tested first, so the subtraction cannot wrap and the image is known to lie
    // inside the data.
    if (offset > size || bytes > size - offset)
        return false;
    const uint8_t *img = data + offset;
    if (bytes >= 8 && png_sig_cmp(img, 0, 8) == 0)
        return DecodePng(img, bytes, out);
    if (bytes < 40)
        return false;
    const uint32_t header = Le32(img);
    const auto width = static_cast<int32_t>(Le32(img + 4)), height2 = static_cast<int32_t>(Le32(img + 8));
    // Accepts only uncompressed 32-bit bitmaps. The stored height counts the colours and the mask
    // together, so a 32 by 32 icon says 64 and an odd value is refused. The limits keep the
    // colours within 1024 * 1024 * 4 bytes.
    if (header < 40 || header > bytes || Le16(img + 14) != 32 || Le32(img + 16) != 0 || width <= 0 || width > 1024 ||
        height2 <= 0 || height2 > 2048 || height2 % 2 != 0)
        return false;
    const int height = height2 / 2;
    const size_t stride = size_t(width) * 4;
    if (stride * height > bytes - header)
        return false;
    // The alpha is taken as it stands, as Qt's reader takes it; the AND mask
    // after the colours is not read.
    const uint8_t *bits = img + header;
    TPixelBuffer p;
    p.Width = width;
    p.Height = height;
    p.Data.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        // With 32 rows, the top row y = 0 is read from stored row 31.
        const uint8_t *row = bits + size_t(height - 1 - y) * stride; // bottom-up
        for (int x = 0; x < width; ++x) {
            const uint8_t *px = row + size_t(x) * 4;
            p.At(x, y) = uint32_t(px[3]) << 24 | uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
        }
    }
    out = std::move(p);
    return true;
}

bool DecodeIco(const uint8_t *data, size_t size, TPixelBuffer &out)
{
    // Qt is asked only when the direct reader declines, whether the format is unsupported or its
    // data is damaged.
    return IsIco(data, size) && (DecodeIcoDirect(data, size, out) || vclqt::DecodeWithQt(data, size, "ICO", out));
}
} // namespace

TGraphic *TJPEGImage::Clone() const
{
    auto *j = new TJPEGImage;
    j->SharePixels(*this);
    return j;
}

void TJPEGImage::Decode(const uint8_t *data, size_t size)
{
    TPixelBuffer p;
    if (!DecodeJpeg(data, size, p))
        throw EInvalidGraphic(kInvalidGraphic);
    PutPixels(std::move(p));
}

bool TJPEGImage::ReadSize(const uint8_t *data, size_t size, int &width, int &height) const
{
    return JpegSize(data, size, width, height);
}

TPixelStore::Decoder TJPEGImage::DeferredDecoder() const
{
    return DecodeJpeg;
}

TGraphic *TPngImage::Clone() const
{
    auto *p = new TPngImage;
    p->SharePixels(*this);
    p->FTransparent = FTransparent;
    return p;
}

void TPngImage::Decode(const uint8_t *data, size_t size)
{
    TPixelBuffer p;
    if (!DecodePng(data, size, p))
        throw EInvalidGraphic(kInvalidGraphic);
    PutPixels(std::move(p));
}

bool TPngImage::ReadSize(const uint8_t *data, size_t size, int &width, int &height) const
{
    // The signature, then the IHDR chunk with the size, big-endian.
    static const uint8_t kIhdr[] = {'I', 'H', 'D', 'R'};
    // Eight signature bytes and a four-byte chunk length come before the name at 12; width follows
    // at 16 and height at 20, hence at least 24 bytes.
    if (size < 24 || png_sig_cmp(data, 0, 8) != 0 || !std::equal(kIhdr, kIhdr + 4, data + 12))
        return false;
    auto be32 = [](const uint8_t *p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    const uint32_t w = be32(data + 16), h = be32(data + 20);
    // Larger values would turn negative as int. Zero passes here and is refused by Defer.
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

TPixelStore::Decoder TPngImage::DeferredDecoder() const
{
    return DecodePng;
}

TGraphic *NewGraphic(TGraphicKind kind)
{
    switch (kind) {
    case TGraphicKind::Bitmap: return new TBitmap;
    case TGraphicKind::Icon: return new TIcon;
    case TGraphicKind::Jpeg: return new TJPEGImage;
    case TGraphicKind::Png: return new TPngImage;
    }
    // Reached only by a value outside the enumeration. The caller owns the result in every case.
    return new TBitmap;
}

// ---- TPicture ----

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TPicture::Attach(TGraphic *g)
{
    // Takes ownership of g and destroys the former graphic, so pointers obtained earlier from
    // GetBitmap or GetIcon may dangle afterwards.
    FGraphic.reset(g);
    // From here on an edit of the graphic counts as a change of the picture. Loading is done
    // before attaching, so it raises one event here and not two.
    if (g)
        g->OnChange = [this](TObject *) { Changed(); };
    Changed();
}

void TPicture::SetGraphic(TGraphic *g)
{
    // The clone is made before Attach destroys the old graphic, so passing the picture's own
    // graphic works. The argument stays with the caller.
    Attach(g ? g->Clone() : nullptr);
}

// Not a plain getter: a picture of another kind is converted, replaces the original and raises a
// change event. An empty picture gets an empty bitmap.
TBitmap *TPicture::GetBitmap()
{
    if (auto *b = dynamic_cast<TBitmap *>(FGraphic.get()))
        return b;
    auto *b = new TBitmap;
    if (FGraphic) {
        b->Assign(FGraphic.get());
    }
    Attach(b);
    return b;
}

TIcon *TPicture::GetIcon()
{
    if (auto *i = dynamic_cast<TIcon *>(FGraphic.get()))
        return i;
    if (!FGraphic) {
        auto *i = new TIcon;
        Attach(i);
        return i;
    }
    // A picture of another kind is not converted to an icon. The caller gets a separate empty
    // icon, and changing it does not affect the picture.
    if (!FEmptyIcon)
        FEmptyIcon.reset(new TIcon);
    return FEmptyIcon.get();
}

void TPicture::LoadFromFile(const String &fileName)
{
    // The extension alone picks the decoder, in any letter case; the contents are then checked by
    // that decoder.
    String ext = LowerCase(ExtractFileExt(fileName));
    TGraphicKind kind;
    if (ext == ".bmp")
        kind = TGraphicKind::Bitmap;
    else if (ext == ".ico")
        kind = TGraphicKind::Icon;
    else if (ext == ".jpg" || ext == ".jpeg")
        kind = TGraphicKind::Jpeg;
    else if (ext == ".png")
        kind = TGraphicKind::Png;
    else
        throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
    // Held by a unique_ptr until loaded: if loading throws, the new graphic is freed and the
    // current one stays.
    std::unique_ptr<TGraphic> g(NewGraphic(kind));
    g->LoadFromFile(fileName);
    Attach(g.release());
}

void TPicture::LoadFromData(TGraphicKind kind, const void *data, size_t size)
{
    std::unique_ptr<TGraphic> g(NewGraphic(kind));
    g->LoadFromData(data, size);
    Attach(g.release());
}

void TPicture::LoadDeferred(TGraphicKind kind, std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    std::unique_ptr<TGraphic> g(NewGraphic(kind));
    g->LoadDeferred(std::move(bytes));
    Attach(g.release());
}

void TPicture::LoadDeferred(TGraphicKind kind, const uint8_t *data, size_t size)
{
    std::unique_ptr<TGraphic> g(NewGraphic(kind));
    // The bytes are not copied or owned, so they must outlive the picture and its copies that may
    // still decode them.
    g->LoadDeferred(data, size);
    Attach(g.release());
}

void TPicture::LoadDeferred(TGraphicKind kind, const uint8_t *data, size_t size, int width, int height)
{
    std::unique_ptr<TGraphic> g(NewGraphic(kind));
    g->LoadDeferred(data, size, width, height);
    Attach(g.release());
}

void TPicture::SaveToFile(const String &fileName) const
{
    if (FGraphic)
        FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent *Source)
{
    if (!Source) {
        Clear();
        return;
    }
    if (auto *p = dynamic_cast<TPicture *>(Source)) {
        // Assigning a picture to itself does nothing and raises no event; an empty source clears
        // this picture.
        if (p != this)
            SetGraphic(p->FGraphic.get());
        return;
    }
    if (auto *g = dynamic_cast<TGraphic *>(Source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(Source);
}

void TPicture::Clear()
{
    Attach(nullptr);
}
