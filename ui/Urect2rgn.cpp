#include "ui/Urect2rgn.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Calls emit(left, y, right) for each run, in row order. Reads the pixels
// directly: a pixel matches the key exactly when its colour value (what the
// canvas returns) does.
template <class Emit>
void ScanRuns(TBitmap *bitmap, TColor key, Emit &&emit)
{
    if (!bitmap)
        return;
    const TPixelBuffer &pixels = bitmap->Pixels();
    const int width = pixels.Width;
    const int height = pixels.Height;
    // A value with bits above the colour is never a pixel's colour.
    const bool anyKey = (static_cast<uint32_t>(key) & 0xFF000000u) == 0;
    const uint32_t keyRgb = ColorToArgb(key) & 0xFFFFFFu;
    for (int y = 0; y < height; ++y) {
        const uint32_t *row = pixels.Data.data() + static_cast<size_t>(y) * width;
        int start = -1;
        for (int x = 0; x < width; ++x) {
            const bool opaque = !anyKey || (row[x] & 0xFFFFFFu) != keyRgb;
            if (opaque && start < 0) {
                start = x;
            } else if (!opaque && start >= 0) {
                emit(start, y, x);
                start = -1;
            }
        }
        if (start >= 0)
            emit(start, y, width);
    }
}

} // namespace

int CountBitmapRects(TBitmap *bitmap, TColor key)
{
    int count = 0;
    ScanRuns(bitmap, key, [&](int, int, int) { ++count; });
    return count;
}

void BitmapToRects(TBitmap *bitmap, RECT *rects, int count, TColor key)
{
    int n = 0;
    ScanRuns(bitmap, key, [&](int left, int y, int right) {
        if (n < count)
            rects[n++] = RECT{left, y, right, y + 1};
    });
}

HRGN RectsToRegion(int count, const RECT *rects)
{
    if (count <= 0 || !rects)
        return nullptr;
    const int batch = std::min(kRegionBatch, count);
    const DWORD blockSize = static_cast<DWORD>(sizeof(RGNDATAHEADER) + sizeof(RECT) * static_cast<size_t>(batch));
    // RECT-aligned storage for the header and one batch, zeroed.
    std::vector<RECT> storage((blockSize + sizeof(RECT) - 1) / sizeof(RECT), RECT{});
    auto *block = reinterpret_cast<RGNDATA *>(storage.data());
    block->rdh.dwSize = sizeof(RGNDATAHEADER);
    block->rdh.iType = RDH_RECTANGLES;

    HRGN result = nullptr;
    for (int done = 0; done < count;) {
        const int n = std::min(batch, count - done);
        block->rdh.nCount = static_cast<DWORD>(n);
        std::memcpy(block->Buffer, rects + done, sizeof(RECT) * static_cast<size_t>(n));
        HRGN part = ExtCreateRegion(nullptr, blockSize, block);
        if (!part) {
            // The caller never sees what was built so far.
            if (result)
                DeleteObject(result);
            throw std::runtime_error("!hBatchRgn");
        }
        if (!result) {
            result = part;
        } else {
            // Batches never overlap, so their exclusive-or is their union.
            CombineRgn(result, result, part, RGN_XOR);
            DeleteObject(part);
        }
        done += n;
    }
    return result;
}
