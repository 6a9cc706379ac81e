// The tour's Wi-Fi Display sessions (Sessions.h).
#include "tools/tour/Sessions.h"

#include "core/Settings.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Paths.h"
#include "shell/MainForm.h"
#include "tools/tour/IniText.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qntour {

namespace {

// This computer's address in the tour's world, and the phone's: loopback
// addresses no program started the ordinary way uses.
std::string g_ownAddress = "127.0.0.1";
std::string g_phoneAddress = "127.0.0.1";
std::string g_tvAddress = "127.0.0.1";
fs::path g_scenario;
fs::path g_phoneScenario;
fs::path g_tvScenario;

// A simulated device beside the program: a program of its folder with
// its own scenario when one is given.
pid_t StartDevice(const std::string &name, const std::vector<std::string> &arguments, const fs::path &scenario)
{
    const std::string program = (fs::path(QnExeDir()) / name).string();
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (scenario.empty() || std::strncmp(*e, "QNSIM_SCENARIO=", 15) != 0)
            env.emplace_back(*e);
    if (!scenario.empty())
        env.push_back("QNSIM_SCENARIO=" + scenario.string());
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

TListItem *DisplayRow(TFormWiFiDisplay &w, const std::string &name)
{
    for (int i = 0; i < w.lvWDPList->Items->Count; ++i)
        if (std::string(w.lvWDPList->Items->Item[i]->SubItems->Strings[0]) == name)
            return w.lvWDPList->Items->Item[i];
    return nullptr;
}

// One session: its steps, the first that failed, and its one line.
class Session {
public:
    Session(const SessionTour &tour, const char *role, const std::string &address)
        : m_tour(tour), m_role(role), m_address(address)
    {}
    ~Session()
    {
        if (m_device > 0) {
            kill(m_device, SIGKILL);
            waitpid(m_device, nullptr, 0);
        }
        if (m_failed.empty())
            std::printf("tour: session as %s on %s: played, paused, played and stopped\n", m_role, m_address.c_str());
        else
            std::printf("tour: session as %s on %s: %s\n", m_role, m_address.c_str(), m_failed.c_str());
        std::fflush(stdout);
    }

    bool Step(bool ok, const char *what)
    {
        if (!ok && m_failed.empty()) {
            m_failed = what;
            m_tour.fail();
        }
        return ok;
    }
    bool Wait(const std::function<bool()> &done, std::chrono::milliseconds timeout)
    {
        return m_tour.waitFor(done, timeout);
    }

    // The device's process; it ends with the session.
    bool StartDevice(const std::string &name, const std::vector<std::string> &args, const fs::path &scenario)
    {
        m_device = qntour::StartDevice(name, args, scenario);
        return Step(m_device > 0, "the simulated device does not start");
    }
    bool DeviceEnded(std::chrono::milliseconds timeout)
    {
        int status = -1;
        const bool ended = Wait([&] { return waitpid(m_device, &status, WNOHANG) == m_device; }, timeout);
        if (!Step(ended, "the device does not end with the session"))
            return false;
        m_device = -1;
        return Step(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the device did not play the session");
    }

private:
    const SessionTour &m_tour;
    const char *m_role;
    std::string m_address;
    std::string m_failed;
    pid_t m_device = -1;
};

// The wizard of Wi-Fi Direct keeps the computer's name (Next); the TDLS
// progress window waits for its link, pictured once when asked.
class Answers {
public:
    Answers(const SessionTour &tour, const char *progressPicture) : m_tour(tour)
    {
        TFormWiFiDirectSetting *wizard = FormWiFiDirectSetting;
        TFormWDPTDLSProgressMsg *progress = FormWDPTDLSProgressMsg;
        *m_tour.answeredBySession = {wizard, progress};
        m_timer.Interval = 50;
        m_timer.OnTimer = [this, wizard, progress, progressPicture](TObject *) {
            if (wizard->Visible && wizard->ModalResult == mrNone)
                wizard->BtnWiFiDirectNextClick(nullptr);
            if (progressPicture && progress->Visible && !m_pictured) {
                m_pictured = true;
                m_tour.save(progress, progressPicture);
            }
        };
        m_timer.Enabled = true;
    }
    ~Answers()
    {
        m_timer.Enabled = false;
        m_tour.answeredBySession->clear();
    }

private:
    const SessionTour &m_tour;
    TTimer m_timer{nullptr};
    bool m_pictured = false;
};

// Rescans until the device is listed (the first rescan switches Wi-Fi
// Direct on through its wizard), then links it over TDLS from its menu.
bool LinkOverTDLS(Session &session, TFormWiFiDisplay &w, const std::string &device)
{
    for (int attempt = 0; attempt < 3 && !DisplayRow(w, device); ++attempt) {
        w.BtnWDPRescanClick(nullptr);
        session.Wait([&] { return DisplayRow(w, device) != nullptr; }, 10s);
    }
    if (!session.Step(DisplayRow(w, device) != nullptr, "the device is not listed after a rescan"))
        return false;
    w.lvWDPList->Selected = DisplayRow(w, device);
    w.OnSortPopupMenu(nullptr);
    if (!session.Step(w.ID_TRAY_TDLS_CONNECT->Visible, "no TDLS connection is offered for the device"))
        return false;
    w.OnTDLSConnectClick(nullptr);
    return session.Step(w.m_iNowConnectType == IWiFiDisplayWindow::CONNECT_TYPE_TDLS, "the TDLS link did not come up");
}

// A playing session paused, pictured paused, and played again.
void PauseAndPlayAgain(Session &session, const SessionTour &tour, TFormWiFiDisplay &w,
                       const std::function<bool()> &playing, const std::function<bool()> &paused,
                       const char *pausedPicture)
{
    w.BtnWDPPauseClick(nullptr);
    if (session.Step(session.Wait(paused, 20s), "pause does not pause"))
        tour.save(&w, pausedPicture);
    w.BtnWDPPlayClick(nullptr);
    session.Step(session.Wait(playing, 20s), "play does not play again");
}

// The session stopped from the window: the device ends, and the window,
// pictured, is idle again.
void StopToIdle(Session &session, const SessionTour &tour, TFormWiFiDisplay &w, const char *stoppedPicture)
{
    w.BtnWDPTeardownClick(nullptr);
    if (!session.DeviceEnded(30s))
        return;
    session.Wait([] { return false; }, 500ms);
    tour.save(&w, stoppedPicture);
    session.Step(!w.BtnWDPTeardown->Enabled, "the window did not come back to idle");
}

// This computer streams its screen to the simulated television, which shows
// the session in its player window.
void PlayAsSource(const SessionTour &tour, TFormWiFiDisplay &w)
{
    Session session(tour, "source", g_ownAddress);
    const auto status = [&w] { return std::string(w.labStatus->Caption); };
    w.rbSource->Checked = true;
    {
        Answers answers(tour, "90-session-TDLS-progress");
        if (!LinkOverTDLS(session, w, "Living Room TV"))
            return;
    }
    if (!session.Step(w.m_Source.IsServerStarted(), "the server did not start"))
        return;
    tour.save(&w, "91-session-devices");
    if (!session.StartDevice("qnwfdsink", {g_ownAddress, "7236", "--seconds", "120"}, g_tvScenario))
        return;
    if (session.Step(session.Wait([&] { return status() == "Start Capture"; }, 30s), "the session does not play")) {
        // The television's player window opens at the screen's bottom
        // right: the program's windows stand at the top left, so the screen
        // shows both, the player mirroring them.
        w.Left = 0;
        w.Top = 0;
        if (FormMain) {
            FormMain->Left = w.Left + w.Width + 8;
            FormMain->Top = 0;
        }
        session.Wait([] { return false; }, 4s);
        tour.save(&w, "92-session-playing");
        tour.saveScreen("93-session-playing-screen");
        PauseAndPlayAgain(
            session, tour, w, [&] { return status() == "Start Capture"; },
            [&] { return status() == "Stop Capture Screen"; }, "94-session-paused");
    }
    StopToIdle(session, tour, w, "95-session-stopped");
}

// This computer shows the simulated phone's stream in its own player window.
void PlayAsSink(const SessionTour &tour, TFormWiFiDisplay &w)
{
    Session session(tour, "sink", g_phoneAddress);
    const auto player = [&w] { return w.m_Sink.GetPlayerStateText(); };
    if (!session.Step(w.rbPSink->Enabled, "the role cannot be chosen"))
        return;
    w.rbPSink->Checked = true;
    if (!session.StartDevice("qnwfdsource", {g_phoneAddress, "7236", "--seconds", "120"}, g_phoneScenario))
        return;
    {
        Answers answers(tour, nullptr);
        if (!LinkOverTDLS(session, w, "Anna's Phone"))
            return;
    }
    // The sink looks for the source's server every few seconds.
    if (session.Step(session.Wait([&] { return player() == "Playing"; }, 45s), "the session does not play")) {
        session.Wait([] { return false; }, 3s);
        tour.save(&w, "96-session-sink-playing");
        tour.saveScreen("97-session-sink-playing-screen");
        PauseAndPlayAgain(
            session, tour, w, [&] { return player() == "Playing"; }, [&] { return player() == "Paused"; },
            "98-session-sink-paused");
    }
    StopToIdle(session, tour, w, "99-session-sink-stopped");
}

} // namespace

bool PrepareSessionWorld(const fs::path &folder)
{
    const char *given = std::getenv("QNSIM_SCENARIO");
    const fs::path base = given && *given ? fs::path(given) : fs::path(QnExeDir()) / "QnSim.ini";
    std::vector<std::string> lines;
    if (!ReadLines(base, lines)) {
        std::fprintf(stderr, "tour: cannot read %s\n", base.c_str());
        return false;
    }
    const unsigned pid = static_cast<unsigned>(getpid());
    const std::string network =
        "127." + std::to_string(100 + pid % 100) + "." + std::to_string((pid / 100) % 256) + ".";
    g_ownAddress = network + "1";
    g_phoneAddress = network + "2";
    g_tvAddress = network + "3";
    SetKey(lines, "WiFiDisplay", "Address", g_ownAddress);
    // The phone takes a TDLS link through the home network, as the
    // television does.
    SetKey(lines, "WFD.Phone", "TDLS", "1");
    SetKey(lines, "WFD.Phone", "BSSID", "Home");
    SetKey(lines, "WFD.Phone", "Address", g_phoneAddress);
    // The television connects from its own address, the one the driver's
    // table gives for it: the server takes a session only from that peer.
    SetKey(lines, "WFD.TV", "Address", g_tvAddress);
    // The copy lies in the tour's own folder: certificate stores named
    // relative to the scenario are named by their whole path.
    const SettingsFile scenario(base.string());
    for (const char *store : {"UserMY", "MachineMY", "ROOT"}) {
        const std::string named = scenario.Str("Certificates", store, "");
        if (!named.empty() && fs::path(named).is_relative())
            SetKey(lines, "Certificates", store,
                   (fs::absolute(base).parent_path() / named).lexically_normal().string());
    }

    g_scenario = folder / "world.ini";
    g_phoneScenario = folder / "phone.ini";
    g_tvScenario = folder / "tv.ini";
    if (!WriteLines(g_scenario, lines) ||
        !WriteLines(g_phoneScenario, {"[WiFiDisplay]", "Address=" + g_phoneAddress}) ||
        !WriteLines(g_tvScenario, {"[WiFiDisplay]", "Address=" + g_tvAddress})) {
        std::fprintf(stderr, "tour: cannot write the session world into %s\n", folder.c_str());
        RemoveSessionWorld();
        g_ownAddress = g_phoneAddress = g_tvAddress = "127.0.0.1";
        return false;
    }
    setenv("QNSIM_SCENARIO", g_scenario.c_str(), 1);
    return true;
}

void RemoveSessionWorld()
{
    std::error_code ec;
    if (!g_scenario.empty())
        fs::remove(g_scenario, ec);
    for (const fs::path &device : {g_phoneScenario, g_tvScenario})
        if (!device.empty())
            fs::remove(device, ec);
}

void PlaySessions(const SessionTour &tour)
{
    TFormWiFiDisplay *display = FormWiFiDisplay;
    if (!display || !FormWiFiDirectSetting || !FormWDPTDLSProgressMsg) {
        std::printf("tour: session: the Wi-Fi Display windows were not created\n");
        tour.fail();
        return;
    }
    display->Show();
    PlayAsSource(tour, *display);
    PlayAsSink(tour, *display);
}

} // namespace qntour
