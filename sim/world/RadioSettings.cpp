/*
 * Answers questions about an adapter's radio from constant tables: which channels a country region
 * gives, which standard a link can run, and whether a whole settings record is acceptable. Callers
 * pass mode, model and region numbers; FindMode and the region tables turn them into rules and
 * channel lists, which the other functions combine. A function that reports a fault returns an
 * empty string when nothing is wrong, and ConfigFault stops at the first fault it meets. No state
 * is kept between calls, so they can come in any order.
 */
#include "sim/world/RadioSettings.h"

#include "sim/world/Scenario.h"

#include <algorithm>
#include <cstdio>

namespace sim::radio {

namespace {

// Plain arrays: the world's thread may read them while the process exits.
constexpr ModeRule kModes[] = {
    {PHY_BG, "802.11b/g", true, false, STD_B | STD_G},
    {PHY_B, "802.11b", true, false, STD_B},
    {PHY_A, "802.11a", false, true, STD_A},
    {PHY_ABG, "802.11a/b/g", true, true, STD_A | STD_B | STD_G},
    {PHY_G, "802.11g", true, false, STD_G},
    {PHY_ABGN, "802.11a/b/g/n", true, true, STD_A | STD_B | STD_G | STD_N},
    {PHY_N24, "802.11n (2.4 GHz)", true, false, STD_N},
    {PHY_GN, "802.11g/n", true, false, STD_G | STD_N},
    {PHY_AN, "802.11a/n", false, true, STD_A | STD_N},
    {PHY_BGN, "802.11b/g/n", true, false, STD_B | STD_G | STD_N},
    {PHY_ANAC, "802.11a/n/ac", false, true, STD_A | STD_N | STD_AC},
    {PHY_ABGNAC, "802.11a/b/g/n/ac", true, true, STD_A | STD_B | STD_G | STD_N | STD_AC},
};

// A region's channels: runs of {first, last, step}, ended by a zero step.
struct Run {
    // Both ends are inclusive: {149, 165, 4} gives 149, 153, 157, 161 and 165. A zero step is the
    // end mark, so a real run needs a positive one.
    int first, last, step;
};
using Row = Run[6];

// Device models 0, 1 and 9 on.
constexpr Row kBgModel01[] = {
    {{1, 11, 1}}, {{1, 11, 1}}, {{1, 13, 1}}, {{10, 11, 1}}, {{10, 13, 1}}, {{14, 14, 1}}, {{1, 14, 1}}, {{3, 9, 1}},
};
// A row's position is its region number, so inserting or moving a row renumbers regions. Slots of
// a Row that the braces leave out are zero, which supplies the end mark.
constexpr Row kAModel01[] = {
    {{36, 64, 4}, {149, 165, 4}},
    {{36, 64, 4}, {100, 140, 4}},
    {{36, 64, 4}},
    {{52, 64, 4}, {149, 161, 4}},
    {{149, 165, 4}},
    {{149, 161, 4}},
    {{36, 48, 4}},
    {{36, 64, 4}, {100, 140, 4}, {149, 173, 4}},
    {{52, 64, 4}},
};
// Device models 2 to 8.
constexpr Row kBgModel28[] = {
    {{1, 11, 1}}, {{1, 13, 1}}, {{10, 11, 1}}, {{10, 13, 1}}, {{14, 14, 1}}, {{1, 14, 1}}, {{3, 9, 1}}, {{5, 13, 1}},
};
// The first nine rows also serve models 2 and 3, so an edit to one of them changes both region
// lists.
constexpr Row kAModel48[] = {
    {{36, 64, 4}, {149, 165, 4}},
    {{36, 64, 4}, {100, 140, 4}},
    {{36, 64, 4}},
    {{52, 64, 4}, {149, 161, 4}},
    {{149, 165, 4}},
    {{149, 161, 4}},
    {{36, 48, 4}},
    {{36, 64, 4}, {100, 140, 4}, {149, 165, 4}},
    {{52, 64, 4}},
    {{36, 64, 4}, {100, 116, 4}, {132, 140, 4}, {149, 165, 4}},
    {{36, 48, 4}, {149, 165, 4}},
    {{36, 64, 4}, {100, 120, 4}, {149, 161, 4}},
    {{36, 64, 4}, {100, 140, 4}},
    {{52, 64, 4}, {100, 140, 4}, {149, 161, 4}},
    {{36, 64, 4}, {100, 116, 4}, {136, 140, 4}, {149, 165, 4}},
    {{149, 173, 4}},
    {{36, 64, 4}, {100, 140, 4}, {149, 173, 4}},
};
// Models 2 and 3: the first nine rows of the list above, then these.
constexpr Row kAModel23Extra[] = {
    {{34, 46, 4}},
    {{34, 48, 2}, {52, 64, 4}},
};

bool Model28(LONG model)
{
    return model >= 2 && model <= 8;
}

std::vector<int> Expand(const Row &row)
{
    std::vector<int> out;
    for (const Run &r : row) {
        if (r.step == 0)
            break;
        for (int ch = r.first; ch <= r.last; ch += r.step)
            out.push_back(ch);
    }
    return out;
}

// Null stands for a region the model does not have. Models 2 and 3 take regions 0 to 8 from the
// shared rows and 9 and 10 from the extra ones.
const Row *Row5(LONG model, ULONG region)
{
    if (!Model28(model))
        return region < std::size(kAModel01) ? &kAModel01[region] : nullptr;
    if (model >= 4)
        return region < std::size(kAModel48) ? &kAModel48[region] : nullptr;
    if (region < 9)
        return &kAModel48[region];
    // The test above leaves only regions from 9 up, so the unsigned subtraction cannot wrap.
    return region - 9 < std::size(kAModel23Extra) ? &kAModel23Extra[region - 9] : nullptr;
}

} // namespace

const ModeRule *FindMode(LONG code)
{
    for (const ModeRule &m : kModes)
        if (m.code == code)
            return &m;
    return nullptr;
}

const char *StandardName(unsigned standard)
{
    switch (standard) {
    case STD_B: return "b";
    case STD_G: return "g";
    case STD_A: return "a";
    case STD_N: return "n";
    case STD_AC: return "ac";
    default: return "";
    }
}

// Channels above 14 count as 5 GHz, which matters for "n": on channel 6 it yields b, g and n, on
// channel 36 a and n. An unknown word yields 0 and so shares nothing with a mode.
unsigned ApStandards(std::string_view standard, int channel)
{
    const bool band5 = channel > 14;
    if (standard == "b")
        return STD_B;
    if (standard == "g")
        return STD_B | STD_G;
    if (standard == "a")
        return STD_A;
    if (standard == "ac")
        return STD_A | STD_N | STD_AC;
    if (standard == "n")
        return band5 ? (STD_A | STD_N) : (STD_B | STD_G | STD_N);
    return 0;
}

// Intersects the mode's standards with the AP's, strips what the adapter lacks, and takes the best
// bit left. Mode PHY_ANAC with an "ac" AP on channel 36 shares a, n and ac; without adapterAC the
// answer is STD_N, without adapterN it is STD_A.
unsigned LinkStandard(LONG mode, std::string_view apStandard, int channel, bool adapterN, bool adapterAC)
{
    const ModeRule *m = FindMode(mode);
    if (!m)
        return 0;
    if ((channel > 14 && !m->band5) || (channel <= 14 && !m->band24))
        return 0;
    unsigned shared = m->standards & ApStandards(apStandard, channel);
    // 802.11ac goes along with n: an adapter without n cannot end up on ac, whatever adapterAC
    // says.
    if (!adapterN)
        shared &= ~(STD_N | STD_AC);
    if (!adapterAC)
        shared &= ~STD_AC;
    for (unsigned best : {STD_AC, STD_N, STD_A, STD_G, STD_B})
        if (shared & best)
            return best;
    return 0;
}

size_t RegionCount24(LONG model)
{
    return Model28(model) ? std::size(kBgModel28) : std::size(kBgModel01);
}

// The 9 for models 2 and 3 has to match the split in Row5; with the two extra rows it makes 11
// regions.
size_t RegionCount5(LONG model)
{
    if (!Model28(model))
        return std::size(kAModel01);
    return model >= 4 ? std::size(kAModel48) : 9 + std::size(kAModel23Extra);
}

std::vector<int> RegionChannels24(LONG model, ULONG region)
{
    if (region >= RegionCount24(model))
        return {};
    return Expand(Model28(model) ? kBgModel28[region] : kBgModel01[region]);
}

std::vector<int> RegionChannels5(LONG model, ULONG region)
{
    const Row *row = Row5(model, region);
    return row ? Expand(*row) : std::vector<int>{};
}

ULONG DefaultRegion24(LONG model)
{
    return Model28(model) ? 1 : 2;
}

// These are row numbers of the tables above and have to follow them when rows move: row 16 for
// models 4 to 8, row 7 for the others.
ULONG DefaultRegion5(LONG model)
{
    return Model28(model) && model >= 4 ? 16 : 7;
}

ULONG AdapterRegion24(const AdapterConf &adapter)
{
    return adapter.countryRegion >= 0 ? static_cast<ULONG>(adapter.countryRegion)
                                      : DefaultRegion24(adapter.deviceModel);
}

ULONG AdapterRegion5(const AdapterConf &adapter)
{
    return adapter.countryRegionA >= 0 ? static_cast<ULONG>(adapter.countryRegionA)
                                       : DefaultRegion5(adapter.deviceModel);
}

// The defaults lie inside every model's lists, so a fault here comes from a region the scenario
// set itself. The last valid number is the count less one.
std::string AdapterRegionFault(const AdapterConf &adapter)
{
    const LONG model = adapter.deviceModel;
    if (AdapterRegion24(adapter) >= RegionCount24(model))
        return "CountryRegion: device model " + std::to_string(model) + " has 2.4 GHz regions 0 to " +
               std::to_string(RegionCount24(model) - 1);
    if (AdapterRegion5(adapter) >= RegionCount5(model))
        return "CountryRegionA: device model " + std::to_string(model) + " has 5 GHz regions 0 to " +
               std::to_string(RegionCount5(model) - 1);
    return {};
}

std::vector<int> AvailableChannels(LONG model, ULONG region24, ULONG region5, LONG mode, bool adapter5)
{
    const ModeRule *m = FindMode(mode);
    std::vector<int> out;
    if (!m)
        return out;
    if (m->band24) {
        // Region 5 of models 2 to 8 holds channels 1 to 14; PHY_GN gets 1 to 13 of it, PHY_BGN all
        // 14.
        for (int ch : RegionChannels24(model, region24))
            if (ch != 14 || (m->standards & STD_B))
                out.push_back(ch);
    }
    if (m->band5 && adapter5) {
        for (int ch : RegionChannels5(model, region5))
            out.push_back(ch);
    }
    return out;
}

// Automatic passes before the mode is looked up, so 0 is accepted even for an unknown mode. Modes
// with 802.11n take no other value. PHY_G refuses 11, a DSSS rate, but takes 54.
bool LegacyRateAllowed(LONG mode, ULONG rate)
{
    if (rate == 0)
        return true;
    const ModeRule *m = FindMode(mode);
    if (!m || (m->standards & STD_N))
        return false;
    const bool dsss = rate == 1 || rate == 2 || rate == 55 || rate == 11;
    const bool ofdm =
        rate == 6 || rate == 9 || rate == 12 || rate == 18 || rate == 24 || rate == 36 || rate == 48 || rate == 54;
    if (dsss)
        return (m->standards & STD_B) != 0;
    if (ofdm)
        return (m->standards & (STD_G | STD_A)) != 0;
    return false;
}

double LegacyRateMbps(ULONG rate)
{
    return rate == 55 ? 5.5 : static_cast<double>(rate);
}

// 32 and 33 pass for any stream count. Otherwise each stream adds eight values, so two streams
// allow 0 to 15; counts outside 1 to 3 are clamped.
bool McsAllowed(int mcs, int streams)
{
    if (mcs == 33 || mcs == 32)
        return true;
    return mcs >= 0 && mcs < 8 * std::clamp(streams, 1, 3);
}

std::string ConfigFault(const ADVANCE_CONFIG_DATA &cfg, const AdapterConf &adapter, LONG maxRegion24, LONG maxRegion5)
{
    const ModeRule *m = FindMode(static_cast<LONG>(cfg.WirelessMode));
    if (!m)
        return "wireless mode " + std::to_string(cfg.WirelessMode) + " is no mode";
    // Only modes confined to 5 GHz are refused here; a mixed mode such as PHY_ABGN can still run
    // on 2.4 GHz.
    if (m->band5 && !m->band24 && !adapter.bandA)
        return std::string("the adapter has no 5 GHz radio for ") + m->name;
    if ((m->standards & STD_N) && !adapter.n)
        return std::string("the adapter has no 802.11n for ") + m->name;
    if ((m->standards & STD_AC) && !adapter.ac)
        return std::string("the adapter has no 802.11ac for ") + m->name;
    // The cap names the last region allowed, hence the one added: a cap of 3 on a list of 8 leaves
    // regions 0 to 3. A cap beyond the list changes nothing.
    const auto capped = [](size_t count, LONG max) {
        return max > 0 && static_cast<size_t>(max) < count ? static_cast<size_t>(max) + 1 : count;
    };
    if (cfg.CountryRegion >= capped(RegionCount24(adapter.deviceModel), maxRegion24))
        return "2.4 GHz region " + std::to_string(cfg.CountryRegion) + " is not one of the adapter's";
    if (cfg.CountryRegionABand >= capped(RegionCount5(adapter.deviceModel), maxRegion5))
        return "5 GHz region " + std::to_string(cfg.CountryRegionABand) + " is not one of the adapter's";
    if (cfg.BGProtection > 2)
        return "B/G protection " + std::to_string(cfg.BGProtection) + " is not 0, 1 or 2";
    if (!LegacyRateAllowed(static_cast<LONG>(cfg.WirelessMode), cfg.TransRate))
        return "transmit rate " + std::to_string(cfg.TransRate) + " is not a rate of " + m->name;
    if (cfg.TransmitSetting != 0) {
        const int mcs = static_cast<int>(QnGetBits(cfg.TransmitSetting, TRANSMIT_MCS));
        if (!McsAllowed(mcs, adapter.antennas))
            return "MCS " + std::to_string(mcs) + " needs more streams than the adapter's " +
                   std::to_string(adapter.antennas);
    }
    return {};
}

LinkOptions OptionsOf(const ADVANCE_CONFIG_DATA &cfg)
{
    LinkOptions o;
    o.mode = static_cast<LONG>(cfg.WirelessMode);
    o.legacyRate = cfg.TransRate;
    // Without HT settings (an adapter without 802.11n) nothing is fixed.
    if (cfg.TransmitSetting == 0)
        return o;
    o.bw40 = QnGetBits(cfg.TransmitSetting, TRANSMIT_BW) != 0;
    o.shortGI = QnGetBits(cfg.TransmitSetting, TRANSMIT_ShortGI) != 0;
    o.mcs = static_cast<int>(QnGetBits(cfg.TransmitSetting, TRANSMIT_MCS));
    return o;
}

// The partner lies four channel numbers away. Channel 10 in a region of only 10 and 11 has neither
// 14 nor 6, so no pair fits.
bool SecondChannel(const std::vector<int> &channels, int channel)
{
    const auto has = [&channels](int ch) { return std::find(channels.begin(), channels.end(), ch) != channels.end(); };
    return has(channel + 4) || has(channel - 4);
}

std::string MacColons(const BYTE *mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

} // namespace sim::radio
