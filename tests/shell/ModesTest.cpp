// The operation-mode switches: what they ask of the driver, the command line
// QnUIReLaunch is started with (a recorder stands in for it beside the test
// program), and the switch between Windows' configuration service and the
// utility's own.
#include "ModesFixture.h"

#include "core/QnwlLib.h"
#include "direct/ExtendedAPIdPwdForm.h"
#include "direct/WiFiDirectForm.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Services.h"
#include "shell/MainForm.h"
#include "station/ProfileForm.h"
#include "tests/support/NamedCases.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScenarioBuilder.h"
#include "ui/ResourceForm.h"
#include "ui/ShellNotify.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>

using namespace modes;

namespace {

// The first argument the relaunch tool is expected to get. It comes again as the third argument in
// the cases whose tail names it.
constexpr const char *kOwnFile = "modes_tests";
constexpr const char *kInterfaceKey =
    "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\{1B2C3D4E-0000-4000-8000-00000000000A}";
constexpr const char *kZeroConfigKey = "SYSTEM\\CurrentControlSet\\Services\\WZCSVC";

std::string Title()
{
    return UIStr(STR_QUENOR_CONFIG_TITLE);
}

// Gives 0xFFFFFFFF when the key cannot be opened or the value is not there, so a missing value is
// told apart from a stored zero and from the service start types compared below.
DWORD ReadDword(const char *path, const char *name)
{
    HKEY key = nullptr;
    DWORD value = 0xFFFFFFFFu, size = sizeof value, type = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
        RegCloseKey(key);
    }
    return value;
}

// Opens an existing key and does not create one. The assertion ends only this helper when the key
// is missing; the calling test runs on, marked as failed.
void WriteDword(const char *path, const char *name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    RegCloseKey(key);
}

// Folds each failure, from opening the manager to the query itself, into 0. The real states start
// at SERVICE_STOPPED, which is 1, so a comparison with a state never matches a service that could
// not be read.
DWORD ServiceState(const char *name)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceA(manager, name, SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS status{};
    const bool ok = service && QueryServiceStatus(service, &status);
    if (service)
        CloseServiceHandle(service);
    if (manager)
        CloseServiceHandle(manager);
    return ok ? status.dwCurrentState : 0;
}

// Sends the stop request and does not wait for its outcome, so a caller that depends on the
// service being down has to check ServiceState afterwards.
void StopService(const char *name)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_STOP | SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// The modes the switches set, in order, from the journal.
std::vector<std::string> ModesSet(const std::vector<std::string> &calls)
{
    std::vector<std::string> modes;
    // Takes what stands between the first parenthesis and the last character of the entry. In
    // "QNWL_SetAndWriteOPMode(3)" the parenthesis is at 22 of 25 characters, so one character is
    // taken from 23, which is "3". An entry must therefore end with its closing parenthesis.
    for (const std::string &c : calls)
        modes.push_back(c.substr(c.find('(') + 1, c.size() - c.find('(') - 2));
    return modes;
}

bool TrayIconShown()
{
    return QnNotifyIcon(FormMain->Handle, TFormMain::TRAY_ICON_ID) != nullptr;
}

struct SwitchCase {
    const char *name;
    int winOS;
    int presetMode; // -1: as card initialisation left it
    // Looks FormMain up when it is called, not when the table is built, so it may run only after
    // Start has created the windows.
    std::function<void()> run;
    std::vector<std::string> modesSet;
    std::vector<std::string> relaunchTail; // after the own file name and the title
    bool keepsRunning;                     // without its tray icon, until told to exit
};
QN_CASE_PRINTS_ITS_NAME(SwitchCase)

class ModeSwitch : public AdapterWorld, public ::testing::WithParamInterface<SwitchCase> {};

// One switch from start to finish: the mode written to the driver, the single relaunch with its
// exact arguments, the tray icon gone, and the program either ended or still running. No message
// box may come up on the way.
TEST_P(ModeSwitch, SetsTheModeAndStartsTheRelaunchToolWithItsCommandLine)
{
    const SwitchCase &c = GetParam();
    Start(Scenario(c.winOS));
    // The preset goes through the same driver call as the switch under test. It has to come before
    // the mark, or its entry would be counted among the modes the switch sets.
    if (c.presetMode >= 0) {
        ASSERT_TRUE(QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, static_cast<ULONG>(c.presetMode)));
    }
    ASSERT_TRUE(TrayIconShown());
    const size_t mark = Mark();

    c.run();

    EXPECT_EQ(ModesSet(Calls("QNWL_SetAndWriteOPMode(", mark)), c.modesSet);
    // The recorder is a program of its own that writes to a file, so its line can appear some time
    // after the switch has returned.
    ASSERT_TRUE(WaitForRelaunches(1));
    std::vector<std::string> expected{kOwnFile, Title()};
    expected.insert(expected.end(), c.relaunchTail.begin(), c.relaunchTail.end());
    // Comparing the whole list also proves that there was no second start. For an access-point
    // case the one entry is the own file name, the title and ApUI.exe.
    EXPECT_EQ(Relaunches(), std::vector<std::vector<std::string>>{expected});
    EXPECT_FALSE(TrayIconShown());
    EXPECT_EQ(Application->Terminated, !c.keepsRunning);
    EXPECT_TRUE(messages.empty());
}

// Driver requests 15 and 14 both store mode 3 and differ in the command line: 15 gives three
// arguments, ending in the own file name, while 14 gives two. The access-point cases are the ones
// that end the program.
INSTANTIATE_TEST_SUITE_P(
    Switches, ModeSwitch,
    ::testing::Values(
        SwitchCase{"StationOnWindows7PathIsMode3",
                   41,
                   2,
                   [] { FormMain->OnTraySwitchSTAMode(nullptr); },
                   {"3"},
                   {kOwnFile},
                   true},
        SwitchCase{"StationOnVistaPathIsMode0",
                   31,
                   -1,
                   [] { FormMain->OnTraySwitchSTAMode(nullptr); },
                   {"0"},
                   {kOwnFile},
                   true},
        SwitchCase{"ApClientFromApClientSkipsThePreparation",
                   51,
                   2,
                   [] { FormMain->OnTraySwitchAPClientMode(nullptr); },
                   {"2"},
                   {kOwnFile},
                   true},
        SwitchCase{"DriverAsksForStationMode", 51, 3, [] { FormMain->ActionForSigma(15); }, {"3"}, {kOwnFile}, true},
        SwitchCase{"DriverAsksForConcurrentModeRelaunchesInTheSecondForm",
                   51,
                   -1,
                   [] { FormMain->ActionForSigma(14); },
                   {"3"},
                   {},
                   true},
        SwitchCase{"AccessPointStartsTheSoftApToolAndEnds",
                   51,
                   -1,
                   [] { FormMain->OnTraySwitchApMode(nullptr); },
                   {"1"},
                   {"ApUI.exe"},
                   false},
        SwitchCase{
            "AccessPointOnXpEnds", 21, -1, [] { FormMain->OnTraySwitchApMode(nullptr); }, {"1"}, {"ApUI.exe"}, false}),
    testsupport::CaseName{});

// Leaving the access-point client mode has to stop the hosted network and hide its button. The
// Wi-Fi Direct group owner is not running in that mode's place, so no stop for it is expected.
TEST_F(AdapterWorld, StationSwitchWithdrawsTheExtendedAccessPoint)
{
    Start(Scenario(51));
    ASSERT_TRUE(QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, OP_MODE_APCLIENT));
    // Puts the button into its shown state by hand, so that the checks after the switch see a
    // change and not the state the window started with.
    FormMain->m_bHideAPButton = 0;
    FormMain->BtnExtendedAP->Visible = true;
    const size_t mark = Mark();
    FormMain->OnTraySwitchSTAMode(nullptr);
    EXPECT_EQ(FormMain->m_bHideAPButton, 1);
    EXPECT_FALSE(FormMain->BtnExtendedAP->Visible);
    EXPECT_FALSE(Calls("QNWL_HostedNetworkStopUsing(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_StopWifiDirectGO(", mark).empty());
}

// WiFiDirect=0 in the adapter section makes the group owner fail to start. The failure is reported
// once and does not hold back the restart.
TEST_F(AdapterWorld, ConcurrentSwitchWhoseGroupOwnerFailsStoresStationModeAndStillRelaunches)
{
    Start(Scenario(51, "", "WiFiDirect=0\n"));
    const size_t mark = Mark();
    FormMain->OnTraySwitchWiFiDirectConcurrentMode(nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"Start Wi-Fi Direct concurrent GO Fail"});
    // The order matters: 3 is written for the concurrent mode first, then 0 after the failure, and
    // 0 is what the next read must give. Only comparing the final mode would miss the first write.
    EXPECT_EQ(ModesSet(Calls("QNWL_SetAndWriteOPMode(", mark)), (std::vector<std::string>{"3", "0"}));
    EXPECT_EQ(QnCall(QNWLAPI.QNWL_ReadOpMode), 0);
    ASSERT_TRUE(WaitForRelaunches(1));
    EXPECT_EQ(Relaunches()[0], (std::vector<std::string>{kOwnFile, Title()}));
}

// The program restarts to switch and reads the new mode from the settings
// store: a store that cannot keep it refuses the switch with its reason,
// before anything changes, whether it could not be used from the start or
// stopped taking writes later. Nothing restarts and the program stays as it
// was.
struct UnsavedCase {
    const char *name;
    std::function<void()> run;
    bool goesAfterTheStart; // else the store cannot be used from the start
};
QN_CASE_PRINTS_ITS_NAME(UnsavedCase)

class ModeSwitchWithoutStore : public AdapterWorld, public ::testing::WithParamInterface<UnsavedCase> {};

// Puts a folder where the settings file belongs, either before the start or after a good write,
// and checks that the switch leaves driver mode, tray icon and process alone.
TEST_P(ModeSwitchWithoutStore, IsRefusedWithTheReasonAndNothingRestarts)
{
    const UnsavedCase &c = GetParam();
    const std::filesystem::path store = folder.ConfigDir() / "QnUI" / "registry";
    // The parent folders may not exist before the program has started, hence create_directories
    // here and the plain create_directory further down.
    if (!c.goesAfterTheStart)
        std::filesystem::create_directories(store);
    Start(Scenario(51));
    const int before = QnCall(QNWLAPI.QNWL_QueryOPMode);
    if (c.goesAfterTheStart) {
        // A name together with a key counts as complete settings, so the access-point client
        // switch gets past its dialog and reaches the store. The write also shows that the store
        // still worked at this point, and the remove below must find a file there.
        SOFTAP_CONFIG config{};
        config.SsidLength = 4;
        std::memcpy(config.Ssid, "Home", 4);
        config.KeyLength = 8;
        std::memcpy(config.Key, "home-key", 8);
        ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteExtAPConfig, config), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(std::filesystem::remove(store));
        std::filesystem::create_directory(store);
    }
    const size_t mark = Mark();

    c.run();

    EXPECT_TRUE(Calls("QNWL_SetAndWriteOPMode(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_DisableDhcpServer(", mark).empty()) << "nothing prepared";
    EXPECT_EQ(QnCall(QNWLAPI.QNWL_QueryOPMode), before);
    // Said as the store found it: a folder at the start, a failed write later.
    const std::string said =
        "(" + store.string() + ": " + (c.goesAfterTheStart ? std::strerror(EISDIR) : "it is a folder") + ")";
    // Searches the messages instead of comparing the list, since other boxes may come up as well.
    // The text must begin with the refusal, which is what rfind from position 0 tests, and must
    // name the store's path and reason in parentheses.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string &m) {
        return m.rfind("The operation mode is not switched", 0) == 0 && m.find(said) != std::string::npos;
    })) << ::testing::PrintToString(messages);
    EXPECT_TRUE(Relaunches().empty());
    EXPECT_TRUE(TrayIconShown());
    EXPECT_FALSE(Application->Terminated);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, ModeSwitchWithoutStore,
    ::testing::Values(
        UnsavedCase{"ApClient", [] { FormMain->OnTraySwitchAPClientMode(nullptr); }, false},
        UnsavedCase{"Station", [] { FormMain->OnTraySwitchSTAMode(nullptr); }, false},
        UnsavedCase{"AccessPoint", [] { FormMain->OnTraySwitchApMode(nullptr); }, false},
        UnsavedCase{"DriverAsksForConcurrentMode", [] { FormMain->ActionForSigma(14); }, false},
        UnsavedCase{"ApClientWhoseStoreWentAfterTheStart", [] { FormMain->OnTraySwitchAPClientMode(nullptr); }, true},
        UnsavedCase{"StationWhoseStoreWentAfterTheStart", [] { FormMain->OnTraySwitchSTAMode(nullptr); }, true}),
    testsupport::CaseName{});

// The tray's switch to the access-point client mode with the link up and
// Wi-Fi Direct on, refused because the store cannot keep the mode: refused
// before the link, Wi-Fi Direct or the windows change, whether the store
// failed before the switch or while its dialog was open (the key typed and
// OK pressed, which the store could not keep either).
struct RefusedSwitchCase {
    const char *name;
    bool storeGoesWhileTheDialogIsOpen;
    // 0 when the store is found unusable before the dialog would open, 1 when it fails while the
    // dialog is up.
    int dialogsShown;
};
QN_CASE_PRINTS_ITS_NAME(RefusedSwitchCase)

class RefusedSwitch : public AdapterWorld, public ::testing::WithParamInterface<RefusedSwitchCase> {};

// Builds up a connected link with Wi-Fi Direct on, spoils the store at the moment the case names,
// and then compares link, flag, buttons and journal with the state before the switch.
TEST_P(RefusedSwitch, LeavesTheLinkAndWiFiDirectAsTheyWere)
{
    const RefusedSwitchCase &c = GetParam();
    Start(Scenario(51, "", "", testsupport::ScenarioBuilder().HomeNetwork().HomeProfile().Text()));
    ASSERT_TRUE(Pump([&] { return WorldStatus().status == QnStatus_Connected; }));
    ASSERT_NE(FormWiFiDirect, nullptr);
    // Switching Wi-Fi Direct on is part of the preparation. Settling and checking the connection
    // again afterwards makes sure the link is still up when the switch begins.
    FormWiFiDirect->EnableOrDisableWiFiDirect(TRUE, FALSE, FALSE, TRUE);
    BOOL wifiDirect = FALSE;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    ASSERT_TRUE(wifiDirect);
    Settle();
    ASSERT_EQ(WorldStatus().status, QnStatus_Connected);
    const std::filesystem::path store = folder.ConfigDir() / "QnUI" / "registry";
    // The file has to go first, because a folder cannot be created at a path that a file occupies.
    // The path is captured by value.
    const auto storeGoes = [store] {
        std::filesystem::remove(store);
        std::filesystem::create_directory(store);
    };
    if (!c.storeGoesWhileTheDialogIsOpen)
        storeGoes();
    // Called by the fixture's watcher once the dialog is visible, so the store vanishes after the
    // dialog has opened and before OK is pressed. In the other case no dialog opens and this never
    // runs.
    softApFill = [&] {
        if (c.storeGoesWhileTheDialogIsOpen)
            storeGoes();
        FormExtendedAPIdPwd->editSSID->UserEdited("Shared");
        FormExtendedAPIdPwd->editPSKKey->UserEdited("shared-key-2026");
        FormExtendedAPIdPwd->BtnOK->Click();
    };
    const int hideApButton = FormMain->m_bHideAPButton;
    const size_t mark = Mark();

    FormMain->OnTraySwitchAPClientMode(nullptr);
    Settle();

    EXPECT_EQ(softApShown, c.dialogsShown);
    // Each of these calls would change the link, Wi-Fi Direct, address sharing or the mode. One
    // entry after the mark means the switch had begun before it was refused.
    for (const char *call :
         {"QNWL_WlanDisconnect(", "QNWL_DisableWifiDirect(", "QNWL_InitWifiDirect(", "QNWL_StopWifiDirectGO(",
          "QNWL_DisableDhcpServer(", "QNWL_DisableICS(", "QNWL_SetAndWriteOPMode("})
        EXPECT_TRUE(Calls(call, mark).empty()) << call;
    const std::string link = testsupport::QnsimctlAnswer({"link"}, [] { Application->ProcessMessages(); });
    EXPECT_NE(link.find("state=connected"), std::string::npos) << link;
    // Cleared so that the TRUE left from the read before the switch cannot pass for a fresh
    // answer.
    wifiDirect = FALSE;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    EXPECT_TRUE(wifiDirect);
    EXPECT_EQ(FormMain->m_bHideAPButton, hideApButton);
    EXPECT_FALSE(FormMain->BtnExtendedAP->Visible);
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string &m) {
        return m.rfind("The operation mode is not switched", 0) == 0;
    })) << ::testing::PrintToString(messages);
    EXPECT_TRUE(Relaunches().empty());
    EXPECT_TRUE(TrayIconShown());
}

INSTANTIATE_TEST_SUITE_P(Stores, RefusedSwitch,
                         ::testing::Values(RefusedSwitchCase{"StoreGoneBeforeTheSwitch", false, 0},
                                           RefusedSwitchCase{"StoreGoneWhileTheDialogIsOpen", true, 1}),
                         testsupport::CaseName{});

struct RefusalCase {
    const char *name;
    std::string world;
    std::function<void()> prepare;
    TUIStrId message;
    bool dhcpServerStopped; // the refusal comes after the DHCP server was stopped
    bool hardwareRadioOff = false;
};
QN_CASE_PRINTS_ITS_NAME(RefusalCase)

class ApModeRefusal : public AdapterWorld, public ::testing::WithParamInterface<RefusalCase> {};

// Here the refusal must come before the station settings are backed up and before the mode is
// written, with exactly one message box that gives the reason.
TEST_P(ApModeRefusal, ShowsWhyAndLeavesTheModeAlone)
{
    const RefusalCase &c = GetParam();
    Start(Scenario(51, c.world));
    c.prepare();
    // The program learns of the hardware switch while its messages are pumped. Without waiting for
    // m_bRadio to become 0, the mode switch could still see the radio as on.
    if (c.hardwareRadioOff) {
        ASSERT_EQ(SimCtl({"radio", "off"}), 0);
        ASSERT_TRUE(Pump([] { return FormMain->m_bRadio == 0; }));
    }
    const size_t mark = Mark();
    FormMain->OnTraySwitchApMode(nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{UIStr(c.message)});
    EXPECT_TRUE(Calls("QNWL_SetAndWriteOPMode(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_BackupStationSetting(", mark).empty());
    // Both sides are booleans: a case with dhcpServerStopped set needs at least one call, and the
    // others need none.
    EXPECT_EQ(Calls("QNWL_DisableDhcpServer(", mark).empty(), !c.dhcpServerStopped);
    EXPECT_FALSE(Application->Terminated);
    EXPECT_TRUE(TrayIconShown());
}

// The cases show the order of the checks: user count and radio are refused before the DHCP server
// is touched, while the stopped WLAN service is noticed only after that. Both ways of turning the
// radio off give the same message.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ApModeRefusal,
    ::testing::Values(RefusalCase{"MoreThanOneUser", "MoreThanOneUser=1\n", [] {}, STR_UI_LOCKED, false},
                      RefusalCase{"RadioOff", "", [] { QnCall(QNWLAPI.QNWL_SetAndWriteRadioState, FALSE); },
                                  STR_INVAILDRADIOOFF, false},
                      RefusalCase{"HardwareRadioOff", "", [] {}, STR_INVAILDRADIOOFF, false, true},
                      RefusalCase{"WlanServiceStopped", "",
                                  [] {
                                      // The stop is only a request, so its effect is checked
                                      // before the switch runs. A failing assertion here leaves
                                      // just this lambda, not the test.
                                      StopService("Wlansvc");
                                      ASSERT_NE(ServiceState("Wlansvc"), static_cast<DWORD>(SERVICE_RUNNING));
                                  },
                                  STR_TURNON_AUTOCONFIG, true}),
    testsupport::CaseName{});

// 16 is not one of the requests 14 and 15 that switch modes in the cases above, so neither
// preparation nor mode write may follow.
TEST_F(AdapterWorld, UnknownDriverRequestOnlyLogs)
{
    Start(Scenario(51));
    const size_t mark = Mark();
    FormMain->ActionForSigma(16);
    EXPECT_TRUE(Calls("QNWL_SetAndWriteOPMode(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_DisableDhcpServer(", mark).empty());
    EXPECT_TRUE(TrayIconShown());
}

// Runs the same switch twice in one program, first cancelled and then confirmed. The second pass
// also proves that a cancelled dialog leaves the switch usable.
TEST_F(AdapterWorld, ApClientSwitchAsksForTheAccessPointSettingsAndCancelChangesNothing)
{
    Start(Scenario(51));
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_QueryOPMode), static_cast<int>(OP_MODE_STA_WIFI_DIRECT));
    // A stored name without a key counts as no settings.
    SOFTAP_CONFIG config{};
    config.SsidLength = 4;
    std::memcpy(config.Ssid, "Home", 4);
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteExtAPConfig, config), QNWL_ERROR_SUCCESS);

    softApAnswer = mrCancel;
    size_t mark = Mark();
    FormMain->OnTraySwitchAPClientMode(nullptr);
    // The counter is never reset between the passes, so it reads 1 here and 2 after the confirmed
    // switch, which asks again because the settings still have no key.
    EXPECT_EQ(softApShown, 1);
    EXPECT_TRUE(Calls("QNWL_SetAndWriteOPMode(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_DisableDhcpServer(", mark).empty());
    EXPECT_EQ(FormMain->m_bHideAPButton, 1);
    EXPECT_TRUE(TrayIconShown());

    // Confirmed, the switch goes on: Wi-Fi Direct and its group owner stop first.
    softApAnswer = mrOk;
    // A new mark leaves the entries of the cancelled pass out of the checks that follow.
    mark = Mark();
    FormMain->OnTraySwitchAPClientMode(nullptr);
    EXPECT_EQ(softApShown, 2);
    EXPECT_FALSE(Calls("QNWL_StopWifiDirectGO(", mark).empty());
    EXPECT_EQ(ModesSet(Calls("QNWL_SetAndWriteOPMode(", mark)), std::vector<std::string>{"2"});
    EXPECT_EQ(FormMain->m_bHideAPButton, 0);
    ASSERT_TRUE(WaitForRelaunches(1));
    EXPECT_EQ(Relaunches()[0], (std::vector<std::string>{kOwnFile, Title(), kOwnFile}));
    EXPECT_FALSE(TrayIconShown());
}

// What differs between systems once Windows has been given the interface. The flag and service
// changes are the same for each case; the owner the library reports and the extra driver calls are
// not.
struct OwnerCase {
    const char *name;
    int winOS;
    bool ac;
    bool windowsTakesTheAdapter; // the library then reports Windows as the owner
    bool htModeSent;
};
QN_CASE_PRINTS_ITS_NAME(OwnerCase)

class ConfigurationOwner : public AdapterWorld, public ::testing::WithParamInterface<OwnerCase> {};

// Hands the interface to Windows, gives it back through StartZeroConfigService, and finally
// switches to the utility. ControlFlags is written as 0 and the service found stopped beforehand,
// so that the set 0x8000 bit and the running service can only come from the first switch.
TEST_P(ConfigurationOwner, HandingTheAdapterToWindowsAndTakingItBack)
{
    const OwnerCase &c = GetParam();
    Start(Scenario(c.winOS, "", c.ac ? "AC=1\n" : ""));
    ASSERT_NE(FormProfile, nullptr);
    // The interface starts out as the utility's.
    WriteDword(kInterfaceKey, "ControlFlags", 0);
    ASSERT_EQ(ServiceState("WZCSVC"), static_cast<DWORD>(SERVICE_STOPPED));
    const bool profileEnabled = FormMain->BtnProfile->Enabled;

    size_t mark = Mark();
    FormMain->OnTraySwitchZeroConfig(nullptr);
    EXPECT_EQ(ReadDword(kInterfaceKey, "ControlFlags") & 0x8000u, 0x8000u);
    EXPECT_EQ(ServiceState("WZCSVC"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ReadDword(kZeroConfigKey, "Start"), static_cast<DWORD>(SERVICE_AUTO_START));
    // The cases use 21 for XP and 31 or 41 for the later systems, so this holds for the two XP
    // cases only.
    const bool xp = c.winOS < 31;
    EXPECT_EQ(Calls("QNWL_WriteRegValue(\"NetworkType\", 1, \"1\", 1)", mark).size(), xp ? 1u : 0u);
    EXPECT_EQ(Calls("QNWL_OIDSetInfo(0x0D810108, 4 bytes:01000000", mark).size(), xp ? 1u : 0u);
    EXPECT_EQ(Calls("QNWL_OIDSetInfo(0x0DF1013B", mark).size(), c.htModeSent ? 1u : 0u);
    // Compares two truth values: the library must report 2 where Windows takes the adapter and
    // something else where it does not. The controls below follow the same answer and are disabled
    // only in the first situation.
    EXPECT_EQ(QnCall(QNWLAPI.QNWL_IsZeroConfig) == 2, c.windowsTakesTheAdapter);
    EXPECT_EQ(FormMain->BtnAdvanced->Enabled, !c.windowsTakesTheAdapter);
    EXPECT_EQ(FormMain->ImgRadioOn->Enabled, !c.windowsTakesTheAdapter);
    EXPECT_EQ(FormMain->ImgRadioOff->Enabled, !c.windowsTakesTheAdapter);
    EXPECT_EQ(FormProfile->BtnProfileWPS->Enabled, !c.windowsTakesTheAdapter);
    EXPECT_EQ(FormMain->BtnProfile->Enabled, profileEnabled) << "only taking the adapter back sets it";

    // Switching Wi-Fi Direct on gives the interface back to the utility; the
    // running service is stopped, and started again once the flag is clear.
    FormMain->StartZeroConfigService(FALSE);
    EXPECT_EQ(ReadDword(kInterfaceKey, "ControlFlags") & 0x8000u, 0u);
    // The service comes up again while messages are pumped, not within the call, so a direct check
    // could be too early.
    ASSERT_TRUE(Pump([] { return ServiceState("WZCSVC") == SERVICE_RUNNING; }));

    // Disabled by hand, since the check at the end would otherwise pass on a button that had been
    // enabled from the start.
    FormMain->BtnProfile->Enabled = false;
    mark = Mark();
    FormMain->OnTraySwitchQnconfig(nullptr);
    // Accepts a service that is still on its way down as well as a stopped one. The start type
    // must have gone from automatic back to on demand.
    EXPECT_NE(ServiceState("WZCSVC"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ReadDword(kZeroConfigKey, "Start"), static_cast<DWORD>(SERVICE_DEMAND_START));
    EXPECT_NE(QnCall(QNWLAPI.QNWL_IsZeroConfig), 2);
    EXPECT_TRUE(FormMain->BtnProfile->Enabled);
    EXPECT_TRUE(FormMain->BtnAdvanced->Enabled);
    EXPECT_TRUE(FormMain->ImgRadioOn->Enabled);
    EXPECT_FALSE(Calls("QNWL_VerifyCountryRegion(", mark).empty()) << "the card is initialised again";
    // On XP the stored profile and settings come back and reconnect.
    EXPECT_EQ(!Calls("QNWL_SetAdvanceSetting(", mark).empty(), xp);
}

// The two XP rows differ only in AC=1, and with it the HT mode call drops out while Windows still
// takes the adapter. On Vista and Windows 7 the service runs, but the library does not report
// Windows as owner, so the controls stay enabled.
INSTANTIATE_TEST_SUITE_P(Paths, ConfigurationOwner,
                         ::testing::Values(OwnerCase{"Xp", 21, false, true, true},
                                           OwnerCase{"XpWith80211ac", 21, true, true, false},
                                           OwnerCase{"Vista", 31, false, false, false},
                                           OwnerCase{"Windows7", 41, false, false, false}),
                         testsupport::CaseName{});

} // namespace
