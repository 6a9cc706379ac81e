// The soft access point through the program's windows on a world of its
// own: the AP-client switch with its SSID and key prompt, the extended-AP
// window starting the access point and sharing the wired adapter's
// connection, stations joining, refused and leaving in the client table, the
// station switch taking it off the air, an unplugged adapter taking the
// prompt along and the access point coming back with it, sharing as it was;
// a sleep, the radio switch however quickly it moved, and a set-up the system
// refuses when the radio is back; and the values the page refuses.
#include "core/NetLookups.h"
#include "core/QnwlLib.h"
#include "direct/ExtendedAPConfigFrame.h"
#include "direct/ExtendedAPForm.h"
#include "direct/ExtendedAPIdPwdForm.h"
#include "direct/ExtendedAPMacTableFrame.h"
#include "direct/ExtendedAPSharing.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/vcl/Vcl.h"
#include "shell/MainForm.h"
#include "sim/world/World.h"
#include "tests/direct/RadioBlips.h"
#include "tests/shell/ModesFixture.h"
#include "tests/support/NamedCases.h"
#include "tests/support/RunProgram.h"
#include "ui/ResourceForm.h"
#include "ui/ShellNotify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kWorld = R"([SoftAP]
Subnet=127.0.47
Channel=11
[Station.Phone]
MAC=02:5A:00:00:00:01
Name=Alice-Phone
Join=0
[Station.Tablet]
MAC=02:5A:00:00:00:02
Name=Living-Room-Tablet
Join=0
[Station.Laptop]
MAC=02:5A:00:00:00:03
Name=Guest-Laptop
Key=guessing-the-key
Join=0
[NetAdapter.Internet]
Kind=Ethernet
Description=Onboard Gigabit Ethernet Controller
ConnectionName=Local Area Connection
Internet=1
[NetAdapter.Bluetooth]
Kind=Bluetooth
Description=Bluetooth Personal Area Network Device
ConnectionName=Bluetooth Network Connection
)";

constexpr const char *kKey = "correct-horse-42";

class SoftAp : public modes::AdapterWorld {
protected:
    void SetUp() override
    {
        AdapterWorld::SetUp();
        // The prompt is answered by the test that brings it up.
        softApAnswer = mrNone;
        // What the process remembers of sharing, as a fresh start has it.
        extap::Sharing() = {};
    }

    void StartWorld(const std::string &sections)
    {
        Start(modes::Scenario(51, "Admin=1\n", "", sections));
        ASSERT_NE(FormMain, nullptr);
        ASSERT_NE(FormExtendedAP, nullptr);
        config = FormExtendedAP->FrameExtendedAPConfig;
        table = FormExtendedAP->FrameExtendedAPMacTable;
    }

    // The program as it starts again after the switch to AP-client mode.
    // Only there is the window's button shown: in station mode the link
    // poll closes the window within two seconds.
    void StartInApClientMode(const std::string &sections)
    {
        sim::Store::SetDword("OpMode", OP_MODE_APCLIENT);
        StartWorld(sections);
        ASSERT_TRUE(Pump([] { return FormMain->BtnExtendedAP->Visible; }));
    }

    // qnsimctl's answer, "" when it failed.
    std::string Ctl(const std::vector<std::string> &args)
    {
        return testsupport::QnsimctlAnswer(args, [] { Application->ProcessMessages(); });
    }

    // The station's row of "station list": key=value words.
    std::map<std::string, std::string> Station(const std::string &name)
    {
        std::map<std::string, std::string> row;
        std::string out = Ctl({"station", "list"});
        std::replace(out.begin(), out.end(), '\t', '\n');
        std::istringstream rows(out);
        for (std::string line; std::getline(rows, line);) {
            if (line.rfind(name + " ", 0) != 0)
                continue;
            std::istringstream words(line);
            for (std::string w; words >> w;)
                if (const size_t eq = w.find('='); eq != std::string::npos)
                    row[w.substr(0, eq)] = w.substr(eq + 1);
        }
        return row;
    }

    // MAC -> authentication text of the table's rows.
    std::map<std::string, std::string> Rows() const
    {
        std::map<std::string, std::string> rows;
        for (int i = 0; i < table->lvMacList->Items->Count; ++i) {
            TListItem *item = table->lvMacList->Items->Item[i];
            rows[item->Caption] = item->SubItems->Strings[0];
        }
        return rows;
    }

    bool JournalHas(const std::string &text, size_t from = 0)
    {
        const std::vector<std::string> lines = Journal();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return true;
        return false;
    }

    // Apply's sharing worker has ended, with the DHCP server it starts.
    void WaitForSharingWorker(size_t mark)
    {
        ASSERT_TRUE(Pump([&] { return config->BtnApply->Enabled; }));
        if (JournalHas("QNWL_EnableICS(", mark)) {
            ASSERT_TRUE(Pump([&] { return JournalHas("QNWL_EnableDhcpServer(", mark); }));
        }
    }

    void OpenWindow()
    {
        FormMain->BtnExtendedAPClick(nullptr);
        ASSERT_TRUE(Pump([] { return FormExtendedAP->Visible; }));
    }

    TFrameExtendedAPConfig *config = nullptr;
    TFrameExtendedAPMacTable *table = nullptr;
};

TEST_F(SoftAp, StartedFromTheWindowStationsJoinAndLeaveSharingIsRecordedAndTheStationSwitchStopsIt)
{
    StartWorld(kWorld);
    // No settings stored: the switch to AP-client mode asks for them.
    bool prompted = false;
    Watch(10ms, [&] {
        if (FormExtendedAPIdPwd->Visible && FormExtendedAPIdPwd->ModalResult == mrNone && !prompted) {
            prompted = true;
            FormExtendedAPIdPwd->editPSKKey->Text = kKey;
            FormExtendedAPIdPwd->BtnOK->Click();
        }
    });
    FormMain->OnTraySwitchAPClientMode(nullptr);
    ASSERT_TRUE(prompted);
    UCHAR mac[6] = {};
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_QueryMacAddrs, mac), QNWL_ERROR_SUCCESS);
    const std::string ssid = DefaultSoftApSsid(mac);
    EXPECT_TRUE(JournalHas("QNWL_WriteExtAPConfig(\"" + ssid + "\"")) << ssid;
    EXPECT_TRUE(JournalHas("QNWL_SetAndWriteOPMode(2)"));
    ASSERT_TRUE(Pump([] { return FormMain->BtnExtendedAP->Visible; }));

    // The page shows what the prompt stored and offers the wired adapter,
    // the only one besides the access point that can share.
    OpenWindow();
    EXPECT_EQ(std::string(config->editSSID->Text), ssid);
    EXPECT_EQ(std::string(config->editPSKKey->Text), kKey);
    ASSERT_EQ(config->cBoxWAN->Items->Count, 1);
    EXPECT_EQ(std::string(config->cBoxWAN->Text), "Onboard Gigabit Ethernet Controller");

    size_t mark = Mark();
    config->BtnApply->Click();
    EXPECT_FALSE(FormExtendedAP->Visible);
    EXPECT_TRUE(JournalHas("QNWL_HostedNetworkSetup(\"" + ssid + "\"", mark));
    EXPECT_FALSE(config->BtnApply->Enabled) << "while sharing is switched over";
    WaitForSharingWorker(mark);
    EXPECT_TRUE(JournalHas("QNWL_EnableICS(\"Local Area Connection\"", mark));
    EXPECT_TRUE(JournalHas("QNWL_EnableDhcpServer(1)", mark));
    EXPECT_NE(Ctl({"softap"}).find("sharing=\"Local Area Connection\">"), std::string::npos) << Ctl({"softap"});
    EXPECT_EQ(GetServiceStatus("SharedAccess"), 4) << "the sharing service runs";

    // Phone and tablet know the key; the guest's laptop does not.
    OpenWindow();
    FormExtendedAP->TabBtnMacTable->Click();
    const std::map<std::string, std::string> joined = {{"02-5A-00-00-00-01", "Authenticated"},
                                                       {"02-5A-00-00-00-02", "Authenticated"}};
    EXPECT_TRUE(Pump([&] { return Rows() == joined; }, 15s)) << Rows().size();
    EXPECT_NE(std::string(table->lblBSSID->Caption), "00-00-00-00-00-00");
    EXPECT_TRUE(Pump([&] { return JournalHas("softap station Laptop 02:5A:00:00:00:03 refused"); }));
    for (const auto &joiner : {std::pair{"Phone", "Alice-Phone"}, std::pair{"Tablet", "Living-Room-Tablet"}}) {
        const char *name = joiner.first;
        SCOPED_TRACE(name);
        std::map<std::string, std::string> row;
        EXPECT_TRUE(Pump([&] { return (row = Station(name)).count("ip") != 0; }));
        EXPECT_EQ(row["name"], std::string("\"") + joiner.second + "\"");
        EXPECT_EQ(row["ip"].rfind("127.0.47.", 0), 0u) << row["ip"];
        EXPECT_TRUE(row.count("seconds"));
    }
    EXPECT_EQ(Station("Laptop")["state"], "away");

    // The access point's own address reaches the configuration page.
    FormExtendedAP->TabBtnConfig->Click();
    EXPECT_TRUE(Pump([&] { return config->lblIPAddress->Caption == "127.0.47.1"; }))
        << std::string(config->lblIPAddress->Caption);

    FormExtendedAP->TabBtnMacTable->Click();
    ASSERT_FALSE(Ctl({"station", "leave", "Tablet"}).empty());
    EXPECT_TRUE(Pump([&] { return Rows().size() == 1 && Rows().count("02-5A-00-00-00-01"); }, 10s));

    // Applying again with the same adapter sets the access point up again
    // but leaves sharing as it is.
    FormExtendedAP->TabBtnConfig->Click();
    mark = Mark();
    config->BtnApply->Click();
    EXPECT_TRUE(JournalHas("QNWL_HostedNetworkSetup(", mark));
    Settle(300ms);
    EXPECT_FALSE(JournalHas("QNWL_EnableICS(", mark));
    EXPECT_TRUE(config->BtnApply->Enabled);

    // Back to station mode: off the air, sharing off, the table empty.
    OpenWindow();
    FormExtendedAP->TabBtnMacTable->Click();
    FormMain->OnTraySwitchSTAMode(nullptr);
    EXPECT_TRUE(JournalHas("QNWL_HostedNetworkStopUsing("));
    EXPECT_FALSE(FormExtendedAP->Visible);
    // The list may be empty already; the address goes at the table's next refresh.
    EXPECT_TRUE(Pump(
        [&] {
            return table->lvMacList->Items->Count == 0 && std::string(table->lblBSSID->Caption) == "00-00-00-00-00-00";
        },
        10s))
        << std::string(table->lblBSSID->Caption);
    EXPECT_NE(Ctl({"softap"}).find("state=off"), std::string::npos);
    EXPECT_NE(Ctl({"softap"}).find("sharing=off"), std::string::npos);
}

TEST_F(SoftAp, TheSettingsPromptOpenWhenTheAdapterIsUnpluggedClosesAndNothingSwitches)
{
    StartWorld(kWorld);
    bool unplugged = false;
    size_t mark = 0;
    Watch(10ms, [&] {
        if (!FormExtendedAPIdPwd->Visible || FormExtendedAPIdPwd->ModalResult != mrNone)
            return;
        if (unplugged) {
            if (FormMain->m_bPreStatusDeviceExist == 0) {
                ADD_FAILURE() << "the prompt outlived its adapter";
                FormExtendedAPIdPwd->ModalResult = mrCancel;
            }
            return;
        }
        unplugged = true;
        FormExtendedAPIdPwd->editPSKKey->Text = kKey;
        mark = Mark();
        // The world unplugs on its own thread; the prompt's loop hears of it.
        loopDuringSimCtl = false;
        EXPECT_EQ(SimCtl({"unplug"}), 0);
        loopDuringSimCtl = true;
    });
    FormMain->OnTraySwitchAPClientMode(nullptr);
    ASSERT_TRUE(unplugged);
    EXPECT_FALSE(FormExtendedAPIdPwd->Visible);
    EXPECT_EQ(FormMain->m_bPreStatusDeviceExist, 0);
    EXPECT_FALSE(JournalHas("QNWL_WriteExtAPConfig(", mark));
    EXPECT_FALSE(JournalHas("QNWL_SetAndWriteOPMode(", mark)) << "no switch, no relaunch";
}

// Whether the worker that switches sharing over has ended when the adapter goes.
struct UnplugCase {
    const char *name;
    bool workerDone;
};
QN_CASE_PRINTS_ITS_NAME(UnplugCase)

class SoftApUnplug : public SoftAp, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(SoftApUnplug, TheAccessPointComesBackWithItsAdapterSharingAndServingAsBefore)
{
    StartInApClientMode(kWorld);
    OpenWindow();
    config->editSSID->Text = "Cafe";
    config->editPSKKey->Text = kKey;
    size_t mark = Mark();
    config->BtnApply->Click();
    ASSERT_TRUE(JournalHas("QNWL_HostedNetworkSetup(\"Cafe\"", mark));
    if (GetParam().workerDone) {
        WaitForSharingWorker(mark);
        ASSERT_NE(Ctl({"softap"}).find("dhcp=on sharing=\"Local Area Connection\">"), std::string::npos)
            << Ctl({"softap"});
    }

    mark = Mark();
    ASSERT_FALSE(Ctl({"unplug"}).empty());
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 0; }));
    ASSERT_TRUE(Pump([&] { return config->BtnApply->Enabled; }));
    const std::string after = Ctl({"softap"});
    EXPECT_NE(after.find("state=off"), std::string::npos) << after;
    // What the user set up stays while the adapter is away; a worker under
    // way does what the user's Apply asked.
    if (GetParam().workerDone) {
        EXPECT_NE(after.find("dhcp=on sharing=\"Local Area Connection\">"), std::string::npos) << after;
        EXPECT_FALSE(JournalHas("QNWL_DisableDhcpServer(", mark));
        EXPECT_FALSE(JournalHas("QNWL_DisableICS(", mark));
    }

    // Back on the air with the adapter, sharing the wired connection again
    // whether or not the worker could switch it over before the adapter went.
    ASSERT_FALSE(Ctl({"plug"}).empty());
    std::string back;
    EXPECT_TRUE(Pump([&] {
        back = Ctl({"softap"});
        return back.find("state=on ssid=\"Cafe\"") != std::string::npos &&
               back.find("dhcp=on sharing=\"Local Area Connection\">") != std::string::npos;
    })) << back;
}

INSTANTIATE_TEST_SUITE_P(Worker, SoftApUnplug,
                         ::testing::Values(UnplugCase{"AfterSharingIsOn", true},
                                           UnplugCase{"WhileSharingIsSwitchedOver", false}),
                         testsupport::CaseName{});

// The access point on the air sharing the wired connection, started from the
// window, after Wi-Fi Direct had been on before the switch to AP-client mode.
class SoftApOnAir : public SoftAp {
protected:
    void StartOnAir()
    {
        sim::Store::SetDword("WiFiDirectFlag", 1);
        StartInApClientMode(kWorld);
        OpenWindow();
        config->editSSID->Text = "Cafe";
        config->editPSKKey->Text = kKey;
        const size_t mark = Mark();
        config->BtnApply->Click();
        WaitForSharingWorker(mark);
        ASSERT_NE(Ctl({"softap"}).find("state=on ssid=\"Cafe\""), std::string::npos) << Ctl({"softap"});
    }

    // The access point as Apply left it: on the air, sharing and serving.
    bool Back(std::string &answer)
    {
        return Pump([&] {
            answer = Ctl({"softap"});
            return answer.find("state=on ssid=\"Cafe\"") != std::string::npos &&
                   answer.find("dhcp=on sharing=\"Local Area Connection\">") != std::string::npos;
        });
    }

    // What the user set up and only the user changes.
    std::vector<std::string> Writes(size_t mark)
    {
        std::vector<std::string> writes;
        for (const char *call : {"QNWL_DisableDhcpServer(", "QNWL_DisableICS(", "QNWL_HostedNetworkStopUsing(",
                                 "QNWL_WriteExtAPConfig(", "QNWL_SetAndWriteOPMode(", "QNWL_WriteWifiDirectFlag("})
            for (const std::string &line : Calls(call, mark))
                writes.push_back(line);
        return writes;
    }
};

TEST_F(SoftApOnAir, ASleepTakesItOffTheAirAndTheWakePutsItBackAsItWas)
{
    StartOnAir();
    // No need to wait the wake-up's five seconds here.
    FormMain->WiFiDirectWakeUpControlTimer->Interval = 50;
    const size_t mark = Mark();
    ASSERT_EQ(SimCtl({"suspend"}), 0);
    ASSERT_TRUE(Pump([&] { return JournalHas("softap off (the machine sleeps)", mark); }));
    ASSERT_EQ(SimCtl({"resume"}), 0);
    std::string back;
    EXPECT_TRUE(Back(back)) << back;
    EXPECT_EQ(Writes(mark), std::vector<std::string>{});
}

// The list of stations, filled anew at every tick of its timer, keeps the
// station the user chose chosen and focused; one that leaves takes the choice
// with it, no other row takes it.
TEST_F(SoftApOnAir, TheStationChosenStaysChosenThroughTheTableRefreshesUntilItLeaves)
{
    StartOnAir();
    OpenWindow();
    FormExtendedAP->TabBtnMacTable->Click();
    ASSERT_TRUE(Pump([&] { return Rows().size() == 2; }, 15s)) << "the phone and the tablet never joined";
    TListView *list = table->lvMacList;
    const auto chosen = [list] {
        const TListItem *selected = list->Selected;
        const TListItem *focused = list->ItemFocused;
        return std::string(selected ? std::string(selected->Caption) : "none") + " focused " +
               (focused ? std::string(focused->Caption) : "none");
    };
    for (int i = 0; i < list->Items->Count; ++i) {
        if (std::string(list->Items->Item[i]->Caption) == "02-5A-00-00-00-02") {
            list->UserFocused(list->Items->Item[i]);
            list->UserSelectionChanged({list->Items->Item[i]});
        }
    }
    ASSERT_EQ(chosen(), "02-5A-00-00-00-02 focused 02-5A-00-00-00-02");
    const size_t mark = Mark();
    ASSERT_TRUE(Pump([&] { return Calls("QNWL_HostedNetworkQueryStatus(", mark).size() >= 2; }))
        << "the table was not refreshed";
    EXPECT_EQ(chosen(), "02-5A-00-00-00-02 focused 02-5A-00-00-00-02");

    ASSERT_FALSE(Ctl({"station", "leave", "Tablet"}).empty());
    ASSERT_TRUE(Pump([&] { return Rows().size() == 1; }, 10s));
    EXPECT_EQ(chosen(), "none focused none");
}

TEST_F(SoftApOnAir, ASetUpThatFailsWhenTheRadioIsBackIsSaidAndChangesNothingStored)
{
    StartOnAir();
    TTrayIcon *tray = QnNotifyIcon(FormMain->Handle, TFormMain::TRAY_ICON_ID);
    ASSERT_NE(tray, nullptr);
    const int shown = tray->BalloonShowCount();
    const size_t mark = Mark();
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    ASSERT_TRUE(Pump([] { return !FormMain->m_bRadio; }));
    // Meanwhile the system no longer allows the hosted network.
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_SetAllowOrDisallowHostedNetwork, FALSE), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(SimCtl({"radio", "on"}), 0);
    ASSERT_TRUE(Pump([&] { return tray->BalloonShowCount() > shown; }));
    EXPECT_EQ(std::string(tray->BalloonTitle), UIStr(STR_BtnHintExtendedAP));
    EXPECT_EQ(std::string(tray->BalloonHint), UIStr(STR_HOST_NETSTART_FAIL));
    const std::string now = Ctl({"softap"});
    EXPECT_NE(now.find("state=off"), std::string::npos) << now;
    EXPECT_NE(now.find("dhcp=on sharing=\"Local Area Connection\">"), std::string::npos) << now;
    EXPECT_EQ(Writes(mark), std::vector<std::string>{});

    // Allowed again, the next time the radio comes back it is back as it was.
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_SetAllowOrDisallowHostedNetwork, TRUE), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    ASSERT_TRUE(Pump([] { return !FormMain->m_bRadio; }));
    ASSERT_EQ(SimCtl({"radio", "on"}), 0);
    std::string back;
    EXPECT_TRUE(Back(back)) << back;
}

// The radio off and on again sooner than the program's radio poll sees it
// (the driver's state tells it that the access point went), bouncing, and
// slowly: the access point is back on the air as Apply left it each time,
// with the stations the driver has in the window's table, and nothing
// stored changes.
class SoftApThroughTheSwitch : public SoftApOnAir, public ::testing::WithParamInterface<directtest::RadioBlip> {
protected:
    // The table as the driver has it: its address, and its two stations that
    // know the key.
    bool TableShowsTheDriversAccessPoint()
    {
        const std::string ap = Ctl({"softap"});
        const size_t at = ap.find(" bssid=");
        if (at == std::string::npos)
            return false;
        std::string bssid = ap.substr(at + 7, 17);
        std::replace(bssid.begin(), bssid.end(), ':', '-');
        return std::string(table->lblBSSID->Caption) == bssid &&
               Rows() == std::map<std::string, std::string>{{"02-5A-00-00-00-01", "Authenticated"},
                                                            {"02-5A-00-00-00-02", "Authenticated"}};
    }
};

TEST_P(SoftApThroughTheSwitch, ComesBackAsItWasAndStoresNothing)
{
    StartOnAir();
    OpenWindow();
    FormExtendedAP->TabBtnMacTable->Click();
    ASSERT_TRUE(Pump([this] { return TableShowsTheDriversAccessPoint(); })) << Ctl({"softap"});
    const shelltest::StoreSnapshot stored;
    const size_t mark = Mark();

    // The poll has just looked: the next look is a second away.
    FormMain->TimerRadioStatus->Enabled = false;
    FormMain->TimerRadioStatus->Enabled = true;
    directtest::MoveTheSwitch(
        GetParam(),
        [this](const std::string &to) {
            ASSERT_EQ(SimCtl({"radio", to}), 0);
        },
        [this](std::chrono::milliseconds time) { Settle(time); },
        [this] { ASSERT_TRUE(Pump([] { return !FormMain->m_bRadio; })) << "the radio seen off"; });

    std::string back;
    EXPECT_TRUE(Back(back)) << back;
    EXPECT_TRUE(Pump([this] { return TableShowsTheDriversAccessPoint(); })) << Ctl({"softap"});
    EXPECT_EQ(Writes(mark), std::vector<std::string>{});
    EXPECT_EQ(stored.Changes(), "");
}

INSTANTIATE_TEST_SUITE_P(Blips, SoftApThroughTheSwitch, ::testing::ValuesIn(directtest::kRadioBlips),
                         testsupport::CaseName{});

struct Entry {
    const char *name;
    std::string ssid;
    std::string key;
    std::string clients;
    TUIStrId refusal; // STR_OK: accepted
    ULONG clientsWritten = 0;
    std::string note = {}; // what the message adds about the key's characters
};

TEST_F(SoftAp, ThePageRefusesWhatTheRecordCannotHoldWithItsMessages)
{
    StartInApClientMode(kWorld);
    const BOOL shown = QNWLAPI.bMaxClientNumber;
    QNWLAPI.bMaxClientNumber = 1;
    OpenWindow();
    ASSERT_TRUE(config->editClientNumber->Visible);
    const std::string euro = "\xE2\x82\xAC";
    std::string elevenEuros;
    for (int i = 0; i < 11; ++i)
        elevenEuros += euro;
    std::string fortyAccents;
    for (int i = 0; i < 40; ++i)
        fortyAccents += "\xC3\xA9";
    const std::string hex64(64, 'a');
    const std::vector<Entry> cases = {
        {"EmptySsid", "", kKey, "8", STR_ADHOCINPUTSSID},
        {"SsidOf33Bytes", elevenEuros, kKey, "8", STR_ADHOCINPUTSSID},
        {"KeyOfSeven", "Cafe", "1234567", "8", STR_MSGWPA2PSKKEYINVALID},
        {"Key64WithNonHex", "Cafe", hex64.substr(0, 63) + "g", "8", STR_MSGWPA2PSKKEYINVALID},
        {"KeyOf80Bytes", "Cafe", fortyAccents, "8", STR_MSGWPA2PSKKEYINVALID, 0,
         " It holds the character \"\xC3\xA9\" at its start."},
        {"KeyPastedWithItsLineBreak", "Cafe", "soft-ap-key\n", "8", STR_MSGWPA2PSKKEYINVALID, 0,
         " It holds a line break at its end."},
        {"NoClients", "Cafe", kKey, "0", STR_EXTAP_INVALID_MAXCLIENT},
        {"NineClients", "Cafe", kKey, "9", STR_EXTAP_INVALID_MAXCLIENT},
        {"Key63AnyCharacters", "Cafe", std::string(62, ' ') + "~", "3", STR_OK, 3},
        {"Key64Hex", "Cafe", hex64, "1", STR_OK, 1},
        {"EmptyClientsMeanEight", "Cafe", kKey, "", STR_OK, 8},
    };
    for (const Entry &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow();
        config->editSSID->Text = c.ssid;
        config->editPSKKey->Text = c.key;
        config->editClientNumber->Text = c.clients;
        messages.clear();
        const size_t mark = Mark();
        config->BtnApply->Click();
        if (c.refusal != STR_OK) {
            EXPECT_EQ(messages, std::vector<std::string>{UIStr(c.refusal) + c.note});
            EXPECT_FALSE(JournalHas("QNWL_WriteExtAPConfig(", mark));
            EXPECT_FALSE(JournalHas("QNWL_HostedNetworkSetup(", mark));
            EXPECT_TRUE(FormExtendedAP->Visible) << "the page stays open";
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(JournalHas(
                "QNWL_WriteExtAPConfig(\"Cafe\", ********, " + std::to_string(c.clientsWritten) + ")", mark));
            EXPECT_TRUE(JournalHas("QNWL_HostedNetworkSetup(\"Cafe\"", mark));
            WaitForSharingWorker(mark);
        }
    }
    QNWLAPI.bMaxClientNumber = shown;
}

// Which adapters the page offers to share and which one it proposes.
struct ChoiceCase {
    const char *name;
    std::string adapters; // [NetAdapter.*] sections
    std::vector<std::string> offered;
    std::string proposed;     // "" when nothing is
    std::string applied = {}; // chosen and applied, then proposed on the next visit
};
QN_CASE_PRINTS_ITS_NAME(ChoiceCase)

class SharingChoice : public SoftAp, public ::testing::WithParamInterface<ChoiceCase> {};

std::string Wired(const std::string &name, const std::string &description, const std::string &more)
{
    return "[NetAdapter." + name + "]\nKind=Ethernet\nDescription=" + description + "\nConnectionName=" + name +
           " Connection\n" + more;
}

TEST_P(SharingChoice, OffersTheAdaptersThatCanShareAndProposesOne)
{
    const ChoiceCase &c = GetParam();
    StartInApClientMode(c.adapters);
    OpenWindow();
    std::vector<std::string> offered;
    for (int i = 0; i < config->cBoxWAN->Items->Count; ++i)
        offered.push_back(config->cBoxWAN->Items->Strings[i]);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(std::string(config->cBoxWAN->Text), c.proposed);

    config->editSSID->Text = "Cafe";
    config->editPSKKey->Text = kKey;
    if (!c.applied.empty())
        config->cBoxWAN->ItemIndex = config->cBoxWAN->Items->IndexOf(c.applied);
    const size_t mark = Mark();
    config->BtnApply->Click();
    EXPECT_TRUE(JournalHas("QNWL_HostedNetworkSetup(\"Cafe\"", mark));
    WaitForSharingWorker(mark);
    // With nothing to share the access point runs alone.
    EXPECT_EQ(JournalHas("QNWL_EnableICS(", mark), !c.offered.empty());
    if (!c.applied.empty()) {
        OpenWindow();
        EXPECT_EQ(std::string(config->cBoxWAN->Text), c.applied);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, SharingChoice,
    ::testing::Values(ChoiceCase{"TheLaterOfTwoReachingTheInternetThenTheApplied",
                                 Wired("A", "Ethernet A", "Internet=1\n") + Wired("B", "Ethernet B", "Internet=1\n"),
                                 {"Ethernet A", "Ethernet B"},
                                 "Ethernet B",
                                 "Ethernet A"},
                      ChoiceCase{"TheFirstWhenNoneIsConnected",
                                 Wired("A", "Ethernet A", "Connected=0\n") + Wired("B", "Ethernet B", "Connected=0\n"),
                                 {"Ethernet A", "Ethernet B"},
                                 "Ethernet A"},
                      ChoiceCase{
                          "NeverBluetoothFirewireVirtualOrDisabled",
                          Wired("Wired", "Onboard Ethernet", "Internet=1\n") +
                              "[NetAdapter.Bt]\nKind=Bluetooth\nDescription=Bluetooth PAN\nConnectionName=Bt\n"
                              "[NetAdapter.Fw]\nKind=IEEE1394\nDescription=1394 Net Adapter\nConnectionName=Fw\n"
                              "[NetAdapter.Vw]\nKind=VirtualWiFi\nDescription=Virtual Miniport\nConnectionName=Vw\n" +
                              Wired("Off", "Disabled Ethernet", "Enabled=0\n"),
                          {"Onboard Ethernet"},
                          "Onboard Ethernet"},
                      ChoiceCase{"NoneBesidesTheOwnAdapter",
                                 "[NetAdapter.Bt]\nKind=Bluetooth\nDescription=Bluetooth PAN\nConnectionName=Bt\n",
                                 {},
                                 ""}),
    testsupport::CaseName{});

} // namespace
