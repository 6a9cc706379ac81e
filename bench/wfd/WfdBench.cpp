// Wi-Fi Display on loopback through the real stand-ins.
//
// Session set-up and the back channel, a source and a sink in this process,
// medians of repeated runs:
//   - the sink's connect to PLAY answered;
//   - a back-channel packet sent by the sink to its event injected.
//
// The media plane, for each format (1280x720 at 30 and 60, 1920x1080 at 30
// frames a second): the source in this process, the simulated sink device
// (qnwfdsink) in a process and at an address of its own, one session each,
// measured over its last S seconds:
//   - frames a second decoded at the sink, against the negotiated rate;
//   - the source process's CPU time over that stretch (capture, encoder,
//     muxer, sender);
//   - the sink's TCP connect to PLAY, as the source sees it;
//   - a captured frame to that frame decoded at the sink (the test pattern
//     carries its capture time);
//   - the stream's profile and level as GStreamer's h264parse reads them at
//     the sink, against what was negotiated.
//
// Floods of another local account (uid 65534; as root only, else said and
// left out), while a session plays:
//   - datagrams to the sink's media port, as fast as one process sends them:
//     frames a second decoded at the sink over the stretch, as above;
//   - the same to the source's sending port: the frames a second, and what
//     the sending socket's receive queue holds and dropped (/proc/net/udp);
//   - connections to the source's back channel from the sink's address, as
//     fast as one process makes them: the sink's own back-channel connect to
//     its first packet injected, against the same without the flood.
//
//   bench_wfd [--runs N] [--packets N] [--seconds S] [--formats 720p30,720p60,1080p30] [--floods 0|1]
#include "display/WDPSink.h"
#include "display/WDPSource.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/win32/Input.h"
#include "platform/win32/Window.h"
#include "sim/world/World.h"
#include "tests/support/OtherAccount.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::unique_ptr<WDPSource> g_source;
std::unique_ptr<WDPSink> g_sink;
std::vector<std::pair<UINT, Clock::time_point>> g_messages;

struct Router : IMessageTarget {
    LRESULT HandleWindowMessage(UINT msg, WPARAM, LPARAM) override
    {
        g_messages.emplace_back(msg, Clock::now());
        switch (msg) {
        case MSG_SOURCE_RECEIVE_WPDCONNECT: g_source->StartSession(); break;
        case MSG_SOURCE_PLAY_STREAM: g_source->StartCapture(TRUE, TRUE); break;
        case MSG_SOURCE_STOP_STREAM: g_source->StopRTSPServer(); break;
        case MSG_SOURCE_CREATE_UIBC_THREAD: g_source->CreateReceiveUIBCDataThread(); break;
        case MSG_SINK_SEND_TEARDOWN: g_sink->Stop(); break;
        default: break;
        }
        return 0;
    }
};

// Notes when each event arrived.
struct TimingInjector : IInputInjector {
    std::mutex mutex;
    std::vector<Clock::time_point> times;
    bool Inject(const QnInputEvent &) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(Clock::now());
        return true;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }
};

bool Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        DispatchPostedMessages();
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

std::optional<Clock::time_point> FirstMessage(UINT msg, size_t from)
{
    for (size_t i = from; i < g_messages.size(); ++i)
        if (g_messages[i].first == msg)
            return g_messages[i].second;
    return std::nullopt;
}

struct Stats {
    double min = 0, median = 0, p95 = 0, max = 0;
    size_t n = 0;
};

Stats Summarise(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.n = v.size();
    s.min = v.front();
    s.max = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
    return s;
}

void Print(const char *what, const Stats &s, const char *unit, double target)
{
    std::printf("%-46s n=%-4zu min %9.3f  median %9.3f  max %9.3f %s  (target < %g %s)\n", what, s.n, s.min, s.median,
                s.max, unit, target, unit);
}

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double MonotonicSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double LoadAverage()
{
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Journal lines: "<monotonic seconds> <entry>(<arguments>)".
struct JournalLine {
    double time = 0;
    std::string entry;
};

std::vector<JournalLine> ReadJournal(const fs::path &path, const std::string &prefix)
{
    std::vector<JournalLine> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos || line.compare(space + 1, prefix.size(), prefix) != 0)
            continue;
        out.push_back({std::atof(line.substr(0, space).c_str()), line.substr(space + 1)});
    }
    return out;
}

// The arguments of "Name(a, b, c)", unquoted.
std::vector<std::string> Arguments(const std::string &entry)
{
    std::vector<std::string> out;
    const size_t open = entry.find('('), close = entry.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return out;
    std::string rest = entry.substr(open + 1, close - open - 1);
    size_t at = 0;
    while (at <= rest.size()) {
        size_t comma = rest.find(", ", at);
        std::string item = rest.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = item.substr(1, item.size() - 2);
        out.push_back(item);
        if (comma == std::string::npos)
            break;
        at = comma + 2;
    }
    return out;
}

const char *ProfileName(int idc)
{
    return idc == 100 ? "high" : idc == 66 ? "constrained-baseline" : "?";
}

std::string LevelName(int idc)
{
    return std::to_string(idc / 10) + (idc % 10 ? "." + std::to_string(idc % 10) : std::string());
}

struct Format {
    const char *name;
    int ceaBit;
    int width, height, rate;
};

const Format kFormats[] = {
    {"720p30", 5, 1280, 720, 30},
    {"720p60", 6, 1280, 720, 60},
    {"1080p30", 7, 1920, 1080, 30},
};

// Whose media port another account floods.
enum class Flood { None, SinksPort, SourcesPort };

// A UDP socket of this machine's as /proc/net/udp lists it.
struct UdpSocket {
    bool found = false;
    bool connected = false; // to a peer of its own
    unsigned long queued = 0;
    unsigned long drops = 0;
};

UdpSocket ReadUdpSocket(const std::string &address, int port)
{
    UdpSocket u;
    in_addr a{};
    if (::inet_pton(AF_INET, address.c_str(), &a) != 1)
        return u;
    char local[32];
    std::snprintf(local, sizeof local, "%08X:%04X", a.s_addr, static_cast<unsigned>(port));
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        char own[32] = {}, remote[32] = {};
        unsigned long tx = 0, rx = 0, drops = 0;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ref pointer drops
        if (std::sscanf(line.c_str(), " %*s %31s %31s %*s %lx:%lx %*s %*s %*s %*s %*s %*s %*s %lu", own, remote, &tx,
                        &rx, &drops) == 5 &&
            local == std::string(own)) {
            u.found = true;
            u.connected = std::string(remote) != "00000000:0000";
            u.queued = rx;
            u.drops = drops;
        }
    }
    return u;
}

struct MediaResult {
    const Format *format = nullptr;
    Flood flood = Flood::None;
    long floodSent = 0; // datagrams the flood sent over the stretch
    UdpSocket sending;  // the source's sending socket after the stretch
    bool ok = false;
    double fps = 0;
    double cpuPercent = 0;
    double connectMs = 0;
    Stats latencyMs;
    std::string negotiated; // profile and level the encoder was given
    std::string stream;     // as h264parse read them at the sink
    double loadBefore = 0, loadAfter = 0;
};

// The port the source's capture sends from, as its last start says
// ("WFD_Capture(started, ..., 127.x.y.z:port, sink:port, ...)"); 0 unknown.
int SourceMediaPort(const fs::path &journal)
{
    int port = 0;
    for (const JournalLine &l : ReadJournal(journal, "WFD_Capture(started")) {
        const auto a = Arguments(l.entry);
        if (a.size() >= 5) {
            const size_t colon = a[4].rfind(':');
            if (colon != std::string::npos)
                port = std::atoi(a[4].c_str() + colon + 1);
        }
    }
    return port;
}

// One session of the format with the simulated sink device in its own
// process, measured over its last `seconds` seconds.
MediaResult RunMedia(const Format &format, const fs::path &work, const std::string &address, int seconds,
                     const fs::path &journal, Flood flood = Flood::None)
{
    MediaResult r;
    r.format = &format;
    r.flood = flood;
    r.loadBefore = LoadAverage();
    const int variant = static_cast<int>(flood);
    const std::string sinkAddress =
        "127.78." + std::to_string(::getpid() % 250) + "." + std::to_string(format.ceaBit + 100 * variant);
    const fs::path sinkDir =
        work / (std::string("sink-") + format.name + (variant ? "-flood" + std::to_string(variant) : ""));
    fs::create_directories(sinkDir);
    std::ofstream(sinkDir / "scenario.ini") << "[WiFiDisplay]\nAddress=" << sinkAddress << "\nJournalFrames=1\n";
    const fs::path sinkJournal = sinkDir / "journal.txt";

    if (!g_source->StartRTSPServer()) {
        std::fprintf(stderr, "bench_wfd: the RTSP server does not start\n");
        return r;
    }
    // Only this format is offered, so it is the one negotiated.
    VIDEO_FORMATS offer = g_source->VideoFormats();
    offer.ulCEASup = 1u << format.ceaBit;
    offer.ulVESASup = 0;
    offer.ulHHSup = 0;
    g_source->SendQNWDP_DoWork(nullptr, WORK_SET_VIDEO_FORMATS, &offer);

    const size_t from = g_messages.size();
    const std::string program = std::string(QN_BIN_DIR) + "/qnwfdsink";
    const std::string secondsText = std::to_string(seconds + 30);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "QNSIM_", 6) != 0)
            env.emplace_back(*e);
    env.push_back("QNSIM_SCENARIO=" + (sinkDir / "scenario.ini").string());
    env.push_back("QNSIM_JOURNAL=" + sinkJournal.string());
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program, address, std::to_string(QNWDP_RTSP_PORT), "--seconds", secondsText};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = ::open((sinkDir / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    if (child < 0) {
        std::fprintf(stderr, "bench_wfd: qnwfdsink does not start\n");
        return r;
    }

    const bool played =
        Pump([&] { return FirstMessage(MSG_SOURCE_PLAY_STREAM, from).has_value(); }, std::chrono::seconds(20));
    if (played) {
        if (const auto connected = FirstMessage(MSG_SOURCE_RECEIVE_WPDCONNECT, from))
            r.connectMs =
                std::chrono::duration<double, std::milli>(*FirstMessage(MSG_SOURCE_PLAY_STREAM, from) - *connected)
                    .count();
        // Another account's datagrams, from the flooded side's own address,
        // for the whole stretch: to the port the sink named, or to the one
        // the source sends from.
        const int sourcePort = SourceMediaPort(journal);
        std::unique_ptr<testsupport::OtherAccount> flooder;
        if (flood != Flood::None) {
            std::string datagram(12 + 188, '\xFF');
            datagram[0] = '\x80';
            datagram[1] = '\x21';
            const bool sinks = flood == Flood::SinksPort;
            const std::string &to = sinks ? sinkAddress : address;
            flooder = std::make_unique<testsupport::OtherAccount>(
                testsupport::OtherAccount::Plan{testsupport::OtherAccount::Role::FloodDatagrams, to, 0, to,
                                                sinks ? g_source->SinkRTPPorts().iPort0 : sourcePort, datagram});
            if (!flooder->Ready())
                std::fprintf(stderr, "bench_wfd: the flood does not start: %s\n", flooder->Failure().c_str());
        }
        // Two seconds to settle, then the measured stretch.
        Pump([] { return false; }, std::chrono::seconds(2));
        const double cpu0 = CpuSeconds(), t0 = MonotonicSeconds();
        Pump([] { return false; }, std::chrono::seconds(seconds));
        const double cpu1 = CpuSeconds(), t1 = MonotonicSeconds();
        r.sending = ReadUdpSocket(address, sourcePort);
        if (flooder)
            r.floodSent = flooder->Finish(std::chrono::milliseconds(0)).sent;
        r.cpuPercent = 100.0 * (cpu1 - cpu0) / (t1 - t0);

        std::vector<double> latencies;
        size_t frames = 0;
        for (const JournalLine &l : ReadJournal(sinkJournal, "StreamDll_Frame(")) {
            if (l.time < t0 || l.time >= t1)
                continue;
            ++frames;
            const auto a = Arguments(l.entry);
            if (a.size() >= 3 && a[2] != "-")
                latencies.push_back(std::atof(a[2].c_str()) / 1000.0);
        }
        r.fps = frames / (t1 - t0);
        r.latencyMs = Summarise(latencies);
        for (const JournalLine &l : ReadJournal(journal, "WFD_SetVideoCodecParameter(")) {
            const auto a = Arguments(l.entry);
            if (a.size() == 2)
                r.negotiated =
                    std::string(ProfileName(std::atoi(a[0].c_str()))) + " " + LevelName(std::atoi(a[1].c_str()));
        }
        for (const JournalLine &l : ReadJournal(sinkJournal, "StreamDll_Stream(")) {
            const auto a = Arguments(l.entry);
            if (a.size() == 3)
                r.stream = a[0] + " " + a[1];
        }
        r.ok = frames > 0;
    } else {
        std::fprintf(stderr, "bench_wfd: %s never reached PLAY\n", format.name);
    }

    g_source->TriggerTeardown();
    int status = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        DispatchPostedMessages();
        if (Clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Pump([&] { return !g_source->IsServerStarted(); }, std::chrono::seconds(5));
    if (g_source->IsServerStarted())
        g_source->StopRTSPServer();
    r.loadAfter = LoadAverage();
    return r;
}

// The sink's back-channel connect to its first packet injected, `runs`
// times, a session playing in this process; with another account flooding
// the back channel with connections from the sink's address meanwhile when
// `flood` is set. `floodSent` gets the connections the flood tried.
std::vector<double> BackChannelConnects(const std::string &address, int runs, bool flood, TimingInjector &injector,
                                        long &floodSent)
{
    std::vector<double> ms;
    floodSent = 0;
    if (!g_source->StartRTSPServer())
        return ms;
    const size_t from = g_messages.size();
    g_sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1);
    if (!Pump([&] { return FirstMessage(MSG_SINK_RECEIVE_M7_OK, from).has_value() && g_source->UIBCServerRunning(); },
              std::chrono::seconds(10))) {
        std::fprintf(stderr, "bench_wfd: no session for the back channel\n");
        return ms;
    }
    std::unique_ptr<testsupport::OtherAccount> flooder;
    if (flood) {
        flooder = std::make_unique<testsupport::OtherAccount>(testsupport::OtherAccount::Plan{
            testsupport::OtherAccount::Role::FloodConnections, address, 0, address, WDPSource::kUIBCPort, ""});
        if (!flooder->Ready())
            std::fprintf(stderr, "bench_wfd: the flood does not start: %s\n", flooder->Failure().c_str());
        Pump([] { return false; }, std::chrono::milliseconds(500));
    }
    for (int i = 0; i < runs; ++i) {
        g_sink->CloseUIBCSocket();
        const size_t before = injector.Count();
        const auto start = Clock::now();
        if (!g_sink->SnUIBC() || !g_sink->SendMouseMoveUIBC(2, i, i, 0, 0)) {
            std::fprintf(stderr, "bench_wfd: the back channel does not connect\n");
            continue;
        }
        if (!Pump([&] { return injector.Count() > before; }, std::chrono::seconds(10)))
            continue;
        std::lock_guard<std::mutex> lock(injector.mutex);
        ms.push_back(std::chrono::duration<double, std::milli>(injector.times[before] - start).count());
    }
    if (flooder)
        floodSent = flooder->Finish(std::chrono::milliseconds(0)).sent;
    g_sink->CloseUIBCSocket();
    g_sink->Stop();
    Pump([&] { return !g_source->IsServerStarted(); }, std::chrono::seconds(5));
    if (g_source->IsServerStarted())
        g_source->StopRTSPServer();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 9, packets = 200, seconds = 30;
    bool floods = true;
    std::string formats = "720p30,720p60,1080p30";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--packets"))
            packets = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--formats"))
            formats = argv[i + 1];
        else if (!std::strcmp(argv[i], "--floods"))
            floods = std::atoi(argv[i + 1]) != 0;
    }
    const std::string noFloods = floods ? testsupport::OtherAccount::Unavailable() : std::string();
    char tmpl[] = "/tmp/qnbench-wfd-XXXXXX";
    const fs::path work = ::mkdtemp(tmpl);
    fs::create_directory(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string address = "127.77." + std::to_string(::getpid() % 250) + ".1";
    std::ofstream(work / "scenario.ini") << "[WiFiDisplay]\nAddress=" << address
                                         << "\nDisplayModes=1920x1080@60,1280x720@60\n";
    const fs::path journal = work / "journal.txt";
    ::setenv("QNSIM_SCENARIO", (work / "scenario.ini").c_str(), 1);
    ::setenv("QNSIM_JOURNAL", journal.c_str(), 1);
    sim::World::Instance().Reload();

    MarkMainThread();
    Router router;
    HWND window = CreateWindowHandle(&router, "");
    TimingInjector injector;
    QnSetInputInjector(&injector);
    g_source = std::make_unique<WDPSource>();
    g_sink = std::make_unique<WDPSink>();
    g_source->SetPostWindow(window);
    g_sink->SetPostWindow(window);

    std::vector<double> connectMs, uibcMs;
    for (int run = 0; run < runs; ++run) {
        if (!g_source->StartRTSPServer()) {
            std::fprintf(stderr, "bench_wfd: the RTSP server does not start\n");
            return 1;
        }
        const size_t from = g_messages.size();
        const auto start = Clock::now();
        g_sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1);
        if (!Pump([&] { return FirstMessage(MSG_SINK_RECEIVE_M7_OK, from).has_value(); }, std::chrono::seconds(10))) {
            std::fprintf(stderr, "bench_wfd: run %d never reached PLAY\n", run);
            return 1;
        }
        connectMs.push_back(
            std::chrono::duration<double, std::milli>(*FirstMessage(MSG_SINK_RECEIVE_M7_OK, from) - start).count());

        if (run == 0) {
            // The back channel: one packet at a time, each awaited.
            Pump([] { return g_source->UIBCServerRunning(); }, std::chrono::seconds(5));
            if (!g_sink->SnUIBC()) {
                std::fprintf(stderr, "bench_wfd: no back channel\n");
                return 1;
            }
            for (int i = 0; i < packets; ++i) {
                const size_t before = injector.Count();
                const auto sent = Clock::now();
                g_sink->SendMouseMoveUIBC(2, i, i, 0, 0);
                while (injector.Count() == before && Clock::now() - sent < std::chrono::seconds(2))
                    std::this_thread::yield();
                if (injector.Count() == before)
                    continue;
                std::lock_guard<std::mutex> lock(injector.mutex);
                uibcMs.push_back(std::chrono::duration<double, std::milli>(injector.times[before] - sent).count());
            }
            g_sink->CloseUIBCSocket();
        }
        g_sink->Stop();
        Pump([&] { return !g_source->IsServerStarted(); }, std::chrono::seconds(5));
        if (g_source->IsServerStarted())
            g_source->StopRTSPServer();
    }

    std::vector<MediaResult> media;
    for (const Format &f : kFormats)
        if (("," + formats + ",").find(std::string(",") + f.name + ",") != std::string::npos)
            media.push_back(RunMedia(f, work, address, seconds, journal));

    std::vector<double> calmConnects, floodConnects;
    long floodConnections = 0, unused = 0;
    if (floods && noFloods.empty()) {
        media.push_back(RunMedia(kFormats[0], work, address, seconds, journal, Flood::SinksPort));
        media.push_back(RunMedia(kFormats[0], work, address, seconds, journal, Flood::SourcesPort));
        calmConnects = BackChannelConnects(address, runs, false, injector, unused);
        floodConnects = BackChannelConnects(address, runs, true, injector, floodConnections);
    }

    std::printf("Wi-Fi Display on loopback (%d runs, %d packets; media: %d s per format, sink in its own process, "
                "%u cores)\n",
                runs, packets, seconds, std::thread::hardware_concurrency());
    Print("sink connect to PLAY", Summarise(connectMs), "ms", 50);
    Print("back-channel packet to injected event", Summarise(uibcMs), "ms", 1);
    int failed = 0;
    for (const MediaResult &r : media) {
        const Format &f = *r.format;
        const double goal = f.rate >= 60 ? 0.90 : 0.95;
        const char *flooded = r.flood == Flood::SinksPort     ? "the sink's port"
                              : r.flood == Flood::SourcesPort ? "the source's sending port"
                                                              : nullptr;
        if (!r.ok) {
            std::printf("%-8s %s%sno frames measured\n", f.name, flooded ? "under a flood of datagrams to " : "",
                        flooded ? flooded : "");
            ++failed;
            continue;
        }
        if (flooded) {
            std::printf("%-8s under another account's flood of datagrams to %s (%.0f a second): %5.1f fps "
                        "of %d (%5.1f %%, goal >= %.0f %%)  capture to decode median %6.1f p95 %6.1f ms  load %.1f -> "
                        "%.1f\n",
                        f.name, flooded, r.floodSent / static_cast<double>(seconds), r.fps, f.rate,
                        100.0 * r.fps / f.rate, goal * 100, r.latencyMs.median, r.latencyMs.p95, r.loadBefore,
                        r.loadAfter);
            if (r.flood == Flood::SourcesPort)
                std::printf("         the source's sending socket: %s, %lu bytes queued, %lu datagrams dropped\n",
                            !r.sending.found      ? "not found"
                            : r.sending.connected ? "connected to the sink's port"
                                                  : "NOT CONNECTED",
                            r.sending.queued, r.sending.drops);
            continue;
        }
        const bool matches = r.stream == r.negotiated;
        std::printf("%-8s %5.1f fps of %d (%5.1f %%, goal >= %.0f %%)  source CPU %5.1f %% of a core  connect to PLAY "
                    "%6.1f ms  capture to decode median %6.1f p95 %6.1f max %6.1f ms (goal < 100)  stream %s, "
                    "negotiated %s%s  load %.1f -> %.1f\n",
                    f.name, r.fps, f.rate, 100.0 * r.fps / f.rate, goal * 100, r.cpuPercent, r.connectMs,
                    r.latencyMs.median, r.latencyMs.p95, r.latencyMs.max, r.stream.c_str(), r.negotiated.c_str(),
                    matches ? "" : " (DIFFERS)", r.loadBefore, r.loadAfter);
    }

    if (!floods)
        std::printf("floods: not asked for\n");
    else if (!noFloods.empty())
        std::printf("floods: left out, no peer of another account: %s\n", noFloods.c_str());
    else {
        Print("back-channel connect to injected event, calm", Summarise(calmConnects), "ms", 50);
        Print("the same under a flood of connections", Summarise(floodConnects), "ms", 50);
        std::printf("  (the flood tried %ld connections over the runs)\n", floodConnections);
    }

    g_sink.reset();
    g_source.reset();
    QnSetInputInjector(nullptr);
    DestroyWindowHandle(window);
    if (std::getenv("BENCH_KEEP"))
        std::printf("work folder kept: %s\n", work.c_str());
    else {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    return failed ? 1 : 0;
}
