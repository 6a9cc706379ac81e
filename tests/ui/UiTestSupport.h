#pragma once
// Shared helpers of the ui tests: the class-library fixture (a private folder per
// test with its own runtime and configuration folders), and pictures drawn from text.
#include "tests/platform/vcl/VclTestSupport.h"

#include <string>
#include <vector>

// The class-library fixture with files written into the test's folder.
class UiTest : public VclTest {
protected:
    void WriteFile(const std::string &relPath, const std::string &content) const;
};

// A bitmap from rows of text: '.' is the key colour (pure red), any other
// character an opaque grey.
TBitmap *BitmapFromRows(const std::vector<std::string> &rows);
constexpr TColor kTestKey = RGB(255, 0, 0);

// The pixels covered by rectangles, as a sorted list of (x, y).
std::vector<std::pair<int, int>> PixelsOf(const std::vector<RECT> &rects);
// The pixels of a bitmap that are not the key colour.
std::vector<std::pair<int, int>> NonKeyPixels(TBitmap *bitmap, TColor key);
