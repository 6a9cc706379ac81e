/*
 * Runs the source side of a Wi-Fi Display session through two libraries loaded at run time, one
 * for the RTSP protocol and one for screen capture. The protocol library reports progress to
 * Callback on its own thread, which stores addresses, ports and formats in one mutex-guarded
 * shared state and posts messages to the window. The engine's methods then read that state to set
 * up the session, start or stop the capture and send requests to the sink. StartRTSPServer comes
 * first, StartCapture needs the sink's address and ports from the M7 response, and StopRTSPServer
 * ends capture, back channel and connection data together.
 */
#include "display/WDPSource.h"

#include "core/DebugLog.h"
#include "core/Settings.h"
#include "display/WDPI2C.h"
#include "display/WDPMemory.h"
#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/win32/DesktopShare.h"
#include "platform/win32/Display.h"
#include "platform/win32/Module.h"
#include "platform/win32/SocketOwner.h"
#include "platform/win32/Sockets.h"
#include "sdk/WdpFormats.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace {

// Engine state shared with the protocol library's call-back: one set for the
// process, written on the library's thread, read by the main thread and the
// back channel's threads.
struct SourceShared {
    // Guards every field below. It is not recursive, and Post, ClientIP and PriSinkIP lock it
    // themselves, so none of them may be called while it is held.
    std::mutex mutex;
    HWND postWindow = nullptr;
    char connectingClientIP[64] = {}; // g_szConnectingClientIP
    char priSinkIP[64] = {};          // m_szPriSinkIP
    char secSinkIP[64] = {};          // m_szSecSinkIP
    char expectedSinkIP[64] = {};     // the peer the window connects with; empty: any
    bool sinkPlayed = false;          // the session reached play with priSinkIP
    // 0 until the library reports a sink type, then 1 for type 1 and 2 for any other.
    int connectedDeviceType = 0;      // m_iConnectedDeviceType
    WDP_RTP_PORTS sinkRTPPort{};      // m_stSnRTPPort
    // Comes with the M3 response and is not cleared by ResetConnection.
    int sinkI2CPort = 0;
    WFD_VIDEO_FORMAT_INFO sinkVideoFormat{}; // m_stSinkVideoFormat
    WFD_VIDEO_FORMAT_INFO setVideoFormat{};  // m_stSetVideoFormat
};

SourceShared &Shared()
{
    static SourceShared *shared = new SourceShared; // the library's threads may outlive the engine
    return *shared;
}

// Cuts the text to 63 characters plus the terminator; null becomes an empty string, which the
// readers take as "no address".
void CopyText(char (&to)[64], const char *from)
{
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

// The handle is copied under the lock and used after it is released. With no window set, the
// message is dropped.
void Post(UINT msg, WPARAM wParam = 0)
{
    HWND wnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        wnd = Shared().postWindow;
    }
    if (wnd)
        PostMessageA(wnd, msg, wParam, 0);
}

std::string ClientIP()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().connectingClientIP;
}

std::string PriSinkIP()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().priSinkIP;
}

// Text that does not start with a number reads as 0, so the callers see such a setting as switched
// off or zero.
int SettingInt(const IniTextKey &key)
{
    return std::atoi(ReadINIStr(key).c_str());
}

// A rate of 0 on return means that no row was found. Width and height then keep the caller's
// values, which lets SetVideoResolutionAndFPS try one table after another.
template <size_t N>
void Judge(const std::array<WdpResolution, N> &table, ULONG mask, int &width, int &height, int &rate)
{
    rate = 0;
    if (const WdpResolution *row = WdpLowestRow(table, mask)) {
        width = row->width;
        height = row->height;
        rate = row->rate;
    }
}

// Finds the first row with this exact size and rate; rows of zero width are placeholders and never
// match. No match gives 0, the same value as a match in row 0, so the result alone does not tell
// the two apart.
template <size_t N>
int RowOf(const std::array<WdpResolution, N> &table, int width, int height, int rate)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i].width > 0 && table[i].width == width && table[i].height == height && table[i].rate == rate)
            return static_cast<int>(i);
    return 0;
}

// Fills each slot from the module, or with null when the module or the entry is missing. Callers
// therefore test a slot before they call through it, and one missing entry does not stop the
// others from being bound.
template <class Slots>
void Bind(HMODULE module, Slots &slots, std::initializer_list<std::pair<const char *, FARPROC *>> names)
{
    for (const auto &[name, slot] : names) {
        *slot = module ? GetProcAddress(module, name) : nullptr;
        if (!*slot)
            DebugLog(1, "[QnUI][WDP] entry point %s missing\n", name);
    }
    (void)slots;
}

} // namespace

// Pairs a slot's name as text with its address, so a field must be spelled exactly like the
// library's exported function.
#define SLOT(lib, name)                                                                                                \
    {                                                                                                                  \
#name, reinterpret_cast < FARPROC *>(&lib.name)                                                                \
    }

// A missing library is not fatal: the slots stay null and the methods that need them log and
// return. Binding has to come before QNWDP_Init, which is itself one of the slots. The call-back
// is static and gets no object, which is why its results go to the shared state.
WDPSource::WDPSource()
{
    m_hinstQnWDP = LoadLibraryA("QnWDPAPI.dll");
    if (!m_hinstQnWDP)
        DebugLog(1, "[QnUI][WDP] LoadLibrary(QnWDPAPI.dll) failed\n");
    Bind(m_hinstQnWDP, m_Protocol,
         {SLOT(m_Protocol, QNWDP_Init), SLOT(m_Protocol, QNWDP_StartOrStopRTSPServer),
          SLOT(m_Protocol, QNWDP_StartSessionSetup), SLOT(m_Protocol, QNWDP_TriggerMethod),
          SLOT(m_Protocol, QNWDP_GetSessionID), SLOT(m_Protocol, QNWDP_DoWork),
          SLOT(m_Protocol, QNWDP_GetRTSPURLPrefix), SLOT(m_Protocol, QNWDP_UIBC), SLOT(m_Protocol, QNWDP_IsDoCouple)});
    if (m_Protocol.QNWDP_Init)
        m_Protocol.QNWDP_Init(&WDPSource::Callback, 0);
    else
        DebugLog(1, "[QnUI][WDP] QNWDP_Init missing: no call-backs\n");
    DetectDisplayModes();
    ResetConnection();
}

WDPSource::~WDPSource()
{
    // The server and the back channel are stopped before the protocol library is unloaded, since a
    // thread still running in that library would lose its code.
    EndThreads();
    wdpnet::Close(m_SI2C_SO);
    if (m_hinstQnWDP)
        FreeLibrary(m_hinstQnWDP);
    {
        // The shared state outlives this object, so the last client, back-channel port and formats
        // are emptied for an engine made later.
        std::lock_guard<std::mutex> lock(Shared().mutex);
        Shared().connectingClientIP[0] = '\0';
        Shared().sinkI2CPort = 0;
        Shared().sinkVideoFormat = WFD_VIDEO_FORMAT_INFO{};
        Shared().setVideoFormat = WFD_VIDEO_FORMAT_INFO{};
    }
    // Has to run while the capture library is still loaded; the unload below resets this slot with
    // the others.
    if (m_Capture.WFD_LibraryDestroy)
        m_Capture.WFD_LibraryDestroy();
    UnloadScreenCaptureDll();
}

// The server flag falls only when the library confirms the stop, so a failed stop still counts as
// running. Unlike StopRTSPServer, this posts no message and leaves the connection data alone.
void WDPSource::EndThreads()
{
    m_bUIBCContinue = FALSE;
    StopUIBC();
    if (m_bRTSPServerStarted && m_Protocol.QNWDP_StartOrStopRTSPServer &&
        m_Protocol.QNWDP_StartOrStopRTSPServer(0, "0.0.0.0", QNWDP_RTSP_PORT) == QNWDP_OK)
        m_bRTSPServerStarted = FALSE;
    if (m_bCaptureStarted)
        StopCapture();
    QnEndDesktopShare();
}

// Builds the CEA and VESA masks offered to the sink from the display's modes that are wider than
// 640, have at least 32 bits per pixel and run at 60 Hz or more. Bit b stands for table row b.
// Only the size is compared, so one mode can set several bits: if rows 5 and 6 both have its size,
// the mask gains 0x60.
void WDPSource::DetectDisplayModes()
{
    std::memset(&m_VideoFormats, 0, sizeof m_VideoFormats);
    DEVMODEA mode{};
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        if (mode.dmPelsWidth <= 640 || mode.dmBitsPerPel < 32 || mode.dmDisplayFrequency < 60)
            continue;
        const int w = static_cast<int>(mode.dmPelsWidth), h = static_cast<int>(mode.dmPelsHeight);
        for (size_t b = 0; b < kWdpCEATable.size(); ++b)
            if (kWdpCEATable[b].width == w && kWdpCEATable[b].height == h)
                m_VideoFormats.ulCEASup |= 1u << b;
        for (size_t b = 0; b < kWdpVESATable.size(); ++b)
            if (kWdpVESATable[b].width == w && kWdpVESATable[b].height == h)
                m_VideoFormats.ulVESASup |= 1u << b;
    }
    // Row 0 is offered whatever the display reports, so the CEA mask is never empty, even when no
    // mode passes the filter.
    m_VideoFormats.ulCEASup |= 1;
    // Both are bit masks of the values SetVideoResolutionAndFPS decodes: 3 is 1|2 for the
    // profiles, and 31 is 1|2|4|8|16 for the levels.
    m_VideoFormats.ucProfile = 3;
    m_VideoFormats.ucLevel = 31;
    DebugLog(3, "[QnUI][WDP] formats: CEA 0x%08X VESA 0x%08X\n", m_VideoFormats.ulCEASup, m_VideoFormats.ulVESASup);
}

void WDPSource::SetPostWindow(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().postWindow = hWnd;
}

HWND WDPSource::PostWindow()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().postWindow;
}

// Runs on the protocol library's thread, so it copies what it needs out of `text` and `data`,
// posts a message and leaves the work to the window's thread. Each case lets go of the mutex
// before it calls Post, which takes it again. The data is read with memcpy because a bare void
// pointer promises no alignment.
void WDPSource::Callback(int code, const char *text, void *, void *data)
{
    SourceShared &s = Shared();
    auto missing = [code] { DebugLog(1, "[QnUI][WDP] call-back %d without data\n", code); };
    switch (code) {
    case QNWDP_CB_CLIENT_CONNECTED: {
        std::unique_lock<std::mutex> lock(s.mutex);
        // A connection from another address than the peer's is not the
        // session's: no set-up for it, and the peer's address stays.
        if (s.expectedSinkIP[0] && (!text || std::strncmp(text, s.expectedSinkIP, sizeof s.expectedSinkIP) != 0)) {
            lock.unlock();
            DebugLog(2, "[QnUI][WDP] %s connected, not the peer: no session for it\n", text ? text : "");
            break;
        }
        // Reached when no peer is expected or the address matches. The address is stored before
        // the message goes out, because StartSession reads it from here.
        CopyText(s.connectingClientIP, text);
    }
        Post(MSG_SOURCE_RECEIVE_WPDCONNECT);
        break;
    case QNWDP_CB_CLIENT_CLOSED: {
        // The connection of a sink that played: the sink went away (a
        // teardown comes first, and stops the server itself). One of the
        // session's sink that had not played yet: the window waits again.
        bool lost = false, left = false;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // sinkPlayed separates the two cases, so at most one of them holds. Clearing it on a
            // loss means that the same loss is not posted twice. A close from some other address
            // matches neither and is only logged.
            lost = s.sinkPlayed && text && std::strncmp(text, s.priSinkIP, sizeof s.priSinkIP) == 0;
            left = !s.sinkPlayed && text && s.connectingClientIP[0] &&
                   std::strncmp(text, s.connectingClientIP, sizeof s.connectingClientIP) == 0;
            if (lost)
                s.sinkPlayed = false;
        }
        DebugLog(3, "[QnUI][WDP] client closed%s\n",
                 lost   ? ": the sink went away"
                 : left ? ": the sink left before the session played"
                        : "");
        if (lost)
            Post(MSG_SOURCE_SINK_LOST);
        else if (left)
            Post(MSG_SOURCE_SINK_LEFT);
        break;
    }
    case QNWDP_CB_CLIENT_REFUSED: wdpnet::TellRefusal(PostWindow(), "RTSP server", data, text); break;
    case QNWDP_CB_M3_RESPONSE:
        if (data) {
            std::lock_guard<std::mutex> lock(s.mutex);
            std::memcpy(&s.sinkI2CPort, data, sizeof(int));
        } else
            missing();
        Post(MSG_SOURCE_CREATE_UIBC_THREAD);
        break;
    case QNWDP_CB_M7_RESPONSE:
        if (data) {
            WDP_RTP_PORTS ports;
            std::memcpy(&ports, data, sizeof ports);
            std::lock_guard<std::mutex> lock(s.mutex);
            // A zero port means that this response does not name it, and the value known before
            // stays. Ports {5000, 0} replace the first and keep the second.
            if (ports.iPort0)
                s.sinkRTPPort.iPort0 = ports.iPort0;
            if (ports.iPort1)
                s.sinkRTPPort.iPort1 = ports.iPort1;
        }
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // The library names the sink that plays.
            if (text && *text)
                CopyText(s.connectingClientIP, text);
            // The address and the ports are in place before the messages below are posted, because
            // StartCapture and SendKeepalive read them. sinkPlayed changes under the same lock as
            // the address, so a close is judged against a matching pair.
            CopyText(s.priSinkIP, s.connectingClientIP);
            s.sinkPlayed = true;
        }
        Post(MSG_SOURCE_SET_SESSIONID_TO_DRIVER);
        Post(MSG_SOURCE_PLAY_STREAM);
        Post(MSG_SOURCE_KEEPALIVE, 1);
        break;
    case QNWDP_CB_M9_RESPONSE: Post(MSG_SOURCE_STOP_STREAM); break;
    case QNWDP_CB_M10_RESPONSE: {
        int standby = 0;
        if (data)
            std::memcpy(&standby, data, sizeof standby);
        // A non-zero value means that the pause belongs to going into standby, and no pause
        // message is posted. Absent data counts as an ordinary pause.
        if (!standby)
            Post(MSG_SOURCE_PAUSE_STREAM);
        break;
    }
    case QNWDP_CB_STANDBY: Post(MSG_GOIN_STANDBY); break;
    case QNWDP_CB_IDR_REQUEST: Post(MSG_SOURCE_IDR); break;
    case QNWDP_CB_SINK_VIDEO_FORMAT:
    case QNWDP_CB_SET_VIDEO_FORMAT:
        if (data) {
            std::lock_guard<std::mutex> lock(s.mutex);
            std::memcpy(code == QNWDP_CB_SINK_VIDEO_FORMAT ? &s.sinkVideoFormat : &s.setVideoFormat, data,
                        sizeof(WFD_VIDEO_FORMAT_INFO));
        } else
            missing();
        break;
    case QNWDP_CB_SINK_TYPE:
        if (data) {
            int type = 0;
            std::memcpy(&type, data, sizeof type);
            std::lock_guard<std::mutex> lock(s.mutex);
            // Type 1 makes the connecting client the primary sink, any other type the secondary
            // one. GetSessionID picks between these two addresses.
            s.connectedDeviceType = type == 1 ? 1 : 2;
            CopyText(type == 1 ? s.priSinkIP : s.secSinkIP, s.connectingClientIP);
        } else
            missing();
        break;
    // These steps of the exchange change nothing the engine keeps and are only traced.
    case QNWDP_CB_M1_REQUEST:
    case QNWDP_CB_M1_RESPONSE:
    case QNWDP_CB_M2_REQUEST:
    case QNWDP_CB_M2_RESPONSE:
    case QNWDP_CB_M3_REQUEST:
    case QNWDP_CB_M4_REQUEST:
    case QNWDP_CB_M4_RESPONSE:
    case QNWDP_CB_M5_REQUEST:
    case QNWDP_CB_M5_RESPONSE:
    case QNWDP_CB_M6_REQUEST:
    case QNWDP_CB_M6_RESPONSE:
    case QNWDP_CB_M7_REQUEST:
    case QNWDP_CB_M9_REQUEST:
    case QNWDP_CB_M10_REQUEST:
    case QNWDP_CB_KEEPALIVE_SENT:
    case QNWDP_CB_KEEPALIVE_RECEIVED: DebugLog(3, "[QnUI][WDP] call-back %d\n", code); break;
    default: DebugLog(1, "[QnUI][WDP] unknown call-back %d\n", code); break;
    }
}

// Starts the server, then hands it the ports, formats, screen size and back-channel options. FALSE
// also comes back when the server was running already, so it does not prove that there is none.
// The capture library is loaded first, before any check, so a missing one is reported even if the
// server then fails.
BOOL WDPSource::StartRTSPServer()
{
    LoadWMTDll();
    if (m_bRTSPServerStarted) {
        DebugLog(2, "[QnUI][WDP] RTSP server already started\n");
        return FALSE;
    }
    if (!m_Protocol.QNWDP_StartOrStopRTSPServer) {
        DebugLog(1, "[QnUI][WDP] QNWDP_StartOrStopRTSPServer missing\n");
        return FALSE;
    }
    // Emptied on each attempt, so that the window does not show the holder of the port from an
    // earlier failure.
    m_strServerPortTaken.clear();
    const int result = m_Protocol.QNWDP_StartOrStopRTSPServer(1, "0.0.0.0", QNWDP_RTSP_PORT);
    if (result == QNWDP_ERROR_RTSP_SERVER_START_FAIL_PORT) {
        // Who holds it, said as every server of the session says it; the
        // window puts it in its box.
        sockaddr_in at{};
        if (QnBindAddress(nullptr, at, QNWDP_RTSP_PORT))
            m_strServerPortTaken = QnTakenPortText(SOCK_STREAM, at);
        // The null window makes this log and store the text without posting a message; the window
        // learns of the failure from the return value.
        if (!m_strServerPortTaken.empty())
            wdpnet::TellTakenPort(nullptr, "RTSP server", QNWDP_RTSP_PORT, m_strServerPortTaken);
        else
            DebugLog(1, "[QnUI][WDP] RTSP server: port %d is taken\n", QNWDP_RTSP_PORT);
        return FALSE;
    }
    if (result != QNWDP_OK) {
        DebugLog(1, "[QnUI][WDP] RTSP server does not start (%d)\n", result);
        m_bRTSPServerStarted = FALSE;
        return FALSE;
    }
    m_bRTSPServerStarted = TRUE;
    int port0 = WFD_SOURCE_RTP_PORT0, port1 = WFD_SOURCE_RTP_PORT1;
    SendQNWDP_DoWork(nullptr, WORK_SET_RTP_PORT0, &port0);
    SendQNWDP_DoWork(nullptr, WORK_SET_RTP_PORT1, &port1);
    SendQNWDP_DoWork(nullptr, WORK_SET_VIDEO_FORMATS, &m_VideoFormats);
    // The screen's size is the starting value. SetVideoResolutionAndFPS falls back on it when no
    // format was agreed, and otherwise replaces it with the agreed size.
    m_iCaptureWidth = GetSystemMetrics(SM_CXSCREEN);
    m_iCaptureHeight = GetSystemMetrics(SM_CYSCREEN);
    SendQNWDP_DoWork(nullptr, WORK_SET_SCREEN_WIDTH, &m_iCaptureWidth);
    SendQNWDP_DoWork(nullptr, WORK_SET_SCREEN_HEIGHT, &m_iCaptureHeight);
    SendQNWDP_DoWork(nullptr, WORK_SCREEN_SIZE_DONE, nullptr);
    int generic = SettingInt(IniKeys::SupportGeneric);
    SendQNWDP_DoWork(nullptr, WORK_SET_SUPPORT_GENERIC, &generic);
    if (SettingInt(IniKeys::SupportUIBC) == 1) {
        int port = kUIBCPort;
        SendQNWDP_DoWork(nullptr, WORK_SET_SUPPORT_UIBC, nullptr);
        SendQNWDP_DoWork(nullptr, WORK_SET_UIBC_PORT, &port);
        // StartCapture passes this on, so that the desktop is asked for keyboard and pointer only
        // when the back channel was offered.
        m_bUIBCOffered = TRUE;
    } else {
        SendQNWDP_DoWork(nullptr, WORK_SET_NOTSUPPORT_UIBC, nullptr);
        m_bUIBCOffered = FALSE;
    }
    // Closes the group of settings above. A new setting of that group belongs before this call.
    SendQNWDP_DoWork(nullptr, WORK_SETTINGS_DONE, nullptr);
    int keepalive = kKeepaliveSeconds;
    SendQNWDP_DoWork(nullptr, WORK_SET_KEEPALIVE_TIMEOUT, &keepalive);
    Post(MSG_SOURCE_START_SERVER);
    return TRUE;
}

// The result says only whether the server stopped. The session is ended either way, except when
// the server was not started: then the method returns at once and touches nothing. After a failed
// stop the started flag stays TRUE, so the call can be repeated.
BOOL WDPSource::StopRTSPServer()
{
    if (!m_bRTSPServerStarted) {
        DebugLog(2, "[QnUI][WDP] RTSP server not started\n");
        return FALSE;
    }
    BOOL stopped = FALSE;
    if (!m_Protocol.QNWDP_StartOrStopRTSPServer)
        DebugLog(1, "[QnUI][WDP] QNWDP_StartOrStopRTSPServer missing\n");
    else {
        const int result = m_Protocol.QNWDP_StartOrStopRTSPServer(0, "0.0.0.0", QNWDP_RTSP_PORT);
        if (result == QNWDP_OK) {
            m_bRTSPServerStarted = FALSE;
            stopped = TRUE;
            Post(MSG_SOURCE_STOP_SERVER);
        } else if (result == QNWDP_ERROR_RTSP_SERVER_STOP_TIMEOUT)
            DebugLog(1, "[QnUI][WDP] RTSP server stop timed out\n");
        else
            DebugLog(1, "[QnUI][WDP] RTSP server does not stop (%d)\n", result);
    }
    // The session is over whether or not the server stopped: so is its
    // back channel.
    m_bUIBCContinue = FALSE;
    StopUIBC();
    StopCapture();
    // The desktop's dialog, or its sharing, goes with the session.
    QnEndDesktopShare();
    // Comes after the capture and the back channel are stopped, since it closes the I2C socket and
    // empties the sink's address and ports.
    ResetConnection();
    return stopped;
}

// Forgets the sink but keeps the connecting client's address, the device type, the back-channel
// port and the formats. The expected peer is emptied too, which lets any client in again until
// SetExpectedSink is called.
void WDPSource::ResetConnection()
{
    wdpnet::Close(m_SI2C_SO);
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().sinkRTPPort = WDP_RTP_PORTS{};
    Shared().priSinkIP[0] = '\0';
    Shared().secSinkIP[0] = '\0';
    Shared().expectedSinkIP[0] = '\0';
    Shared().sinkPlayed = false;
}

// Has to be called after ResetConnection, which would erase it. An empty string accepts a client
// from any address.
void WDPSource::SetExpectedSink(const std::string &ip)
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    CopyText(Shared().expectedSinkIP, ip.c_str());
}

// Takes the address stored by the latest accepted connection, so a newer client replaces an older
// one that is not set up yet.
void WDPSource::StartSession()
{
    const std::string ip = ClientIP();
    if (m_Protocol.QNWDP_StartSessionSetup)
        m_Protocol.QNWDP_StartSessionSetup(ip.c_str());
    else
        DebugLog(1, "[QnUI][WDP] QNWDP_StartSessionSetup missing\n");
}

int WDPSource::GetSessionID(BOOL primary)
{
    char ip[64] = {};
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        // Copied so that the library is called without the lock. Callback takes the same lock, and
        // a call-back made during the call would otherwise wait for it.
        CopyText(ip, primary ? Shared().priSinkIP : Shared().secSinkIP);
    }
    return m_Protocol.QNWDP_GetSessionID ? m_Protocol.QNWDP_GetSessionID(ip) : 0;
}

namespace {

// Shared by the play, pause and teardown requests. With no client address there is nobody to
// address, so the request is dropped with a log line.
void Trigger(PFN_QNWDP_TriggerMethod trigger, int method)
{
    const std::string ip = ClientIP();
    if (ip.empty()) {
        DebugLog(2, "[QnUI][WDP] trigger %d: no sink connected\n", method);
        return;
    }
    if (trigger)
        trigger(ip.c_str(), method);
    else
        DebugLog(1, "[QnUI][WDP] QNWDP_TriggerMethod missing\n");
}

} // namespace

void WDPSource::TriggerPlay()
{
    Trigger(m_Protocol.QNWDP_TriggerMethod, QNWDP_TRIGGER_PLAY);
}

void WDPSource::TriggerPause()
{
    Trigger(m_Protocol.QNWDP_TriggerMethod, QNWDP_TRIGGER_PAUSE);
}

void WDPSource::TriggerTeardown()
{
    Trigger(m_Protocol.QNWDP_TriggerMethod, QNWDP_TRIGGER_TEARDOWN);
}

// Stops the capture before telling the library. Without the library's entry point nothing happens,
// and the capture goes on.
void WDPSource::GoInStandbyMode()
{
    if (!m_Protocol.QNWDP_DoWork) {
        DebugLog(1, "[QnUI][WDP] QNWDP_DoWork missing\n");
        return;
    }
    StopCapture();
    m_Protocol.QNWDP_DoWork(nullptr, WORK_GO_STANDBY, nullptr);
}

// The reverse order of GoInStandbyMode: the sink is told first, while the stream still runs. The
// capture stops even when the request could not be sent.
void WDPSource::SoStandby()
{
    if (m_Protocol.QNWDP_DoWork) {
        m_Protocol.QNWDP_DoWork(ClientIP().c_str(), WORK_SEND_STANDBY, nullptr);
        Post(MSG_SOURCE_STANDBY_SENT);
    } else
        DebugLog(1, "[QnUI][WDP] QNWDP_DoWork missing\n");
    StopCapture();
}

// Goes to the primary sink, whose address is set when the session plays, and not to whichever
// client connected last.
void WDPSource::SendKeepalive()
{
    SendQNWDP_DoWork(PriSinkIP().c_str(), WORK_KEEPALIVE, nullptr);
}

// Asks the encoder for a fresh key frame, from which a sink that lost data can decode again.
// Ignored while the server is stopped.
void WDPSource::SendIDR()
{
    if (!m_bRTSPServerStarted) {
        DebugLog(2, "[QnUI][WDP] IDR: server not started\n");
        return;
    }
    if (m_Capture.WFD_IDRRequest)
        m_Capture.WFD_IDRRequest();
}

void WDPSource::SoUIBCEnable()
{
    SendQNWDP_DoWork(ClientIP().c_str(), WORK_UIBC_ENABLE, nullptr);
    // The test bed enables the back channel of the running session itself.
    m_bUIBCOffered = TRUE;
    CreateReceiveUIBCDataThread();
}

// Clears the run flag without calling StopUIBC, which is left to the methods that end the session.
void WDPSource::SoUIBCDisable()
{
    SendQNWDP_DoWork(ClientIP().c_str(), WORK_UIBC_DISABLE, nullptr);
    m_bUIBCContinue = FALSE;
}

// The capture and the back channel are stopped here as well, because StopRTSPServer returns early
// when no server runs. The lock is taken only after those calls, since they take it themselves.
// Last goes the client's address, which ResetConnection keeps.
void WDPSource::SourceSetDefault()
{
    StopCapture();
    StopRTSPServer();
    m_bUIBCContinue = FALSE;
    StopUIBC();
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().connectingClientIP[0] = '\0';
}

// A null clientIP is used for settings of the server as a whole; requests to a sink carry its
// address.
void WDPSource::SendQNWDP_DoWork(const char *clientIP, int code, void *data)
{
    if (m_Protocol.QNWDP_DoWork)
        m_Protocol.QNWDP_DoWork(clientIP, code, data);
    else
        DebugLog(1, "[QnUI][WDP] QNWDP_DoWork(%d): entry point missing\n", code);
}

// ---------------------------------------------------------------------------
// Capture

void WDPSource::LoadWMTDll()
{
    // A failed load is remembered, so that the message box appears once and not at each server
    // start.
    if (m_hinstQnWMT || m_bCaptureLibraryMissing)
        return;
    m_hinstQnWMT = LoadLibraryA("NetDisplayLib.dll");
    if (!m_hinstQnWMT)
        m_hinstQnWMT = LoadLibraryA("WFDSource.dll");
    if (!m_hinstQnWMT) {
        m_bCaptureLibraryMissing = TRUE;
        DebugLog(1, "[QnUI][WDP] no capture library\n");
        ShowMessageBox("Load NetDisplayLib.dll!", 0);
        return;
    }
    Bind(m_hinstQnWMT, m_Capture,
         {SLOT(m_Capture, WFD_LibraryInit),
          SLOT(m_Capture, WFD_LibraryDestroy),
          SLOT(m_Capture, WFD_StopCapture),
          SLOT(m_Capture, WFD_StartMpegtsCapture),
          SLOT(m_Capture, WFD_SetFPS),
          SLOT(m_Capture, WFD_SetFrameRatio),
          SLOT(m_Capture, WFD_SetEncodeType),
          SLOT(m_Capture, WFD_SetCaptureResolution),
          SLOT(m_Capture, WFD_SetVideoCodecParameter),
          SLOT(m_Capture, WFD_SetLPCMByteSwap),
          SLOT(m_Capture, WFD_SetLPCMPrivateHDR),
          SLOT(m_Capture, WFD_SetCaptureExtend),
          SLOT(m_Capture, WFD_SetCaptureCursor),
          SLOT(m_Capture, WFD_SetSaveTsFile),
          SLOT(m_Capture, WFD_SetCodecAsyncDepth),
          SLOT(m_Capture, WFD_IDRRequest),
          SLOT(m_Capture, WFD_SetIPInfo),
          SLOT(m_Capture, WFD_SetBitRateRatio),
          SLOT(m_Capture, WFD_StartCapture),
          SLOT(m_Capture, WFD_GetVideoFrameData),
          SLOT(m_Capture, WFD_GetAudioFrameData),
          SLOT(m_Capture, WFD_GetCaptureType),
          SLOT(m_Capture, WFD_GetFPS),
          SLOT(m_Capture, WFD_SetWFDDefaultVideoCodec),
          SLOT(m_Capture, WFD_SetWFDDefaultAudioCodec),
          SLOT(m_Capture, WFD_IsHardwareEncode),
          SLOT(m_Capture, WFD_GetCaptureResolution)});
}

void WDPSource::UnloadScreenCaptureDll()
{
    if (m_hinstQnWMT) {
        FreeLibrary(m_hinstQnWMT);
        m_hinstQnWMT = nullptr;
    }
    // The pointers led into the unloaded library. Once null, they are caught by the tests made
    // before each call.
    m_Capture = Capture{};
}

// Passes the saved settings to the capture library, each guarded by its own test, so a missing
// entry costs just that setting. The resolution comes last and depends on what was agreed with the
// sink. When the main window is not found, WFD_LibraryInit is skipped and the settings are still
// made.
BOOL WDPSource::InitScreenCaptureLib(BOOL cursor)
{
    if (!m_Capture.WFD_LibraryInit) {
        DebugLog(1, "[QnUI][WDP] WFD_LibraryInit missing\n");
        return FALSE;
    }
    // The whole title is compared.
    if (HWND main = FindWindowA(nullptr, UIStr(STR_QUENOR_CONFIG_TITLE).c_str())) {
        if (m_Capture.WFD_LibraryInit(main) < 0) {
            DebugLog(1, "[QnUI][WDP] WFD_LibraryInit failed\n");
            return FALSE;
        }
    }
    if (m_Capture.WFD_SetEncodeType)
        m_Capture.WFD_SetEncodeType(SettingInt(IniKeys::H264EncodeType));
    if (m_Capture.WFD_SetLPCMByteSwap)
        m_Capture.WFD_SetLPCMByteSwap(0);
    if (m_Capture.WFD_SetFrameRatio)
        m_Capture.WFD_SetFrameRatio(SettingInt(IniKeys::H264FrameRatio));
    if (m_Capture.WFD_SetBitRateRatio)
        m_Capture.WFD_SetBitRateRatio(static_cast<float>(std::atof(ReadINIStr(IniKeys::H264Bitrate).c_str())));
    if (m_Capture.WFD_SetLPCMPrivateHDR)
        m_Capture.WFD_SetLPCMPrivateHDR(1);
    if (m_Capture.WFD_SetCaptureExtend)
        m_Capture.WFD_SetCaptureExtend(m_bCaptureExtend);
    if (m_Capture.WFD_SetCaptureCursor)
        m_Capture.WFD_SetCaptureCursor(cursor);
    if (m_Capture.WFD_SetCodecAsyncDepth)
        m_Capture.WFD_SetCodecAsyncDepth(1);
    SetVideoResolutionAndFPS();
    return TRUE;
}

// Turns the formats reported by the protocol library into encoder settings. Both are copied under
// one lock, so that a call-back cannot change them half-way. The result is stored in the capture
// fields, and the next call starts from it.
void WDPSource::SetVideoResolutionAndFPS()
{
    int width = m_iCaptureWidth, height = m_iCaptureHeight, rate = 0;
    int profileIdc = 0, levelIdc = 0;
    WFD_VIDEO_FORMAT_INFO sink{}, set{};
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        sink = Shared().sinkVideoFormat;
        set = Shared().setVideoFormat;
    }
    if (m_Capture.WFD_SetVideoCodecParameter) {
        // With a preferred display mode, the size and frame rate of the last choice stay and the
        // format masks are not looked at.
        if (sink.ucPreferredDisplayMode) {
            rate = m_iCaptureFrameRate;
            levelIdc = 40;
            profileIdc = 66;
        } else {
            // The set format names one profile bit, which becomes the H.264 profile_idc: 1 gives
            // 66 (Baseline) and 2 gives 100 (High). A value with both bits, 3, matches no case and
            // takes the default.
            switch (set.ucProfile) {
            case 1: profileIdc = 66; break;
            case 2: profileIdc = 100; break;
            default:
                DebugLog(2, "[QnUI][WDP] profile %u unknown\n", set.ucProfile);
                profileIdc = 66;
                break;
            }
            // One level bit becomes the H.264 level_idc, ten times the level: bit 4 gives 40,
            // which is level 4.0. Unknown values get the lowest level in the list, 31.
            switch (set.ucLevel) {
            case 1: levelIdc = 31; break;
            case 2: levelIdc = 32; break;
            case 4: levelIdc = 40; break;
            case 8: levelIdc = 41; break;
            case 16: levelIdc = 42; break;
            default:
                DebugLog(2, "[QnUI][WDP] level %u unknown\n", set.ucLevel);
                levelIdc = 31;
                break;
            }
            // Tries the CEA mask, then VESA, then HH; the first that yields a row wins. If CEA
            // finds nothing, rate stays 0 and VESA is asked; once that sets 60, say, HH is passed
            // over.
            JudgeCEAResolution(set.ulCEAMask, width, height, rate);
            if (rate == 0)
                JudgeVESAResolution(set.ulVESAMask, width, height, rate);
            if (rate == 0)
                JudgeHHResolution(set.ulHHMask, width, height, rate);
            if (rate == 0) {
                DebugLog(2, "[QnUI][WDP] no negotiated format: the screen at 30 Hz\n");
                rate = 30;
                width = m_iCaptureWidth;
                height = m_iCaptureHeight;
            }
        }
        m_Capture.WFD_SetVideoCodecParameter(profileIdc, levelIdc);
    }
    m_iCaptureWidth = width;
    m_iCaptureHeight = height;
    m_iCaptureFrameRate = rate;
    if (m_Capture.WFD_SetFPS)
        m_Capture.WFD_SetFPS(rate);
    SetCaptureResolution(width, height);
}

// m_picture changes only when the library accepts the size. After a refusal the former size stays
// in use for the sink's positions.
void WDPSource::SetCaptureResolution(int width, int height)
{
    if (!m_Capture.WFD_SetCaptureResolution) {
        DebugLog(1, "[QnUI][WDP] WFD_SetCaptureResolution missing\n");
        return;
    }
    // The sink's positions are the picture's pixels: the back channel maps
    // them from the picture's size.
    if (m_Capture.WFD_SetCaptureResolution(width, height) >= 0)
        m_picture = PictureSize{width, height};
}

// Streams to the primary sink. needInit runs the full set-up, which works out frame rate and
// resolution again from the agreed format. The test-mode methods pass FALSE so that the values
// they have just set are not overwritten.
void WDPSource::StartCapture(BOOL needInit, BOOL cursor)
{
    if (!m_bUseScreenCapture) {
        DebugLog(2, "[QnUI][WDP] screen capture off\n");
        return;
    }
    if (needInit)
        InitScreenCaptureLib(cursor);
    if (m_Capture.WFD_SetSaveTsFile)
        m_Capture.WFD_SetSaveTsFile(ReadINIStr(IniKeys::SaveTsFile) == "1" ? TRUE : FALSE);
    if (!m_Capture.WFD_StartMpegtsCapture) {
        DebugLog(1, "[QnUI][WDP] WFD_StartMpegtsCapture missing\n");
        return;
    }
    WDP_RTP_PORTS ports{};
    std::string ip;
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        ports = Shared().sinkRTPPort;
        ip = Shared().priSinkIP;
    }
    // Which ports the sink named decides the stream type: {5000, 0} gives WFD_STREAM_PORT0, and
    // two non-zero ports give WFD_STREAM_BOTH. With neither, a line is logged and the type stays
    // WFD_STREAM_NONE.
    int streamType = WFD_STREAM_NONE;
    if (ports.iPort0 && ports.iPort1)
        streamType = WFD_STREAM_BOTH;
    else if (ports.iPort0)
        streamType = WFD_STREAM_PORT0;
    else if (ports.iPort1)
        streamType = WFD_STREAM_PORT1;
    else
        DebugLog(1, "[QnUI][WDP] no sink RTP port\n");
    if (m_Capture.WFD_SetIPInfo) {
        // Each byte becomes one UTF-16 unit, which is right for an address, since its characters
        // are ASCII.
        std::u16string wide(ip.begin(), ip.end());
        if (wide.size() > 260)
            wide.resize(260);
        // One target is passed on even when both ports are set; the first port takes precedence.
        if (ports.iPort0)
            m_Capture.WFD_SetIPInfo(WFD_SOURCE_RTP_PORT0, ports.iPort0, wide.c_str());
        else
            m_Capture.WFD_SetIPInfo(WFD_SOURCE_RTP_PORT1, ports.iPort1, wide.c_str());
    }
    // Paired with AfterSessionMedia in StopCapture. The flag is raised before the start is tried,
    // so a start that fails is still balanced by the next StopCapture.
    wdpmem::BeforeSessionMedia();
    m_bCaptureStarted = TRUE;
    // On a Wayland desktop the capture asks the desktop for its screen (and
    // keyboard and pointer, where the back channel was offered): the window
    // hears what its user answered.
    QnWatchDesktopShare(PostWindow(), MSG_SOURCE_SCREEN_SHARE, m_bUIBCOffered.load());
    if (const int started = m_Capture.WFD_StartMpegtsCapture(streamType, 0, 0); started < 0)
        DebugLog(1, "[QnUI][WDP] the capture does not start (%d)\n", started);
}

void WDPSource::StopCapture()
{
    // Called on each stop, whether or not a capture was started here. The exchange below lets one
    // caller alone do the memory step, even when two threads stop at once.
    if (m_Capture.WFD_StopCapture)
        m_Capture.WFD_StopCapture();
    else
        DebugLog(3, "[QnUI][WDP] WFD_StopCapture missing\n");
    // The capture's buffers are freed with it.
    if (m_bCaptureStarted.exchange(FALSE))
        wdpmem::AfterSessionMedia();
}

void WDPSource::SetCaptureCursor(BOOL cursor)
{
    if (m_Capture.WFD_SetCaptureCursor)
        m_Capture.WFD_SetCaptureCursor(cursor);
    else
        DebugLog(1, "[QnUI][WDP] WFD_SetCaptureCursor missing\n");
}

// ---------------------------------------------------------------------------
// Formats

void WDPSource::JudgeCEAResolution(ULONG mask, int &width, int &height, int &rate)
{
    Judge(kWdpCEATable, mask, width, height, rate);
}

void WDPSource::JudgeVESAResolution(ULONG mask, int &width, int &height, int &rate)
{
    Judge(kWdpVESATable, mask, width, height, rate);
}

void WDPSource::JudgeHHResolution(ULONG mask, int &width, int &height, int &rate)
{
    Judge(kWdpHHTable, mask, width, height, rate);
}

int WDPSource::JudgeCEAResolationBit(int width, int height, int rate)
{
    return RowOf(kWdpCEATable, width, height, rate);
}

int WDPSource::JudgeVESAResolationBit(int width, int height, int rate)
{
    return RowOf(kWdpVESATable, width, height, rate);
}

int WDPSource::JudgeHHResolationBit(int width, int height, int rate)
{
    return RowOf(kWdpHHTable, width, height, rate);
}

// `native` picks the table: 0 CEA, 1 VESA, 2 HH, and any other value gives -1. A size that the
// chosen table lacks gives 0, as RowOf does.
int WDPSource::DecideVideoFormatBit(int width, int height, int rate, int native)
{
    switch (native) {
    case 0: return JudgeCEAResolationBit(width, height, rate);
    case 1: return JudgeVESAResolationBit(width, height, rate);
    case 2: return JudgeHHResolationBit(width, height, rate);
    default: return -1;
    }
}

// ---------------------------------------------------------------------------
// State for the window

std::string WDPSource::ConnectingClientIP() const
{
    return ClientIP();
}

std::string WDPSource::PrimarySinkIP() const
{
    return PriSinkIP();
}

int WDPSource::ConnectedDeviceType() const
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().connectedDeviceType;
}

WDP_RTP_PORTS WDPSource::SinkRTPPorts() const
{
    // The M7 response writes both ports under this lock, so the copy never mixes a new port with
    // one about to be replaced.
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().sinkRTPPort;
}

int WDPSource::SinkI2CPort() const
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().sinkI2CPort;
}

// ---------------------------------------------------------------------------
// Certification test mode

void WDPSource::SigmaFrameskip(int rate)
{
    // The rate changes while the capture is stopped, and the restart skips the set-up, which would
    // put the agreed rate back.
    StopCapture();
    if (m_Capture.WFD_SetFPS)
        m_Capture.WFD_SetFPS(rate);
    StartCapture(FALSE, FALSE);
}

void WDPSource::SigmaI2C(int value)
{
    SendQNWDP_DoWork(ClientIP().c_str(), WORK_SET_UIBC_CATEGORY, &value);
}

void WDPSource::SigmaAVFormatChange(BYTE index)
{
    int32_t s1 = 0, u1 = 0, s2 = 0, u2 = 0;
    GetTimeOfDay(s1, u1);
    m_iTimeBaseSeconds = s1;
    m_iTimeBaseMicroseconds = u1;
    GetTimeOfDay(s2, u2);
    // Microseconds between the two clock readings. From 10 s 999990 to 11 s 5 this is 1000000 -
    // 999985 = 15, so DTS becomes "0000000015" and PTS, 100 later, "0000000115".
    const int64_t dts = (int64_t{s2} - s1) * 1000000 + (int64_t{u2} - u1);
    WDP_TIMING timing{};
    std::snprintf(timing.DTS, sizeof timing.DTS, "%010u", static_cast<unsigned>(dts));
    std::snprintf(timing.PTS, sizeof timing.PTS, "%010u", static_cast<unsigned>(dts + 100));

    const WdpResolution *row = nullptr;
    int native = 0;
    // The index runs through the three tables with gaps between them: 2 to 18 are CEA rows 0 to
    // 16, 20 to 49 VESA rows 0 to 29, and 51 to 62 HH rows 0 to 11. Index 21 is VESA row 1; 19 and
    // 50 name nothing.
    if (index >= 2 && index <= 18) {
        row = &kWdpCEATable[index - 2];
        native = 0;
    } else if (index >= 20 && index <= 49) {
        row = &kWdpVESATable[index - 20];
        native = 1;
    } else if (index >= 51 && index <= 62) {
        row = &kWdpHHTable[index - 51];
        native = 2;
    }
    if (!row) {
        // An index that names no row changes nothing.
        DebugLog(1, "[QnUI][WDP] format change: index %u names no format\n", index);
        return;
    }
    m_iSigmaWidth = row->width;
    m_iSigmaHeight = row->height;
    m_iSigmaFrameRate = row->rate;
    m_iSigmaNative = native;
    // The row is searched for again by size and rate, so if the table holds equal rows, the lowest
    // of them is sent.
    timing.iBit = DecideVideoFormatBit(m_iSigmaWidth, m_iSigmaHeight, m_iSigmaFrameRate, m_iSigmaNative);
    timing.iNative = m_iSigmaNative;
    // The capture stops before rate and size change, and the sink is told of the new format before
    // the stream starts again. Restarting without the set-up keeps the values chosen here.
    StopCapture();
    if (m_Capture.WFD_SetFPS)
        m_Capture.WFD_SetFPS(m_iSigmaFrameRate);
    else
        DebugLog(1, "[QnUI][WDP] m_pfWFD_SetFPS= NULL Error\n");
    SetCaptureResolution(m_iSigmaWidth, m_iSigmaHeight);
    SendQNWDP_DoWork(PriSinkIP().c_str(), WORK_FORMAT_CHANGE, &timing);
    StartCapture(FALSE, FALSE);
}

// Gives wall-clock time that runs on the monotonic clock, so it does not jump when the system time
// is set. The first call fixes the distance between the two clocks and returns the wall time it
// read, cut to milliseconds; later calls add that distance to the monotonic clock.
int WDPSource::GetTimeOfDay(int32_t &seconds, int32_t &microseconds)
{
    // The performance counter here is the monotonic clock in nanoseconds.
    constexpr int64_t f = 1000000000;
    static std::once_flag once;
    static int64_t offset = 0;
    static int32_t firstSeconds = 0, firstMicros = 0;
    bool first = false;
    std::call_once(once, [&] {
        timespec now{}, counter{};
        clock_gettime(CLOCK_REALTIME, &now);
        clock_gettime(CLOCK_MONOTONIC, &counter);
        const int64_t ms = now.tv_nsec / 1000000;
        const int64_t perf = int64_t{counter.tv_sec} * f + counter.tv_nsec;
        // The wall time enters in whole milliseconds: at 100 s and 123456789 ns, ms is 123, so the
        // base is 100.123 s and the first call returns 100 and 123000.
        offset = int64_t{now.tv_sec} * f + ms * f / 1000 - perf;
        firstSeconds = static_cast<int32_t>(now.tv_sec);
        firstMicros = static_cast<int32_t>(ms * 1000);
        // `first` is local to the call, so it is true only in the call that ran this block. Other
        // threads wait in call_once until the offset is ready.
        first = true;
    });
    if (first) {
        seconds = firstSeconds;
        microseconds = firstMicros;
        return 0;
    }
    timespec counter{};
    clock_gettime(CLOCK_MONOTONIC, &counter);
    const int64_t t = int64_t{counter.tv_sec} * f + counter.tv_nsec + offset;
    seconds = static_cast<int32_t>(t / f);
    // The remainder is below 10^9, so the product stays below 10^15 and fits in 64 bits. For t =
    // 100123005000 the result is 100 s and 123005 microseconds.
    microseconds = static_cast<int32_t>((t % f) * 1000000 / f);
    return 0;
}

// Ends with either a connected socket, whose other end belongs to this user, or m_SI2C_SO at -1.
// The calling thread can wait 5 seconds for the connection and then up to kQnServerTakesMs for the
// server to take it.
void WDPSource::InitI2CSocket()
{
    if (m_SI2C_SO >= 0) {
        DebugLog(3, "[QnUI][WDP] I2C socket closed for a new one\n");
        wdpnet::Close(m_SI2C_SO);
    }
    m_SI2C_SO = wdpnet::BoundSocket();
    if (m_SI2C_SO < 0) {
        DebugLog(1, "[QnUI][WDP] Create Socket Fail\n");
        return;
    }
    const int port = SinkI2CPort();
    if (port <= 0) {
        // A socket kept unconnected would fail every later request too.
        DebugLog(2, "[QnUI][WDP] sink I2C port %d\n", port);
        wdpnet::Close(m_SI2C_SO);
        return;
    }
    if (!wdpnet::ConnectBound(m_SI2C_SO, PriSinkIP().c_str(), static_cast<USHORT>(port), 5000)) {
        DebugLog(1, "[QnUI][WDP] I2C connect failed (%d)\n", errno);
        wdpnet::Close(m_SI2C_SO);
    } else if (!wdpnet::OwnPeer(m_SI2C_SO, "I2C", PostWindow(), kQnServerTakesMs)) {
        wdpnet::Close(m_SI2C_SO);
    } else {
        DebugLog(3, "[QnUI][WDP] I2C connected to port %d\n", port);
    }
}

// Connects on first use and keeps the socket for later requests. If connecting fails, the
// descriptor is -1, SendAll returns -1 for it, and the request fails below without a separate
// test.
BOOL WDPSource::SendI2CRequest(const std::vector<BYTE> &request)
{
    if (m_SI2C_SO < 0)
        InitI2CSocket();
    else
        DebugLog(3, "[QnUI][WDP] I2C socket used again\n");
    std::string hex;
    for (BYTE b : request) {
        // Two hex digits, a space and the terminator: 0x0A becomes "0A ".
        char t[4];
        std::snprintf(t, sizeof t, "%02X ", b);
        hex += t;
    }
    DebugLog(3, "[QnUI][WDP] I2C request %s\n", hex.c_str());
    const long sent = wdpnet::SendAll(m_SI2C_SO, request);
    if (sent != static_cast<long>(request.size())) {
        DebugLog(1, "[QnUI][WDP] I2C send failed (%ld)\n", sent);
        return FALSE;
    }
    return TRUE;
}

// TRUE means that the whole request was handed to the socket. No answer is read here.
BOOL WDPSource::SendReadRequest(BYTE address, BYTE count)
{
    return SendI2CRequest(i2c::BuildReadRequest(address, count));
}

BOOL WDPSource::SendWriteRequest(BYTE address)
{
    return SendI2CRequest(i2c::BuildWriteRequest(address));
}
