// Wi-Fi Display sessions over a Wi-Fi Direct link, through the program's
// own windows: the display device is chosen in the Wi-Fi Display window,
// the Wi-Fi Direct window connects it (its wizard answered with push
// button), and the session runs with the peer a simulated device of its own
// process. The peer's group-owner intent decides whether this computer owns
// the group or joins the peer's, which decides how a sink finds the source:
// the owner asks its DHCP server, a client its neighbour table.
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WiFiDisplayForm.h"
#include "tests/direct/WizardAnswer.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/NamedCases.h"
#include "tests/support/RunProgram.h"
#include "ui/MessageBoxDialog.h"
#include "ui/PeerWindows.h"

#include "core/QnwlLib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char *kPeerMac = "02:0C:43:71:00:21";

// A network of this test alone: the group's and the program's addresses,
// where the fixed Wi-Fi Display ports are bound while other suites run.
std::string UniqueNetwork()
{
    static unsigned counter = 0;
    const unsigned pid = static_cast<unsigned>(::getpid());
    return "127." + std::to_string(200 + pid % 50) + "." + std::to_string((pid / 50 + counter++ * 7) % 256);
}

struct LinkCase {
    std::string name;
    bool weAreSource;
    int peerIntent; // ours is 7
    ULONG ourRule;
    std::string peerHost; // the peer's address in the group network
};
QN_CASE_PRINTS_ITS_NAME(LinkCase)

class DirectLink : public shelltest::ProgramTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    void StartWorld(const LinkCase &c)
    {
        network = UniqueNetwork();
        address = network + ".200";
        peerAddress = network + "." + c.peerHost;
        const std::string peerRole = c.weAreSource ? "P-Sink" : "Source";
        const std::string rest = "[WiFiDisplay]\nAddress=" + address + "\n[P2P]\nIntent=7\nSubnet=" + network +
                                 "\n[P2P.Peer]\nName=Peer Display\nMAC=" + kPeerMac +
                                 "\nType=7-0050F204-1\nConfigMethods=PBC\nIntent=" + std::to_string(c.peerIntent) +
                                 "\n[WFD.Peer]\nPeer=Peer\nMAC=" + kPeerMac + "\nRole=" + peerRole + "\n";
        Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n", "DiscoverMs=20\nGroupMs=20\nWpsStepMs=5\nWpsHoldMs=50\n",
                                      "", rest));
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

TEST_P(DirectLink, ADisplayDeviceConnectsThroughTheWiFiDirectWindowAndItsSessionPlaysPausesAndStops)
{
    const LinkCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWorld(c));
    TFormWiFiDirect &direct = *FormWiFiDirect;
    TFormWiFiDisplay &w = *FormWiFiDisplay;

    AnswerWizard(ACTION_ENABLE, [](TFormWiFiDirectSetting &wizard) { wizard.BtnWiFiDirectNextClick(nullptr); });
    direct.ImgWiFiDirectOffDblClick(nullptr);
    ASSERT_TRUE(Pump([&] { return direct.m_bEnableWiFiDirect != 0; }));
    (c.weAreSource ? w.rbSource : w.rbPSink)->Checked = true;

    // Discovery reaches the display window through the Wi-Fi Direct window;
    // the row is named once the discovery record that found the peer is read.
    direct.OnScan(nullptr);
    ASSERT_TRUE(Pump([&] {
        TListItem *row = DisplayRow(kPeerMac);
        return row && std::string(row->SubItems->Strings[0]) == "Peer Display";
    }));
    EXPECT_EQ(std::string(DisplayRow(kPeerMac)->SubItems->Strings[1]), c.weAreSource ? "P-Sink" : "Source");

    // The sink's side of the peer waits for the source before the link.
    if (!c.weAreSource)
        RunPeer({(fs::path(QN_BIN_DIR) / "qnwfdsource").string(), peerAddress, "7236", "--seconds", "80"});

    w.lvWDPList->Selected = DisplayRow(kPeerMac);
    w.OnSortPopupMenu(nullptr);
    ASSERT_TRUE(w.ID_TRAY_CONNECT->Visible);
    AnswerWizard(ACTION_CONNECT, [](TFormWiFiDirectSetting &wizard) {
        wizard.FrameWiFiDirectSettingWPS->rBtnPBC->Checked = true;
        wizard.BtnWiFiDirectNextClick(nullptr);
    });
    w.OnSortDeviceConnect(nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    ASSERT_TRUE(Pump([&] { return w.m_iNowConnectType == IWiFiDisplayWindow::CONNECT_TYPE_P2P; }, 20s));
    EXPECT_EQ(direct.m_ulMyRule, c.ourRule);
    EXPECT_EQ(w.m_strWDPConnectedMac, kPeerMac);
    EXPECT_EQ(DisplayRow(kPeerMac)->ImageIndex, 0) << "the connected device's picture";
    EXPECT_FALSE(w.rbSource->Enabled);

    if (c.weAreSource) {
        ASSERT_TRUE(Pump([&] { return w.m_Source.IsServerStarted(); }));
        RunPeer({(fs::path(QN_BIN_DIR) / "qnwfdsink").string(), address, "7236", "--seconds", "80"});
        ASSERT_TRUE(Pump([&] { return Status() == "Start Capture"; }, 30s)) << Status();
        w.BtnWDPPauseClick(nullptr);
        EXPECT_TRUE(Pump([&] { return Status() == "Stop Capture Screen"; }, 20s)) << Status();
        w.BtnWDPPlayClick(nullptr);
        EXPECT_TRUE(Pump([&] { return Status() == "Start Capture"; }, 20s)) << Status();
    } else {
        // The source's address as this computer's role in the group finds it.
        ASSERT_TRUE(Pump([&] { return w.m_Sink.GetPlayerStateText() == "Playing"; }, 30s))
            << w.m_Sink.GetPlayerStateText() << "\n"
            << peerOutput;
        EXPECT_EQ(w.m_strWDPConnectedIP, peerAddress);
        EXPECT_EQ(w.m_iWDPConnectedPort, 7236);
        EXPECT_TRUE(Pump([&] { return Status() == "Sink Stop Retry Connecting"; }, 20s)) << Status();
        EXPECT_TRUE(w.BtnWDPPause->Enabled);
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

} // namespace
