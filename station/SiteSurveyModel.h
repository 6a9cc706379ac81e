#pragma once
// What the site survey makes of scan entries, apart from the window: the
// security class and texts of an entry's elements, the basic-rate test and
// the sort of a scan list.
#include "platform/win32/Types.h"
#include "sdk/WlanTypes.h"

#include <functional>
#include <string>

namespace survey {

// Security classes: 0 open, 1 WPA, 2 WPA-PSK, 3 WPA-None, 4 WPA2, 5 WPA2-PSK
// (WPA2-None too), 6 WAPI-PSK, 7 WAPI-CERT, 8 CCKM.
int SecurityClass(ULONG authMask);

// The details box's authentication text ("+CCKM" when offered); empty for
// a mask it has no name for.
std::string AuthenticationText(ULONG authMask, ULONG cckm);
// The details box's encryption text: "WEP" or "NONE" without ciphers, else
// the ciphers joined by "+".
std::string EncryptionText(ULONG cipherMask, ULONG privacy);
// The cipher text the connect path hands to the profile editor.
std::string ConnectEncryptionText(ULONG cipherMask);
// The cipher text the add-to-profile path hands to the profile editor.
std::string AddToProfileEncryptionText(ULONG cipherMask);

// A 2.4 GHz OFDM entry with an OFDM rate marked basic.
bool OfdmBasicRate(const NDIS_WLAN_BSSID_EX &entry);

// WAPI kind of a secured entry: 1 certificate, 2 pre-shared key, 0 none.
ULONG WapiType(ULONG authMask);

// SSIDs compare equal when their first 32 bytes are (up to the longer text).
bool SameSsid(std::string_view a, std::string_view b);

enum SortType { SortBySsid = 0, SortByChannel = 1, SortBySignal = 2 };

// Reorders the scan list in `buffer` (size bytes) by SSID (case folded),
// channel (ascending, unknown first) or signal (strongest first); entries
// with equal keys keep their scan order. Entries that fail the list's walk
// are dropped from the count. channelOf gives an entry's channel (-1 for
// none).
void SortBssidList(BYTE *buffer, size_t size, int sortType, const std::function<int(ULONG dsConfig)> &channelOf);

} // namespace survey
