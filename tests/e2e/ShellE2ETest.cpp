// The real program, started from a copy of its folder on the offscreen platform.
#include "Harness.h"

#include "platform/win32/Broker.h"
#include "shell/MainForm.h"
#include "tests/support/NamedCases.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2e;

namespace {

// The offscreen platform has no notification area: the program keeps its main
// window in the task bar instead, minimised where it would be in the tray.
constexpr const char *kNoTray = "[QnUI] No notification area: the main window stays on the screen";
const std::string kNoTraySilent = std::string(kNoTray) + ", also when started with -s";

// How the main window's dispatcher logs a message number.
std::string Hex(const std::string &prefix, UINT number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", number);
    return prefix + text;
}

class E2EShell : public ProgramTest {
protected:
    bool Contains(const std::vector<std::string> &calls, const std::string &name) const
    {
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }
};

TEST_F(E2EShell, SecondStartWakesTheFirstAndTheExitMessageEndsItInOrder)
{
    Process first(folder, {"-s"}, LogFile("first.log"));
    ASSERT_TRUE(first.WaitForLog(kCreated, kStart)) << first.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart));
    ASSERT_TRUE(first.WaitForLog(kNoTraySilent, kStart)) << first.Log();

    // The second instance gets a journal of its own: it must not touch the library.
    const std::string secondJournal = (folder.Root() / "second-journal.txt").string();
    Process second(folder, {}, LogFile("second.log"), {{"QNSIM_JOURNAL", secondJournal}});
    EXPECT_EQ(second.WaitExit(kExit), 0) << second.Log();
    EXPECT_TRUE(JournalCalls(secondJournal).empty()) << ReadFile(secondJournal);
    EXPECT_TRUE(first.WaitForLog(">>MSG_UI_SHOW<<", kExit)) << first.Log();
    // The wake-up brings the main window of the running instance up (on the
    // screen already: this desktop has no notification area to hide it in).
    EXPECT_TRUE(first.WaitForLog("::OnAppRestore", kExit)) << first.Log();
    const std::string woken = first.Log();
    EXPECT_NE(woken.find("::OnAppRestore", woken.find(">>MSG_UI_SHOW<<")), std::string::npos) << woken;
    EXPECT_TRUE(first.Running());

    PostExit(first);
    std::vector<std::string> calls = JournalCalls(folder.Journal());
    // The wireless-LAN library's calls; the certificate library releases its
    // table when the profile editor goes, after the main window.
    calls.erase(
        std::remove_if(calls.begin(), calls.end(), [](const std::string &c) { return c.rfind("QNWL_", 0) != 0; }),
        calls.end());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(CallsAfterTheLibrarysEnd(folder.Journal()), std::vector<std::string>{}) << ReadFile(folder.Journal());
    const auto deinit = std::find(calls.begin(), calls.end(), "QNWL_DeInitial");
    const auto disable = std::find(calls.begin(), calls.end(), "QNWL_DisableWifiDirect");
    EXPECT_LT(disable, deinit) << "Wi-Fi Direct is switched off before the library goes";
    const std::string log = first.Log();
    EXPECT_LT(log.find("[QnUI] --> TFormMain::OnTrayExit"), log.find("[QnUI] TFormMain::FormDestroy"));
}

// Without XDG_RUNTIME_DIR (an ssh or su session, a container), another
// account made the temporary folder's qnwin32-<uid> first, open to all: the
// program says on the terminal which folder it takes instead and why, a
// private one of the user's state folder, where qnsimctl finds its world and
// a second start finds it to wake.
TEST_F(E2EShell, AnotherAccountsFolderAtTheRuntimeFallbackTakesNeitherTheSecondStartNorQnsimctl)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may make a folder another account's, and these tests do not run as root here";
    namespace fs = std::filesystem;
    const fs::path tmp = folder.Root() / "tmp";
    fs::create_directory(tmp);
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    const fs::path taken = tmp / ("qnwin32-" + std::to_string(::geteuid()));
    fs::create_directory(taken);
    ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
    fs::permissions(taken, fs::perms::all);
    const fs::path home = folder.Root() / "home";
    const std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmp.string()}, {"HOME", home.string()},
        {"XDG_STATE_HOME", ""},  {"XDG_CACHE_HOME", ""},
    };
    const auto tool = [&](const std::vector<std::string> &args, const char *log) {
        Process ctl(folder, "qnsimctl", args, LogFile(log), env);
        EXPECT_EQ(ctl.WaitExit(kExit), 0) << ctl.Log();
        return ctl.Log();
    };

    Process first(folder, {"-s"}, LogFile("first.log"), env);
    ASSERT_TRUE(first.WaitForLog(kCreated, kStart)) << first.Log();
    ASSERT_TRUE(first.WaitForLog(kNoTraySilent, kStart)) << first.Log();
    const fs::path runtime = home / ".local/state/qnwin32-run";
    EXPECT_EQ(CountOf(first.Log(), "QnUI: XDG_RUNTIME_DIR is not set, " + taken.string() +
                                       " belongs to another account (uid 65534): the runtime folder is " +
                                       runtime.string() + "\n"),
              1u)
        << first.Log();
    struct stat st {};
    ASSERT_EQ(::lstat(runtime.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700);
    EXPECT_TRUE(fs::is_empty(taken)) << "the other account's folder was used";

    EXPECT_NE(tool({"status"}, "status.log").find("ok adapter="), std::string::npos);
    Process second(folder, {}, LogFile("second.log"), env);
    EXPECT_EQ(second.WaitExit(kExit), 0) << second.Log();
    EXPECT_TRUE(first.WaitForLog(">>MSG_UI_SHOW<<", kExit)) << first.Log();
    tool({"post", kTitle, std::to_string(kMsgTrayExit), "0", "0"}, "exit.log");
    EXPECT_EQ(first.WaitExit(kExit), 0) << first.Log();
}

// A desktop session that ends sends its programs SIGTERM: the program ends
// as its exit message ends it. The Wi-Fi Display session it serves ends (its
// sink sees the end and ends its own), and it leaves neither the broker's
// socket nor the world's behind.
TEST_F(E2EShell, SigtermMidSessionEndsTheSessionAndLeavesNoSocket)
{
    const unsigned pid = static_cast<unsigned>(::getpid());
    const std::string host = std::to_string((pid / 256) % 256) + "." + std::to_string(pid % 256);
    const std::string own = "127.3." + host;
    const std::string sinkOwn = "127.4." + host;
    folder.WriteScenario(HomeWorld().Set("WiFiDisplay", "Address", own).Text());
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_InitWifiDisplay(", kStart)) << program.Log();
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();

    // The certification test bed's events make this computer a source with a
    // session under way; a simulated television joins it.
    ASSERT_EQ(SimCtl({"wfd", "event", "reset", "devinfo=16"}), 0);
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_CleanPort2DhcpIPAddress(", kExit)) << program.Log();
    ASSERT_EQ(SimCtl({"wfd", "event", "start", "tdls=1"}), 0);
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWDP_StartOrStopRTSPServer(1", kExit)) << program.Log();
    const std::string sinkScenario = (folder.Root() / "sink.ini").string();
    std::ofstream(sinkScenario) << "[WiFiDisplay]\nAddress=" << sinkOwn << "\n";
    Process sink(folder, "qnwfdsink", {own, "7236", "--seconds", "60"}, LogFile("sink.log"),
                 {{"QNSIM_SCENARIO", sinkScenario}, {"QNSIM_JOURNAL", (folder.Root() / "sink.txt").string()}});
    ASSERT_TRUE(sink.WaitForLog("qnwfdsink: Playing", kStart)) << sink.Log() << program.Log();

    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(kExit), 0) << program.Log();
    EXPECT_EQ(sink.WaitExit(kExit), 0) << "played, then ended\n" << sink.Log();
    EXPECT_NE(sink.Log().find("qnwfdsink: Ended"), std::string::npos) << sink.Log();
    const std::string mine = std::to_string(program.Pid());
    for (const char *sub : {"qnwin32/broker", "qnsim"}) {
        const std::filesystem::path dir = std::filesystem::path(folder.RuntimeDir()) / sub;
        if (!std::filesystem::exists(dir))
            continue;
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind(mine + "-", 0) != 0 && name != "world-" + mine + ".sock") << entry.path();
        }
    }
}

TEST_F(E2EShell, DefaultScenarioConnectsAndTheTrayIconShowsTheLink)
{
    std::filesystem::copy_file(folder.Bin() / "QnSim.ini", folder.Scenario(),
                               std::filesystem::copy_options::overwrite_existing);
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetWLANProfile(", kStart)) << program.Log();
    // The signal timer shows the link's strength: weak, normal or good.
    ASSERT_TRUE(program.WaitForLog("[QnUI] ModifyTrayIcon: type 0 -> 0, state 1 -> ", kStart)) << program.Log();
    const std::string log = program.Log();
    const size_t at = log.find("[QnUI] ModifyTrayIcon: type 0 -> 0, state 1 -> ");
    const char state = log[at + std::string("[QnUI] ModifyTrayIcon: type 0 -> 0, state 1 -> ").size()];
    EXPECT_TRUE(state >= '2' && state <= '4') << log.substr(at, 80);
    PostExit(program);
}

struct TrayCase {
    const char *name;
    UINT mouseMessage;
    const char *logged; // null: the click does nothing
};
QN_CASE_PRINTS_ITS_NAME(TrayCase)

class E2ETray : public E2EShell, public ::testing::WithParamInterface<TrayCase> {};

TEST_P(E2ETray, TrayIconMouseMessagesReachTheMainWindow)
{
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart));
    ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(TFormMain::MSG_TRAY_ICON), std::to_string(TFormMain::TRAY_ICON_ID),
                      std::to_string(GetParam().mouseMessage)}),
              0);
    // A message posted after the tray message shows when it has been handled.
    ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(TFormMain::MSG_DISABLE_CONFIG_STA), "0", "0"}), 0);
    ASSERT_TRUE(program.WaitForLog(Hex("Msg = 0x", TFormMain::MSG_DISABLE_CONFIG_STA), kExit)) << program.Log();
    const std::string log = program.Log();
    if (GetParam().logged)
        EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
    else
        EXPECT_EQ(log.find("::OnAppRestore"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QnUI]TFormMain::ShowPopMenu") != std::string::npos, GetParam().mouseMessage == WM_RBUTTONUP);
    PostExit(program);
}

INSTANTIATE_TEST_SUITE_P(
    MouseMessages, E2ETray,
    ::testing::Values(TrayCase{"DoubleClickOpensTheMainWindow", WM_LBUTTONDBLCLK, "::OnAppRestore"},
                      TrayCase{"RightButtonUpOpensTheMenu", WM_RBUTTONUP, "[QnUI]TFormMain::ShowPopMenu"},
                      TrayCase{"SingleClickDoesNothing", WM_LBUTTONUP, nullptr},
                      TrayCase{"RightButtonDownDoesNothing", WM_RBUTTONDOWN, nullptr}),
    testsupport::CaseName{});

TEST_F(E2EShell, LoadDllFailNamesTheMissingLibraryAndCreatesNoWindow)
{
    std::filesystem::remove(folder.Bin() / "QnWLAPI.dll");
    Process program(folder, {}, LogFile("program.log"));
    EXPECT_EQ(program.WaitExit(kExit), 0) << program.Log();
    const std::string log = program.Log();
    // The message box answers on standard error without a display.
    EXPECT_NE(log.find("Load dll fail: " + (folder.Bin() / "QnWLAPI.dll").string()), std::string::npos) << log;
    EXPECT_EQ(log.find("FormCreate"), std::string::npos) << log;
}

struct StartCase {
    const char *name;
    std::vector<std::string> args;
    bool shown;
};
QN_CASE_PRINTS_ITS_NAME(StartCase)

class E2EStart : public E2EShell, public ::testing::WithParamInterface<StartCase> {};

TEST_P(E2EStart, MainWindowIsShownUnlessTheCommandLineIsExactlySilent)
{
    Process program(folder, GetParam().args, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    ASSERT_TRUE(program.WaitForLog(kNoTray, kStart)) << program.Log();
    // A start that would wait in the tray shows the window after saying so.
    ASSERT_TRUE(program.WaitForLog("[QnUI] TFormMain::FormShow", kStart)) << program.Log();
    const std::string log = program.Log();
    // Not shown by the start: shown where it would wait in the tray.
    EXPECT_EQ(log.find(kNoTraySilent) == std::string::npos, GetParam().shown) << log;
    PostExit(program);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, E2EStart,
                         ::testing::Values(StartCase{"Plain", {}, true}, StartCase{"Silent", {"-s"}, false},
                                           StartCase{"SilentUpperCase", {"-S"}, false},
                                           StartCase{"SilentWithBlank", {" -s"}, true},
                                           StartCase{"OtherArgument", {"-x"}, true}),
                         testsupport::CaseName{});

TEST_F(E2EShell, WithoutAnAdapterTheMainWindowWaitsMinimisedAndTheTrayIconIsSet)
{
    folder.WriteScenario("[World]\nWinOS=51\n[Adapter]\nDescription=Unplugged Adapter\nPresent=0\n");
    Process program(folder, {}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart));
    ASSERT_TRUE(program.WaitForLog(kNoTray, kStart)) << program.Log();
    const std::string log = program.Log();
    EXPECT_NE(log.find(kNoTraySilent), std::string::npos) << log;
    EXPECT_NE(log.find("[QnUI] TFormMain::SetTrayIcon"), std::string::npos);
    EXPECT_TRUE(program.Running());
    PostExit(program);
}

TEST_F(E2EShell, OneAdapterIsSelectedWithoutAsking)
{
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_AdapterSelect(", kStart)) << program.Log();
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    EXPECT_EQ(program.Log().find("adapters, asking which one"), std::string::npos);
    PostExit(program);
}

TEST_F(E2EShell, SeveralAdaptersAskAndClosingTheChooserTakesTheOneShown)
{
    folder.WriteScenario("[World]\nWinOS=51\n"
                         "[Adapter]\nDescription=First Wireless Adapter\n"
                         "[Adapter.2]\nDescription=Second Wireless Adapter\nMAC=02:00:00:00:00:02\n"
                         "GUID={1B2C3D4E-0000-4000-8000-000000000002}\n");
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog("[QnUI] TFormMain::DetectAdapter: 2 adapters, asking which one", kStart))
        << program.Log();
    // The chooser is modal: nothing is selected until it closes.
    EXPECT_EQ(ReadFile(folder.Journal()).find("QNWL_AdapterSelect("), std::string::npos);
    ASSERT_TRUE(BrokerPostByTitle("Select Wireless Adapter", 0x0010 /* WM_CLOSE */, 0, 0));
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_AdapterSelect(", kStart)) << program.Log();
    EXPECT_TRUE(WaitForText(folder.Journal(), "First Wireless Adapter", kStart)) << ReadFile(folder.Journal());
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    PostExit(program);
}

struct CardCase {
    const char *name;
    int winOS;
    std::vector<std::string> called;
    std::vector<std::string> notCalled;
    const char *path; // the log line of the operation-mode step this path takes
};
QN_CASE_PRINTS_ITS_NAME(CardCase)

class E2ECard : public E2EShell, public ::testing::WithParamInterface<CardCase> {};

TEST_P(E2ECard, CardInitialisationFollowsTheWindowsPath)
{
    folder.WriteScenario("[World]\nWinOS=" + std::to_string(GetParam().winOS) +
                         "\nWinType=51\n[Adapter]\nDescription=Simulated Wireless LAN Adapter\n");
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog("[QnUI] <-- InitCard", kStart)) << program.Log();
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    const std::vector<std::string> calls = JournalCalls(folder.Journal());
    for (const std::string &name : GetParam().called)
        EXPECT_TRUE(Contains(calls, name)) << name << " missing\n" << ReadFile(folder.Journal());
    for (const std::string &name : GetParam().notCalled)
        EXPECT_FALSE(Contains(calls, name)) << name << " called\n" << ReadFile(folder.Journal());
    EXPECT_NE(program.Log().find(GetParam().path), std::string::npos) << program.Log();
    PostExit(program);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsPaths, E2ECard,
    ::testing::Values(
        // XP: the radio state is written back as read; no operation-mode or hosted-network work.
        CardCase{"XP",
                 25,
                 {"QNWL_RunOnceInitConfigTool", "QNWL_SetAndWriteRadioState", "QNWL_VerifyCountryRegion"},
                 {"QNWL_IsHostedNetworkAvailable", "QNWL_DevEnable"},
                 "[QnUI] InitCard:: QNWL_QueryOPMode() is"},
        // Hosted network: the stored operation mode is compared with the driver's.
        CardCase{"HostedNetwork",
                 41,
                 {"QNWL_RunOnceInitConfigTool", "QNWL_ReadOpMode", "QNWL_IsHostedNetworkAvailable"},
                 {"QNWL_DevEnable"},
                 "[QnUI] InitCard:: QNWL_ReadOpMode() return value"},
        // Windows 8: the Wi-Fi Direct virtual adapter is enabled as well.
        CardCase{"Windows8",
                 51,
                 {"QNWL_ReadOpMode", "QNWL_IsHostedNetworkAvailable", "QNWL_DevEnable"},
                 {},
                 "[QnUI] InitCard:: QNWL_ReadOpMode() return value"}),
    testsupport::CaseName{});

} // namespace
