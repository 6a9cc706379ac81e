#pragma once
// A list of same-sized pictures, used by list views and menus.
#include "platform/vcl/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    // What was made of image `index` for showing it (the toolkit's icon),
    // kept with the image until it is replaced or goes, so that a picture
    // shown in many places, or again and again, is made once. Null when
    // there is none under `name`, or no such image.
    std::shared_ptr<const void> Memo(int index, const std::string &name) const;
    void SetMemo(int index, const std::string &name, std::shared_ptr<const void> value);
    // Changes with every change of the list, and differs from every other
    // list's: what is made of this list's pictures with another's can be
    // told apart from an older one.
    uint64_t Stamp() const { return FStamp; }
    TNotifyEvent OnChange;

private:
    struct TEntry {
        TPixelBuffer Pixels;
        std::vector<std::pair<std::string, std::shared_ptr<const void>>> Memos;
    };
    int FWidth = 16, FHeight = 16;
    std::vector<TEntry> FImages;
    uint64_t FStamp = 0;
    TPixelBuffer Fit(const TPixelBuffer &src) const;
    void Changed();
};
using TCustomImageList = TImageList;
