#include "ui/Urect2rgn.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Calls emit(left, y, right) for each run, in row order.
template <class Emit>
void ScanRuns(TBitmap *bitmap, TColor key, Emit &&emit)
{
    if (!bitmap)
        return;
    TCanvas *canvas = bitmap->Canvas;
    const int width = bitmap->Width;
    const int height = bitmap->Height;
    for (int y = 0; y < height; ++y) {
        int start = -1;
        for (int x = 0; x < width; ++x) {
            const bool opaque = canvas->GetPixel(x, y) != key;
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
