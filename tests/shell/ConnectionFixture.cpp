#include "ConnectionFixture.h"

#include "core/QnwlLib.h"
#include "core/Records.h"
#include "core/Text.h"
#include "platform/vcl/Vcl.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "shell/WinMain.h"
#include "sim/world/World.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/SiteSurveyForm.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace fs = std::filesystem;

namespace connection {

std::string Scenario(int winOS, const std::string &rest, const std::string &timing)
{
    return "[World]\nWinOS=" + std::to_string(winOS) + "\nWinType=51\nAdmin=1\n" +
           "[Timing]\nScanMs=40\nAssociateMs=20\nAuthMs=20\nDhcpMs=20\nRetryMs=60000\n" + timing +
           "[Adapter]\nDescription=Simulated Wireless LAN Adapter\nMAC=02:1A:3B:4C:5D:6E\n" + rest;
}

WLANPROFILE PskProfile(const char *name, const char *ssid)
{
    WLANPROFILE p {};
    FillDefaultProfile(p);
    qn::CopyToField(p.strProfileName, name);
    const size_t length = std::min(std::strlen(ssid), sizeof p.SSID.Ssid);
    std::memcpy(p.SSID.Ssid, ssid, length);
    p.SSID.SsidLength = static_cast<ULONG>(length);
    p.enumAuthenMode = Ndis802_11AuthModeWPA2PSK;
    p.enumEncryStatus = Ndis802_11Encryption3Enabled;
    qn::CopyToField(p.chPskKey, "queue-test-key-1");
    p.nPskKeyLen = 16;
    return p;
}

WLANPROFILE SoftTokenProfile(const char *name, const char *ssid)
{
    WLANPROFILE p = PskProfile(name, ssid);
    std::memset(p.chPskKey, 0, sizeof p.chPskKey);
    p.nPskKeyLen = 0;
    p.enumAuthenMode = Ndis802_11AuthModeWPA2;
    p.b8021X = 1;
    p.enumAuthenProtocol = QN_EAP_PEAP;
    p.enumTunnel = QN_EAP_TYPE_GTC;
    p.nPasswordMode = QN_PASSWORD_SOFT_TOKEN;
    qn::CopyToField(p.chID, "token-user");
    return p;
}

DialogAnswerer::DialogAnswerer(TCustomForm *form, std::function<void(int)> answer)
    : m_form(form), m_answer(std::move(answer)), m_timer(nullptr)
{
    m_timer.Interval = 10;
    m_timer.OnTimer = [this](TObject *) {
        m_ticked = true;
        if (!m_form || !m_form->Visible) {
            m_answered = false;
            return;
        }
        if (m_answered)
            return;
        m_answered = true;
        m_answer(++m_showings);
    };
    m_timer.Enabled = true;
    // A timer that has not ticked yet may stay silent in a modal loop entered
    // right away; let it tick once here.
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (!m_ticked && std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(2ms);
    }
}

void ConnectionWorld::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "qnui-queue-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::create_directory(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("QNSIM_JOURNAL", JournalPath().c_str(), 1);
    SetDialogHook(&boxes);
}

void ConnectionWorld::TearDown()
{
    delete m_guard;
    m_guard = nullptr;
    Application->DestroyForms();
    SetDialogHook(nullptr);
    ::unsetenv("QNSIM_SCENARIO");
    sim::World::Instance().Reload();
    ::unsetenv("QNSIM_JOURNAL");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void ConnectionWorld::Start(const std::string &scenario)
{
    std::ofstream(dir / "scenario.ini") << scenario;
    ::setenv("QNSIM_SCENARIO", (dir / "scenario.ini").c_str(), 1);
    sim::World::Instance().Reload();
    ASSERT_TRUE(QNWLAPI.LoadAPI((fs::path(QN_BIN_DIR) / "QnWLAPI.dll").c_str()));
    CreateApplicationForms();
    ASSERT_NE(FormMain, nullptr);
    // Only the test queues requests: the reconnect, rescan and scan timers
    // and the poller stay off.
    FormMain->StopMainTimers();
    FormMain->TimerScanTable->Enabled = false;
    FormMain->TimerCheckIniDebugMode->Enabled = false;
    if (FormLinkInfo)
        FormLinkInfo->TimerLinkInfo->Enabled = false;
    if (FormSiteSurvey) {
        FormSiteSurvey->TimerSiteSurvey->Enabled = false;
        FormSiteSurvey->TimerReScanOn->Enabled = false;
    }
    m_guard = new TTimer(nullptr);
    m_guard->Interval = 100;
    m_guard->OnTimer = [this](TObject *) { CloseForgottenDialogs(); };
    m_guard->Enabled = true;
    Settle();
}

void ConnectionWorld::CloseForgottenDialogs()
{
    TCustomForm *const dialogs[2] = {FormPeapIdPwd, FormInvalidIdPwd};
    const auto now = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i) {
        if (!dialogs[i] || !dialogs[i]->Visible) {
            m_shownSince[i] = now;
            continue;
        }
        if (now - m_shownSince[i] > 8s) {
            ADD_FAILURE() << std::string(dialogs[i]->Name) << " was left unanswered";
            dialogs[i]->ModalResult = mrCancel;
            m_shownSince[i] = now;
        }
    }
}

std::vector<std::string> ConnectionWorld::Calls(const std::string &call) const
{
    std::vector<std::string> found;
    std::ifstream in(JournalPath());
    for (std::string line; std::getline(in, line);)
        if (line.rfind(call, 0) == 0)
            found.push_back(line);
    return found;
}

std::vector<std::string> ConnectionWorld::ConnectedNames() const
{
    std::vector<std::string> names;
    for (const std::string &line : Calls("QNWL_SetWLANProfile(")) {
        const size_t at = line.find("{name=");
        if (at == std::string::npos)
            continue;
        const size_t end = line.find(',', at);
        std::string name = line.substr(at + 6, end - at - 6);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        names.push_back(name);
    }
    return names;
}

bool ConnectionWorld::Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout)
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

void ConnectionWorld::Settle(std::chrono::milliseconds time)
{
    Pump([] { return false; }, time);
}

int ConnectionWorld::SimCtl(const std::vector<std::string> &args)
{
    std::vector<std::string> argv {(fs::path(QN_BIN_DIR) / "qnsimctl").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> raw;
    for (std::string &a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    // Its answer ("ok") is of no interest here.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, raw[0], &quiet, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    int status = 0;
    // The world answers on its own thread; the loop keeps running meanwhile.
    const auto end = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        Application->ProcessMessages();
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ULONG ConnectionWorld::LinkStatus() const
{
    WLAN_STATUS st {};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &st, WLAN_STATUS_SELECT {{1, 1, 1, 1, 1}});
    return st.status;
}

} // namespace connection
