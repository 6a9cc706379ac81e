/*
 * Loads the player library, runs one player session against a source, and keeps two side
 * connections: the input channel to the source and a thread that answers the source's I2C
 * requests. ConnectRTSPServer configures and starts the player, then starts the I2C thread; Stop
 * ends both. The player reports through a static call-back, which has no object, so what it learns
 * goes into the process-wide SinkShared under its mutex, and the window hears of it by posted
 * messages. The input channel can open only after the call-back has stored a port. Player
 * functions are reached through pointers that may be null, so they are tested before use.
 */
#include "display/WDPSink.h"

#include "core/DebugLog.h"
#include "core/Settings.h"
#include "display/UIBCPacket.h"
#include "display/WDPI2C.h"
#include "display/WDPMemory.h"
#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/win32/Debug.h"
#include "platform/win32/Module.h"
#include "platform/win32/Paths.h"
#include "platform/win32/SocketOwner.h"
#include "sdk/WdpFormats.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Engine state shared with the player's call-back: one set for the process.
struct SinkShared {
    // Guards the fields below, which player threads write and the engine's methods read. It is not
    // recursive, so a function that locks it itself, such as Post or PostWindow, must be called
    // with the lock released.
    std::mutex mutex;
    HWND postWindow = nullptr;
    std::string sessionID;
    // Stays 0 until the player reports a port; ConnectUIBC refuses anything below 1.
    int uibcPort = 0;                 // m_UIBCPort
    int generic = 0;                  // m_bGeneric
    WFD_VIDEO_LIST videoList{};       // g_stVideo_List
    // A ulWidth of 0 means no preferred mode was given, and JudgeSourceResolution then falls back
    // to videoList.
    WFD_PREFERRED_DISPLAY_MODE pdm{}; // g_stPreferredDisplayModeData
    // Points at a byte handed over by the player. Stop writes through it, and the destructor
    // clears it before the library is unloaded.
    unsigned char *watch = nullptr;   // m_fWatchVariableForSyncInterface
    std::string lastIP;               // the address of the last connect
    unsigned long playerWindow = 0;   // the player's X11 window, 0 while none
};

SinkShared &Shared()
{
    static SinkShared *shared = new SinkShared; // the player's threads may outlive the engine
    return *shared;
}

// Copies the window handle under the lock and posts after releasing it. PostMessageA does not wait
// for the window, so a player thread is not held up by the handler. With no window set the message
// is dropped.
void Post(UINT msg)
{
    HWND wnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        wnd = Shared().postWindow;
    }
    if (wnd)
        PostMessageA(wnd, msg, 0, 0);
}

// The waits are cut into steps of kPollMs so that a stop is noticed between them: 1000 / 200 gives
// 5 sleeps before a request, 5000 / 200 gives 25 polls for one to arrive.
constexpr int kI2CWaitMs = 1000;
constexpr int kI2CRequestWaitMs = 5000;
constexpr int kPollMs = 200;
// Connections the I2C responder takes from its listening socket in one round.
constexpr size_t kMaxAccepts = 256;

} // namespace

WDPSink::WDPSink()
{
    // LoadFunction runs only if the library loaded. A failure is logged and the object still
    // exists; its unbound entry points stay null, which is why later calls test them.
    if (!LoadStreamLibrary("StreamDll.dll") || !LoadFunction())
        DebugLog(1, "[QnUI][WDP] LoadStreamLibrary fail(StreamDll.dll) !\n");
    // Shared() outlives an engine, so format data left by an earlier one is cleared before this
    // one can judge a resolution from it.
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().videoList = WFD_VIDEO_LIST{};
    Shared().pdm = WFD_PREFERRED_DISPLAY_MODE{};
}

WDPSink::~WDPSink()
{
    // The order matters: the threads end first, then the watch pointer is dropped, and the library
    // is freed last, because the player's code must still be loaded while Stop runs.
    EndThreads();
    wdpnet::Close(m_SUIBC);
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        Shared().watch = nullptr;
    }
    if (m_hStream)
        FreeLibrary(m_hStream);
}

BOOL WDPSink::LoadStreamLibrary(const char *name)
{
    // Only the executable's folder is looked at, never a search path.
    const std::string path = QnExeDir() + name;
    // A trace line: here the debugger's output is the terminal, which the
    // silent log level keeps quiet.
    DebugLog(3, "[QnUI][WDP] %s\n", path.c_str());
    m_hStream = LoadLibraryA(path.c_str());
    return m_hStream ? TRUE : FALSE;
}

BOOL WDPSink::LoadFunction()
{
    // The included list is expanded with only STREAM_FN producing text, so each player function
    // becomes a pair of its exported name and the address of the matching m_Player member. An
    // entry added to that list is bound here without further code.
    const std::pair<const char *, FARPROC *> slots[] = {
#define QNWDP_FN(ret, name, params)
#define WFD_FN(ret, name, params)
#define STREAM_FN(ret, name, params) {#name, reinterpret_cast<FARPROC *>(&m_Player.name)},
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
    };
    for (const auto &[name, slot] : slots) {
        *slot = GetProcAddress(m_hStream, name);
        // The first missing name ends the binding: pointers before it stay set, later ones stay
        // null, and m_bPlayerBound stays FALSE.
        if (!*slot) {
            DebugLog(1, "[QnUI][WDP] StreamDll.dll lacks %s\n", name);
            return FALSE;
        }
    }
    m_bPlayerBound = TRUE;
    return TRUE;
}

void WDPSink::SetPostWindow(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().postWindow = hWnd;
}

HWND WDPSink::PostWindow()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().postWindow;
}

namespace {

// Only tests the pointer and logs the name when it is null; the caller makes the actual call if
// this returns true. A missing entry point thus skips one step and does not abort the session.
template <class F>
bool Call(F *fn, const char *name)
{
    if (!fn)
        DebugLog(1, "[QnUI][WDP] player entry point %s missing\n", name);
    return fn != nullptr;
}

} // namespace

int WDPSink::ConnectRTSPServer(const char *ip, int port, int role)
{
    if (role == 0) {
        DebugLog(2, "[QnUI][WDP] ConnectRTSPServer: this device is a source\n");
        return -1;
    }
    if (port <= 0) {
        DebugLog(2, "[QnUI][WDP] ConnectRTSPServer: no port\n");
        return -1;
    }
    // A player that is opening, playing or paused is left alone. Returning here keeps lastIP and
    // the running I2C thread tied to the session in progress.
    if (m_Player.GetPlayerState) {
        const int state = m_Player.GetPlayerState();
        if (state == PLAYER_OPENING)
            return -1;
        if (state == PLAYER_PLAYING || state == PLAYER_PAUSED)
            return 0;
    } else
        DebugLog(1, "[QnUI][WDP] GetPlayerState missing\n");

    char url[128];
    std::snprintf(url, sizeof url, "rtsp://%s:%d", ip ? ip : "", port);
    {
        // Must be stored before the I2C thread starts, since that thread copies it as the one
        // address it accepts. It is also the back channel's address when the window's peer text is
        // empty.
        std::lock_guard<std::mutex> lock(Shared().mutex);
        Shared().lastIP = ip ? ip : "";
    }
    const std::string caching = ReadINIStr(IniKeys::SnRTSPCaching);
    // The player is created only while it has no window, so later sessions reuse it. The call-back
    // is registered in the same step and is not set again for a reused player.
    if (m_Player.Create && m_Player.GetHwnd && !m_Player.GetHwnd()) {
        std::vector<const char *> options{"-I", "dumy", "--plugin-path=./plugins", "--no-video-title-show"};
        if (ReadINIStr(IniKeys::VLCDebug) == "1") {
            options.push_back("--extraintf=logger");
            options.push_back("--verbose=5");
        }
        DebugLog(3, "[QnUI][WDP] VLCWindows=%s\n", ReadINIStr(IniKeys::VLCWindows).c_str());
        m_Player.Create(nullptr, 0, 0, 0, 0, 0, static_cast<int>(options.size()), options.data());
        if (Call(m_Player.Set_UICallBack, "Set_UICallBack"))
            m_Player.Set_UICallBack(&WDPSink::UISinkCallBack);
    }
    // Role 1 keeps only port0 and role 2 only port1; another non-zero role keeps both. A port of 0
    // marks the stream as unused, and port1 also decides whether the slave input is added below.
    int port0 = SINK_RTP_PORT0, port1 = SINK_RTP_PORT1;
    if (role == 1)
        port1 = 0;
    else if (role == 2)
        port0 = 0;
    if (Call(m_Player.Set_RTPPort, "Set_RTPPort"))
        m_Player.Set_RTPPort(port0, port1);

    // These buffers must live until SetPath returns because pathOptions holds pointers into them.
    // snprintf cuts a long caching value: ":rtsp-caching=" takes 14 characters, leaving 16 for the
    // value. The slave option needs at most 21 + 5 digits and fits.
    char rtp[31], rtsp[31], slave[31];
    std::snprintf(rtp, sizeof rtp, ":rtp-caching=%s", caching.c_str());
    std::snprintf(rtsp, sizeof rtsp, ":rtsp-caching=%s", caching.c_str());
    std::vector<const char *> pathOptions{rtp, rtsp};
    if (port1 > 0) {
        std::snprintf(slave, sizeof slave, ":input-slave=rtp://@:%d", port1);
        pathOptions.push_back(slave);
    }
    if (Call(m_Player.SetPath, "SetPath"))
        m_Player.SetPath(url, static_cast<int>(pathOptions.size()), pathOptions.data());
    if (Call(m_Player.SetBindIP, "SetBindIP"))
        m_Player.SetBindIP("0.0.0.0", std::atoi(caching.c_str()));
    // Set before the I2C thread is started at the end of this method, so the player and the
    // responder work with the same port number.
    m_iI2CPort = i2c::kSinkI2CPort;
    if (Call(m_Player.Set_I2CPort, "Set_I2CPort"))
        m_Player.Set_I2CPort(m_iI2CPort);
    if (Call(m_Player.Set_SupportPreferredDisplayMode, "Set_SupportPreferredDisplayMode"))
        m_Player.Set_SupportPreferredDisplayMode(m_bSupportPreferredDisplayMode);
    // Type 2 passes both the device string and the value 3; types 0 and 1 each pass only one of
    // them.
    UseUIBCType(2);
    // atoi turns an empty or non-numeric setting into 0, here and for the two settings after it.
    if (Call(m_Player.Set_SupportEDID, "Set_SupportEDID"))
        m_Player.Set_SupportEDID(std::atoi(ReadINIStr(IniKeys::SupportEDID).c_str()));
    if (Call(m_Player.Set_SupportI2C, "Set_SupportI2C"))
        m_Player.Set_SupportI2C(std::atoi(ReadINIStr(IniKeys::SupportI2C).c_str()));
    if (Call(m_Player.Set_SupportStandby, "Set_SupportStandby"))
        m_Player.Set_SupportStandby(std::atoi(ReadINIStr(IniKeys::SupportStandby).c_str()));
    if (Call(m_Player.Set_SupportVideo, "Set_SupportVideo"))
        m_Player.Set_SupportVideo(0x1FFFF, 0x3FFFFFFF, 4095);
    if (Call(m_Player.Set_Role, "Set_Role"))
        m_Player.Set_Role(role);
    if (Call(m_Player.Play, "Play")) {
        // BeforeSessionMedia comes before Play, and the flag is raised before Play too, so that
        // Stop runs the matching AfterSessionMedia even if Play reports a failure. Play's result
        // is only logged.
        wdpmem::BeforeSessionMedia();
        m_bPlayerStarted = TRUE;
        DebugLog(3, "[QnUI][WDP] Play = %d\n", m_Player.Play());
    }
    CreateReceiveI2CDataThread();
    return 1;
}

void WDPSink::UseUIBCType(int type)
{
    if (!Call(m_Player.Set_UIBCData, "Set_UIBCData"))
        return;
    switch (type) {
    case -1: m_Player.Set_UIBCData(-1, nullptr, 0, -1); break;
    case 0: m_Player.Set_UIBCData(0, nullptr, 3, -1); break;
    case 1: m_Player.Set_UIBCData(1, "Keyboard/USB, Mouse/USB", 0, -1); break;
    case 2: m_Player.Set_UIBCData(2, "Keyboard/USB, Mouse/USB", 3, -1); break;
    default: DebugLog(2, "[QnUI][WDP] UIBC type %d unknown\n", type); break;
    }
}

// The responder is joined first, then the player is stopped. Exchanging m_bPlayerStarted to FALSE
// makes AfterSessionMedia run once for each start, however often Stop is called.
void WDPSink::Stop()
{
    TerminateI2CThread();
    if (Call(m_Player.Stop, "Stop"))
        m_Player.Stop();
    // The player's buffers are freed once it stopped.
    if (m_bPlayerStarted.exchange(FALSE))
        wdpmem::AfterSessionMedia();
    // The lock keeps the call-back from replacing the watch pointer, and the destructor from
    // clearing it, between the test and the store.
    std::lock_guard<std::mutex> lock(Shared().mutex);
    // Only for a player that still reports opening after Stop: 1 is stored in its watch byte. The
    // store is atomic because the byte belongs to the player, whose threads may read it meanwhile.
    if (m_Player.GetPlayerState && m_Player.GetPlayerState() == PLAYER_OPENING && Shared().watch)
        std::atomic_ref<unsigned char>(*Shared().watch).store(1);
}

// Unlike Stop, this leaves m_bPlayerStarted and the session's media memory untouched. Stop is
// called only if every entry point was bound, so a partly bound library is not driven.
void WDPSink::EndThreads()
{
    TerminateI2CThread();
    if (m_bPlayerBound && m_Player.Stop)
        m_Player.Stop();
}

void WDPSink::SnDoWork(int code)
{
    if (Call(m_Player.DoWork, "DoWork"))
        m_Player.DoWork(code);
}

void WDPSink::RTSPPlay()
{
    SnDoWork(SINK_WORK_PLAY);
}

void WDPSink::RTSPPause()
{
    SnDoWork(SINK_WORK_PAUSE);
}

void WDPSink::RTSPIDRRequest()
{
    SnDoWork(SINK_WORK_IDR);
}

void WDPSink::SnStandby()
{
    SnDoWork(SINK_WORK_STANDBY);
}

// Besides stopping, this forgets the back-channel port, so ConnectUIBC fails until the player
// reports a new one. The session id, the formats and the last address are kept.
void WDPSink::SinkSetDefault()
{
    Stop();
    {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        Shared().uibcPort = 0;
    }
    CloseUIBCSocket();
    TerminateI2CThread();
}

std::string WDPSink::GetPlayerStateText()
{
    if (!m_Player.GetPlayerState)
        return "GetPlayerState=NULL";
    // The position in this array is the player's state number, so the order must follow the
    // player's numbering; 0 to 7 have names.
    static const char *const names[] = {"NothingSpecial", "Opening", "Buffering", "Playing",
                                        "Paused",         "Stopped", "Ended",     "Error"};
    const int state = m_Player.GetPlayerState();
    return state >= 0 && state < 8 ? names[state] : "UnKnow";
}

BOOL WDPSink::IsPlayingOrPaused()
{
    const int state = m_Player.GetPlayerState ? m_Player.GetPlayerState() : PLAYER_NOTHING_SPECIAL;
    return state == PLAYER_PLAYING || state == PLAYER_PAUSED;
}

// Not the opposite of IsPlayingOrPaused: while the player is opening or buffering, both return
// FALSE.
BOOL WDPSink::IsPlayerDown()
{
    if (!m_Player.GetPlayerState)
        return FALSE;
    const int state = m_Player.GetPlayerState();
    return state == PLAYER_NOTHING_SPECIAL || state == PLAYER_STOPPED || state == PLAYER_ENDED || state == PLAYER_ERROR;
}

// Static because the player takes a plain function pointer; it therefore reaches state only
// through Shared(). The data pointer's meaning depends on the code, and its content is copied out,
// except for the watch variable, where the pointer itself is kept.
void WDPSink::UISinkCallBack(int code, int, int, void *data)
{
    SinkShared &s = Shared();
    auto missing = [code] { DebugLog(1, "[QnUI][WDP] player call-back %d without data\n", code); };
    switch (code) {
    case SINK_ACCEPT_TRIGGER_PAUSE: Post(MSG_SINK_SEND_PAUSE); break;
    case SINK_ACCEPT_TRIGGER_PLAY: Post(MSG_SINK_SEND_PLAY); break;
    case SINK_ACCEPT_TRIGGER_TEARDOWN: Post(MSG_SINK_SEND_TEARDOWN); break;
    case SINK_ACCEPT_M7_RESPONSE_OK: {
        const char *text = static_cast<const char *>(data);
        // strnlen returns 64 when no terminator lies within the first 64 bytes, so an id of 63
        // characters is kept and one of 64 is dropped, leaving the previous id in place.
        const size_t length = text ? strnlen(text, 64) : 0;
        if (text && length < 64) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.sessionID.assign(text, length);
        } else
            DebugLog(1, "[QnUI][WDP] session id missing or too long: not kept\n");
        // Posted after the id is stored and the lock released, so the window's handler can read
        // the new id through SessionID. Both messages go out even when the id was not kept.
        Post(MSG_SINK_SET_SESSIONID_TO_DRIVER);
        Post(MSG_SINK_RECEIVE_M7_OK);
        break;
    }
    case SINK_ACCEPT_UIBC_PORT:
    case SINK_ACCEPT_UIBC_TYPE:
        if (data) {
            int v = 0;
            // Copied bytewise, so the player's pointer need not be aligned for an int. One branch
            // serves both codes; the code picks the field.
            std::memcpy(&v, data, sizeof v);
            std::lock_guard<std::mutex> lock(s.mutex);
            (code == SINK_ACCEPT_UIBC_PORT ? s.uibcPort : s.generic) = v;
        } else
            missing();
        break;
    case SINK_ACCEPT_VIDEO_NATIVE: DebugLog(3, "[QnUI][WDP] video native\n"); break;
    case SINK_ACCEPT_VIDEO_CODEC:
        if (data) {
            std::lock_guard<std::mutex> lock(s.mutex);
            std::memcpy(&s.videoList, data, sizeof s.videoList);
        } else
            missing();
        break;
    case SINK_ACCEPT_UIBC_ENABLE: Post(MSG_SINK_ENABLE_UIBC); break;
    case SINK_ACCEPT_UIBC_DISABLE: Post(MSG_SINK_DISABLE_UIBC); break;
    case SINK_ACCEPT_PREFERRED_DISPLAY_MODE:
        if (data) {
            std::lock_guard<std::mutex> lock(s.mutex);
            std::memcpy(&s.pdm, data, sizeof s.pdm);
        } else
            missing();
        break;
    case SINK_SEC_SN_COUPLED:
    case SINK_SEC_SN_COUPLEDTEARDOWN: DebugLog(3, "[QnUI][WDP] coupling call-back %d\n", code); break;
    case SINK_DELIVER_WATCHVARIABLE:
        if (data) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.watch = static_cast<unsigned char *>(data);
        } else
            missing();
        break;
    case SINK_PEER_REFUSED:
        if (data)
            wdpnet::TellRefusal(PostWindow(), "player", data, nullptr);
        else
            missing();
        break;
    case SINK_PLAYER_WINDOW:
        if (data) {
            unsigned long window = 0;
            std::memcpy(&window, data, sizeof window);
            {
                // This inner scope ends the lock before Post, which takes the same mutex; posting
                // inside it would deadlock.
                std::lock_guard<std::mutex> lock(s.mutex);
                s.playerWindow = window;
            }
            Post(MSG_SINK_PLAYER_WINDOW);
        } else
            missing();
        break;
    case SINK_CLOSE_SOCKETNUM:
        // The player may not close sockets of this program by number.
        DebugLog(2, "[QnUI][WDP] request to close sockets by number ignored\n");
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Back channel

void WDPSink::GetSourceResolution(int &width, int &height) const
{
    width = m_iSourceWidth;
    height = m_iSourceHeight;
}

// A preferred display mode wins over the video list. Otherwise the first non-zero mask in the
// order CEA, VESA, HH picks the table: with CEA 0 and VESA 4, the VESA table is searched and HH is
// not looked at. If nothing matches, the previous width and height stay.
void WDPSink::JudgeSourceResolution()
{
    WFD_PREFERRED_DISPLAY_MODE pdm{};
    WFD_VIDEO_LIST list{};
    {
        // Both records are copied under one lock, so the choice below works on a steady pair while
        // the call-back may store new ones.
        std::lock_guard<std::mutex> lock(Shared().mutex);
        pdm = Shared().pdm;
        list = Shared().videoList;
    }
    if (pdm.ulWidth) {
        m_iSourceWidth = static_cast<int>(pdm.ulWidth);
        m_iSourceHeight = static_cast<int>(pdm.ulHeight);
        return;
    }
    const WdpResolution *row = nullptr;
    if (list.ulCEAMask)
        row = WdpLowestRow(kWdpCEATable, list.ulCEAMask);
    else if (list.ulVESAMask)
        row = WdpLowestRow(kWdpVESATable, list.ulVESAMask);
    else if (list.ulHHMask)
        row = WdpLowestRow(kWdpHHTable, list.ulHHMask);
    if (row) {
        m_iSourceWidth = row->width;
        m_iSourceHeight = row->height;
    }
}

// The resolution is worked out afresh before each connection, and an existing channel is closed so
// that its socket is not lost when ConnectUIBC overwrites m_SUIBC. Returns the socket, or 0 on
// failure.
int WDPSink::SnUIBC()
{
    JudgeSourceResolution();
    CloseUIBCSocket();
    return ConnectUIBC();
}

int WDPSink::ConnectUIBC()
{
    const int port = UIBCPort();
    if (port < 1) {
        DebugLog(2, "[QnUI][WDP] the source gave no back-channel port\n");
        return 0;
    }
    // The window's peer address is preferred; the address of the last player start serves when
    // that text is unset or empty.
    std::string ip;
    if (m_pPeerIP)
        ip = *m_pPeerIP;
    if (ip.empty()) {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        ip = Shared().lastIP;
    }
    m_SUIBC = wdpnet::Connect(ip.c_str(), static_cast<USHORT>(port), 5000);
    // Failure is negative in m_SUIBC but 0 in the return value, so callers compare the result with
    // 0 and the member with less than 0.
    if (m_SUIBC < 0) {
        DebugLog(1, "[QnUI][WDP] back channel to %s:%d failed\n", ip.c_str(), port);
        return 0;
    }
    // Not an input goes to another account's server.
    if (!wdpnet::OwnPeer(m_SUIBC, "UIBC", PostWindow(), kQnServerTakesMs)) {
        CloseUIBCSocket();
        return 0;
    }
    return m_SUIBC;
}

void WDPSink::CloseUIBCSocket()
{
    wdpnet::Close(m_SUIBC);
}

// TRUE says that the channel was open when the input was handed on; a later send failure shows
// only in the log and in the closed channel.
BOOL WDPSink::SendMouseMoveUIBC(int type, int x, int y, int iData1, int iData2)
{
    if (m_SUIBC < 0) {
        DebugLog(2, "[QnUI][WDP] back channel closed: input %d not sent\n", type);
        return FALSE;
    }
    SendUIBCData(type, x, y, iData1, iData2);
    return TRUE;
}

void WDPSink::SendUIBCData(int type, int x, int y, int iData1, int iData2)
{
    // The category the source announced selects the packet format. An empty packet means there is
    // nothing to send, and is dropped before the connection is touched.
    const std::vector<BYTE> packet = uibc::BuildUIBCPacket(GenericCategory() != 0, type, x, y, iData1, iData2);
    if (packet.empty())
        return;
    // The source closes the connection idle longest when newer ones come:
    // a back channel it closed is opened again for this input.
    if (wdpnet::PeerHasClosed(m_SUIBC)) {
        DebugLog(2, "[QnUI][WDP] the source closed the back channel: connecting again\n");
        CloseUIBCSocket();
        if (ConnectUIBC() == 0)
            return;
    }
    // A short send would leave the source in the middle of a packet, so anything but the full size
    // closes the channel and later inputs do not follow a fragment.
    if (wdpnet::SendAll(m_SUIBC, packet) != static_cast<long>(packet.size())) {
        DebugLog(1, "[QnUI][WDP] back channel send failed: closed\n");
        CloseUIBCSocket();
    }
}

int WDPSink::GenericCategory() const
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().generic;
}

unsigned long WDPSink::PlayerWindow() const
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().playerWindow;
}

std::string WDPSink::SessionID() const
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().sessionID;
}

int WDPSink::UIBCPort() const
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().uibcPort;
}

// ---------------------------------------------------------------------------
// I2C responder

BOOL WDPSink::CreateReceiveI2CDataThread()
{
    // One responder holds the port; a new start replaces a running one.
    if (m_bI2CRunning) {
        DebugLog(2, "[QnUI][WDP][I2C] responder runs: started again\n");
        TerminateI2CThread();
    }
    // A responder that ended by itself has cleared m_bI2CRunning but is still joinable. It must be
    // joined, because assigning to a joinable std::thread terminates the program.
    if (m_i2cThread.joinable())
        m_i2cThread.join();
    m_bI2CStop = FALSE;
    try {
        // Raised before the thread exists: set afterwards, it could overwrite the FALSE of a
        // thread that failed to listen and had already ended.
        m_bI2CRunning = TRUE;
        m_i2cThread = std::thread(&WDPSink::ReceiveI2CDataThread, this);
    } catch (const std::system_error &) {
        m_bI2CRunning = FALSE;
        DebugLog(1, "[QnUI][WDP][I2C] responder thread does not start\n");
        return FALSE;
    }
    return TRUE;
}

// The flag is set before the lock is taken, so a connection published after this shutdown is still
// caught by the thread's own test of the flag. The shutdown wakes a recv in progress, and the join
// means no responder runs on return.
void WDPSink::TerminateI2CThread()
{
    m_bI2CStop = TRUE;
    {
        std::lock_guard<std::mutex> lock(m_i2cMutex);
        if (m_SI2Cclient >= 0)
            ::shutdown(m_SI2Cclient, SHUT_RDWR);
    }
    if (m_i2cThread.joinable())
        m_i2cThread.join();
}

void WDPSink::ReceiveI2CDataThread()
{
    const int wanted = m_iI2CPort;
    const USHORT port = static_cast<USHORT>(wanted ? wanted : i2c::kSinkI2CPort);
    std::string taken;
    int listenFd = wdpnet::Listen(port, wdpnet::kListenBacklog, &taken);
    // A non-empty taken text says who holds the port and is passed to the window; other failures
    // are logged with errno.
    if (listenFd < 0) {
        if (!taken.empty())
            wdpnet::TellTakenPort(PostWindow(), "I2C", port, taken);
        else
            DebugLog(1, "[QnUI][WDP][I2C] listen failed (%d)\n", errno);
        m_bI2CRunning = FALSE;
        return;
    }
    // Only the source the player was started for may take the one
    // connection; anyone else is closed and the responder waits on. Every
    // connection waiting is taken in each round, so that a flood of them
    // cannot keep the source's own out, and their refusals are said once a
    // peer and interval.
    std::string source;
    {
        // Copied once, so this responder stays with its own session's source even if a later
        // connect changes lastIP. If the address is empty, no connection is accepted.
        std::lock_guard<std::mutex> lock(Shared().mutex);
        source = Shared().lastIP;
    }
    QnRefusals refusals;
    int client = -1;
    while (!m_bI2CStop && client < 0) {
        // A wait without a connection returns to the loop test, so a stop is noticed after about
        // one poll step of 200 ms.
        if (wdpnet::WaitReadable(listenFd, kPollMs) != 1)
            continue;
        wdpnet::AcceptWaiting(listenFd, kMaxAccepts, [&](int fd) {
            const std::string peer = wdpnet::PeerAddress(fd);
            unsigned long unsaid = 0;
            // Once a client is chosen, the rest of the same round is closed too. The ownership
            // check comes first, then the peer's address is compared with the source's.
            if (client >= 0 || !wdpnet::OwnPeer(fd, "I2C", PostWindow(), 0, &refusals)) {
                wdpnet::Close(fd);
            } else if (source.empty() || peer != source) {
                if (refusals.Say("stranger " + peer, unsaid))
                    DebugLog(1, "[QnUI][WDP][I2C] %s is not the session's source: closed%s\n", peer.c_str(),
                             QnUnsaidText(unsaid).c_str());
                wdpnet::Close(fd);
            } else {
                client = fd;
            }
        });
    }
    // Listening ends as soon as the client is chosen or a stop came. When that one connection ends
    // the thread ends too, and a new one needs CreateReceiveI2CDataThread.
    wdpnet::Close(listenFd);
    {
        // Published under the mutex so that TerminateI2CThread can shut the socket down while this
        // thread is blocked on it.
        std::lock_guard<std::mutex> lock(m_i2cMutex);
        m_SI2Cclient = client;
    }
    for (;;) {
        // A wait of its own before each request, cut short by a stop.
        bool stop = false;
        // The stop flag is read before each sleep. If accepting ended through a stop, client is
        // still -1 and the loop leaves without sleeping.
        for (int waited = 0; waited < kI2CWaitMs && !(stop = m_bI2CStop); waited += kPollMs)
            ::usleep(kPollMs * 1000);
        if (stop || client < 0 || ReceiveI2CRequest(client) == 0)
            break;
    }
    {
        // Withdrawn before the close, so TerminateI2CThread cannot shut down a descriptor number
        // that the system has since given to another socket.
        std::lock_guard<std::mutex> lock(m_i2cMutex);
        m_SI2Cclient = -1;
    }
    wdpnet::Close(client);
    m_bI2CRunning = FALSE;
}

// Handles one request and returns its kind; 0 ends the connection. That covers a stop, 5000 ms
// without data, a receive error, a peer that closed, and a request that AnswerI2CRequest gives
// kind 0.
int WDPSink::ReceiveI2CRequest(int client)
{
    int ready = 0;
    for (int waited = 0; waited < kI2CRequestWaitMs && ready == 0 && !m_bI2CStop; waited += kPollMs)
        ready = wdpnet::WaitReadable(client, kPollMs);
    if (ready != 1)
        return 0;
    BYTE request[i2c::kMaxRequest];
    const ssize_t n = ::recv(client, request, sizeof request, 0);
    if (n <= 0)
        return 0;
    std::vector<BYTE> answer;
    const int kind = i2c::AnswerI2CRequest(std::span<const BYTE>(request, static_cast<size_t>(n)), answer);
    // A non-zero kind with an empty answer sends nothing and keeps the connection open for the
    // next request.
    if (kind != 0 && !answer.empty() && wdpnet::SendAll(client, answer) < 0)
        DebugLog(1, "[QnUI][WDP][I2C] answer not sent\n");
    return kind;
}
