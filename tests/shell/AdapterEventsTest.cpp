// The main window follows the adapter being removed and inserted, the
// machine's sleep, console sessions and the radio switches, and turns the
// driver's named events into messages to the Wi-Fi Direct and Wi-Fi Display
// windows. Driven through the scenario, qnsimctl and the journal.
#include "ModesFixture.h"

#include "core/QnwlLib.h"
#include "direct/WiFiDirectForm.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Sync.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "sim/world/World.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScenarioBuilder.h"
#include "ui/ResourceForm.h"

#include <cstring>
#include <ostream>

using namespace modes;

namespace {

// The test fixture of this file: it adds small probes to AdapterWorld that read state and change
// nothing. The tests share one pattern. Mark() is taken before a step, and Calls(text, mark) then
// looks only at what the journal gained since, so that calls made by the start-up or an earlier
// step cannot satisfy a check.
class AdapterEvents : public AdapterWorld {
protected:
    bool PollingTimersRun() const
    {
        return FormMain->TimerSignalQuality->Enabled && FormMain->TimerRadioStatus->Enabled &&
               FormMain->TimerCheckWPACap->Enabled && FormLinkInfo->TimerLinkInfo->Enabled;
    }
    // Not the negation of PollingTimersRun: with three timers on and one off both return false. A
    // test must therefore ask for the state it means, or a half-finished stop would pass as
    // stopped.
    bool PollingTimersStopped() const
    {
        return !FormMain->TimerSignalQuality->Enabled && !FormMain->TimerRadioStatus->Enabled &&
               !FormMain->TimerCheckWPACap->Enabled && !FormLinkInfo->TimerLinkInfo->Enabled;
    }
    // Whether a process of the user still holds the named event.
    static bool EventExists(const char *name)
    {
        // SYNCHRONIZE is the least access that proves the event is there. The handle must be
        // closed again at once, because a named event lives as long as a handle to it is open: a
        // leaked one would keep the event alive and make each later check for its end fail.
        HANDLE h = OpenEventA(SYNCHRONIZE, FALSE, name);
        if (!h)
            return false;
        CloseHandle(h);
        return true;
    }
};

TEST_F(AdapterEvents, UnplugStopsThePollingAndShowsNoAdapterPlugInitialisesTheCardAgain)
{
    Start(Scenario(51));
    ASSERT_EQ(FormMain->m_bPreStatusDeviceExist, 1);
    ASSERT_TRUE(PollingTimersRun());

    // A device change while the adapter is known present changes nothing.
    size_t mark = Mark();
    // Called directly, so its effects are there when it returns and the two checks need no Pump.
    // The case rests on m_bPreStatusDeviceExist being 1, as asserted above.
    FormMain->OnDeviceChange(0);
    EXPECT_TRUE(Calls("QNWL_VerifyCountryRegion(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_Release(", mark).empty());

    // The name and the visible window are set up so that the unplug has something to undo. Without
    // them the checks for an empty name and a hidden window could pass on the state left by the
    // start.
    std::strcpy(FormMain->m_pProfData->strProfileName, "Working");
    FormMain->Show();
    mark = Mark();
    ASSERT_EQ(SimCtl({"unplug"}), 0);
    // The tray icon is the one condition waited for. The checks below read the forms and the
    // journal without waiting again, so the removal has to be handled completely by the time the
    // loop is left.
    ASSERT_TRUE(Pump([] { return FormMain->m_nNowIcon == TFormMain::TRAY_NOEXIST; }));
    EXPECT_EQ(FormMain->m_bDeviceExist, 0);
    EXPECT_EQ(FormMain->m_bPreStatusDeviceExist, 0);
    EXPECT_TRUE(PollingTimersStopped());
    EXPECT_FALSE(FormMain->Visible);
    EXPECT_EQ(FormMain->m_pProfData->strProfileName[0], '\0');
    EXPECT_FALSE(Calls("QNWL_StopAuth(", mark).empty());
    EXPECT_FALSE(Calls("QNWL_Release(", mark).empty());

    // A fresh mark, since the start has already selected the adapter and initialised the card
    // once; the calls looked for below must come from the plug.
    mark = Mark();
    ASSERT_EQ(SimCtl({"plug"}), 0);
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 1; }));
    EXPECT_TRUE(PollingTimersRun());
    EXPECT_NE(FormMain->m_nNowIcon, TFormMain::TRAY_NOEXIST);
    EXPECT_FALSE(Calls("QNWL_AdapterSelect(", mark).empty()) << "the adapter is selected again";
    EXPECT_FALSE(Calls("QNWL_VerifyCountryRegion(", mark).empty()) << "the card is initialised again";
}

// One sleep path. With libraryReady false the test releases the library before the suspend, and no
// QNWL_DisableWifiDirect is expected then. wakeUpStartsWiFiDirect says whether the wake-up timer
// goes on to read the operation mode.
struct SleepCase {
    const char *name;
    int winOS;
    bool libraryReady;
    bool wakeUpStartsWiFiDirect;
};
QN_CASE_PRINTS_ITS_NAME(SleepCase)

class SuspendResume : public AdapterEvents, public ::testing::WithParamInterface<SleepCase> {};

// The flag is stored as TRUE, the machine sleeps and wakes, and the flag is read back at the end.
// In between, the journal must show the driver being switched off without the stored flag or the
// Wi-Fi Display configuration being written.
TEST_P(SuspendResume, SuspendSwitchesWiFiDirectOffInTheDriverAloneAndTheWakeUpStartsItAgain)
{
    const SleepCase &c = GetParam();
    Start(Scenario(c.winOS));
    QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, TRUE);
    if (!c.libraryReady)
        QnCall(QNWLAPI.QNWL_Release);

    size_t mark = Mark();
    ASSERT_EQ(SimCtl({"suspend"}), 0);
    // QNWL_IsWpaCapable is waited for because it comes in each of the cases. Waiting for
    // QNWL_DisableWifiDirect would time out when the library is not ready. Settle then gives late
    // calls time to arrive, which the checks for missing calls below depend on.
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_IsWpaCapable(", mark).empty(); }));
    Settle();
    // Compares two truths, so it checks both ways: with the library ready the list must not be
    // empty, and with it released the list must be empty.
    EXPECT_EQ(Calls("QNWL_DisableWifiDirect(", mark).empty(), !c.libraryReady);
    // What the user stored outlives a sleep the machine never wakes from.
    EXPECT_TRUE(Calls("QNWL_WriteWifiDirectFlag(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_WriteAndSetWDPConfig(", mark).empty());

    ASSERT_EQ(SimCtl({"resume"}), 0);
    ASSERT_TRUE(Pump([] { return FormMain->WiFiDirectWakeUpControlTimer->Enabled; }));
    EXPECT_EQ(FormMain->WiFiDirectWakeUpControlTimer->Interval, 5000u);

    mark = Mark();
    // The handler is run by hand instead of waiting out the 5000 ms interval. It has to disable
    // its own timer, or the wake-up would be repeated every five seconds.
    FormMain->TimerWiFiDirectWakeUpControlTimer(FormMain->WiFiDirectWakeUpControlTimer);
    EXPECT_FALSE(FormMain->WiFiDirectWakeUpControlTimer->Enabled);
    EXPECT_TRUE(Calls("QNWL_WriteWifiDirectFlag(", mark).empty());
    // The read of the operation mode is the trace that shows Wi-Fi Direct being started. For winOS
    // 31 the list must be empty, for 51 it must not.
    EXPECT_EQ(Calls("QNWL_ReadOpMode(", mark).empty(), !c.wakeUpStartsWiFiDirect);
    BOOL stored = FALSE;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &stored);
    EXPECT_EQ(stored, TRUE);
}

// In LibraryNotReady the two halves differ: the suspend sends no switch-off, yet the wake-up still
// starts Wi-Fi Direct. In VistaWakeUpStartsNothing it is the reverse.
INSTANTIATE_TEST_SUITE_P(Paths, SuspendResume,
                         ::testing::Values(SleepCase{"Windows8", 51, true, true},
                                           SleepCase{"LibraryNotReady", 51, false, true},
                                           SleepCase{"VistaWakeUpStartsNothing", 31, true, false}),
                         testsupport::CaseName{});

// One way of losing and regaining the console. awayCall is the beginning of a journal entry, with
// its opening parenthesis, so that a longer function name starting the same way does not match.
struct SessionCase {
    const char *name;
    int winOS;
    bool profileDeleted;
    const char *awayCall; // made when another user takes the console
    bool reconnects;      // the working profile is queued on the way back
};
QN_CASE_PRINTS_ITS_NAME(SessionCase)

class Sessions : public AdapterEvents, public ::testing::WithParamInterface<SessionCase> {};

// Walks the console through sessions 2, 3 and back to 1, running the poll's handler after each
// change. Only leaving session 1 and returning to it may do work; m_bSessionLock is 1 in between.
TEST_P(Sessions, AnotherUserTakesTheConsoleAndGivesItBack)
{
    const SessionCase &c = GetParam();
    // A standard user: the way back looks the working profile up.
    Start(Scenario(c.winOS, "Admin=0\n", "", testsupport::ScenarioBuilder().HomeNetwork().HomeProfile().Text()));
    ASSERT_NE(FormMain->m_pfnGetActiveConsoleSessionId, nullptr);
    // The test turns the session poll by hand. Its own 2 s tick would come
    // while qnsimctl runs the loop, and the timers after it would change
    // what the test looks at before it looks.
    FormMain->TimerSessionID->Enabled = false;
    // The start-up connects the stored profile first, into the working profile.
    ASSERT_TRUE(Pump([&] { return WorldStatus().status == QnStatus_Connected; }));
    // Lets the start-up's connection finish its remaining calls before the mark is taken. A late
    // QNWL_SetWLANProfile from it would otherwise look like the reconnection that the last part of
    // the test checks for.
    Settle();
    // The scenario is built with the home profile alone, so the other name stands for a profile
    // that is no longer stored when the console comes back.
    std::strcpy(FormMain->m_pProfData->strProfileName, c.profileDeleted ? "Deleted meanwhile" : "Home");
    FormMain->Show();

    size_t mark = Mark();
    ASSERT_EQ(SimCtl({"session", "2"}), 0);
    FormMain->TimerSessionIDTimer(FormMain->TimerSessionID);
    EXPECT_EQ(FormMain->m_bSessionLock, 1);
    EXPECT_EQ(FormMain->m_dwActiveSessionId, 2u);
    EXPECT_FALSE(Calls(c.awayCall, mark).empty());
    EXPECT_FALSE(FormMain->Visible);

    // A switch between two other sessions changes nothing but the id.
    mark = Mark();
    ASSERT_EQ(SimCtl({"session", "3"}), 0);
    FormMain->TimerSessionIDTimer(FormMain->TimerSessionID);
    EXPECT_EQ(FormMain->m_bSessionLock, 1);
    EXPECT_TRUE(Calls(c.awayCall, mark).empty());

    mark = Mark();
    ASSERT_EQ(SimCtl({"session", "1"}), 0);
    FormMain->TimerSessionIDTimer(FormMain->TimerSessionID);
    EXPECT_EQ(FormMain->m_bSessionLock, 0);
    EXPECT_EQ(FormMain->m_nNowIconType, -1);
    EXPECT_EQ(FormMain->m_bRadio, 1);
    // With "Home" as working profile the call must be there. With the deleted name it must be
    // missing, and the working profile is emptied instead.
    EXPECT_EQ(Calls("QNWL_SetWLANProfile(", mark).empty(), !c.reconnects);
    if (c.profileDeleted) {
        EXPECT_EQ(FormMain->m_pProfData->strProfileName[0], '\0');
    }
    // Among the cases only the one with winOS 21 comes in here. It is also the one whose awayCall
    // is QNWL_Release, so it alone has an adapter to select again.
    if (c.winOS < 31) {
        EXPECT_FALSE(Calls("QNWL_AdapterSelect(", mark).empty()) << "the released adapter is selected again";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Sessions,
                         ::testing::Values(SessionCase{"XpReleasesAndReselects", 21, false, "QNWL_Release(", true},
                                           SessionCase{"VistaReconnectsAStoredProfile", 51, false,
                                                       "QNWL_WlanDeleteAllQuenorWindowsProfiles(", true},
                                           SessionCase{"VistaEmptiesADeletedProfile", 51, true,
                                                       "QNWL_WlanDeleteAllQuenorWindowsProfiles(", false}),
                         testsupport::CaseName{});

TEST_F(AdapterEvents, HardwareRadioSwitchLocksTheImagesAndReleasesTheAdapter)
{
    Start(Scenario(51));
    ASSERT_EQ(FormMain->m_bRadio, 1);

    size_t mark = Mark();
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    // Both images are disabled while the hardware switch is off, so a click cannot turn the
    // software radio on. The disabled off image is the sign that the radio poll has seen the
    // switch.
    ASSERT_TRUE(Pump([] { return !FormMain->ImgRadioOff->Enabled; }));
    EXPECT_EQ(FormMain->m_bRadio, 0);
    EXPECT_TRUE(FormMain->ImgRadioOff->Visible);
    EXPECT_FALSE(FormMain->ImgRadioOn->Visible);
    EXPECT_FALSE(FormMain->ImgRadioOn->Enabled);
    EXPECT_FALSE(FormMain->BtnWiFiDirect->Enabled);
    EXPECT_FALSE(Calls("QNWL_StopAuth(", mark).empty());
    EXPECT_FALSE(Calls("QNWL_Release(", mark).empty());

    // Back on with the software radio switched off meanwhile: unlocked, shown off.
    QnCall(QNWLAPI.QNWL_SetAndWriteRadioState, FALSE);
    ASSERT_EQ(SimCtl({"radio", "on"}), 0);
    // Enabled and Visible follow different things. Enabled returns with the hardware switch, while
    // the visible image shows the radio as a whole: with hardware on and software off, both images
    // can be clicked, the off image is shown and m_bRadio stays 0.
    ASSERT_TRUE(Pump([] { return FormMain->ImgRadioOff->Enabled; }));
    EXPECT_TRUE(FormMain->ImgRadioOn->Enabled);
    EXPECT_EQ(FormMain->m_bRadio, 0);
    EXPECT_TRUE(FormMain->ImgRadioOff->Visible);
    EXPECT_FALSE(FormMain->ImgRadioOn->Visible);
}

// The hardware switch is the user's, the software one the program's: a card
// initialised while the hardware switch is off must not store it as a
// software switch turned off, or the link never comes back.
struct HwSwitchCase {
    const char *name;
    int winOS;
};
QN_CASE_PRINTS_ITS_NAME(HwSwitchCase)

class HardwareSwitch : public AdapterEvents, public ::testing::WithParamInterface<HwSwitchCase> {
protected:
    // Starts with the home network and its stored profile but does not wait for the link. The
    // caller pumps for Linked(), because a start with the hardware switch off cannot link yet.
    void StartLinked(const std::string &adapter = "")
    {
        Start(
            Scenario(GetParam().winOS, "", adapter, testsupport::ScenarioBuilder().HomeNetwork().HomeProfile().Text()));
    }
    bool Linked() const
    {
        // Asks the simulated world rather than the main window, which may lag behind. The name is
        // built from its stored length, since an SSID is a counted byte string and need not end in
        // a zero.
        const WLAN_STATUS st = WorldStatus();
        return st.status == QnStatus_Connected &&
               std::string(reinterpret_cast<const char *>(st.ssid.Ssid), st.ssid.SsidLength) == testsupport::kHomeSsid;
    }
    // The software switch as the driver stores it.
    static ULONG StoredSoftwareRadio()
    {
        ULONG hw = 1, sw = 1;
        QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
        return sw;
    }
    // The main window follows the switch at its next radio poll, which may
    // come after the link.
    void ExpectShownOn()
    {
        // Waits for the poll first; the images and the button are read only afterwards. Checked
        // right after the link they could still show the radio as off.
        EXPECT_TRUE(Pump([] { return FormMain->m_bRadio == 1; })) << "the radio is shown on";
        EXPECT_TRUE(FormMain->ImgRadioOn->Visible);
        EXPECT_TRUE(FormMain->ImgRadioOn->Enabled);
        EXPECT_TRUE(FormMain->BtnWiFiDirect->Enabled);
    }
};

TEST_P(HardwareSwitch, AReplugWhileItIsOffKeepsTheSoftwareRadioAndTheLinkComesBack)
{
    StartLinked();
    ASSERT_TRUE(Pump([&] { return Linked(); })) << "the stored profile links at start";

    // One mark for the whole test. The check near the end that the software radio was never
    // written as 0 thus covers the switch-off, the unplug, the replug and the return of the link.
    const size_t mark = Mark();
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    ASSERT_TRUE(Pump([] { return !FormMain->ImgRadioOff->Enabled; })) << "the main window follows the switch";
    ASSERT_EQ(SimCtl({"unplug"}), 0);
    ASSERT_TRUE(Pump([] { return FormMain->m_nNowIcon == TFormMain::TRAY_NOEXIST; }));
    ASSERT_EQ(SimCtl({"plug"}), 0);
    // Both waits are needed: the call shows that the card's initialisation has begun, and the
    // device flag shows that the window has taken the adapter as present. Only then are the
    // radio's state and the locked image worth reading.
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_VerifyCountryRegion(", mark).empty(); }))
        << "the card is initialised again";
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 1; }));
    EXPECT_EQ(FormMain->m_bRadio, 0);
    EXPECT_FALSE(FormMain->ImgRadioOn->Enabled) << "the hardware switch locks the software one";

    ASSERT_EQ(SimCtl({"radio", "on"}), 0);
    EXPECT_TRUE(Pump([&] { return Linked(); })) << "the link comes back with the switch";
    EXPECT_TRUE(Calls("QNWL_SetAndWriteRadioState(0", mark).empty());
    EXPECT_EQ(StoredSoftwareRadio(), 1u) << "what the next start finds";
    ExpectShownOn();
}

TEST_P(HardwareSwitch, AStartWhileItIsOffWritesNothingAndSwitchingItOnLinks)
{
    StartLinked("HardwareRadio=0\n");
    ASSERT_TRUE(Pump([] { return FormMain->m_bIsHardwareRadioOff == 1; }));
    EXPECT_EQ(FormMain->m_bRadio, 0);
    EXPECT_TRUE(FormMain->ImgRadioOff->Visible);
    EXPECT_FALSE(FormMain->ImgRadioOff->Enabled);
    EXPECT_FALSE(FormMain->BtnWiFiDirect->Enabled);

    ASSERT_EQ(SimCtl({"radio", "on"}), 0);
    EXPECT_TRUE(Pump([&] { return Linked(); })) << "the stored profile links once the switch is on";
    ExpectShownOn();
    // Without a mark the search covers the start-up too, and without an argument in the text it
    // matches both 0 and 1: neither value may have been written.
    EXPECT_TRUE(Calls("QNWL_SetAndWriteRadioState(").empty()) << "the user's switches are left as they are";
    EXPECT_EQ(StoredSoftwareRadio(), 1u);
}

// The card's Wi-Fi Direct check, which each path of a system runs its own
// way, reads a radio that cannot be used on the replug: Wi-Fi Direct is off
// only until the switch goes on, and the user's switch stays stored on.
TEST_P(HardwareSwitch, WiFiDirectLeftOnComesBackAfterAReplugWhileItIsOffAndStaysStoredOn)
{
    Start(Scenario(GetParam().winOS));
    // Switched on by the user.
    FormWiFiDirect->EnableOrDisableWiFiDirect(TRUE, FALSE, FALSE, TRUE);
    ASSERT_TRUE(FormWiFiDirect->m_bEnableWiFiDirect);
    // Taken after the user's own switching on, so that a flag stored by that step is not counted.
    // What follows must restore Wi-Fi Direct without writing the flag.
    const size_t mark = Mark();
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    ASSERT_TRUE(Pump([] { return !FormMain->ImgRadioOff->Enabled; }));
    ASSERT_EQ(SimCtl({"unplug"}), 0);
    ASSERT_TRUE(Pump([] { return FormMain->m_nNowIcon == TFormMain::TRAY_NOEXIST; }));
    ASSERT_EQ(SimCtl({"plug"}), 0);
    ASSERT_TRUE(Pump([] { return !FormWiFiDirect->m_bEnableWiFiDirect; }))
        << "the Wi-Fi Direct check of the card's initialisation finds the radio off";

    ASSERT_EQ(SimCtl({"radio", "on"}), 0);
    EXPECT_TRUE(Pump([] { return FormWiFiDirect->m_bEnableWiFiDirect == TRUE; })) << "on again with the switch";
    EXPECT_TRUE(Calls("QNWL_WriteWifiDirectFlag(", mark).empty());
    BOOL stored = FALSE;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &stored);
    EXPECT_EQ(stored, TRUE) << "what the next start finds";
}

TEST_P(HardwareSwitch, TheConsoleComingBackWhileItIsOffShowsTheRadioOffUntilItGoesOn)
{
    StartLinked();
    ASSERT_TRUE(Pump([&] { return Linked(); }));
    FormMain->TimerSessionID->Enabled = false; // turned by hand
    ASSERT_EQ(SimCtl({"session", "2"}), 0);
    FormMain->TimerSessionIDTimer(FormMain->TimerSessionID);
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    // The radio poll must have seen the switch before the console returns, so that the return
    // finds the hardware radio known to be off. In the Sessions tests, where the switch stays on,
    // the same return ends with m_bRadio at 1.
    ASSERT_TRUE(Pump([] { return FormMain->m_bIsHardwareRadioOff == 1; }));

    ASSERT_EQ(SimCtl({"session", "1"}), 0);
    FormMain->TimerSessionIDTimer(FormMain->TimerSessionID);
    EXPECT_EQ(FormMain->m_bRadio, 0);
    EXPECT_TRUE(FormMain->ImgRadioOff->Visible);
    EXPECT_FALSE(FormMain->BtnWiFiDirect->Enabled);

    ASSERT_EQ(SimCtl({"radio", "on"}), 0);
    EXPECT_TRUE(Pump([&] { return Linked(); }));
    ExpectShownOn();
}

INSTANTIATE_TEST_SUITE_P(Paths, HardwareSwitch, ::testing::Values(HwSwitchCase{"Xp", 21}, HwSwitchCase{"Windows8", 51}),
                         testsupport::CaseName{});

TEST_F(AdapterEvents, SoftwareRadioClicksSwitchTheDriverAndTurningOnSchedulesScanAndReconnect)
{
    Start(Scenario(51));
    // With the radio poll stopped, the changes seen below come from the click handlers and not
    // from a poll that happened to run in between.
    FormMain->TimerRadioStatus->Enabled = false;

    size_t mark = Mark();
    FormMain->ImgRadioOnClick(FormMain->ImgRadioOn);
    EXPECT_FALSE(Calls("QNWL_SetAndWriteRadioState(0)", mark).empty());
    EXPECT_EQ(FormMain->m_bRadio, 0);
    EXPECT_TRUE(FormMain->ImgRadioOff->Visible);
    EXPECT_FALSE(FormMain->BtnWiFiDirect->Enabled);
    EXPECT_EQ(QnCall(QNWLAPI.QNWL_ReadRadioStatus), 0);

    // Switched off by hand so that finding them enabled again proves the click did it. The click
    // sets a scan after 4 s and another after 12 s.
    FormMain->TimerScanTable->Enabled = false;
    FormMain->TimerRescan->Enabled = false;
    mark = Mark();
    FormMain->ImgRadioOffClick(FormMain->ImgRadioOff);
    EXPECT_FALSE(Calls("QNWL_SetAndWriteRadioState(1)", mark).empty());
    EXPECT_EQ(FormMain->m_bRadio, 1);
    EXPECT_TRUE(FormMain->ImgRadioOn->Visible);
    EXPECT_FALSE(Calls("QNWL_SetAdvanceSetting(", mark).empty()) << "the stored settings go back to the driver";
    EXPECT_TRUE(FormMain->TimerScanTable->Enabled);
    EXPECT_EQ(FormMain->TimerScanTable->Interval, 4000u);
    EXPECT_TRUE(FormMain->TimerRescan->Enabled);
    EXPECT_EQ(FormMain->TimerRescan->Interval, 12000u);
    EXPECT_TRUE(FormMain->TimerReconnect->Enabled);
    EXPECT_TRUE(messages.empty());
}

// The radio switched off, by the window's switch or by the hardware one, with
// nothing of Wi-Fi Direct chosen or Wi-Fi Direct switched on and no group
// started: the store holds what it held, but for the window's switch itself.
struct QuietOffCase {
    // The struct has a default for wiFiDirect, so a row with three values, such as
    // {"NothingChosenHardwareSwitch", 51, false}, means the hardware switch with Wi-Fi Direct left
    // alone.
    const char *name;
    int winOS;
    bool window;             // the window's switch, else the hardware one
    bool wiFiDirect = false; // on, as the user switched it, and nothing else of it
};
QN_CASE_PRINTS_ITS_NAME(QuietOffCase)

class QuietRadioOff : public AdapterEvents, public ::testing::WithParamInterface<QuietOffCase> {};

TEST_P(QuietRadioOff, StoresNothingTheUserDidNotChoose)
{
    const QuietOffCase &c = GetParam();
    // Written before Start, so the program finds the mode already stored, and before the snapshot,
    // so it does not show up as a change.
    sim::Store::SetDword("OpMode", OP_MODE_STA_WIFI_DIRECT);
    Start(Scenario(c.winOS));
    ASSERT_EQ(FormMain->m_bRadio, 1);
    if (c.wiFiDirect) {
        FormWiFiDirect->EnableOrDisableWiFiDirect(TRUE, FALSE, FALSE, TRUE);
        ASSERT_TRUE(FormWiFiDirect->m_bEnableWiFiDirect);
    }
    // The window's switch is the user's own.
    const shelltest::StoreSnapshot stored(c.window ? std::set<std::string>{"Radio"} : std::set<std::string>{});

    // The snapshot above is taken after Wi-Fi Direct was switched on, which makes anything stored
    // by that step part of the baseline. From here on, the window's switch may change "Radio"
    // alone and the hardware switch nothing.
    if (c.window)
        FormMain->ImgRadioOn->Click();
    else
        ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    // Until the radio poll has seen it too: it switches off again.
    ASSERT_TRUE(
        Pump([&] { return c.window ? FormMain->m_bIsSoftwareRadioOff == 1 : FormMain->m_bIsHardwareRadioOff == 1; }));
    EXPECT_EQ(FormMain->m_bRadio, 0);
    EXPECT_EQ(stored.Changes(), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, QuietRadioOff,
                         ::testing::Values(QuietOffCase{"NothingChosenWindowsSwitch", 51, true},
                                           QuietOffCase{"NothingChosenHardwareSwitch", 51, false},
                                           QuietOffCase{"XpNothingChosenWindowsSwitch", 21, true},
                                           QuietOffCase{"WiFiDirectOnWindowsSwitch", 51, true, true},
                                           QuietOffCase{"WiFiDirectOnHardwareSwitch", 51, false, true},
                                           QuietOffCase{"XpWiFiDirectOnHardwareSwitch", 21, false, true}),
                         testsupport::CaseName{});

TEST_F(AdapterEvents, RadioSwitchTheDriverRefusesShowsTheMessageAndKeepsTheState)
{
    // The Omit line leaves the entry point out of the simulated library, so the click's request to
    // the driver fails. The handler must learn this before it touches m_bRadio or the images,
    // which are expected unchanged.
    Start(Scenario(51, "Omit=QNWL_SetAndWriteRadioState\n"));
    FormMain->TimerRadioStatus->Enabled = false;
    ASSERT_EQ(FormMain->m_bRadio, 1);
    FormMain->ImgRadioOnClick(FormMain->ImgRadioOn);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], UIStr(STR_SWITCH_RADIO_FAIL));
    EXPECT_EQ(FormMain->m_bRadio, 1);
    EXPECT_TRUE(FormMain->ImgRadioOn->Visible);
}

TEST_F(AdapterEvents, WiFiDirectEventReachesTheWindowAndAStopWakesTheThreadOnceMore)
{
    Start(Scenario(51));
    // The argument selects the action: 0 starts the Wi-Fi Direct thread, 1 stops it and 2 starts
    // the Wi-Fi Display one. The result is 1 on success, also when there was nothing left to do,
    // and 0 for a value such as 4 that it does not accept.
    EXPECT_EQ(FormMain->CreateEventAndStartThread(0), 1u);
    EXPECT_EQ(FormMain->CreateEventAndStartThread(0), 1u) << "a second start starts no second thread";
    EXPECT_EQ(FormMain->CreateEventAndStartThread(4), 0u);

    // Signalled from another process, as the driver does.
    size_t mark = Mark();
    ASSERT_EQ(SimCtl({"event", "WDStatusEvent"}), 0);
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_QueryWifiDirectStatus(", mark).empty(); }));
    // A second message for the same signal would arrive a little later than the first, so the
    // count of exactly one is taken after a pause.
    Settle(200ms);
    EXPECT_EQ(Calls("QNWL_QueryWifiDirectStatus(", mark).size(), 1u);
    // The window hands the event back to the driver.
    EXPECT_FALSE(Calls("QNWL_OIDSetInfo(0xFFF101D6, 4 bytes:01000000", mark).empty());

    mark = Mark();
    EXPECT_EQ(FormMain->CreateEventAndStartThread(1), 1u);
    // Read without pumping first, so the request must have been sent by the time the stop returns.
    // The thread's last message and the end of its event come later and are waited for.
    const std::vector<std::string> disarm = Calls("QNWL_OIDSetInfo(0xFFF101D6, 4 bytes:00000000", mark);
    EXPECT_EQ(disarm.size(), 1u);
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_QueryWifiDirectStatus(", mark).empty(); }))
        << "the stop posts one last event message";
    ASSERT_TRUE(Pump([] { return !EventExists("WDStatusEvent"); }));

    // Nothing to stop: nothing sent.
    mark = Mark();
    EXPECT_EQ(FormMain->CreateEventAndStartThread(1), 1u);
    EXPECT_TRUE(Calls("QNWL_OIDSetInfo(", mark).empty());
    // qnsimctl fails with 1 because no event of that name is left to signal, which confirms from
    // another process what EventExists saw.
    EXPECT_EQ(SimCtl({"event", "WDStatusEvent"}), 1);

    // A start after the stop waits on a new event.
    EXPECT_EQ(FormMain->CreateEventAndStartThread(0), 1u);
    mark = Mark();
    ASSERT_EQ(SimCtl({"event", "WDStatusEvent"}), 0);
    EXPECT_TRUE(Pump([&] { return !Calls("QNWL_QueryWifiDirectStatus(", mark).empty(); }));
}

TEST_F(AdapterEvents, WiFiDisplayEventReachesTheWindowAndTheThreadCanBeStartedAgainAfterItsStop)
{
    Start(Scenario(51));
    ASSERT_TRUE(EventExists("WDPStatusEvent")) << "card initialisation creates the Wi-Fi Display event";

    size_t mark = Mark();
    ASSERT_EQ(SimCtl({"event", "WDPStatusEvent"}), 0);
    // The window reads the driver's status record of the event.
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_OIDQueryInfo(0xFF710604", mark).empty(); }));

    FormMain->StopWiFiDisplayEventThread();
    // The old event must be gone before the new start. Otherwise the EventExists check after it
    // could find the stopped thread's event and prove nothing about the new one.
    ASSERT_TRUE(Pump([] { return !EventExists("WDPStatusEvent"); }));
    EXPECT_EQ(FormMain->CreateEventAndStartThread(2), 1u);
    ASSERT_TRUE(EventExists("WDPStatusEvent"));
    mark = Mark();
    ASSERT_EQ(SimCtl({"event", "WDPStatusEvent"}), 0);
    EXPECT_TRUE(Pump([&] { return !Calls("QNWL_OIDQueryInfo(0xFF710604", mark).empty(); }));
}

TEST_F(AdapterEvents, WiFiDirectStartUpWithTheRadioOffSwitchesOffAndStopsTheEventThread)
{
    Start(Scenario(51));
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    // The poll is stopped and the mark taken after qnsimctl has run the loop. A switch-off the
    // poll may already have made is thus left out, and the calls below belong to InitWiFidirect.
    FormMain->TimerRadioStatus->Enabled = false;
    const size_t mark = Mark();
    FormMain->InitWiFidirect(FALSE);
    Settle();
    EXPECT_FALSE(Calls("QNWL_OIDSetInfo(0xFFF101D6, 4 bytes:00000000", mark).empty());
    EXPECT_FALSE(Calls("QNWL_DisableWifiDirect(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_InitWifiDirect(", mark).empty());
    EXPECT_TRUE(Pump([] { return !EventExists("WDStatusEvent"); }));
}

TEST_F(AdapterEvents, ButtonCheckInRegionFourHidesWiFiDirectAndSwitchesItOffOnceKeepingTheUsersSwitch)
{
    Start(Scenario(51));
    // Support is on and hiding is off, which leaves the region as the reason for the button to
    // disappear.
    QNWLAPI.bSupportWiFiDirect = 1;
    FormMain->m_bHideWiFiDirect = 0;
    auto setRegion = [](ULONG region) {
        // Reads the whole record, changes the region and writes it back, so the other stored
        // settings keep their values.
        ADVANCE_CONFIG_DATA config{};
        QnCall(QNWLAPI.QNWL_ReadAdvanceCfgData, &config);
        config.CountryRegion = region;
        QnCall(QNWLAPI.QNWL_WriteAdvanceCfgData, config);
    };
    setRegion(4);
    QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, TRUE);
    FormMain->BtnWiFiDirect->Visible = true;
    FormMain->BtnWiFiDisplay->Visible = true;
    // Set directly instead of through EnableOrDisableWiFiDirect, so the window counts as switched
    // on without a call to the driver.
    FormWiFiDirect->m_bEnableWiFiDirect = TRUE;
    FormWiFiDirect->Show();

    size_t mark = Mark();
    FormMain->TimerShoworHideWiFiDirectLabelTimer(FormMain->TimerCheckWiFiDirect);
    EXPECT_FALSE(FormMain->BtnWiFiDirect->Visible);
    EXPECT_FALSE(FormMain->BtnWiFiDisplay->Visible);
    EXPECT_FALSE(FormWiFiDirect->Visible);
    EXPECT_EQ(FormWiFiDirect->m_bEnableWiFiDirect, FALSE);
    EXPECT_FALSE(Calls("QNWL_DisableWifiDirect(", mark).empty());
    // The region rules it out, the user did not switch it off.
    EXPECT_TRUE(Calls("QNWL_WriteWifiDirectFlag(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_SetMediaServerStartupType(", mark).empty());
    BOOL stored = FALSE;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &stored);
    EXPECT_EQ(stored, TRUE);

    mark = Mark();
    // The first run left m_bEnableWiFiDirect at FALSE, so the second finds nothing to switch off.
    // As a timer handler it runs again and again, and would otherwise send the driver the same
    // request at each tick.
    FormMain->TimerShoworHideWiFiDirectLabelTimer(FormMain->TimerCheckWiFiDirect);
    EXPECT_TRUE(Calls("QNWL_DisableWifiDirect(", mark).empty()) << "switched off once";

    // Hiding must not be final: once the stored region allows Wi-Fi Direct again, the next run of
    // the handler brings the button back.
    setRegion(1);
    FormMain->TimerShoworHideWiFiDirectLabelTimer(FormMain->TimerCheckWiFiDirect);
    EXPECT_TRUE(FormMain->BtnWiFiDirect->Visible);
}

} // namespace
