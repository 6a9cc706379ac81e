// Wi-Fi Display sessions over a Wi-Fi Direct link, through the program's
// own windows: the display device is chosen in the Wi-Fi Display window,
// the Wi-Fi Direct window connects it (its wizard answered with push
// button), and the session runs with the peer a simulated device of its own
// process. The peer's group-owner intent decides whether this computer owns
// the group or joins the peer's, which decides how a sink finds the source:
// the owner asks its DHCP server, a client its neighbour table.
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WiFiDisplayForm.h"
#include "shell/MainForm.h"
#include "sim/world/World.h"
#include "tests/direct/WizardAnswer.h"
#include "tests/display/WindowSupport.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/Loopback.h"
#include "tests/support/NamedCases.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScenarioBuilder.h"
#include "ui/MessageBoxDialog.h"
#include "ui/PeerWindows.h"
#include "ui/ResourceForm.h"

#include "core/QnwlLib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char *kPeerMac = "02:0C:43:71:00:21";

struct LinkCase {
    std::string name;
    bool weAreSource;
    int peerIntent; // ours is 7
    ULONG ourRule;
    std::string peerHost; // the peer's address in the group network
};
QN_CASE_PRINTS_ITS_NAME(LinkCase)

class DirectLinkTest : public shelltest::ProgramTest {
protected:
    // `world` adds keys to the scenario's [World].
    void StartWorld(const LinkCase &c, const std::string &world = "")
    {
        network = testsupport::OwnLoopbackNetwork();
        address = network + ".200";
        peerAddress = network + "." + c.peerHost;
        const std::string peerRole = c.weAreSource ? "P-Sink" : "Source";
        const std::string rest = "[WiFiDisplay]\nAddress=" + address + "\n[P2P]\nIntent=7\nSubnet=" + network +
                                 "\n[P2P.Peer]\nName=Peer Display\nMAC=" + kPeerMac +
                                 "\nType=7-0050F204-1\nConfigMethods=PBC\nIntent=" + std::to_string(c.peerIntent) +
                                 "\n[WFD.Peer]\nPeer=Peer\nMAC=" + kPeerMac + "\nRole=" + peerRole + "\n";
        Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n" + world,
                                      "DiscoverMs=20\nGroupMs=20\nWpsStepMs=5\nWpsHoldMs=50\n", "", rest));
        ASSERT_NE(FormWiFiDirect, nullptr);
        ASSERT_NE(FormWiFiDisplay, nullptr);
        Watch(10ms, [this] {
            if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
                boxes.push_back(FormMessageBox->m_strMessage);
                FormMessageBox->ModalResult = mrOk;
            }
        });
    }

    void AnswerWizard(int action, std::function<void(TFormWiFiDirectSetting &)> answer)
    {
        directtest::AnswerWizard([this](auto interval, auto tick) { Watch(interval, std::move(tick)); }, action,
                                 std::move(answer));
    }

    TListItem *DisplayRow(const std::string &mac)
    {
        TFormWiFiDisplay *w = FormWiFiDisplay;
        for (int i = 0; i < w->lvWDPList->Items->Count; ++i)
            if (w->lvWDPList->Items->Item[i]->SubItems->Strings[2] == mac)
                return w->lvWDPList->Items->Item[i];
        return nullptr;
    }

    std::string Status() const { return std::string(FormWiFiDisplay->labStatus->Caption); }

    // Wi-Fi Direct switched on, this computer's role chosen, and the peer
    // found: its row named once the discovery record that found it is read.
    void SwitchOnAndFindThePeer(const LinkCase &c)
    {
        TFormWiFiDisplay &w = *FormWiFiDisplay;
        AnswerWizard(ACTION_ENABLE, [](TFormWiFiDirectSetting &wizard) { wizard.BtnWiFiDirectNextClick(nullptr); });
        FormWiFiDirect->ImgWiFiDirectOffDblClick(nullptr);
        ASSERT_TRUE(Pump([&] { return FormWiFiDirect->m_bEnableWiFiDirect != 0; }));
        (c.weAreSource ? w.rbSource : w.rbPSink)->Checked = true;
        // The sink's timers look often here; what counts is what they find.
        w.TimerConnectRTSPServer->Interval = 500;
        w.TimerRTSPRetry->Interval = 1000;
        FormWiFiDirect->OnScan(nullptr);
        ASSERT_TRUE(Pump([&] {
            TListItem *row = DisplayRow(kPeerMac);
            return row && std::string(row->SubItems->Strings[0]) == "Peer Display";
        }));
    }

    // Connect on the peer's row of the display window's menu, the Wi-Fi
    // Direct wizard answered with push button.
    void PressConnect()
    {
        TFormWiFiDisplay &w = *FormWiFiDisplay;
        w.lvWDPList->Selected = DisplayRow(kPeerMac);
        w.OnSortPopupMenu(nullptr);
        ASSERT_TRUE(w.ID_TRAY_CONNECT->Visible);
        AnswerWizard(ACTION_CONNECT, [](TFormWiFiDirectSetting &wizard) {
            wizard.FrameWiFiDirectSettingWPS->rBtnPBC->Checked = true;
            wizard.BtnWiFiDirectNextClick(nullptr);
        });
        w.OnSortDeviceConnect(nullptr);
    }

    // The same, and the link is recorded.
    void ConnectFromTheList()
    {
        TFormWiFiDisplay &w = *FormWiFiDisplay;
        ASSERT_NO_FATAL_FAILURE(PressConnect());
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        ASSERT_TRUE(Pump([&] { return w.m_iNowConnectType == IWiFiDisplayWindow::CONNECT_TYPE_P2P; }, 20s));
    }

    // The session played with the peer's device, whose side runs already
    // when this computer is the sink.
    void Play(const LinkCase &c)
    {
        TFormWiFiDisplay &w = *FormWiFiDisplay;
        if (c.weAreSource) {
            ASSERT_TRUE(Pump([&] { return w.m_Source.IsServerStarted(); }));
            RunPeer({(fs::path(QN_BIN_DIR) / "qnwfdsink").string(), address, "7236", "--seconds", "80"});
            ASSERT_TRUE(Pump([&] { return Status() == "Start Capture"; }, 30s)) << Status();
        } else {
            ASSERT_TRUE(Pump([&] { return w.m_Sink.GetPlayerStateText() == "Playing"; }, 30s))
                << w.m_Sink.GetPlayerStateText() << "\n"
                << peerOutput;
            EXPECT_EQ(w.m_strWDPConnectedIP, peerAddress);
            EXPECT_EQ(w.m_iWDPConnectedPort, 7236);
            // The retry timer's tick finds the player playing, and the
            // status goes on saying so.
            EXPECT_TRUE(Pump([&] { return w.TimerRTSPRetry->Enabled && !w.m_bSinkRetryShown; }, 20s)) << Status();
            EXPECT_EQ(Status(), "Playing");
        }
        EXPECT_TRUE(w.BtnWDPPause->Enabled);
    }

    // The peer device's own process, with a scenario of its own that gives
    // it its group address.
    void RunPeer(const std::vector<std::string> &argv)
    {
        const fs::path scenario = dir / "peer.ini";
        std::ofstream(scenario) << "[WiFiDisplay]\nAddress=" << peerAddress << "\n";
        peer = std::thread([this, argv, scenario] {
            testsupport::RunOptions options;
            options.timeout = 90s;
            options.output = &peerOutput;
            options.environment = {"QNSIM_SCENARIO=" + scenario.string(),
                                   "QNSIM_JOURNAL=" + (dir / "peer-journal.txt").string()};
            peerExit = testsupport::RunProgram(argv, options);
        });
    }

    // The peer device's journal: what its player or source did.
    std::string PeerJournal() const
    {
        std::ifstream in(dir / "peer-journal.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void TearDown() override
    {
        if (peer.joinable())
            peer.join();
        ProgramTest::TearDown();
    }

    std::string network, address, peerAddress;
    std::vector<std::string> boxes;
    std::thread peer;
    std::atomic<int> peerExit{-2};
    std::string peerOutput;
};

class DirectLink : public DirectLinkTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(DirectLink, ADisplayDeviceConnectsThroughTheWiFiDirectWindowAndItsSessionPlaysPausesAndStops)
{
    const LinkCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWorld(c));
    TFormWiFiDirect &direct = *FormWiFiDirect;
    TFormWiFiDisplay &w = *FormWiFiDisplay;

    ASSERT_NO_FATAL_FAILURE(SwitchOnAndFindThePeer(c));
    EXPECT_EQ(std::string(DisplayRow(kPeerMac)->SubItems->Strings[1]), c.weAreSource ? "P-Sink" : "Source");

    // The sink's side of the peer waits for the source before the link.
    if (!c.weAreSource)
        RunPeer({(fs::path(QN_BIN_DIR) / "qnwfdsource").string(), peerAddress, "7236", "--seconds", "80"});

    ASSERT_NO_FATAL_FAILURE(ConnectFromTheList());
    EXPECT_EQ(direct.m_ulMyRule, c.ourRule);
    EXPECT_EQ(w.m_strWDPConnectedMac, kPeerMac);
    EXPECT_EQ(DisplayRow(kPeerMac)->ImageIndex, 0) << "the connected device's picture";
    EXPECT_FALSE(w.rbSource->Enabled);

    ASSERT_NO_FATAL_FAILURE(Play(c));
    if (c.weAreSource) {
        w.BtnWDPPauseClick(nullptr);
        EXPECT_TRUE(Pump([&] { return Status() == "Stop Capture Screen"; }, 20s)) << Status();
        w.BtnWDPPlayClick(nullptr);
        EXPECT_TRUE(Pump([&] { return Status() == "Start Capture"; }, 20s)) << Status();
    } else {
        w.BtnWDPPauseClick(nullptr);
        EXPECT_TRUE(Pump([&] { return w.m_Sink.GetPlayerStateText() == "Paused"; }, 20s));
        w.BtnWDPPlayClick(nullptr);
        EXPECT_TRUE(Pump([&] { return w.m_Sink.GetPlayerStateText() == "Playing"; }, 20s));
    }
    EXPECT_FALSE(Calls("wfd session ").empty()) << "the session id reached the driver";

    w.BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return peerExit != -2; }, 30s)) << peerOutput;
    peer.join();
    EXPECT_EQ(peerExit, 0) << peerOutput;
    if (c.weAreSource) {
        EXPECT_FALSE(w.m_Source.IsServerStarted());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DirectLink,
                         ::testing::Values(LinkCase{"SourceOwningTheGroup", true, 3, WIFI_DIRECT_IS_GO, "10"},
                                           LinkCase{"SourceInThePeersGroup", true, 12, WIFI_DIRECT_IS_CLIENT, "1"},
                                           LinkCase{"SinkOwningTheGroup", false, 3, WIFI_DIRECT_IS_GO, "10"},
                                           LinkCase{"SinkInThePeersGroup", false, 12, WIFI_DIRECT_IS_CLIENT, "1"}),
                         testsupport::CaseName{});

// Connect with the keys alone: the list reached with Tab, the peer's row
// with the arrows, its menu opened at that row with the Menu key or Shift+F10
// (Connect among its items), Connect chosen there, and the Wi-Fi Direct
// wizard answered with the keys too: the link comes up.
TEST_F(DirectLinkTest, ADisplayDeviceIsConnectedWithTheKeysAlone)
{
    const LinkCase c{"SourceOwningTheGroup", true, 3, WIFI_DIRECT_IS_GO, "10"};
    ASSERT_NO_FATAL_FAILURE(StartWorld(c));
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndFindThePeer(c));
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    w.Show();
    ASSERT_TRUE(Activate(&w)) << "the window the keys go to";
    for (size_t press = 0; press <= w.TabStops().size() && w.FocusedControl() != w.lvWDPList; ++press)
        shelltest::PressKey(&w, Qt::Key_Tab);
    ASSERT_EQ(w.FocusedControl(), w.lvWDPList) << "Tab reaches the list";
    TListItem *peer = DisplayRow(kPeerMac);
    ASSERT_NE(peer, nullptr);
    for (int press = 0; press <= w.lvWDPList->Items->Count && w.lvWDPList->ItemFocused != peer; ++press)
        shelltest::PressKey(&w, Qt::Key_Down);
    if (w.lvWDPList->Selected != peer)
        shelltest::PressKey(&w, Qt::Key_Space);
    ASSERT_EQ(w.lvWDPList->Selected, peer) << "the arrows, and Space, reach the peer's row";

    shelltest::PressKey(&w, Qt::Key_Menu);
    shelltest::PressKey(&w, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(dialogs.menus.size(), 2u);
    const TRect row = w.lvWDPList->ItemRect(peer);
    const TPoint rowAt = w.lvWDPList->ClientToScreen(TPoint{row.Left, row.Top});
    for (const shelltest::RecordedDialogs::OpenedMenu &menu : dialogs.menus) {
        EXPECT_EQ(menu.name, "SortByPopupMenu");
        EXPECT_EQ(menu.from, w.lvWDPList);
        EXPECT_EQ(std::count(menu.shown.begin(), menu.shown.end(), UIStr(STR_BtnHintConnect)), 1);
        EXPECT_TRUE(menu.at.X >= rowAt.X && menu.at.X < rowAt.X + row.Width() && menu.at.Y >= rowAt.Y &&
                    menu.at.Y < rowAt.Y + row.Height())
            << "opens at " << menu.at.X << "," << menu.at.Y << ", not at the peer's row";
    }

    AnswerWizard(ACTION_CONNECT, [](TFormWiFiDirectSetting &wizard) {
        directtest::ChooseByKeys(&wizard, wizard.FrameWiFiDirectSettingWPS->rBtnPBC);
        EXPECT_TRUE(wizard.FrameWiFiDirectSettingWPS->rBtnPBC->Checked);
        shelltest::PressKey(&wizard, Qt::Key_Return);
    });
    dialogs.choose = UIStr(STR_BtnHintConnect);
    shelltest::PressKey(&w, Qt::Key_Menu);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(Pump([&] { return w.m_iNowConnectType == IWiFiDisplayWindow::CONNECT_TYPE_P2P; }, 20s));
}

// A driver whose Wi-Fi Display stays off (it was stored off and cannot be
// written): Connect over Wi-Fi Direct makes the link, but no session may run
// over it. The group formed for it goes again, nothing looks for a source,
// the window stays idle, and the user is told why.
TEST_F(DirectLinkTest, AGroupFormedForASessionThatCannotRunGoesAgainAndTheUserIsTold)
{
    const LinkCase c{"SinkInThePeersGroup", false, 12, WIFI_DIRECT_IS_CLIENT, "1"};
    WDP_CONFIG off{};
    off.DevInfo = static_cast<USHORT>(QnSetBits(0, WDP_DEVINFO_SessionAvailable, 1));
    off.ControlPort = 7236;
    sim::Store::SetBlob("WDPConfig", &off, sizeof off);
    ASSERT_NO_FATAL_FAILURE(StartWorld(c, "Omit=QNWL_WriteAndSetWDPConfig\n"));
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndFindThePeer(c));

    const size_t mark = Mark();
    ASSERT_NO_FATAL_FAILURE(PressConnect());
    ASSERT_TRUE(Pump([&] { return !boxes.empty(); }));
    EXPECT_FALSE(Calls("QNWL_QueryWifiDirectStatus event 22", mark).empty()) << "the link came up";
    EXPECT_FALSE(Calls("QNWL_SetWifiDirectWpseConfig({mode=6,", mark).empty()) << "the group is left";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], TFormWiFiDisplay::kDisplayOffMessage);
    EXPECT_EQ(w.m_iNowConnectType, IWiFiDisplayWindow::NOT_CONNECT);
    EXPECT_FALSE(w.TimerConnectRTSPServer->Enabled);
    EXPECT_FALSE(w.BtnWDPTeardown->Enabled);
    EXPECT_TRUE(w.rbPSink->Enabled);
    EXPECT_EQ(DisplayRow(kPeerMac)->ImageIndex, 2) << "no peer is marked connected";
    EXPECT_TRUE(Pump([] { return FormWiFiDirect->m_nNumOfMyGroup <= 1; })) << "the group ended";
}

} // namespace

namespace {

// The session's group goes under it: the peer's user leaves the group (an
// owner that leaves ends it; a member that leaves ends a group formed for
// it), or the user here switches Wi-Fi Direct off. Either ends the session
// in the time the driver's events take, as a teardown would leave it: the
// engine stopped, the window idle, the peer's own session over. A peer that
// left is found again: Connect on its row makes the link anew. So it does
// after Wi-Fi Direct is switched off and on again, and a session starts.
struct GroupEndCase {
    std::string name;
    LinkCase link;
    bool switchOff; // else the peer's user leaves the group
};
QN_CASE_PRINTS_ITS_NAME(GroupEndCase)

class GroupEnds : public DirectLinkTest, public ::testing::WithParamInterface<GroupEndCase> {};

TEST_P(GroupEnds, TheSessionOverItEndsInBothRoles)
{
    const LinkCase &c = GetParam().link;
    ASSERT_NO_FATAL_FAILURE(StartWorld(c));
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndFindThePeer(c));
    if (!c.weAreSource)
        RunPeer({(fs::path(QN_BIN_DIR) / "qnwfdsource").string(), peerAddress, "7236", "--seconds", "80"});
    ASSERT_NO_FATAL_FAILURE(ConnectFromTheList());
    ASSERT_NO_FATAL_FAILURE(Play(c));

    // The television's player plays (what it shows is its own business).
    if (c.weAreSource) {
        ASSERT_TRUE(Pump([&] { return PeerJournal().find("StreamDll_State(3)") != std::string::npos; }));
    }

    const size_t mark = Mark();
    if (GetParam().switchOff)
        FormWiFiDirect->ImgWiFiDirectOnDblClick(nullptr);
    else
        ASSERT_EQ(SimCtl({"p2p", "leave", "Peer"}), 0);
    ASSERT_TRUE(Pump([&] {
        return w.m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT && !w.m_Source.IsServerStarted() &&
               w.m_Sink.IsPlayerDown() && !w.TimerRTSPRetry->Enabled && !w.BtnWDPTeardown->Enabled;
    })) << Status();
    // The peer's session ended on its own, not at its time-out.
    ASSERT_TRUE(Pump([&] { return peerExit != -2; }, 30s)) << peerOutput;
    peer.join();
    if (c.weAreSource) {
        const std::string journal = PeerJournal();
        EXPECT_GE(peerExit, 0) << peerOutput;
        EXPECT_LT(journal.find("StreamDll_State(3)"), journal.rfind("StreamDll_State(6)")) << "played, then ended";
    } else {
        EXPECT_EQ(peerExit, 0) << "played, then ended\n" << peerOutput;
    }
    if (c.weAreSource) {
        EXPECT_FALSE(Calls("WFD_Capture(stopped)", mark).empty()) << "the capture pipeline was stopped";
    }
    EXPECT_TRUE(w.rbSource->Enabled && w.rbPSink->Enabled && w.rbSSink->Enabled);
    EXPECT_FALSE(w.BtnWDPPlay->Enabled || w.BtnWDPPause->Enabled);

    if (GetParam().switchOff) {
        EXPECT_FALSE(FormWiFiDirect->m_bEnableWiFiDirect);
        // Switched on again from its window, which writes Wi-Fi Display back
        // off, as the switch-off left it; the role stays chosen. Connect on
        // the peer's row, kept in the list, starts a session all the same,
        // in the chosen role, once the Wi-Fi Direct window has read that the
        // peer is in no group any more.
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(SwitchOnAndFindThePeer(c));
        ASSERT_TRUE(Pump([] {
            for (const _WIFI_DIRECT_TOPOPOGY &t : FormWiFiDirect->m_vecTopology)
                if (WiFiDirectMacText(t.chMacAddr) == "02-0C-43-71-00-21")
                    return !t.bConnectToMe;
            return false;
        }));
        const size_t before = Mark();
        ASSERT_NO_FATAL_FAILURE(ConnectFromTheList());
        EXPECT_FALSE(Calls("QNWL_WriteAndSetWDPConfig(1, ", before).empty()) << "Wi-Fi Display on again";
        EXPECT_EQ(w.m_strWDPConnectedMac, kPeerMac);
        EXPECT_EQ(w.Role(), c.weAreSource ? ROLE_SOURCE : ROLE_PRIMARY_SINK);
        if (c.weAreSource) {
            // The last session's status and journal go first.
            ASSERT_TRUE(Pump([&] { return Status() == "Start RTSP Server"; })) << Status();
            fs::remove(dir / "peer-journal.txt");
            peerExit = -2;
            peerOutput.clear();
            ASSERT_NO_FATAL_FAILURE(Play(c));
            ASSERT_TRUE(Pump([&] { return PeerJournal().find("StreamDll_State(3)") != std::string::npos; }));
        } else {
            // Playing was shown above; a sink's session takes the time of the
            // Wi-Fi Direct progress box, so here it only starts looking.
            EXPECT_TRUE(w.TimerConnectRTSPServer->Enabled) << "the sink looks for the source";
        }
        w.BtnWDPTeardownClick(nullptr);
        EXPECT_TRUE(Pump([&] { return w.m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT; }));
        if (c.weAreSource) {
            ASSERT_TRUE(Pump([&] { return peerExit != -2; }, 30s)) << peerOutput;
            peer.join();
            EXPECT_EQ(peerExit, 0) << "played, then ended\n" << peerOutput;
        }
        return;
    }
    // Once the group's end has been read through, Connect on the peer's row
    // finds it: the link is made again.
    ASSERT_TRUE(Pump([&] { return FormWiFiDirect->m_WiFiDirectQnstatus != static_cast<int>(QnStatus_Connected); }));
    ASSERT_NE(DisplayRow(kPeerMac), nullptr);
    ASSERT_NO_FATAL_FAILURE(ConnectFromTheList());
    EXPECT_EQ(w.m_strWDPConnectedMac, kPeerMac);
    w.BtnWDPTeardownClick(nullptr);
    EXPECT_TRUE(
        Pump([&] { return w.m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT && !w.m_Source.IsServerStarted(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GroupEnds,
    ::testing::Values(
        GroupEndCase{"SourcesSinkLeavesOurGroup", {"SourceOwningTheGroup", true, 3, WIFI_DIRECT_IS_GO, "10"}, false},
        GroupEndCase{
            "SinksSourceLeavesItsGroup", {"SinkInThePeersGroup", false, 12, WIFI_DIRECT_IS_CLIENT, "1"}, false},
        GroupEndCase{
            "SourceSwitchesWiFiDirectOff", {"SourceInThePeersGroup", true, 12, WIFI_DIRECT_IS_CLIENT, "1"}, true},
        GroupEndCase{"SinkSwitchesWiFiDirectOff", {"SinkOwningTheGroup", false, 3, WIFI_DIRECT_IS_GO, "10"}, true}),
    testsupport::CaseName{});

} // namespace

namespace {

using displaytest::PeerDevice;
using displaytest::PortFree;

// The television ends the session with its own teardown: the session is
// over, the Wi-Fi Direct group stays. Connect on its row then starts a new
// session in that group, whichever of the two owns it, and the window says
// what runs: the server's status and port, the session's buttons.
class SessionInGroup : public DirectLinkTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    std::unique_ptr<PeerDevice> PlayToTheTelevision()
    {
        auto television =
            std::make_unique<PeerDevice>(dir, "qnwfdsink", peerAddress, std::vector<std::string>{address, "7236"});
        EXPECT_TRUE(Pump([&] { return Status() == "Start Capture" && television->Said("qnwfdsink: Playing"); }, 30s))
            << Status() << "\n"
            << television->Output();
        return television;
    }
};

TEST_P(SessionInGroup, AfterTheTelevisionsOwnTeardownConnectPlaysAgainInTheGroupThatStays)
{
    const LinkCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWorld(c));
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndFindThePeer(c));
    ASSERT_NO_FATAL_FAILURE(ConnectFromTheList());
    ASSERT_TRUE(Pump([&] { return w.m_Source.IsServerStarted(); }));
    std::unique_ptr<PeerDevice> television = PlayToTheTelevision();
    ASSERT_FALSE(HasFailure());

    television->Signal(SIGTERM);
    ASSERT_TRUE(Pump([&] { return television->Ended(); }));
    EXPECT_EQ(television->Exit(), 0) << television->Output();
    ASSERT_TRUE(Pump([&] {
        return w.m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT && !w.m_Source.IsServerStarted();
    })) << Status();
    EXPECT_EQ(Status(), "Stop RTSP Server");
    EXPECT_TRUE(PortFree(SOCK_STREAM, address, 7236));
    EXPECT_FALSE(w.BtnWDPTeardown->Enabled);
    EXPECT_EQ(FormWiFiDirect->m_nNumOfMyGroup, 2) << "the group stays";
    EXPECT_EQ(FormWiFiDirect->m_ulMyRule, c.ourRule);

    const size_t mark = Mark();
    ASSERT_NE(DisplayRow(kPeerMac), nullptr);
    w.lvWDPList->Selected = DisplayRow(kPeerMac);
    w.OnSortPopupMenu(nullptr);
    ASSERT_TRUE(w.ID_TRAY_CONNECT->Visible);
    w.OnSortDeviceConnect(nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(Calls("QNWL_SetWifiDirectWpseConfig(", mark).empty()) << "no new link is asked for";
    EXPECT_EQ(w.m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_P2P);
    EXPECT_EQ(w.m_strWDPConnectedMac, kPeerMac);
    ASSERT_TRUE(w.m_Source.IsServerStarted());
    EXPECT_TRUE(Pump([&] { return Status() == "Start RTSP Server"; })) << Status();
    EXPECT_FALSE(PortFree(SOCK_STREAM, address, 7236)) << "the server listens";
    EXPECT_TRUE(w.BtnWDPTeardown->Enabled);
    EXPECT_FALSE(w.rbSource->Enabled);

    television = PlayToTheTelevision();
    ASSERT_FALSE(HasFailure());
    w.BtnWDPTeardownClick(nullptr);
    ASSERT_TRUE(Pump([&] { return television->Ended(); }));
    EXPECT_EQ(television->Exit(), 0) << television->Output();
    EXPECT_TRUE(Pump([&] { return w.m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT; }));
    EXPECT_TRUE(PortFree(SOCK_STREAM, address, 7236));
}

INSTANTIATE_TEST_SUITE_P(Groups, SessionInGroup,
                         ::testing::Values(LinkCase{"SourceOwningTheGroup", true, 3, WIFI_DIRECT_IS_GO, "10"},
                                           LinkCase{"SourceInThePeersGroup", true, 12, WIFI_DIRECT_IS_CLIENT, "1"}),
                         testsupport::CaseName{});

} // namespace

namespace {

// A television found by Wi-Fi Direct, linked over
// TDLS through the home network, whose profile connects at start.
class TelevisionOverTDLS : public DirectLinkTest {
protected:
    void StartWorld(const std::function<void(testsupport::ScenarioBuilder &)> &more = {})
    {
        network = testsupport::OwnLoopbackNetwork();
        address = network + ".200";
        testsupport::ScenarioBuilder builder;
        builder.FastWorld()
            .HomeNetwork()
            .HomeProfile()
            .Set("World", "Admin", "1")
            .Set("Timing", "DiscoverMs", "20")
            .Set("Timing", "GroupMs", "20")
            .Set("WiFiDisplay", "Address", address)
            .Set("P2P", "Intent", "7")
            .Set("P2P.TV", "Name", "Living Room TV")
            .Set("P2P.TV", "MAC", kPeerMac)
            .Set("P2P.TV", "Type", "7-0050F204-1")
            .Set("P2P.TV", "ConfigMethods", "PBC")
            .Set("WFD.TV", "Peer", "TV")
            .Set("WFD.TV", "Role", "P-Sink")
            .Set("WFD.TV", "TDLS", "1")
            .Set("WFD.TV", "BSSID", "Home")
            .Set("WFD.TV", "Address", network + ".30")
            .Set("WFD.TV", "TDLSMs", "50");
        if (more)
            more(builder);
        Start(builder.Text());
        ASSERT_TRUE(Pump([&] { return WorldStatus().status == QnStatus_Connected; }));
        Watch(10ms, [this] {
            if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
                boxes.push_back(FormMessageBox->m_strMessage);
                FormMessageBox->ModalResult = mrOk;
            }
        });
    }

    // Wi-Fi Direct switched on from its window, and a scan that finds the
    // television: the Wi-Fi Display window lists it.
    void SwitchOnAndScan()
    {
        TFormWiFiDirect &direct = *FormWiFiDirect;
        AnswerWizard(ACTION_ENABLE, [](TFormWiFiDirectSetting &wizard) { wizard.BtnWiFiDirectNextClick(nullptr); });
        direct.ImgWiFiDirectOffDblClick(nullptr);
        ASSERT_TRUE(Pump([&] { return direct.m_bEnableWiFiDirect != 0; }));
        direct.OnScan(nullptr);
        ASSERT_TRUE(Pump([&] { return DisplayRow(kPeerMac) != nullptr; }));
    }

    // TDLS Connect on the television's row of the opened window, in the
    // source role; Rescan first only while it is not listed, as a user does.
    void ConnectOverTDLS()
    {
        TFormWiFiDisplay &w = *FormWiFiDisplay;
        FormMain->BtnWiFiDisplayClick(nullptr);
        ASSERT_TRUE(w.Visible);
        w.rbSource->Checked = true;
        // A Rescan that finds Wi-Fi Direct off switches it on, and scans
        // only at the next press.
        for (int press = 0; press < 2 && !DisplayRow(kPeerMac); ++press) {
            AnswerWizard(ACTION_ENABLE, [](TFormWiFiDirectSetting &wizard) { wizard.BtnWiFiDirectNextClick(nullptr); });
            const size_t mark = Mark();
            w.BtnWDPRescanClick(nullptr);
            ASSERT_TRUE(Pump([] { return FormWiFiDirect->m_bEnableWiFiDirect != 0; }))
                << "Wi-Fi Direct does not come on from the Rescan";
            if (!Calls("QNWL_SetWifiDirectWpseConfig({mode=" + std::to_string(CONFIG_MODE_SCAN) + ",", mark).empty()) {
                ASSERT_TRUE(Pump([&] { return DisplayRow(kPeerMac) != nullptr; }))
                    << "the Rescan's scan does not list the television";
            }
        }
        ASSERT_NE(DisplayRow(kPeerMac), nullptr);
        w.lvWDPList->Selected = DisplayRow(kPeerMac);
        w.OnSortPopupMenu(nullptr);
        ASSERT_TRUE(w.ID_TRAY_TDLS_CONNECT->Visible);
        w.OnTDLSConnectClick(nullptr);
        ASSERT_FALSE(FormWDPTDLSProgressMsg->m_bFail) << "the link came up";
    }
};

// The television known to the driver's Wi-Fi Display table only once
// Wi-Fi Direct found it (as on the shipped scenario), reachable over TDLS
// through the home network. After an unplug and a plug the Wi-Fi Display
// window, opened again, lists it without a Rescan: its opening scans. A TDLS
// Connect from its row then links it and the session's server runs.
TEST_F(TelevisionOverTDLS, AfterAReplugTheOpenedWindowFindsTheTelevisionAgainAndATDLSConnectLinksIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndScan());
    w.rbSource->Checked = true;

    ASSERT_EQ(SimCtl({"unplug"}), 0);
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 0; }));
    EXPECT_EQ(w.lvWDPList->Items->Count, 0);
    ASSERT_EQ(SimCtl({"plug"}), 0);
    ASSERT_TRUE(
        Pump([] { return FormMain->m_bPreStatusDeviceExist == 1 && FormWiFiDirect->m_bEnableWiFiDirect != 0; }));
    ASSERT_TRUE(Pump([&] { return WorldStatus().status == QnStatus_Connected; }));
    EXPECT_EQ(w.lvWDPList->Items->Count, 0);

    const size_t mark = Mark();
    FormMain->BtnWiFiDisplayClick(nullptr);
    ASSERT_TRUE(w.Visible);
    ASSERT_TRUE(Pump([&] {
        TListItem *row = DisplayRow(kPeerMac);
        return row && std::string(row->SubItems->Strings[0]) == "Living Room TV";
    }));
    EXPECT_FALSE(Calls("QNWL_SetWifiDirectWpseConfig(", mark).empty()) << "the opening scanned";

    w.lvWDPList->Selected = DisplayRow(kPeerMac);
    w.OnSortPopupMenu(nullptr);
    ASSERT_TRUE(w.ID_TRAY_TDLS_CONNECT->Visible);
    w.OnTDLSConnectClick(nullptr);
    ASSERT_FALSE(FormWDPTDLSProgressMsg->m_bFail);
    EXPECT_EQ(w.m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_TDLS);
    EXPECT_TRUE(w.m_Source.IsServerStarted());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    w.BtnWDPTeardownClick(nullptr);
    EXPECT_TRUE(Pump([&] { return w.m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT; }));
}

// Wi-Fi Direct switched on, a scan, and off again, from its window: that
// wrote Wi-Fi Display off in the driver and left the television listed.
// TDLS Connect on its row then plays as on a fresh start: Wi-Fi Display is
// on again, the session is recorded and its server runs.
TEST_F(TelevisionOverTDLS, AfterWiFiDirectWasSwitchedOnAndOffATDLSConnectStillStartsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    TFormWiFiDirect &direct = *FormWiFiDirect;
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndScan());
    direct.ImgWiFiDirectOnDblClick(nullptr);
    ASSERT_TRUE(Pump([&] { return direct.m_bEnableWiFiDirect == 0; }));
    ASSERT_EQ(boxes.size(), 1u) << "the switch-off's question";
    boxes.clear();

    ASSERT_NO_FATAL_FAILURE(ConnectOverTDLS());
    EXPECT_EQ(w.m_iNowConnectType, IWiFiDisplayWindow::CONNECT_TYPE_TDLS);
    EXPECT_EQ(w.m_strWDPConnectedMac, kPeerMac);
    EXPECT_EQ(w.m_strWDPConnectedIP, network + ".30");
    EXPECT_TRUE(w.m_Source.IsServerStarted());
    EXPECT_TRUE(w.BtnWDPTeardown->Enabled);
    EXPECT_EQ(w.m_WDPConfig.ConfigMode, CONFIG_MODE_WDP_ENABLED);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    w.BtnWDPTeardownClick(nullptr);
    EXPECT_TRUE(Pump([&] { return w.m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT; }));
}

// A driver whose Wi-Fi Display stays off (it was stored off and cannot be
// written): the TDLS link comes up, but no session may run over it. The
// link goes again, nothing serves, the window stays idle and says why.
TEST_F(TelevisionOverTDLS, ATDLSLinkWithoutAWiFiDisplaySessionGoesAgainAndTheUserIsTold)
{
    WDP_CONFIG off{};
    off.DevInfo = static_cast<USHORT>(QnSetBits(0, WDP_DEVINFO_SessionAvailable, 1));
    off.ControlPort = 7236;
    sim::Store::SetBlob("WDPConfig", &off, sizeof off);
    ASSERT_NO_FATAL_FAILURE(
        StartWorld([](testsupport::ScenarioBuilder &b) { b.Set("World", "Omit", "QNWL_WriteAndSetWDPConfig"); }));
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndScan());

    const size_t mark = Mark();
    ASSERT_NO_FATAL_FAILURE(ConnectOverTDLS());
    EXPECT_FALSE(Calls("wfd tdls TV up", mark).empty());
    EXPECT_TRUE(Pump([&] { return !Calls("wfd tdls TV down", mark).empty(); })) << "the link went again";
    EXPECT_EQ(w.m_iNowConnectType, IWiFiDisplayWindow::NOT_CONNECT);
    EXPECT_FALSE(w.m_Source.IsServerStarted());
    EXPECT_FALSE(w.BtnWDPTeardown->Enabled);
    EXPECT_TRUE(w.rbSource->Enabled);
    EXPECT_EQ(DisplayRow(kPeerMac)->ImageIndex, 2) << "no peer is marked connected";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], TFormWiFiDisplay::kDisplayOffMessage);
}

} // namespace
