/*
 * Runs the built program as a child process in a folder of its own and watches it from outside,
 * through the files it writes. ProgramFolder lays down the binaries, scenario and settings and
 * supplies the environment; Process layers that over the test's own, sends output to a log file
 * and keeps the child until it is reaped. The waiting helpers poll the log or the journal for a
 * text, and the journal readers turn its lines into calls a test can compare. The scenario has to
 * be written before the Process that should start with it.
 */
#include "Harness.h"

#include "platform/win32/Ini.h"
#include "platform/win32/Registry.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace e2e {

namespace {

fs::path BuiltProgramFolder()
{
    // An empty variable counts as unset and falls back to the folder compiled in.
    if (const char *dir = std::getenv("QN_BIN_DIR"); dir && *dir)
        return dir;
    return QN_BIN_DIR;
}

} // namespace

ProgramFolder::ProgramFolder()
{
    // Each test gets a copy, since SetSetting writes QnUI.ini beside the binaries; links are
    // copied as links, not as the files they point to.
    fs::copy(BuiltProgramFolder(), Bin(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    WriteScenario("[World]\nWinOS=51\nWinType=51\n[Adapter]\nDescription=Simulated Wireless LAN Adapter\n");
}

void ProgramFolder::WriteScenario(const std::string &text) const
{
    std::ofstream(Scenario(), std::ios::trunc) << text;
}

void ProgramFolder::SetSetting(const char *section, const char *key, const char *value) const
{
    WritePrivateProfileStringA(section, key, value, (Bin() / "QnUI.ini").c_str());
}

std::map<std::string, std::string> ProgramFolder::Environment() const
{
    return {
        {"XDG_RUNTIME_DIR", RuntimeDir()}, {"XDG_CONFIG_HOME", m_folder.ConfigDir().string()},
        {"QNSIM_SCENARIO", Scenario()},    {"QNSIM_JOURNAL", Journal()},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
}

void ProgramFolder::AdoptRuntimeDir() const
{
    m_folder.Adopt();
}

Process::Process(const ProgramFolder &folder, const std::vector<std::string> &args, const std::string &logFile,
                 const std::map<std::string, std::string> &extraEnv)
    : Process(folder, "QnUI", args, logFile, extraEnv)
{}

Process::Process(const ProgramFolder &folder, const std::string &programName, const std::vector<std::string> &args,
                 const std::string &logFile, const std::map<std::string, std::string> &extraEnv)
    : m_logFile(logFile)
{
    // Later layers replace earlier ones: a test that passes QT_QPA_PLATFORM=xcb in extraEnv
    // overrides the folder's "offscreen", which overrides the caller's own value.
    std::map<std::string, std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto &[k, v] : folder.Environment())
        env[k] = v;
    for (const auto &[k, v] : extraEnv)
        env[k] = v;

    const std::string program = (folder.Bin() / programName).string();
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings;
    for (const auto &[k, v] : env)
        envStrings.push_back(k + "=" + v);
    // These hold bare pointers into argStrings and envStrings, which must not change until execve.
    // All of it is built before the fork, so that the child allocates nothing for them.
    std::vector<char *> argv, envp;
    for (auto &a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Truncated at each start, so a text found in it comes from this run. The descriptor closes on
    // exec, while the copies dup2 makes on stdout and stderr stay open.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0)
        throw std::runtime_error("cannot open " + logFile);
    m_pid = ::fork();
    // A failed execve ends the child with _exit, so the test's own exit handlers and buffered
    // output do not run a second time there; WaitExit then gives 127.
    if (m_pid == 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        const int nul = ::open("/dev/null", O_RDONLY);
        if (nul >= 0)
            ::dup2(nul, STDIN_FILENO);
        ::chdir(folder.Root().c_str());
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(log);
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
}

Process::~Process()
{
    // Once reaped, the pid may belong to another process, so it is signalled only before that. The
    // blocking waitpid leaves no zombie.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
}

bool Process::Running()
{
    if (m_reaped)
        return false;
    // Gives 0 while the child still runs. The call that reaps it also fills m_status, which
    // WaitExit reads afterwards.
    const pid_t r = ::waitpid(m_pid, &m_status, WNOHANG);
    if (r == m_pid)
        m_reaped = true;
    return !m_reaped;
}

void Process::Signal(int signal)
{
    if (m_pid > 0 && Running())
        ::kill(m_pid, signal);
}

int Process::WaitExit(std::chrono::milliseconds timeout)
{
    // A timeout and a death by signal both give -1, so a test expecting 0 fails on either. After a
    // timeout the child still runs, until the destructor kills it.
    if (!testsupport::WaitUntil([this] { return !Running(); }, timeout, {.poll = kPoll}))
        return -1;
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

std::string Process::Log() const
{
    return ReadFile(m_logFile);
}

bool Process::WaitForLog(const std::string &text, std::chrono::milliseconds timeout) const
{
    return WaitForText(m_logFile, text, timeout);
}

int RunTool(const ProgramFolder &folder, const std::string &program, const std::vector<std::string> &args,
            std::chrono::milliseconds timeout)
{
    // A tool that outlasts the timeout is killed when `tool` goes out of scope.
    Process tool(folder, program, args, (folder.Root() / (program + ".log")).string());
    return tool.WaitExit(timeout);
}

void StoreLibraryValue(const char *name, unsigned long value)
{
    HKEY key = nullptr;
    // A failed ASSERT leaves only this function; the caller needs ASSERT_NO_FATAL_FAILURE to stop
    // as well.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quenor\\QnWLAPI", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const DWORD v = static_cast<DWORD>(value);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&v), sizeof v);
    RegCloseKey(key);
}

size_t CountOf(const std::string &text, const std::string &part)
{
    size_t n = 0;
    // Goes on behind each match, so matches do not overlap: "aa" counts twice in "aaaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

testsupport::ScenarioBuilder HomeWorld()
{
    testsupport::ScenarioBuilder world;
    world.FastWorld().Set("World", "Admin", "1").HomeNetwork().HomeProfile();
    return world;
}

std::string ReadFile(const std::string &path)
{
    // A file that does not exist yet reads as empty, which lets WaitForText start polling before
    // the program has created it.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool WaitForText(const std::string &path, const std::string &text, std::chrono::milliseconds timeout)
{
    return testsupport::WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; }, timeout,
                                  {.poll = kPoll});
}

std::vector<std::string> JournalCalls(const std::string &path)
{
    std::vector<std::string> calls;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        // "<time stamp> Name(arguments)"; outcome lines name no call.
        const size_t blank = line.find(' ');
        const std::string body = blank == std::string::npos ? line : line.substr(blank + 1);
        // "<time stamp> QNWL_SetFirewall(1)" gives "QNWL_SetFirewall". A parenthesis later in an
        // outcome line is refused, because the blank and the arrow before it are no name
        // characters.
        const size_t paren = body.find('(');
        if (paren != std::string::npos && paren > 0 &&
            std::all_of(body.begin(), body.begin() + static_cast<long>(paren),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
            calls.push_back(body.substr(0, paren));
    }
    return calls;
}

std::vector<std::string> CallsAfterTheLibrarysEnd(const std::string &path)
{
    const std::string journal = ReadFile(path);
    // Looks for the outcome line, not the call, so what is logged before QNWL_DeInitial returned
    // is not counted.
    const size_t end = journal.rfind(" QNWL_DeInitial -> ");
    // A non-empty answer, so that a journal without the library's end fails a comparison with an
    // empty list.
    if (end == std::string::npos)
        return {"no QNWL_DeInitial"};
    std::vector<std::string> after;
    // Starts at the line break that ends the outcome line; the empty first line this yields is
    // passed over below.
    std::istringstream in(
        journal.substr(journal.find('\n', end) == std::string::npos ? journal.size() : journal.find('\n', end)));
    for (std::string line; std::getline(in, line);) {
        const size_t blank = line.find(' ');
        const std::string body = blank == std::string::npos ? line : line.substr(blank + 1);
        if (body.rfind("QNWL_", 0) == 0 && body.find(" -> ") == std::string::npos)
            after.push_back(body);
    }
    return after;
}

void ProgramTest::SetUp()
{
    folder.SetSetting("Settings", "DebugMode", "3");
    folder.AdoptRuntimeDir();
}

void ProgramTest::PostExit(Process &program)
{
    // The tool's 0 comes first, then the program's own end is awaited, so a caller can read the
    // finished journal right after.
    ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(kMsgTrayExit), "0", "0"}), 0)
        << ReadFile((folder.Root() / "qnsimctl.log").string());
    EXPECT_EQ(program.WaitExit(kExit), 0) << program.Log();
}

} // namespace e2e
