// The Wi-Fi Display window in this process on a world of each test's own:
// the devices of the driver's table with their roles, sorting, the pop-up
// menu, the configuration written to the driver, the message map, and a
// session over a TDLS link with a simulated sink device of its own process.
#include "display/WDPTDLSProgressMsg.h"
#include "display/WDPTable.h"
#include "display/WiFiDisplayForm.h"
#include "tests/display/MediaObjects.h"
#include "tests/display/WindowSupport.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/Loopback.h"
#include "tests/support/NamedCases.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScenarioBuilder.h"
#include "ui/MessageBoxDialog.h"
#include "ui/PeerWindows.h"
#include "ui/ResourceForm.h"

#include "core/QnwlLib.h"
#include "sim/world/Scenario.h"

#include <gtest/gtest.h>

#include <cstring>

#include <dlfcn.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stand-ins bring GStreamer in when a session first needs its media,
// not when the window's engines bind them at start.
bool GstreamerLoaded()
{
    void *module = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (module)
        dlclose(module);
    return module != nullptr;
}

constexpr const char *kTvMac = "02:0C:43:71:00:01";
constexpr const char *kPhoneMac = "02:0C:43:71:00:02";

// The Wi-Fi Direct window as far as the display window asks it: the last
// discovery record (which names the devices) and the group.
class RecordingDirectWindow : public IWiFiDirectWindow {
public:
    RecordingDirectWindow() : m_previous(WiFiDirectWindow()) { SetWiFiDirectWindow(this); }
    ~RecordingDirectWindow() { SetWiFiDirectWindow(m_previous); }

    // Names the device in the discovery list of the next event.
    void Discover(const std::string &mac, const std::string &name)
    {
        status.WifiDirectStatus = WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY;
        WIFIDIRECT_DISCOVERY_ENTRY &e = status.Discovery.DiscoveryEntry[status.Discovery.chTotalNumber++];
        std::array<BYTE, 6> bytes{};
        sim::ParseMac(mac, bytes);
        std::memcpy(e.chMacAddr, bytes.data(), 6);
        std::memcpy(e.chDeviceName, name.data(), name.size());
        e.ulDeviceNameLength = static_cast<ULONG>(name.size());
    }

    BOOL WiFiDirectEnabled() override { return enabled; }
    const WIFIDIRECT_STATUS &WiFiDirectStatus() override { return status; }
    int WiFiDirectQnstatus() override { return qnstatus; }
    int NumOfMyGroup() override { return groupMembers; }
    ULONG MyRule() override { return rule; }
    std::string MyWiFiDirectIPAddress() override { return ownIP; }
    void TurnOnWiFiDirect() override { calls.push_back("TurnOnWiFiDirect"); }
    void OnScan() override { calls.push_back("OnScan"); }
    void OnDisconnect() override { calls.push_back("OnDisconnect"); }
    void WiFiDisplayConnectDevice(const std::string &name, const std::string &mac) override
    {
        calls.push_back("WiFiDisplayConnectDevice " + name + " " + mac);
    }

    WIFIDIRECT_STATUS status{};
    BOOL enabled = TRUE;
    int qnstatus = 0;
    int groupMembers = 0;
    ULONG rule = WIFI_DIRECT_IS_DEVICE;
    std::string ownIP = "0.0.0.0";
    std::vector<std::string> calls;

private:
    IWiFiDirectWindow *m_previous;
};

using displaytest::PeerDevice;
using displaytest::PortFree;

class DisplayWindow : public shelltest::ProgramTest {
protected:
    // `more` changes the scenario's sections before Start (a device's keys).
    void StartWorld(const std::string &extra = {},
                    const std::function<void(testsupport::ScenarioBuilder &)> &more = nullptr)
    {
        address = testsupport::OwnLoopbackAddress();
        testsupport::ScenarioBuilder builder;
        displaytest::WithTelevision(builder, address, kTvMac)
            .Set("WFD.Phone", "MAC", kPhoneMac)
            .Set("WFD.Phone", "Role", "Source");
        if (more)
            more(builder);
        Start(builder.Append(extra).Text());
        ASSERT_NE(FormWiFiDisplay, nullptr);
        // The Wi-Fi Direct window registered itself when it was built.
        SetWiFiDirectWindow(&direct);
        // Message boxes are read and answered with OK.
        Watch(20ms, [this] {
            if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == 0) {
                boxes.push_back(FormMessageBox->m_strMessage);
                FormMessageBox->BtnOK->Click();
            }
        });
        w = FormWiFiDisplay;
        direct.Discover(kTvMac, "Living Room TV");
        direct.Discover(kPhoneMac, "Anna's Phone");
    }

    // The phone reachable over TDLS from the home network, at an address of
    // its own, which is returned.
    std::string StartWorldWithPhoneOverTDLS(const std::function<void(testsupport::ScenarioBuilder &)> &more = nullptr)
    {
        const std::string phoneAddress = testsupport::OwnLoopbackAddress();
        StartWorld({}, [&](testsupport::ScenarioBuilder &b) {
            displaytest::WithPhoneOverTDLS(b, phoneAddress);
            if (more)
                more(b);
        });
        return phoneAddress;
    }

    // Rows as "name|type|MAC|image".
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < w->lvWDPList->Items->Count; ++i) {
            TListItem *item = w->lvWDPList->Items->Item[i];
            std::string row;
            for (int c = 0; c < item->SubItems->Count; ++c)
                row += item->SubItems->Strings[c] + "|";
            out.push_back(row + std::to_string(item->ImageIndex));
        }
        return out;
    }

    void Select(const std::string &mac)
    {
        for (int i = 0; i < w->lvWDPList->Items->Count; ++i)
            if (w->lvWDPList->Items->Item[i]->SubItems->Strings[2] == mac)
                w->lvWDPList->Selected = w->lvWDPList->Items->Item[i];
    }

    bool LinkedToHome()
    {
        return Pump([this] { return WorldStatus().status == QnStatus_Connected; }, 10s);
    }

    // The phone's session over TDLS, once it listens: the player's first
    // tries and the retry timer's few ticks are not spent on a phone a loaded
    // machine is still starting.
    void LinkToPhone(const PeerDevice &phone)
    {
        ASSERT_TRUE(Pump([&] { return phone.Said("qnwfdsource: Listening"); }, 60s)) << phone.Output();
        LinkOverTDLS(kPhoneMac);
    }

    // This computer linked with the device over TDLS from the list's menu.
    void LinkOverTDLS(const std::string &mac)
    {
        Select(mac);
        w->OnSortPopupMenu(nullptr);
        ASSERT_TRUE(w->ID_TRAY_TDLS_CONNECT->Visible);
        w->OnTDLSConnectClick(nullptr);
        ASSERT_FALSE(FormWDPTDLSProgressMsg->m_bFail);
    }

    // The window without a session: no peer recorded or marked, the roles
    // offered, the session buttons off, and the device's connect items back.
    void ExpectIdle(const std::string &mac)
    {
        EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::NOT_CONNECT);
        EXPECT_FALSE(w->BtnWDPPlay->Enabled);
        EXPECT_FALSE(w->BtnWDPPause->Enabled);
        EXPECT_FALSE(w->BtnWDPTeardown->Enabled);
        EXPECT_TRUE(w->rbSource->Enabled && w->rbPSink->Enabled && w->rbSSink->Enabled);
        for (const std::string &row : Rows())
            EXPECT_EQ(row.back(), '2') << row << ": no device marked connected";
        Select(mac);
        w->OnSortPopupMenu(nullptr);
        EXPECT_TRUE(w->ID_TRAY_CONNECT->Visible);
        EXPECT_TRUE(w->ID_TRAY_TDLS_CONNECT->Visible);
        EXPECT_TRUE(w->ID_TRAY_DISABLE_WIFIDISPLAY->Visible);
    }

    // Back to idle by itself: no session recorded and the server (in the
    // source role) stopped.
    bool Idle() const
    {
        return w->m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT && !w->m_Source.IsServerStarted() &&
               !w->BtnWDPTeardown->Enabled;
    }

    // Every driver event raised since `mark` was read by the window.
    bool DriverEventsRead(size_t mark) const
    {
        const size_t raised = Calls("wfd event ", mark).size();
        return raised > 0 && Calls("QNWL_OIDQueryInfo(0xFF710604", mark).size() >= raised;
    }

    // The source's server serves the television's session over TDLS.
    void ServeTheTelevision()
    {
        ASSERT_TRUE(LinkedToHome());
        w->rbSource->Checked = true;
        w->GetUpdateDiscovery();
        ASSERT_NO_FATAL_FAILURE(LinkOverTDLS(kTvMac));
        ASSERT_TRUE(w->m_Source.IsServerStarted());
    }

    // The source's session over TDLS with the television, played.
    void PlayAsSource(std::unique_ptr<PeerDevice> &television)
    {
        ASSERT_NO_FATAL_FAILURE(ServeTheTelevision());
        television = std::make_unique<PeerDevice>(dir, "qnwfdsink", address, std::vector<std::string>{address, "7236"});
        ASSERT_TRUE(Pump([&] { return Status() == "Start Capture" && television->Said("qnwfdsink: Playing"); }, 30s))
            << Status() << "\n"
            << television->Output();
        ASSERT_TRUE(w->BtnWDPPause->Enabled);
        ASSERT_TRUE(w->TimerKeepalive->Enabled);
    }

    // The sink's session over TDLS with the phone at phoneAddress, played.
    // The sink's timers look often here; what counts is what they find.
    void PlayAsSink(const std::string &phoneAddress, std::unique_ptr<PeerDevice> &phone)
    {
        ASSERT_TRUE(LinkedToHome());
        w->rbPSink->Checked = true;
        w->GetUpdateDiscovery();
        w->TimerConnectRTSPServer->Interval = 500;
        w->TimerRTSPRetry->Interval = 1000;
        phone = std::make_unique<PeerDevice>(dir, "qnwfdsource", phoneAddress,
                                             std::vector<std::string>{phoneAddress, "7236"});
        ASSERT_NO_FATAL_FAILURE(LinkToPhone(*phone));
        ASSERT_TRUE(Pump([&] { return w->m_Sink.GetPlayerStateText() == "Playing" && w->BtnWDPPause->Enabled; }, 30s))
            << w->m_Sink.GetPlayerStateText() << "\n"
            << phone->Output();
    }

    std::string Status() const { return std::string(w->labStatus->Caption); }

    RecordingDirectWindow direct;
    std::vector<std::string> boxes;
    TFormWiFiDisplay *w = nullptr;
    std::string address;
};

TEST_F(DisplayWindow, TheDriversDevicesAreListedWithTheirRolesAndALeavingOneIsRemoved)
{
    StartWorld();
    w->GetUpdateDiscovery();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna's Phone|Source|" + std::string(kPhoneMac) + "|2",
                                                "Living Room TV|P-Sink|" + std::string(kTvMac) + "|2"}));

    ASSERT_EQ(SimCtl({"wfd", "set", "TV", "Present=0"}), 0);
    w->GetUpdateDiscovery();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna's Phone|Source|" + std::string(kPhoneMac) + "|2"}));

    ASSERT_EQ(SimCtl({"wfd", "set", "Phone", "Present=0"}), 0);
    w->GetUpdateDiscovery();
    EXPECT_TRUE(Rows().empty());
}

// The list filled anew at every discovery keeps the device the user chose,
// by the keys or the mouse, chosen and focused, also as it moves in the
// sorted list; one that leaves takes the choice with it, no other row takes it.
TEST_F(DisplayWindow, TheDeviceChosenStaysChosenThroughTheDiscoveriesUntilItLeaves)
{
    StartWorld();
    w->GetUpdateDiscovery();
    ASSERT_EQ(Rows().size(), 2u);
    TListView *list = w->lvWDPList;
    const auto chosen = [list] {
        const TListItem *selected = list->Selected;
        const TListItem *focused = list->ItemFocused;
        return (selected ? std::string(selected->SubItems->Strings[2]) : std::string("none")) + " focused " +
               (focused ? std::string(focused->SubItems->Strings[2]) : std::string("none"));
    };
    // The television, as the arrows choose it.
    for (int i = 0; i < list->Items->Count; ++i) {
        if (list->Items->Item[i]->SubItems->Strings[2] == kTvMac) {
            list->UserFocused(list->Items->Item[i]);
            list->UserSelectionChanged({list->Items->Item[i]});
        }
    }
    const std::string tv = std::string(kTvMac) + " focused " + kTvMac;
    ASSERT_EQ(chosen(), tv);

    w->GetUpdateDiscovery();
    EXPECT_EQ(chosen(), tv) << "a discovery of the same devices";
    ASSERT_EQ(SimCtl({"wfd", "set", "Phone", "Present=0"}), 0);
    w->GetUpdateDiscovery();
    EXPECT_EQ(chosen(), tv) << "the phone left, the television moved up";
    ASSERT_EQ(SimCtl({"wfd", "set", "Phone", "Present=1"}), 0);
    w->GetUpdateDiscovery();
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(chosen(), tv) << "the phone came back before it";

    ASSERT_EQ(SimCtl({"wfd", "set", "TV", "Present=0"}), 0);
    w->GetUpdateDiscovery();
    EXPECT_EQ(chosen(), "none focused none") << "the television left";
    ASSERT_EQ(SimCtl({"wfd", "set", "TV", "Present=1"}), 0);
    w->GetUpdateDiscovery();
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(chosen(), "none focused none") << "found again, it is not chosen by itself";
}

// Each discovery record names the peers it found; one found earlier keeps
// the name its own record gave.
TEST_F(DisplayWindow, ADeviceKeepsItsNameWhenALaterDiscoveryRecordNamesAnotherPeer)
{
    StartWorld();
    direct.status = {};
    direct.Discover(kTvMac, "Living Room TV");
    w->GetUpdateDiscovery();
    direct.status = {};
    direct.Discover(kPhoneMac, "Anna's Phone");
    w->GetUpdateDiscovery();
    direct.status = {};
    direct.Discover("02:0C:43:71:00:03", "Office Printer");
    w->GetUpdateDiscovery();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna's Phone|Source|" + std::string(kPhoneMac) + "|2",
                                                "Living Room TV|P-Sink|" + std::string(kTvMac) + "|2"}));
}

TEST_F(DisplayWindow, TheListSortsByEachKeyAndWalksTheTablesRingAcrossItsEnd)
{
    StartWorld("[WFD.Camera]\nMAC=02:0C:43:71:00:04\nRole=S-Sink\n[WFD.Laptop]\nMAC=02:0C:43:71:00:03\nRole=Dual\n");
    direct.Discover("02:0C:43:71:00:04", "Camera");
    direct.Discover("02:0C:43:71:00:03", "Laptop");
    ASSERT_EQ(SimCtl({"wfd", "start", "28"}), 0);
    w->GetUpdateDiscovery();
    ASSERT_EQ(w->m_WDPTable.Start, 28);
    ASSERT_EQ(w->m_WDPTable.ClientNumber, 4);

    const auto names = [this] {
        std::vector<std::string> out;
        for (const std::string &row : Rows())
            out.push_back(row.substr(0, row.find('|')));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna's Phone", "Camera", "Laptop", "Living Room TV"}));
    // The device chosen stays chosen through the sorts and the table read
    // again: its menu offers to connect it.
    Select("02:0C:43:71:00:04");
    const auto chosen = [this] {
        TListItem *row = w->lvWDPList->Selected;
        return row ? std::string(row->SubItems->Strings[0]) : std::string("none");
    };
    w->OnSortByDeviceType(nullptr);
    EXPECT_TRUE(w->ID_TRAY_DEVICETYPE->Checked);
    EXPECT_FALSE(w->ID_TRAY_DEVICENAME->Checked);
    EXPECT_EQ(names(), (std::vector<std::string>{"Living Room TV", "Camera", "Anna's Phone", "Laptop"}));
    EXPECT_EQ(chosen(), "Camera");
    w->OnSortByDeviceMac(nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"Living Room TV", "Anna's Phone", "Laptop", "Camera"}));
    EXPECT_EQ(chosen(), "Camera");
    w->GetUpdateDiscovery();
    EXPECT_EQ(chosen(), "Camera");
    for (const char *mac : {kTvMac, kPhoneMac, "02:0C:43:71:00:03", "02-0c-43-71-00-04"}) {
        SCOPED_TRACE(mac);
        EXPECT_TRUE(w->FindDeviceByDevMac(mac, nullptr));
    }
}

TEST_F(DisplayWindow, ATableThatLiesAboutItsCountsIsNeitherShownNorSearched)
{
    StartWorld();
    w->GetUpdateDiscovery();
    const std::vector<std::string> before = Rows();
    for (const auto &[start, count] : {std::pair{0, 31}, std::pair{31, 2}}) {
        SCOPED_TRACE(std::to_string(start) + "/" + std::to_string(count));
        w->m_WDPTable.Start = static_cast<UCHAR>(start);
        w->m_WDPTable.ClientNumber = static_cast<UCHAR>(count);
        EXPECT_FALSE(w->FindDeviceByDevMac(kTvMac, nullptr));
        EXPECT_EQ(w->FindPCBitByMac(kTvMac), -1);
        EXPECT_EQ(w->FindTDLSMacByDeviceMacInWDPTable(kTvMac), "");
        EXPECT_EQ(w->FindIPByTDLSMacInWDPTable(kTvMac), "");
    }
    EXPECT_EQ(Rows(), before);
}

struct RoleCase {
    std::string name;
    TRadioButton *TFormWiFiDisplay::*radio;
    unsigned role;
};

TEST_F(DisplayWindow, ChoosingARoleWritesTheConfigurationToTheDriver)
{
    StartWorld();
    const RoleCase cases[] = {{"PSink", &TFormWiFiDisplay::rbPSink, ROLE_PRIMARY_SINK},
                              {"SSink", &TFormWiFiDisplay::rbSSink, ROLE_SECONDARY_SINK},
                              {"Source", &TFormWiFiDisplay::rbSource, ROLE_SOURCE}};
    for (const RoleCase &c : cases) {
        SCOPED_TRACE(c.name);
        (w->*c.radio)->Checked = true;
        WDP_CONFIG stored{};
        ASSERT_EQ(QnCall(QNWLAPI.QNWL_ReadWDPConfig, &stored), QNWL_ERROR_SUCCESS);
        EXPECT_EQ(stored.ConfigMode, CONFIG_MODE_WDP_ENABLED);
        EXPECT_EQ(stored.ControlPort, WDP_RTSP_PORT);
        EXPECT_EQ(QnGetBits(stored.DevInfo, WDP_DEVINFO_DeviceType), c.role);
        EXPECT_EQ(QnGetBits(stored.DevInfo, WDP_DEVINFO_SessionAvailable), 1u);
        EXPECT_EQ(QnGetBits(stored.DevInfo, WDP_DEVINFO_PreferredTDLS), 1u); // TDLS is on in the settings
        EXPECT_EQ(stored.Capability & 0x0F, 0x0F);
    }
    w->OnSoreMenuDisableWiFiDisplay(nullptr);
    WDP_CONFIG stored{};
    QnCall(QNWLAPI.QNWL_ReadWDPConfig, &stored);
    EXPECT_EQ(stored.ConfigMode, 0);
}

TEST_F(DisplayWindow, ThePopUpMenuOffersTDLSOnlyToAPeerOnTheSameAccessPointAndOnlyDetailsDuringASession)
{
    StartWorld("[WFD.Far]\nMAC=02:0C:43:71:00:09\nRole=P-Sink\nTDLS=1\nBSSID=00:AA:BB:CC:DD:EE\n");
    ASSERT_TRUE(LinkedToHome());
    w->GetUpdateDiscovery();
    const auto offered = [this](const std::string &mac) {
        Select(mac);
        w->OnSortPopupMenu(nullptr);
        std::string items;
        for (TMenuItem *i :
             {w->ID_TRAY_DEVINFO, w->ID_TRAY_CONNECT, w->ID_TRAY_TDLS_CONNECT, w->ID_TRAY_DISABLE_WIFIDISPLAY})
            if (i->Visible)
                items += i->Name + " ";
        return items;
    };
    EXPECT_EQ(offered(kTvMac), "ID_TRAY_DEVINFO ID_TRAY_CONNECT ID_TRAY_TDLS_CONNECT ID_TRAY_DISABLE_WIFIDISPLAY ");
    EXPECT_EQ(offered("02:0C:43:71:00:09"), "ID_TRAY_DEVINFO ID_TRAY_CONNECT ID_TRAY_DISABLE_WIFIDISPLAY ");
    EXPECT_EQ(offered(kPhoneMac), "ID_TRAY_DEVINFO ID_TRAY_CONNECT ID_TRAY_DISABLE_WIFIDISPLAY ");
    EXPECT_EQ(w->m_SelectedDevice.DevMacAddr, kPhoneMac);

    w->m_iNowConnectType = IWiFiDisplayWindow::CONNECT_TYPE_TDLS;
    EXPECT_EQ(offered(kTvMac), "ID_TRAY_DEVINFO ");
    EXPECT_EQ(w->m_SelectedDevice.DevMacAddr, kPhoneMac);
}

TEST_F(DisplayWindow, AWrongRolePairingWarnsAndConnectsNothing)
{
    StartWorld();
    w->GetUpdateDiscovery();
    w->rbSource->Checked = true;
    Select(kPhoneMac);
    w->OnSortPopupMenu(nullptr);
    w->OnSortDeviceConnect(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], UIStr(STR_SELECT_TYPE_WARNING1) + " Source " + UIStr(STR_SELECT_TYPE_WARNING2) + " P-Sink " +
                            UIStr(STR_SELECT_TYPE_WARNING3) + " S-Sink");
    EXPECT_TRUE(direct.calls.empty());

    Select(kTvMac);
    w->OnSortPopupMenu(nullptr);
    w->OnSortDeviceConnect(nullptr);
    EXPECT_EQ(direct.calls,
              (std::vector<std::string>{"WiFiDisplayConnectDevice Living Room TV " + std::string(kTvMac)}));
}

TEST_F(DisplayWindow, RescanSwitchesWiFiDirectOnWhenAskedAndScans)
{
    StartWorld();
    w->BtnWDPRescanClick(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], UIStr(STR_WDP_ENABLEP2PFIRST));
    EXPECT_EQ(direct.calls, (std::vector<std::string>{"TurnOnWiFiDirect", "OnScan"}));
    // TDLS is on: every link is torn down with the rescan.
    const std::vector<std::string> teardowns = Calls("QNWL_OIDSetInfo(0xFFF10601");
    ASSERT_FALSE(teardowns.empty());
}

// The message map: what each message does when no session runs.
struct MessageCase {
    std::string name;
    UINT msg;
    WPARAM wParam;
    std::string status; // the status line afterwards
};
QN_CASE_PRINTS_ITS_NAME(MessageCase)

class MessageMap : public DisplayWindow, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageMap, SetsTheStatusLine)
{
    StartWorld();
    const MessageCase &c = GetParam();
    w->labStatus->Caption = "before";
    SendMessageA(w->Handle, c.msg, c.wParam, 0);
    EXPECT_EQ(std::string(w->labStatus->Caption), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageMap,
    ::testing::Values(MessageCase{"ReceiveConnect", MSG_SOURCE_RECEIVE_WPDCONNECT, 0, "Receive WPD Connect"},
                      MessageCase{"PauseStream", MSG_SOURCE_PAUSE_STREAM, 0, "Stop Capture Screen"},
                      MessageCase{"StopStream", MSG_SOURCE_STOP_STREAM, 0, "Stop RTSP Server"},
                      MessageCase{"Idr", MSG_SOURCE_IDR, 0, "Send IDR"},
                      MessageCase{"Standby", MSG_GOIN_STANDBY, 0, "Go In Standby Mode"},
                      MessageCase{"UibcThread", MSG_SOURCE_CREATE_UIBC_THREAD, 0, "Create Receive UIBC Thread"},
                      MessageCase{"ServerStarted", MSG_SOURCE_START_SERVER, 0, "Start RTSP Server"},
                      MessageCase{"ServerStopped", MSG_SOURCE_STOP_SERVER, 0, "Stop RTSP Server"},
                      MessageCase{"StandbySent", MSG_SOURCE_STANDBY_SENT, 0, "Stop Send Standby"},
                      MessageCase{"NotHandled", WM_USER + 17, 0, "before"},
                      MessageCase{"EmptyDriverEvent", MSG_WIFIDISPLAY_EVENET, 0, "before"}),
    testsupport::CaseName{});

TEST_F(DisplayWindow, KeepAliveAndSessionButtonsFollowTheirMessages)
{
    StartWorld();
    SendMessageA(w->Handle, MSG_SOURCE_KEEPALIVE, 1, 0);
    EXPECT_TRUE(w->TimerKeepalive->Enabled);
    EXPECT_EQ(w->TimerKeepalive->Interval, 55000u);
    SendMessageA(w->Handle, MSG_SOURCE_KEEPALIVE, 0, 0);
    EXPECT_FALSE(w->TimerKeepalive->Enabled);

    EXPECT_FALSE(w->BtnWDPPlay->Enabled);
    SendMessageA(w->Handle, MSG_SINK_RECEIVE_M7_OK, 0, 0);
    EXPECT_TRUE(w->BtnWDPPlay->Enabled && w->BtnWDPPause->Enabled && w->BtnWDPTeardown->Enabled);

    // Zoom out never goes below level 0.
    SendMessageA(w->Handle, MSG_UIBC_ZOOM_OUT, 0, 0);
    EXPECT_EQ(w->m_iZoomLevel, 0);
    SendMessageA(w->Handle, MSG_UIBC_ZOOM_IN, 5, 5);
    EXPECT_EQ(w->m_iZoomLevel, 1);
}

TEST_F(DisplayWindow, ATestBedEventReachesTheWindowThroughTheDriversNamedEvent)
{
    StartWorld();
    const size_t mark = Mark();
    ASSERT_TRUE(w->rbSource->Checked);
    ASSERT_EQ(SimCtl({"wfd", "event", "reset", "devinfo=0x0011"}), 0);
    ASSERT_TRUE(Pump([this] { return w->m_bIsWDPSigma; }));
    EXPECT_FALSE(Calls("QNWL_OIDQueryInfo(0xFF710604", mark).empty());
    WDP_CONFIG stored{};
    QnCall(QNWLAPI.QNWL_ReadWDPConfig, &stored);
    EXPECT_EQ(QnGetBits(stored.DevInfo, WDP_DEVINFO_DeviceType), ROLE_PRIMARY_SINK);
    // The role the user sees is the one the driver now has.
    EXPECT_TRUE(w->rbPSink->Checked);
    EXPECT_FALSE(w->rbSource->Checked);
    EXPECT_EQ(w->Role(), ROLE_PRIMARY_SINK);
    EXPECT_FALSE(Calls("QNWL_CleanPort2DhcpIPAddress(", mark).empty());
    EXPECT_FALSE(Calls("dhcp port2 leases cleared", mark).empty());
}

// The source's session over a TDLS link, with the television a simulated
// sink device of its own process that connects once the server runs.
TEST_F(DisplayWindow, ASessionOverTDLSPlaysPausesAndStopsWithItsStatusTexts)
{
    StartWorld();
    EXPECT_FALSE(GstreamerLoaded()) << "the engines are bound, the media libraries not yet loaded";
    ASSERT_TRUE(LinkedToHome());
    w->rbSource->Checked = true;
    w->GetUpdateDiscovery();
    Select(kTvMac);
    w->OnSortPopupMenu(nullptr);
    ASSERT_TRUE(w->ID_TRAY_TDLS_CONNECT->Visible);

    bool progressShown = false;
    Watch(20ms, [&] { progressShown = progressShown || FormWDPTDLSProgressMsg->Visible; });
    w->OnTDLSConnectClick(nullptr);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(FormWDPTDLSProgressMsg->Visible);
    EXPECT_FALSE(FormWDPTDLSProgressMsg->m_bFail);
    EXPECT_EQ(FormWDPTDLSProgressMsg->m_strTDLSIP, address);
    EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_TDLS);
    EXPECT_EQ(Rows()[1], "Living Room TV|P-Sink|" + std::string(kTvMac) + "|0");
    EXPECT_FALSE(w->rbSource->Enabled);
    ASSERT_TRUE(w->m_Source.IsServerStarted());

    std::atomic<int> sinkExit{-2};
    std::string sinkOutput;
    std::thread sink([&] {
        testsupport::RunOptions options;
        options.timeout = 60s;
        options.output = &sinkOutput;
        sinkExit = testsupport::RunProgram(
            {(fs::path(QN_BIN_DIR) / "qnwfdsink").string(), address, "7236", "--seconds", "50"}, options);
    });
    const bool playing = Pump([this] { return std::string(w->labStatus->Caption) == "Start Capture"; }, 30s);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(w->BtnWDPPlay->Enabled);
    EXPECT_TRUE(Pump([this] { return !Calls("wfd session ").empty(); }));
    EXPECT_TRUE(GstreamerLoaded());

    if (playing) {
        w->BtnWDPPauseClick(nullptr);
        EXPECT_TRUE(Pump([this] { return std::string(w->labStatus->Caption) == "Stop Capture Screen"; }, 20s));
        w->BtnWDPPlayClick(nullptr);
        EXPECT_TRUE(Pump([this] { return std::string(w->labStatus->Caption) == "Start Capture"; }, 20s));
    }
    w->BtnWDPTeardownClick(nullptr);
    EXPECT_TRUE(Pump([&] { return sinkExit != -2; }, 30s));
    sink.join();
    EXPECT_EQ(sinkExit, 0) << sinkOutput;
    EXPECT_FALSE(w->m_Source.IsServerStarted());
    // The pause and the stop each ended a capture, and left nothing it made.
    const auto released = Calls("WFD_Capture(released,");
    EXPECT_EQ(released.size(), 2u);
    for (const std::string &line : released)
        EXPECT_TRUE(displaytest::ReleasedAll(line)) << line;
    // The link has no group to leave; the window is back to choosing a device.
    EXPECT_TRUE(Pump([&] { return Status() == "Stop RTSP Server" && Idle(); })) << Status();
    ExpectIdle(kTvMac);
    EXPECT_TRUE(direct.calls.empty());
}

// A TDLS Connect cancelled before its link came up connects nothing, also
// after an earlier one had come up: no session, no server.
TEST_F(DisplayWindow, ATDLSConnectCancelledAfterOneThatCameUpStartsNoSession)
{
    StartWorld();
    ASSERT_NO_FATAL_FAILURE(ServeTheTelevision());
    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return Idle(); }, 30s)) << Status();
    // Cancel pressed as soon as the progress shows, before its first look
    // at the driver's table.
    Watch(10ms, [] {
        if (FormWDPTDLSProgressMsg->Visible)
            FormWDPTDLSProgressMsg->BtnProgCancel->Click();
    });
    Select(kTvMac);
    w->OnSortPopupMenu(nullptr);
    ASSERT_TRUE(w->ID_TRAY_TDLS_CONNECT->Visible);
    w->OnTDLSConnectClick(nullptr);
    EXPECT_TRUE(FormWDPTDLSProgressMsg->m_bFail);
    EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::NOT_CONNECT);
    EXPECT_FALSE(w->m_Source.IsServerStarted());
}

// The sink ends the session on its own (its user closed it): the server
// stops and the window comes back to idle without a click.
TEST_F(DisplayWindow, WhenTheSinkEndsTheSessionTheSourceWindowComesBackToIdle)
{
    StartWorld();
    std::unique_ptr<PeerDevice> television;
    ASSERT_NO_FATAL_FAILURE(PlayAsSource(television));
    television->Signal(SIGTERM);
    ASSERT_TRUE(Pump([&] { return television->Ended(); }, 30s));
    EXPECT_EQ(television->Exit(), 0) << television->Output();
    ASSERT_TRUE(Pump([&] { return Idle(); }, 30s)) << Status();
    // The teardown's own status, not a lost sink's.
    EXPECT_EQ(Status(), "Stop RTSP Server");
    ExpectIdle(kTvMac);
}

// Another program holds the RTSP port on this computer's address: the user
// is told which port and whose program holds it, and the window takes no
// session. The driver's table refresh for the link, read after the failure
// or before it, leaves the failure said.
TEST_F(DisplayWindow, AServerThatCannotStartSaysSoAndLeavesTheWindowIdle)
{
    StartWorld();
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(7236);
    ASSERT_EQ(::inet_pton(AF_INET, address.c_str(), &at.sin_addr), 1);
    ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0) << std::strerror(errno);
    ASSERT_EQ(::listen(taken, 1), 0);

    ASSERT_TRUE(LinkedToHome());
    w->rbSource->Checked = true;
    w->GetUpdateDiscovery();
    const size_t mark = Mark();
    ASSERT_NO_FATAL_FAILURE(LinkOverTDLS(kTvMac));
    EXPECT_FALSE(w->m_Source.IsServerStarted());
    EXPECT_EQ(boxes, (std::vector<std::string>{"The Wi-Fi Display server could not start: TCP port 7236 of " + address +
                                               " is held by another program of yours."}));
    ASSERT_TRUE(Pump([&] { return DriverEventsRead(mark); })) << "the link's table refresh";
    EXPECT_EQ(Status(), TFormWiFiDisplay::kServerFailedStatus);
    ExpectIdle(kTvMac);

    // With the port free again the same link serves.
    ::close(taken);
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(LinkOverTDLS(kTvMac));
    EXPECT_TRUE(w->m_Source.IsServerStarted());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(w->BtnWDPTeardown->Enabled);
    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return Idle(); }));
}

// The television goes away while it plays: switched off at once (its
// connection closes), or frozen (its connection stays, but keep-alives go
// unanswered). The window comes back to idle by itself within the
// keep-alive time-out, as a teardown would leave it: capture and encoder
// stopped with their RTP socket, no keep-alive any more, the server stopped,
// and the status says why.
struct GoneCase {
    const char *name;
    int signal;
};
QN_CASE_PRINTS_ITS_NAME(GoneCase)

class SinkGone : public DisplayWindow, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(SinkGone, TheSourceWindowComesBackToIdleByItself)
{
    // The session's time-out is two seconds here, so that a frozen sink is
    // found out in a test's time.
    StartWorld({}, [](testsupport::ScenarioBuilder &b) { b.Set("WiFiDisplay", "KeepAliveMs", "2000"); });
    std::unique_ptr<PeerDevice> television;
    ASSERT_NO_FATAL_FAILURE(PlayAsSource(television));
    // Keep-alives as often as the session's time-out asks for here.
    w->TimerKeepalive->Interval = 1000;
    const size_t mark = Mark();
    television->Signal(GetParam().signal);

    ASSERT_TRUE(Pump([&] { return Idle() && Status() == TFormWiFiDisplay::kSinkGoneStatus; }, 60s)) << Status();
    EXPECT_FALSE(Calls("WFD_Capture(stopped)", mark).empty()) << "the capture pipeline was stopped";
    EXPECT_FALSE(w->TimerKeepalive->Enabled);
    EXPECT_TRUE(Calls("QNWDP_TriggerMethod(", mark).empty()) << "no teardown is sent to a sink that is gone";
    ExpectIdle(kTvMac);
    // The source's RTP port and the server's port are free.
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in rtp{};
    rtp.sin_family = AF_INET;
    rtp.sin_port = htons(WFD_SOURCE_RTP_PORT0);
    ::inet_pton(AF_INET, address.c_str(), &rtp.sin_addr);
    EXPECT_EQ(::bind(udp, reinterpret_cast<const sockaddr *>(&rtp), sizeof rtp), 0) << std::strerror(errno);
    ::close(udp);
    const size_t keepAlives = Calls("QNWDP_DoWork(", mark).size();
    Pump([] { return false; }, 2500ms); // past more than two keep-alive intervals
    EXPECT_EQ(Calls("QNWDP_DoWork(", mark).size(), keepAlives) << "nothing goes to the sink afterwards";
    television.reset();
}

INSTANTIATE_TEST_SUITE_P(Ways, SinkGone,
                         ::testing::Values(GoneCase{"SwitchedOff", SIGKILL}, GoneCase{"Frozen", SIGSTOP}),
                         testsupport::CaseName{});

// While clients that never say a word connect to the source's port again
// and again, from the television's own address and from another, the
// television connects and the session plays; the stranger gets no session.
TEST_F(DisplayWindow, SilentClientsConnectingAgainAndAgainDoNotKeepTheSinkOut)
{
    StartWorld();
    ASSERT_NO_FATAL_FAILURE(ServeTheTelevision());

    const std::string stranger = testsupport::OwnLoopbackAddress();
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    // Connects, waits until the source closes the connection, and again.
    const auto silent = [&](const std::string &from) {
        while (!stop) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in own{}, peer{};
            own.sin_family = peer.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.c_str(), &own.sin_addr);
            ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
            peer.sin_port = htons(7236);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&own), sizeof own) == 0 &&
                ::connect(fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == 0) {
                ++connections;
                pollfd p{fd, POLLIN, 0};
                while (!stop && ::poll(&p, 1, 100) == 0) {
                }
            }
            ::close(fd);
            std::this_thread::sleep_for(50ms);
        }
    };
    std::thread own(silent, address), other(silent, stranger);
    const size_t mark = Mark();
    ASSERT_TRUE(Pump([&] { return Calls("QNWDP_Callback(0, \"" + address + "\")", mark).size() >= 1; }));

    PeerDevice television(dir, "qnwfdsink", address, {address, "7236"});
    const bool played = Pump([&] { return Status() == "Start Capture" && television.Said("qnwfdsink: Playing"); }, 30s);
    const int during = connections;
    // The loops go on against the session that plays.
    EXPECT_TRUE(Pump([&] { return connections >= during + 4; }))
        << "the silent clients stop connecting while the session plays";
    stop = true;
    own.join();
    other.join();
    ASSERT_TRUE(played) << Status() << "\n" << television.Output();
    EXPECT_EQ(Status(), "Start Capture");
    EXPECT_TRUE(w->BtnWDPPause->Enabled);
    EXPECT_GE(connections, 4);
    EXPECT_TRUE(Calls("QNWDP_StartSessionSetup(\"" + stranger + "\")", mark).empty()) << "no session for a stranger";
    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return television.Ended(); }, 30s));
    EXPECT_EQ(television.Exit(), 0) << television.Output();
}

// This computer as the sink of the phone over TDLS, the phone's server a
// simulated source of its own process: the link's address reaches the window
// through the driver's event, the player opens the phone's stream, plays,
// pauses and stops, and the window is back to idle; then a rescan takes the
// link down, a new one is made, and a rescan under the running session is
// followed by Stop, which again leaves the window idle.
TEST_F(DisplayWindow, SinkSessionsOverTDLSPlayAndComeBackToIdleAlsoAfterARescanTookTheLinkDown)
{
    const std::string phoneAddress = StartWorldWithPhoneOverTDLS();
    // Wi-Fi Direct stored on: the rescan goes straight to the scan.
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, TRUE), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(LinkedToHome());
    w->rbPSink->Checked = true;
    w->GetUpdateDiscovery();
    // The sink's timers look every few seconds; what counts is what they find.
    w->TimerConnectRTSPServer->Interval = 500;
    w->TimerRTSPRetry->Interval = 1000;
    const auto playerIs = [this](const char *state) {
        return Pump([&] { return w->m_Sink.GetPlayerStateText() == state; }, 30s);
    };
    const auto connectAndPlay = [&](PeerDevice &phone) {
        const size_t mark = Mark();
        ASSERT_NO_FATAL_FAILURE(LinkToPhone(phone));
        EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_TDLS);
        ASSERT_TRUE(playerIs("Playing")) << w->m_Sink.GetPlayerStateText() << "\n" << phone.Output();
        EXPECT_EQ(w->m_strWDPConnectedIP, phoneAddress);
        EXPECT_EQ(w->m_iWDPConnectedPort, 7236);
        EXPECT_FALSE(Calls("Create(").empty()) << "the player, made for the first session";
        EXPECT_FALSE(Calls("SetPath(\"rtsp://" + phoneAddress + ":7236\"", mark).empty());
        EXPECT_TRUE(Pump([&] { return w->BtnWDPPause->Enabled && w->BtnWDPTeardown->Enabled; }));
        EXPECT_FALSE(w->rbSource->Enabled);
    };
    const auto rescan = [&] {
        const size_t mark = Mark();
        w->BtnWDPRescanClick(nullptr);
        // The driver's event brings the table without the link back.
        ASSERT_TRUE(Pump([&] { return !Calls("wfd tdls Phone down", mark).empty() && Rows().size() == 2; }));
        ASSERT_TRUE(Pump([&] { return !Calls("wfd event 4", mark).empty(); }));
        EXPECT_TRUE(Pump([&] { return w->FindIPByTDLSMacInWDPTable(kPhoneMac) == "0.0.0.0"; }))
            << w->FindIPByTDLSMacInWDPTable(kPhoneMac);
    };

    {
        PeerDevice phone(dir, "qnwfdsource", phoneAddress, {phoneAddress, "7236", "--seconds", "80"});
        ASSERT_NO_FATAL_FAILURE(connectAndPlay(phone));
        w->BtnWDPPauseClick(nullptr);
        EXPECT_TRUE(playerIs("Paused"));
        w->BtnWDPPlayClick(nullptr);
        EXPECT_TRUE(playerIs("Playing"));
        w->BtnWDPTeardownClick(nullptr);
        ASSERT_TRUE(Pump([&] { return phone.Ended(); }, 30s));
        EXPECT_EQ(phone.Exit(), 0) << phone.Output();
        ExpectIdle(kPhoneMac);
        // The player left nothing its media made.
        const auto released = Calls("StreamDll_Session(\"player released,");
        ASSERT_EQ(released.size(), 1u);
        EXPECT_TRUE(displaytest::ReleasedAll(released[0])) << released[0];
    }

    ASSERT_NO_FATAL_FAILURE(rescan());
    ExpectIdle(kPhoneMac);

    PeerDevice phone(dir, "qnwfdsource", phoneAddress, {phoneAddress, "7236", "--seconds", "80"});
    ASSERT_NO_FATAL_FAILURE(connectAndPlay(phone));
    ASSERT_NO_FATAL_FAILURE(rescan());
    EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_TDLS) << "the session runs on";
    EXPECT_TRUE(w->BtnWDPTeardown->Enabled);
    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return phone.Ended(); }, 30s));
    EXPECT_EQ(phone.Exit(), 0) << phone.Output();
    ExpectIdle(kPhoneMac);
}

// The phone goes away while this computer shows its stream: switched off,
// its connection closes without a teardown. The retry timer starts the
// player again for a few ticks, so a phone back in that time plays again;
// a phone gone for good leaves the window idle by itself, and it says so.
TEST_F(DisplayWindow, WhenTheSourceGoesAwayTheSinkWindowTriesAgainForAWhileAndThenComesBackToIdle)
{
    const std::string phoneAddress = StartWorldWithPhoneOverTDLS();
    ASSERT_TRUE(LinkedToHome());
    w->rbPSink->Checked = true;
    w->GetUpdateDiscovery();
    // The ticks, not the waits between them, are what counts.
    w->TimerConnectRTSPServer->Interval = 500;
    w->TimerRTSPRetry->Interval = 2000;
    const auto playing = [&] {
        return Pump(
            [&] {
                // The retry timer's tick has found the player playing.
                return w->m_Sink.GetPlayerStateText() == "Playing" && w->TimerRTSPRetry->Enabled &&
                       !w->m_bSinkRetryShown && Status() == "Playing";
            },
            30s);
    };
    auto phone =
        std::make_unique<PeerDevice>(dir, "qnwfdsource", phoneAddress, std::vector<std::string>{phoneAddress, "7236"});
    ASSERT_NO_FATAL_FAILURE(LinkToPhone(*phone));
    ASSERT_TRUE(playing()) << w->m_Sink.GetPlayerStateText() << " " << Status() << "\n" << phone->Output();

    // Gone, and back at once: the session plays on.
    size_t mark = Mark();
    phone->Signal(SIGKILL);
    ASSERT_TRUE(Pump([&] { return phone->Ended(); }));
    // Longer between the ticks while a loaded machine starts the phone again.
    w->TimerRTSPRetry->Interval = 5000;
    phone =
        std::make_unique<PeerDevice>(dir, "qnwfdsource", phoneAddress, std::vector<std::string>{phoneAddress, "7236"});
    ASSERT_TRUE(Pump([&] { return !Calls("Play(", mark).empty(); })) << "the player was started again";
    ASSERT_TRUE(playing()) << w->m_Sink.GetPlayerStateText() << " " << Status() << "\n" << phone->Output();
    // The ticks that give the session up are counted, not waited out.
    w->TimerRTSPRetry->Interval = 1000;
    EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_TDLS);
    EXPECT_TRUE(w->BtnWDPTeardown->Enabled);

    // Gone for good.
    mark = Mark();
    phone->Signal(SIGKILL);
    ASSERT_TRUE(Pump([&] { return Idle() && Status() == TFormWiFiDisplay::kSourceGoneStatus; }, 60s)) << Status();
    const size_t attempts = Calls("Play(", mark).size();
    EXPECT_GE(attempts, 1u);
    EXPECT_LT(attempts, static_cast<size_t>(TFormWiFiDisplay::kSinkRetryTicks));
    EXPECT_FALSE(w->TimerRTSPRetry->Enabled);
    EXPECT_FALSE(w->m_Sink.I2CResponderRunning());
    EXPECT_NE(w->m_Sink.GetPlayerStateText(), "Playing");
    ExpectIdle(kPhoneMac);
    // Nothing starts the player any more.
    const size_t after = Calls("Play(", mark).size();
    Pump([] { return false; }, 2500ms); // past two ticks
    EXPECT_EQ(Calls("Play(", mark).size(), after);
}

// A phone that hangs keeps its connection open but says nothing more, not
// even a keep-alive: past the session's time-out the player ends, and the
// window gives the session up as for a phone switched off.
TEST_F(DisplayWindow, AHungSourceIsGivenUpAfterTheSessionsTimeOut)
{
    const std::string phoneAddress = StartWorldWithPhoneOverTDLS(
        [](testsupport::ScenarioBuilder &b) { b.Set("WiFiDisplay", "SourceTimeOutMs", "10000"); });
    ASSERT_TRUE(LinkedToHome());
    w->rbPSink->Checked = true;
    w->GetUpdateDiscovery();
    w->TimerConnectRTSPServer->Interval = 500;
    w->TimerRTSPRetry->Interval = 2000;
    PeerDevice phone(dir, "qnwfdsource", phoneAddress, {phoneAddress, "7236", "--keep-alive-ms", "500"});
    ASSERT_NO_FATAL_FAILURE(LinkToPhone(phone));
    ASSERT_TRUE(Pump([&] { return w->m_Sink.GetPlayerStateText() == "Playing"; }, 30s))
        << w->m_Sink.GetPlayerStateText() << "\n"
        << phone.Output();
    // Its keep-alives hold the session past the time-out (long enough that
    // a loaded machine's pauses are not taken for a hung phone).
    Pump([] { return false; }, 12s);
    EXPECT_EQ(w->m_Sink.GetPlayerStateText(), "Playing") << testing::PrintToString(Calls("StreamDll_Session("));
    EXPECT_TRUE(w->BtnWDPTeardown->Enabled);

    const size_t mark = Mark();
    phone.Signal(SIGSTOP);
    ASSERT_TRUE(Pump([&] { return Idle() && Status() == TFormWiFiDisplay::kSourceGoneStatus; }, 60s)) << Status();
    EXPECT_EQ(Calls("StreamDll_Session(\"the source said nothing within the session's time-out\")", mark).size(), 1u);
    EXPECT_FALSE(w->TimerRTSPRetry->Enabled);
    EXPECT_FALSE(w->m_Sink.I2CResponderRunning());
    ExpectIdle(kPhoneMac);
    phone.Signal(SIGCONT);
}

TEST_F(DisplayWindow, ATDLSLinkThatNeverComesUpFailsAfterThirtySeconds)
{
    StartWorld("[WFD.Far]\nMAC=02:0C:43:71:00:09\nRole=P-Sink\nTDLS=1\nBSSID=00:AA:BB:CC:DD:EE\n");
    w->GetUpdateDiscovery();
    Select("02:0C:43:71:00:09");
    w->OnSortPopupMenu(nullptr);
    FormWDPTDLSProgressMsg->TimerProgress->Interval = 10; // the ticks, not the wait, are what counts
    w->OnTDLSConnectClick(nullptr);
    EXPECT_TRUE(FormWDPTDLSProgressMsg->m_bFail);
    EXPECT_EQ(FormWDPTDLSProgressMsg->m_nTicks, TFormWDPTDLSProgressMsg::kMaxTicks);
    EXPECT_EQ(boxes, (std::vector<std::string>{UIStr(STR_TDLS_CONNECT_FAIL)}));
    EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::NOT_CONNECT);
    EXPECT_FALSE(Calls("wfd tdls Far refused").empty());
}

} // namespace

namespace {

// The phone is killed the moment it plays, before the retry timer has once
// seen the player playing: the player's own word that it played bounds the
// retry all the same. The bound: kSinkRetryTicks ticks of the retry timer
// after the loss, so fewer player starts than that; then the window is back
// to idle by itself and nothing starts the player again.
TEST_F(DisplayWindow, APhoneKilledAsSoonAsItPlaysIsGivenUpWithinTheBoundedRetry)
{
    const std::string phoneAddress = StartWorldWithPhoneOverTDLS();
    ASSERT_TRUE(LinkedToHome());
    w->rbPSink->Checked = true;
    w->GetUpdateDiscovery();
    w->TimerConnectRTSPServer->Interval = 500;
    // The retry timer first ticks once the phone is gone.
    w->TimerRTSPRetry->Interval = 3600 * 1000;
    PeerDevice phone(dir, "qnwfdsource", phoneAddress, {phoneAddress, "7236"});
    ASSERT_NO_FATAL_FAILURE(LinkToPhone(phone));
    ASSERT_TRUE(Pump([&] { return w->m_Sink.GetPlayerStateText() == "Playing" && w->BtnWDPPause->Enabled; }, 30s))
        << w->m_Sink.GetPlayerStateText() << "\n"
        << phone.Output() << testing::PrintToString(Calls("StreamDll_Session("));
    const size_t mark = Mark();
    phone.Signal(SIGKILL);
    ASSERT_TRUE(Pump([&] { return w->m_Sink.IsPlayerDown(); }));
    w->TimerRTSPRetry->Interval = 1000;

    ASSERT_TRUE(Pump([&] { return Idle() && Status() == TFormWiFiDisplay::kSourceGoneStatus; }, 60s)) << Status();
    EXPECT_LT(Calls("Play(", mark).size(), static_cast<size_t>(TFormWiFiDisplay::kSinkRetryTicks));
    EXPECT_FALSE(w->TimerRTSPRetry->Enabled);
    EXPECT_FALSE(w->m_Sink.I2CResponderRunning());
    EXPECT_TRUE(PortFree(SOCK_STREAM, address, 13050)) << "the I2C listener is closed";
    EXPECT_TRUE(w->m_Sink.IsPlayerDown());
    ExpectIdle(kPhoneMac);
    const size_t after = Calls("Play(", mark).size();
    Pump([] { return false; }, 2500ms); // past two ticks
    EXPECT_EQ(Calls("Play(", mark).size(), after) << "nothing starts the player again";
}

// A session in each role over TDLS: this computer the source of the
// television, or the sink of the phone.
struct SessionRole {
    const char *name;
    bool source;
};
QN_CASE_PRINTS_ITS_NAME(SessionRole)

class SessionEnds : public DisplayWindow, public ::testing::WithParamInterface<SessionRole> {
protected:
    void Play()
    {
        const std::string phoneAddress = StartWorldWithPhoneOverTDLS();
        if (GetParam().source)
            PlayAsSource(peer);
        else
            PlayAsSink(phoneAddress, peer);
    }

    std::string PeerMac() const { return GetParam().source ? kTvMac : kPhoneMac; }
    std::string PeerName() const { return GetParam().source ? "TV" : "Phone"; }

    // Idle, and the role's engine stopped with the ports it held: the
    // capture and its encoder with the server, or the player with its I2C
    // responder.
    bool EnginesStopped() const { return Idle() && w->m_Sink.IsPlayerDown() && !w->m_Sink.I2CResponderRunning(); }
    void ExpectPortsFree(size_t mark) const
    {
        if (GetParam().source) {
            EXPECT_FALSE(Calls("WFD_Capture(stopped)", mark).empty()) << "the capture pipeline was stopped";
            EXPECT_TRUE(PortFree(SOCK_DGRAM, address, WFD_SOURCE_RTP_PORT0));
            EXPECT_TRUE(PortFree(SOCK_STREAM, address, 7236));
        } else {
            EXPECT_TRUE(PortFree(SOCK_DGRAM, address, SINK_RTP_PORT0));
            EXPECT_TRUE(PortFree(SOCK_STREAM, address, 13050));
        }
    }

    std::unique_ptr<PeerDevice> peer;
};

// The user closed the window while the session played; then the adapter is
// unplugged. An adapter that is gone ends every session, shown or not: the
// engines stop and free their ports, the peer's session ends, and the window
// is idle when it is opened again after the replug. It lists the devices the
// driver lists and scans for those Wi-Fi Direct finds, without a Rescan, and
// a TDLS Connect works from its list.
TEST_P(SessionEnds, WhenTheAdapterIsUnpluggedBehindAClosedWindow)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    w->SysBtnCloseClick(nullptr);
    ASSERT_FALSE(w->Visible);
    const size_t mark = Mark();
    ASSERT_EQ(SimCtl({"unplug"}), 0);
    ASSERT_TRUE(Pump([&] { return EnginesStopped() && peer->Ended(); }, 30s)) << Status() << "\n" << peer->Output();
    EXPECT_EQ(peer->Exit(), 0) << "its session played and ended\n" << peer->Output();
    ExpectPortsFree(mark);

    ASSERT_EQ(SimCtl({"plug"}), 0);
    ASSERT_TRUE(LinkedToHome());
    direct.calls.clear();
    w->Show();
    EXPECT_NE(Status(), "Start Capture");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna's Phone|Source|" + std::string(kPhoneMac) + "|2",
                                                "Living Room TV|P-Sink|" + std::string(kTvMac) + "|2"}));
    EXPECT_EQ(direct.calls, std::vector<std::string>{"OnScan"});
    // Opened again, it scans no more.
    w->SysBtnCloseClick(nullptr);
    w->Show();
    EXPECT_EQ(direct.calls, std::vector<std::string>{"OnScan"});
    ExpectIdle(PeerMac());
    ASSERT_NO_FATAL_FAILURE(LinkOverTDLS(PeerMac()));
    EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_TDLS);
    w->BtnWDPTeardownClick(nullptr);
    EXPECT_TRUE(Pump([&] { return Idle(); }));
}

// The peer goes out of range while the session plays. It leaves the
// driver's table, and the session ends by itself as a teardown would, within
// the session's keep-alive time-out (the bound of the wait below; the
// driver's word comes long before): the engines stop and free their ports,
// the peer's session ends, and the status says the peer went away.
TEST_P(SessionEnds, WhenThePeerGoesOutOfRange)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const size_t mark = Mark();
    ASSERT_EQ(SimCtl({"wfd", "set", PeerName(), "Present=0"}), 0);
    const std::string gone =
        GetParam().source ? TFormWiFiDisplay::kSinkGoneStatus : TFormWiFiDisplay::kSourceGoneStatus;
    ASSERT_TRUE(
        Pump([&] { return EnginesStopped() && Status() == gone; }, std::chrono::seconds(WDPSource::kKeepaliveSeconds)))
        << Status();
    EXPECT_FALSE(Calls("wfd tdls " + PeerName() + " down", mark).empty());
    ExpectPortsFree(mark);
    ASSERT_TRUE(Pump([&] { return peer->Ended(); })) << peer->Output();
    EXPECT_EQ(peer->Exit(), 0) << peer->Output();
    for (const std::string &row : Rows())
        EXPECT_EQ(row.find(PeerMac()), std::string::npos) << row << ": out of range, not listed";
    EXPECT_TRUE(w->rbSource->Enabled && w->rbPSink->Enabled && w->rbSSink->Enabled);
    EXPECT_FALSE(w->BtnWDPPlay->Enabled || w->BtnWDPPause->Enabled || w->BtnWDPTeardown->Enabled);
}

// The process ends from inside a loop (the display's connection broke): the
// window is let go, the threads of its session are not. They end as the
// window's own end ends them: the engines stop and free their ports, and the
// peer's session ends.
TEST_P(SessionEnds, ItsThreadsEndWithoutTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const size_t mark = Mark();
    w->EndSessionThreads();
    EXPECT_TRUE(w->m_Sink.IsPlayerDown());
    EXPECT_FALSE(w->m_Sink.I2CResponderRunning());
    EXPECT_FALSE(w->m_Source.IsServerStarted());
    ExpectPortsFree(mark);
    ASSERT_TRUE(Pump([&] { return peer->Ended(); })) << peer->Output();
    EXPECT_EQ(peer->Exit(), 0) << peer->Output();
}

INSTANTIATE_TEST_SUITE_P(Roles, SessionEnds, ::testing::Values(SessionRole{"Source", true}, SessionRole{"Sink", false}),
                         testsupport::CaseName{});

using testsupport::OtherAccount;

// A connection from the television's address that leaves while its session
// is set up, then another local account's television from that address:
// the window says what happened each time and waits on, the other account
// gets not a byte, and the user's own television plays.
TEST_F(DisplayWindow, AnotherAccountsTelevisionIsRefusedAndTheUsersOwnPlays)
{
    if (const std::string why = OtherAccount::Unavailable(); !why.empty())
        GTEST_SKIP() << "no peer of another account: " << why;
    StartWorld();
    ASSERT_NO_FATAL_FAILURE(ServeTheTelevision());

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(7236);
    ::inet_pton(AF_INET, address.c_str(), &server.sin_addr);
    sockaddr_in tv = server;
    tv.sin_port = 0;
    const int leaving = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(leaving, reinterpret_cast<const sockaddr *>(&tv), sizeof tv), 0);
    ASSERT_EQ(::connect(leaving, reinterpret_cast<const sockaddr *>(&server), sizeof server), 0);
    ASSERT_TRUE(Pump([&] { return Status() == "Receive WPD Connect"; })) << Status();
    ::close(leaving);
    ASSERT_TRUE(Pump([&] { return Status() == TFormWiFiDisplay::kSinkLeftStatus; })) << Status();

    const size_t mark = Mark();
    OtherAccount television({OtherAccount::Role::Connect, address, 0, address, 7236, ""});
    ASSERT_TRUE(television.Ready()) << television.Failure();
    EXPECT_TRUE(Pump([&] { return Status() == "Refused " + address + ": Another Account's"; })) << Status();
    ASSERT_TRUE(Pump([&] { return television.Ended(); })) << "the other account's connection stays open";
    const OtherAccount::Seen seen = television.Finish(0ms);
    EXPECT_TRUE(seen.closedByPeer);
    EXPECT_EQ(seen.received, "") << "a byte of the session reached the other account";
    EXPECT_FALSE(Calls("QNWDP_Session(\"" + address + "\", \"refused ", mark).empty());
    EXPECT_TRUE(Calls("QNWDP_StartSessionSetup(", mark).empty()) << "a session set up for the other account";

    PeerDevice own(dir, "qnwfdsink", address, {address, "7236"});
    EXPECT_TRUE(Pump([&] { return Status() == "Start Capture" && own.Said("qnwfdsink: Playing"); }, 30s))
        << Status() << "\n"
        << own.Output();

    // Another account's device from another address beside the session that
    // plays: refused and said, and the status goes on saying what the
    // session does.
    const std::string elsewhere = testsupport::OwnLoopbackAddress();
    OtherAccount again({OtherAccount::Role::Connect, elsewhere, 0, address, 7236, ""});
    ASSERT_TRUE(again.Ready()) << again.Failure();
    ASSERT_TRUE(Pump([&] { return again.Ended(); })) << "the other account's connection stays open";
    EXPECT_EQ(again.Finish(0ms).received, "");
    EXPECT_TRUE(Pump([&] { return !Calls("QNWDP_Session(\"" + elsewhere + "\", \"refused ").empty(); }));
    EXPECT_EQ(Status(), "Start Capture");
    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return own.Ended(); }, 30s));
    EXPECT_EQ(own.Exit(), 0) << own.Output();
}

// Another local account's phone listens where this sink looks for the
// phone, and speaks first: the sink answers nothing, tries for a while, and
// gives the session up saying why; Connect then plays the user's own phone.
TEST_F(DisplayWindow, AnotherAccountsPhoneIsRefusedAndTheUsersOwnPlays)
{
    if (const std::string why = OtherAccount::Unavailable(); !why.empty())
        GTEST_SKIP() << "no peer of another account: " << why;
    const std::string phoneAddress = StartWorldWithPhoneOverTDLS();
    ASSERT_TRUE(LinkedToHome());
    w->rbPSink->Checked = true;
    w->GetUpdateDiscovery();
    w->TimerConnectRTSPServer->Interval = 500;
    w->TimerRTSPRetry->Interval = 1000;
    {
        OtherAccount phone({OtherAccount::Role::Listen, phoneAddress, 7236, "", 0,
                            "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nRequire: org.wfa.wfd1.0\r\n\r\n"});
        ASSERT_TRUE(phone.Ready()) << phone.Failure();
        ASSERT_NO_FATAL_FAILURE(LinkOverTDLS(kPhoneMac));
        const std::string refused = "Refused " + phoneAddress + ": Another Account's";
        EXPECT_TRUE(Pump([&] { return Idle() && Status() == refused; }, 60s)) << Status();
        const OtherAccount::Seen seen = phone.Finish(0ms);
        EXPECT_TRUE(seen.connected);
        EXPECT_EQ(seen.received, "") << "a byte of the session reached the other account";
    }
    ExpectIdle(kPhoneMac);

    std::unique_ptr<PeerDevice> own;
    ASSERT_NO_FATAL_FAILURE(PlayAsSink(phoneAddress, own));
    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return own->Ended(); }, 30s));
    EXPECT_EQ(own->Exit(), 0) << own->Output();
}

// Another local account holds this computer's media port and its back
// channel's port before the session. The media port is named to the
// television in the answer to SETUP: the session takes a free one, and the
// television plays the picture. The back channel's port is fixed: the window
// says it is held and by whose socket, and the session plays without it.
TEST_F(DisplayWindow, PortsAnotherAccountTookFirstAreSaidOrLeftForFreeOnes)
{
    if (const std::string why = OtherAccount::Unavailable(); !why.empty())
        GTEST_SKIP() << "no peer of another account: " << why;
    StartWorld();
    OtherAccount media({OtherAccount::Role::Receive, address, WFD_SOURCE_RTP_PORT0, "", 0, ""});
    ASSERT_TRUE(media.Ready()) << media.Failure();
    OtherAccount input({OtherAccount::Role::Hold, address, WDPSource::kUIBCPort, "", 0, ""});
    ASSERT_TRUE(input.Ready()) << input.Failure();
    std::unique_ptr<PeerDevice> television;
    ASSERT_NO_FATAL_FAILURE(PlayAsSource(television));
    EXPECT_TRUE(Pump([&] { return television->JournalCount("StreamDll_Frame(3,") > 0; }, 30s))
        << "the picture does not reach the television\n"
        << television->Output();
    const std::string held = "TCP port 10600 of " + address + " is held by another account (uid 65534)";
    ASSERT_TRUE(Pump([&] { return !boxes.empty(); })) << "the window does not say the port is held";
    std::string said = TFormWiFiDisplay::kBackChannelTakenMessage;
    said.replace(said.find("%s"), 2, held);
    EXPECT_EQ(boxes, std::vector<std::string>{said});
    EXPECT_EQ(media.Finish(0ms).datagrams, 0) << "the picture reached the other account";
    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return television->Ended(); }, 30s));
    EXPECT_EQ(television->Exit(), 0) << television->Output();
}

// The sink's player was refused another account's phone and tries again;
// the user's own phone then plays. The status says it plays, not the
// refusal before it.
TEST_F(DisplayWindow, ASinkThatPlaysAfterARefusedSourceSaysItPlays)
{
    if (const std::string why = OtherAccount::Unavailable(); !why.empty())
        GTEST_SKIP() << "no peer of another account: " << why;
    const std::string phoneAddress = StartWorldWithPhoneOverTDLS();
    ASSERT_TRUE(LinkedToHome());
    w->rbPSink->Checked = true;
    w->GetUpdateDiscovery();
    w->TimerConnectRTSPServer->Interval = 500;
    w->TimerRTSPRetry->Interval = 1000;
    const std::string refused = "Refused " + phoneAddress + ": Another Account's";
    {
        OtherAccount phone({OtherAccount::Role::Listen, phoneAddress, 7236, "", 0,
                            "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nRequire: org.wfa.wfd1.0\r\n\r\n"});
        ASSERT_TRUE(phone.Ready()) << phone.Failure();
        ASSERT_NO_FATAL_FAILURE(LinkOverTDLS(kPhoneMac));
        ASSERT_TRUE(Pump([&] { return Status() == refused; }, 60s)) << Status();
        // The ticks of the retry timer, not the waits between them, count:
        // the user's phone comes within a few.
        w->TimerRTSPRetry->Interval = 5000;
        phone.Finish(0ms);
    }
    PeerDevice own(dir, "qnwfdsource", phoneAddress, {phoneAddress, "7236"});
    ASSERT_TRUE(Pump([&] { return own.Said("qnwfdsource: Listening"); }, 60s)) << own.Output();
    ASSERT_TRUE(Pump([&] { return w->BtnWDPPause->Enabled; }, 60s)) << Status() << "\n" << own.Output();
    EXPECT_NE(Status(), refused);
    EXPECT_EQ(Status(), "Playing");
    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return own.Ended(); }, 30s));
    EXPECT_EQ(own.Exit(), 0) << own.Output();
}

// The user's phone plays to this sink for a minute of the window's own
// time: the retry timer's eight-second ticks, the phone's keep-alives and
// their answers, the picture's frames. The status says "Playing" whenever it
// is read, with the session set up at once or after another account's phone
// was refused first.
struct SinkPlayCase {
    const char *name;
    bool refusedFirst;
};
QN_CASE_PRINTS_ITS_NAME(SinkPlayCase)

class SinkPlaysOn : public DisplayWindow, public ::testing::WithParamInterface<SinkPlayCase> {};

TEST_P(SinkPlaysOn, AndItsStatusSaysPlayingThroughout)
{
    const bool refusedFirst = GetParam().refusedFirst;
    if (const std::string why = OtherAccount::Unavailable(); refusedFirst && !why.empty())
        GTEST_SKIP() << "no peer of another account: " << why;
    const std::string phoneAddress = StartWorldWithPhoneOverTDLS();
    ASSERT_TRUE(LinkedToHome());
    w->rbPSink->Checked = true;
    w->GetUpdateDiscovery();
    w->TimerConnectRTSPServer->Interval = 500;
    w->TimerRTSPRetry->Interval = 1000;
    // Keep-alives far more often than a phone's thirty seconds: several
    // within the minute below.
    const std::vector<std::string> phoneArgs = {phoneAddress, "7236", "--keep-alive-ms", "300"};
    std::unique_ptr<PeerDevice> own;
    if (refusedFirst) {
        OtherAccount phone({OtherAccount::Role::Listen, phoneAddress, 7236, "", 0,
                            "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nRequire: org.wfa.wfd1.0\r\n\r\n"});
        ASSERT_TRUE(phone.Ready()) << phone.Failure();
        ASSERT_NO_FATAL_FAILURE(LinkOverTDLS(kPhoneMac));
        const std::string refused = "Refused " + phoneAddress + ": Another Account's";
        ASSERT_TRUE(Pump([&] { return Status() == refused; }, 60s)) << Status();
        // The user's phone comes within the retry timer's few ticks.
        w->TimerRTSPRetry->Interval = 5000;
        phone.Finish(0ms);
        own = std::make_unique<PeerDevice>(dir, "qnwfdsource", phoneAddress, phoneArgs);
        ASSERT_TRUE(Pump([&] { return own->Said("qnwfdsource: Listening"); }, 60s)) << own->Output();
    } else {
        own = std::make_unique<PeerDevice>(dir, "qnwfdsource", phoneAddress, phoneArgs);
        ASSERT_NO_FATAL_FAILURE(LinkToPhone(*own));
    }
    ASSERT_TRUE(Pump([&] { return w->m_Sink.GetPlayerStateText() == "Playing" && w->BtnWDPPause->Enabled; }, 60s))
        << Status() << "\n"
        << own->Output();

    // Every tick of the retry timer, counted with what the status says after it.
    int ticks = 0;
    std::vector<std::string> notPlaying;
    const TNotifyEvent tick = w->TimerRTSPRetry->OnTimer;
    w->TimerRTSPRetry->OnTimer = [&](TObject *sender) {
        tick(sender);
        ++ticks;
        if (Status() != "Playing")
            notPlaying.push_back("after tick " + std::to_string(ticks) + ": " + Status());
    };
    w->TimerRTSPRetry->Interval = 100;
    constexpr int kMinuteOfTicks = 60000 / 8000 + 1;
    const size_t keepAlives = own->JournalCount("QNWDP_Callback(49,");
    const size_t frames = Calls("StreamDll_Frame(").size();
    const bool minute = Pump(
        [&] {
            if (Status() != "Playing" && (notPlaying.empty() || notPlaying.back() != "read: " + Status()))
                notPlaying.push_back("read: " + Status());
            return ticks >= kMinuteOfTicks && own->JournalCount("QNWDP_Callback(49,") >= keepAlives + 2 &&
                   Calls("StreamDll_Frame(").size() >= frames + 2;
        },
        60s);
    w->TimerRTSPRetry->OnTimer = tick;
    EXPECT_TRUE(minute) << ticks << " ticks of the retry timer, "
                        << own->JournalCount("QNWDP_Callback(49,") - keepAlives << " keep-alives answered, "
                        << Calls("StreamDll_Frame(").size() - frames << " more frames journaled";
    EXPECT_TRUE(notPlaying.empty()) << testing::PrintToString(notPlaying);
    EXPECT_EQ(w->m_Sink.GetPlayerStateText(), "Playing");
    EXPECT_EQ(w->m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_TDLS);

    w->BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return own->Ended(); }, 30s));
    EXPECT_EQ(own->Exit(), 0) << own->Output();
}

INSTANTIATE_TEST_SUITE_P(Sessions, SinkPlaysOn,
                         ::testing::Values(SinkPlayCase{"WithTheUsersOwnPhone", false},
                                           SinkPlayCase{"AfterAnotherAccountsPhoneWasRefused", true}),
                         testsupport::CaseName{});

} // namespace
