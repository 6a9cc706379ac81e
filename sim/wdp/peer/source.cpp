// qnwfdsource: a simulated Wi-Fi Display source device, a phone. Runs the
// protocol and capture stand-ins (QnWDPAPI.dll, WFDSource.dll beside it) as
// a source device of the simulated world would: its RTSP server waits for a
// sink, sets each sink's session up, sends its picture (the test pattern
// where there is no display) while the sink plays, and ends when the session
// ends. kUsage says how it is run.
#include "platform/win32/Module.h"
#include "platform/win32/SocketOwner.h"
#include "platform/win32/Sockets.h"
#include "sdk/WdpLibs.h"
#include "sim/wdp/peer/Args.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace {

// The function pointers of both libraries, one member per QNWDP_FN and WFD_FN row of the list.
// STREAM_FN expands to nothing, so those rows get no member. Bind expands the same list, which
// ties each member to the export of the same name.
struct Libraries {
#define QNWDP_FN(ret, name, params) PFN_##name name = nullptr;
#define WFD_FN(ret, name, params)   PFN_##name name = nullptr;
#define STREAM_FN(ret, name, params)
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
};

const char kUsage[] = "usage: qnwfdsource [LISTEN-IP [PORT]] [--seconds N] [--keep-alive-ms N]\n"
                      "       qnwfdsource --help\n"
                      "A simulated Wi-Fi Display source, a phone: its RTSP server listens on LISTEN-IP\n"
                      "(in 127.0.0.0/8; 0.0.0.0, the default, is its own address) and PORT (7236),\n"
                      "waits for a sink, sends it a test pattern (the screen where there is a display)\n"
                      "while the sink plays, and prints what the session does.\n"
                      "  --seconds N         end after N seconds (3600) when no session has ended\n"
                      "  --keep-alive-ms N   a keep-alive every N ms while playing (30000)\n"
                      "Its own address is [WiFiDisplay] Address of its scenario (QNSIM_SCENARIO, else\n"
                      "QnSim.ini beside it; 127.0.0.1 when not given). A sink looks for it at the\n"
                      "address its driver's table gives the phone: listen there.\n"
                      "Exit codes: 0 a session played and ended; 1 none did; 2 the command line is\n"
                      "wrong.\n";

// Handed to ReadCommandLine as its way to report. A null fault prints the usage text alone; the
// result 2 is the exit code kUsage gives for a wrong command line.
int Usage(const char *fault, const char *word)
{
    if (fault)
        std::fprintf(stderr, "qnwfdsource: %s: %s\n", fault, word);
    std::fputs(kUsage, stderr);
    return 2;
}

Libraries g_lib;

// The call-backs arrive on the library's threads; the main loop acts on them.
struct Event {
    int code;
    // A copy of g_client made when the event was queued, so a sink that connects later does not
    // change whom the event is about.
    std::string client;
    // Filled from an M7 response that carries data; zeros for the other codes.
    WDP_RTP_PORTS ports{};
};

std::mutex g_mutex;
std::deque<Event> g_events;
std::string g_client; // under g_mutex: the sink that connected last

void Callback(int code, const char *text, void *, void *data)
{
    if (code == QNWDP_CB_CLIENT_REFUSED && data) {
        WDP_PEER_REFUSAL refusal;
        std::memcpy(&refusal, data, sizeof refusal);
        std::printf("qnwfdsource: Refused %.63s: %.159s\n", refusal.szAddress, refusal.szReason);
        std::fflush(stdout);
        // A refused sink leaves neither an event nor a new g_client, so the main loop goes on as
        // if it had not come.
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    Event e{code, {}, {}};
    // Connections in set-up may come and go; the one that plays is named
    // with its answer to PLAY.
    if ((code == QNWDP_CB_CLIENT_CONNECTED || code == QNWDP_CB_M7_RESPONSE) && text)
        g_client = std::string(text, strnlen(text, 64));
    // Other codes take the client named last. With A connected, then B, then an M7 response naming
    // A, a later M10 response is queued for A.
    e.client = g_client;
    if (code == QNWDP_CB_M7_RESPONSE && data)
        std::memcpy(&e.ports, data, sizeof e.ports);
    if (code == QNWDP_CB_M10_RESPONSE && data) {
        // A non-zero int with the M10 response drops the event, so capture goes on; without data
        // the response counts as a pause.
        int standby = 0;
        std::memcpy(&standby, data, sizeof standby);
        if (standby)
            return;
    }
    g_events.push_back(e);
}

// Fills g_lib by name and stops at the first export not found, leaving the slots after it null.
bool Bind(HMODULE protocol, HMODULE capture)
{
    const struct {
        HMODULE lib;
        const char *name;
        FARPROC *slot;
    } slots[] = {
#define QNWDP_FN(ret, name, params) {protocol, #name, reinterpret_cast<FARPROC *>(&g_lib.name)},
#define WFD_FN(ret, name, params)   {capture, #name, reinterpret_cast<FARPROC *>(&g_lib.name)},
#define STREAM_FN(ret, name, params)
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
    };
    for (const auto &s : slots)
        if (!(*s.slot = GetProcAddress(s.lib, s.name))) {
            std::fprintf(stderr, "qnwfdsource: %s is missing\n", s.name);
            return false;
        }
    return true;
}

// Named, as the sink's lines are: its output may run beside another program's.
void Say(const char *text)
{
    std::printf("qnwfdsource: %s\n", text);
    // Output to a pipe is buffered in blocks; without the flush a program reading it would see the
    // line late.
    std::fflush(stdout);
}

// Sends the test pattern (or the screen) to the sink's RTP port.
void StartSending(const Event &e)
{
    // The first port counts if it is not 0, else the second. With iPort0 0 and iPort1 19002 the
    // stream goes to 19002 from WFD_SOURCE_RTP_PORT1, and the start call below must then name
    // WFD_STREAM_PORT1: the three choices test the same field and have to stay alike.
    const int port = e.ports.iPort0 ? e.ports.iPort0 : e.ports.iPort1;
    const int local = e.ports.iPort0 ? WFD_SOURCE_RTP_PORT0 : WFD_SOURCE_RTP_PORT1;
    const std::u16string sink(e.client.begin(), e.client.end());
    g_lib.WFD_SetVideoCodecParameter(66, 31);
    g_lib.WFD_SetFPS(30);
    g_lib.WFD_SetCaptureResolution(640, 480);
    g_lib.WFD_SetIPInfo(local, port, sink.c_str());
    g_lib.WFD_StartMpegtsCapture(e.ports.iPort0 ? WFD_STREAM_PORT0 : WFD_STREAM_PORT1, 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    std::string listen = "0.0.0.0";
    int port = QNWDP_RTSP_PORT;
    // kUsage states these defaults as text; change both together.
    int seconds = 3600;
    int keepAliveMs = 30000;
    const int done = wdppeer::ReadCommandLine(
        argc, argv, kUsage,
        {{"--seconds", 1, 86400 * 7, &seconds, "--seconds takes a number of seconds"},
         {"--keep-alive-ms", 100, 3600000, &keepAliveMs, "--keep-alive-ms takes 100 to 3600000 ms"}},
        true, "LISTEN-IP must be an address in 127.0.0.0/8 or 0.0.0.0", listen, port, Usage);
    if (done >= 0)
        return done;
    HMODULE protocol = LoadLibraryA("QnWDPAPI.dll");
    HMODULE capture = LoadLibraryA("WFDSource.dll");
    if (!protocol || !capture) {
        std::fprintf(stderr, "qnwfdsource: no QnWDPAPI.dll or WFDSource.dll beside the program\n");
        return 1;
    }
    if (!Bind(protocol, capture))
        return 1;

    // The call-back is in place before the server starts, so the first sink's connection is not
    // missed.
    g_lib.QNWDP_Init(&Callback, 0);
    g_lib.WFD_LibraryInit(nullptr);
    const int started = g_lib.QNWDP_StartOrStopRTSPServer(1, listen.c_str(), port);
    if (started != QNWDP_OK) {
        sockaddr_in at{};
        const std::string taken = started == QNWDP_ERROR_RTSP_SERVER_START_FAIL_PORT &&
                                          QnBindAddress(listen.c_str(), at, static_cast<USHORT>(port))
                                      ? ": " + QnTakenPortText(SOCK_STREAM, at)
                                      : std::string();
        std::fprintf(stderr, "qnwfdsource: the RTSP server does not start on %s:%d (%d)%s\n", listen.c_str(), port,
                     started, taken.c_str());
        return 1;
    }
    // The same size as the capture resolution in StartSending. A sink that connects while these
    // settings go in waits in g_events: its session setup starts from the loop below, after
    // WORK_SETTINGS_DONE.
    int width = 640, height = 480;
    g_lib.QNWDP_DoWork(nullptr, WORK_SET_SCREEN_WIDTH, &width);
    g_lib.QNWDP_DoWork(nullptr, WORK_SET_SCREEN_HEIGHT, &height);
    g_lib.QNWDP_DoWork(nullptr, WORK_SCREEN_SIZE_DONE, nullptr);
    g_lib.QNWDP_DoWork(nullptr, WORK_SET_NOTSUPPORT_UIBC, nullptr);
    g_lib.QNWDP_DoWork(nullptr, WORK_SETTINGS_DONE, nullptr);
    Say("Listening");

    bool played = false;
    bool ended = false;
    auto keepAlive = std::chrono::steady_clock::now();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ended && std::chrono::steady_clock::now() < end) {
        std::deque<Event> events;
        {
            // Takes the whole queue in one step and lets the lock go. The library calls below run
            // without it, since a Callback they cause would otherwise wait for g_mutex, for good
            // if the call in turn waits for the Callback.
            std::lock_guard<std::mutex> lock(g_mutex);
            events.swap(g_events);
        }
        for (const Event &e : events) {
            switch (e.code) {
            case QNWDP_CB_CLIENT_CONNECTED:
                Say("Connected");
                g_lib.QNWDP_StartSessionSetup(e.client.c_str());
                break;
            case QNWDP_CB_M7_RESPONSE:
                Say("Playing");
                played = true;
                StartSending(e);
                keepAlive = std::chrono::steady_clock::now();
                break;
            case QNWDP_CB_M10_RESPONSE:
                Say("Paused");
                // played stays true, so keep-alives go on while paused; the next M7 response
                // starts the capture again.
                g_lib.WFD_StopCapture();
                break;
            case QNWDP_CB_M9_RESPONSE:
                if (!ended)
                    Say("Ended");
                // Ends the loop whether or not a picture was sent; without an earlier M7 response
                // the exit code is still 1.
                ended = true;
                break;
            case QNWDP_CB_CLIENT_CLOSED:
                // A connection that never played closing is not the session's
                // end; after a teardown it is the same end.
                if (played && !ended) {
                    Say("Ended");
                    ended = true;
                }
                break;
            default: break;
            }
        }
        // Measured from the last M7 response or keep-alive and looked at about every 20 ms, so
        // with the default 30000 it goes out some 20 ms late at times.
        if (played && std::chrono::steady_clock::now() - keepAlive > std::chrono::milliseconds(keepAliveMs)) {
            std::string client;
            {
                std::lock_guard<std::mutex> lock(g_mutex);
                client = g_client;
            }
            g_lib.QNWDP_DoWork(client.c_str(), WORK_KEEPALIVE, nullptr);
            keepAlive = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Capture and server stop before the libraries are freed: g_lib points into them and their
    // threads call Callback, so freeing first would leave calls into unloaded code.
    g_lib.WFD_StopCapture();
    g_lib.QNWDP_StartOrStopRTSPServer(0, listen.c_str(), port);
    g_lib.WFD_LibraryDestroy();
    FreeLibrary(capture);
    FreeLibrary(protocol);
    // Running out of time in mid-play gives 1, as ended is still false.
    return played && ended ? 0 : 1;
}
