#pragma once
// A list of same-sized pictures, used by list views and menus.
#include "platform/vcl/Graphics.h"

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent *AOwner);
    ~TImageList() override;
    int GetWidth() const { return FWidth; }
    void SetWidth(int v);
    int GetHeight() const { return FHeight; }
    void SetHeight(int v);
    int GetCount() const { return static_cast<int>(FImages.size()); }
    VCL_PROPERTY(TImageList, int, Width);
    VCL_PROPERTY(TImageList, int, Height);
    VCL_READONLY(TImageList, int, Count);

    // Adds the picture (scaled to the list's size when it differs); returns its index.
    int Add(TGraphic *image, TBitmap *mask = nullptr);
    // Adds with every pixel of `maskColor` made transparent.
    int AddMasked(TGraphic *image, TColor maskColor);
    int AddIcon(TIcon *icon) { return Add(icon); }
    void Replace(int index, TGraphic *image, TBitmap *mask = nullptr);
    void Delete(int index);
    void Clear();
    // Copies image `index` into `bitmap`; false when there is no such image.
    bool GetBitmap(int index, TBitmap *bitmap) const;
    bool GetIcon(int index, TIcon *icon) const;
    void Draw(TCanvas *canvas, int x, int y, int index, bool enabled = true) const;
    const TPixelBuffer *Image(int index) const;
    TNotifyEvent OnChange;

private:
    int FWidth = 16, FHeight = 16;
    std::vector<TPixelBuffer> FImages;
    TPixelBuffer Fit(const TPixelBuffer &src) const;
    void Changed();
};
using TCustomImageList = TImageList;
