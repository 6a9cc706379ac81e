// Every way out ends the real program the clean way, whatever is open: the
// signals a session, a terminal or Ctrl-C sends, and the exit message while a
// file dialog of the toolkit or the tray's menu runs a loop of its own; and
// what the close button does on a display without a window manager.
#include "Desk.h"
#include "Harness.h"

#include "tests/support/NamedCases.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The broker's and the world's sockets the process left in the runtime folder.
std::vector<std::string> SocketsLeft(const ProgramFolder &folder, pid_t pid)
{
    std::vector<std::string> left;
    const std::string mine = std::to_string(pid);
    for (const char *sub : {"qnwin32/broker", "qnsim"}) {
        const fs::path dir = fs::path(folder.RuntimeDir()) / sub;
        if (!fs::exists(dir))
            continue;
        for (const auto &entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(mine + "-", 0) == 0 || name == "world-" + mine + ".sock")
                left.push_back(entry.path().string());
        }
    }
    return left;
}

// The program's end as a normal one: the library taken down last, nothing
// left behind.
void ExpectACleanEnd(const ProgramFolder &folder, pid_t pid)
{
    EXPECT_EQ(CallsAfterTheLibrarysEnd(folder.Journal()), std::vector<std::string>{}) << ReadFile(folder.Journal());
    EXPECT_EQ(SocketsLeft(folder, pid), std::vector<std::string>{});
}

struct SignalCase {
    const char *name;
    int signal;
    const char *said;
    int then; // sent right after, 0 for none
};
QN_CASE_PRINTS_ITS_NAME(SignalCase)

const std::string kEndsAsTheExitMessage = ": the program ends as the exit message ends it\n";

class E2EEndSignal : public ProgramTest, public ::testing::WithParamInterface<SignalCase> {};

// SIGTERM (a session that ends), SIGINT (Ctrl-C) and SIGHUP (the terminal
// gone) each end the program as its exit message does. A terminal that goes
// sends SIGHUP twice, and a session that ends SIGHUP beside SIGTERM: the
// second does not cut the end short.
TEST_P(E2EEndSignal, EndsTheProgramTheCleanWay)
{
    const SignalCase &c = GetParam();
    folder.WriteScenario(HomeWorld().Text());
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << program.Log();
    ASSERT_FALSE(SocketsLeft(folder, program.Pid()).empty()) << "the sockets the end must remove";

    program.Signal(c.signal);
    if (c.then)
        program.Signal(c.then);
    EXPECT_EQ(program.WaitExit(kExit), 0) << program.Log();
    const std::string log = program.Log();
    // Two that come together are taken in either order.
    const auto named = [&](const std::string &name) {
        return log.find("[QnUI] " + name + kEndsAsTheExitMessage) != std::string::npos;
    };
    EXPECT_TRUE(named(c.said) || (c.then == SIGHUP && named("SIGHUP")) || (c.then == SIGTERM && named("SIGTERM")))
        << log;
    EXPECT_LT(log.find("[QnUI] --> TFormMain::OnTrayExit"), log.find("[QnUI] TFormMain::FormDestroy")) << log;
    ExpectACleanEnd(folder, program.Pid());
}

INSTANTIATE_TEST_SUITE_P(Signals, E2EEndSignal,
                         ::testing::Values(SignalCase{"Sigterm", SIGTERM, "SIGTERM", 0},
                                           SignalCase{"Sigint", SIGINT, "SIGINT", 0},
                                           SignalCase{"Sighup", SIGHUP, "SIGHUP", 0},
                                           SignalCase{"SighupTwice", SIGHUP, "SIGHUP", SIGHUP},
                                           SignalCase{"SigtermAndSighup", SIGTERM, "SIGTERM", SIGHUP},
                                           SignalCase{"SighupAndSigterm", SIGHUP, "SIGHUP", SIGTERM}),
                         testsupport::CaseName{});

// Started with SIGHUP ignored (nohup), the program keeps it ignored: the
// terminal's end leaves it running, and it ends when asked.
using E2EHangUp = ProgramTest;

TEST_F(E2EHangUp, IgnoredAtStartItStaysIgnored)
{
    folder.WriteScenario(HomeWorld().Text());
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    std::optional<Process> program;
    program.emplace(folder, std::vector<std::string>{"-s"}, LogFile("program.log"));
    ::sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(program->WaitForLog(kCreated, kStart)) << program->Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << program->Log();

    program->Signal(SIGHUP);
    PostExit(*program);
    const std::string log = program->Log();
    EXPECT_EQ(log.find("SIGHUP"), std::string::npos) << log;
    EXPECT_NE(log.find("[QnUI] OnReceiveTrayExitMsg()"), std::string::npos) << log;
    ExpectACleanEnd(folder, program->Pid());
}

// An end asked for while the Wi-Fi Direct start-up still waits for the
// driver to be ready: the start-up is over before the library is taken down
// (it calls the library, and starts the event thread the end stops), and the
// program ends.
using E2EEndDuringStartUp = ProgramTest;

TEST_F(E2EEndDuringStartUp, TheStartUpIsOverBeforeTheLibraryGoes)
{
    folder.WriteScenario(HomeWorld().Append("[NotReady]\nQNWL_InitWifiDirect=1000\n").Text());
    ASSERT_NO_FATAL_FAILURE(StoreLibraryValue("WiFiDirectFlag", 1));
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_InitWifiDirect -> ", kStart)) << program.Log();
    PostExit(program);
    ExpectACleanEnd(folder, program.Pid());
}

// Where the program's windows take the clicks that open what a case needs
// (the skin's places of the buttons).
constexpr int kMainProfileButton[] = {62, 138};
constexpr int kMainCloseButton[] = {382, 15};
constexpr int kProfileImportButton[] = {106, 199};
constexpr int kProfileExportButton[] = {132, 199};

enum class Opened { ExportDialog, ImportDialog, TrayMenu };

struct OpenCase {
    const char *name;
    Opened opened;
    bool signal; // SIGTERM, else the exit message by title
};
QN_CASE_PRINTS_ITS_NAME(OpenCase)

class E2EEndWhileOpen : public ProgramTest, public ::testing::WithParamInterface<OpenCase> {};

// With the Profile List's Save As or Open dialog of the toolkit open, or the
// tray's menu, SIGTERM and the exit message end the program about as soon as
// without: the dialog is closed without a choice, and nothing is exported or
// imported. On a display of the test's own, with a notification area.
TEST_P(E2EEndWhileOpen, TheProgramEndsPromptlyAndActsOnNothing)
{
    const OpenCase &c = GetParam();
    const XServer x;
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    Process tray(folder, "qntrayhost", {}, LogFile("tray.log"), {{"DISPLAY", x.Display()}});
    ASSERT_TRUE(tray.WaitForLog("ready\n", kStart)) << tray.Log();
    const Desk desk(x.Display());
    ASSERT_TRUE(desk.Open());

    folder.WriteScenario(HomeWorld().Text());
    Process program(folder, {}, LogFile("program.log"), {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << program.Log();
    const Window main = desk.WaitFor(kTitle);
    ASSERT_NE(main, static_cast<Window>(None)) << program.Log();

    if (c.opened == Opened::TrayMenu) {
        const Window icon = desk.WaitForOnlyChild(desk.WaitFor("Notification area"));
        ASSERT_NE(icon, static_cast<Window>(None));
        ASSERT_TRUE(desk.ClickUntil(
            icon, 12, 12, [&] { return program.Log().find("[QnUI]TFormMain::ShowPopMenu") != std::string::npos; }, 3))
            << program.Log();
    } else {
        Window list = None;
        ASSERT_TRUE(desk.ClickUntil(main, kMainProfileButton[0], kMainProfileButton[1], [&] {
            return (list = desk.Find("Profile List")) != None;
        })) << program.Log();
        const bool save = c.opened == Opened::ExportDialog;
        const int *button = save ? kProfileExportButton : kProfileImportButton;
        ASSERT_TRUE(desk.ClickUntil(list, button[0], button[1], [&] {
            return desk.Find(save ? "Save As" : "Open") != None;
        })) << program.Log();
    }

    const auto asked = std::chrono::steady_clock::now();
    if (c.signal)
        program.Signal(SIGTERM);
    else
        ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(kMsgTrayExit), "0", "0"}), 0)
            << ReadFile((folder.Root() / "qnsimctl.log").string());
    // The end must not wait on the dialog: the fault kept the program for as
    // long as the dialog stayed open. Bounded as any end is (about 1 s as
    // measured, never the machine's speed that decides).
    const int code = program.WaitExit(kExit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_EQ(code, 0) << "still running after " << took.count() << " ms\n" << program.Log();
    if (code != 0)
        return;
    const std::vector<std::string> calls = JournalCalls(folder.Journal());
    for (const char *call : {"QNWL_ExportProfile", "QNWL_ImportProfile"})
        EXPECT_EQ(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    ExpectACleanEnd(folder, program.Pid());
}

INSTANTIATE_TEST_SUITE_P(Ways, E2EEndWhileOpen,
                         ::testing::Values(OpenCase{"SigtermDuringExport", Opened::ExportDialog, true},
                                           OpenCase{"ExitMessageDuringExport", Opened::ExportDialog, false},
                                           OpenCase{"SigtermDuringImport", Opened::ImportDialog, true},
                                           OpenCase{"ExitMessageDuringImport", Opened::ImportDialog, false},
                                           OpenCase{"SigtermDuringTrayMenu", Opened::TrayMenu, true}),
                         testsupport::CaseName{});

// A bare X server has neither a notification area nor a window manager. The
// box of the start-up says that the close button then leaves the main window
// where it is: it does, and the program goes on until it is asked to end.
using E2EWithoutWindowManager = ProgramTest;

TEST_F(E2EWithoutWindowManager, TheCloseButtonLeavesTheMainWindowWhereItIs)
{
    const XServer x;
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    const Desk desk(x.Display());
    ASSERT_TRUE(desk.Open());
    folder.WriteScenario(HomeWorld().Text());
    Process program(folder, {}, LogFile("program.log"), {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
    ASSERT_TRUE(program.WaitForLog("[QnUI] No notification area: the main window stays on the screen\n", kStart))
        << program.Log();
    // The box over the main window, answered as a user does; again while it
    // is still there (a key that came before the box was ready for it is lost).
    ASSERT_TRUE(testsupport::WaitUntil([&] { return desk.FindAll(kTitle).size() == 2; }, kStart, {.poll = kPoll}))
        << program.Log();
    const Window box = desk.FindAll(kTitle).back();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const std::vector<Window> shown = desk.FindAll(kTitle);
            if (std::find(shown.begin(), shown.end(), box) == shown.end())
                return true;
            desk.PressReturn(box);
            return false;
        },
        kStart, {.poll = 200ms}))
        << program.Log();
    ASSERT_EQ(desk.FindAll(kTitle).size(), 1u);
    const Window main = desk.Find(kTitle);
    const std::string before = desk.Geometry(main);

    ASSERT_TRUE(desk.ClickUntil(main, kMainCloseButton[0], kMainCloseButton[1], [&] {
        return program.Log().find("[QnUI] m_bMinimizeToTray =") != std::string::npos;
    })) << program.Log();
    // It still takes the clicks where it was; what the close did reached the
    // server before the window that click opens.
    EXPECT_TRUE(desk.ClickUntil(main, kMainProfileButton[0], kMainProfileButton[1], [&] {
        return desk.Find("Profile List") != None;
    })) << program.Log();
    EXPECT_EQ(desk.Geometry(main), before);
    EXPECT_TRUE(program.Running());
    PostExit(program);
}

} // namespace
} // namespace e2e
