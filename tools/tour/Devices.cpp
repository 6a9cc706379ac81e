/*
 * Runs the program inside a private home and a private simulated network, and plays a peer device
 * as a child process. Settings travel through environment variables: UseOwnHome and
 * WriteDeviceWorld set them in this process, and StartDevice copies them to the child. RunProgram
 * enters WinMain and lets timers start the walk and give the answers. Waiting goes through
 * WaitFor, which keeps the program's messages moving meanwhile. DeviceSession owns the child and
 * remembers the first step that failed.
 */
#include "tools/tour/Devices.h"

#include "core/Settings.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Paths.h"
#include "shell/WinMain.h"
#include "tools/tour/IniText.h"
#include "tools/tour/WindowWalk.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qntour {

namespace {

// Finds a row by its first sub-item, or gives null. Callers look the row up again at each use
// instead of keeping the pointer across a rescan.
TListItem *DisplayRow(TFormWiFiDisplay &w, const std::string &name)
{
    for (int i = 0; i < w.lvWDPList->Items->Count; ++i)
        if (std::string(w.lvWDPList->Items->Item[i]->SubItems->Strings[0]) == name)
            return w.lvWDPList->Items->Item[i];
    return nullptr;
}

} // namespace

// Messages are handled first, then the condition is tested, then the clock. So even a timeout of
// zero tests once, and a condition met during the last round still counts.
bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Application->ProcessMessages();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

bool UseOwnHome(const fs::path &work)
{
    const fs::path home = work / "home", runtime = work / "run";
    for (const char *folder : {".config", ".cache", ".local/share", ".local/state"}) {
        std::error_code ec;
        // create_directories also gives false when the folder is already there, so work must not
        // hold a home from an earlier run.
        if (!fs::create_directories(home / folder, ec))
            return false;
    }
    // Only the user may enter the runtime folder. mkdir makes a single level and relies on the
    // loop above having created work.
    if (::mkdir(runtime.c_str(), 0700) != 0)
        return false;
    // The display's key stays the user's, which X looks for in the home.
    const char *userHome = std::getenv("HOME");
    const char *key = std::getenv("XAUTHORITY");
    std::error_code ec;
    // This has to happen before HOME is replaced below, while userHome still names the user's real
    // home.
    if ((!key || !*key) && userHome && *userHome && fs::exists(fs::path(userHome) / ".Xauthority", ec))
        setenv("XAUTHORITY", (fs::path(userHome) / ".Xauthority").c_str(), 1);
    unsetenv("USERPROFILE");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return true;
}

// Both timers need a running message loop, so nothing happens until WinMain runs its own. The call
// returns only after the walk has ended the program and the forms are gone.
void RunProgram(const std::function<void()> &walk, const std::function<void()> &answer)
{
    TTimer answerer(nullptr);
    answerer.Interval = 50;
    answerer.OnTimer = [&answer](TObject *) { answer(); };
    answerer.Enabled = true;

    TTimer start(nullptr);
    start.Interval = 100;
    start.OnTimer = [&start, &walk](TObject *) {
        // Not from inside a start-up message's loop: that loop could not end
        // while the walk runs, and the program's own boxes would not show.
        for (TCustomForm *form : CreatedForms())
            if (form->IsModal() && form->Visible)
                return;
        // Switched off before the walk, which may handle messages itself; otherwise the next tick
        // would start a second walk inside the first.
        start.Enabled = false;
        walk();
        Application->Terminate();
    };
    start.Enabled = true;

    char commandLine[] = "";
    WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
    // The answerer stops before the forms are destroyed, so that it cannot run while they go.
    answerer.Enabled = false;
    Application->DestroyForms();
}

bool WriteDeviceWorld(const fs::path &folder, DeviceWorld &world)
{
    const char *given = std::getenv("QNSIM_SCENARIO");
    const fs::path base = given && *given ? fs::path(given) : fs::path(QnExeDir()) / "QnSim.ini";
    std::vector<std::string> lines;
    if (!ReadLines(base, lines) || lines.empty()) {
        std::fprintf(stderr, "cannot read the scenario %s\n", base.c_str());
        return false;
    }
    DeviceWorld own;
    const unsigned pid = static_cast<unsigned>(getpid());
    const std::string network =
        "127." + std::to_string(100 + pid % 100) + "." + std::to_string((pid / 100) % 256) + ".";
    own.ownAddress = network + "1";
    own.phoneAddress = network + "2";
    own.tvAddress = network + "3";
    SetKey(lines, "WiFiDisplay", "Address", own.ownAddress);
    SetKey(lines, "WFD.Phone", "TDLS", "1");
    SetKey(lines, "WFD.Phone", "BSSID", "Home");
    SetKey(lines, "WFD.Phone", "Address", own.phoneAddress);
    // The television connects from its own address, the one the driver's
    // table gives for it: the server takes a session only from that peer.
    SetKey(lines, "WFD.TV", "Address", own.tvAddress);
    // The copy lies in a folder of its own: certificate stores named
    // relative to the scenario are named by their whole path.
    const SettingsFile scenario(base.string());
    for (const char *store : {"UserMY", "MachineMY", "ROOT"}) {
        const std::string named = scenario.Str("Certificates", store, "");
        if (!named.empty() && fs::path(named).is_relative())
            SetKey(lines, "Certificates", store,
                   (fs::absolute(base).parent_path() / named).lexically_normal().string());
    }

    // The paths are set before anything is written, so that RemoveDeviceWorld can clear away a
    // half-written set.
    own.scenario = folder / "world.ini";
    own.phoneScenario = folder / "phone.ini";
    own.tvScenario = folder / "tv.ini";
    if (!WriteLines(own.scenario, lines) ||
        !WriteLines(own.phoneScenario, {"[WiFiDisplay]", "Address=" + own.phoneAddress}) ||
        !WriteLines(own.tvScenario, {"[WiFiDisplay]", "Address=" + own.tvAddress})) {
        std::fprintf(stderr, "cannot write the session world into %s\n", folder.c_str());
        RemoveDeviceWorld(own);
        return false;
    }
    // The variable and the caller's world change only once all three files are written; after a
    // failure both are as before.
    setenv("QNSIM_SCENARIO", own.scenario.c_str(), 1);
    world = own;
    return true;
}

// Empty paths are skipped and errors are ignored, so a world that was never written or is already
// removed does no harm.
void RemoveDeviceWorld(const DeviceWorld &world)
{
    std::error_code ec;
    for (const fs::path &file : {world.scenario, world.phoneScenario, world.tvScenario})
        if (!file.empty())
            fs::remove(file, ec);
}

DeviceSession::~DeviceSession()
{
    // The check matters: kill with -1 would signal every process the user may signal. After the
    // kill, waitpid collects the child so that no zombie remains.
    if (m_device > 0) {
        kill(m_device, SIGKILL);
        waitpid(m_device, nullptr, 0);
    }
}

// Passes ok through unchanged. Only the first failure is kept and reported, as later ones usually
// follow from it.
bool DeviceSession::Step(bool ok, const char *what)
{
    if (!ok && m_first.empty()) {
        m_first = what;
        m_failed(m_first);
    }
    return ok;
}

bool DeviceSession::StartDevice(const std::string &name, const std::vector<std::string> &arguments,
                                const fs::path &scenario, const fs::path &output)
{
    const std::string program = (fs::path(QnExeDir()) / name).string();
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The pointers are taken only when args is complete, because a growing vector would move its
    // strings. The same goes for env and envp below.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // An inherited scenario entry is dropped when the device gets its own, so that the child never
    // sees two. The 15 characters compared include the equals sign.
    for (char **e = environ; *e; ++e)
        if (scenario.empty() || std::strncmp(*e, "QNSIM_SCENARIO=", 15) != 0)
            env.emplace_back(*e);
    if (!scenario.empty())
        env.push_back("QNSIM_SCENARIO=" + scenario.string());
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!output.empty()) {
        // Output is appended, so several devices can share one file, and the error stream then
        // follows the standard output.
        posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    // posix_spawn returns an error number instead of setting errno. A failed start is stored as
    // -1, which the destructor passes over.
    m_device = spawned == 0 ? pid : -1;
    return Step(m_device > 0, "the simulated device does not start");
}

bool DeviceSession::DeviceEnded(std::chrono::milliseconds timeout)
{
    int status = -1;
    // WNOHANG makes waitpid return at once while the child lives, so WaitFor can keep this side of
    // the session going.
    const bool ended = WaitFor([&] { return waitpid(m_device, &status, WNOHANG) == m_device; }, timeout);
    if (!Step(ended, "the device does not end with the session"))
        return false;
    // The child has been collected and its number may be given to another process, so the
    // destructor must not kill it. After a timeout the number stays, and the destructor ends the
    // device.
    m_device = -1;
    return Step(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the device did not play the session");
}

bool DeviceSession::LinkOverTDLS(TFormWiFiDisplay &w, const std::string &device)
{
    // At most three rescans of up to 10 seconds each, and none if the device is already listed.
    for (int attempt = 0; attempt < 3 && !DisplayRow(w, device); ++attempt) {
        w.BtnWDPRescanClick(nullptr);
        WaitFor([&] { return DisplayRow(w, device) != nullptr; }, 10s);
    }
    if (!Step(DisplayRow(w, device) != nullptr, "the device is not listed after a rescan"))
        return false;
    w.lvWDPList->Selected = DisplayRow(w, device);
    // The menu's handler runs for the selected row before the item's visibility is read.
    w.OnSortPopupMenu(nullptr);
    if (!Step(w.ID_TRAY_TDLS_CONNECT->Visible, "no TDLS connection is offered for the device"))
        return false;
    w.OnTDLSConnectClick(nullptr);
    // The connection type is read as soon as the click handler returns, without waiting any
    // further.
    return Step(w.m_iNowConnectType == IWiFiDisplayWindow::CONNECT_TYPE_TDLS, "the TDLS link did not come up");
}

} // namespace qntour
