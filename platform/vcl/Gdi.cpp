/*
 * Builds pixel regions as sorted bands of horizontal spans and offers window calls that look a
 * form up by its handle. Each region handle is a heap pointer recorded in one mutex-guarded set,
 * and the region calls check a handle against that set before following it. Set operations run in
 * two passes: the rows are cut at every band edge, then the spans of each row are cut at every
 * span edge and recombined. A window never keeps a region handle: SetWindowRgn hands the form a
 * list of rectangles and deletes the region. The remaining functions turn window calls into reads
 * and changes of TCustomForm state.
 */
#include "platform/vcl/Gdi.h"

#include "platform/vcl/Forms.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

// A region is kept as bands: rows [top, bottom) with sorted, disjoint spans [l, r).
struct HRGN__ {
    // A band stored in a region has at least one span; CombineBands drops empty rows, and
    // GetRgnBox relies on this when it reads the first and last span.
    struct Band {
        LONG top, bottom;
        std::vector<std::pair<LONG, LONG>> spans;
    };
    // Ordered top to bottom without overlap. Touching bands with equal spans are merged, so one
    // area has one representation.
    std::vector<Band> bands;
};

namespace {
std::mutex gRegionMutex;
// Holds the live regions. Membership is tested by pointer value alone, so a deleted handle can be
// looked up without being dereferenced.
std::set<HRGN> gRegions;

HRGN Register(HRGN r)
{
    std::lock_guard<std::mutex> lock(gRegionMutex);
    gRegions.insert(r);
    return r;
}

bool Valid(HRGN r)
{
    std::lock_guard<std::mutex> lock(gRegionMutex);
    return r && gRegions.count(r);
}

using Spans = std::vector<std::pair<LONG, LONG>>;

// Spans of `r` covering the row band [y0, y1) (bands never straddle y0/y1 here).
const Spans *SpansAt(const HRGN__ &r, LONG y0)
{
    for (const auto &b : r.bands)
        if (b.top <= y0 && y0 < b.bottom)
            return &b.spans;
    return nullptr;
}

// Cuts the row at every span edge and decides each piece by testing its left end, since membership
// cannot change inside a piece. With a = [0,10), b = [5,15) the edges are 0, 5, 10, 15: RGN_XOR
// keeps [0,5) and [10,15), while RGN_OR keeps all three pieces and joins them into [0,15). A null
// list counts as empty, and a mode other than AND, OR or XOR acts as a minus b.
Spans Combine(const Spans *a, const Spans *b, int mode)
{
    std::vector<LONG> xs;
    if (a)
        for (auto &s : *a) {
            xs.push_back(s.first);
            xs.push_back(s.second);
        }
    if (b)
        for (auto &s : *b) {
            xs.push_back(s.first);
            xs.push_back(s.second);
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    auto in = [](const Spans *s, LONG x) {
        if (!s)
            return false;
        for (auto &p : *s)
            if (p.first <= x && x < p.second)
                return true;
        return false;
    };
    Spans out;
    // Written as i + 1 < size so that an empty edge list ends the loop at once instead of wrapping
    // below zero.
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        bool ia = in(a, xs[i]), ib = in(b, xs[i]);
        bool v = mode == RGN_AND ? ia && ib : mode == RGN_OR ? ia || ib : mode == RGN_XOR ? ia != ib : ia && !ib;
        if (!v)
            continue;
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

// Does for rows what Combine does for columns. Once the rows are cut at every top and bottom of
// both regions, each slice lies wholly inside or outside any band, so looking up its first row is
// enough.
HRGN__ CombineBands(const HRGN__ &a, const HRGN__ &b, int mode)
{
    std::vector<LONG> ys;
    for (auto &band : a.bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (auto &band : b.bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    HRGN__ out;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        Spans s = Combine(SpansAt(a, ys[i]), SpansAt(b, ys[i]), mode);
        if (s.empty())
            continue;
        // Slices that touch and have the same spans grow the previous band. Without this, Kind
        // would report a plain rectangle cut by another region's edges as complex, and EqualRgn's
        // comparison of counts would fail.
        if (!out.bands.empty() && out.bands.back().bottom == ys[i] && out.bands.back().spans == s)
            out.bands.back().bottom = ys[i + 1];
        else
            out.bands.push_back({ys[i], ys[i + 1], std::move(s)});
    }
    return out;
}

// Adds the rectangles one at a time, so they may overlap or come in any order. Those without width
// or height are skipped, which keeps empty bands out.
HRGN__ FromRects(const RECT *rects, size_t n)
{
    HRGN__ acc;
    for (size_t i = 0; i < n; ++i) {
        const RECT &r = rects[i];
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        HRGN__ one;
        one.bands.push_back({r.top, r.bottom, {{r.left, r.right}}});
        acc = CombineBands(acc, one, RGN_OR);
    }
    return acc;
}

int Kind(const HRGN__ &r)
{
    if (r.bands.empty())
        return NULLREGION;
    return r.bands.size() == 1 && r.bands[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    // Swapped corners are put in order: (10, 20, 0, 0) gives columns 0 to 9 and rows 0 to 19.
    // Equal edges give an empty region that still has a valid handle.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    auto *rgn = new HRGN__(FromRects(&r, 1));
    return Register(rgn);
}

HRGN ExtCreateRegion(const XFORM *xform, DWORD size, const RGNDATA *data)
{
    if (xform || !data || size < sizeof(RGNDATAHEADER))
        return nullptr;
    const RGNDATAHEADER &h = data->rdh;
    if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES)
        return nullptr;
    // The product is taken in 64 bits so a huge nCount cannot wrap, and the subtraction cannot go
    // below zero because size was checked against the header first. Two rectangles need 32 + 2 *
    // 16 = 64 bytes.
    if (static_cast<uint64_t>(h.nCount) * sizeof(RECT) > size - sizeof(RGNDATAHEADER))
        return nullptr;
    std::vector<RECT> rects(h.nCount);
    if (h.nCount)
        std::memcpy(rects.data(), data->Buffer, h.nCount * sizeof(RECT));
    // Disjoint rectangles in rows (the usual input) are merged row by row, quickly.
    std::sort(rects.begin(), rects.end(),
              [](const RECT &a, const RECT &b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    auto *rgn = new HRGN__;
    size_t i = 0;
    while (i < rects.size()) {
        size_t j = i;
        // A run ends when the top or the bottom changes. The sort ignores bottoms, so rectangles
        // with one top and mixed heights may form several runs, which the general union below then
        // merges.
        while (j < rects.size() && rects[j].top == rects[i].top && rects[j].bottom == rects[i].bottom)
            ++j;
        // Rows of one height: build a band directly when its spans do not overlap earlier bands.
        HRGN__ part = FromRects(&rects[i], j - i);
        // The cheap append is allowed only when the new rows start at or below the last band's
        // bottom. An empty part added to a filled region takes the other path and changes nothing.
        bool disjoint =
            rgn->bands.empty() || (!part.bands.empty() && part.bands.front().top >= rgn->bands.back().bottom);
        if (disjoint) {
            for (auto &b : part.bands) {
                if (!rgn->bands.empty() && rgn->bands.back().bottom == b.top && rgn->bands.back().spans == b.spans)
                    rgn->bands.back().bottom = b.bottom;
                else
                    rgn->bands.push_back(std::move(b));
            }
        } else {
            *rgn = CombineBands(*rgn, part, RGN_OR);
        }
        i = j;
    }
    return Register(rgn);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    if (!Valid(dst) || !Valid(a) || (mode != RGN_COPY && !Valid(b)))
        return ERROR;
    if (mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    // Both branches build a complete temporary before assigning, so dst may be the same handle as
    // a or b. For RGN_COPY, b is ignored and may be null.
    if (mode == RGN_COPY)
        *dst = HRGN__(*a);
    else
        *dst = CombineBands(*a, *b, mode);
    return Kind(*dst);
}

BOOL DeleteObject(HGDIOBJ object)
{
    auto r = static_cast<HRGN>(object);
    {
        std::lock_guard<std::mutex> lock(gRegionMutex);
        // The handle leaves the set before the memory is freed, so deleting it a second time
        // returns FALSE instead of freeing it again.
        if (!gRegions.erase(r))
            return FALSE;
    }
    delete r;
    return TRUE;
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    if (!Valid(rgn))
        return FALSE;
    const Spans *s = SpansAt(*rgn, y);
    if (!s)
        return FALSE;
    // Right edges are outside, as are bottom rows: a region from 0 to 10 contains x = 9 but not x
    // = 10.
    for (auto &p : *s)
        if (p.first <= x && x < p.second)
            return TRUE;
    return FALSE;
}

int GetRgnBox(HRGN rgn, RECT *box)
{
    if (!Valid(rgn) || !box)
        return ERROR;
    *box = RECT{0, 0, 0, 0};
    if (rgn->bands.empty())
        return NULLREGION;
    box->top = rgn->bands.front().top;
    box->bottom = rgn->bands.back().bottom;
    // The extremes guarantee that the first band replaces both values. Top and bottom need no
    // search because the bands are sorted.
    box->left = INT32_MAX;
    box->right = INT32_MIN;
    for (auto &b : rgn->bands) {
        box->left = std::min(box->left, b.spans.front().first);
        box->right = std::max(box->right, b.spans.back().second);
    }
    return Kind(*rgn);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    if (!Valid(a) || !Valid(b))
        return FALSE;
    // Equal areas have equally many rectangles, so differing counts settle the answer before the
    // costlier XOR. Two empty regions compare equal.
    return RegionRects(a).size() == RegionRects(b).size() && CombineBands(*a, *b, RGN_XOR).bands.empty();
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    if (!Valid(rgn))
        return ERROR;
    for (auto &b : rgn->bands) {
        b.top += dy;
        b.bottom += dy;
        for (auto &s : b.spans) {
            s.first += dx;
            s.second += dx;
        }
    }
    return Kind(*rgn);
}

std::vector<RECT> RegionRects(HRGN rgn)
{
    std::vector<RECT> out;
    if (!Valid(rgn))
        return out;
    for (auto &b : rgn->bands)
        for (auto &s : b.spans)
            out.push_back(RECT{s.first, b.top, s.second, b.bottom});
    return out;
}

DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA *data)
{
    if (!Valid(rgn))
        return 0;
    std::vector<RECT> rects = RegionRects(rgn);
    DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // A null buffer asks only for the size. A buffer that is too small returns 0 and is left
    // untouched.
    if (!data)
        return need;
    if (size < need)
        return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    GetRgnBox(rgn, &data->rdh.rcBound);
    if (!rects.empty())
        std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return need;
}

int SetWindowRgn(HWND hWnd, HRGN rgn, BOOL)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    if (!form || (rgn && !Valid(rgn)))
        return 0;
    if (!rgn) {
        form->ApplyRegion(nullptr);
        return 1;
    }
    // The rectangles are copied out before the region is deleted. On the failure return above, the
    // region is not deleted and stays with the caller.
    std::vector<RECT> rects = RegionRects(rgn);
    // The window owns the region from now on.
    DeleteObject(rgn);
    form->ApplyRegion(&rects);
    return 1;
}

std::vector<RECT> GetWindowRgnRects(HWND hWnd)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    return form ? form->RegionRects() : std::vector<RECT>();
}

LONG GetWindowLongA(HWND hWnd, int index)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    if (!form)
        return 0;
    if (index == GWL_STYLE) {
        // Visibility and enabled state are read from the form at each call, not from the stored
        // style bits.
        LONG s = form->StyleBits();
        if (form->GetVisible())
            s |= WS_VISIBLE;
        if (!form->GetEnabled())
            s |= WS_DISABLED;
        return s;
    }
    if (index == GWL_EXSTYLE)
        return form->GetFormStyle() == fsStayOnTop ? WS_EX_TOPMOST : 0;
    return 0;
}

LONG SetWindowLongA(HWND hWnd, int index, LONG value)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    if (!form)
        return 0;
    LONG old = GetWindowLongA(hWnd, index);
    // The two state bits are stripped before storing, so writing a style neither shows nor
    // disables a form; ShowWindow and EnableWindow do that.
    if (index == GWL_STYLE)
        form->SetStyleBits(value & ~(WS_VISIBLE | WS_DISABLED));
    else if (index == GWL_EXSTYLE)
        form->SetFormStyle((value & WS_EX_TOPMOST) ? fsStayOnTop : fsNormal);
    return old;
}

BOOL ShowWindow(HWND hWnd, int command)
{
    // The null test keeps a null handle from matching an application handle that is itself null.
    if (hWnd && hWnd == Application->GetHandle())
        return FALSE; // the application's window is never shown
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    if (!form)
        return FALSE;
    BOOL was = form->GetVisible();
    switch (command) {
    case SW_HIDE: form->Hide(); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        form->SetWindowState(wsMinimized);
        form->SetVisible(true);
        break;
    case SW_SHOWMAXIMIZED:
        form->SetWindowState(wsMaximized);
        form->SetVisible(true);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        form->SetWindowState(wsNormal);
        form->SetVisible(true);
        break;
    // Other commands, such as SW_SHOW and SW_SHOWNA, make the form visible and leave its window
    // state alone.
    default: form->SetVisible(true); break;
    }
    return was;
}

BOOL IsWindowVisible(HWND hWnd)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    return form && form->GetVisible();
}

BOOL SetForegroundWindow(HWND hWnd)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    if (!form || !form->GetVisible())
        return FALSE;
    form->BringToFront();
    return TRUE;
}

BOOL EnableWindow(HWND hWnd, BOOL enable)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    if (!form)
        return FALSE;
    // The result is the earlier disabled state, not success: FALSE means the form was enabled or
    // there is no such form.
    BOOL wasDisabled = !form->GetEnabled();
    form->SetEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    TCustomForm *form = TCustomForm::FromHandle(hWnd);
    return form && form->GetEnabled();
}

int MessageBoxA(HWND, const char *text, const char *caption, UINT flags)
{
    return Application->MessageBox(text ? text : "", caption ? caption : "", flags);
}
