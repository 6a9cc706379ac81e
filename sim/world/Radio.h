#pragma once
// Radio helpers of the simulated driver: channel and frequency conversion,
// the scan entries of access points in the NDIS layout with their
// information elements, and the parse of those elements.
#include "sdk/QnWLAPI.h"
#include "sim/world/Scenario.h"

#include <vector>

namespace sim {

// kHz of a channel, 0 for no channel.
ULONG ChannelToKHz(int channel);
// Channel of a frequency in kHz, -1 when none.
int KHzToChannel(ULONG kHz);

// dBm to percent: -50 and above 100, -100 and below 0, linear between.
int RssiToPercent(LONG rssi);

// Appends one NDIS_WLAN_BSSID_EX for the AP (its Length a multiple of 4).
void AppendScanEntry(std::vector<BYTE> &list, const AccessPointSpec &ap);

// Parses the elements of one scan entry, bounded by its Length and
// IELength (a bad length ends the walk). False when the entry itself is
// malformed.
bool ParseEntryElements(const NDIS_WLAN_BSSID_EX *entry, IE_INFO &info);

// The AP's rate in Mbit/s for the adapter's abilities.
double LinkRate(const AccessPointSpec &ap, bool adapterN, bool adapterAC, int antennas);

} // namespace sim
