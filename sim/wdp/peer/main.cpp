// qnwfdsink: a simulated Wi-Fi Display sink. Runs the player stand-in
// (StreamDll.dll beside it) against a source's RTSP server, as a sink
// device of the simulated world would: it takes the source's triggers,
// shows the picture in the player window where there is a display, and
// ends when the session ends. kUsage says how it is run.
#include "platform/win32/Module.h"
#include "platform/win32/Paths.h"
#include "sdk/WdpLibs.h"
#include "sim/wdp/peer/Args.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Player {
#define QNWDP_FN(ret, name, params)
#define WFD_FN(ret, name, params)
#define STREAM_FN(ret, name, params) PFN_STREAM_##name name = nullptr;
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
};

const char kUsage[] = "usage: qnwfdsink SOURCE-IP [PORT] [--seconds N]\n"
                      "       qnwfdsink --help\n"
                      "A simulated Wi-Fi Display sink, a television: it connects to the RTSP server of\n"
                      "a source at SOURCE-IP (in 127.0.0.0/8) and PORT (7236), plays the session in its\n"
                      "player window where there is a display, and prints the player's states.\n"
                      "  --seconds N   end after N seconds (3600) when the session has not ended\n"
                      "Its own address, from which it connects, is [WiFiDisplay] Address of its\n"
                      "scenario (QNSIM_SCENARIO, else QnSim.ini beside it; 127.0.0.1 when not given):\n"
                      "a source takes a session only from the address its driver's table gives the\n"
                      "sink. Ctrl-C or SIGTERM ends the session as the device's user would, with a\n"
                      "teardown.\n"
                      "Exit codes: 0 the session played; 1 it did not; 2 the command line is wrong.\n";

int Usage(const char *fault, const char *word)
{
    if (fault)
        std::fprintf(stderr, "qnwfdsink: %s: %s\n", fault, word);
    std::fputs(kUsage, stderr);
    return 2;
}

Player g_player;
std::atomic<int> g_trigger{-1};
// The player's own report that PLAY was answered: a Playing shorter than
// the loop's pause between reads of its state still counts.
std::atomic<bool> g_playReported{false};
volatile std::sig_atomic_t g_closed = 0;

void OnClose(int)
{
    g_closed = 1;
}

void Callback(int code, int, int, void *data)
{
    if (code == SINK_PEER_REFUSED && data) {
        WDP_PEER_REFUSAL refusal;
        std::memcpy(&refusal, data, sizeof refusal);
        std::printf("qnwfdsink: Refused %.63s: %.159s\n", refusal.szAddress, refusal.szReason);
        std::fflush(stdout);
    }
    if (code == SINK_ACCEPT_M7_RESPONSE_OK)
        g_playReported = true;
    if (code == SINK_ACCEPT_TRIGGER_PAUSE || code == SINK_ACCEPT_TRIGGER_PLAY || code == SINK_ACCEPT_TRIGGER_TEARDOWN)
        g_trigger = code;
}

} // namespace

int main(int argc, char **argv)
{
    std::string ip;
    int port = QNWDP_RTSP_PORT;
    int seconds = 3600;
    const int done = wdppeer::ReadCommandLine(
        argc, argv, kUsage, {{"--seconds", 1, 86400 * 7, &seconds, "--seconds takes a number of seconds"}}, false,
        "SOURCE-IP must be an address in 127.0.0.0/8", ip, port, Usage);
    if (done >= 0)
        return done;
    if (ip.empty())
        return Usage(nullptr, nullptr);
    HMODULE lib = LoadLibraryA("StreamDll.dll");
    if (!lib) {
        std::fprintf(stderr, "qnwfdsink: no StreamDll.dll beside the program\n");
        return 1;
    }
    const std::pair<const char *, FARPROC *> slots[] = {
#define QNWDP_FN(ret, name, params)
#define WFD_FN(ret, name, params)
#define STREAM_FN(ret, name, params) {#name, reinterpret_cast<FARPROC *>(&g_player.name)},
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
    };
    for (const auto &[name, slot] : slots)
        if (!(*slot = GetProcAddress(lib, name))) {
            std::fprintf(stderr, "qnwfdsink: StreamDll.dll lacks %s\n", name);
            return 1;
        }

    const char *options[] = {"--no-video-title-show"};
    g_player.Create(nullptr, 0, 0, 0, 0, 0, 1, options);
    g_player.Set_UICallBack(&Callback);
    g_player.Set_RTPPort(SINK_RTP_PORT0, 0);
    const std::string url = "rtsp://" + ip + ":" + std::to_string(port);
    g_player.SetPath(url.c_str(), 0, nullptr);
    g_player.SetBindIP("0.0.0.0", 300);
    g_player.Set_UIBCData(2, "Keyboard/USB, Mouse/USB", 3, -1);
    g_player.Set_SupportVideo(0x1FFFF, 0x3FFFFFFF, 4095);
    g_player.Set_Role(1);
    std::signal(SIGTERM, OnClose);
    std::signal(SIGINT, OnClose);
    g_player.Play();

    static const char *const names[] = {"NothingSpecial", "Opening", "Buffering", "Playing",
                                        "Paused",         "Stopped", "Ended",     "Error"};
    int last = -1;
    bool played = false;
    const auto say = [&last](int state) {
        if (state == last || state < 0 || state >= 8)
            return;
        // Named, as the lines of the program that started it run beside them.
        std::printf("qnwfdsink: %s\n", names[state]);
        std::fflush(stdout);
        last = state;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!g_closed && std::chrono::steady_clock::now() < end) {
        // The report read before the state cannot come after a state it
        // precedes (Buffering); once the player is over, it is read again.
        const bool reported = g_playReported;
        const int state = g_player.GetPlayerState();
        const bool over = state == PLAYER_ENDED || state == PLAYER_ERROR || state == PLAYER_STOPPED;
        if (!played && (reported || state == PLAYER_PLAYING || (over && g_playReported))) {
            played = true;
            say(PLAYER_PLAYING);
        }
        say(state);
        if (over)
            break;
        switch (g_trigger.exchange(-1)) {
        case SINK_ACCEPT_TRIGGER_PAUSE: g_player.DoWork(SINK_WORK_PAUSE); break;
        case SINK_ACCEPT_TRIGGER_PLAY: g_player.DoWork(SINK_WORK_PLAY); break;
        case SINK_ACCEPT_TRIGGER_TEARDOWN: g_player.Stop(); break;
        default: break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    g_player.Stop();
    FreeLibrary(lib);
    return played || g_playReported ? 0 : 1;
}
