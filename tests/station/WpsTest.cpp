// WPS from the profile list's WPS button through the editor's WPS pages, on
// a world with a short walk time: push button and PIN as enrollee (success
// connects with the received credential and stores it; every failure ends
// with its message and the poll stops), the PIN checks, and the status table.
#include "EditorFixture.h"

#include "core/BssidRepository.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSConnectPage.h"
#include "station/ProfileEditWPSPage.h"
#include "station/ProfileEditWPSPinPage.h"
#include "station/ProfileForm.h"
#include "station/SelEnrolleeForm.h"
#include "station/WPS20WiFiTestBedForm.h"
#include "tests/support/NamedCases.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <utility>

using namespace edittest;
using namespace profedit;
using namespace std::chrono_literals;

namespace {

constexpr const char *kHomeKey = "quenor-home-2026";

// A press, and a run looking for its peer, last the walk time. Only the push
// button's failures wait for a walk to run out; every other run must find
// its peer however long a loaded machine takes from the press (the editor
// alone waits 600 ms before it starts the run).
constexpr std::chrono::milliseconds kWalk = 120s;
// Long beside that start and the 200 ms poll, short enough to wait for.
constexpr std::chrono::milliseconds kFailingWalk = 8s;
// How long a failure shows before the run ends: long beside the poll.
constexpr std::chrono::milliseconds kHold = 3s;

// Home offers WPS with a registrar; Lobby's AP has none (it answers M2D).
std::string WpsWorld(const std::string &rest = {}, std::chrono::milliseconds walk = kWalk, int winOS = 51)
{
    const std::string timing = "WpsWalkMs=" + std::to_string(walk.count()) +
                               "\nWpsStepMs=5\nWpsHoldMs=" + std::to_string(kHold.count()) + "\n";
    return shelltest::ScenarioText("WinOS=" + std::to_string(winOS) + "\n", timing, "",
                                   std::string("[AP.Home]\nSSID=QuenorHome\nBSSID=00:11:22:33:44:55\nChannel=6\n"
                                               "Security=WPA2PSK\nCipher=AES\nKey=") +
                                       kHomeKey +
                                       "\nWPS=1\nWPSPin=12345670\nUUID=home-uuid\n"
                                       "[AP.Lobby]\nSSID=QuenorLobby\nBSSID=00:11:22:33:44:66\nChannel=1\n"
                                       "Security=Open\nWPS=1\nWPSRegistrar=0\n" +
                                       rest);
}

std::string Prefixed(bool pin, TUIStrId text)
{
    return UIStr(pin ? STR_WPS_STATUS_PIN : STR_WPS_STATUS_PBC) + UIStr(text);
}

std::string SsidOf(const WLAN_STATUS &st)
{
    return std::string(reinterpret_cast<const char *>(st.ssid.Ssid), std::min<size_t>(st.ssid.SsidLength, 32));
}

class WpsEditor : public EditorTest {
protected:
    void StartWps(const std::string &scenario = WpsWorld(),
                  const std::vector<std::string> &networks = {"QuenorHome", "QuenorLobby"})
    {
        StartWorld(scenario);
        QNWLAPI.bSupport8DigitPin = 1;
        QNWLAPI.bSupport4DigitPin = 1;
        // The program's first scan has filled the repository.
        ASSERT_TRUE(Pump([] { return QNWLAPI.pRepositBssidList && FormProfile; }));
        ASSERT_TRUE(Pump([&] {
            return std::all_of(networks.begin(), networks.end(),
                               [&](const std::string &n) { return RepositoryHas(n); });
        }));
    }

    bool RepositoryHas(const std::string &ssid)
    {
        const qn::BssidListView list(QNWLAPI.pRepositBssidList, QNWLAPI.ulRepositBufSize);
        for (ULONG i = 0; i < list.Count(); ++i)
            if (list.Ssid(i) == ssid)
                return true;
        return false;
    }

    // The profile list's WPS button opens the editor on the WPS page.
    void OpenWps()
    {
        TFormProfile &list = *FormProfile;
        TFormProfileEdit &ed = Editor();
        ASSERT_EQ(ed.InitWpsPages(list.MakeNewProfileName(), list.GetNextProfileId()), 1);
        ed.m_bNewProfile = 1;
        list.m_bWPSButton = 1;
        ed.m_nWPSMode = 2;
        ed.FrameProfileEditWPS->chBoxExternalRegistrar->Checked = false;
        ed.Show();
        ASSERT_EQ(Page(), "FrameProfileEditWPS");
    }

    void ChooseAp(const std::string &ssid)
    {
        auto *box = Control<TComboBox>("cboxSSID");
        // The method page's list, not the wireless page's.
        box = Editor().FrameProfileEditWPS->cboxSSID;
        const int index = box->Items->IndexOf(ssid);
        ASSERT_GE(index, 0) << ssid;
        box->UserSelected(index);
    }

    TFrameProfileEditWPSConnect &Connect() { return *Editor().FrameProfileEditWPSConnect; }
    std::string Status() { return Connect().editWPSStatus->Text; }
    // Every text the status line took, in order.
    void RecordStatus()
    {
        Connect().editWPSStatus->OnChange = [this](TObject *) { m_statusLines.push_back(Status()); };
    }
    bool StatusShown(const std::string &text)
    {
        return std::find(m_statusLines.begin(), m_statusLines.end(), text) != m_statusLines.end();
    }
    std::vector<std::string> m_statusLines;

    // Waits until the run is over: the poll stopped and the bar back at 0 %.
    // A run ends at the latest when its walk has run out and its failure has
    // shown.
    bool WaitForEnd(std::chrono::milliseconds walk = 0ms)
    {
        return Pump([&] { return !Editor().TimerWPSStatus->Enabled && Connect().lblPersent->Caption == "0 %"; },
                    walk + kHold + 30s);
    }

    // PIN method, the AP chosen by hand, to the PIN page.
    void ToPinPage(const std::string &ssid)
    {
        Editor().FrameProfileEditWPS->rBtnPIN->UserClicked();
        ChooseAp(ssid);
        Next();
        ASSERT_EQ(Page(), "FrameProfileEditWPSPin");
    }

    bool ConnectedTo(const std::string &ssid)
    {
        const WLAN_STATUS st = WorldStatus();
        return st.status == QnStatus_Connected && SsidOf(st) == ssid;
    }

    // The stored profile made from the received credential.
    bool StoredFor(const std::string &ssid, WLANPROFILE &found)
    {
        for (const WLANPROFILE &p : qn::ReadStoredProfiles())
            if (std::string(reinterpret_cast<const char *>(p.SSID.Ssid), std::min<size_t>(p.SSID.SsidLength, 32)) ==
                ssid) {
                found = p;
                return true;
            }
        return false;
    }

    void ExpectJoinedHome()
    {
        ASSERT_TRUE(Pump([&] { return !Open(); }, 15s)) << "the editor stays open; status: " << Status();
        ASSERT_TRUE(Pump([&] { return ConnectedTo("QuenorHome"); }, 15s)) << "never connected with the credential";
        WLANPROFILE stored{};
        ASSERT_TRUE(StoredFor("QuenorHome", stored));
        EXPECT_EQ(stored.enumAuthenMode, Ndis802_11AuthModeWPA2PSK);
        EXPECT_EQ(stored.enumEncryStatus, Ndis802_11Encryption3Enabled);
        EXPECT_EQ(std::string(stored.chPskKey, strnlen(stored.chPskKey, sizeof stored.chPskKey)), kHomeKey);
        ULONG flag = 1;
        QnCall(QNWLAPI.QNWL_ReadWPSFlag, &flag);
        EXPECT_EQ(flag, 0u) << "the run is over";
    }
};

TEST_F(WpsEditor, PushButtonJoinsTheApWhoseButtonIsPressed)
{
    StartWps();
    OpenWps();
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSConnect");
    ASSERT_TRUE(Connect().BtnPBC->Enabled);
    RecordStatus();
    Connect().BtnPBC->Click();
    ASSERT_TRUE(Pump([&] { return Status() == Prefixed(false, STR_WPS_STATUS_PBC_NO_AP); }))
        << "the run waits for a button: " << Status();
    ASSERT_EQ(SimCtl({"wps", "Home"}), 0);
    ExpectJoinedHome();
    EXPECT_TRUE(TakeMessages().empty());
    // The success step ends on the run's own line; the verification scan
    // and connect write theirs after it.
    const std::string scanning = "Get WPS profile successfully. Scanning...";
    const auto received = std::find(m_statusLines.begin(), m_statusLines.end(), scanning);
    ASSERT_NE(received, m_statusLines.end());
    ASSERT_NE(received + 1, m_statusLines.end());
    EXPECT_EQ(received[1], Prefixed(false, STR_WPS_STATUS_GET_PROFILE));
    EXPECT_EQ(m_statusLines.back(), "Get WPS profile successfully. Connecting...");
}

struct PbcFailure {
    const char *name;
    std::vector<const char *> pressed;
    TUIStrId shownWhileRunning;
};
QN_CASE_PRINTS_ITS_NAME(PbcFailure)

const PbcFailure kPbcFailures[] = {
    {"NobodyPresses", {}, STR_WPS_STATUS_PBC_NO_AP},
    {"TwoButtonsOverlap", {"Home", "Lobby"}, STR_WPS_STATUS_PBC_TOO_MANY_AP},
};

class WpsPbcFailure : public WpsEditor, public ::testing::WithParamInterface<PbcFailure> {};

TEST_P(WpsPbcFailure, EndsWithItsMessageAndThePollStops)
{
    StartWps(WpsWorld({}, kFailingWalk));
    OpenWps();
    Next();
    // A press lasts the walk time: the buttons are pressed just before the run.
    for (const char *ap : GetParam().pressed)
        ASSERT_EQ(SimCtl({"wps", ap}), 0);
    const size_t mark = Mark();
    Connect().BtnPBC->Click();
    ASSERT_TRUE(Pump([&] { return Status() == Prefixed(false, GetParam().shownWhileRunning); }, kFailingWalk + 30s));
    ASSERT_TRUE(WaitForEnd(kFailingWalk)) << Status();
    EXPECT_EQ(Status(), Prefixed(false, STR_WPS_STATUS_EAP_FAILED));
    EXPECT_TRUE(Open()) << "the user may try again";
    EXPECT_TRUE(Connect().BtnPBC->Enabled);
    EXPECT_FALSE(Calls("QNWL_WPSDisconnect(", mark).empty()) << "the driver's run is ended";
    ULONG flag = 1;
    QnCall(QNWLAPI.QNWL_ReadWPSFlag, &flag);
    EXPECT_EQ(flag, 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, WpsPbcFailure, ::testing::ValuesIn(kPbcFailures), testsupport::CaseName{});

// The AP's registrar takes the PIN the user typed into it: here the PIN the
// page shows, or one that differs in a half.
struct PinRun {
    const char *name;
    const char *ap;
    // The AP's PIN made from the page's: its first half or second half
    // changed, or kept.
    int changedHalf;
    bool joins;
    TUIStrId failure;
};
QN_CASE_PRINTS_ITS_NAME(PinRun)

const PinRun kPinRuns[] = {
    {"RightPinJoins", "QuenorHome", 0, true, STR_WPS_STATUS_EAP_FAILED},
    {"WrongFirstHalfFailsAfterM4", "QuenorHome", 1, false, STR_WPS_STATUS_PASSWORD_MISMATCH},
    {"WrongSecondHalfFailsAfterM6", "QuenorHome", 2, false, STR_WPS_STATUS_PASSWORD_MISMATCH},
    {"ApWithoutRegistrarAnswersM2D", "QuenorLobby", 0, false, STR_WPS_STATUS_EAP_M2D_RECEIVED},
};

class WpsPinRun : public WpsEditor, public ::testing::WithParamInterface<PinRun> {};

TEST_P(WpsPinRun, EnrolleeByPin)
{
    const PinRun &run = GetParam();
    StartWps();
    OpenWps();
    ToPinPage(run.ap);
    std::string pin = Control<TEdit>("editPinCode")->Text;
    ASSERT_EQ(pin.size(), 8u);
    EXPECT_FALSE(Control<TEdit>("editPinCode")->Enabled) << "an enrollee's PIN is drawn, not typed";
    if (run.changedHalf == 1)
        pin[0] = pin[0] == '9' ? '0' : static_cast<char>(pin[0] + 1);
    else if (run.changedHalf == 2)
        pin[5] = pin[5] == '9' ? '0' : static_cast<char>(pin[5] + 1);
    ASSERT_EQ(SimCtl({"ap", "set", run.ap == std::string("QuenorHome") ? "Home" : "Lobby", "WPSPin=" + pin}), 0);
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSConnect");
    const size_t mark = Mark();
    RecordStatus();
    Connect().BtnPIN->Click();
    if (run.joins) {
        ExpectJoinedHome();
        return;
    }
    ASSERT_TRUE(WaitForEnd()) << Status();
    EXPECT_TRUE(StatusShown(Prefixed(true, run.failure)));
    EXPECT_EQ(Status(), Prefixed(true, STR_WPS_STATUS_EAP_FAILED));
    EXPECT_FALSE(ConnectedTo("QuenorHome"));
    // The request named the AP chosen on the method page.
    const auto modes = Calls("QNWL_SetWPSMode(", mark);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_NE(modes[0].find(run.ap), std::string::npos) << modes[0];
}

INSTANTIATE_TEST_SUITE_P(Runs, WpsPinRun, ::testing::ValuesIn(kPinRuns), testsupport::CaseName{});

// A run that ends without a credential gives back the link it took: the
// active profile is applied again and connects, and the profile list marks
// it connected, not failed.
enum class RunEnd { PinMismatch, Cancelled, NoButtonPressed };

struct EndCase {
    const char *name;
    int winOS;
    RunEnd end;
};
QN_CASE_PRINTS_ITS_NAME(EndCase)

const EndCase kEnds[] = {
    {"PinMismatchThenFinish", 51, RunEnd::PinMismatch},
    {"PinMismatchThenFinishOnAnOlderSystem", 21, RunEnd::PinMismatch},
    {"CancelledWhileWaitingForAButton", 51, RunEnd::Cancelled},
    {"NoButtonPressedInTime", 51, RunEnd::NoButtonPressed},
};

class WpsRunEnd : public WpsEditor, public ::testing::WithParamInterface<EndCase> {
protected:
    // The list's mark on the row of `name`: 0 the check, 1 the failure
    // cross, -1 none; -2 when the row is missing.
    int ListMark(const std::string &name)
    {
        TListView *rows = FormProfile->lvProfileList;
        for (int i = 0; i < rows->Items->Count; ++i)
            if (rows->Items->Item[i]->SubItems->Strings[0] == name)
                return rows->Items->Item[i]->ImageIndex;
        return -2;
    }
};

TEST_P(WpsRunEnd, GivesTheLinkBackToTheActiveProfile)
{
    const EndCase &c = GetParam();
    const std::chrono::milliseconds walk = c.end == RunEnd::NoButtonPressed ? 2s : kWalk;
    StartWps(WpsWorld(std::string("[Profile.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nCipher=AES\nKey=") + kHomeKey +
                          "\nActive=1\n",
                      walk, c.winOS));
    ASSERT_TRUE(Pump([&] { return ConnectedTo("QuenorHome"); })) << "the active profile connects at start";
    OpenWps();
    if (c.end == RunEnd::PinMismatch) {
        ToPinPage("QuenorHome");
        std::string pin = Control<TEdit>("editPinCode")->Text;
        ASSERT_EQ(pin.size(), 8u);
        pin[0] = pin[0] == '9' ? '0' : static_cast<char>(pin[0] + 1);
        ASSERT_EQ(SimCtl({"ap", "set", "Home", "WPSPin=" + pin}), 0);
    }
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSConnect");
    const size_t mark = Mark();
    if (c.end == RunEnd::PinMismatch)
        Connect().BtnPIN->Click();
    else
        Connect().BtnPBC->Click();
    ASSERT_TRUE(Pump([&] { return !ConnectedTo("QuenorHome"); })) << "the run takes the link";

    if (c.end == RunEnd::Cancelled) {
        ASSERT_TRUE(Pump([&] { return Status() == Prefixed(false, STR_WPS_STATUS_PBC_NO_AP); })) << Status();
        Editor().BtnProfileCancel->Click();
    } else {
        ASSERT_TRUE(WaitForEnd(walk)) << Status();
        EXPECT_EQ(Status(), Prefixed(c.end == RunEnd::PinMismatch, STR_WPS_STATUS_EAP_FAILED));
        ASSERT_TRUE(Connect().BtnFinish->Enabled);
        Connect().BtnFinish->Click();
    }
    EXPECT_FALSE(Open());

    ASSERT_TRUE(Pump([&] { return ConnectedTo("QuenorHome"); }, 15s)) << "the link never came back";
    const auto applied = Calls("QNWL_SetWLANProfile(", mark);
    ASSERT_FALSE(applied.empty());
    EXPECT_NE(applied.back().find("name=\"Home\""), std::string::npos) << applied.back();
    ULONG flag = 1;
    QnCall(QNWLAPI.QNWL_ReadWPSFlag, &flag);
    EXPECT_EQ(flag, 0u);
    FormProfile->RefreshProfileList();
    FormProfile->TimerProfileTimer(nullptr);
    EXPECT_EQ(ListMark("Home"), 0) << "marked connected, not failed";
}

INSTANTIATE_TEST_SUITE_P(Runs, WpsRunEnd, ::testing::ValuesIn(kEnds), testsupport::CaseName{});

// The documented way (docs/trying-by-hand.md) on the shipped scenario: the PIN page shows a PIN (an
// eight-digit one, or a four-digit one after its button), the user types it
// into the home router with qnsimctl, and Start PIN joins.
struct ReadmePin {
    const char *name;
    bool fourDigits;
};
QN_CASE_PRINTS_ITS_NAME(ReadmePin)

const ReadmePin kReadmePins[] = {{"EightDigits", false}, {"FourDigits", true}};

class WpsReadmePin : public WpsEditor, public ::testing::WithParamInterface<ReadmePin> {};

// The shipped scenario with its scans, connection and WPS steps shortened.
std::string ShippedWithShortSteps()
{
    std::string text = shelltest::ShippedScenario();
    for (const char *key : {"ScanMs", "AssociateMs", "AuthMs", "DhcpMs"})
        text =
            std::regex_replace(text, std::regex(std::string("\n") + key + "=[0-9]+"), std::string("\n") + key + "=40");
    const size_t timing = text.find("[Timing]\n");
    if (timing != std::string::npos)
        text.insert(timing + 9, "WpsStepMs=5\n");
    return text;
}

TEST_P(WpsReadmePin, TheShownPinTypedIntoTheRouterJoins)
{
    StartWps(ShippedWithShortSteps(), {"QuenorHome"});
    // The program has connected its active profile, as at every start.
    ASSERT_TRUE(Pump([&] { return ConnectedTo("QuenorHome"); }));
    OpenWps();
    ToPinPage("QuenorHome");
    if (GetParam().fourDigits) {
        auto *renew = Editor().FrameProfileEditWPSPin->BtnRenew4;
        ASSERT_TRUE(renew->Visible && renew->Enabled);
        renew->Click();
    }
    const std::string pin = Control<TEdit>("editPinCode")->Text;
    ASSERT_EQ(pin.size(), GetParam().fourDigits ? 4u : 8u) << pin;
    ASSERT_EQ(SimCtl({"ap", "set", "Home", "WPSPin=" + pin}), 0);
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSConnect");
    RecordStatus();
    Connect().BtnPIN->Click();
    ExpectJoinedHome();
    EXPECT_FALSE(StatusShown(Prefixed(true, STR_WPS_STATUS_PASSWORD_MISMATCH)));
}

INSTANTIATE_TEST_SUITE_P(Runs, WpsReadmePin, ::testing::ValuesIn(kReadmePins), testsupport::CaseName{});

// With the automatic PIN switch (a setting, offered below Vista) the user
// picks no AP: the run walks the WPS list, skips an AP that offers only its
// push button, and moves on from an AP whose registrar refuses the PIN to
// the next, which takes it.
TEST_F(WpsEditor, AutomaticPinWalksTheApsToOneThatTakesThePin)
{
    settings = "[WPS]\nWPSAutoPIN=1\n";
    // Two APs that take a PIN (their password ID is the default one, 0),
    // and one that offers only its push button (ID 4).
    // Steps slow beside the 200 ms poll, so that the bar moves on the first AP.
    StartWps(shelltest::ScenarioText(
        "WinOS=21\n", "WpsStepMs=300\nWpsHoldMs=1000\n", "",
        std::string("[AP.Home]\nSSID=QuenorHome\nBSSID=00:11:22:33:44:55\nChannel=6\nSecurity=WPA2PSK\nCipher=AES\n"
                    "Key=") +
            kHomeKey +
            "\nWPS=1\nWPSPasswordId=0\n"
            "[AP.Lobby]\nSSID=QuenorLobby\nBSSID=00:11:22:33:44:66\nChannel=1\nSecurity=Open\nWPS=1\n"
            "WPSPasswordId=0\n"
            "[AP.Button]\nSSID=QuenorButton\nBSSID=00:11:22:33:44:77\nChannel=11\nSecurity=Open\nWPS=1\n"
            "WPSPasswordId=4\n"));
    ASSERT_TRUE(Pump([&] { return RepositoryHas("QuenorButton"); }));
    OpenWps();
    TFrameProfileEditWPS &method = *Editor().FrameProfileEditWPS;
    ASSERT_TRUE(method.chBoxAuto->Visible);
    method.rBtnPIN->UserClicked();
    ASSERT_TRUE(method.chBoxAuto->Enabled);
    method.chBoxAuto->UserToggled();
    EXPECT_FALSE(method.cboxSSID->Enabled) << "the AP is not the user's choice";
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSPin");
    EXPECT_EQ(Control<TComboBox>("cBoxConfigMode")->Items->Count, 1) << "an enrollee only";
    const std::string pin = Control<TEdit>("editPinCode")->Text;
    ASSERT_EQ(pin.size(), 8u);

    // The PIN APs in the order of the list: the last takes the page's PIN,
    // the one before has another.
    std::vector<std::string> pinAps;
    for (int i = 0; i < method.cboxSSID->Items->Count; ++i)
        if (std::string(method.cboxSSID->Items->Strings[i]) != "QuenorButton")
            pinAps.push_back(method.cboxSSID->Items->Strings[i]);
    ASSERT_EQ(pinAps.size(), 2u);
    std::string otherPin = pin;
    otherPin[0] = pin[0] == '9' ? '0' : static_cast<char>(pin[0] + 1);
    const auto apName = [](const std::string &ssid) { return ssid == "QuenorHome" ? "Home" : "Lobby"; };
    ASSERT_EQ(SimCtl({"ap", "set", apName(pinAps[0]), "WPSPin=" + otherPin}), 0);
    ASSERT_EQ(SimCtl({"ap", "set", apName(pinAps[1]), "WPSPin=" + pin}), 0);

    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSConnect");
    // The bar as each status line is written.
    std::vector<std::pair<std::string, std::string>> lines;
    Connect().editWPSStatus->OnChange = [&](TObject *) {
        lines.emplace_back(Status(), std::string(Connect().lblPersent->Caption));
    };
    const size_t mark = Mark();
    Connect().BtnPIN->Click();
    ASSERT_TRUE(Pump([&] { return ConnectedTo(pinAps[1]); }, 60s)) << Status();
    const auto next = std::find_if(lines.begin(), lines.end(), [&](const auto &line) {
        return line.first == "Start PIN connection - " + pinAps[1];
    });
    ASSERT_NE(next, lines.end());
    ASSERT_TRUE(std::any_of(lines.begin(), next, [](const auto &line) {
        return line.second != "0 %" && line.second != "5 %";
    })) << "the first AP's run moved the bar";
    EXPECT_EQ(next->second, "5 %") << "the next AP starts from the start";
    WLANPROFILE stored{};
    EXPECT_TRUE(Pump([&] { return StoredFor(pinAps[1], stored); }));
    // In the list's order; an AP not linked within the program's five
    // seconds (a busy machine's) is passed by, and the walk goes round again.
    const auto modes = Calls("QNWL_SetWPSMode(", mark);
    ASSERT_GE(modes.size(), 2u);
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_NE(modes[i].find(pinAps[i % 2]), std::string::npos) << testing::PrintToString(modes);
    EXPECT_NE(modes.back().find(pinAps[1]), std::string::npos) << testing::PrintToString(modes);
    EXPECT_FALSE(Calls("QNWL_SetWPSAutoSelect(1", mark).empty());
    EXPECT_TRUE(TakeMessages().empty());
}

struct TypedPin {
    const char *name;
    ULONG version;
    const char *pin;
    bool accepted;
    TUIStrId message; // when refused
};
QN_CASE_PRINTS_ITS_NAME(TypedPin)

const TypedPin kTypedPins[] = {
    {"CheckDigitRight", 0x20, "12345670", true, STR_ERROR_PIN},
    {"LeadingZerosKept", 0x20, "00000000", true, STR_ERROR_PIN},
    {"CheckDigitWrong", 0x20, "12345671", false, STR_ERROR_PIN},
    {"FourDigitsOnWps2", 0x20, "0123", true, STR_ERROR_PIN},
    {"FourDigitsOnWps1", 0x10, "0123", false, STR_INVALID_PIN},
    {"SevenDigits", 0x20, "1234567", false, STR_INVALID_PIN},
    {"Empty", 0x20, "", false, STR_INVALID_PIN},
};

class WpsTypedPin : public WpsEditor, public ::testing::WithParamInterface<TypedPin> {};

// A registrar types the AP's PIN: a wrong one gets its message, stays on
// the page and starts nothing.
TEST_P(WpsTypedPin, RegistrarPinIsChecked)
{
    const TypedPin &t = GetParam();
    StartWps();
    OpenWps();
    ToPinPage("QuenorHome");
    Editor().m_dwWPSVersion = t.version;
    Choose("cBoxConfigMode", 1);
    ASSERT_TRUE(Control<TEdit>("editPinCode")->Enabled);
    TakeMessages();
    const size_t mark = Mark();
    Type("editPinCode", t.pin);
    Next();
    if (t.accepted) {
        EXPECT_TRUE(TakeMessages().empty());
        EXPECT_EQ(Editor().m_strPinCode, t.pin);
        return;
    }
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{UIStr(t.message)});
    EXPECT_EQ(Page(), "FrameProfileEditWPSPin");
    EXPECT_TRUE(Calls("QNWL_SetWPSMode(", mark).empty());
}

INSTANTIATE_TEST_SUITE_P(Pins, WpsTypedPin, ::testing::ValuesIn(kTypedPins), testsupport::CaseName{});

struct StatusCase {
    const char *name;
    ULONG word;
    std::string text;
    int progress;
};
QN_CASE_PRINTS_ITS_NAME(StatusCase)

// What the status line shows for a status word, and where the bar goes.
TEST_F(WpsEditor, StatusTable)
{
    StartWps();
    const auto pin = [](TUIStrId id) { return Prefixed(true, id); };
    const auto pbc = [](TUIStrId id) { return Prefixed(false, id); };
    const StatusCase cases[] = {
        {"M2 received in a PIN run", WPS_STATUS_PIN_RUN | 19, pin(STR_WPS_STATUS_EAP_M2_RECEIVED), 45},
        {"scanning by push button", 2, pbc(STR_WPS_STATUS_SCAN_AP), 10},
        {"link up", 4, pbc(STR_WPS_STATUS_LINK_UP), 20},
        {"M8 received", 26, pbc(STR_WPS_STATUS_EAP_M8_RECEIVED), 85},
        {"done sent", 27, pbc(STR_WPS_STATUS_EAP_RSP_DONE_SENT), 90},
        {"M1 received as registrar", 34, pbc(STR_WPS_STATUS_EAP_M1_RECEIVED), 40},
        {"done received", 43, pbc(STR_WPS_STATUS_EAP_REQ_DONE_RECEIVED), 90},
        {"NACK sent has its literal", 8, UIStr(STR_WPS_STATUS_PBC) + "Sending EAP-Rsp (NACK)", -1},
        {"an unlisted code shows the prefix alone", 12, UIStr(STR_WPS_STATUS_PBC), -1},
        {"an unlisted high code too", WPS_STATUS_PIN_RUN | 263, UIStr(STR_WPS_STATUS_PIN), -1},
        {"overlap", 257, pbc(STR_WPS_STATUS_PBC_TOO_MANY_AP), -1},
        {"no AP pressed", 258, pbc(STR_WPS_STATUS_PBC_NO_AP), -1},
        {"password mismatch", WPS_STATUS_PIN_RUN | 262, pin(STR_WPS_STATUS_PASSWORD_MISMATCH), -1},
        {"the end", WPS_STATUS_PIN_RUN | 516, pin(STR_WPS_STATUS_EAP_FAILED), -1},
        {"external registrar looks for enrollees", 44, pbc(STR_WPS_STATUS_EXTREG_SCAN_ENROLLEE), -1},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WpsStatusText(c.word), c.text);
        const wps::StatusRow *row = wps::FindStatus(c.word & WPS_STATUS_CODE_MASK);
        EXPECT_EQ(row ? row->progress : -1, c.progress);
    }
}

TEST_F(WpsEditor, TheAdaptersButtonStartsARun)
{
    StartWps();
    ASSERT_TRUE(Pump([&] { return Editor().TimerWPSHWPBC->Enabled; }))
        << "the button is watched while the adapter is in";
    ASSERT_EQ(SimCtl({"wps", "Home"}), 0);
    const size_t mark = Mark();
    ASSERT_EQ(SimCtl({"wps", "adapter"}), 0);
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_WriteWPSFlag(1", mark).empty(); }, 15s))
        << "the press is seen by the button's poll";
    // The exchange's own link shows as connected while it lasts: the stored
    // credential is the run's outcome, and the connection made with it follows.
    WLANPROFILE stored{};
    ASSERT_TRUE(Pump([&] { return StoredFor("QuenorHome", stored); }, 20s)) << Status();
    EXPECT_EQ(std::string(stored.chPskKey, strnlen(stored.chPskKey, sizeof stored.chPskKey)), kHomeKey);
    ASSERT_TRUE(Pump([&] { return ConnectedTo("QuenorHome"); }, 20s)) << Status();
    EXPECT_TRUE(Calls("QNWL_SetWPSMode(", mark).empty()) << "the driver runs the exchange itself";
}

// The station configures Home as registrar with the AP's device PIN: the
// AP takes a fresh network of the station's, and the station joins it.
class WpsRegistrar : public WpsEditor {
protected:
    std::string RunRegistrar()
    {
        StartWps(WpsWorld("[Enrollee.Printer]\nMAC=00:AA:BB:CC:DD:01\nModel=Quenor Printer\nPIN=87654325\n"));
        if (HasFatalFailure())
            return {};
        OpenWps();
        ToPinPage("QuenorHome");
        Choose("cBoxConfigMode", 1);
        const std::string ssid = Editor().FrameProfileEditWPSPin->m_strDetailSsid;
        EXPECT_EQ(ssid.rfind("ExRegNW", 0), 0u) << ssid;
        Type("editPinCode", "12345670");
        Next();
        EXPECT_EQ(Page(), "FrameProfileEditWPSConnect");
        Connect().BtnPIN->Click();
        EXPECT_TRUE(Pump([&] { return ConnectedTo(ssid); }, 20s)) << Status();
        return ssid;
    }
};

TEST_F(WpsRegistrar, ReconfiguresTheApAndJoinsItsNewNetwork)
{
    const std::string ssid = RunRegistrar();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{UIStr(STR_WPS_MSGBOX_CONFIGAP_RECONFIGURE)})
        << "a configured WPS 2.0 AP is reconfigured only when the user says so";
    WLANPROFILE stored{};
    ASSERT_TRUE(StoredFor(ssid, stored));
    EXPECT_EQ(stored.enumAuthenMode, Ndis802_11AuthModeWPA2PSK);
    EXPECT_EQ(strnlen(stored.chPskKey, sizeof stored.chPskKey), 64u);
    // The AP carries the new network in the scan, at its own BSSID.
    ASSERT_TRUE(Pump([&] { return RepositoryHas(ssid); }, 15s));
    // The external registrar starts through the AP once the link stands; an
    // enrollee found closes the editor and offers "Config STA".
    ASSERT_TRUE(Pump([&] { return Editor().m_bEnableConfigSTA == 1; }, 15s)) << Status();
    EXPECT_FALSE(Calls("QNWL_StartExtregWPS(").empty());
    EXPECT_FALSE(Open());
}

TEST_F(WpsRegistrar, ExternalRegistrarConfiguresTheEnrolleeChosenInThePicker)
{
    const std::string ssid = RunRegistrar();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Pump([&] { return Editor().m_bEnableConfigSTA == 1 && !Open(); }, 15s)) << Status();
    TakeMessages();
    QNWLAPI.bExternalRegistrar = 1;
    QNWLAPI.bEnrolleeInfoDialog = 1;
    // The picker is answered from inside its own loop: the printer's row, OK.
    bool picked = false;
    Watch(std::chrono::milliseconds(20), [&] {
        if (!FormSelEnrollee || !FormSelEnrollee->Visible || picked)
            return;
        TListView *list = FormSelEnrollee->m_lvEnrolleeList;
        for (int i = 0; i < list->Items->Count; ++i)
            if (std::string((*list->Items)[i]->Caption) == "00-AA-BB-CC-DD-01") {
                EXPECT_EQ(std::string((*list->Items)[i]->SubItems->Strings[0]), "0x0000(PIN)");
                EXPECT_EQ(std::string((*list->Items)[i]->SubItems->Strings[1]), "Quenor Printer");
                list->ItemIndex = i;
                picked = true;
                FormSelEnrollee->BtnOK->Click();
                return;
            }
    });

    // A second network the registrar may hand out: the page offers every
    // usable stored profile, not only a lone one.
    WLANPROFILE other{};
    ASSERT_TRUE(StoredFor(ssid, other));
    qn::CopyToField(other.strProfileName, "Spare");
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteProfile, "Spare", static_cast<const WLANPROFILE *>(&other)), QNWL_ERROR_SUCCESS);
    OpenWps();
    TFrameProfileEditWPS &method = *Editor().FrameProfileEditWPS;
    method.chBoxExternalRegistrar->Visible = true; // as the setting shows it
    method.rBtnPIN->UserClicked();
    method.chBoxExternalRegistrar->UserToggled();
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSPin");
    EXPECT_TRUE(Control<TRadioButton>("rBtnConfigSTA")->Checked);
    EXPECT_TRUE(Control<TRadioButton>("rBtnConfigSTA")->Enabled);
    Type("editPinCode", "87654325"); // the printer's PIN
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditExtregWPSProfile");
    EXPECT_EQ(std::string(Control<TLabel>("lblSsid")->Caption), ssid) << "the network the station holds";
    EXPECT_EQ(Control<TComboBox>("cboxProfileName")->Items->Count, 2) << "both stored networks are offered";
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSConnect");
    const size_t mark = Mark();
    RecordStatus();
    Connect().BtnPIN->Click();
    ASSERT_TRUE(picked) << "the picker was shown";
    ASSERT_TRUE(Pump([&] { return StatusShown(UIStr(STR_WPS_STATUS_EXTREG_CONFIGSTA_OK)); }, 15s)) << Status();
    EXPECT_FALSE(Calls("QNWL_SetSelEnrolleeMAC(", mark).empty());
    bool configured = false;
    for (const std::string &line : Journal())
        configured = configured || line.find("enrollee Printer configured ssid=") != std::string::npos;
    EXPECT_TRUE(configured);
    EXPECT_FALSE(Open());
}

// A registrar hands the AP the network typed on the credential page: the AP
// takes it, and the station joins it with the typed key.
TEST_F(WpsRegistrar, TheApTakesTheNetworkTypedOnTheCredentialPage)
{
    StartWps();
    OpenWps();
    ToPinPage("QuenorHome");
    Choose("cBoxConfigMode", 1);
    Type("editPinCode", "12345670");
    Control<TButton>("BtnSetWPSProfile")->Click();
    ASSERT_EQ(Page(), "FrameProfileEditWPSProfile");
    Type("editSSID", "QuenorLab");
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditKey");
    Type("editPSKey", "lab-pass-2026");
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditWPSConnect");
    const size_t mark = Mark();
    Connect().BtnPIN->Click();
    ASSERT_TRUE(Pump([&] { return ConnectedTo("QuenorLab"); }, 20s)) << Status();
    WLANPROFILE stored{};
    ASSERT_TRUE(StoredFor("QuenorLab", stored));
    EXPECT_EQ(stored.enumAuthenMode, Ndis802_11AuthModeWPA2PSK);
    EXPECT_EQ(std::string(stored.chPskKey, strnlen(stored.chPskKey, sizeof stored.chPskKey)), "lab-pass-2026");
    for (const std::string &line : Journal())
        EXPECT_EQ(line.find("lab-pass-2026"), std::string::npos) << "no key in the journal: " << line;
    EXPECT_FALSE(Calls("QNWL_SetWPSMode(", mark).empty());
}

struct TestBedCase {
    const char *name;
    const char *version;
    const char *switches;
    const char *captionBefore;
    ULONG switchedTo;
    std::vector<bool> boxes; // protocol extensibility, two IEs, RSN off, WSC IE, fragmentation
};
QN_CASE_PRINTS_ITS_NAME(TestBedCase)

const TestBedCase kTestBeds[] = {
    {"Version57IsOneZero", "0x57", "0", "Switch to WPS version 2.0", 0x20, {false, false, false, false, false}},
    {"SwitchWordShown", "0x20", "0x0C", "Switch to WPS version 1.0", 0x10, {false, false, true, true, false}},
};

class WpsTestBed : public WpsEditor, public ::testing::WithParamInterface<TestBedCase> {};

TEST_P(WpsTestBed, ShowsTheSwitchesAndSwitchesTheVersion)
{
    const TestBedCase &c = GetParam();
    StartWorld(shelltest::ScenarioText(
        "WinOS=51\n", "", std::string("WPSVersion=") + c.version + "\nWPS20TestBed=" + c.switches + "\n", ""));
    TFormWPS20WiFiTestBed &bed = *FormWPS20WiFiTestBed;
    bed.Show();
    EXPECT_EQ(std::string(bed.m_btnSwitchWPSVersion->Caption), c.captionBefore);
    const std::vector<bool> shown{bed.m_chkProtoExt->Checked, bed.m_chkProbeReqTwoIE->Checked,
                                  bed.m_chkDisableRSNIE->Checked, bed.m_chkEnableWSCIE->Checked,
                                  bed.m_chkEAPWSCFrag->Checked};
    EXPECT_EQ(shown, c.boxes);
    bed.m_btnSwitchWPSVersion->Click();
    ULONG now = 0;
    QnCall(QNWLAPI.QNWL_QueryWPSVersion, &now);
    EXPECT_EQ(now, c.switchedTo);
    EXPECT_EQ(Editor().m_dwWPSVersion, c.switchedTo);
    EXPECT_EQ(std::string(Editor().FrameProfileEditWPS->lblWPSVersion->Caption), c.switchedTo == 0x20 ? "2.0" : "1.0");
    EXPECT_EQ(bed.m_chkProtoExt->Enabled, c.switchedTo == 0x20);
    EXPECT_TRUE(TakeMessages().empty());
    bed.Close();
}

INSTANTIATE_TEST_SUITE_P(Versions, WpsTestBed, ::testing::ValuesIn(kTestBeds), testsupport::CaseName{});

} // namespace
