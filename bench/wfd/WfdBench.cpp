// Wi-Fi Display on loopback: a source and a sink through the real
// stand-ins, measured as medians of repeated runs:
//   - the sink's connect to PLAY answered;
//   - a back-channel packet sent by the sink to its event injected;
//   - a captured frame to that frame decoded at the sink, 1280x720 at 30
//     frames per second (the test pattern carries its capture time).
//
//   bench_wfd [--runs N] [--packets N] [--seconds S]
#include "display/WDPSink.h"
#include "display/WDPSource.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/win32/Input.h"
#include "platform/win32/Window.h"
#include "sim/world/World.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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
    double min = 0, median = 0, max = 0;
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
    return s;
}

void Print(const char *what, const Stats &s, const char *unit, double target)
{
    std::printf("%-46s n=%-4zu min %9.3f  median %9.3f  max %9.3f %s  (target < %g %s)\n", what, s.n, s.min, s.median,
                s.max, unit, target, unit);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 9, packets = 200, seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--packets"))
            packets = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
    }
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
                                         << "\nDisplayModes=1280x720@60\nJournalFrames=1\n";
    ::setenv("QNSIM_SCENARIO", (work / "scenario.ini").c_str(), 1);
    ::setenv("QNSIM_JOURNAL", (work / "journal.txt").c_str(), 1);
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

    std::vector<double> connectMs, uibcMs, mediaMs;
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
            // The media plane: the frames of a few seconds.
            Pump([] { return false; }, std::chrono::seconds(seconds));
        }
        g_sink->Stop();
        Pump([&] { return !g_source->IsServerStarted(); }, std::chrono::seconds(5));
        if (g_source->IsServerStarted())
            g_source->StopRTSPServer();
    }

    std::ifstream journal(work / "journal.txt");
    for (std::string line; std::getline(journal, line);) {
        // "<stamp> StreamDll_Frame(n, WxH, latency)"
        line = line.substr(line.find(' ') + 1);
        if (line.rfind("StreamDll_Frame(", 0) != 0 || line.find("1280x720") == std::string::npos)
            continue;
        const size_t comma = line.rfind(", ");
        const std::string latency = line.substr(comma + 2, line.size() - comma - 3);
        if (latency != "-")
            mediaMs.push_back(std::atof(latency.c_str()) / 1000.0);
    }

    std::printf("Wi-Fi Display on loopback (%d runs, %d packets, %d s of 1280x720 at 30 frames per second)\n", runs,
                packets, seconds);
    Print("sink connect to PLAY", Summarise(connectMs), "ms", 50);
    Print("back-channel packet to injected event", Summarise(uibcMs), "ms", 1);
    Print("captured frame to decoded frame", Summarise(mediaMs), "ms", 100);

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
    return 0;
}
