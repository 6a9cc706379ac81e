// The status poller, the link-information pages, the feature buttons, the
// main window's docking and the About window, in this process on the
// simulated library. The poller's tick is called directly so that every
// check sees exactly the ticks it made.
#include "ProgramFixture.h"

#include "advanced/AdvancedForm.h"
#include "advanced/AdvancedWirelessPage.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "direct/ExtendedAPForm.h"
#include "direct/WiFiDirectForm.h"
#include "display/WiFiDisplayWarning.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Services.h"
#include "shell/AboutForm.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "station/ProfileForm.h"
#include "station/SiteSurveyForm.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScenarioBuilder.h"
#include "tests/support/WaitUntil.h"
#include "ui/LabelFit.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ResourceForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using testsupport::kHomeSsid;

// Builds the scenario text behind these tests: short retry and EAP times keep them quick, and the
// fixed MAC is the one the About test expects with dashes. The adapter text follows the MAC line,
// so an argument replaces the default Antennas line instead of adding to it, and each key needs
// its own line end.
std::string Scenario(const std::string &world, const std::string &adapter = "Antennas=2\n",
                     const std::string &network = "")
{
    return shelltest::ScenarioText(world, "EapTimeoutMs=150\nRetryMs=60\n", "MAC=02:1A:3B:4C:5D:6E\n" + adapter,
                                   network);
}

// The home network and the stored profile that connects to it.
const std::string kHome = testsupport::ScenarioBuilder()
                              .HomeNetwork()
                              .Set("AP.Home", "Subnet", "192.168.10")
                              .Set("AP.Home", "Name", "HomeRouter")
                              .HomeProfile()
                              .Text();

// An ad-hoc network and its profile.
const std::string kPeer = "[AP.Peer]\nSSID=LaptopAdhoc\nBSSID=02:AA:BB:CC:DD:01\nChannel=3\nSignal=-50\n"
                          "Mode=AdHoc\nSecurity=Open\nDhcp=0\n"
                          "[Profile.Peer]\nSSID=LaptopAdhoc\nSecurity=Open\nMode=AdHoc\n";

// The fixture behind this file's tests. Start builds the windows and stops the poller's timer,
// Tick runs one poll by hand, and TickUntil, with Connected on top of it, repeats ticks while the
// message loop runs. Tests that count driver calls first wait with TickUntil and then use single
// ticks, because TickUntil makes no fixed number of them.
class LinkStatus : public shelltest::ProgramTest {
protected:
    LinkStatus()
    {
        dialogs.answer = mrCancel;
        loopDuringSimCtl = false;
    }

    // Starts the program's windows on the world of the scenario.
    void Start(const std::string &scenario)
    {
        // This Start hides the base one, so the base is named. A fatal failure inside it returns
        // only from that call, hence the question before the forms are touched.
        ProgramTest::Start(scenario);
        if (HasFatalFailure())
            return;
        // A failed assertion leaves this function but not the test that called it. A caller that
        // must not go on has to ask HasFatalFailure itself, as the partition test does.
        ASSERT_NE(FormLinkInfo, nullptr);
        // The tests make the poller's ticks themselves.
        FormLinkInfo->TimerLinkInfo->Enabled = false;
    }

    // Calls the timer's handler directly, which works although the timer is disabled. The poll has
    // run to its end when this returns, so labels and the journal can be checked at once.
    void Tick() { FormLinkInfo->TimerLinkInfoTimer(FormLinkInfo->TimerLinkInfo); }

    // Lets the program's timers and posted messages run and ticks the poller
    // until pred holds.
    bool TickUntil(const std::function<bool()> &pred, std::chrono::milliseconds timeout = 20s)
    {
        return Pump(
            [&] {
                // The tick comes before the question, so pred judges what this very tick
                // displayed. The other way round a change would be noticed one round late.
                Tick();
                return pred();
            },
            timeout, 20ms);
    }

    // Connected to the network and, unless it hands out no addresses, addressed.
    bool Connected(const char *ssid = kHomeSsid, bool addressed = true)
    {
        return TickUntil([&] {
            const std::string ip = Text(FormMain->lblIPAddress);
            return Text(FormMain->lblSSID) == ssid && (!addressed || (!ip.empty() && ip != "0.0.0.0"));
        });
    }

    // Journal lines of the driver being told the local address.
    std::vector<std::string> LocalAddressCalls() const { return Calls("QNWL_OIDSetInfo(0xFFF10701"); }

    static std::string Text(const TLabel *label) { return std::string(label->Caption); }
};

std::string Percent(unsigned p)
{
    return std::to_string(p) + " %";
}

// Both key pictures stand at one place; the later sibling paints on top (asking
// for a widget makes the window's widgets).
bool KeyEnableStackedAboveKeyDisabled()
{
    QWidget *enable = FormMain->ImgKeyEnable->Widget();
    QWidget *disabled = FormMain->ImgKeyDisabled->Widget();
    // Positions in a child list can be compared only under one parent, so a missing widget or a
    // different parent gives false instead of a meaningless answer.
    if (!enable || !disabled || enable->parent() != disabled->parent())
        return false;
    // Qt keeps child widgets in stacking order with the last on top, so a higher index means
    // painted later, over the other.
    const auto &siblings = enable->parent()->children();
    return siblings.indexOf(enable) > siblings.indexOf(disabled);
}

// The hint of the lock the main window shows (the closed one lies over the
// open one), as its picture gives it on hover.
std::string ShownLockHint()
{
    // The closed lock is the one that gets hidden and the open one stays visible beneath it, so
    // the visibility of ImgKeyEnable alone decides which picture the user sees.
    const TImage *lock = FormMain->ImgKeyEnable->Visible ? FormMain->ImgKeyEnable : FormMain->ImgKeyDisabled;
    return lock->Widget()->toolTip().toStdString();
}

// Walks one connected link through the display: the main window, the wireless page, the throughput
// page, the counters and last the address sent to the driver. Fixed texts come from the scenario,
// such as its subnet and router name. Rates and percentages come from the library's own status, so
// the test does not repeat how the library works them out.
TEST_F(LinkStatus, ConnectedLinkFillsTheMainWindowAndThePages)
{
    Start(Scenario("WinOS=51\nAdmin=1\n", "Antennas=2\n", kHome));
    ASSERT_TRUE(Connected()) << "the stored profile never connected";
    const WLAN_STATUS st = WorldStatus();
    ASSERT_EQ(st.status, QnStatus_Connected);

    EXPECT_EQ(Text(FormMain->lblChannel), "6 (2437 MHz)");
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f Mbps", st.txRate);
    EXPECT_EQ(Text(FormMain->lblTxRate), rate);
    // Finding the prefix at position 0 means the text starts with it. The last number is left
    // open, because the network hands it out.
    EXPECT_EQ(Text(FormMain->lblIPAddress).rfind("192.168.10.", 0), 0u) << Text(FormMain->lblIPAddress);
    EXPECT_EQ(Text(FormMain->lblIPMask), "255.255.255.0");
    EXPECT_TRUE(FormMain->ImgKeyEnable->Visible);
    EXPECT_TRUE(KeyEnableStackedAboveKeyDisabled()) << "the open key, never hidden, would cover the closed one";
    EXPECT_TRUE(FormMain->ImgLinkQuality->Visible);
    EXPECT_FALSE(FormMain->ImgLinkQualityDisconnected->Visible);

    const TFrameLinkInfoWireless *wireless = FormLinkInfo->FrameLinkInfoWireless;
    EXPECT_EQ(Text(wireless->lblStatus), "QuenorHome <--> 00-11-22-33-44-55 ");
    EXPECT_EQ(Text(wireless->lblAuthen), UIStr(STR_WPA2PSK));
    EXPECT_EQ(Text(wireless->lblEncrypt), UIStr(STR_AES));
    EXPECT_EQ(Text(wireless->lblNetworkType), UIStr(STR_INFRA));
    EXPECT_EQ(Text(wireless->lblStatus2), "[192.168.10.1] - (HomeRouter)");
    EXPECT_EQ(Text(wireless->lblExtraInfo), UIStr(STR_GENERAL_LINK_UP) + "  [" + UIStr(STR_TX_POWER) + ":100%]");

    const TFrameLinkInfoThroughput *page = FormLinkInfo->FrameLinkInfoThroughput;
    EXPECT_EQ(Text(page->lblTxLinkSpeed), rate);
    EXPECT_EQ(Text(page->lblSignalStrength1), "-45 dBm");
    // The dBm text is fixed by the scenario, but the percentage is taken from the status, since
    // turning one into the other is the library's work.
    EXPECT_EQ(std::string(page->ImgSignalStrength1->Hint), Percent(st.signal[0].percent));
    EXPECT_EQ(Text(page->lblLinkQuality), Percent(st.linkQuality));
    EXPECT_EQ(std::string(FormMain->ImgLinkQuality->Hint), Percent(st.linkQuality));
    // Two receive chains: the second row shows, the third does not.
    EXPECT_TRUE(page->lblSignalStrength2->Visible);
    EXPECT_FALSE(page->lblSignalStrength3Txt->Visible);
    EXPECT_FALSE(page->ImgSignalStrength3->Visible);

    // The second connected tick shows a rate; the counters follow the driver's.
    Tick();
    EXPECT_NE(Text(page->lblTxThroughput), "");
    EXPECT_NE(Text(FormLinkInfo->FrameLinkInfoStatistic->lblTxOK), "");

    // The driver heard the address when it changed, not on every tick.
    const std::vector<std::string> sent = LocalAddressCalls();
    ASSERT_FALSE(sent.empty());
    // The journal prints the address bytes in hexadecimal in the order they are written: C0 A8 0A
    // is 192.168.10. The fourth byte is not compared, as the host number may vary.
    EXPECT_NE(sent.back().find("4 bytes:C0A80A"), std::string::npos) << sent.back();
    Tick();
    // The address has not changed since the last call, so one more tick must leave the journal's
    // count as it was.
    EXPECT_EQ(LocalAddressCalls().size(), sent.size());
}

// Follows one link down, first to a weak signal and then to none. The address calls are counted
// once the link is up, so that the end of the test can demand exactly one more.
TEST_F(LinkStatus, SignalChangesMoveTheBarsAndLosingTheAccessPointShowsNotConnected)
{
    Start(Scenario("WinOS=51\nAdmin=1\n", "Antennas=2\n", kHome));
    ASSERT_TRUE(Connected());
    const size_t addressesBefore = LocalAddressCalls().size();
    const TFrameLinkInfoThroughput *page = FormLinkInfo->FrameLinkInfoThroughput;
    const int strongWidth = page->ImgSignalStrength1->Width;

    ASSERT_EQ(SimCtl({"ap", "signal", "Home", "-85"}), 0);
    // The world changes at once but the labels only with a tick, so the test waits for the new dBm
    // text before it reads the status and compares the other fields of the same page.
    ASSERT_TRUE(TickUntil([&] { return Text(page->lblSignalStrength1) == "-85 dBm"; }));
    const WLAN_STATUS weak = WorldStatus();
    EXPECT_LT(page->ImgSignalStrength1->Width, strongWidth);
    EXPECT_EQ(std::string(page->ImgSignalStrength1->Hint), Percent(weak.signal[0].percent));
    EXPECT_EQ(Text(page->lblLinkQuality), Percent(weak.linkQuality));

    ASSERT_EQ(SimCtl({"ap", "remove", "Home"}), 0);
    ASSERT_TRUE(TickUntil([&] { return Text(FormMain->lblSSID).empty(); }));
    Tick();
    Tick();
    const TFrameLinkInfoWireless *wireless = FormLinkInfo->FrameLinkInfoWireless;
    EXPECT_EQ(Text(wireless->lblStatus), UIStr(STR_DISCONNECTED));
    for (const TLabel *l : {wireless->lblAuthen, wireless->lblEncrypt, wireless->lblNetworkType, page->lblTxLinkSpeed,
                            page->lblLinkQuality, FormMain->lblIPAddress, FormMain->lblChannel, FormMain->lblTxRate})
        EXPECT_EQ(Text(l), "") << l->Name();
    EXPECT_FALSE(page->ImgSignalStrength1->Visible);
    EXPECT_FALSE(FormMain->ImgLinkQuality->Visible);
    EXPECT_TRUE(FormMain->ImgLinkQualityDisconnected->Visible);
    EXPECT_FALSE(FormMain->ImgKeyEnable->Visible);

    // 0.0.0.0 once after the address, not again on later not-connected ticks.
    const std::vector<std::string> sent = LocalAddressCalls();
    ASSERT_EQ(sent.size(), addressesBefore + 1);
    EXPECT_NE(sent.back().find("4 bytes:00000000"), std::string::npos) << sent.back();
}

// Each lock says what it shows: the closed one an encrypted link, the open
// one a link without security or none.
TEST_F(LinkStatus, EachLockSaysWhatItShows)
{
    Start(Scenario("WinOS=51\nAdmin=1\n", "", kHome));
    ASSERT_TRUE(Connected()) << "the stored profile never connected";
    FormMain->Show();
    ASSERT_TRUE(TickUntil([] { return FormMain->ImgKeyEnable->Visible; }));
    EXPECT_EQ(ShownLockHint(), UIStr(STR_DECRYPTION));
    ASSERT_EQ(SimCtl({"ap", "remove", "Home"}), 0);
    ASSERT_TRUE(TickUntil([] { return !FormMain->ImgKeyEnable->Visible; }));
    EXPECT_EQ(ShownLockHint(), UIStr(STR_NODECRYPTION));
}

TEST_F(LinkStatus, NoDriverStatusAndRadioOffHaveTheirOwnTexts)
{
    // The world leaves out the status query, so the poller gets no status at all. That has to read
    // differently from a status that says the link is down or the radio is off.
    Start(Scenario("WinOS=51\nAdmin=1\nOmit=QNWL_QueryWLANStatus\n"));
    Tick();
    const TFrameLinkInfoWireless *wireless = FormLinkInfo->FrameLinkInfoWireless;
    // The Windows WLAN service runs, so the driver is the one that says nothing.
    EXPECT_EQ(Text(wireless->lblStatus), UIStr(STR_DRIVER_NOTOK));
    EXPECT_TRUE(LocalAddressCalls().empty());

    // The second half needs a fresh program on another world. The old windows go first, and the
    // page pointer is read again after Start, because the earlier page was destroyed with its
    // form.
    Application->DestroyForms();
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    wireless = FormLinkInfo->FrameLinkInfoWireless;
    ASSERT_TRUE(TickUntil([&] { return Text(wireless->lblStatus) == UIStr(STR_RADIOOFF); }));
    // The not-connected display leaves no extra information.
    EXPECT_EQ(Text(wireless->lblExtraInfo), "");
}

// Feeds counter pairs straight into DisplayThroughput, with no link and no tick. The shown rate is
// the byte difference times 4, which is eight bits a byte spread over two seconds: 250000 bytes
// give 1000000 bits a second, or 1.000 Mbps, and 249999 bytes give 999.996 Kbps, just under the
// change of unit.
TEST_F(LinkStatus, ThroughputRatesAtTheMegabitBoundaryAndAcrossAWrap)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    struct Row {
        const char *name;
        ULONG previous, counter;
        const char *text;
    };
    // In the last row the counter passes its 32-bit end. The difference modulo 2^32 would be 512
    // bytes, or 2.048 Kbps, but a counter lower than the one before it is shown as no traffic.
    const Row rows[] = {
        {"QuarterMillionBytesIsOneMegabit", 1000, 251000, "1.000 Mbps"},
        {"OneByteLessIsKilobits", 1000, 250999, "999.996 Kbps"},
        {"NothingSent", 5000, 5000, "0.000 Kbps"},
        {"WrappedCounterShowsZero", 0xFFFFFF00u, 0x100u, "0.000 Kbps"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        WLAN_STATUS st{};
        st.TxByteCount = r.previous;
        st.RxByteCount = r.previous;
        // This call stores the previous counters as the base. The text it produces still depends
        // on the row before and is overwritten by the second call, so it is not checked.
        FormLinkInfo->DisplayThroughput(false, st);
        st.TxByteCount = r.counter;
        st.RxByteCount = r.counter;
        FormLinkInfo->DisplayThroughput(false, st);
        EXPECT_EQ(FormLinkInfo->m_strTxThroughput, r.text);
        EXPECT_EQ(FormLinkInfo->m_strRxThroughput, r.text);
    }
    // A first tick only records the counters.
    FormLinkInfo->m_strTxThroughput = "kept";
    WLAN_STATUS st{};
    st.TxByteCount = 42;
    FormLinkInfo->DisplayThroughput(true, st);
    EXPECT_EQ(FormLinkInfo->m_strTxThroughput, "kept");
    EXPECT_EQ(FormLinkInfo->m_lTxCount, 42u);
}

// The bar grows in steps of a fifth, rounded up: 20 gives one fifth, 21 already two, 80 four and
// 81 five. A quality above 100 is shown as 100, so 120 gives a full bar and "100 %". The widths
// measured at quality 100 are the measure for the rest.
TEST_F(LinkStatus, QualityBarsGoByFifthsAndSignalRowsFollowTheChains)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    WLAN_STATUS st{};
    st.linkQuality = 100;
    FormLinkInfo->DisplayLinkQuality(&st);
    const int full = FormMain->ImgLinkQuality->Width;
    const int pageFull = FormLinkInfo->FrameLinkInfoThroughput->ImgLinkQuality->Width;
    ASSERT_GT(full, 0);
    struct Row {
        ULONG quality;
        int fifths;
        const char *text;
    };
    for (const Row &r :
         {Row{20, 1, "20 %"}, Row{21, 2, "21 %"}, Row{80, 4, "80 %"}, Row{81, 5, "81 %"}, Row{120, 5, "100 %"}}) {
        SCOPED_TRACE(r.quality);
        st.linkQuality = r.quality;
        FormLinkInfo->DisplayLinkQuality(&st);
        // The multiplication comes before the division, so that the fraction is dropped only once,
        // at the end. Dividing first could come out a pixel or more short of the bar.
        EXPECT_EQ(FormMain->ImgLinkQuality->Width, full * r.fifths / 5);
        EXPECT_EQ(Text(FormLinkInfo->FrameLinkInfoThroughput->lblLinkQuality), r.text);
        EXPECT_EQ(std::string(FormMain->ImgLinkQualityDiabled->Hint), r.text);
        EXPECT_LE(FormLinkInfo->FrameLinkInfoThroughput->ImgLinkQuality->Width, pageFull);
    }

    // A chain that was not measured shows its dBm and an empty bar.
    const TFrameLinkInfoThroughput *page = FormLinkInfo->FrameLinkInfoThroughput;
    // The first three numbers are percentages and the last three the dBm of the same chains. Chain
    // 1 comes with 90 %, yet its -200 dBm makes the bar empty; chain 2 comes with 150 % and is
    // held at 100 %.
    FormLinkInfo->DisplaySignalStrength(90, 150, 40, -200, -30, -70);
    EXPECT_EQ(Text(page->lblSignalStrength1), "-200 dBm");
    EXPECT_EQ(std::string(page->ImgSignalStrength1->Hint), "0 %");
    EXPECT_EQ(page->ImgSignalStrength1->Width, 0);
    EXPECT_EQ(std::string(page->ImgSignalStrength2->Hint), "100 %");
    // Not connected: the library reports no second chain, so rows 2 and 3 go.
    EXPECT_FALSE(page->lblSignalStrength2->Visible);
    EXPECT_FALSE(page->ImgSignalStrength3BG->Visible);
}

class AntennaRows : public LinkStatus, public ::testing::WithParamInterface<int> {};

// The number of receive chains decides the rows: with two chains the second row shows and the
// third does not. The test needs a connected link, because without one the library reports no
// second chain and the lower rows vanish whatever the adapter has.
TEST_P(AntennaRows, OneRowPerReceiveChain)
{
    const int chains = GetParam();
    Start(Scenario("WinOS=51\nAdmin=1\n", "Antennas=" + std::to_string(chains) + "\n", kHome));
    ASSERT_TRUE(Connected());
    const TFrameLinkInfoThroughput *page = FormLinkInfo->FrameLinkInfoThroughput;
    EXPECT_TRUE(page->lblSignalStrength1Txt->Visible);
    // The list's type is written out because it mixes labels and pictures, from which the compiler
    // could not work out a common base pointer.
    for (const TControl *c :
         std::initializer_list<const TControl *>{page->lblSignalStrength2Txt, page->ImgSignalStrength2,
                                                 page->ImgSignalStrength2BG, page->lblSignalStrength2})
        EXPECT_EQ(c->Visible, chains >= 2) << c->Name();
    for (const TControl *c :
         std::initializer_list<const TControl *>{page->lblSignalStrength3Txt, page->ImgSignalStrength3,
                                                 page->ImgSignalStrength3BG, page->lblSignalStrength3})
        EXPECT_EQ(c->Visible, chains >= 3) << c->Name();
}

std::string ChainsName(const ::testing::TestParamInfo<int> &info)
{
    // The parameter is the index into this table, and the empty first entry keeps the chain count
    // and the index equal. A larger count in the suite needs an entry here as well.
    static const char *const kNames[] = {"", "OneChain", "TwoChains", "ThreeChains"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Chains, AntennaRows, ::testing::Values(1, 2, 3), ChainsName);

// Who may press which feature button.
struct ButtonRow {
    // Becomes part of the test's name, so it has to be unique in the suite and made of letters and
    // digits.
    const char *name;
    std::string world;
    std::string network;
    bool hideAPButton;
    bool profile, advanced, wps, wmm, ccx, extendedAP;
};
QN_CASE_PRINTS_ITS_NAME(ButtonRow)

class FeatureButtons : public LinkStatus, public ::testing::WithParamInterface<ButtonRow> {};

// Windows' zero-configuration service runs and holds the adapter's
// interface, as it does when Windows configures the adapter.
bool HandAdapterToWindows()
{
    const std::string key =
        "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\{1B2C3D4E-0000-4000-8000-00000000000A}";
    HKEY h = nullptr;
    // Creates the key or opens one that is already there, so an earlier test's key is no obstacle.
    // On failure there is no handle to close, and the function can leave at once.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD flags = 0x8000;
    const bool set = RegSetValueExA(h, "ControlFlags", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&flags),
                                    sizeof flags) == ERROR_SUCCESS;
    RegCloseKey(h);
    // Both steps after the registry value run whether or not that value could be set. The two
    // results are kept apart and joined at the end, so each handle that was opened is closed on
    // the way out.
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenServiceA(manager, "WZCSVC", SERVICE_ALL_ACCESS) : nullptr;
    bool running = false;
    // StartServiceA returns once the start is accepted, while the service may still be on its way
    // up. The state is therefore polled for up to ten seconds. A refused start leaves running
    // false, and the whole function then reports failure.
    if (service && StartServiceA(service, 0, nullptr)) {
        SERVICE_STATUS status{};
        running = testsupport::WaitUntil(
            [&] { return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING; }, 10s,
            {.poll = 20ms, .between = {}});
    }
    if (service)
        CloseServiceHandle(service);
    if (manager)
        CloseServiceHandle(manager);
    return set && running;
}

// Sets up one row's world, makes a single tick and reads the buttons, as it is the tick that
// applies the rules. The expected values therefore hold for the state at that tick, and all
// settings of the row must be in place before it.
TEST_P(FeatureButtons, FollowRightsOwnerLinkAndWindowsVersion)
{
    const ButtonRow &r = GetParam();
    // The scenario text itself marks the rows where Windows owns the adapter. The service and the
    // registry value are set before the program starts, so that it finds Windows in charge from
    // its first look.
    if (r.world.find("ConfigTool=0") != std::string::npos) {
        ASSERT_TRUE(HandAdapterToWindows());
    }
    Start(Scenario(r.world, "Antennas=2\n", r.network));
    if (!r.network.empty()) {
        // The ad-hoc network hands out no address, so that row waits only for the name. Rows
        // without a network skip the wait, as there is nothing to connect to.
        ASSERT_TRUE(r.network == kPeer ? Connected("LaptopAdhoc", false) : Connected());
    }
    // Set after Start and before the tick, so that the flag is the row's when the buttons are
    // worked out. The extended AP's window is opened as well, where it exists, to give the tick
    // something to close.
    FormMain->m_bHideAPButton = r.hideAPButton;
    if (FormExtendedAP)
        FormExtendedAP->Show();
    Tick();
    EXPECT_EQ(FormMain->BtnProfile->Enabled, r.profile);
    EXPECT_EQ(FormMain->BtnAdvanced->Enabled, r.advanced);
    EXPECT_EQ(FormProfile->BtnProfileWPS->Enabled, r.wps);
    EXPECT_EQ(FormAdvanced->TabBtnWMM->Enabled, r.wmm);
    EXPECT_EQ(FormAdvanced->TabBtnCCX->Enabled, r.ccx);
    EXPECT_EQ(FormMain->BtnExtendedAP->Visible, r.extendedAP);
    // Its window cannot stay open while the button is hidden.
    if (!r.extendedAP && QNWLAPI.nWinOS >= 41) {
        // Reached by the two standard-user rows and the hidden-button row. Below version 41 the
        // question is not asked, since the form may be null there, as the check before Show
        // allows.
        EXPECT_FALSE(FormExtendedAP->Visible);
    }
}

// After the name, world and network come the hide flag and then profile, advanced, WPS, WMM, CCX
// and extended AP. Neighbouring rows isolate one cause: the ad-hoc and the infrastructure
// administrator differ in WMM alone, and the two standard users in the advanced button alone.
INSTANTIATE_TEST_SUITE_P(
    Matrix, FeatureButtons,
    ::testing::Values(ButtonRow{"XpWithWindowsOwningTheAdapter", "WinOS=21\nAdmin=1\nConfigTool=0\n", "", false, false,
                                false, false, true, false, false},
                      ButtonRow{"XpWithTheUtilityOwningIt", "WinOS=21\nAdmin=1\n", "", false, true, true, true, true,
                                true, false},
                      ButtonRow{"StandardUserThePolicyAllows", "WinOS=51\nAdmin=0\nStandardUserSetAdvance=1\n", "",
                                false, true, true, false, true, false, false},
                      ButtonRow{"StandardUserWithoutThePolicy", "WinOS=51\nAdmin=0\nStandardUserSetAdvance=0\n", "",
                                false, true, false, false, true, false, false},
                      ButtonRow{"AdministratorOnAnAdHocLink", "WinOS=51\nAdmin=1\n", kPeer, false, true, true, true,
                                false, true, true},
                      ButtonRow{"AdministratorOnAnInfrastructureLink", "WinOS=51\nAdmin=1\n", kHome, false, true, true,
                                true, true, true, true},
                      ButtonRow{"Version40NeverOffersTheExtendedAP", "WinOS=40\nAdmin=1\n", "", false, true, true, true,
                                true, true, false},
                      ButtonRow{"Version41AdministratorGetsTheExtendedAP", "WinOS=41\nAdmin=1\n", "", false, true, true,
                                true, true, true, true},
                      ButtonRow{"HiddenAPButtonClosesItsWindow", "WinOS=51\nAdmin=1\n", "", true, true, true, true,
                                true, true, false}),
    testsupport::CaseName{});

// Places four windows against the main window and one a pixel away, drags the main window by its
// background and expects the four to move by the same amount while the fifth stays. Touching is
// exact: a left edge at 300 + mainW is docked, one at 300 + mainW + 1 is not.
TEST_F(LinkStatus, DockedWindowsMoveWithTheMainWindow)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    // The window system answers the moves of shown windows later, on the
    // loop: each step goes on once the windows stand where they were put,
    // so that no late answer to the start moves one back meanwhile.
    const auto at = [](TCustomForm *f, int left, int top) { return f->Left == left && f->Top == top; };
    FormMain->Left = 300;
    FormMain->Top = 200;
    ASSERT_TRUE(Pump([&] { return at(FormMain, 300, 200); }));
    const int mainW = FormMain->Width, mainH = FormMain->Height;
    FormMain->BtnLinkInfoClick(nullptr);   // below
    FormMain->BtnSiteSurveyClick(nullptr); // right
    FormMain->BtnAdvancedClick(nullptr);   // left, or right where the screen ends first
    // Touching the right edge only at the bottom corner still counts.
    FormProfile->Left = 300 + mainW;
    FormProfile->Top = 200 + mainH;
    // One pixel away does not.
    FormAbout->Left = 300 + mainW + 1;
    FormAbout->Top = 200;
    ASSERT_TRUE(Pump([&] {
        return at(FormMain, 300, 200) && at(FormLinkInfo, 300, 200 + mainH) && at(FormSiteSurvey, 300 + mainW, 200) &&
               FormAdvanced->Top == 200 && at(FormProfile, 300 + mainW, 200 + mainH) &&
               at(FormAbout, 300 + mainW + 1, 200);
    })) <<
        [&] {
            // This text is put together only when the wait has failed. It lists where each window
            // really stood, which the failed condition alone would not tell.
            std::string where;
            for (TCustomForm *f : std::initializer_list<TCustomForm *>{FormMain, FormLinkInfo, FormSiteSurvey,
                                                                       FormAdvanced, FormProfile, FormAbout})
                where += f->Name() + " " + std::to_string(f->Left) + "," + std::to_string(f->Top) + "; ";
            return where;
        }();
    struct Place {
        TCustomForm *form;
        int left, top;
        bool docked;
    };
    // The places are recorded after the windows have settled and before the drag, so that each
    // later position can be compared with its own start. For the advanced window this matters
    // most, since its side depends on the screen's width.
    std::vector<Place> places;
    for (auto [form, docked] : {std::pair<TCustomForm *, bool>{FormLinkInfo, true},
                                {FormSiteSurvey, true},
                                {FormAdvanced, true},
                                {FormProfile, true},
                                {FormAbout, false}})
        places.push_back({form, form->Left, form->Top, docked});

    // The press at 100,10 is the drag's anchor. The move without a button held must change
    // nothing, and the move to 130,25 shifts by 30 and 15, so the main window goes from 300,200 to
    // 330,215.
    FormMain->ImgBackgroundMouseDown(FormMain->ImgBackground, mbLeft, TShiftState{ssLeft}, 100, 10);
    FormMain->ImgBackgroundMouseMove(FormMain->ImgBackground, TShiftState{}, 100, 10);
    FormMain->ImgBackgroundMouseMove(FormMain->ImgBackground, TShiftState{ssLeft}, 130, 25);
    // The result of the wait is left unused on purpose of detail: the checks below name the window
    // that is in the wrong place, where a failed wait would say only that one of them is.
    Pump([&] {
        return at(FormMain, 330, 215) && std::all_of(places.begin(), places.end(), [&](const Place &p) {
                   return at(p.form, p.left + (p.docked ? 30 : 0), p.top + (p.docked ? 15 : 0));
               });
    });
    EXPECT_EQ(FormMain->Left, 330);
    EXPECT_EQ(FormMain->Top, 215);
    for (const Place &p : places) {
        SCOPED_TRACE(p.form->Name());
        EXPECT_EQ(p.form->Left, p.left + (p.docked ? 30 : 0));
        EXPECT_EQ(p.form->Top, p.top + (p.docked ? 15 : 0));
    }
    // The remembered drag position has to end where the window does, or the next drag would
    // measure its docked windows from the old place.
    EXPECT_EQ(FormMain->m_nDragLeft, 330);
    EXPECT_EQ(FormMain->m_nDragTop, 215);
}

TEST_F(LinkStatus, AboutShowsVersionsDatesAndTheAdapterAddress)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    FormAbout->Show();
    EXPECT_EQ(Text(FormAbout->lblUtilityVersion), "3.2.1.0") << "the test program's own version";
    EXPECT_EQ(Text(FormAbout->lblSDKVersion), "2.4.0.0");
    EXPECT_EQ(Text(FormAbout->lblDriverVersion), "5.1.2.0");
    // Only the length is checked, ten characters as in a full date with separators, because the
    // dates belong to the files of the build at hand.
    for (const TLabel *date : {FormAbout->lblUtilityDate, FormAbout->lblSDKDate, FormAbout->lblDriverDate})
        EXPECT_EQ(Text(date).size(), 10u) << date->Name() << " " << Text(date);
    EXPECT_EQ(Text(FormAbout->lblMAC), "02-1A-3B-4C-5D-6E");
    // The driver's file version also decides the band: 5 and up reads the channel mode.
    EXPECT_EQ(FormMain->m_strDriverVersion, "5.1.2.0");
    EXPECT_EQ(FormMain->m_nDriverMajorVersion, 5);

    // Without the driver file the other rows are still filled.
    FormAbout->Close();
    // A new program on a world whose driver file does not exist. The driver's version and date
    // must stay empty, not keep the earlier values, and the library's row must not suffer from it.
    Application->DestroyForms();
    Start(Scenario("WinOS=51\nAdmin=1\n", "Antennas=2\nDriverName=absent.sys\n"));
    FormAbout->Show();
    EXPECT_EQ(Text(FormAbout->lblDriverVersion), "");
    EXPECT_EQ(Text(FormAbout->lblDriverDate), "");
    EXPECT_EQ(Text(FormAbout->lblSDKVersion), "2.4.0.0");
}

TEST_F(LinkStatus, WebLinkOpensOnlyWebAddressesAndCanBeSwitchedOff)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    // Two addresses with other schemes and one relative path. Each must end in the one message
    // about the website, so the list of messages is emptied before every click and then has to
    // hold exactly one.
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "../QnUI.ini"}) {
        SCOPED_TRACE(address);
        std::snprintf(QNWLAPI.szCompanyWebSite, sizeof QNWLAPI.szCompanyWebSite, "%s", address);
        dialogs.texts.clear();
        FormAbout->ImgQuenorClick(FormAbout->ImgQuenor);
        ASSERT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(dialogs.texts[0], "Can't open the Quenor website. Please check your internet.");
    }

    std::snprintf(QNWLAPI.szCompanyWebSite, sizeof QNWLAPI.szCompanyWebSite, "%s", "https://example.com/");
    QNWLAPI.bCompanyWebSiteLink = 0;
    // The form takes the address and the switch when it is created, so FormCreate is called again
    // after each change. Changing the library's fields alone would leave the old hint and state on
    // the picture.
    FormAbout->FormCreate(FormAbout);
    EXPECT_EQ(std::string(FormAbout->ImgQuenor->Hint), "");
    EXPECT_FALSE(FormAbout->ImgQuenor->Enabled);
    QNWLAPI.bCompanyWebSiteLink = 1;
    FormAbout->FormCreate(FormAbout);
    EXPECT_EQ(std::string(FormAbout->ImgQuenor->Hint), "https://example.com/");
    EXPECT_TRUE(FormAbout->ImgQuenor->Enabled);
}

TEST_F(LinkStatus, StatisticPageOpensOnTransmitAndResetShowsZeros)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    TFrameLinkInfoStatistic *page = FormLinkInfo->FrameLinkInfoStatistic;
    FormLinkInfo->Show();
    // Stopped once more after Show, so that no tick of the timer's own comes between the reset and
    // the two made by hand below.
    FormLinkInfo->TimerLinkInfo->Enabled = false;
    FormLinkInfo->TabBtnStatisticMouseDown(FormLinkInfo->TabBtnStatistic, mbLeft, TShiftState{ssLeft}, 1, 1);
    // Receive is chosen first and the page is left and entered again. Without this step Transmit
    // might be on simply because nothing had changed it.
    page->rBtnReceive->Checked = true;
    EXPECT_TRUE(page->panelReceive->Visible);
    EXPECT_FALSE(page->panelTransmit->Visible);
    FormLinkInfo->TabBtnWirelessMouseDown(FormLinkInfo->TabBtnWireless, mbLeft, TShiftState{ssLeft}, 1, 1);
    FormLinkInfo->TabBtnStatisticMouseDown(FormLinkInfo->TabBtnStatistic, mbLeft, TShiftState{ssLeft}, 1, 1);
    EXPECT_EQ(FormLinkInfo->m_pCurrentPage, page);
    EXPECT_TRUE(page->rBtnTransmit->Checked);
    EXPECT_TRUE(page->panelTransmit->Visible);
    EXPECT_FALSE(page->panelReceive->Visible);
    EXPECT_EQ(FormLinkInfo->TabBtnStatistic->GetImageIndex(), QNIMAGE_PRESSED);
    EXPECT_EQ(FormLinkInfo->TabBtnWireless->GetImageIndex(), QNIMAGE_NORMAL);

    // Not connected: the zeros stay while the link stays down.
    page->btnResetCounterClick(page->btnResetCounter);
    Tick();
    Tick();
    // Zeros, not empty labels: the two ticks without a link must not wipe what the reset put
    // there. The journal then shows that the library was told to reset as well, so it was not just
    // the labels.
    for (const TLabel *l : {page->lblTxOK, page->lblTxRetryOK, page->lblTxAllRetryOK, page->lblRxOK, page->lblRxCRC,
                            page->lblRxDrop, page->lblRxDuplicate})
        EXPECT_EQ(Text(l), "0") << l->Name();
    std::ifstream journal(JournalPath());
    const std::string text((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("QNWL_ResetCounter("), std::string::npos);
}

TEST_F(LinkStatus, LongAndAmpersandNamesOnTheStatusLine)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    // The status line stays one line: a name of more than 20 characters, or
    // one too wide for the line, shows its first characters and "..", the
    // hint the whole line; the main window's label cuts the same way.
    struct Row {
        const char *ssid;
        bool whole; // shown as it is
    };
    // The first name has exactly 20 characters and would pass the count, yet it is cut, because
    // the label at its normal width is too narrow for it with the address behind. The 32 wide
    // letters fill an SSID to its limit, and the last name is short enough to stay whole.
    for (const Row &r : {Row{"ABCDEFGHIJKLMNOPQRST", false}, Row{"ABCDEFGHIJKLMNOPQRSTU", false},
                         Row{"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", false}, Row{"Tom & Jerry", true}}) {
        SCOPED_TRACE(r.ssid);
        WLAN_STATUS st{};
        st.ssid.SsidLength = static_cast<ULONG>(std::strlen(r.ssid));
        // An SSID is a length and bytes without a closing zero, so the length is set first and
        // just that many bytes are copied. The 32-character name leaves no room for a terminator.
        std::memcpy(st.ssid.Ssid, r.ssid, st.ssid.SsidLength);
        const UCHAR bssid[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        std::memcpy(st.apBssid, bssid, 6);
        std::string status, address;
        FormLinkInfo->DisplayAPStatus(status, address, st);
        const std::string tail = " <--> 00-11-22-33-44-55 ";
        ASSERT_GT(status.size(), tail.size());
        EXPECT_EQ(status.substr(status.size() - tail.size()), tail);
        const std::string name = status.substr(0, status.size() - tail.size());
        const std::string ssid = r.ssid;
        if (r.whole) {
            EXPECT_EQ(name, ssid);
        } else {
            // At least one character and the two dots must remain. The check is an assertion
            // because the substr calls below subtract 2 from the size.
            ASSERT_GE(name.size(), 3u);
            EXPECT_EQ(name.substr(name.size() - 2), "..");
            EXPECT_LE(name.size() - 2, 20u);
            // The part before the dots has to be the beginning of the real name. Cutting by bytes
            // is enough here, since these names are plain ASCII.
            EXPECT_EQ(ssid.substr(0, name.size() - 2), name.substr(0, name.size() - 2));
        }
        const TLabel *line = FormLinkInfo->FrameLinkInfoWireless->lblStatus;
        EXPECT_TRUE(FitsOnOneLine(line, status));
        EXPECT_EQ(std::string(line->Hint), ssid + tail);
        const std::string mainName = Text(FormMain->lblSSID);
        EXPECT_TRUE(FitsOnOneLine(FormMain->lblSSID, mainName));
        EXPECT_TRUE(mainName == ssid ||
                    (mainName.size() > 2 && mainName.substr(mainName.size() - 2) == ".." &&
                     ssid.substr(0, mainName.size() - 2) == mainName.substr(0, mainName.size() - 2)))
            << mainName;
        EXPECT_EQ(std::string(FormMain->lblSSID->Hint), ssid);
        // A label may take "&" as the mark of a shortcut key and leave it out of what it paints.
        // Comparing the displayed text with the whole line shows that "Tom & Jerry" keeps its
        // ampersand.
        FormLinkInfo->FrameLinkInfoWireless->lblStatus->Caption = status;
        EXPECT_EQ(std::string(line->DisplayText()), status);
    }
}

// The warning depends on two things, the Wi-Fi Display button being visible and the reminder box
// not being ticked. The test takes them in turn, with hidden windows in between, so that a visible
// warning must come from the latest click.
TEST_F(LinkStatus, WiFiDisplayWarningComesWithWiFiDirectUntilDeclined)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    FormMain->Left = 500;
    FormMain->Top = 300;
    FormMain->BtnWiFiDisplay->Visible = false;
    FormMain->BtnWiFiDirectClick(FormMain->BtnWiFiDirect);
    EXPECT_FALSE(WiFiDisplayWaning->Visible) << "no warning without the Wi-Fi Display button";

    FormMain->BtnWiFiDisplay->Visible = true;
    // Two rounds, because closing the warning without ticking its box must not count as declining
    // it.
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        FormMain->BtnWiFiDirectClick(FormMain->BtnWiFiDirect);
        ASSERT_TRUE(WiFiDisplayWaning->Visible);
        // Centred over the Wi-Fi Direct window it is about, as a message box.
        const TRect box = WiFiDisplayWaning->BoundsRect, direct = FormWiFiDirect->BoundsRect;
        // The centres may differ by one pixel, as halving an odd width or height drops the half.
        EXPECT_NEAR(box.Left + box.Width() / 2, direct.Left + direct.Width() / 2, 1);
        EXPECT_NEAR(box.Top + box.Height() / 2, direct.Top + direct.Height() / 2, 1);
        WiFiDisplayWaning->Hide();
    }
    WiFiDisplayWaning->Show();
    WiFiDisplayWaning->CheckDonotReminder->Checked = true;
    WiFiDisplayWaning->Hide();
    FormMain->BtnWiFiDirectClick(FormMain->BtnWiFiDirect);
    EXPECT_FALSE(WiFiDisplayWaning->Visible);
}

// The band text alone does not settle the mode. With the selection dialog off, the unticked box is
// ignored and 5 GHz gives 8; with the dialog on, the same unticked box gives 2, and ticking it
// gives 8 again. A text that is no known band gives 0.
TEST_F(LinkStatus, BandTextGivesThePhyModeThe11nBoxAllows)
{
    Start(Scenario("WinOS=51\nAdmin=1\n", "Antennas=2\nN=1\nAC=0\n"));
    TCheckBox *box11n = FormAdvanced->FrameAdvancedWireless->chBox11NMode;
    struct Row {
        const char *name;
        BOOL selectDialog;
        bool ticked;
        TUIStrId band;
        int phyMode;
    };
    const Row rows[] = {
        {"NWithoutTheDialog24", 0, false, STR_24GHZ, 9},       {"NWithoutTheDialog5", 0, false, STR_5GHZ, 8},
        {"NWithoutTheDialogBoth", 0, false, STR_24GHZ5GHZ, 5}, {"DialogBoxUnticked5", 1, false, STR_5GHZ, 2},
        {"DialogBoxUntickedBoth", 1, false, STR_24GHZ5GHZ, 3}, {"DialogBoxTicked5", 1, true, STR_5GHZ, 8},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Both inputs are set afresh for each row, so no row depends on what the one before it
        // left in the library's field or the box.
        QNWLAPI.bSelect11nDialog = r.selectDialog;
        box11n->Checked = r.ticked;
        EXPECT_EQ(FormMain->WirelessModeToPhyMode(UIStr(r.band)), r.phyMode);
    }
    EXPECT_EQ(FormMain->WirelessModeToPhyMode("something else"), 0);
}

// The partition on the band divides the help button from the close button:
// it shows only with both of them.
TEST_F(LinkStatus, PartitionShowsOnlyBetweenTheHelpAndCloseButtons)
{
    // A help file of this test's own name: the program looks for it in its
    // folder, which the other test programs share.
    const std::string helpName = "Partition test help " + std::to_string(::getpid());
    const std::filesystem::path help = std::filesystem::path(QnExeDir()) / (helpName + "_USA.chm");
    // The main window reads [Settings] and [MainMenu] from the program's
    // settings as it shows.
    struct ProgramSettings {
        // Points the program's settings at this test's folder for as long as the object lives. The
        // destructor takes that back on every way out of the test, so the next test in this
        // process does not read this file.
        explicit ProgramSettings(const std::filesystem::path &file) { SettingsFile::UseProgramFile(file.string()); }
        ~ProgramSettings() { SettingsFile::UseProgramFile(""); }
    } programSettings(dir / "QnUI.ini");
    struct Row {
        const char *name;
        bool helpFile;
        const char *mainMenu;
        bool helpShown, partitionShown, closeShown;
    };
    const Row rows[] = {
        {"NoHelpFile", false, "", false, false, true},
        {"HelpFile", true, "", true, true, true},
        {"HelpSwitchedOff", true, "Help=0\n", false, false, true},
        {"CloseSwitchedOff", true, "Close=0\n", true, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Removed at the start of each row, so that a row without a help file does not find one
        // left by the row before or by an earlier run.
        std::filesystem::remove(help);
        if (r.helpFile)
            std::ofstream(help) << "help";
        // The text must be set before Start, since the program reads it while its main window
        // comes up. The row's line lands under [MainMenu], where a missing key leaves the button
        // on, as the first two rows show for Close.
        settings = "[Settings]\nHelpFile=" + helpName + "\n[MainMenu]\n" + r.mainMenu;
        Start(Scenario("WinOS=51\nAdmin=1\n"));
        // Leaves the loop instead of the test, so that the help file is still removed below. It
        // lies in a folder shared with other test programs.
        if (HasFatalFailure())
            break;
        FormMain->Show();
        EXPECT_EQ(FormMain->SysBtnHelp->Visible, r.helpShown);
        EXPECT_EQ(FormMain->ImgPartition->Visible, r.partitionShown);
        EXPECT_EQ(FormMain->SysBtnClose->Visible, r.closeShown);
    }
    std::filesystem::remove(help);
}

// A help file that is there but cannot be opened (here it leads out of the
// program's folder) is told in the message box, not only logged.
TEST_F(LinkStatus, HelpButtonTellsWhenTheHelpFileCannotBeOpened)
{
    Start(Scenario("WinOS=51\nAdmin=1\n"));
    std::ofstream(dir / "outside.chm") << "help";
    const std::filesystem::path help = std::filesystem::path(QnExeDir()) / "Quenor WLAN Utility Help_USA.chm";
    // Creating a link fails if the name is taken, so whatever an interrupted run may have left
    // goes first.
    std::filesystem::remove(help);
    std::filesystem::create_symlink(dir / "outside.chm", help);
    std::vector<std::string> shown;
    // The click does not return while the message box is open, so the watcher has to be set up
    // before it and answers from within the running loop. It acts only while the result is still
    // mrNone; otherwise a box that is about to close could be recorded twice.
    Watch(10ms, [&] {
        if (FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
            shown.push_back(FormMessageBox->m_strMessage);
            FormMessageBox->ModalResult = mrOk;
        }
    });
    FormMain->SysBtnHelpClick(FormMain->SysBtnHelp);
    // The link is removed before the check, so the shared folder is restored whatever the result.
    // The comparison of whole lists then demands exactly one message with this text.
    std::filesystem::remove(help);
    EXPECT_EQ(shown, std::vector<std::string>{"The help file cannot be opened."});
}

} // namespace
