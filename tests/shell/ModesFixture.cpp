#include "ModesFixture.h"

#include "core/QnwlLib.h"
#include "direct/ExtendedAPIdPwdForm.h"
#include "platform/vcl/Vcl.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "shell/WinMain.h"
#include "sim/world/World.h"
#include "ui/MessageBoxDialog.h"

#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace fs = std::filesystem;

namespace modes {

std::string Scenario(int winOS, const std::string &world, const std::string &adapter, const std::string &rest)
{
    return "[World]\nWinOS=" + std::to_string(winOS) + "\nWinType=51\n" + world +
           "[Timing]\nScanMs=40\nAssociateMs=20\nAuthMs=20\nDhcpMs=20\nRetryMs=60\n"
           "[Adapter]\nDescription=Simulated Wireless LAN Adapter\n" +
           adapter + rest;
}

void AdapterWorld::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "qnui-modes-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::create_directory(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("QNSIM_JOURNAL", JournalPath().c_str(), 1);
    ::setenv("QNTEST_RELAUNCH_RECORD", (dir / "relaunch.txt").c_str(), 1);
}

void AdapterWorld::TearDown()
{
    delete m_answer;
    m_answer = nullptr;
    Application->DestroyForms();
    ::unsetenv("QNSIM_SCENARIO");
    sim::World::Instance().Reload();
    ::unsetenv("QNSIM_JOURNAL");
    ::unsetenv("QNTEST_RELAUNCH_RECORD");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void AdapterWorld::Start(const std::string &scenario)
{
    std::ofstream(dir / "scenario.ini") << scenario;
    ::setenv("QNSIM_SCENARIO", (dir / "scenario.ini").c_str(), 1);
    sim::World::Instance().Reload();
    ASSERT_TRUE(QNWLAPI.LoadAPI((fs::path(QN_BIN_DIR) / "QnWLAPI.dll").c_str()));
    CreateApplicationForms();
    ASSERT_NE(FormMain, nullptr);
    // Modal windows are answered from the loop they run in.
    m_answer = new TTimer(nullptr);
    m_answer->Interval = 10;
    m_answer->OnTimer = [this](TObject *) { AnswerModals(); };
    m_answer->Enabled = true;
}

void AdapterWorld::AnswerModals()
{
    if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
        messages.push_back(FormMessageBox->m_strMessage);
        FormMessageBox->ModalResult = mrOk;
    }
    if (FormExtendedAPIdPwd && FormExtendedAPIdPwd->Visible && FormExtendedAPIdPwd->ModalResult == mrNone) {
        ++softApShown;
        FormExtendedAPIdPwd->ModalResult = softApAnswer;
    }
}

std::vector<std::string> AdapterWorld::Journal() const
{
    std::vector<std::string> lines;
    std::ifstream in(JournalPath());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> AdapterWorld::Calls(const std::string &call, size_t from) const
{
    const std::vector<std::string> lines = Journal();
    std::vector<std::string> found;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(call, 0) == 0)
            found.push_back(lines[i]);
    return found;
}

bool AdapterWorld::Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Application->ProcessMessages();
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

void AdapterWorld::Settle(std::chrono::milliseconds time)
{
    Pump([] { return false; }, time);
}

int AdapterWorld::SimCtl(const std::vector<std::string> &args)
{
    std::vector<std::string> argv {(fs::path(QN_BIN_DIR) / "qnsimctl").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> raw;
    for (std::string &a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0)
        return -1;
    int status = 0;
    // The world answers on its own thread; our loop keeps running meanwhile.
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        Application->ProcessMessages();
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::vector<std::string>> AdapterWorld::Relaunches() const
{
    std::vector<std::vector<std::string>> starts;
    std::ifstream in(dir / "relaunch.txt");
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> args;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            args.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        starts.push_back(args);
    }
    return starts;
}

bool AdapterWorld::WaitForRelaunches(size_t count, std::chrono::milliseconds timeout) const
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Relaunches().size() < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace modes
