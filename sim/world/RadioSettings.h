#pragma once
// The adapter's radio settings as a driver keeps and applies them:
//
// - Wireless modes (the PHY mode code of the advanced record) decide the
//   bands the radio uses and the standards it speaks; an access point
//   connects only when it shares a standard with the mode, and the link runs
//   the best one they share (802.11ac, n, then a or g, then b).
// - Country regions, numbered per device model as the adapter's region lists
//   number them, decide the channels of each band. Channel 14 is DSSS only:
//   modes without 802.11b leave it out.
// - The HT options of the record (bandwidth, guard interval, MCS) and the
//   legacy transmit rate decide the link's rates; 40 MHz needs the AP's
//   width, the option, the adapter's permission for the band, a second
//   channel of the region beside the AP's and no 40 MHz intolerance.
// - A record with a mode, region, rate or MCS the adapter or the mode cannot
//   use is refused whole.
// - Runtime state the driver keeps for the link: block-ack sessions per
//   peer, direction and TID, admitted traffic streams, the coexistence test
//   command in force, the CCX diagnostic test and the last MFP test.
#include "platform/win32/Types.h"
#include "sdk/QnWLAPI.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sim {
struct AccessPointConf;
struct AdapterConf;
} // namespace sim

namespace sim::radio {

// PHY mode codes.
enum : LONG {
    PHY_BG = 0,
    PHY_B = 1,
    PHY_A = 2,
    PHY_ABG = 3,
    PHY_G = 4,
    PHY_ABGN = 5,
    PHY_N24 = 6,
    PHY_GN = 7,
    PHY_AN = 8,
    PHY_BGN = 9,
    PHY_ANAC = 10,
    PHY_ABGNAC = 11,
};

// Standards as bits.
enum : unsigned { STD_B = 1, STD_G = 2, STD_A = 4, STD_N = 8, STD_AC = 16 };

struct ModeRule {
    LONG code;
    const char *name;
    bool band24;
    bool band5;
    unsigned standards;
};

// The rule of a mode; null for a code no mode has.
const ModeRule *FindMode(LONG code);
// "b", "g", "n", "a" or "ac" for one standard bit.
const char *StandardName(unsigned standard);
// The standards an AP of the scenario's Standard speaks (its own and the
// older ones of its band).
unsigned ApStandards(std::string_view standard, int channel);
// The best standard a link of the mode runs with the AP for an adapter of
// these abilities; 0 when they share none (the AP refuses the station).
unsigned LinkStandard(LONG mode, std::string_view apStandard, int channel, bool adapterN, bool adapterAC);

// Country regions of a device model.
size_t RegionCount24(LONG model);
size_t RegionCount5(LONG model);
// The channels of a region; empty for a region the model does not have.
std::vector<int> RegionChannels24(LONG model, ULONG region);
std::vector<int> RegionChannels5(LONG model, ULONG region);
// The region an adapter of the model starts in: one with channels 1 to 13,
// and the widest 5 GHz one.
ULONG DefaultRegion24(LONG model);
ULONG DefaultRegion5(LONG model);

// The channels the radio may use in a mode.
std::vector<int> AvailableChannels(LONG model, ULONG region24, ULONG region5, LONG mode, bool adapter5);

// The rates of the legacy rate list (codes of the record: 55 is 5.5 Mbit/s),
// 0 for automatic.
bool LegacyRateAllowed(LONG mode, ULONG rate);
double LegacyRateMbps(ULONG rate);
// The MCS values an adapter of so many streams offers (33 is automatic).
bool McsAllowed(int mcs, int streams);

// The adapter's own regions: its scenario's, else the model's defaults.
ULONG AdapterRegion24(const AdapterConf &adapter);
ULONG AdapterRegion5(const AdapterConf &adapter);
// Why a scenario's adapter cannot have its regions; empty when it can.
std::string AdapterRegionFault(const AdapterConf &adapter);

// Why the adapter refuses a record; empty when it takes it. maxRegion24 and
// maxRegion5 cap the regions (0 = the whole list).
std::string ConfigFault(const ADVANCE_CONFIG_DATA &cfg, const AdapterConf &adapter, LONG maxRegion24, LONG maxRegion5);

// The link options the record sets.
struct LinkOptions {
    LONG mode = PHY_BGN;
    bool bw40 = true;    // 40 MHz allowed
    bool shortGI = true; // short guard interval allowed
    int mcs = 33;        // a fixed MCS, 33 automatic
    ULONG legacyRate = 0;
};
LinkOptions OptionsOf(const ADVANCE_CONFIG_DATA &cfg);
// Whether a 40 MHz channel pair fits beside the AP's channel in the region.
bool SecondChannel(const std::vector<int> &channels, int channel);

// ---- Runtime state ----

struct BaSession {
    bool recipient = false;
    std::array<BYTE, 6> peer{};
    int tid = 0;
    int window = 0;
};

struct RadioState {
    // Sessions belong to one link (its attempt); another link drops them.
    std::vector<BaSession> ba;
    unsigned baAttempt = 0;
    int admittedStreams = 0;
    std::string coexCommand;
    bool intolerant40 = false;
    int streamLimit = 0; // spatial streams the coexistence test allows, 0 all
    bool diagRunning = false;
    std::string diagProfile;
    std::string mfpResult; // the last MFP test and what came of it
};

// Text of a MAC address as the reports show it.
std::string MacColons(const BYTE *mac);

} // namespace sim::radio
