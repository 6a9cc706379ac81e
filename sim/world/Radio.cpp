/*
 * Turns a scenario's access points into NDIS scan entries and reads such entries back into
 * IE_INFO, with the channel, signal and rate arithmetic of the simulated radio beside it.
 * AppendScanEntry has Elements build the information elements, then lays them behind the fixed
 * record. ParseEntryElements walks the same bytes and hands security and WPS bodies to
 * ParseSecurity and ParseWps. Writer and parser must agree on offsets, byte order and element ids,
 * so a change on one side needs its match on the other. No state is kept between calls; results
 * depend on the arguments alone.
 */
#include "sim/world/Radio.h"

#include "sim/world/RadioSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace sim {

namespace {

// Prefixes both the WPA and the WPS vendor elements (id 221); the byte after it, 1 or 4, tells the
// parser which one it has.
constexpr BYTE kOuiMs[3] = {0x00, 0x50, 0xF2};
constexpr BYTE kOuiIeee[3] = {0x00, 0x0F, 0xAC};
constexpr BYTE kOuiCisco[3] = {0x00, 0x40, 0x96};
constexpr BYTE kOuiWapi[3] = {0x00, 0x14, 0x72};

// Little-endian, the order of 802.11 element fields; bits above 16 are dropped.
void Put16(std::vector<BYTE> &v, unsigned x)
{
    v.push_back(static_cast<BYTE>(x));
    v.push_back(static_cast<BYTE>(x >> 8));
}

// Big-endian, the order inside WPS attributes: 0x104A goes out as 10 4A. Mixing this up with Put16
// would make ParseWps misread types and lengths.
void PutBe16(std::vector<BYTE> &v, unsigned x)
{
    v.push_back(static_cast<BYTE>(x >> 8));
    v.push_back(static_cast<BYTE>(x));
}

// The length field is one byte, so a longer body is cut at 255. The length and the copy use the
// same bound; otherwise a walk over the elements would lose step from here on.
void Element(std::vector<BYTE> &ies, BYTE id, const std::vector<BYTE> &body)
{
    ies.push_back(id);
    ies.push_back(static_cast<BYTE>(std::min<size_t>(body.size(), 255)));
    ies.insert(ies.end(), body.begin(), body.begin() + static_cast<long>(std::min<size_t>(body.size(), 255)));
}

void Suite(std::vector<BYTE> &v, const BYTE *oui, BYTE type)
{
    v.insert(v.end(), oui, oui + 3);
    v.push_back(type);
}

BYTE CipherSuiteType(Cipher c)
{
    switch (c) {
    case Cipher::Wep: return 1;
    case Cipher::Tkip: return 2;
    case Cipher::Aes: return 4;
    default: return 0;
    }
}

// The body of an RSN element (after its version for WPA's vendor form).
std::vector<BYTE> SecurityBody(const BYTE *oui, const AccessPointConf &ap, const std::vector<BYTE> &akms)
{
    std::vector<BYTE> v;
    Put16(v, 1); // version
    std::vector<BYTE> pairwise;
    for (Cipher c : ap.ciphers)
        if (c == Cipher::Tkip || c == Cipher::Aes)
            pairwise.push_back(CipherSuiteType(c));
    // An AP with neither TKIP nor AES in its list still announces one pairwise suite, TKIP, so the
    // suite count is at least 1 and front() below has an element.
    if (pairwise.empty())
        pairwise.push_back(2);
    // Group traffic has to be readable by every station, so AES listed first among several suites
    // gives way to TKIP: {AES, TKIP} yields 2, {AES} alone yields 4, {TKIP, AES} yields 2.
    Suite(v, oui, pairwise.front() == 4 && pairwise.size() > 1 ? 2 : pairwise.front()); // group cipher
    Put16(v, static_cast<unsigned>(pairwise.size()));
    for (BYTE p : pairwise)
        Suite(v, oui, p);
    Put16(v, static_cast<unsigned>(akms.size()));
    for (BYTE a : akms) {
        // 0xCC is a marker Elements puts in the list, not a suite type; it becomes the Cisco OUI
        // with type 0, which ParseSecurity looks for.
        if (a == 0xCC)
            Suite(v, kOuiCisco, 0); // CCKM
        else
            Suite(v, oui, a);
    }
    return v;
}

void WpsAttribute(std::vector<BYTE> &v, unsigned type, const std::vector<BYTE> &data)
{
    PutBe16(v, type);
    PutBe16(v, static_cast<unsigned>(data.size()));
    v.insert(v.end(), data.begin(), data.end());
}

std::vector<BYTE> Elements(const AccessPointConf &ap)
{
    // The twelve fixed bytes come before the first element: timestamp in 0 to 7, interval in 8 and
    // 9, capabilities in 10 and 11. ParseEntryElements reads the capabilities at the same offsets.
    std::vector<BYTE> ies(12, 0); // timestamp, beacon interval, capabilities
    ies[8] = 100;
    unsigned caps = ap.adhoc ? 0x0002 : 0x0001;
    // Open counts as unsecured only when it is the sole entry; an empty list or Open beside
    // another method sets the privacy bit. AppendScanEntry repeats this test for its Privacy
    // field, and the two must stay alike.
    const bool secured = !(ap.auth.size() == 1 && ap.auth[0] == ApAuth::Open);
    if (secured)
        caps |= 0x0010;
    caps |= 0x0020 | 0x0400; // short preamble, short slot
    ies[10] = static_cast<BYTE>(caps);
    ies[11] = static_cast<BYTE>(caps >> 8);

    // A hidden AP still sends the SSID element, with length 0.
    Element(ies, 0, ap.hidden ? std::vector<BYTE>{} : std::vector<BYTE>(ap.ssid.begin(), ap.ssid.end()));
    const bool fiveGHz = ap.channel > 14;
    // Rates are in units of 500 kbit/s with the top bit marking a basic rate: 0x8C is 0x80 + 12, a
    // basic 6 Mbit/s, and 0x96 is 0x80 + 22, a basic 11 Mbit/s.
    Element(ies, 1,
            fiveGHz || ap.standard != "b" ? std::vector<BYTE>{0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C}
                                          : std::vector<BYTE>{0x82, 0x84, 0x8B, 0x96});
    Element(ies, 3, {static_cast<BYTE>(ap.channel)});

    std::vector<BYTE> rsnAkm, wpaAkm;
    if (ap.Offers(ApAuth::Wpa2))
        rsnAkm.push_back(1);
    if (ap.Offers(ApAuth::Wpa2Psk))
        rsnAkm.push_back(2);
    if (ap.Offers(ApAuth::Wpa))
        wpaAkm.push_back(1);
    if (ap.Offers(ApAuth::WpaPsk))
        wpaAkm.push_back(2);
    if (ap.Offers(ApAuth::WpaNone))
        wpaAkm.push_back(0);
    // CCKM is added only to a list that already has a method, so the flag alone does not bring an
    // RSN or WPA element into being.
    if (ap.cckm) {
        if (!rsnAkm.empty())
            rsnAkm.push_back(0xCC);
        if (!wpaAkm.empty())
            wpaAkm.push_back(0xCC);
    }
    if (!rsnAkm.empty())
        Element(ies, 48, SecurityBody(kOuiIeee, ap, rsnAkm));
    if (!wpaAkm.empty()) {
        // The vendor form puts OUI and type 1 before the body. ParseEntryElements strips these
        // four bytes, so ParseSecurity sees one layout for both WPA and RSN.
        std::vector<BYTE> body(kOuiMs, kOuiMs + 3);
        body.push_back(1);
        const std::vector<BYTE> rest = SecurityBody(kOuiMs, ap, wpaAkm);
        body.insert(body.end(), rest.begin(), rest.end());
        Element(ies, 221, body);
    }
    if (ap.Offers(ApAuth::WapiPsk) || ap.Offers(ApAuth::WapiCert)) {
        // The key management count sits in bytes 2 and 3 and its suites start at byte 4, which is
        // where ParseEntryElements reads them; the cipher suites after them are not read back.
        std::vector<BYTE> body;
        Put16(body, 1);
        std::vector<BYTE> akms;
        if (ap.Offers(ApAuth::WapiCert))
            akms.push_back(1);
        if (ap.Offers(ApAuth::WapiPsk))
            akms.push_back(2);
        Put16(body, static_cast<unsigned>(akms.size()));
        for (BYTE a : akms)
            Suite(body, kOuiWapi, a);
        Put16(body, 1);
        Suite(body, kOuiWapi, 1); // SMS4 unicast
        Suite(body, kOuiWapi, 1); // SMS4 multicast
        Put16(body, 0);
        Element(ies, 68, body);
    }
    const bool ht = ap.standard == "n" || ap.standard == "ac";
    if (ht) {
        std::vector<BYTE> cap(26, 0);
        cap[0] = ap.width == 40 ? 0x62 : 0x20; // 40 MHz and short GI
        cap[3] = 0xFF;                         // MCS 0-7
        cap[4] = 0xFF;                         // MCS 8-15
        Element(ies, 45, cap);
        std::vector<BYTE> op(22, 0);
        op[0] = static_cast<BYTE>(ap.channel);
        // The second channel lies above for 1 to 7, and at 5 GHz when channel / 4 is odd: 36 / 4 =
        // 9 pairs upward, 40 / 4 = 10 downward. Likewise 149 / 4 = 37 goes up and 153 / 4 = 38
        // goes down.
        if (ap.width == 40)
            op[1] = (ap.channel <= 7 || (fiveGHz && (ap.channel / 4) % 2 == 1)) ? 0x05 : 0x07; // above / below
        Element(ies, 61, op);
    }
    // Presence is what counts here: the parser sets b80211ac from the id and does not look at the
    // twelve zero bytes.
    if (ap.standard == "ac")
        Element(ies, 191, std::vector<BYTE>(12, 0));
    if (ap.wps) {
        std::vector<BYTE> body(kOuiMs, kOuiMs + 3);
        body.push_back(4);
        WpsAttribute(body, 0x104A, {0x10});
        WpsAttribute(body, 0x1044, {static_cast<BYTE>(ap.wpsConfigured ? 2 : 1)});
        // Sent only while locked, so for an unlocked AP ParseWps leaves SetupLock as it was
        // instead of writing "FALSE".
        if (ap.wpsLocked)
            WpsAttribute(body, 0x1057, {1});
        WpsAttribute(body, 0x1012, {static_cast<BYTE>(ap.wpsPasswordId >> 8), static_cast<BYTE>(ap.wpsPasswordId)});
        const std::array<BYTE, 16> uuid = WpsUuid(ap);
        WpsAttribute(body, 0x1047, std::vector<BYTE>(uuid.begin(), uuid.end()));
        Element(ies, 221, body);
    }
    return ies;
}

// Reads the suites of an RSN or WPA body into the masks.
void ParseSecurity(const BYTE *p, size_t n, bool rsn, IE_INFO &info)
{
    // Each read below is preceded by a length check, and a body that ends early keeps the bits
    // gathered so far. The group cipher is stepped over and does not enter cipherMask.
    size_t at = 2; // version
    if (n < at + 4)
        return;
    at += 4; // group cipher
    if (n < at + 2)
        return;
    const unsigned pairCount = p[at] | (p[at + 1] << 8);
    at += 2;
    // The count comes from the element, so the inner check bounds the loop: a count of 65535 in a
    // short body ends at the first suite that does not fit.
    for (unsigned i = 0; i < pairCount; ++i, at += 4) {
        if (n < at + 4)
            return;
        switch (p[at + 3]) {
        case 1:
        case 5: info.cipherMask |= IE_CIPHER_WEP; break;
        case 2: info.cipherMask |= IE_CIPHER_TKIP; break;
        case 4: info.cipherMask |= IE_CIPHER_AES; break;
        default: break;
        }
    }
    if (n < at + 2)
        return;
    const unsigned akmCount = p[at] | (p[at + 1] << 8);
    at += 2;
    for (unsigned i = 0; i < akmCount; ++i, at += 4) {
        if (n < at + 4)
            return;
        // Must come before the switch, where type 0 would be taken for the "none" method of WPA or
        // WPA2.
        if (std::memcmp(p + at, kOuiCisco, 3) == 0 && p[at + 3] == 0) {
            info.bCCKM = 1;
            continue;
        }
        switch (p[at + 3]) {
        case 0: info.authMask |= rsn ? IE_AUTH_WPA2_NONE : IE_AUTH_WPA_NONE; break;
        case 1: info.authMask |= rsn ? IE_AUTH_WPA2 : IE_AUTH_WPA; break;
        case 2: info.authMask |= rsn ? IE_AUTH_WPA2_PSK : IE_AUTH_WPA_PSK; break;
        default: break;
        }
    }
}

// Cuts the text to size - 1 characters and ends it with a zero; going through "%s" keeps percent
// signs in the text from acting as a format.
void CopyText(char *dst, size_t size, const char *text)
{
    std::snprintf(dst, size, "%s", text);
}

std::string UuidText(const BYTE *d)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", d[0], d[1],
                  d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15]);
    return buf;
}

void ParseWps(const BYTE *p, size_t n, IE_INFO &info)
{
    // Set before the walk, so an element whose attributes are cut short still reports WPS.
    info.bWPS = 1;
    size_t at = 0;
    while (at + 4 <= n) {
        const unsigned type = (p[at] << 8) | p[at + 1];
        const unsigned len = (p[at + 2] << 8) | p[at + 3];
        at += 4;
        // An attribute that claims more bytes than remain ends the walk; those before it stay
        // recorded. Unknown types, and known ones of an unexpected length, are skipped by their
        // length.
        if (at + len > n)
            return;
        const BYTE *d = p + at;
        if (type == 0x1012 && len == 2) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "ID : 0x%04X", (d[0] << 8) | d[1]);
            CopyText(info.DevicePasswordId, sizeof info.DevicePasswordId, buf);
        } else if (type == 0x1044 && len == 1) {
            CopyText(info.WpsState, sizeof info.WpsState, d[0] == 2 ? "Configured" : "Not Configured");
        } else if (type == 0x1057 && len == 1) {
            CopyText(info.SetupLock, sizeof info.SetupLock, d[0] ? "TRUE" : "FALSE");
        } else if (type == 0x1047 && len == 16) {
            CopyText(info.Uuid, sizeof info.Uuid, UuidText(d).c_str());
        }
        at += len;
    }
}

} // namespace

// Folds up to 32 characters of the configured text into 16 bytes, so characters i and i + 16 share
// a byte: 'A' (65) then 'B' (66) give 65 * 31 + 66 = 2081, kept modulo 256 as 0x21. Text under 16
// characters leaves the remaining bytes zero. Without text the BSSID fills the bytes from 10 on,
// which keeps APs with different BSSIDs apart. The same AP gives the same UUID on each call.
std::array<BYTE, 16> WpsUuid(const AccessPointConf &ap)
{
    std::array<BYTE, 16> uuid{};
    for (size_t i = 0; i < ap.uuid.size() && i < 32; ++i)
        uuid[i % 16] = static_cast<BYTE>(uuid[i % 16] * 31 + static_cast<BYTE>(ap.uuid[i]));
    if (ap.uuid.empty())
        std::copy(ap.bssid.begin(), ap.bssid.end(), uuid.begin() + 10);
    return uuid;
}

std::string WpsUuidText(const AccessPointConf &ap)
{
    return UuidText(WpsUuid(ap).data());
}

// Channel 6 gives 2407 + 30 = 2437 MHz and channel 36 gives 5180 MHz. Channel 14 lies off the 5
// MHz grid and needs its own case. Between 34 and 177 any number is converted, whether or not a
// region uses it.
ULONG ChannelToKHz(int channel)
{
    if (channel >= 1 && channel <= 13)
        return static_cast<ULONG>(2407 + 5 * channel) * 1000u;
    if (channel == 14)
        return 2484000u;
    if (channel >= 34 && channel <= 177)
        return static_cast<ULONG>(5000 + 5 * channel) * 1000u;
    return 0;
}

// Accepts exact channel centres only: 2437000 gives 6, while 2437500 or 2438000 gives -1. The 5
// GHz limits 5170 and 5885 are channels 34 and 177, matching ChannelToKHz.
int KHzToChannel(ULONG kHz)
{
    const ULONG mhz = kHz / 1000;
    if (kHz % 1000 != 0)
        return -1;
    if (mhz == 2484)
        return 14;
    if (mhz >= 2412 && mhz <= 2472 && (mhz - 2407) % 5 == 0)
        return static_cast<int>((mhz - 2407) / 5);
    if (mhz >= 5170 && mhz <= 5885 && mhz % 5 == 0)
        return static_cast<int>((mhz - 5000) / 5);
    return -1;
}

// For example, -70 dBm gives 2 * 30 = 60 percent.
int RssiToPercent(LONG rssi)
{
    if (rssi >= -50)
        return 100;
    if (rssi <= -100)
        return 0;
    return static_cast<int>(2 * (rssi + 100));
}

void AppendScanEntry(std::vector<BYTE> &list, const AccessPointConf &ap, LONG rssi)
{
    const std::vector<BYTE> ies = Elements(ap);
    size_t length = NDIS_WLAN_BSSID_EX_FIXED_SIZE + ies.size();
    // Rounds up to a multiple of 4, so 185 becomes 188. Length includes this padding and IELength
    // does not, which keeps a parse from taking the padding for elements.
    length = (length + 3) & ~size_t(3);
    const size_t at = list.size();
    // Growing the list can move its storage, so the copies below take list.data() afresh. The zero
    // fill supplies the padding bytes.
    list.resize(at + length, 0);
    NDIS_WLAN_BSSID_EX e{};
    e.Length = static_cast<ULONG>(length);
    std::memcpy(e.MacAddress, ap.bssid.data(), 6);
    if (!ap.hidden) {
        e.Ssid.SsidLength = static_cast<ULONG>(std::min<size_t>(ap.ssid.size(), 32));
        std::memcpy(e.Ssid.Ssid, ap.ssid.data(), e.Ssid.SsidLength);
    }
    e.Privacy = (ap.auth.size() == 1 && ap.auth[0] == ApAuth::Open) ? 0 : 1;
    e.Rssi = rssi;
    // NDIS network types: 2 is OFDM at 5 GHz, 1 is DS and 3 is OFDM at 2.4 GHz.
    e.NetworkTypeInUse = ap.channel > 14 ? 2 : (ap.standard == "b" ? 1 : 3);
    e.Configuration.Length = sizeof(NDIS_802_11_CONFIGURATION);
    e.Configuration.BeaconPeriod = 100;
    e.Configuration.DSConfig = ChannelToKHz(ap.channel);
    e.InfrastructureMode = ap.adhoc ? 0 : 1;
    const BYTE rates24[] = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
    const BYTE rates5[] = {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};
    if (ap.channel > 14)
        std::memcpy(e.SupportedRates, rates5, sizeof rates5);
    else if (ap.standard == "b")
        std::memcpy(e.SupportedRates, rates24, 4);
    else
        std::memcpy(e.SupportedRates, rates24, sizeof rates24);
    e.IELength = static_cast<ULONG>(ies.size());
    // The record is built in a local and copied by bytes, as the list gives no alignment for it.
    // Only the fixed part is copied, because the elements start right behind it.
    std::memcpy(list.data() + at, &e, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
    std::memcpy(list.data() + at + NDIS_WLAN_BSSID_EX_FIXED_SIZE, ies.data(), ies.size());
}

// Mask bits are ORed in and texts written only when found, so whatever info held before the call
// remains. The fixed part of the entry must be readable, since its length fields are fetched
// before they can be checked.
bool ParseEntryElements(const NDIS_WLAN_BSSID_EX *entry, IE_INFO &info)
{
    // Read by bytes: an entry of a list whose lengths are not multiples of 4
    // starts anywhere.
    const BYTE *bytes = reinterpret_cast<const BYTE *>(entry);
    ULONG length = 0, ieLength = 0;
    std::memcpy(&length, bytes + offsetof(NDIS_WLAN_BSSID_EX, Length), 4);
    std::memcpy(&ieLength, bytes + offsetof(NDIS_WLAN_BSSID_EX, IELength), 4);
    // The first test keeps the unsigned subtraction in the second from wrapping round to a huge
    // limit.
    if (length < NDIS_WLAN_BSSID_EX_FIXED_SIZE || ieLength > length - NDIS_WLAN_BSSID_EX_FIXED_SIZE)
        return false;
    const BYTE *ies = bytes + NDIS_WLAN_BSSID_EX_FIXED_SIZE;
    // Too short for the fixed fields is not malformed: the entry simply reports no elements.
    if (ieLength < sizeof(NDIS_802_11_FIXED_IEs))
        return true;
    const unsigned caps = ies[10] | (ies[11] << 8);
    size_t at = sizeof(NDIS_802_11_FIXED_IEs);
    bool securityElement = false;
    while (at + 2 <= ieLength) {
        const BYTE id = ies[at];
        const size_t n = ies[at + 1];
        // Leaves the loop but not the function, so elements already read count and the WEP rule at
        // the end still applies.
        if (at + 2 + n > ieLength)
            break;
        const BYTE *d = ies + at + 2;
        if (id == 48) {
            ParseSecurity(d, n, true, info);
            securityElement = true;
        } else if (id == 221 && n >= 4 && std::memcmp(d, kOuiMs, 3) == 0 && d[3] == 1) {
            ParseSecurity(d + 4, n - 4, false, info);
            securityElement = true;
        } else if (id == 221 && n >= 4 && std::memcmp(d, kOuiMs, 3) == 0 && d[3] == 4) {
            ParseWps(d + 4, n - 4, info);
        } else if (id == 68 && n >= 4) {
            securityElement = true;
            const unsigned count = d[2] | (d[3] << 8);
            // Bounded by the body as well as the count: a count of 2 in an 8-byte body reads one
            // suite.
            for (unsigned i = 0; i < count && 4 + 4 * (i + 1) <= n; ++i) {
                const BYTE type = d[4 + 4 * i + 3];
                info.authMask |= type == 1 ? IE_AUTH_WAPI_CERT : (type == 2 ? IE_AUTH_WAPI_PSK : 0);
            }
            info.cipherMask |= IE_CIPHER_SMS4;
        } else if (id == 45) {
            info.ie80211N.b80211n = 1;
        } else if (id == 191) {
            info.b80211ac = 1;
        }
        at += 2 + n;
    }
    // WEP has no element of its own, so it is inferred from the privacy bit when no RSN, WPA or
    // WAPI element was seen.
    if (!securityElement && (caps & 0x0010))
        info.cipherMask |= IE_CIPHER_WEP;
    return true;
}

// Standard 0 stands for the AP's best and so passes the mode test. One failed condition, such as a
// TKIP link's htCipher of false, sends LinkRate to the legacy tables.
bool HighThroughput(const AccessPointConf &ap, const RateAbility &ability)
{
    const bool modeHT = ability.standard == 0 || ability.standard == radio::STD_N || ability.standard == radio::STD_AC;
    return ability.n && ability.htCipher && modeHT && (ap.standard == "n" || ap.standard == "ac");
}

double LinkRate(const AccessPointConf &ap, const RateAbility &ability, int signalDbm)
{
    struct Step {
        int dbm;     // sensitivity at 20 MHz
        double mbps; // one stream, 20 MHz, long guard interval
    };
    static constexpr Step kDsss[] = {{-89, 1}, {-86, 2}, {-85, 5.5}, {-82, 11}};
    static constexpr Step kOfdm[] = {{-82, 6},  {-81, 9},  {-79, 12}, {-77, 18},
                                     {-74, 24}, {-70, 36}, {-66, 48}, {-65, 54}};
    // MCS 0 to 9 (8 and 9 only with VHT).
    static constexpr Step kMcs[] = {{-82, 6.5}, {-79, 13},   {-77, 19.5}, {-74, 26}, {-70, 39},
                                    {-66, 52},  {-65, 58.5}, {-64, 65},   {-59, 78}, {-57, 86.7}};
    // Rows rise in both sensitivity and rate, so the last row met is the best one. With kMcs at
    // -72 dBm, no penalty gives 26 (-74 met, -70 not); a penalty of 3 gives 19.5, since -74
    // becomes -71.
    const auto best = [signalDbm](const Step *steps, size_t n, int penalty) {
        double rate = steps[0].mbps;
        for (size_t i = 0; i < n; ++i)
            if (signalDbm >= steps[i].dbm + penalty)
                rate = steps[i].mbps;
        return rate;
    };
    if (HighThroughput(ap, ability)) {
        const bool vht =
            ability.ac && ap.standard == "ac" && (ability.standard == 0 || ability.standard == radio::STD_AC);
        const bool wide = ap.width == 40 && ability.wide;
        // 40 MHz needs 3 dB more and carries 108/52 as much; the short guard
        // interval adds a ninth.
        const double widthFactor = wide ? 108.0 / 52.0 : 1.0;
        const double giFactor = ability.shortGI ? 10.0 / 9.0 : 1.0;
        int streams = std::clamp(ability.antennas, 1, 2);
        double perStream = best(kMcs, vht ? 10 : 8, wide ? 3 : 0);
        // Handled before the general case, whose arithmetic would read 32 as rate 0 on five
        // streams. Without a wide channel it falls back to the MCS 0 rate.
        if (ability.fixedMcs == 32) {
            // The duplicate 6 Mbit/s of a 40 MHz pair.
            return wide ? (ability.shortGI ? 6.7 : 6.0) : kMcs[0].mbps;
        }
        // A fixed MCS overrides both signal and antenna count. MCS 15 is row 7 (65) on 2 streams;
        // with 40 MHz and the short guard interval that is 65 * 108/52 * 10/9 * 2 = 300.
        if (ability.fixedMcs >= 0) {
            perStream = kMcs[ability.fixedMcs % 8].mbps;
            streams = ability.fixedMcs / 8 + 1;
        }
        return std::round(perStream * widthFactor * giFactor * streams * 10.0) / 10.0;
    }
    const bool dsss = ability.standard == radio::STD_B || (ability.standard == 0 && ap.standard == "b");
    // Reached only when the link does not run HT, and returned whatever the signal is.
    if (ability.fixedLegacy > 0)
        return ability.fixedLegacy;
    if (dsss)
        return best(kDsss, std::size(kDsss), 0);
    return best(kOfdm, std::size(kOfdm), 0);
}

} // namespace sim
