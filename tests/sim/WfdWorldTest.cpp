// The simulated driver's Wi-Fi Display: what it tells the program of its
// own accord. A TDLS link coming up or going down, and a linked device's new
// address, each raise the Wi-Fi Display event with WDPEVENT_QUERY_WDP_TABLE,
// so the program reads the peer table again.
#include "SimFixture.h"

#include "platform/win32/Sync.h"

#include <cstring>
#include <functional>
#include <optional>

using namespace simtest;

namespace {

const std::string kWfdWorld = std::string(kFastTiming) + R"(
[AP.Open]
SSID=OpenNet
BSSID=02:00:00:00:07:01
Channel=6
Security=Open
[WFD.TV]
MAC=02:0C:43:71:00:01
Role=P-Sink
TDLS=1
BSSID=Open
Address=127.0.49.77
TDLSMs=20
)";

constexpr std::array<BYTE, 6> kTv{0x02, 0x0C, 0x43, 0x71, 0x00, 0x01};

class WfdWorld : public SimTest {
protected:
    void TearDown() override
    {
        if (m_event)
            CloseHandle(m_event);
        SimTest::TearDown();
    }

    void Start()
    {
        UseScenario(kWfdWorld);
        StartLibrary();
        const WLANPROFILE open = MakeProfile("OpenNet", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&open), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitForAddress());
        m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_EQ(m_lib.QNWL_InitWifiDisplay(m_event), QNWL_ERROR_SUCCESS);
        const DWORD on = 1;
        ASSERT_NE(m_lib.QNWL_OIDSetInfo(QT_OID_WDP_TDLS_ENABLE, &on, sizeof on), 0);
    }

    void SetUpLink()
    {
        TDLS_REQUEST r{};
        std::memcpy(r.PeerMac, kTv.data(), 6);
        r.ActionB = 1;
        r.ActionC = 2;
        m_lib.QNWL_OIDSetInfo(QT_OID_WDP_DO_TDLS, &r, sizeof r);
    }

    void TearDownLinks()
    {
        WDP_SESSION_RECORD r{};
        r.Command = WDP_SESSION_TDLS_TEARDOWN;
        std::memset(r.PeerMac, 0xFF, 6);
        m_lib.QNWL_OIDSetInfo(QT_OID_WDP_SESSION, &r, sizeof r);
    }

    // The event's record once it is signalled; nothing when it is not.
    std::optional<WDP_STATUS_RECORD> Event(DWORD ms = 30000)
    {
        if (WaitForSingleObject(m_event, ms) != WAIT_OBJECT_0)
            return std::nullopt;
        WDP_STATUS_RECORD r{};
        ULONG returned = 0;
        EXPECT_NE(m_lib.QNWL_OIDQueryInfo(QT_OID_WDP_STATUS, &r, sizeof r, &returned), 0);
        return r;
    }

    // The TV's TDLS address as the peer table shows it.
    std::string TdlsAddress()
    {
        WDP_TABLE table{};
        EXPECT_EQ(m_lib.QNWL_GetWDPTable(&table), QNWL_ERROR_SUCCESS);
        if (table.ClientNumber != 1)
            return "no entry";
        const BYTE *ip = table.Entry[table.Start].TDLSIP;
        return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
               std::to_string(ip[3]);
    }

    HANDLE m_event = nullptr;
};

TEST_F(WfdWorld, TheDriverRaisesTheTableEventWhenATDLSLinkOrItsAddressChanges)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The session id the program handed over stays readable through the driver's events.
    WDP_SESSION_RECORD ids{};
    ids.Command = WDP_SESSION_SET_IDS;
    std::strcpy(ids.SessionId, "00001234");
    ASSERT_NE(m_lib.QNWL_OIDSetInfo(QT_OID_WDP_SESSION, &ids, sizeof ids), 0);

    struct Step {
        const char *name;
        std::function<void()> act;
        std::string address; // the table's afterwards
    };
    std::string out;
    const Step steps[] = {
        {"link up", [&] { SetUpLink(); }, "127.0.49.77"},
        {"new address",
         [&] {
             ASSERT_EQ(Ctl({"wfd", "set", "TV", "Address=127.0.49.78"}, &out), 0) << out;
         },
         "127.0.49.78"},
        {"rescan's teardown", [&] { TearDownLinks(); }, "0.0.0.0"},
        {"link up again", [&] { SetUpLink(); }, "127.0.49.78"},
        {"out of range",
         [&] {
             ASSERT_EQ(Ctl({"wfd", "set", "TV", "Present=0"}, &out), 0) << out;
         },
         "no entry"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const std::optional<WDP_STATUS_RECORD> event = Event();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->WDPStatus, WDPEVENT_QUERY_WDP_TABLE);
        EXPECT_STREQ(event->SessionId.SessionId, "00001234");
        EXPECT_EQ(TdlsAddress(), step.address);
    }

    // Nothing changes, nothing is said: a teardown without a link, a new
    // address of a device without one.
    ASSERT_EQ(Ctl({"wfd", "set", "TV", "Present=1"}, &out), 0) << out;
    TearDownLinks();
    ASSERT_EQ(Ctl({"wfd", "set", "TV", "Address=127.0.49.79"}, &out), 0) << out;
    EXPECT_FALSE(Event(200));
    EXPECT_EQ(TdlsAddress(), "0.0.0.0");
}

// An adapter that goes takes its links with it: the world holds no TDLS
// link and no Wi-Fi Direct group of it afterwards, and says so to qnsimctl.
// Back, with its station link, a TDLS set-up works without a teardown first.
TEST_F(WfdWorld, AnUnpluggedAdapterTakesItsTDLSLinksAndItsGroupWithIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    SetUpLink();
    ASSERT_TRUE(Event());
    ASSERT_EQ(TdlsAddress(), "127.0.49.77");
    // An autonomous group of this computer's.
    HANDLE p2pEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(m_lib.QNWL_InitWifiDirect(p2pEvent), QNWL_ERROR_SUCCESS);
    WIFIDIRECT_WPSE_PROFILE r{};
    r.ConfigMode = CONFIG_MODE_ENABLE;
    ASSERT_EQ(m_lib.QNWL_SetWifiDirectWpseConfig(&r), QNWL_ERROR_SUCCESS);
    r.ConfigMode = CONFIG_MODE_CONNECT;
    r.GoIntentIdx = 16;
    ASSERT_EQ(m_lib.QNWL_SetWifiDirectWpseConfig(&r), QNWL_ERROR_SUCCESS);
    std::string out;
    ASSERT_EQ(Ctl({"p2p", "status"}, &out), 0) << out;
    ASSERT_NE(out.find("role=owner"), std::string::npos) << out;

    ASSERT_EQ(Ctl({"unplug"}, &out), 0) << out;
    ASSERT_EQ(Ctl({"wfd", "list"}, &out), 0) << out;
    EXPECT_NE(out.find("TV "), std::string::npos) << out;
    EXPECT_EQ(out.find("tdls=up"), std::string::npos) << out;
    ASSERT_EQ(Ctl({"p2p", "status"}, &out), 0) << out;
    EXPECT_NE(out.find("role=none"), std::string::npos) << out;

    ASSERT_EQ(Ctl({"plug"}, &out), 0) << out;
    const WLANPROFILE open = MakeProfile("OpenNet", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&open), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress());
    SetUpLink();
    ASSERT_TRUE(Event());
    EXPECT_EQ(TdlsAddress(), "127.0.49.77");
    CloseHandle(p2pEvent);
}

} // namespace
