#pragma once
// Radio helpers of the simulated driver: channel and frequency conversion,
// the scan entries of access points in the NDIS layout with their
// information elements, and the parse of those elements.
#include "sdk/QnWLAPI.h"
#include "sim/world/Scenario.h"

#include <array>
#include <string>
#include <vector>

namespace sim {

// kHz of a channel, 0 for no channel.
ULONG ChannelToKHz(int channel);
// Channel of a frequency in kHz, -1 when none.
int KHzToChannel(ULONG kHz);

// dBm to percent: -50 and above 100, -100 and below 0, linear between.
int RssiToPercent(LONG rssi);

// Appends one NDIS_WLAN_BSSID_EX for the AP as heard at rssi dBm (its
// Length a multiple of 4).
void AppendScanEntry(std::vector<BYTE> &list, const AccessPointConf &ap, LONG rssi);

// The UUID an AP's WPS element carries, and its text as a parse of the
// element gives it ("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX").
std::array<BYTE, 16> WpsUuid(const AccessPointConf &ap);
std::string WpsUuidText(const AccessPointConf &ap);

// Parses the elements of one scan entry, bounded by its Length and
// IELength (a bad length ends the walk). False when the entry itself is
// malformed.
bool ParseEntryElements(const NDIS_WLAN_BSSID_EX *entry, IE_INFO &info);

// What a link can use of an AP.
struct RateAbility {
    bool n = true;
    bool ac = false;
    int antennas = 2;
    // HT and VHT rates need AES or no encryption; WEP and TKIP links fall
    // back to the legacy rates.
    bool htCipher = true;
    // The radio settings (RadioSettings.h): the standard the wireless mode
    // runs with the AP (a radio::STD_ bit; 0 the AP's best), whether 40 MHz
    // and the short guard interval may be used, a fixed MCS (-1 automatic)
    // and a fixed legacy rate in Mbit/s (0 automatic).
    unsigned standard = 0;
    bool wide = true;
    bool shortGI = true;
    int fixedMcs = -1;
    double fixedLegacy = 0;
};

// Whether the link runs HT (or VHT) rates with the AP.
bool HighThroughput(const AccessPointConf &ap, const RateAbility &ability);

// The transmit rate in Mbit/s at a signal: the best rate of the link's
// standard and width whose sensitivity the signal meets (the lowest rate
// when none does), or the fixed MCS or legacy rate the settings ask for.
double LinkRate(const AccessPointConf &ap, const RateAbility &ability, int signalDbm);

} // namespace sim
