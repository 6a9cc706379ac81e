/*
 * Writes files below a test's own folder and turns bitmaps and regions into plain lists that can
 * be compared. BitmapFromRows draws a small picture with key-coloured holes. PixelsOf and
 * NonKeyPixels then bring a set of rectangles and a bitmap into the same sorted form, so that a
 * test can compare an outline with the picture it belongs to by simple equality.
 */
#include "UiTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

// Creates the missing parent folders first, because opening an ofstream does not. Binary mode
// keeps the bytes as given, and an existing file is replaced.
void UiTest::WriteFile(const std::string &relPath, const std::string &content) const
{
    std::filesystem::path path = std::filesystem::path(dir) / relPath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The bitmap is allocated here and handed to the caller, who has to delete it.
TBitmap *BitmapFromRows(const std::vector<std::string> &rows)
{
    auto *bitmap = new TBitmap;
    const int height = static_cast<int>(rows.size());
    // The first row sets the width, so the other rows must be at least as long. No rows at all
    // give a 0 by 0 bitmap.
    const int width = height ? static_cast<int>(rows[0].size()) : 0;
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->Canvas->SetPixel(x, y, rows[y][x] == '.' ? kTestKey : RGB(128, 128, 128));
    return bitmap;
}

// Right and bottom are exclusive: {0, 0, 2, 1} gives (0, 0) and (1, 0). Overlapping rectangles
// leave duplicates in the list, so an outline with overlaps does not equal the same area without
// them.
std::vector<std::pair<int, int>> PixelsOf(const std::vector<RECT> &rects)
{
    std::vector<std::pair<int, int>> pixels;
    for (const RECT &r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.emplace_back(x, y);
    std::sort(pixels.begin(), pixels.end());
    return pixels;
}

// Sorted by x and then y, as in PixelsOf. The loops run row by row, so without the sort the order
// would differ.
std::vector<std::pair<int, int>> NonKeyPixels(TBitmap *bitmap, TColor key)
{
    std::vector<std::pair<int, int>> pixels;
    for (int y = 0; y < bitmap->Height; ++y)
        for (int x = 0; x < bitmap->Width; ++x)
            if (bitmap->Canvas->GetPixel(x, y) != key)
                pixels.emplace_back(x, y);
    std::sort(pixels.begin(), pixels.end());
    return pixels;
}
