#pragma once
// Builders and derivations of the records exchanged with QnWLAPI.dll.
#include "sdk/QnWLAPI.h"

// The profile template: infrastructure, open, no encryption, long preamble
// code 2, RTS 2347, fragmentation 2346, transmit key 1, channel 6; every
// other field zero. It connects nothing by itself: its SSID is empty.
void FillDefaultProfile(WLANPROFILE &profile);

// Empties the adapter's description, hardware id and the two texts at 128 and 392.
void ClearAdapterTexts(ADAPTER_INFO &adapter);

// The advanced settings in the form of the HT request. A legacy mode 2 or 3
// stands in for the HT mode; legacy mode 2 or HT mode 3 means 20 MHz.
// Writes the result to the log (level 4).
void BuildAdvanceOID(const ADVANCE_CONFIG_DATA &config, ADVANCE_OID &oid);

// The transmit-setting word as its nine fields.
struct TransmitSettingFields {
    DWORD PhyMode = 0;
    DWORD MCS = 0;
    DWORD BW = 0;
    DWORD ShortGI = 0;
    DWORD STBC = 0;
    DWORD TRANSNO = 0;
    DWORD HTMODE = 0;
    DWORD EXTCHA = 0;
    DWORD LEGACYMODE = 0;
    bool operator==(const TransmitSettingFields &) const = default;
};
TransmitSettingFields DecodeTransmitSetting(DWORD word);
DWORD EncodeTransmitSetting(const TransmitSettingFields &fields);

// The SSID bytes a record's length field admits (at most 32).
inline size_t SsidLength(const NDIS_802_11_SSID &ssid)
{
    return ssid.SsidLength < sizeof ssid.Ssid ? ssid.SsidLength : sizeof ssid.Ssid;
}
