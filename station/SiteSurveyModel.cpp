/*
 * Turns the masks, rates and SSIDs of scan entries into classes, texts and yes/no answers, and
 * sorts a raw scan list in place. The mask and text functions keep no state and can be called in
 * any order. SortBssidList rebuilds the list in a static buffer and copies it back, so it belongs
 * to one thread, and it moves the entries: offsets taken before a sort no longer fit.
 */
#include "station/SiteSurveyModel.h"

#include "core/BssidRepository.h"
#include "sdk/WlanCodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace survey {

// A single kind needs the exact mask, while the WPA and WPA2 pairs need just their two bits. Order
// decides the rest: WPA with WPA2 gives 4 even when both pre-shared-key bits are set too. A mix
// outside the tests, such as WPA with WPA-PSK, ends at 0 like an open network.
int SecurityClass(ULONG m)
{
    if (m == IE_AUTH_WPA_NONE)
        return 3;
    if (m == IE_AUTH_WPA)
        return 1;
    if (m == IE_AUTH_WPA_PSK)
        return 2;
    if (m == IE_AUTH_WPA2 || (m & (IE_AUTH_WPA | IE_AUTH_WPA2)) == (IE_AUTH_WPA | IE_AUTH_WPA2))
        return 4;
    if (m == IE_AUTH_WPA2_PSK || m == IE_AUTH_WPA2_NONE ||
        (m & (IE_AUTH_WPA_PSK | IE_AUTH_WPA2_PSK)) == (IE_AUTH_WPA_PSK | IE_AUTH_WPA2_PSK))
        return 5;
    if (m == IE_AUTH_WAPI_PSK)
        return 6;
    if (m == IE_AUTH_WAPI_CERT)
        return 7;
    return 0;
}

std::string AuthenticationText(ULONG authMask, ULONG cckm)
{
    static constexpr std::pair<ULONG, const char *> kNames[] = {
        {0, "Open"},         {0x01, "WPA"},      {0x02, "WPA-PSK"},   {0x04, "WPA-NONE"},
        {0x08, "WPA2"},      {0x09, "WPA+WPA2"}, {0x10, "WPA2-PSK"},  {0x12, "WPA-PSK+WPA2-PSK"},
        {0x20, "WPA2-NONE"}, {0x40, "WAPI-PSK"}, {0x80, "WAPI-CERT"},
    };
    std::string text;
    for (const auto &[mask, name] : kNames)
        if (mask == authMask)
            text = name;
    if (cckm == 1)
        text += "+CCKM";
    return text;
}

namespace {

// Each cipher adds a trailing "+" and the last one is cut off, so sms4 must end in "+" as well:
// TKIP with AES builds "TKIP+AES+" and returns "TKIP+AES". A mask with none of the four bits gives
// an empty text.
std::string JoinCiphers(ULONG cipherMask, const char *sms4)
{
    std::string text;
    if (cipherMask & IE_CIPHER_WEP)
        text += "WEP+";
    if (cipherMask & IE_CIPHER_TKIP)
        text += "TKIP+";
    if (cipherMask & IE_CIPHER_AES)
        text += "AES+";
    if (cipherMask & IE_CIPHER_SMS4)
        text += sms4;
    if (!text.empty())
        text.pop_back();
    return text;
}

} // namespace

std::string EncryptionText(ULONG cipherMask, ULONG privacy)
{
    if (cipherMask == 0)
        return privacy ? "WEP" : "NONE";
    return JoinCiphers(cipherMask, "SMS+");
}

std::string ConnectEncryptionText(ULONG cipherMask)
{
    return cipherMask == 0 ? "NONE" : JoinCiphers(cipherMask, "SMS4+");
}

std::string AddToProfileEncryptionText(ULONG cipherMask)
{
    switch (cipherMask) {
    case IE_CIPHER_TKIP: return "TKIP";
    case IE_CIPHER_AES: return "AES";
    case IE_CIPHER_SMS4: return "SMS4";
    default: return "AES";
    }
}

bool OfdmBasicRate(const NDIS_WLAN_BSSID_EX &entry)
{
    if (entry.NetworkTypeInUse != 3)
        return false;
    // The top bit marks a rate as basic and the low seven bits count steps of 500 kbit/s: 0x8C is
    // 6, 0x92 is 9 and 0x98 is 12 Mbit/s. A basic 11 Mbit/s, 0x96, is not an OFDM rate and falls
    // between the tests.
    for (UCHAR rate : entry.SupportedRates)
        if (rate == 0x8C || rate == 0x92 || rate >= 0x98)
            return true;
    return false;
}

ULONG WapiType(ULONG authMask)
{
    return (authMask & IE_AUTH_WAPI_PSK) ? 1 : (authMask & IE_AUTH_WAPI_CERT) ? 2 : 0;
}

bool SameSsid(std::string_view a, std::string_view b)
{
    // The shorter text is read as if padded with zeros, so "net" equals "net" followed by a zero
    // byte.
    const size_t n = std::min<size_t>(std::max(a.size(), b.size()), 32);
    for (size_t i = 0; i < n; ++i) {
        const char x = i < a.size() ? a[i] : '\0';
        const char y = i < b.size() ? b[i] : '\0';
        if (x != y)
            return false;
    }
    return true;
}

namespace {

// Folds only A to Z; other bytes compare unsigned, so those above 0x7F sort after ASCII. A text
// that begins the other comes first: "Home" before "homenet".
int FoldedCompare(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] - 'A' + 'a' : static_cast<unsigned char>(a[i]);
        const int y = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] - 'A' + 'a' : static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

void SortBssidList(BYTE *buffer, size_t size, int sortType, const std::function<int(ULONG dsConfig)> &channelOf)
{
    const qn::BssidListView list(buffer, size);
    const ULONG count = list.Count();
    if (count == 0)
        return;
    struct Key {
        ULONG index;
        std::string_view ssid;
        int channel;
        LONG rssi;
    };
    // The SSID views point into buffer, so it must stay unchanged until the sort is over; the
    // result is therefore built apart and copied back last.
    std::vector<Key> keys;
    keys.reserve(count);
    for (ULONG i = 0; i < count; ++i) {
        const NDIS_WLAN_BSSID_EX e = list.Fixed(i);
        keys.push_back(
            Key{i, list.Ssid(i), sortType == SortByChannel ? channelOf(e.Configuration.DSConfig) : 0, e.Rssi});
    }
    // A stable sort: entries with equal keys keep their scan order.
    std::stable_sort(keys.begin(), keys.end(), [sortType](const Key &a, const Key &b) {
        switch (sortType) {
        case SortByChannel: return a.channel < b.channel;
        case SortBySignal: return a.rssi > b.rssi;
        default: return FoldedCompare(a.ssid, b.ssid) < 0;
        }
    });
    static std::vector<BYTE> sorted; // reused: main thread
    sorted.assign(size, 0);
    std::memcpy(sorted.data(), &count, sizeof count);
    size_t at = NDIS_802_11_BSSID_LIST_HEADER_SIZE;
    for (const Key &k : keys) {
        const ULONG length = list.Length(k.index);
        std::memcpy(sorted.data() + at, list.Data(k.index), length);
        at += length;
    }
    std::memcpy(buffer, sorted.data(), size);
}

} // namespace survey
