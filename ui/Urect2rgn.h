#pragma once
// A window outline from a bitmap: every pixel whose colour differs from the
// key, as one-pixel-high rectangles of runs and then as a region.
#include "platform/vcl/Gdi.h"
#include "platform/vcl/Graphics.h"

// Rectangles go to the region builder at most this many at a time.
constexpr int kRegionBatch = 1000;

// Runs of non-key pixels in the whole bitmap; the key is a colour value
// (red in bits 0-7) compared exactly with what the canvas returns.
int CountBitmapRects(TBitmap *bitmap, TColor key);
// Writes the rectangles of all runs, rows top to bottom and each row left to
// right; `count` is what CountBitmapRects returned and bounds what is written.
void BitmapToRects(TBitmap *bitmap, RECT *rects, int count, TColor key);
// The union of the rectangles; null for none. Throws std::runtime_error
// "!hBatchRgn" when a batch cannot be made into a region.
HRGN RectsToRegion(int count, const RECT *rects);
