// The stand-in as the program meets it: bound by the program's own loader,
// started with a window, the default adapter selected, a scan merged into
// the program's BSSID repository, a connection to the default scenario's
// secured network with its stored profile, and the link lost and regained
// with qnsimctl.
#include "SimFixture.h"

#include "core/QnwlLib.h"

using namespace simtest;

namespace {

class Acceptance : public SimTest {};

TEST_F(Acceptance, TheDefaultWorldConnectsWithItsStoredProfileAndFollowsQnsimctl)
{
    ::setenv("QNSIM_SCENARIO", (std::string(QN_SOURCE_DIR) + "/resources/QnSim.ini").c_str(), 1);
    sim::World::Instance().Reload();
    ASSERT_EQ(sim::World::Instance().ScenarioError(), "");
    ASSERT_NE(m_lib.QNWL_GetWinOS, nullptr);
    EXPECT_EQ(m_lib.QNWL_GetWinOS(), 51);

    // The program's binding, as its entry routine does it.
    ASSERT_TRUE(QNWLAPI.LoadAPI((std::string(QN_BIN_DIR) + "/QnWLAPI.dll").c_str()));
    EXPECT_EQ(QNWLAPI.nWinOS, 51);
    Library &lib = m_lib;
#define QNWL_FN(ret, name, params) lib.name = QNWLAPI.name;
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
    StartLibrary();
    char desc[128] = {};
    ASSERT_EQ(QNWLAPI.QNWL_ReadDriverDesc(desc), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(desc, "Quenor 802.11n Wireless LAN Card");

    // Scan: the completion call-back comes, the list holds the home network.
    g_scans = 0;
    ASSERT_EQ(m_lib.QNWL_SiteSurveyScan(&ScanDone), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitFor([] { return g_scans.load() == 1; })) << "the scan's completion call-back";
    std::vector<BYTE> buf(QNWL_SCAN_BUFFER_LARGE);
    ULONG size = static_cast<ULONG>(buf.size());
    ASSERT_EQ(m_lib.QNWL_SiteSurveyQuery(reinterpret_cast<NDIS_802_11_BSSID_LIST_EX *>(buf.data()), &size),
              QNWL_ERROR_SUCCESS);
    bool homeSeen = false;
    ULONG count = 0;
    std::memcpy(&count, buf.data(), 4);
    size_t at = NDIS_802_11_BSSID_LIST_HEADER_SIZE;
    for (ULONG i = 0; i < count && at + NDIS_WLAN_BSSID_EX_FIXED_SIZE <= size; ++i) {
        const auto *e = reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(buf.data() + at);
        if (e->Length < NDIS_WLAN_BSSID_EX_FIXED_SIZE || at + e->Length > size)
            break;
        homeSeen = homeSeen || std::string(reinterpret_cast<const char *>(e->Ssid.Ssid),
                                           std::min<ULONG>(e->Ssid.SsidLength, 32)) == "QuenorHome";
        at += e->Length;
    }
    EXPECT_TRUE(homeSeen);
    EXPECT_GE(count, 5u);
    ASSERT_EQ(size <= QNWLAPI.ulRepositBufSize, true);
    QNWLAPI.UpdateRepositBssidList(buf.data());
    ULONG kept = 0;
    std::memcpy(&kept, QNWLAPI.pRepositBssidList, 4);
    EXPECT_EQ(kept, count) << "the repository holds the fresh scan";

    // The active stored profile, as card initialisation reads it.
    char active[128] = {};
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    ASSERT_STREQ(active, "Home");
    WLANPROFILE profile{};
    ASSERT_EQ(m_lib.QNWL_ReadProfileData(&profile, active), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&profile), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress());
    EXPECT_TRUE(WaitForMessage(QNWL_MSG_CONNECT_COMPLETE));
    const std::vector<DWORD> codes = Callbacks::Codes();
    EXPECT_EQ(codes,
              (std::vector<DWORD>{QS_CBS_AU_STATUS_LINK_UP, QS_CBS_PORT_SECURED, QS_CBS_AU_STATUS_MEDIA_CONNECT}));
    for (std::thread::id t : Callbacks::Threads())
        EXPECT_NE(t, std::this_thread::get_id()) << "the call-back runs on the library's thread";

    WLAN_STATUS st = Status();
    EXPECT_EQ(st.status, QnStatus_Connected);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(st.ssid.Ssid), st.ssid.SsidLength), "QuenorHome");
    EXPECT_EQ(sim::MacText(st.apBssid), "00:11:22:33:44:55");
    EXPECT_EQ((std::vector<int>{st.localIP[0], st.localIP[1], st.localIP[2]}), (std::vector<int>{192, 168, 10}));
    EXPECT_EQ(st.centralChannel, 8); // 40 MHz above channel 6
    EXPECT_STREQ(st.profileName, "Home");

    // qnsimctl takes the access point away and brings it back.
    std::string out;
    ASSERT_EQ(Ctl({"ap", "remove", "Home"}, &out), 0) << out;
    ASSERT_TRUE(WaitFor([&] { return Status().status == QnStatus_Disconnected; }));
    EXPECT_TRUE(WaitForCode(QS_CBS_AU_STATUS_MEDIA_DISCONNECT));
    Callbacks::Clear();
    ASSERT_EQ(Ctl({"ap", "add", "Home", "SSID=QuenorHome", "BSSID=00:11:22:33:44:55", "Channel=6", "Security=WPA2PSK",
                   "Cipher=AES", "Key=quenor-home-2026", "Subnet=192.168.10"},
                  &out),
              0)
        << out;
    ASSERT_TRUE(WaitForAddress());
    EXPECT_TRUE(WaitForCode(QS_CBS_AU_STATUS_MEDIA_CONNECT));
}

} // namespace
