// Outline regions from bitmaps: runs of non-key pixels, batching, exactness.
#include "UiTestSupport.h"

#include "ui/Urect2rgn.h"

#include <memory>

namespace {

// Two passes over the bitmap: the first counts the runs to size the buffer, the second fills it.
// Both must use the same key, or count and contents would not agree.
std::vector<RECT> RectsOf(TBitmap *bitmap, TColor key)
{
    const int count = CountBitmapRects(bitmap, key);
    std::vector<RECT> rects(static_cast<size_t>(count));
    BitmapToRects(bitmap, rects.data(), count, key);
    return rects;
}

// RECT is a plain struct without a comparison of its own, so the four edges are compared one by
// one.
bool SameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// In rows, # is a pixel to keep and . is a key pixel. Right and bottom lie one past the run, so
// #### gives 0,0,4,1. Rectangles are expected row by row from the top.
struct RunCase {
    const char *name;
    std::vector<std::string> rows;
    std::vector<RECT> expected;
};

// A bitmap of `runs` runs: rows of two runs each (and one for an odd count),
// staggered so that no two rows are alike.
std::unique_ptr<TBitmap> ManyRuns(int runs)
{
    std::vector<std::string> rows;
    // For 5 runs: row 0 takes two, row 1 takes two, and row 2 takes the last as #....... because 2
    // is even. All rows are 8 pixels wide, as one bitmap needs.
    for (int i = 0; runs > 0; ++i) {
        std::string row = i % 2 ? ".##..###" : "##..###.";
        if (runs == 1)
            row = i % 2 ? "...#...." : "#.......";
        rows.push_back(row);
        runs -= runs == 1 ? 1 : 2;
    }
    return std::unique_ptr<TBitmap>(BitmapFromRows(rows));
}

} // namespace

TEST(BitmapRuns, EachRowGivesItsRunsLeftToRight)
{
    const std::vector<RunCase> cases = {
        {"row without key pixels", {"####"}, {{0, 0, 4, 1}}},
        {"run reaching the last column", {"..##"}, {{2, 0, 4, 1}}},
        {"single pixel in the last column", {"...#"}, {{3, 0, 4, 1}}},
        {"single pixel in the first column", {"#..."}, {{0, 0, 1, 1}}},
        {"two runs and a second row", {"#.##.", ".###."}, {{0, 0, 1, 1}, {2, 0, 4, 1}, {1, 1, 4, 2}}},
        {"all key", {"....", "...."}, {}},
        {"empty bitmap", {}, {}},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TBitmap> bitmap(BitmapFromRows(c.rows));
        const std::vector<RECT> rects = RectsOf(bitmap.get(), kTestKey);
        // Stops the test on a wrong count, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(rects.size(), c.expected.size());
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_TRUE(SameRect(rects[i], c.expected[i])) << "rectangle " << i;
        HRGN region = RectsToRegion(static_cast<int>(rects.size()), rects.data());
        // With no rectangles there is no region object at all, so there is also nothing to delete.
        if (c.expected.empty()) {
            EXPECT_EQ(region, nullptr);
        } else {
            ASSERT_NE(region, nullptr);
            EXPECT_EQ(PixelsOf(RegionRects(region)), NonKeyPixels(bitmap.get(), kTestKey));
            // The region belongs to the caller, so each one made here is deleted by the test.
            DeleteObject(region);
        }
    }
}

TEST(BitmapRuns, PixelsMatchTheKeyByTheColourTheCanvasGives)
{
    // Alpha plays no part; a key beyond the colour bits matches no pixel.
    TBitmap bitmap;
    TPixelBuffer pixels;
    pixels.Width = 4;
    pixels.Height = 1;
    // Each value is alpha, red, green, blue from the top byte down: three reds with different
    // alpha, then a green. The red key therefore leaves only column 3, and the green key leaves
    // columns 0 to 2 as one run.
    pixels.Data = {0xFFFF0000u, 0x00FF0000u, 0x80FF0000u, 0xFF00FF00u};
    bitmap.SetPixels(pixels);
    struct Case {
        const char *name;
        TColor key;
        std::vector<RECT> expected;
    };
    const Case cases[] = {
        {"red key, any alpha", RGB(255, 0, 0), {{3, 0, 4, 1}}},
        {"green key", RGB(0, 255, 0), {{0, 0, 3, 1}}},
        {"no colour", clNone, {{0, 0, 4, 1}}},
        {"default colour", clDefault, {{0, 0, 4, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RECT> rects = RectsOf(&bitmap, c.key);
        ASSERT_EQ(rects.size(), c.expected.size());
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_TRUE(SameRect(rects[i], c.expected[i])) << "rectangle " << i;
    }
}

TEST(BitmapRuns, RegionIsExactlyTheNonKeyPixels)
{
    // A ragged outline: rounded corners, holes and a ragged right edge.
    std::unique_ptr<TBitmap> bitmap(BitmapFromRows({
        "..########..",
        ".##########.",
        "####..######",
        "###.##.#####",
        "############",
        ".###.##.##.#",
        "..##....##..",
    }));
    const std::vector<RECT> rects = RectsOf(bitmap.get(), kTestKey);
    HRGN region = RectsToRegion(static_cast<int>(rects.size()), rects.data());
    ASSERT_NE(region, nullptr);
    // Compared as sets of pixels, because a region may cut the same area into other rectangles
    // than those it was built from.
    EXPECT_EQ(PixelsOf(RegionRects(region)), NonKeyPixels(bitmap.get(), kTestKey));
    DeleteObject(region);
}

TEST(BitmapRuns, OtherKeyColoursAreComparedExactly)
{
    std::unique_ptr<TBitmap> bitmap(BitmapFromRows({"####"}));
    bitmap->Canvas->SetPixel(1, 0, RGB(254, 0, 0));
    // This pixel is the key and splits the row: columns 0 and 1 form one run, column 3 another.
    // Column 1 only has to differ from the key; its own colour does not break the run.
    bitmap->Canvas->SetPixel(2, 0, RGB(0, 255, 0));
    const std::vector<RECT> rects = RectsOf(bitmap.get(), RGB(0, 255, 0));
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE(SameRect(rects[0], RECT{0, 0, 2, 1}));
    EXPECT_TRUE(SameRect(rects[1], RECT{3, 0, 4, 1}));
}

// Batches of 1000 rectangles: one batch, one more than a batch, several.
TEST(RegionBatches, UnionOfAllBatchesIsTheWholeOutline)
{
    // 999 and 1000 fit in one batch, 1001 leaves a single rectangle for a second one, 2000 fills
    // two and 2001 starts a third. A lost last batch would show up as missing pixels.
    for (int runs : {999, 1000, 1001, 2000, 2001}) {
        SCOPED_TRACE(runs);
        std::unique_ptr<TBitmap> bitmap = ManyRuns(runs);
        const std::vector<RECT> rects = RectsOf(bitmap.get(), kTestKey);
        // Checks ManyRuns itself: if it made another number of runs, the batch edges would not be
        // tested.
        ASSERT_EQ(static_cast<int>(rects.size()), runs);
        HRGN region = RectsToRegion(runs, rects.data());
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(PixelsOf(RegionRects(region)), NonKeyPixels(bitmap.get(), kTestKey));
        DeleteObject(region);
    }
}

TEST(RegionBatches, NoRectanglesGiveNoRegion)
{
    EXPECT_EQ(RectsToRegion(0, nullptr), nullptr);
}
