/*
 * Reduces the capabilities of a source and a sink to a single video format. The masks of both
 * sides are ANDed table by table, and one running best pick is carried through the CEA, VESA and
 * HH tables in that order. The winning row, with the highest common profile and level bits, is
 * then packed into the one-bit-per-field form that goes to the other side. The functions keep no
 * state between calls.
 */
#include "sim/wdp/Negotiate.h"

#include "sdk/WdpFormats.h"

#include <cstdlib>
#include <cstring>

namespace wdp {

namespace {

uint8_t HighestBit(uint8_t bits)
{
    for (int i = 7; i >= 0; --i)
        if (bits & (1u << i))
            return static_cast<uint8_t>(1u << i);
    return 0;
}

struct Pick {
    int native = -1;
    int bit = -1;
    long area = 0;
    int rate = 0;
};

// An equal row does not replace the pick, so on a full tie the earlier table and the lower bit
// win. Rows without a width are skipped even if both masks name them.
template <size_t N>
void Consider(Pick &best, const std::array<WdpResolution, N> &table, uint32_t mask, int native)
{
    for (size_t i = 0; i < N; ++i) {
        if (!(mask & (1u << i)) || table[i].width <= 0)
            continue;
        const long area = static_cast<long>(table[i].width) * table[i].height;
        const int rate = table[i].rate;
        // Area decides first, then the distance from 30 Hz, then the lower rate: at one size, 30
        // beats 60, and 25 beats 35.
        const bool better = area > best.area || (area == best.area && std::abs(rate - 30) < std::abs(best.rate - 30)) ||
                            (area == best.area && std::abs(rate - 30) == std::abs(best.rate - 30) && rate < best.rate);
        if (best.native < 0 || better)
            best = Pick{native, static_cast<int>(i), area, rate};
    }
}

} // namespace

WfdVideoFormats SingleFormat(int native, int bit, uint8_t profile, uint8_t level)
{
    WfdVideoFormats f;
    // The low three bits name the table and the upper five the row: native 1 with bit 5 gives (5
    // << 3) | 1 = 41.
    f.native = static_cast<uint8_t>(((bit & 0x1F) << 3) | (native & 7));
    f.profile = profile;
    f.level = level;
    // A bit outside 0 to 31 leaves the mask empty, since shifting by such an amount is undefined.
    const uint32_t mask = bit >= 0 && bit < 32 ? 1u << bit : 0;
    if (native == 0)
        f.cea = mask;
    else if (native == 1)
        f.vesa = mask;
    else
        f.hh = mask;
    return f;
}

WfdVideoFormats ChooseVideoFormat(const WfdVideoFormats &source, const WfdVideoFormats &sink)
{
    Pick best;
    Consider(best, kWdpCEATable, source.cea & sink.cea, 0);
    Consider(best, kWdpVESATable, source.vesa & sink.vesa, 1);
    Consider(best, kWdpHHTable, source.hh & sink.hh, 2);
    if (best.native < 0)
        best = Pick{0, 0, 640 * 480, 60};
    uint8_t profile = HighestBit(source.profile & sink.profile);
    if (!profile)
        profile = 1;
    uint8_t level = HighestBit(source.level & sink.level);
    if (!level)
        level = 1;
    return SingleFormat(best.native, best.bit, profile, level);
}

WFD_VIDEO_FORMAT_INFO ToFormatInfo(const WfdVideoFormats &f)
{
    WFD_VIDEO_FORMAT_INFO info;
    // Clears padding and whatever members are not assigned below, so no stack contents reach the
    // caller.
    std::memset(&info, 0, sizeof info);
    info.ucNative = f.native;
    info.ucPreferredDisplayMode = f.preferredDisplayMode;
    info.ucProfile = f.profile;
    info.ucLevel = f.level;
    info.ulCEAMask = f.cea;
    info.ulVESAMask = f.vesa;
    info.ulHHMask = f.hh;
    return info;
}

} // namespace wdp
