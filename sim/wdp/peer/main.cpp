// qnwfdsink: a simulated Wi-Fi Display sink. Runs the player stand-in
// (StreamDll.dll beside it) against a source's RTSP server, as a sink
// device of the simulated world would: it takes the source's triggers,
// shows the picture in the player window where there is a display, and
// ends when the session ends. Its own address is the scenario's
// [WiFiDisplay] Address.
//
//   qnwfdsink SOURCE-IP [PORT] [--seconds N]
// Prints the player's states; exit 0 when the session played. SIGTERM or
// SIGINT ends the session as the device's user would, with a teardown.
#include "platform/win32/Module.h"
#include "platform/win32/Paths.h"
#include "sdk/WdpLibs.h"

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

Player g_player;
std::atomic<int> g_trigger{-1};
volatile std::sig_atomic_t g_closed = 0;

void OnClose(int)
{
    g_closed = 1;
}

void Callback(int code, int, int, void *)
{
    if (code == SINK_ACCEPT_TRIGGER_PAUSE || code == SINK_ACCEPT_TRIGGER_PLAY || code == SINK_ACCEPT_TRIGGER_TEARDOWN)
        g_trigger = code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qnwfdsink SOURCE-IP [PORT] [--seconds N]\n");
        return 2;
    }
    const std::string ip = argv[1];
    int port = QNWDP_RTSP_PORT;
    int seconds = 3600;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else
            port = std::atoi(argv[i]);
    }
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!g_closed && std::chrono::steady_clock::now() < end) {
        const int state = g_player.GetPlayerState();
        if (state != last && state >= 0 && state < 8) {
            // Named, as the lines of the program that started it run beside them.
            std::printf("qnwfdsink: %s\n", names[state]);
            std::fflush(stdout);
            last = state;
        }
        played = played || state == PLAYER_PLAYING;
        if (state == PLAYER_ENDED || state == PLAYER_ERROR || state == PLAYER_STOPPED)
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
    return played ? 0 : 1;
}
