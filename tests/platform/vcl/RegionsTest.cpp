// Regions built from rectangles in batches, and window shapes.
#include "VclTestSupport.h"

#include <QWidget>

#include <cstring>

namespace {
using RegionsTest = VclTest;

// Rows of runs of pixels that differ from the key, as the skinned windows compute them.
std::vector<RECT> Runs(const std::vector<std::string> &rows)
{
    // Turns every row into rectangles one pixel high, with the right and bottom edges exclusive.
    // The row "##.#" at y = 0 gives {0, 0, 2, 1} and {3, 0, 4, 1}.
    std::vector<RECT> out;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        int start = -1, w = static_cast<int>(rows[y].size());
        // Goes one step past the row so that a run touching the right edge is closed too. The
        // bounds test stands before the look-up, so that extra step reads nothing.
        for (int x = 0; x <= w; ++x) {
            bool on = x < w && rows[y][x] == '#';
            if (on && start < 0)
                start = x;
            if (!on && start >= 0) {
                out.push_back(RECT{start, y, x, y + 1});
                start = -1;
            }
        }
    }
    return out;
}

// Builds one region from any number of rectangles, at most batch at a time. The batch must not be
// 0, or the loop would never advance. An empty list gives null, and otherwise the caller owns the
// region returned.
HRGN FromBatches(const std::vector<RECT> &rects, size_t batch)
{
    std::vector<char> block(sizeof(RGNDATAHEADER) + batch * sizeof(RECT));
    auto *data = reinterpret_cast<RGNDATA *>(block.data());
    HRGN result = nullptr;
    for (size_t i = 0; i < rects.size(); i += batch) {
        size_t n = std::min(batch, rects.size() - i);
        // The block is reused and the last batch may be shorter, so leftovers are cleared. The
        // full block size is passed each time, and nCount says how many rectangles are meant.
        std::memset(block.data(), 0, block.size());
        data->rdh.dwSize = sizeof(RGNDATAHEADER);
        data->rdh.iType = RDH_RECTANGLES;
        data->rdh.nCount = static_cast<DWORD>(n);
        std::memcpy(data->Buffer, &rects[i], n * sizeof(RECT));
        HRGN part = ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), data);
        if (!part)
            return nullptr;
        if (!result) {
            result = part;
        } else {
            // XOR equals a union here because the runs never overlap. Where two rectangles did,
            // the shared part would drop out of the region.
            CombineRgn(result, result, part, RGN_XOR);
            // The combination was copied into result, so the part is still ours to delete. The
            // first part is not deleted because it became the result.
            DeleteObject(part);
        }
    }
    return result;
}

TEST_F(RegionsTest, BatchedXorOfRunsEqualsThePixelSet)
{
    std::vector<std::string> rows;
    // The pattern breaks each row into 34 or 35 runs, over 2000 in all, which takes three batches.
    // The last column is always set, so every row also has a run that ends at the right edge.
    for (int y = 0; y < 60; ++y) {
        std::string row;
        for (int x = 0; x < 80; ++x)
            row += ((x * 3 + y * 5) % 7 < 3 || x == 79) ? '#' : '.';
        rows.push_back(row);
    }
    std::vector<RECT> rects = Runs(rows);
    ASSERT_GT(rects.size(), 1000u); // more than one batch
    HRGN rgn = FromBatches(rects, 1000);
    ASSERT_NE(rgn, nullptr);
    // The loops start one pixel before the picture and end one after it, so a region that is a
    // pixel too large on some side fails as well.
    for (int y = -1; y <= 60; ++y)
        for (int x = -1; x <= 80; ++x) {
            bool want = y >= 0 && y < 60 && x >= 0 && x < 80 && rows[y][x] == '#';
            ASSERT_EQ(PtInRegion(rgn, x, y) != FALSE, want) << x << "," << y;
        }

    auto *form = NewForm<TForm>(Application);
    ASSERT_TRUE(SetWindowRgn(form->Handle, rgn, TRUE));
    std::vector<RECT> shape = GetWindowRgnRects(form->Handle);
    // The window may cut its shape into other rectangles than the runs put in, so the areas are
    // compared, not the lists. Each run is one pixel high, so its width is its area.
    long area = 0, want = 0;
    for (const RECT &r : shape)
        area += long(r.right - r.left) * (r.bottom - r.top);
    for (const RECT &r : rects)
        want += r.right - r.left;
    EXPECT_EQ(area, want);
    EXPECT_FALSE(DeleteObject(rgn)); // the window owns it now
}

TEST_F(RegionsTest, MalformedBlocksGiveNoRegion)
{
    std::vector<char> block(sizeof(RGNDATAHEADER) + 2 * sizeof(RECT), 0);
    auto *data = reinterpret_cast<RGNDATA *>(block.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = 3; // more than the block holds
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), data), nullptr);
    data->rdh.nCount = 0;
    // Nothing but the type is wrong now, so this refusal cannot come from the count.
    data->rdh.iType = 2;
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), data), nullptr);
    data->rdh.iType = RDH_RECTANGLES;
    // No rectangles with the right type is a valid request: it gives a real, empty region that
    // must be deleted like any other, not null.
    HRGN empty = ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), data);
    ASSERT_NE(empty, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    // The two squares share the square from 5 to 10, so AND gives a single rectangle. The
    // destination's earlier content is overwritten by each call.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    EXPECT_EQ(CombineRgn(empty, a, b, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(RegionRects(empty).size(), 1u);
    // Taking b from a leaves an L shape, which no single rectangle can describe. Point (7, 7) lies
    // in both squares and is gone, while (2, 7) lies in a alone and stays.
    EXPECT_EQ(CombineRgn(empty, a, b, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(empty, 7, 7));
    EXPECT_TRUE(PtInRegion(empty, 2, 7));
    for (HRGN r : {empty, a, b})
        EXPECT_TRUE(DeleteObject(r));
}

TEST_F(RegionsTest, RemovingTheCaptionStyleMakesTheWindowFrameless)
{
    auto *form = NewForm<TForm>(Application);
    LONG style = GetWindowLongA(form->Handle, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    // The mask clears 0x00CC0000: both bits of the caption style, the system menu and the sizing
    // border. All other style bits stay as they were.
    SetWindowLongA(form->Handle, GWL_STYLE, style & static_cast<LONG>(0xFF33FFFF));
    EXPECT_FALSE(GetWindowLongA(form->Handle, GWL_STYLE) & WS_CAPTION);
    EXPECT_TRUE(form->Widget()->windowFlags() & Qt::FramelessWindowHint);
}
} // namespace
