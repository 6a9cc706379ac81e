// The tour's Wi-Fi Display sessions (Sessions.h).
#include "tools/tour/Sessions.h"

#include "direct/WiFiDirectSettingForm.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/Vcl.h"
#include "shell/MainForm.h"
#include "tools/tour/Devices.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qntour {

namespace {

// The tour's world: the scenario's own addresses until PrepareSessionWorld
// gives the tour addresses of its own.
DeviceWorld g_world;

// One session: its steps, the first that failed, and its one line.
class Session : public DeviceSession {
public:
    Session(const SessionTour &tour, const char *role, const std::string &address)
        : DeviceSession([&tour](const std::string &) { tour.fail(); }), m_role(role), m_address(address)
    {}
    ~Session()
    {
        if (Failed().empty())
            std::printf("tour: session as %s on %s: played, paused, played and stopped\n", m_role, m_address.c_str());
        else
            std::printf("tour: session as %s on %s: %s\n", m_role, m_address.c_str(), Failed().c_str());
        std::fflush(stdout);
    }

private:
    const char *m_role;
    std::string m_address;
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

// A playing session paused, pictured paused, and played again.
void PauseAndPlayAgain(Session &session, const SessionTour &tour, TFormWiFiDisplay &w,
                       const std::function<bool()> &playing, const std::function<bool()> &paused,
                       const char *pausedPicture)
{
    w.BtnWDPPauseClick(nullptr);
    if (session.Step(WaitFor(paused, 20s), "pause does not pause"))
        tour.save(&w, pausedPicture);
    w.BtnWDPPlayClick(nullptr);
    session.Step(WaitFor(playing, 20s), "play does not play again");
}

// The session stopped from the window: the device ends, and the window,
// pictured, is idle again.
void StopToIdle(Session &session, const SessionTour &tour, TFormWiFiDisplay &w, const char *stoppedPicture)
{
    w.BtnWDPTeardownClick(nullptr);
    if (!session.DeviceEnded(30s))
        return;
    if (session.Step(WaitFor([&w] { return !w.BtnWDPTeardown->Enabled; }, 30s), "the window did not come back to idle"))
        tour.save(&w, stoppedPicture);
}

// This computer streams its screen to the simulated television, which shows
// the session in its player window.
void PlayAsSource(const SessionTour &tour, TFormWiFiDisplay &w)
{
    Session session(tour, "source", g_world.ownAddress);
    const auto status = [&w] { return std::string(w.labStatus->Caption); };
    w.rbSource->Checked = true;
    {
        Answers answers(tour, "90-session-TDLS-progress");
        if (!session.LinkOverTDLS(w, "Living Room TV"))
            return;
    }
    if (!session.Step(w.m_Source.IsServerStarted(), "the server did not start"))
        return;
    tour.save(&w, "91-session-devices");
    if (!session.StartDevice("qnwfdsink", {g_world.ownAddress, "7236", "--seconds", "120"}, g_world.tvScenario))
        return;
    if (session.Step(WaitFor([&] { return status() == "Start Capture"; }, 30s), "the session does not play")) {
        // The television's player window opens at the screen's bottom
        // right: the program's windows stand at the top left, so the screen
        // shows both, the player mirroring them.
        w.Left = 0;
        w.Top = 0;
        if (FormMain) {
            FormMain->Left = w.Left + w.Width + 8;
            FormMain->Top = 0;
        }
        WaitFor([] { return false; }, 4s);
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
    Session session(tour, "sink", g_world.phoneAddress);
    const auto player = [&w] { return w.m_Sink.GetPlayerStateText(); };
    if (!session.Step(w.rbPSink->Enabled, "the role cannot be chosen"))
        return;
    w.rbPSink->Checked = true;
    if (!session.StartDevice("qnwfdsource", {g_world.phoneAddress, "7236", "--seconds", "120"}, g_world.phoneScenario))
        return;
    {
        Answers answers(tour, nullptr);
        if (!session.LinkOverTDLS(w, "Anna's Phone"))
            return;
    }
    // The sink looks for the source's server every few seconds.
    if (session.Step(WaitFor([&] { return player() == "Playing"; }, 45s), "the session does not play")) {
        WaitFor([] { return false; }, 3s);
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
    return WriteDeviceWorld(folder, g_world);
}

void RemoveSessionWorld()
{
    RemoveDeviceWorld(g_world);
    g_world = {};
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
