// What Wi-Fi Display sessions leave in the program's memory.
//
// Starts the program as QnUI starts (its windows, its library, the
// simulated world of its own folder) and plays sessions through the Wi-Fi
// Display window as a user plays them: linked over TDLS from the device
// list's menu, played, stopped with the window's button. First as source,
// to the simulated television (qnwfdsink), then as sink, of the simulated
// phone (qnwfdsource), each device a process of its own started for the
// session. Reads the program's own process (this one):
//   - before the first session, with the Wi-Fi Display window open;
//   - during each session, after it played for a while;
//   - after each session, once it stopped and the program sat idle;
// each time resident memory (Rss of /proc/self/smaps_rollup, and its
// anonymous part), threads, open descriptors, and the allocator's heap:
// what it holds from the system, what of it is in use, its arenas.
//
//   bench_wfd_memory [--sessions N] [--play S] [--idle S] [--roles source,sink] [--trim]
//                    [--maps FOLDER]
// Defaults: 8 sessions in each role, 10 s played, 20 s idle after each.
// --trim hands the allocator's free memory back (malloc_trim) before each
// reading after a session: what the readings would be without what the
// allocator keeps. --maps keeps, at each reading, the process's memory map
// (smaps), its threads by name and what its descriptors lead to, in FOLDER.
//
// The program draws where DISPLAY says (bench/suites/wfdmem.sh gives it an
// Xvfb of its own), else on Qt's offscreen platform; without a display the
// source sends a test pattern and the sink decodes without a window.
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Paths.h"
#include "shell/MainForm.h"
#include "tools/tour/Devices.h"
#include "ui/MessageBoxDialog.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Options {
    int sessions = 8;
    int playSeconds = 10;
    int idleSeconds = 20;
    bool source = true;
    bool sink = true;
    bool trim = false;
    std::string maps; // a copy of the memory map at each reading goes here
};

// ---- readings of this process ----

struct Reading {
    std::string what;
    double rssMB = 0;
    double anonMB = 0;
    int threads = 0;
    int fds = 0;
    double heapMB = 0;  // what the allocator holds from the system, mapped blocks included
    double inUseMB = 0; // of it, what the program holds
    int arenas = 0;
};

double SmapsField(const std::string &text, const char *field)
{
    const size_t at = text.find(std::string("\n") + field + ":");
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + std::strlen(field) + 2) / 1024.0;
}

int CountEntries(const char *folder)
{
    int n = 0;
    if (DIR *d = opendir(folder)) {
        while (const dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// The allocator's arenas, from its own report.
int Arenas()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return 0;
    malloc_info(0, out);
    std::fclose(out);
    int n = 0;
    for (const char *p = text; (p = std::strstr(p, "<heap nr=")); ++p)
        ++n;
    std::free(text);
    return n;
}

Reading Read(const std::string &what)
{
    Reading r;
    r.what = what;
    std::ifstream smaps("/proc/self/smaps_rollup");
    std::stringstream text;
    text << "\n" << smaps.rdbuf();
    r.rssMB = SmapsField(text.str(), "Rss");
    r.anonMB = SmapsField(text.str(), "Anonymous");
    r.threads = CountEntries("/proc/self/task");
    r.fds = CountEntries("/proc/self/fd") - 1; // the one reading the folder
    const struct mallinfo2 m = mallinfo2();
    r.heapMB = static_cast<double>(m.arena + m.hblkhd) / (1024.0 * 1024.0);
    r.inUseMB = static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
    r.arenas = Arenas();
    return r;
}

std::vector<Reading> g_readings;
std::string g_mapsFolder;

void Note(const std::string &what)
{
    g_readings.push_back(Read(what));
    if (!g_mapsFolder.empty()) {
        std::string name = what;
        std::replace(name.begin(), name.end(), ' ', '-');
        char number[8];
        std::snprintf(number, sizeof number, "%02zu-", g_readings.size());
        // Read, not copied: the kernel gives the file no size.
        std::ifstream in("/proc/self/smaps");
        std::ofstream(fs::path(g_mapsFolder) / (number + name + ".smaps")) << in.rdbuf();
        // And the threads by name.
        std::ofstream threads(fs::path(g_mapsFolder) / (number + name + ".threads"));
        std::error_code ec;
        for (const auto &task : fs::directory_iterator("/proc/self/task", ec))
            threads << std::ifstream(task.path() / "comm").rdbuf();
        // And what the descriptors lead to.
        std::ofstream fds(fs::path(g_mapsFolder) / (number + name + ".fds"));
        for (const auto &fd : fs::directory_iterator("/proc/self/fd", ec))
            fds << fd.path().filename().string() << " " << fs::read_symlink(fd.path(), ec).string() << "\n";
    }
    const Reading &r = g_readings.back();
    std::printf("wfdmem: %-26s rss %7.1f MB  anonymous %7.1f MB  heap %7.1f MB (in use %6.1f)  arenas %2d  "
                "threads %3d  descriptors %3d\n",
                r.what.c_str(), r.rssMB, r.anonMB, r.heapMB, r.inUseMB, r.arenas, r.threads, r.fds);
}

// ---- the program's loop ----

int g_failures = 0;

void Fail(const std::string &what)
{
    std::fprintf(stderr, "wfdmem: %s\n", what.c_str());
    ++g_failures;
}

void Idle(std::chrono::milliseconds time)
{
    qntour::WaitFor([] { return false; }, time);
}

// ---- the sessions, through the window ----

class Session {
public:
    Session(const Options &options, const qntour::DeviceWorld &world, const fs::path &work, bool source, int number)
        : m_options(options), m_world(world), m_output(work / "devices.txt"), m_source(source),
          m_name(std::string(source ? "source " : "sink ") + std::to_string(number)),
          m_steps([this](const std::string &what) {
              Fail(m_name + ": " + what + " (the devices' output: " + m_output.string() + ")");
          })
    {}

    // Played, read, stopped, back to idle; false at the first step that failed.
    bool Play(TFormWiFiDisplay &w)
    {
        using qntour::WaitFor;
        const auto status = [&w] { return std::string(w.labStatus->Caption); };
        const auto device = m_source ? "Living Room TV" : "Anna's Phone";
        const std::vector<std::string> args = {m_source ? m_world.ownAddress : m_world.phoneAddress, "7236",
                                               "--seconds", "300"};
        if (m_source) {
            w.rbSource->Checked = true;
            if (!m_steps.LinkOverTDLS(w, device))
                return false;
            if (!m_steps.Step(w.m_Source.IsServerStarted(), "the server did not start"))
                return false;
            if (!m_steps.StartDevice("qnwfdsink", args, m_world.tvScenario, m_output))
                return false;
            if (!m_steps.Step(WaitFor([&] { return status() == "Start Capture"; }, 60s), "the session does not play"))
                return false;
        } else {
            if (!m_steps.Step(w.rbPSink->Enabled, "the sink role cannot be chosen"))
                return false;
            w.rbPSink->Checked = true;
            if (!m_steps.StartDevice("qnwfdsource", args, m_world.phoneScenario, m_output))
                return false;
            if (!m_steps.LinkOverTDLS(w, device))
                return false;
            // The sink looks for the source's server every few seconds.
            if (!m_steps.Step(WaitFor([&] { return w.m_Sink.GetPlayerStateText() == "Playing"; }, 60s),
                              "the session does not play"))
                return false;
        }
        Idle(std::chrono::seconds(m_options.playSeconds));
        Note(m_name + " playing");
        w.BtnWDPTeardownClick(nullptr);
        if (!m_steps.DeviceEnded(30s))
            return false;
        return m_steps.Step(WaitFor([&] { return !w.BtnWDPTeardown->Enabled; }, 30s),
                            "the window does not come back to idle");
    }

    const std::string &Name() const { return m_name; }

private:
    const Options &m_options;
    const qntour::DeviceWorld &m_world;
    fs::path m_output;
    bool m_source;
    std::string m_name;
    qntour::DeviceSession m_steps;
};

void PlaySessions(const Options &options, const qntour::DeviceWorld &world, const fs::path &work)
{
    TFormWiFiDisplay *w = FormWiFiDisplay;
    if (!w) {
        Fail("the Wi-Fi Display window was not created");
        return;
    }
    w->Show();
    // TDLS is offered for a device on the access point this computer is
    // linked with: the home network, which the world links at its start.
    const auto linked = [] {
        WLAN_STATUS st{};
        QnCall(QNWLAPI.QNWL_QueryWLANStatus, &st, WLAN_STATUS_SELECT{{1, 1, 1, 1, 1}});
        return st.status == QnStatus_Connected;
    };
    if (!qntour::WaitFor(linked, 60s)) {
        Fail("the program is not linked with the home network");
        return;
    }
    // The program settles with the window open: the reading before any
    // session counts what opening it costs.
    Idle(std::chrono::seconds(options.idleSeconds));
    Note("before the first session");
    for (const bool source : {true, false}) {
        if (!(source ? options.source : options.sink))
            continue;
        for (int i = 1; i <= options.sessions; ++i) {
            Session session(options, world, work, source, i);
            if (!session.Play(*w))
                return;
            Idle(std::chrono::seconds(options.idleSeconds));
            if (options.trim)
                malloc_trim(0);
            Note(session.Name() + " ended, idle");
        }
    }
}

// Modal windows on the way: the Wi-Fi Direct wizard goes on with the
// computer's name (Next), a message box is said and answered with OK, the
// TDLS progress window closes by itself.
void AnswerModals()
{
    if (FormWiFiDirectSetting && FormWiFiDirectSetting->Visible && FormWiFiDirectSetting->ModalResult == mrNone)
        FormWiFiDirectSetting->BtnWiFiDirectNextClick(nullptr);
    if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
        std::printf("wfdmem: message: %s\n", std::string(FormMessageBox->m_strMessage).c_str());
        FormMessageBox->ModalResult = mrOk;
    }
}

// ---- the figures ----

void PrintTable()
{
    std::printf("\n%-26s %9s %9s %9s %9s %7s %8s %12s\n", "reading", "rss MB", "anon MB", "heap MB", "in use", "arenas",
                "threads", "descriptors");
    for (const Reading &r : g_readings)
        std::printf("%-26s %9.1f %9.1f %9.1f %9.2f %7d %8d %12d\n", r.what.c_str(), r.rssMB, r.anonMB, r.heapMB,
                    r.inUseMB, r.arenas, r.threads, r.fds);
    // Each role's growth: its last idle reading against the reading before
    // the first session, and against its own first idle reading.
    for (const char *role : {"source", "sink"}) {
        const Reading *first = nullptr, *last = nullptr, *peak = nullptr;
        for (const Reading &r : g_readings) {
            if (r.what.rfind(role, 0) != 0)
                continue;
            if (r.what.find("idle") != std::string::npos) {
                first = first ? first : &r;
                last = &r;
            } else if (!peak || r.rssMB > peak->rssMB) {
                peak = &r;
            }
        }
        if (!first || g_readings.empty())
            continue;
        const Reading &before = g_readings.front();
        std::printf("%s: rss before %.1f MB, highest while playing %.1f MB, after the first session %.1f MB, after "
                    "the last %.1f MB (+%.1f MB over before, %+.1f MB over the first)\n",
                    role, before.rssMB, peak ? peak->rssMB : 0.0, first->rssMB, last->rssMB, last->rssMB - before.rssMB,
                    last->rssMB - first->rssMB);
    }
}

bool ReadOptions(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--trim") {
            o.trim = true;
            continue;
        }
        if (!value)
            return false;
        ++i;
        if (a == "--sessions")
            o.sessions = std::max(1, std::atoi(value));
        else if (a == "--maps")
            o.maps = value;
        else if (a == "--play")
            o.playSeconds = std::max(1, std::atoi(value));
        else if (a == "--idle")
            o.idleSeconds = std::max(0, std::atoi(value));
        else if (a == "--roles") {
            const std::string roles = std::string(",") + value + ",";
            o.source = roles.find(",source,") != std::string::npos;
            o.sink = roles.find(",sink,") != std::string::npos;
            if (!o.source && !o.sink)
                return false;
        } else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_wfd_memory [--sessions N] [--play S] [--idle S] [--roles source,sink] "
                             "[--trim] [--maps FOLDER]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string pattern = (fs::temp_directory_path() / "qnbench-wfdmem-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "wfdmem: no folder of its own under %s\n", fs::temp_directory_path().c_str());
        return 1;
    }
    const fs::path work = pattern;
    qntour::DeviceWorld world;
    std::error_code ec;
    if (!qntour::UseOwnHome(work) || !qntour::WriteDeviceWorld(work, world)) {
        std::fprintf(stderr, "wfdmem: cannot prepare the world in %s\n", work.c_str());
        fs::remove_all(work, ec);
        return 1;
    }
    const fs::path settings = work / "QnUI.ini";
    fs::copy_file(fs::path(QnExeDir()) / "QnUI.ini", settings, ec);
    SettingsFile::UseProgramFile(settings.string());
    if (!options.maps.empty()) {
        fs::create_directories(options.maps, ec);
        g_mapsFolder = fs::absolute(options.maps).string();
    }

    std::printf("wfdmem: %d sessions in each role (%s%s), %d s played, %d s idle after each%s, on %s\n",
                options.sessions, options.source ? "source" : "",
                options.sink ? (options.source ? ", sink" : "sink") : "", options.playSeconds, options.idleSeconds,
                options.trim ? ", malloc_trim before each idle reading" : "",
                std::getenv("DISPLAY") && *std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "no display");
    unsetenv("QNSIM_JOURNAL");
    qntour::RunProgram([&] { PlaySessions(options, world, work); }, AnswerModals);
    PrintTable();
    // A failed run keeps its folder: the devices' output and the world.
    if (g_failures || std::getenv("BENCH_KEEP"))
        std::printf("wfdmem: work folder kept: %s\n", work.c_str());
    else
        fs::remove_all(work, ec);
    return g_failures ? 1 : 0;
}
