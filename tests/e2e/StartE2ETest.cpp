// The real program started on damaged or unusable files of its own: language
// files that give no texts, a settings store that cannot be written, and
// what the programs it starts find in their environment.
#include "Harness.h"

#include "platform/win32/Sync.h"
#include "platform/win32/Window.h"
#include "shell/MainForm.h"
#include "shell/WinMain.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using namespace e2e;
namespace fs = std::filesystem;

namespace {

struct LanguageCase {
    const char *name;
    const char *file; // under Languages/
    const char *locale;
    void (*make)(const fs::path &file);
    const char *said;
};
QN_CASE_PRINTS_ITS_NAME(LanguageCase)

const LanguageCase kLanguageCases[] = {
    {"Empty", "QnUI_en.ini", "C", [](const fs::path &file) { std::ofstream(file, std::ios::trunc); }, " is empty"},
    {"RandomBytes", "QnUI_en.ini", "C",
     [](const fs::path &file) {
         std::ofstream(file, std::ios::binary | std::ios::trunc)
             << std::string("\x1f\x8b\x08\x00\xde\xad\n\xbe\xef", 9);
     },
     " has no [Strings] section"},
    {"CutInHalf", "QnUI_en.ini", "C",
     [](const fs::path &file) {
         const std::string whole = ReadFile(file.string());
         // Mid-way through a line, as a write cut short leaves it.
         std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
     },
     " lacks "},
    {"APartialSecondLanguage", "QnUI_de.ini", "de_DE.UTF-8",
     [](const fs::path &file) {
         std::ofstream(file, std::ios::trunc) << "[Strings]\nSTR_OK=Gut\nSTR_CANCEL=Abbrechen\n";
     },
     " lacks 695 of the 697 texts"},
    {"Oversized", "QnUI_en.ini", "C",
     [](const fs::path &file) {
         // Sparse: 65 MiB on paper, nothing on the disk.
         std::ofstream(file, std::ios::trunc) << "[Strings]\nSTR_OK=OK\n";
         fs::resize_file(file, 65u << 20);
     },
     " is too large (more than 64 MiB)"},
};

class E2ELanguageFile : public ProgramTest, public ::testing::WithParamInterface<LanguageCase> {};

// The windows keep every title and text (English where the file lacks it):
// the main window is still found by its title, so the exit message other
// programs post by title still ends the program.
TEST_P(E2ELanguageFile, TheShippedEnglishTextsStandInAndTheLogNamesTheFileOnce)
{
    const LanguageCase &c = GetParam();
    const fs::path file = folder.Bin() / "Languages" / c.file;
    c.make(file);
    Process program(folder, {"-s"}, LogFile("program.log"), {{"LC_ALL", c.locale}, {"LANG", c.locale}});
    ASSERT_TRUE(program.WaitForLog("[QnUI] <-- FormMain::FormCreate()", kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << program.Log();
    EXPECT_TRUE(program.Running());
    PostExit(program);
    const std::string log = program.Log();
    const std::string line = "[QnUI] Language file " + file.string() + c.said;
    EXPECT_EQ(CountOf(log, line), 1u) << log;
    EXPECT_EQ(CountOf(log, "[QnUI] Language file "), 1u) << log;
    EXPECT_NE(log.find(": the shipped English texts stand in for what it lacks\n", log.find(line)), std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(Files, E2ELanguageFile, ::testing::ValuesIn(kLanguageCases), testsupport::CaseName{});

class E2EFiles : public ProgramTest {};

// The settings file that would set how much is logged cannot be used: it
// is named all the same, once, and the program runs on its defaults.
TEST_F(E2EFiles, ADamagedSettingsFileIsNamedOnceAndTheProgramRunsOnItsDefaults)
{
    const fs::path ini = folder.Bin() / "QnUI.ini";
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << std::string("\x89\x01\xfe\n\x13=\x9c\x7f", 9);
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << program.Log();
    PostExit(program);
    const std::string line = "[QnUI] Settings file " + ini.string() +
                             " holds none of the program's sections: the built-in defaults are used\n";
    EXPECT_EQ(CountOf(program.Log(), line), 1u) << program.Log();
}

// A scenario the world refuses, damaged or missing, is said in a message box
// naming the file, as a missing library is (without a display the box
// answers on standard error).
TEST_F(E2EFiles, ARefusedScenarioIsShownInAMessageBox)
{
    const struct {
        const char *name;
        std::string text; // of the scenario; none: the file is not there
        std::string why;
    } cases[] = {
        {"Damaged", "[World]\nWinOS=51\n[AP.Bad]\nSSID=Bad\nChannel=99\n",
         ":5: Channel: 99 is no 2.4 or 5 GHz channel"},
        {"Missing", "", std::string(": ") + std::strerror(ENOENT)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text.empty())
            fs::remove(folder.Scenario());
        else
            folder.WriteScenario(c.text);
        Process program(folder, {"-s"}, LogFile((std::string(c.name) + ".log").c_str()));
        ASSERT_TRUE(program.WaitForLog("[QnUI] <-- FormMain::FormCreate()", kStart)) << program.Log();
        PostExit(program);
        const std::string problem =
            "The simulated world refuses its scenario (" + folder.Scenario() + c.why + ") and has no adapter.";
        const std::string log = program.Log();
        EXPECT_EQ(CountOf(log, std::string(kTitle) + ": " + problem + "\n"), 1u) << log;
        EXPECT_EQ(CountOf(log, "[QnUI] " + problem + "\n"), 1u) << log;
        EXPECT_LT(log.find(problem), log.find("FormCreate")) << "said before the windows come";
    }
}

// The world's control socket goes with the program.
TEST_F(E2EFiles, NoWorldSocketIsLeftAfterTheProgramEnds)
{
    const fs::path sockets = fs::path(folder.RuntimeDir()) / "qnsim";
    auto worldSockets = [&] {
        std::vector<std::string> found;
        for (const auto &entry : fs::directory_iterator(sockets))
            if (entry.path().filename().string().rfind("world-", 0) == 0)
                found.push_back(entry.path().filename().string());
        return found;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Process program(folder, {"-s"}, LogFile(run == 0 ? "first.log" : "second.log"));
        // Said once the message loop runs.
        ASSERT_TRUE(program.WaitForLog("[QnUI] No notification area", kStart)) << program.Log();
        EXPECT_EQ(worldSockets().size(), 1u);
        PostExit(program);
        EXPECT_TRUE(worldSockets().empty()) << worldSockets().front();
    }
}

// The configuration folder on a file system that is full, the store there
// and its lock file not yet: the lock file gets no space, nothing crashes,
// and the full disk is said.
TEST_F(E2EFiles, AFullFileSystemUnderTheStoreIsSaidWithoutACrash)
{
    const fs::path config = folder.Environment().at("XDG_CONFIG_HOME");
    {
        Process first(folder, {"-s"}, LogFile("first.log"));
        ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << first.Log();
        PostExit(first);
    }
    const fs::path seed = folder.Root() / "seed";
    fs::create_directories(seed / "QnUI");
    fs::permissions(seed / "QnUI", fs::perms::owner_all);
    fs::copy_file(config / "QnUI/registry", seed / "QnUI/registry");

    Process program(folder, QNW32_FULLFS,
                    {config.string(), seed.string(), "--", (folder.Bin() / "QnUI").string(), "-s"},
                    LogFile("program.log"));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const std::string log = program.Log();
            return log.find("full\n") != std::string::npos || log.find("unavailable") != std::string::npos;
        },
        kStart, {.poll = kPoll}));
    if (program.Log().rfind("unavailable", 0) == 0)
        GTEST_SKIP() << "no full file system can be made here: " << program.Log();
    ASSERT_TRUE(program.WaitForLog("[QnUI] <-- FormMain::FormCreate()", kStart)) << program.Log();
    const std::string said = "[QnUI] Settings store: Changes to the settings cannot be saved (" +
                             (config / "QnUI/registry.lock").string() + ": " + std::strerror(ENOSPC) +
                             "). They are kept until the program ends.\n";
    ASSERT_TRUE(program.WaitForLog(said, kStart)) << program.Log();
    PostExit(program);
    EXPECT_EQ(CountOf(program.Log(), said), 1u) << program.Log();
}

// A pipe in the place of a file the program reads from its folder or is
// pointed at is refused with a message, never waited on: the program comes
// up and ends as asked.
TEST_F(E2EFiles, APipeInPlaceOfTheScenarioOrTheDriverFileIsRefusedWithoutAHang)
{
    const struct {
        const char *name;
        fs::path pipe;
        std::string said; // a line of the program's standard error
    } cases[] = {
        {"TheScenario", folder.Scenario(),
         std::string(kTitle) + ": The simulated world refuses its scenario (" + folder.Scenario() +
             ": it is a named pipe (FIFO)) and has no adapter.\n"},
        {"TheDriverFile", folder.Bin() / "system" / "qnwlan.sys",
         "[QnUI] Files: The program does not read " + (folder.Bin() / "system" / "qnwlan.sys").string() +
             ": it is a named pipe (FIFO).\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::rename(c.pipe, c.pipe.string() + ".aside");
        ASSERT_EQ(::mkfifo(c.pipe.c_str(), 0600), 0);
        {
            Process program(folder, {"-s"}, LogFile((std::string(c.name) + ".log").c_str()));
            ASSERT_TRUE(program.WaitForLog(c.said, kStart)) << program.Log();
            ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << program.Log();
            PostExit(program);
            EXPECT_EQ(CountOf(program.Log(), c.said), 1u) << program.Log();
        }
        fs::remove(c.pipe);
        fs::rename(c.pipe.string() + ".aside", c.pipe);
    }
}

class E2EStore : public ProgramTest {};

// A stop asked by title while the main window is still being made reaches
// it: the other windows, not shown yet, no longer carry its title by then.
using E2EStop = ProgramTest;

TEST_F(E2EStop, AStopAskedWhileTheProgramStartsIsTaken)
{
    Process program(folder, {"-s"}, LogFile("early.log"));
    ASSERT_TRUE(program.WaitForLog("[QnUI] --> TFormMain::InitCard_SetOidFromReg\n", kStart)) << program.Log();
    ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(kMsgTrayExit), "0", "0"}), 0);
    EXPECT_EQ(program.WaitExit(kExit), 0) << program.Log();
}

// What is posted by title while the program's other windows are made (some
// share the main window's title) reaches the main window once that is up:
// the exit message ends the program the clean way, and a second start shows
// the main window. The start is held in the first call of the library that
// a window made before the main window makes (a slow driver), and goes on
// once the message is in.
struct EarlyPostCase {
    const char *name;
    bool secondStart; // else the exit message another program posts
};
QN_CASE_PRINTS_ITS_NAME(EarlyPostCase)

class E2EPostDuringStartUp : public ProgramTest, public ::testing::WithParamInterface<EarlyPostCase> {};

TEST_P(E2EPostDuringStartUp, ReachesTheMainWindowOnceItIsUp)
{
    const EarlyPostCase &c = GetParam();
    folder.WriteScenario(HomeWorld().Append("[Hold]\nQNWL_SiteSurveyQuery=1\n").Text());
    Process program(folder, {"-s"}, LogFile("early.log"));
    ASSERT_TRUE(WaitForText(folder.Journal(), " hold QNWL_SiteSurveyQuery\n", kStart)) << program.Log();
    ASSERT_EQ(program.Log().find("TFormMain::FormCreate"), std::string::npos) << "held before the main window";
    if (c.secondStart) {
        Process second(folder, {}, LogFile("second.log"));
        EXPECT_EQ(second.WaitExit(kExit), 0) << second.Log();
    } else {
        ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(kMsgTrayExit), "0", "0"}), 0)
            << ReadFile((folder.Root() / "qnsimctl.log").string());
    }
    ASSERT_EQ(SimCtl({"release", "QNWL_SiteSurveyQuery"}), 0) << ReadFile((folder.Root() / "qnsimctl.log").string());
    if (c.secondStart) {
        EXPECT_TRUE(program.WaitForLog("[QnUI] >>MSG_UI_SHOW<<\n", kStart)) << "the second start's show message\n"
                                                                            << program.Log();
        PostExit(program);
        return;
    }
    EXPECT_EQ(program.WaitExit(kExit), 0) << program.Log();
    EXPECT_NE(program.Log().find("[QnUI] OnReceiveTrayExitMsg()\n"), std::string::npos) << program.Log();
    EXPECT_EQ(CallsAfterTheLibrarysEnd(folder.Journal()), std::vector<std::string>{}) << ReadFile(folder.Journal());
}

INSTANTIATE_TEST_SUITE_P(Messages, E2EPostDuringStartUp,
                         ::testing::Values(EarlyPostCase{"ExitMessage", false}, EarlyPostCase{"SecondStart", true}),
                         testsupport::CaseName{});

// What a start says once it has found the single-instance lock held and no
// window by the title.
constexpr const char *kLooking = "[QnUI] The single-instance lock is held and no window has the title";

// A start that finds the single-instance lock held and no window by the
// title, as when the instance holding it has not put its title up yet: it
// looks again until the holder's window answers, or takes the holder's place
// once the lock comes free; it ends at once when asked to, and when neither
// comes in time it ends saying so on standard error and in the log. The
// test holds the lock itself, as a start does before its title is up: no
// call of the library comes before that title, so a held call cannot keep
// the program there.
struct LookingCase {
    const char *name;
    enum Comes { TheHoldersTitle, TheLockFree, EndSignal, Nothing } comes; // while the start looks
};
QN_CASE_PRINTS_ITS_NAME(LookingCase)

class E2ESecondStart : public ProgramTest, public ::testing::WithParamInterface<LookingCase> {};

// A window of this process that records what reaches it.
struct HolderWindow : IMessageTarget {
    std::vector<UINT> messages;
    LRESULT HandleWindowMessage(UINT msg, WPARAM, LPARAM) override
    {
        messages.push_back(msg);
        return 0;
    }
};

TEST_P(E2ESecondStart, LooksForTheLockHoldersTitleUntilItOrTheLockComes)
{
    const LookingCase &c = GetParam();
    MarkMainThread();
    HANDLE lock = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the lock is this test's";
    Process second(folder, {}, LogFile("second.log"));
    ASSERT_TRUE(second.WaitForLog(kLooking, kStart)) << "the start looks on\n" << second.Log();
    const std::string unreached = "Another start of the program holds its single-instance lock, yet no window of it "
                                  "answers and it has not let the lock go in 15 seconds. Start the program again in "
                                  "a moment; if this stays so, end the other QnUI process.\n";
    switch (c.comes) {
    case LookingCase::TheHoldersTitle: {
        HolderWindow holder;
        const HWND window = CreateWindowHandle(&holder, kTitle);
        const bool woken = testsupport::WaitUntil([&] { return !holder.messages.empty(); }, kStart,
                                                  {.poll = kPoll, .between = DispatchPostedMessages});
        EXPECT_TRUE(woken) << "the second start's show message\n" << second.Log();
        EXPECT_EQ(holder.messages, std::vector<UINT>{TFormMain::MSG_UI_SHOW});
        EXPECT_EQ(second.WaitExit(kExit), 0) << second.Log();
        EXPECT_EQ(JournalCalls(folder.Journal()), std::vector<std::string>{}) << "the library was not loaded";
        DestroyWindowHandle(window);
        break;
    }
    case LookingCase::TheLockFree:
        ReleaseMutex(lock);
        CloseHandle(lock);
        lock = nullptr;
        ASSERT_TRUE(second.WaitForLog(kCreated, kStart)) << "the start runs as the instance\n" << second.Log();
        PostExit(second);
        break;
    case LookingCase::EndSignal:
        second.Signal(SIGTERM);
        EXPECT_EQ(second.WaitExit(kExit), 0) << second.Log();
        EXPECT_EQ(CountOf(second.Log(), "[QnUI] Asked to end while looking for the running instance\n"), 1u)
            << second.Log();
        EXPECT_EQ(second.Log().find(unreached), std::string::npos) << second.Log();
        break;
    case LookingCase::Nothing: {
        EXPECT_EQ(second.WaitExit(kStart), 1) << second.Log();
        const std::string log = second.Log();
        EXPECT_EQ(CountOf(log, "QnUI: " + unreached), 1u) << log;
        EXPECT_EQ(CountOf(log, "[QnUI] " + unreached), 1u) << log;
        EXPECT_EQ(log.find(kCreated), std::string::npos) << log;
        break;
    }
    }
    if (lock)
        CloseHandle(lock);
}

INSTANTIATE_TEST_SUITE_P(Messages, E2ESecondStart,
                         ::testing::Values(LookingCase{"TheHoldersTitle", LookingCase::TheHoldersTitle},
                                           LookingCase{"TheLockFree", LookingCase::TheLockFree},
                                           LookingCase{"SIGTERM", LookingCase::EndSignal},
                                           LookingCase{"Nothing", LookingCase::Nothing}),
                         testsupport::CaseName{});

class E2EStartWhileEnding : public ProgramTest {};

// A start while the running instance ends, held here in the library's end as
// a slow driver holds it: the ending instance answers to its title no more,
// so the start does not wake it, and holds the lock until it has gone; the
// start then takes its place, never driving the adapter beside it.
TEST_F(E2EStartWhileEnding, TakesTheEndingInstancesPlaceOnceItHasGone)
{
    folder.WriteScenario(HomeWorld().Append("[Hold]\nQNWL_DeInitial=1\n").Text());
    Process first(folder, {"-s"}, LogFile("first.log"));
    ASSERT_TRUE(first.WaitForLog(kCreated, kStart)) << first.Log();
    ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(kMsgTrayExit), "0", "0"}), 0)
        << ReadFile((folder.Root() / "qnsimctl.log").string());
    ASSERT_TRUE(WaitForText(folder.Journal(), " hold QNWL_DeInitial\n", kExit)) << first.Log();
    EXPECT_EQ(SimCtl({"post", kTitle, "0", "0", "0"}), 1) << "the ending instance still answers to its title";
    // The next instance's world holds nothing.
    folder.WriteScenario(HomeWorld().Text());

    const std::string secondJournal = (folder.Root() / "second-journal.txt").string();
    Process second(folder, {}, LogFile("second.log"), {{"QNSIM_JOURNAL", secondJournal}});
    ASSERT_TRUE(second.WaitForLog(kLooking, kStart)) << "the start waits for the lock\n" << second.Log();
    EXPECT_EQ(JournalCalls(secondJournal), std::vector<std::string>{}) << "the library is still the first's";
    ASSERT_EQ(SimCtl({"--pid", std::to_string(first.Pid()), "release", "QNWL_DeInitial"}), 0)
        << ReadFile((folder.Root() / "qnsimctl.log").string());
    EXPECT_EQ(first.WaitExit(kExit), 0) << first.Log();
    EXPECT_EQ(CallsAfterTheLibrarysEnd(folder.Journal()), std::vector<std::string>{}) << ReadFile(folder.Journal());

    ASSERT_TRUE(second.WaitForLog(kCreated, kStart)) << "the start runs as the instance\n" << second.Log();
    EXPECT_NE(second.Log().find("[QnUI] The single-instance lock came free: this start is the running instance\n"),
              std::string::npos)
        << second.Log();
    PostExit(second);
}

// A box of the start-up (here the refused scenario's) waits for an answer on
// a display; the exit message another program posts by title ends the
// program all the same, and so does the first SIGTERM. On a display of the
// test's own, where boxes wait.
struct StopCase {
    const char *name;
    bool signal; // SIGTERM, else the exit message by title
};
QN_CASE_PRINTS_ITS_NAME(StopCase)

class E2EStopDuringABox : public ProgramTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(E2EStopDuringABox, TheProgramEndsWhileAStartUpBoxIsOpen)
{
    const StopCase &c = GetParam();
    const XServer x;
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    folder.WriteScenario("[World]\nWinOS=51\n[AP.Bad]\nSSID=Bad\nChannel=99\n");
    Process program(folder, {"-s"}, LogFile("box.log"), {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
    ASSERT_TRUE(program.WaitForLog("[QnUI] Start-up message box shown\n", kStart)) << program.Log();
    if (c.signal)
        program.Signal(SIGTERM);
    else
        ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(kMsgTrayExit), "0", "0"}), 0)
            << ReadFile((folder.Root() / "qnsimctl.log").string());
    // Ended by itself: a second signal is not needed, and none came.
    EXPECT_EQ(program.WaitExit(kExit), 0) << program.Log();
    EXPECT_EQ(program.Log().find("FormCreate"), std::string::npos) << "ended before the windows came";
}

INSTANTIATE_TEST_SUITE_P(Ways, E2EStopDuringABox,
                         ::testing::Values(StopCase{"ExitMessage", false}, StopCase{"Sigterm", true}),
                         testsupport::CaseName{});

// The display goes while the program waits on it, in its main loop and in a
// box's loop (this bare server has no notification area, which a box says):
// the program ends, saying why, and does not crash on windows whose display
// is gone; the threads it started end and are joined all the same.
class E2EDisplayGone : public ProgramTest {};

TEST_F(E2EDisplayGone, TheProgramEndsWithoutACrash)
{
    std::optional<XServer> x(std::in_place);
    if (x->Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x->Failure();
    folder.WriteScenario(HomeWorld().Text());
    Process program(folder, {}, LogFile("display.log"), {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x->Display()}});
    ASSERT_TRUE(program.WaitForLog("[QnUI] No notification area", kStart)) << program.Log();
    x.reset();
    EXPECT_EQ(program.WaitExit(kExit), 1) << "ended by itself, not by a signal\n" << program.Log();
    const size_t broke = program.Log().find("X11 connection broke");
    EXPECT_NE(broke, std::string::npos) << program.Log();
    // The windows are let go, the threads they started are not: the event
    // thread, which waits on the driver for ever, was told to end.
    EXPECT_NE(program.Log().find("[QnUI][WDP] <-- WiFiDisplayDlgThread\n", broke), std::string::npos) << program.Log();
}

TEST_F(E2EStore, AStoreThatCannotBeWrittenLosesNothingItHeld)
{
    // A first run stores the home profile as the active one.
    folder.WriteScenario(HomeWorld().Set("Profile.Home", "Active", "1").Text());
    const std::string active = "[QnUI] FormProfile->m_bActiveProfile = 1, FormProfile->m_strProfile = Home\n";
    {
        Process first(folder, {"-s"}, LogFile("first.log"));
        ASSERT_TRUE(first.WaitForLog(active, kStart)) << first.Log();
        PostExit(first);
    }
    const fs::path qnui = fs::path(folder.Environment().at("XDG_CONFIG_HOME")) / "QnUI";
    const std::string stored = ReadFile((qnui / "registry").string());
    ASSERT_NE(stored.find("Home"), std::string::npos);

    // Nothing can be written any more: a folder stands where the store's lock goes.
    fs::remove(qnui / "registry.lock");
    fs::create_directory(qnui / "registry.lock");
    // The world no longer brings the profile: only the store has it.
    testsupport::ScenarioBuilder world = HomeWorld();
    folder.WriteScenario(world.Text().substr(0, world.Text().find("[Profile.Home]")));
    Process second(folder, {"-s"}, LogFile("second.log"));
    const std::string said = "[QnUI] Settings store: Changes to the settings cannot be saved (" +
                             (qnui / "registry.lock").string() +
                             ": it is a folder). They are kept until the program ends.\n";
    ASSERT_TRUE(second.WaitForLog(said, kStart)) << second.Log();
    EXPECT_TRUE(second.WaitForLog(active, kStart)) << "the stored profile is still there\n" << second.Log();
    PostExit(second);
    EXPECT_EQ(CountOf(second.Log(), said), 1u) << second.Log();
    EXPECT_EQ(ReadFile((qnui / "registry").string()), stored) << "the store is left as it was";
}

TEST_F(E2EStore, AProgramItStartsSeesNoVariableItSet)
{
    // Left in access-point mode: the start hands the utility to the relaunch
    // tool, whose stand-in records the environment it was given.
    ASSERT_NO_FATAL_FAILURE(StoreLibraryValue("OpMode", 1));
    const std::string record = (folder.Root() / "child-environment.txt").string();
    const fs::path tool = folder.Bin() / "QnUIReLaunch";
    fs::remove(tool);
    std::ofstream(tool) << "#!/bin/sh\nexec /usr/bin/env > \"$QNTEST_ENV_RECORD\"\n";
    fs::permissions(tool, fs::perms::owner_all);

    // A desktop without a session bus and nothing to start one.
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::map<std::string, std::string> given = folder.Environment();
    given["PATH"] = "/nonexistent";
    given["QNTEST_ENV_RECORD"] = record;
    Process program(folder, {"-s"}, LogFile("program.log"), given);
    if (bus)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    ASSERT_TRUE(program.WaitForLog("[QnUI] WinExec: QnUIReLaunch.exe", kStart)) << program.Log();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadFile(record).find("QNTEST_ENV_RECORD=") != std::string::npos; },
                                       kStart, {.poll = kPoll}));

    // Everything the child sees was given to the program as it stands;
    // the shell of the stand-in adds its own few.
    std::map<std::string, std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        environment[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    }
    environment.erase("DBUS_SESSION_BUS_ADDRESS");
    for (const auto &[k, v] : given)
        environment[k] = v;
    std::istringstream lines(ReadFile(record));
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find('='));
        if (name == "PWD" || name == "OLDPWD" || name == "SHLVL" || name == "_")
            continue;
        const auto it = environment.find(name);
        EXPECT_TRUE(it != environment.end() && name + "=" + it->second == line) << line;
    }
}

} // namespace
