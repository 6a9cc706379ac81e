/*
 * Keeps pictures of one common size as decoded ARGB pixels and hands them out by index as a pixel
 * buffer, bitmap or icon. Pictures coming in pass through Fit, so each entry holds exactly FWidth
 * by FHeight pixels; the size setters empty the list to keep that true. Adding, replacing,
 * deleting and clearing end in Changed, which renews the stamp and then calls OnChange. Storing a
 * memo does not count as a change.
 */
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <atomic>

namespace {

// One counter serves all lists, and being atomic it gives no two callers the same number. The
// first stamp is 1.
uint64_t NextStamp()
{
    static std::atomic<uint64_t> stamps{0};
    return ++stamps;
}

} // namespace

TImageList::TImageList(TComponent *AOwner) : TComponent(AOwner), FStamp(NextStamp())
{}
TImageList::~TImageList() = default;

void TImageList::SetWidth(int v)
{
    if (v == FWidth)
        return;
    // At least 1, because Fit divides by the size. Set before Clear, whose OnChange handler then
    // sees the new width.
    FWidth = std::max(1, v);
    Clear();
}

void TImageList::SetHeight(int v)
{
    if (v == FHeight)
        return;
    FHeight = std::max(1, v);
    Clear();
}

void TImageList::Changed()
{
    // Renewed before the handler runs, so that a handler reading Stamp gets the new value.
    FStamp = NextStamp();
    if (OnChange)
        OnChange(this);
}

TPixelBuffer TImageList::Fit(const TPixelBuffer &src) const
{
    if (src.Width == FWidth && src.Height == FHeight)
        return src;
    // Nearest-neighbour scaling to the list's size.
    TPixelBuffer out;
    out.Resize(FWidth, FHeight, 0);
    // An empty source has no pixel to read, so the result stays filled with 0, fully transparent.
    if (src.Empty())
        return out;
    // Going from 32 to 16 wide, column 5 reads source column 10; from 8 to 16, it reads column 2.
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            out.At(x, y) = src.At(std::min(src.Width - 1, x * src.Width / FWidth),
                                  std::min(src.Height - 1, y * src.Height / FHeight));
    return out;
}

int TImageList::Add(TGraphic *image, TBitmap *mask)
{
    if (!image)
        return -1;
    TPixelBuffer p = Fit(image->Pixels());
    if (mask && !mask->Empty()) {
        TPixelBuffer m = Fit(mask->Pixels());
        // Both buffers have the list's size by now, so index i is the same pixel in each. Any mask
        // colour but black clears the alpha.
        for (size_t i = 0; i < p.Data.size(); ++i)
            if ((m.Data[i] & 0xFFFFFF) != 0)
                p.Data[i] &= 0x00FFFFFF; // white mask pixels are transparent
    }
    FImages.push_back({std::move(p), {}});
    Changed();
    return static_cast<int>(FImages.size()) - 1;
}

int TImageList::AddMasked(TGraphic *image, TColor maskColor)
{
    if (!image)
        return -1;
    TPixelBuffer p = Fit(image->Pixels());
    // Swaps to the buffer's byte order and drops the alpha: clRed, 0x0000FF, becomes 0xFF0000. Fit
    // blends no colours, so exact matching still works after scaling.
    uint32_t key = ColorToArgb(ColorToRGB(maskColor)) & 0xFFFFFF;
    for (uint32_t &px : p.Data)
        if ((px & 0xFFFFFF) == key)
            px &= 0x00FFFFFF;
    FImages.push_back({std::move(p), {}});
    Changed();
    return static_cast<int>(FImages.size()) - 1;
}

void TImageList::Replace(int index, TGraphic *image, TBitmap *mask)
{
    if (index < 0 || index >= GetCount() || !image)
        return;
    // The new entry starts without memos, as the old ones were made from the old pixels.
    FImages[index] = {Fit(image->Pixels()), {}};
    Changed();
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Later images move down one index and take their memos along.
    FImages.erase(FImages.begin() + index);
    Changed();
}

void TImageList::Clear()
{
    FImages.clear();
    Changed();
}

const TPixelBuffer *TImageList::Image(int index) const
{
    // Points into the list's own storage, so it must not be kept across a change of the list.
    return index >= 0 && index < GetCount() ? &FImages[index].Pixels : nullptr;
}

std::shared_ptr<const void> TImageList::Memo(int index, const std::string &name) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    for (const auto &[n, value] : FImages[index].Memos)
        if (n == name)
            return value;
    return nullptr;
}

void TImageList::SetMemo(int index, const std::string &name, std::shared_ptr<const void> value)
{
    if (index < 0 || index >= GetCount())
        return;
    for (auto &[n, v] : FImages[index].Memos)
        if (n == name) {
            v = std::move(value);
            return;
        }
    FImages[index].Memos.emplace_back(name, std::move(value));
}

bool TImageList::GetBitmap(int index, TBitmap *bitmap) const
{
    const TPixelBuffer *p = Image(index);
    if (!p || !bitmap)
        return false;
    bitmap->SetPixels(*p);
    return true;
}

bool TImageList::GetIcon(int index, TIcon *icon) const
{
    const TPixelBuffer *p = Image(index);
    if (!p || !icon)
        return false;
    icon->SetPixels(*p);
    return true;
}

void TImageList::Draw(TCanvas *canvas, int x, int y, int index, bool enabled) const
{
    const TPixelBuffer *p = Image(index);
    if (!p || !canvas)
        return;
    TBitmap b;
    b.SetPixels(*p);
    canvas->Draw(x, y, &b);
}
