#pragma once
// Colours, fonts, canvases and pictures.
//
// Every graphic holds its decoded pixels (32-bit ARGB). JPEG pictures decode through
// libjpeg, PNG pictures through libpng; bitmaps and icons through Qt's readers.
#include "platform/vcl/Classes.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPainter;

using TColor = int32_t;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080, clNavy = 0x800000,
                 clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clWhite = 0xFFFFFF, clLtGray = 0xC0C0C0, clDkGray = 0x808080, clMoneyGreen = 0xC0DCC0,
                 clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1, clActiveCaption = clSystemColor | 2,
                 clInactiveCaption = clSystemColor | 3, clMenu = clSystemColor | 4, clWindow = clSystemColor | 5,
                 clWindowFrame = clSystemColor | 6, clMenuText = clSystemColor | 7, clWindowText = clSystemColor | 8,
                 clCaptionText = clSystemColor | 9, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15, clBtnShadow = clSystemColor | 16,
                 clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18, clBtnHighlight = clSystemColor | 20,
                 cl3DDkShadow = clSystemColor | 21, cl3DLight = clSystemColor | 22, clInfoText = clSystemColor | 23,
                 clInfoBk = clSystemColor | 24;

// Red in bits 0-7, green 8-15, blue 16-23.
constexpr TColor RGB(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c)
{
    return c & 0xFF;
}
constexpr int GetGValue(TColor c)
{
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c)
{
    return (c >> 16) & 0xFF;
}
// System colours to their RGB value; plain colours unchanged.
TColor ColorToRGB(TColor color);

// Constructors rather than aggregates: TPoint(x, y) and TRect(l, t, r, b)
// then build with every compiler, not only those with C++20's parenthesized
// aggregate initialization.
struct TPoint {
    int X = 0, Y = 0;
    constexpr TPoint() = default;
    constexpr TPoint(int x, int y) : X(x), Y(y) {}
    constexpr bool operator==(const TPoint &) const = default;
};
inline TPoint Point(int x, int y)
{
    return TPoint{x, y};
}
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    constexpr TRect() = default;
    constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool operator==(const TRect &) const = default;
};
inline TRect Rect(int l, int t, int r, int b)
{
    return TRect{l, t, r, b};
}
inline TRect Bounds(int l, int t, int w, int h)
{
    return TRect{l, t, l + w, t + h};
}

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
constexpr TFontCharset DEFAULT_CHARSET = 1, ANSI_CHARSET = 0;

class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    void Changed();
};

class TFont : public TGraphicsObject {
public:
    TFont();
    void Assign(TPersistent *Source) override;
    String GetName() const { return FName; }
    void SetName(const String &v);
    int GetSize() const { return FSize; }
    void SetSize(int v);
    int GetHeight() const; // pixels, negative for the character height
    void SetHeight(int v);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor v);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(const TFontStyles &v);
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset v);
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch v);
    VCL_PROPERTY(TFont, String, Name);
    VCL_PROPERTY(TFont, int, Size);
    VCL_PROPERTY(TFont, int, Height);
    VCL_PROPERTY(TFont, TColor, Color);
    VCL_PROPERTY(TFont, TFontStyles, Style);
    VCL_PROPERTY(TFont, TFontCharset, Charset);
    VCL_PROPERTY(TFont, TFontPitch, Pitch);
    static constexpr int PixelsPerInch = 96;

private:
    String FName = "Tahoma";
    int FSize = 8;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
class TBrush : public TGraphicsObject {
public:
    void Assign(TPersistent *Source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor v);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle v);
    VCL_PROPERTY(TBrush, TColor, Color);
    VCL_PROPERTY(TBrush, TBrushStyle, Style);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
class TPen : public TGraphicsObject {
public:
    void Assign(TPersistent *Source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor v);
    int GetWidth() const { return FWidth; }
    void SetWidth(int v);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle v);
    VCL_PROPERTY(TPen, TColor, Color);
    VCL_PROPERTY(TPen, int, Width);
    VCL_PROPERTY(TPen, TPenStyle, Style);

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

// Decoded pixels, 0xAARRGGBB, row after row.
struct TPixelBuffer {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Data;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    void Resize(int w, int h, uint32_t fill);
    uint32_t At(int x, int y) const { return Data[static_cast<size_t>(y) * Width + x]; }
    uint32_t &At(int x, int y) { return Data[static_cast<size_t>(y) * Width + x]; }
};
// 0xAARRGGBB to a colour value (red in the low byte) and back (opaque).
constexpr TColor ArgbToColor(uint32_t argb)
{
    return static_cast<TColor>(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}
constexpr uint32_t ColorToArgb(TColor c)
{
    return 0xFF000000u | (uint32_t(c & 0xFF) << 16) | (uint32_t(c) & 0xFF00) | ((uint32_t(c) >> 16) & 0xFF);
}

class TGraphic;
class TBitmap;

// Draws on a bitmap's pixels, or on a control while it paints (OnPaint).
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    TFont *GetFont() const { return FFont.get(); }
    void SetFont(TFont *v) { FFont->Assign(v); }
    TBrush *GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush *v) { FBrush->Assign(v); }
    TPen *GetPen() const { return FPen.get(); }
    void SetPen(TPen *v) { FPen->Assign(v); }
    VCL_PROPERTY(TCanvas, TFont *, Font);
    VCL_PROPERTY(TCanvas, TBrush *, Brush);
    VCL_PROPERTY(TCanvas, TPen *, Pen);

    // Pixels[x][y]: the colour value (red bits 0-7); -1 outside the bitmap or without one.
    TColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);
    class PixelRef {
    public:
        PixelRef(TCanvas *c, int x, int y) : FCanvas(c), FX(x), FY(y) {}
        operator TColor() const { return FCanvas->GetPixel(FX, FY); }
        PixelRef &operator=(TColor c)
        {
            FCanvas->SetPixel(FX, FY, c);
            return *this;
        }

    private:
        TCanvas *FCanvas;
        int FX, FY;
    };
    class PixelColumn {
    public:
        PixelColumn(TCanvas *c, int x) : FCanvas(c), FX(x) {}
        PixelRef operator[](int y) const { return PixelRef(FCanvas, FX, y); }

    private:
        TCanvas *FCanvas;
        int FX;
    };
    class PixelsProperty {
    public:
        explicit PixelsProperty(TCanvas *c) : FCanvas(c) {}
        PixelsProperty(const PixelsProperty &) = delete;
        PixelColumn operator[](int x) const { return PixelColumn(FCanvas, x); }

    private:
        TCanvas *FCanvas;
    };
    PixelsProperty Pixels{this};

    void FillRect(const TRect &rect);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y) { FPenPos = TPoint{x, y}; }
    void LineTo(int x, int y);
    void TextOut(int x, int y, const String &text);
    void TextRect(const TRect &rect, int x, int y, const String &text);
    int TextWidth(const String &text) const;
    int TextHeight(const String &text) const;
    void Draw(int x, int y, TGraphic *graphic);
    void StretchDraw(const TRect &rect, TGraphic *graphic);
    TPoint PenPos() const { return FPenPos; }

    // The binding points a canvas at its target.
    void AttachBitmap(TBitmap *bitmap) { FBitmap = bitmap; }
    void AttachPainter(QPainter *painter) { FPainter = painter; }
    TBitmap *AttachedBitmap() const { return FBitmap; }

private:
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    TPoint FPenPos;
    TBitmap *FBitmap = nullptr;
    QPainter *FPainter = nullptr;
    template <class F>
    void Paint(F &&f);
};

enum class TGraphicKind { Bitmap, Icon, Jpeg, Png };

// A picture's pixels, shared by the copies of a graphic until one of them
// changes them. For a graphic loaded deferred, the encoded picture they come
// from stays (kept alive by its owner; none for data that lives as long as
// the program) until the pixels are changed: the pixels are decoded when
// first needed, and again after they were released.
struct TPixelStore {
    using Decoder = bool (*)(const uint8_t *data, size_t size, TPixelBuffer &out);
    TPixelBuffer Pixels;
    const uint8_t *Encoded = nullptr;
    size_t EncodedSize = 0;
    std::shared_ptr<const void> EncodedOwner;
    Decoder Decode = nullptr;
    bool Decoded = false;
    int EncodedWidth = 0, EncodedHeight = 0;
    // What was worked out from these pixels, by name; dropped when they change.
    std::vector<std::pair<std::string, std::shared_ptr<const void>>> Memos;
};

class TGraphic : public TPersistent {
public:
    ~TGraphic() override = default;
    virtual TGraphicKind Kind() const = 0;
    virtual TGraphic *Clone() const = 0;
    int GetWidth() const;
    int GetHeight() const;
    virtual void SetWidth(int w);
    virtual void SetHeight(int h);
    bool GetEmpty() const { return GetWidth() <= 0 || GetHeight() <= 0; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool v);
    VCL_PROPERTY(TGraphic, int, Width);
    VCL_PROPERTY(TGraphic, int, Height);
    VCL_READONLY(TGraphic, bool, Empty);
    VCL_PROPERTY(TGraphic, bool, Transparent);

    // Reads the file and decodes it as this kind; EInvalidGraphic when the data is damaged.
    void LoadFromFile(const String &fileName);
    void LoadFromData(const void *data, size_t size);
    void LoadFromData(const std::vector<uint8_t> &bytes) { LoadFromData(bytes.data(), bytes.size()); }
    // For pictures the program carries itself: only the size is read now and
    // the pixels are decoded when first needed (a kind without a size reader
    // is decoded at once). EInvalidGraphic when the size cannot be read;
    // data found damaged later gives an empty picture.
    void LoadDeferred(std::shared_ptr<const std::vector<uint8_t>> bytes);
    // The same for data that stays in memory as long as the program runs.
    void LoadDeferred(const uint8_t *data, size_t size);
    // The same with the size known beforehand: the data is not read at all
    // until the pixels are needed.
    void LoadDeferred(const uint8_t *data, size_t size, int width, int height);
    void SaveToFile(const String &fileName) const;
    void Assign(TPersistent *Source) override;

    const TPixelBuffer &Pixels() const;
    void SetPixels(TPixelBuffer pixels);
    // Frees the decoded pixels of a graphic loaded deferred and not changed
    // since; they are decoded again when next needed (for every copy).
    void ReleasePixels();
    // Data worked out from the pixels, kept with them (shared by the copies
    // that share them, and through ReleasePixels) until they change; null
    // when there is none under `name`.
    std::shared_ptr<const void> Memo(const std::string &name) const;
    void SetMemo(const std::string &name, std::shared_ptr<const void> value);
    TNotifyEvent OnChange;

protected:
    virtual void Decode(const uint8_t *data, size_t size) = 0;
    // The size from the header and the decoder for deferred loading.
    virtual bool ReadSize(const uint8_t *data, size_t size, int &width, int &height) const { return false; }
    virtual TPixelStore::Decoder DeferredDecoder() const { return nullptr; }
    void Changed();
    // This graphic's own pixels, to change (copied first when shared).
    TPixelBuffer &OwnPixels();
    // Replaces the pixels without telling anyone.
    void PutPixels(TPixelBuffer pixels);
    void SharePixels(const TGraphic &other) { FStore = other.FStore; }
    void Defer(const uint8_t *data, size_t size, std::shared_ptr<const void> owner, int width = 0, int height = 0);
    bool FTransparent = false;

private:
    std::shared_ptr<TPixelStore> FStore;
};

enum TTransparentMode { tmAuto, tmFixed };
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TGraphicKind Kind() const override { return TGraphicKind::Bitmap; }
    TGraphic *Clone() const override;
    void SetWidth(int w) override;
    void SetHeight(int h) override;
    void SetSize(int w, int h);
    // Any graphic: its pixels become this bitmap's.
    void Assign(TPersistent *Source) override;
    TCanvas *GetCanvas() const { return FCanvas.get(); }
    // tmAuto: the bottom-left pixel's colour.
    TColor GetTransparentColor() const;
    void SetTransparentColor(TColor c);
    TTransparentMode GetTransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode m) { FTransparentMode = m; }
    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat f) { FPixelFormat = f; }
    VCL_READONLY(TBitmap, TCanvas *, Canvas);
    VCL_PROPERTY(TBitmap, TColor, TransparentColor);
    VCL_PROPERTY(TBitmap, TTransparentMode, TransparentMode);
    VCL_PROPERTY(TBitmap, TPixelFormat, PixelFormat);
    TPixelBuffer &MutablePixels() { return OwnPixels(); }
    void PixelsChanged() { Changed(); }

protected:
    void Decode(const uint8_t *data, size_t size) override;
    bool ReadSize(const uint8_t *data, size_t size, int &width, int &height) const override;
    TPixelStore::Decoder DeferredDecoder() const override;

private:
    std::unique_ptr<TCanvas> FCanvas;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    TPixelFormat FPixelFormat = pfDevice;
};

struct HICON__;
using HICON = HICON__ *;

class TIcon : public TGraphic {
public:
    ~TIcon() override;
    TGraphicKind Kind() const override { return TGraphicKind::Icon; }
    TGraphic *Clone() const override;
    void SetWidth(int w) override;
    void SetHeight(int h) override;
    // A handle to a copy of the icon's pixels, valid until the icon changes or dies.
    HICON GetHandle() const;
    void SetHandle(HICON h);
    VCL_PROPERTY(TIcon, HICON, Handle);
    void ReleaseHandle();

protected:
    void Decode(const uint8_t *data, size_t size) override;
    bool ReadSize(const uint8_t *data, size_t size, int &width, int &height) const override;
    TPixelStore::Decoder DeferredDecoder() const override;

private:
    mutable HICON FHandle = nullptr;
};
// Pixels behind an icon handle; false when the handle is unknown.
bool GetIconPixels(HICON icon, TPixelBuffer &out);
BOOL DestroyIcon(HICON icon);

class TJPEGImage : public TGraphic {
public:
    TGraphicKind Kind() const override { return TGraphicKind::Jpeg; }
    TGraphic *Clone() const override;

protected:
    void Decode(const uint8_t *data, size_t size) override;
    bool ReadSize(const uint8_t *data, size_t size, int &width, int &height) const override;
    TPixelStore::Decoder DeferredDecoder() const override;
};

class TPngImage : public TGraphic {
public:
    TGraphicKind Kind() const override { return TGraphicKind::Png; }
    TGraphic *Clone() const override;

protected:
    void Decode(const uint8_t *data, size_t size) override;
    bool ReadSize(const uint8_t *data, size_t size, int &width, int &height) const override;
    TPixelStore::Decoder DeferredDecoder() const override;
};

// Creates an empty graphic of a kind.
TGraphic *NewGraphic(TGraphicKind kind);
// Reads a file, also a Qt resource (":/..."); EFOpenError when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const String &fileName);
// The bytes of a built-in resource (":/...") where they lie in the program,
// for resources stored uncompressed; false otherwise (ReadFileBytes copies).
bool BuiltInResourceData(const String &fileName, const uint8_t *&data, size_t &size);

// Holds one graphic of any kind and chooses the kind of a file by its extension.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    TGraphic *GetGraphic() const { return FGraphic.get(); }
    void SetGraphic(TGraphic *g); // copies
    // The picture as a bitmap: a graphic of another kind is converted, its pixels kept.
    TBitmap *GetBitmap();
    void SetBitmap(TBitmap *b) { SetGraphic(b); }
    // The icon; a graphic of another kind gives an empty icon (the graphic stays).
    TIcon *GetIcon();
    void SetIcon(TIcon *i) { SetGraphic(i); }
    int GetWidth() const { return FGraphic ? FGraphic->Width() : 0; }
    int GetHeight() const { return FGraphic ? FGraphic->Height() : 0; }
    VCL_PROPERTY(TPicture, TGraphic *, Graphic);
    VCL_READONLY(TPicture, int, Width);
    VCL_READONLY(TPicture, int, Height);
    TBitmap *Bitmap() { return GetBitmap(); }
    TIcon *Icon() { return GetIcon(); }

    // .bmp, .ico, .jpg/.jpeg, .png; EInvalidGraphic for another extension or damaged data.
    void LoadFromFile(const String &fileName);
    void LoadFromData(TGraphicKind kind, const void *data, size_t size);
    // See TGraphic::LoadDeferred.
    void LoadDeferred(TGraphicKind kind, std::shared_ptr<const std::vector<uint8_t>> bytes);
    void LoadDeferred(TGraphicKind kind, const uint8_t *data, size_t size);
    void LoadDeferred(TGraphicKind kind, const uint8_t *data, size_t size, int width, int height);
    void SaveToFile(const String &fileName) const;
    void Assign(TPersistent *Source) override;
    void Clear();
    TNotifyEvent OnChange;

private:
    std::unique_ptr<TGraphic> FGraphic;
    std::unique_ptr<TIcon> FEmptyIcon;
    void Changed();
    void Attach(TGraphic *g);
};
