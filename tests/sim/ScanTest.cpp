// The asynchronous scan, the scan list in the NDIS layout with its size
// protocol, the parse of the information elements, and channels.
#include "SimFixture.h"

#include <map>

using namespace simtest;

namespace {

// The world shared by these tests. Each access point covers one case of the parse, and the last
// two must stay out of the list: one is too weak at -97, the other sits on channel 14, outside the
// default region's 1 to 13. Bands=abg is needed for the hidden one on channel 40.
const std::string kScanWorld = std::string(kFastTiming) + R"(
[Adapter]
Bands=abg
[AP.Home]
SSID=Home
BSSID=00:11:22:33:44:01
Channel=6
Signal=-45
Security=WPA2PSK
Cipher=AES
Key=home-pass-1
WPS=1
WPSPasswordId=0x0004
Width=40
[AP.Mixed]
SSID=Mixed
BSSID=00:11:22:33:44:02
Channel=11
Security=WPAPSK+WPA2PSK
Cipher=TKIP+AES
Key=mixed-pass
Standard=g
[AP.Hidden]
SSID=Secret
BSSID=00:11:22:33:44:03
Channel=40
Hidden=1
Security=WPA2
Cipher=AES
CCKM=1
Standard=ac
[AP.Wep]
SSID=OldWep
BSSID=00:11:22:33:44:04
Channel=1
Security=WEP
Key=abcde
Standard=b
[AP.Wapi]
SSID=Wapi
BSSID=00:11:22:33:44:05
Channel=3
Security=WAPICert
[AP.Far]
SSID=FarAway
BSSID=00:11:22:33:44:06
Channel=6
Signal=-97
[AP.Japan]
SSID=Channel14
BSSID=00:11:22:33:44:07
Channel=14
)";

// Atomic because the callback may run on another thread while the test polls. It outlives a single
// test, so each test that scans sets it to 0 first.
std::atomic<int> g_finished{0};
void ScanFinished()
{
    ++g_finished;
}

// What the test keeps of one list entry. The length is stored beside the text so that a hidden
// network can be checked for a reported length of 0.
struct Entry {
    std::string ssid;
    ULONG ssidLength;
    ULONG dsConfig;
    ULONG infra;
    IE_INFO ie;
};

class Scan : public SimTest {};

TEST_F(Scan, ACompletedScanFillsTheListByTheSizeProtocolAndEachEntryWalksByItsLengths)
{
    UseScenario(kScanWorld);
    StartLibrary();
    g_finished = 0;
    ASSERT_EQ(m_lib.QNWL_SiteSurveyScan(&ScanFinished), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitFor([] { return g_finished.load() == 1; }));
    // A second callback would come late, so the test waits a little longer and expects the count
    // to stay at 1.
    EXPECT_FALSE(WaitFor([] { return g_finished.load() > 1; }, 100)); // once per scan

    ULONG size = 0;
    // Without a buffer the call fails but writes the needed size, which the later calls are
    // measured against.
    EXPECT_EQ(m_lib.QNWL_SiteSurveyQuery(nullptr, &size), QNWL_ERROR_BUFFER_TOO_SMALL);
    const ULONG needed = size;
    ASSERT_GT(needed, NDIS_802_11_BSSID_LIST_HEADER_SIZE);
    // Filled with a pattern, so that a write into the short buffer would be visible. 64 bytes
    // cannot hold the list.
    std::vector<BYTE> small(64, 0xEE);
    size = static_cast<ULONG>(small.size());
    EXPECT_EQ(m_lib.QNWL_SiteSurveyQuery(reinterpret_cast<NDIS_802_11_BSSID_LIST_EX *>(small.data()), &size),
              QNWL_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(small[0], 0xEE) << "nothing is written into a buffer that is too small";

    std::vector<BYTE> buf(QNWL_SCAN_BUFFER_LARGE, 0);
    size = static_cast<ULONG>(buf.size());
    ASSERT_EQ(m_lib.QNWL_SiteSurveyQuery(reinterpret_cast<NDIS_802_11_BSSID_LIST_EX *>(buf.data()), &size),
              QNWL_ERROR_SUCCESS);
    EXPECT_EQ(size, needed);

    ULONG count = 0;
    // The list opens with its entry count, copied out as four bytes.
    std::memcpy(&count, buf.data(), 4);
    std::map<std::string, Entry> entries;
    size_t at = NDIS_802_11_BSSID_LIST_HEADER_SIZE;
    for (ULONG i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // Checks that the fixed part lies inside the returned size before any field is read,
        // Length included.
        ASSERT_LE(at + NDIS_WLAN_BSSID_EX_FIXED_SIZE, size);
        const auto *e = reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(buf.data() + at);
        ASSERT_GE(e->Length, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
        // Lengths are rounded up to 4, so the next entry starts aligned and its fields can be read
        // through the cast pointer.
        ASSERT_EQ(e->Length % 4, 0u);
        ASSERT_LE(at + e->Length, size);
        ASSERT_LE(e->IELength + NDIS_WLAN_BSSID_EX_FIXED_SIZE, e->Length);
        Entry out{};
        out.ssidLength = e->Ssid.SsidLength;
        // An SSID has at most 32 bytes, so the limit keeps a wrong length from reading past the
        // field.
        out.ssid.assign(reinterpret_cast<const char *>(e->Ssid.Ssid), std::min<ULONG>(e->Ssid.SsidLength, 32));
        out.dsConfig = e->Configuration.DSConfig;
        out.infra = e->InfrastructureMode;
        ASSERT_EQ(m_lib.QNWL_ParseInfoElement(e, &out.ie), QNWL_ERROR_SUCCESS);
        // Keyed by address, since the hidden network has no name to look up and the order of the
        // list is not relied on.
        entries[sim::MacText(e->MacAddress)] = out;
        at += e->Length;
    }
    // The entries must fill the returned size exactly, with no gap and no rest at the end.
    EXPECT_EQ(at, size);
    // Out of range and a channel the region forbids are not heard.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.count("00:11:22:33:44:06"), 0u);
    EXPECT_EQ(entries.count("00:11:22:33:44:07"), 0u);

    const Entry &home = entries.at("00:11:22:33:44:01");
    EXPECT_EQ(home.ssid, "Home");
    // In kHz: 2407000 + 6 * 5000 = 2437000 for channel 6. The hidden network on channel 40 gives
    // 5000000 + 40 * 5000 = 5200000.
    EXPECT_EQ(home.dsConfig, 2437000u);
    EXPECT_EQ(home.ie.authMask, IE_AUTH_WPA2_PSK);
    EXPECT_EQ(home.ie.cipherMask, IE_CIPHER_AES);
    EXPECT_EQ(home.ie.bWPS, 1u);
    EXPECT_STREQ(home.ie.DevicePasswordId, "ID : 0x0004");
    EXPECT_STREQ(home.ie.WpsState, "Configured");
    EXPECT_EQ(home.ie.ie80211N.b80211n, 1u);

    const Entry &mixed = entries.at("00:11:22:33:44:02");
    // Both masks collect bits, so a mixed network reports both key types and both ciphers at once.
    EXPECT_EQ(mixed.ie.authMask, IE_AUTH_WPA_PSK | IE_AUTH_WPA2_PSK);
    EXPECT_EQ(mixed.ie.cipherMask, IE_CIPHER_TKIP | IE_CIPHER_AES);
    EXPECT_EQ(mixed.ie.ie80211N.b80211n, 0u);

    const Entry &hidden = entries.at("00:11:22:33:44:03");
    EXPECT_EQ(hidden.ssidLength, 0u);
    EXPECT_EQ(hidden.dsConfig, 5200000u);
    EXPECT_EQ(hidden.ie.authMask, IE_AUTH_WPA2);
    EXPECT_EQ(hidden.ie.bCCKM, 1u);
    EXPECT_EQ(hidden.ie.b80211ac, 1u);

    EXPECT_EQ(entries.at("00:11:22:33:44:04").ie.cipherMask, IE_CIPHER_WEP);
    // WEP has no authentication element of its own, so the mask stays empty while the cipher is
    // still recognised.
    EXPECT_EQ(entries.at("00:11:22:33:44:04").ie.authMask, 0u);
    EXPECT_EQ(entries.at("00:11:22:33:44:05").ie.authMask, IE_AUTH_WAPI_CERT);
    EXPECT_EQ(entries.at("00:11:22:33:44:05").ie.cipherMask, IE_CIPHER_SMS4);
}

TEST_F(Scan, AnEntryWhoseElementsOverrunItsLengthIsRefused)
{
    UseScenario(kScanWorld);
    StartLibrary();
    // Room for the fixed part and exactly 16 bytes of elements.
    std::vector<BYTE> raw(NDIS_WLAN_BSSID_EX_FIXED_SIZE + 16, 0);
    auto *e = reinterpret_cast<NDIS_WLAN_BSSID_EX *>(raw.data());
    e->Length = static_cast<ULONG>(raw.size());
    e->IELength = 17; // one byte past the entry
    IE_INFO ie{};
    EXPECT_EQ(m_lib.QNWL_ParseInfoElement(e, &ie), QNWL_ERROR_FAILURE);
    // Elements that claim more than is left end the walk, not the parse.
    e->IELength = 16;
    BYTE *ies = raw.data() + NDIS_WLAN_BSSID_EX_FIXED_SIZE;
    // The first 12 bytes are the fixed fields of a beacon: timestamp, interval and capabilities.
    // The first element therefore starts here, with its id and then its length. Only 2 bytes
    // follow, but the element claims 200.
    ies[12] = 48;  // RSN
    ies[13] = 200; // longer than the entry
    EXPECT_EQ(m_lib.QNWL_ParseInfoElement(e, &ie), QNWL_ERROR_SUCCESS);
    // The overlong RSN element is dropped unread, so no authentication is reported.
    EXPECT_EQ(ie.authMask, 0u);
}

TEST_F(Scan, AnEntryParsesAlikeWhereverItStartsInTheCallersList)
{
    // A list whose lengths are not multiples of 4 puts entries at any
    // address; the parse reads them by bytes.
    UseScenario(kScanWorld);
    StartLibrary();
    g_finished = 0;
    ASSERT_EQ(m_lib.QNWL_SiteSurveyScan(&ScanFinished), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitFor([] { return g_finished.load() == 1; }));
    std::vector<BYTE> buf(QNWL_SCAN_BUFFER_LARGE, 0);
    ULONG size = static_cast<ULONG>(buf.size());
    ASSERT_EQ(m_lib.QNWL_SiteSurveyQuery(reinterpret_cast<NDIS_802_11_BSSID_LIST_EX *>(buf.data()), &size),
              QNWL_ERROR_SUCCESS);
    ULONG count = 0;
    std::memcpy(&count, buf.data(), 4);
    ASSERT_GT(count, 0u);
    bool wps = false;
    size_t at = NDIS_802_11_BSSID_LIST_HEADER_SIZE;
    for (ULONG i = 0; i < count; ++i) {
        const BYTE *entry = buf.data() + at;
        ULONG length = 0;
        // Copied by bytes, so reading the length does not depend on where the entry starts.
        std::memcpy(&length, entry, 4);
        IE_INFO aligned{};
        // The entry parsed in place is the reference for the moved copies.
        ASSERT_EQ(m_lib.QNWL_ParseInfoElement(reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(entry), &aligned),
                  QNWL_ERROR_SUCCESS);
        wps = wps || aligned.bWPS;
        // Shifts of 1, 2 and 3 cover every start that is not a multiple of 4.
        for (size_t shift : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(i) + " moved by " + std::to_string(shift));
            // The copy ends exactly with the entry, so it holds nothing beyond the entry's own
            // length for the parse to lean on.
            std::vector<BYTE> moved(length + shift, 0);
            std::memcpy(moved.data() + shift, entry, length);
            IE_INFO ie{};
            ASSERT_EQ(
                m_lib.QNWL_ParseInfoElement(reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(moved.data() + shift), &ie),
                QNWL_ERROR_SUCCESS);
            // Compares the whole result, so each mask, flag and text must come out the same.
            EXPECT_EQ(std::memcmp(&ie, &aligned, sizeof ie), 0);
        }
        at += length;
    }
    EXPECT_TRUE(wps) << "the WPS attributes are among what is parsed";
}

TEST_F(Scan, WithTheRadioOffAScanFailsAndTellsTheWindow)
{
    UseScenario(kScanWorld);
    StartLibrary();
    ASSERT_TRUE(m_lib.QNWL_SetAndWriteRadioState(FALSE));
    g_finished = 0;
    // The scan is refused in the call itself, and the window is told by a message as well.
    EXPECT_EQ(m_lib.QNWL_SiteSurveyScan(&ScanFinished), QNWL_ERROR_FAILURE);
    EXPECT_TRUE(WaitForMessage(QNWL_MSG_SCAN_FAIL));
    EXPECT_EQ(m_lib.QNWL_ReadRadioStatus(), 0);
    ASSERT_TRUE(m_lib.QNWL_SetAndWriteRadioState(TRUE));
    // Turning the radio on again is enough for the next scan to start, with no restart of the
    // library.
    EXPECT_EQ(m_lib.QNWL_SiteSurveyScan(&ScanFinished), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(WaitFor([] { return g_finished.load() == 1; }));
}

TEST_F(Scan, ChannelsFollowTheWirelessModeAndFrequenciesConvertBothWays)
{
    UseScenario(kScanWorld);
    StartLibrary();
    struct ChannelRow {
        LONG mode;
        std::vector<int> first;
        size_t count;
    };
    // Device model 0's defaults: 2.4 GHz region 2 (1-13) and 5 GHz region 7
    // (36-64, 100-140, 149-173).
    const ChannelRow rows[] = {
        {9, {1, 2, 3}, 13},
        {2, {36, 40, 44}, 26},
        {5, {1, 2, 3}, 39},
    };
    for (const ChannelRow &row : rows) {
        SCOPED_TRACE(row.mode);
        UCHAR channels[64] = {};
        ULONG n = 0;
        ASSERT_EQ(m_lib.QNWL_GetAvailableChannels(1, row.mode, 0, channels, &n, 0), QNWL_ERROR_SUCCESS);
        EXPECT_EQ(n, row.count);
        for (size_t i = 0; i < row.first.size(); ++i)
            EXPECT_EQ(channels[i], row.first[i]);
    }
    // Channel 14 breaks the 5 MHz spacing: it lies 12 MHz above channel 13. A frequency between
    // two channels, such as 2437500, gives -1 and is not rounded to the nearest.
    const std::pair<ULONG, int> freqs[] = {{2412000, 1},   {2472000, 13}, {2484000, 14}, {5180000, 36},
                                           {5825000, 165}, {2437500, -1}, {0, -1},       {900000, -1}};
    for (const auto &[khz, ch] : freqs) {
        SCOPED_TRACE(khz);
        EXPECT_EQ(m_lib.QNWL_FrequencyToChannel(khz), ch);
        // The rows with -1 name no channel, so there is nothing to convert back.
        if (ch > 0) {
            EXPECT_EQ(m_lib.QNWL_ChannelToFrequency(ch), static_cast<LONG>(khz));
        }
    }
    EXPECT_EQ(m_lib.QNWL_RssiToPercent(-40), 100);
    // Halfway between the ends: (-75 + 110) / 70 is 0.5, so 50 percent.
    EXPECT_EQ(m_lib.QNWL_RssiToPercent(-75), 50);
    EXPECT_EQ(m_lib.QNWL_RssiToPercent(-110), 0);
}

} // namespace
