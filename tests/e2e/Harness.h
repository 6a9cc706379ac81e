#pragma once
// Runs the real program from a copy of the program's folder, with its own
// scenario, journal, registry store and runtime folder.
#include "tests/support/ScenarioBuilder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// The main window's title, and the tray's exit message another program posts to it.
constexpr const char *kTitle = "Quenor WLAN Utility";
constexpr unsigned kMsgTrayExit = 1038;
// The log's line once the main window is made.
constexpr const char *kCreated = "[QnUI] <-- FormMain::FormCreate()";
// How long the program may take to come up, and a step of it to end.
constexpr auto kStart = 30s;
constexpr auto kExit = 20s;
// How often the tests look at the program's files.
constexpr auto kPoll = 25ms;

class ProgramFolder {
public:
    // Copies the built program's folder into a fresh temporary folder.
    ProgramFolder();
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    const std::filesystem::path &Root() const { return m_folder.Path(); }
    std::filesystem::path Bin() const { return Root() / "bin"; }
    std::string Journal() const { return (Root() / "journal.txt").string(); }
    std::string Scenario() const { return (Root() / "scenario.ini").string(); }
    std::string RuntimeDir() const { return m_folder.RuntimeDir().string(); }

    void WriteScenario(const std::string &text) const;
    // Sets a key of the copied QnUI.ini.
    void SetSetting(const char *section, const char *key, const char *value) const;
    // The environment a program of this test runs with.
    std::map<std::string, std::string> Environment() const;
    // Also points this test process at the same runtime folder (for the broker).
    void AdoptRuntimeDir() const;

private:
    testsupport::TestFolder m_folder{"qnui-e2e"};
};

class Process {
public:
    // Starts bin/QnUI with the arguments; its standard error (and output) goes to `logFile`.
    Process(const ProgramFolder &folder, const std::vector<std::string> &args, const std::string &logFile,
            const std::map<std::string, std::string> &extraEnv = {});
    // The same for another program of the folder.
    Process(const ProgramFolder &folder, const std::string &program, const std::vector<std::string> &args,
            const std::string &logFile, const std::map<std::string, std::string> &extraEnv = {});
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // The exit code, or -1 when the process is still running after `timeout`
    // (or ended by a signal).
    int WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    // Sends the signal while it runs (SIGTERM, as a desktop session ending does).
    void Signal(int signal);
    pid_t Pid() const { return m_pid; }
    std::string Log() const;
    // Waits until the log holds `text`.
    bool WaitForLog(const std::string &text, std::chrono::milliseconds timeout) const;

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
    std::string m_logFile;
};

using testsupport::XServer;

// Runs a program of the folder to its end; its exit code, -1 after the time-out.
int RunTool(const ProgramFolder &folder, const std::string &program, const std::vector<std::string> &args,
            std::chrono::milliseconds timeout);

// A world of Windows 8 with fast timings, one adapter, the home network and
// its stored profile.
testsupport::ScenarioBuilder HomeWorld();

// Stores a number value of the adapter library's settings (HKCU
// Software\Quenor\QnWLAPI) for the next start, as the program would keep it.
void StoreLibraryValue(const char *name, unsigned long value);

std::string ReadFile(const std::string &path);
// How often `part` stands in `text`.
size_t CountOf(const std::string &text, const std::string &part);
// Waits until the file holds `text`.
bool WaitForText(const std::string &path, const std::string &text, std::chrono::milliseconds timeout);
// The journal's lines that name an entry point (text before the '(').
std::vector<std::string> JournalCalls(const std::string &path);
// The wireless-LAN library's calls that started after QNWL_DeInitial had
// returned ("no QNWL_DeInitial" when it never did): none in a clean end. A
// call-back already under way may still call in while QNWL_DeInitial waits
// for it.
std::vector<std::string> CallsAfterTheLibrarysEnd(const std::string &path);

// A test of the real program: its folder with the debug log on (the tests read
// the program's log) and this process on the same per-user folders.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::string LogFile(const char *name) const { return (folder.Root() / name).string(); }
    // qnsimctl of the folder against the running program's world.
    int SimCtl(const std::vector<std::string> &args) { return RunTool(folder, "qnsimctl", args, kExit); }
    // Ends a running instance the way another program does.
    void PostExit(Process &program);

    ProgramFolder folder;
};

} // namespace e2e
