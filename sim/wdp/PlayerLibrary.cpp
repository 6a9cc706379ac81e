// StreamDll.dll: the sink's player. Connects to the source's RTSP server,
// answers the capability exchange as a Wi-Fi Display sink, sets the session
// up and plays it: receives the RTP stream, decodes it and shows it.
#include "platform/win32/Sockets.h"
#include "sdk/WdpLibs.h"
#include "sim/wdp/Exports.h"
#include "sim/wdp/LibraryObject.h"
#include "sim/wdp/Media.h"
#include "sim/wdp/Net.h"
#include "sim/world/Journal.h"
#include "sim/world/World.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace J = sim::Journal;

namespace {

// Carries the program's wishes from the exported functions to the one thread that runs the RTSP
// session. The setters fill a shared Settings under the Player's mutex, Play copies it and starts
// a Client on its own thread, and later calls queue a Cmd and wake that thread. The Client talks
// to the source, starts the media receiver once SETUP is answered, and reports back through the
// callback, the player state and the journal. Stop and Release queue a Stop and then join the
// thread.
enum class Cmd { Play, Pause, Standby, Idr, Stop };

// Play hands the session a copy of all this, so a setter called during a session takes effect with
// the next one. The callback is the exception: Raise reads it from the shared settings at each
// event.
struct Settings {
    bool created = false;
    std::vector<std::string> options;
    std::string url;
    std::vector<std::string> pathOptions;
    int port0 = SINK_RTP_PORT0;
    int port1 = 0;
    std::string bindIP = "0.0.0.0";
    int cachingMs = 300;
    int i2cPort = 0;
    bool preferredDisplayMode = false;
    // 0 offers generic input, 1 HID, 2 both; any other value, such as the initial -1, offers
    // neither.
    int uibcCategory = -1;
    std::string hidDevices;
    // A bit set: 1 offers the keyboard, 2 the mouse, so 3 offers both. It counts only when the
    // category includes generic input.
    int uibcGeneric = 0;
    int role = 1;
    ULONG cea = 0x1FFFF, vesa = 0x3FFFFFFF, hh = 0xFFF;
    int edid = 1, i2c = 1, standby = 1;
    PFN_STREAM_CALLBACK callback = nullptr;
};

// The mutex guards the settings, the command queue and the thread handle. The state is atomic so
// that it can be read and changed without the lock, also from the thread that starts the media.
struct Player {
    std::mutex mutex;
    Settings settings;
    std::atomic<int> state{PLAYER_NOTHING_SPECIAL};
    unsigned char watch = 0; // the engine sets it to 1 to give up an opening session
    std::thread thread;
    // Cuts short the session thread's wait for the source, so that a queued command is acted on at
    // once.
    wdp::Waker waker;
    std::deque<Cmd> commands;
};

wdp::LibraryObject<Player> g_player;

Player &P()
{
    return g_player.Get();
}

std::string N(long long v)
{
    return std::to_string(v);
}

// The callback pointer is copied under the lock and called after its release: the mutex is not
// recursive, so a callback that used a setter would otherwise block itself. Callers often pass the
// address of a local variable as data, so the program must copy what it needs before it returns.
void Raise(int code, void *data = nullptr, const std::string &what = {})
{
    PFN_STREAM_CALLBACK cb = nullptr;
    {
        std::lock_guard<std::mutex> lock(P().mutex);
        cb = P().settings.callback;
    }
    J::Write("StreamDll_Callback", J::Args({N(code), J::Text(what.c_str())}));
    if (cb)
        cb(code, 0, 0, data);
}

void SetState(int state)
{
    // The exchange returns the old state in the same step, so the journal gets a line only for a
    // real change, even when two threads set states.
    if (P().state.exchange(state) != state)
        J::Write("StreamDll_State", N(state));
}

// The flag is a plain byte because its address is handed to the program, which writes it directly;
// atomic_ref makes this side's read atomic. Any value but 0 counts as giving up.
bool GivenUp()
{
    return std::atomic_ref<unsigned char>(P().watch).load() != 0;
}

// Splits at commas, trims spaces, drops empty items and stops at 16 items: "Mouse, ,Keyboard"
// gives "Mouse" and "Keyboard".
std::vector<std::string> SplitList(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    // A start equal to the size is allowed: after a trailing comma, as in "a,", start is 2, substr
    // gives an empty item that is dropped, and the loop ends.
    while (start <= text.size() && out.size() < 16) {
        size_t end = text.find(',', start);
        std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!item.empty() && item.front() == ' ')
            item.erase(0, 1);
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (!item.empty())
            out.push_back(item);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// One session, from connecting to the final state. Its members belong to the session thread; only
// StartMedia runs on a second thread, which is joined before its results are used.
class Client {
public:
    explicit Client(Settings s) : m_settings(std::move(s))
    {
        const sim::WiFiDisplayConf conf = sim::World::Instance().WiFiDisplay();
        m_answerKeepAlive = conf.answerKeepAlive;
        m_journalFrames = conf.journalFrames;
        m_sourceTimeOutMs = conf.sourceTimeOutMs;
    }

    // Once the connection is accepted, every way out of the loop leads to the same clean-up, and
    // endState alone remembers why it ended. The returns before that have nothing but the socket
    // to let go.
    void Run()
    {
        SetState(PLAYER_OPENING);
        // Raised before anything can block, so that the program holds the address of the flag
        // while the session is still opening.
        Raise(SINK_DELIVER_WATCHVARIABLE, &P().watch);
        const auto url = wdp::ParseRtspUrl(m_settings.url);
        if (!url) {
            J::Write("StreamDll_Session", J::Text(("bad address " + m_settings.url).c_str()));
            return SetState(PLAYER_ERROR);
        }
        const int fd = wdp::ConnectTcp(url->host.c_str(), url->port, 3000);
        if (fd < 0) {
            J::Write("StreamDll_Session", J::Text(("cannot connect to " + m_settings.url).c_str()));
            return SetState(PLAYER_ERROR);
        }
        // Another account's server gets not a byte, nor is one read from it.
        if (const QnSocketOwner owner = QnTcpPeerOwner(fd, kQnServerTakesMs); !owner.Own()) {
            ::close(fd);
            Refuse(owner, 0);
            return SetState(PLAYER_ERROR);
        }
        m_conn = std::make_unique<wdp::RtspConnection>(fd);
        // The stream's expected sender is taken from the RTSP connection itself. OnResponse later
        // replaces only the port, with the one the source names in its SETUP answer.
        socklen_t len = sizeof m_source;
        ::getpeername(fd, reinterpret_cast<sockaddr *>(&m_source), &len);
        m_localAddress = wdp::LocalAddress(fd);
        m_uri = m_settings.url + "/wfd1.0/streamid=0";
        J::Write("StreamDll_Session", J::Text(("connected " + m_localAddress + " to " + m_settings.url).c_str()));
        int endState = PLAYER_ENDED;
        while (!m_end) {
            // The flag counts only while the state is PLAYER_OPENING; once StartMedia has moved it
            // on to buffering, the session is ended with Stop. Giving up this way sends no
            // TEARDOWN.
            if (GivenUp() && P().state.load() == PLAYER_OPENING) {
                endState = PLAYER_STOPPED;
                break;
            }
            wdp::RtspMessage msg;
            int status = 0;
            std::string reason;
            // The wait is bounded so that the checks below also run while the source is quiet.
            // Post's wake ends it early.
            switch (m_conn->Receive(msg, 200, &P().waker, status, reason)) {
            case wdp::RtspConnection::Read::Message:
                // Any whole message counts as a sign of life, an answer as much as a request, and
                // restarts the time SourceSilent measures.
                m_lastHeard = std::chrono::steady_clock::now();
                if (msg.request)
                    OnRequest(msg);
                else
                    OnResponse(msg);
                break;
            case wdp::RtspConnection::Read::Woken:
            case wdp::RtspConnection::Read::Timeout: break;
            case wdp::RtspConnection::Read::Closed: m_end = true; break;
            // The source is told the status and reason that Receive found, and the session ends:
            // after a malformed message it is not carried on.
            case wdp::RtspConnection::Read::Bad: {
                m_conn->SendResponse(msg, status, reason);
                Log("bad message from the source: " + N(status) + " " + reason);
                endState = PLAYER_ERROR;
                m_end = true;
                break;
            }
            }
            if (SourceSilent()) {
                // A source switched off or hung sends nothing more, not even
                // a teardown: the session (or its set-up) ends as if the
                // connection closed.
                Log(m_session.empty() ? "the source set nothing up within the session's time-out"
                                      : "the source said nothing within the session's time-out");
                m_end = true;
            }
            // Handlers cannot set endState themselves; Fail leaves m_error for this line to turn
            // into PLAYER_ERROR.
            if (m_error)
                endState = PLAYER_ERROR;
            // Runs last in the pass, so a Stop waiting in the queue wins over an error or a closed
            // connection found in the same pass, and the session ends as stopped.
            if (RunCommands())
                endState = PLAYER_STOPPED;
        }
        // StartMedia may still be inside m_receiver.Start, so it must finish before the receiver
        // is stopped and m_mediaStarted is read. Destroying a thread that is still joinable would
        // also terminate the process.
        if (m_mediaStart.joinable())
            m_mediaStart.join();
        // The receiver may be reading from m_rtpFd, so it stops before the socket is closed.
        m_receiver.Stop();
        if (m_rtpFd >= 0)
            ::close(m_rtpFd);
        if (m_mediaStarted) {
            const wdp::MediaObjects objects = wdp::ReceiverObjects();
            Log("player released, " + N(objects.made) + " media objects made, " + N(objects.live) + " left");
        }
        m_conn->Close();
        // Set last, when the media thread can no longer overwrite it with PLAYER_BUFFERING and the
        // sockets are released.
        SetState(endState);
    }

private:
    // What a request was for, kept under its CSeq until the answer comes, since an RTSP response
    // does not name the method it answers.
    enum class Pending { M2, Setup, Play, Pause, Teardown, Other };

    void Log(const std::string &what) { J::Write("StreamDll_Session", J::Text(what.c_str())); }

    // Said in the journal, and to the program when the peer is not the
    // user's (a server that never took the connection is one that does not
    // answer; a stray sender of the user's own is no one to tell of).
    static void Refuse(const QnSocketOwner &owner, unsigned long unsaid)
    {
        J::Write("StreamDll_Session", J::Text(QnRefusalText(owner, unsaid).c_str()));
        if (owner.kind == QnSocketOwner::Kind::Nobody || owner.kind == QnSocketOwner::Kind::Own)
            return;
        // The refusal lives on this stack frame, so the program may use it only during the
        // callback.
        WDP_PEER_REFUSAL refusal = wdp::Refusal(owner, unsaid);
        Raise(SINK_PEER_REFUSED, &refusal, owner.peer);
    }

    // The port the stream is to come to, named to the source in the
    // capabilities and in SETUP: the one the program set, or a free one when
    // another program holds that. Its socket is bound from then on, so that
    // nobody takes the port before the stream starts.
    int RtpPort()
    {
        // The second port is used only when the first is 0: ports 0 and 5004 ask for 5004.
        const int wanted = m_settings.port0 ? m_settings.port0 : m_settings.port1;
        // Binding is tried once. After a failure each later call returns the wanted port again, so
        // the capabilities and SETUP name the same port either way.
        if (m_rtpFd >= 0 || m_rtpTried)
            return m_rtpFd >= 0 ? m_rtpPort : wanted;
        m_rtpTried = true;
        std::string note;
        m_rtpFd = wdp::BindMediaSocket(m_localAddress, wanted, m_rtpPort, note);
        if (!note.empty())
            Log(note);
        return m_rtpFd >= 0 ? m_rtpPort : wanted;
    }

    // Once a session is set up, its source keeps it alive with a request
    // before its time-out; RTSP's own default is a minute. A source that
    // accepted the connection and then says nothing is given the same.
    bool SourceSilent() const
    {
        // A configured time-out replaces the rule. Otherwise the session's own, at least 60 s,
        // gets 10 s of grace: 30 s, or none known yet, gives 70000 ms, and 120 s gives 130000 ms.
        const auto patience = m_sourceTimeOutMs
                                  ? std::chrono::milliseconds(m_sourceTimeOutMs)
                                  : std::chrono::milliseconds(std::max(m_sessionTimeOutSeconds, 60u) * 1000 + 10000);
        return std::chrono::steady_clock::now() - m_lastHeard > patience;
    }

    // Only marks the end: Run finishes its pass, leaves the loop and cleans up. It returns void so
    // that handlers can write "return Fail(...)".
    void Fail(const std::string &what)
    {
        Log(what);
        m_error = true;
        m_end = true;
    }

    // The kind is stored after sending, which is early enough because answers are read on this
    // same thread. A failed send ends the session.
    void Send(Pending kind, std::string_view method, const std::vector<std::pair<std::string, std::string>> &h = {},
              std::string_view body = {})
    {
        const int cseq = m_conn->SendRequest(method, m_uri, h, body);
        if (cseq < 0)
            return Fail("send failed");
        m_pending[cseq] = kind;
    }

    std::vector<std::pair<std::string, std::string>> SessionHeader() const
    {
        if (m_session.empty())
            return {};
        return {{"Session", m_session}};
    }

    // True when the session was stopped.
    bool RunCommands()
    {
        for (;;) {
            Cmd c;
            {
                // The lock is held only to take one command, not while a request is sent, so the
                // exported functions do not wait for the network.
                std::lock_guard<std::mutex> lock(P().mutex);
                if (P().commands.empty())
                    return false;
                c = P().commands.front();
                P().commands.pop_front();
            }
            switch (c) {
            case Cmd::Play:
                // Before SETUP is answered there is no session to play, and the command is
                // dropped. Nothing is lost by that, because OnResponse sends the first PLAY
                // itself.
                if (!m_session.empty())
                    Send(Pending::Play, "PLAY", SessionHeader());
                break;
            case Cmd::Pause:
                if (!m_session.empty())
                    Send(Pending::Pause, "PAUSE", SessionHeader());
                break;
            case Cmd::Standby: Send(Pending::Other, "SET_PARAMETER", SessionHeader(), "wfd_standby\r\n"); break;
            case Cmd::Idr: Send(Pending::Other, "SET_PARAMETER", SessionHeader(), "wfd_idr_request\r\n"); break;
            // Commands queued after the Stop are left where they are; JoinClient clears them.
            case Cmd::Stop: Teardown(); return true;
            }
        }
    }

    void Teardown()
    {
        m_end = true;
        // Without a session the source has nothing to tear down, and closing the connection is
        // enough.
        if (m_session.empty())
            return;
        // Sent past Send and m_pending, because the answer is looked for right here and does not
        // reach OnResponse.
        const int cseq = m_conn->SendRequest("TEARDOWN", m_uri, SessionHeader());
        if (cseq < 0)
            return;
        // The answer is awaited briefly; the session ends either way.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (std::chrono::steady_clock::now() < until) {
            // Other messages that arrive meanwhile are read and dropped, requests included. A wait
            // that brings nothing is repeated until the second is over, unless the connection is
            // gone.
            wdp::RtspMessage msg;
            int status = 0;
            std::string reason;
            if (m_conn->Receive(msg, 100, nullptr, status, reason) != wdp::RtspConnection::Read::Message &&
                m_conn->Fd() < 0)
                return;
            if (!msg.request && msg.CSeq() == cseq)
                return;
        }
    }

    // Writes one line for each parameter asked for, in the order asked; a name it does not know is
    // answered with "none". An empty list gives an empty body, which is what a keep-alive gets.
    std::string Capabilities(const std::vector<std::pair<std::string, std::string>> &asked)
    {
        const Settings &s = m_settings;
        std::string body;
        for (const auto &[name, unused] : asked) {
            std::string value;
            if (name == "wfd_video_formats") {
                wdp::WfdVideoFormats f;
                f.preferredDisplayMode = s.preferredDisplayMode ? 1 : 0;
                f.profile = 0x03;
                f.level = 0x1F;
                f.cea = s.cea;
                f.vesa = s.vesa;
                f.hh = s.hh;
                value = wdp::FormatVideoFormats(f);
            } else if (name == "wfd_client_rtp_ports") {
                const auto port = static_cast<uint16_t>(RtpPort());
                // The bound port goes in the place the program used. With ports 0 and 5004 the
                // first stays 0 and the second is the bound port, 5004 or its replacement.
                value = wdp::FormatClientRtpPorts(s.port0 ? port : 0, s.port0 ? static_cast<uint16_t>(s.port1) : port);
            } else if (name == "wfd_uibc_capability") {
                std::optional<wdp::WfdUibcCapability> cap;
                // Outside 0 to 2 cap stays empty and no input category is offered. Category 2 sets
                // both flags, and then the keyboard and mouse bits and the device list each fill
                // their own part.
                if (s.uibcCategory >= 0 && s.uibcCategory <= 2) {
                    cap.emplace();
                    cap->generic = s.uibcCategory == 0 || s.uibcCategory == 2;
                    cap->hid = s.uibcCategory == 1 || s.uibcCategory == 2;
                    if (cap->generic) {
                        if (s.uibcGeneric & 1)
                            cap->genericCaps.push_back("Keyboard");
                        if (s.uibcGeneric & 2)
                            cap->genericCaps.push_back("Mouse");
                    }
                    if (cap->hid)
                        cap->hidCaps = SplitList(s.hidDevices);
                }
                value = wdp::FormatUibcCapability(cap);
            } else if (name == "wfd_I2C")
                value = s.i2c && s.i2cPort > 0 ? N(s.i2cPort) : "none";
            else if (name == "wfd_standby_resume_capability")
                value = s.standby ? "supported" : "none";
            else if (name == "wfd_display_edid")
                value = s.edid ? "0001 " + std::string(256, '0') : "none";
            else
                value = "none";
            body += name + ": " + value + "\r\n";
        }
        return body;
    }

    // Takes the source's side of the exchange: OPTIONS, the question for capabilities, then the
    // chosen parameters and triggers. Each request is answered before it is acted on, so the
    // source does not wait for the program's callback.
    void OnRequest(const wdp::RtspMessage &m)
    {
        if (m.method == "OPTIONS") {
            m_conn->SendResponse(m, 200, "OK", {{"Public", "org.wfa.wfd1.0, GET_PARAMETER, SET_PARAMETER"}});
            // The source's OPTIONS is followed by the sink's own, as the Wi-Fi Display exchange
            // requires (M1 and M2).
            Send(Pending::M2, "OPTIONS", {{"Require", "org.wfa.wfd1.0"}});
            return;
        }
        if (m.method == "GET_PARAMETER") {
            // A GET_PARAMETER that asks for nothing is the keep-alive probe; the configuration can
            // have it left unanswered.
            const auto asked = wdp::ParseParameters(m.body);
            if (asked.empty() && !m_answerKeepAlive)
                return Log("keep-alive probe left unanswered");
            m_conn->SendResponse(m, 200, "OK", SessionHeader(), Capabilities(asked));
            return;
        }
        if (m.method == "SET_PARAMETER") {
            // A trigger is handled alone: the branch returns, so other parameters in the same body
            // are not looked at.
            const auto params = wdp::ParseParameters(m.body);
            if (const auto trigger = wdp::FindParameter(params, "wfd_trigger_method")) {
                const bool known =
                    *trigger == "SETUP" || *trigger == "PLAY" || *trigger == "PAUSE" || *trigger == "TEARDOWN";
                // SETUP is the only trigger allowed without a session. Any other before it, or an
                // unknown one, gets 455 and ends the session as an error.
                if (!known || (*trigger != "SETUP" && m_session.empty())) {
                    m_conn->SendResponse(m, 455, "Method Not Valid in This State");
                    return Fail("trigger " + *trigger + " out of order");
                }
                m_conn->SendResponse(m, 200, "OK");
                // Only SETUP is carried out here. The other triggers are passed to the program,
                // and the session goes on as it was until the program answers with DoWork, Play,
                // Pause or Stop.
                if (*trigger == "SETUP")
                    Send(Pending::Setup, "SETUP", {{"Transport", "RTP/AVP/UDP;unicast;client_port=" + N(RtpPort())}});
                else if (*trigger == "PLAY")
                    Raise(SINK_ACCEPT_TRIGGER_PLAY);
                else if (*trigger == "PAUSE")
                    Raise(SINK_ACCEPT_TRIGGER_PAUSE);
                else
                    Raise(SINK_ACCEPT_TRIGGER_TEARDOWN);
                return;
            }
            m_conn->SendResponse(m, 200, "OK", SessionHeader());
            if (const auto v = wdp::FindParameter(params, "wfd_video_formats")) {
                if (const auto f = wdp::ParseVideoFormats(*v)) {
                    // Zeroed as a whole first, so fields not filled below hold 0 and not stack
                    // contents. The program may read it only during the callback.
                    WFD_VIDEO_LIST list;
                    std::memset(&list, 0, sizeof list);
                    list.ucProfile = f->profile;
                    list.ucLevel = f->level;
                    list.ulCEAMask = f->cea;
                    list.ulVESAMask = f->vesa;
                    list.ulHHMask = f->hh;
                    Raise(SINK_ACCEPT_VIDEO_NATIVE, nullptr, N(f->native));
                    Raise(SINK_ACCEPT_VIDEO_CODEC, &list);
                }
            }
            if (const auto v = wdp::FindParameter(params, "wfd_uibc_capability")) {
                if (const auto cap = wdp::ParseUibcCapability(*v)) {
                    int port = cap->port;
                    int generic = cap->generic ? 1 : 0;
                    Raise(SINK_ACCEPT_UIBC_PORT, &port);
                    Raise(SINK_ACCEPT_UIBC_TYPE, &generic);
                }
            }
            if (const auto v = wdp::FindParameter(params, "wfd_uibc_setting"))
                Raise(*v == "enable" ? SINK_ACCEPT_UIBC_ENABLE : SINK_ACCEPT_UIBC_DISABLE);
            // Standby shows as paused, but the session and its connection stay up and the loop
            // goes on.
            if (wdp::FindParameter(params, "wfd_standby"))
                SetState(PLAYER_PAUSED);
            return;
        }
        m_conn->SendResponse(m, 501, "Not Implemented");
        Fail("unknown method " + m.method);
    }

    // Finds the request by its CSeq and moves the session on: SETUP's answer starts the media and
    // asks for PLAY, and PLAY's answer makes the state playing.
    void OnResponse(const wdp::RtspMessage &m)
    {
        const auto it = m_pending.find(m.CSeq());
        if (it == m_pending.end())
            return Fail("a response to no request");
        const Pending kind = it->second;
        // Taken out at once, so a second answer with the same CSeq counts as a response to no
        // request and ends the session.
        m_pending.erase(it);
        if (m.status != 200) {
            // A refused PLAY, PAUSE or parameter leaves the session as it was. Without the OPTIONS
            // or SETUP it cannot go on, so a refusal of those ends it.
            if (kind == Pending::Other || kind == Pending::Pause || kind == Pending::Play)
                return Log("the source refused: " + N(m.status) + " " + m.reason);
            return Fail("the source answered " + N(m.status) + " " + m.reason);
        }
        switch (kind) {
        case Pending::Setup: {
            // The id is limited to 200 characters, since it goes back to the source in the Session
            // header of later requests.
            m_session = wdp::SessionId(m.Header("Session")).substr(0, 200);
            // The stream comes from the source's address, from this port.
            m_source.sin_port = htons(wdp::ServerPort(m.Header("Transport")));
            m_sessionTimeOutSeconds = wdp::SessionTimeout(m.Header("Session"));
            if (m_session.empty())
                return Fail("SETUP answered without a session");
            // The player starts while PLAY is asked for; the source sends
            // nothing before it answered.
            m_mediaStart = std::thread([this] { StartMedia(); });
            Send(Pending::Play, "PLAY", SessionHeader());
            break;
        }
        // The join comes before the state: StartMedia sets PLAYER_BUFFERING, which could otherwise
        // land after PLAYER_PLAYING and hide it.
        case Pending::Play:
            if (m_mediaStart.joinable())
                m_mediaStart.join();
            SetState(PLAYER_PLAYING);
            // The program hears of the accepted PLAY once per session; a PLAY after a pause
            // changes only the state. The pointer leads into m_session, so it is to be read and
            // not written.
            if (!m_reportedPlay) {
                m_reportedPlay = true;
                Raise(SINK_ACCEPT_M7_RESPONSE_OK, const_cast<char *>(m_session.c_str()), m_session);
            }
            break;
        case Pending::Pause: SetState(PLAYER_PAUSED); break;
        case Pending::Teardown: m_end = true; break;
        case Pending::M2:
        case Pending::Other: break;
        }
    }

    // Runs on m_mediaStart, beside the session thread. RtpPort only returns stored values here,
    // because it already did its binding when SETUP was sent.
    void StartMedia()
    {
        wdp::ReceiverConfig rc;
        rc.localAddress = m_localAddress;
        rc.port = RtpPort();
        // Only the endpoint the session set up reaches the stream's queue.
        if (m_rtpFd >= 0 && wdp::ConnectMediaSocket(m_rtpFd, m_source))
            rc.socketFd = m_rtpFd;
        rc.window = wdp::HaveDisplay();
        const bool all = m_journalFrames;
        // Captures a copy of the switch and not the Client, so the frame callback shares no state
        // with the session thread. Unless all frames are wanted, it writes frames up to 5 and then
        // 30, 60, 90 and so on.
        rc.onFrame = [all](const wdp::FrameInfo &f) {
            if (all || f.index <= 5 || f.index % 30 == 0) {
                // The colour at the picture's centre: what the screen showed there.
                char centre[8] = "-";
                // The mask keeps six digits, so "#", the digits and the terminator just fill the
                // eight bytes; a set top byte would make eight digits and cut off the last two.
                if (f.centre)
                    std::snprintf(centre, sizeof centre, "#%06X", static_cast<unsigned>(*f.centre & 0xFFFFFF));
                J::Write("StreamDll_Frame", J::Args({N(static_cast<long long>(f.index)), N(f.width) + "x" + N(f.height),
                                                     f.latencyUs ? N(*f.latencyUs) : "-", centre}));
            }
        };
        // What the stream's own parameter sets say, as GStreamer's parser reads them.
        rc.onStream = [](const wdp::StreamInfo &s) {
            J::Write("StreamDll_Stream",
                     J::Args({J::Text(s.profile.c_str()), J::Text(s.level.c_str()), N(s.width) + "x" + N(s.height)}));
        };
        sockaddr_in local{};
        ::inet_pton(AF_INET, m_localAddress.c_str(), &local.sin_addr);
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(rc.port));
        rc.onError = [](const std::string &what) { J::Write("StreamDll_Session", J::Text(what.c_str())); };
        rc.onWindow = [](unsigned long window, int width, int height) {
            J::Write("StreamDll_Window",
                     window ? J::Args({J::Code(static_cast<DWORD>(window)), N(width) + "x" + N(height)}) : "gone");
            Raise(SINK_PLAYER_WINDOW, &window);
        };
        // Shared, because mayTake is called for senders long after this function has returned; the
        // copy held by the lambda keeps the object alive.
        auto peers = std::make_shared<wdp::MediaPeers>(local, m_source, &Client::Refuse);
        rc.mayTake = [peers](const sockaddr_in &from) { return peers->Take(from); };
        std::string error;
        // Set before the start is tried, so that Run also journals the media object counts when
        // the start fails.
        m_mediaStarted = true;
        if (!m_receiver.Start(rc, error))
            Log("the player does not start: " + error);
        else
            SetState(PLAYER_BUFFERING);
    }

    Settings m_settings;
    bool m_answerKeepAlive = true;
    bool m_journalFrames = false;
    DWORD m_sourceTimeOutMs = 0;
    unsigned m_sessionTimeOutSeconds = 0;
    // Starts with the Client, so a source that accepts the connection and never speaks runs into
    // the same time-out.
    std::chrono::steady_clock::time_point m_lastHeard = std::chrono::steady_clock::now();
    std::unique_ptr<wdp::RtspConnection> m_conn;
    sockaddr_in m_source{}; // the source's address, and its RTP port once set up
    std::string m_localAddress;
    std::string m_uri;
    std::string m_session;
    std::map<int, Pending> m_pending;
    bool m_end = false;
    bool m_error = false;
    bool m_reportedPlay = false;
    wdp::MediaReceiver m_receiver;
    int m_rtpFd = -1; // the stream's socket, from the capabilities on
    int m_rtpPort = 0;
    bool m_rtpTried = false;
    bool m_mediaStarted = false; // written by m_mediaStart, read once it was joined
    std::thread m_mediaStart;
};

// Pushes first and wakes after, so the woken thread finds the command. With no session running the
// command stays queued until JoinClient, which Play calls before a new start, clears it.
void Post(Cmd c)
{
    {
        std::lock_guard<std::mutex> lock(P().mutex);
        P().commands.push_back(c);
    }
    P().waker.Wake();
}

// Only waits; the caller posts Stop first unless the session is already over. The handle is moved
// out under the lock and joined without it, because the session thread needs the mutex in Raise
// and RunCommands and would never finish. Left-over commands and wakes are then removed, so that
// they do not reach the next session.
void JoinClient()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(P().mutex);
        t = std::move(P().thread);
    }
    if (t.joinable())
        t.join();
    std::lock_guard<std::mutex> lock(P().mutex);
    P().commands.clear();
    P().waker.Drain();
}

// Common to the setters: journals the call, then changes the settings under the lock. The change
// runs with the mutex held, so it must not call anything that takes the mutex again, such as Raise
// or Post.
template <typename F>
int Set(const char *name, const std::string &args, F apply)
{
    J::Write(name, args);
    std::lock_guard<std::mutex> lock(P().mutex);
    apply(P().settings);
    return 0;
}

// Runs when the library is unloaded. The session thread uses the Player throughout, so it is
// stopped and joined before the Player is deleted.
__attribute__((destructor)) void UnloadLibrary()
{
    if (!g_player.Existing())
        return;
    Post(Cmd::Stop);
    JoinClient();
    g_player.Delete();
}

} // namespace

int Create(HWND, int, int, int, int, int, int iOptions, const char *const *ppszOptions)
{
    std::vector<std::string> options;
    std::string text;
    // A null array gives no options and at most 32 are read. A null entry becomes an empty string,
    // so the others keep their places.
    for (int i = 0; ppszOptions && i < iOptions && i < 32; ++i) {
        options.emplace_back(ppszOptions[i] ? ppszOptions[i] : "");
        text += (i ? ", " : "") + J::Text(options.back().c_str(), 256);
    }
    J::Write("Create", J::Args({N(iOptions), "{" + text + "}"}));
    sim::World::Instance();
    // GStreamer's plug-ins load now, not while a session waits for them.
    wdp::EnsureGstreamer();
    // Taken only now, so that loading the plug-ins does not hold up other calls.
    std::lock_guard<std::mutex> lock(P().mutex);

    P().settings.created = true;
    P().settings.options = std::move(options);
    return 0;
}

// Ends the session but clears only the created flag: the other settings are still there after the
// next Create, and until then Play returns -1.
int Release(void)
{
    J::Write("Release", "");
    Post(Cmd::Stop);
    JoinClient();
    std::lock_guard<std::mutex> lock(P().mutex);
    P().settings.created = false;
    return 0;
}

int SetPath(const char *pszURL, int iOptions, const char *const *ppszOptions)
{
    std::vector<std::string> options;
    std::string text;
    for (int i = 0; ppszOptions && i < iOptions && i < 32; ++i) {
        options.emplace_back(ppszOptions[i] ? ppszOptions[i] : "");
        text += (i ? ", " : "") + J::Text(options.back().c_str(), 256);
    }
    // The options can be captured by reference and moved, because Set applies the change before it
    // returns.
    return Set("SetPath", J::Args({J::Text(pszURL, 512), N(iOptions), "{" + text + "}"}), [&](Settings &s) {
        s.url = pszURL ? std::string(pszURL).substr(0, 512) : std::string();
        s.pathOptions = std::move(options);
    });
}

int Play(void)
{
    J::Write("Play", "");
    Settings settings;
    {
        std::lock_guard<std::mutex> lock(P().mutex);
        if (!P().settings.created)
            return -1;
        const int state = P().state.load();
        // While a session lives, Play means resume and only queues a command. A finished session
        // leaves its thread joinable too, which is why the state is asked as well.
        if (P().thread.joinable() && (state == PLAYER_OPENING || state == PLAYER_BUFFERING || state == PLAYER_PLAYING ||
                                      state == PLAYER_PAUSED)) {
            P().commands.push_back(Cmd::Play);
            P().waker.Wake();
            return 0;
        }
    }
    // Collects the thread of a session that ended by itself; assigning a new thread over a
    // joinable one would terminate the process. It takes the mutex itself, so the lock above must
    // be released first.
    JoinClient();
    std::lock_guard<std::mutex> lock(P().mutex);
    settings = P().settings;
    // Clears a give-up left from the session before, which would end the new one as soon as it
    // entered its loop.
    std::atomic_ref<unsigned char>(P().watch).store(0);
    // Set before the thread runs, so a second Play right after this one sees an opening session
    // and queues a command instead of starting another.
    P().state.store(PLAYER_OPENING);
    P().thread = std::thread([settings] { Client(settings).Run(); });
    return 0;
}

// Returns once the command is queued; the state becomes paused only when the source has accepted
// the PAUSE.
int Pause(void)
{
    J::Write("Pause", "");
    Post(Cmd::Pause);
    return 0;
}

// Blocks until the session thread has ended, which includes the wait of about a second for the
// TEARDOWN answer.
int Stop(void)
{
    J::Write("Stop", "");
    Post(Cmd::Stop);
    JoinClient();
    // A player that never ran keeps its first state; one that ended or failed by itself now shows
    // as stopped.
    if (P().state.load() != PLAYER_NOTHING_SPECIAL)
        SetState(PLAYER_STOPPED);
    return 0;
}

// The value is the Player's address used as a handle that says the player exists, not a window.
// The real window is reported with SINK_PLAYER_WINDOW.
HWND GetHwnd(void)
{
    std::lock_guard<std::mutex> lock(P().mutex);
    return P().settings.created ? reinterpret_cast<HWND>(&P()) : nullptr;
}

// Opening, buffering and paused all count as not playing.
BOOL IsPlaying(void)
{
    return P().state.load() == PLAYER_PLAYING ? TRUE : FALSE;
}

int GetPlayerState(void)
{
    return P().state.load();
}

int SetBindIP(const char *pszIP, int iCachingMs)
{
    return Set("SetBindIP", J::Args({J::Text(pszIP, 64), N(iCachingMs)}), [&](Settings &s) {
        s.bindIP = pszIP ? std::string(pszIP).substr(0, 63) : std::string();
        s.cachingMs = iCachingMs;
    });
}

// Works at once, also for a running session. With null, events are still journalled but not
// delivered.
int Set_UICallBack(PFN_STREAM_CALLBACK pfnCallback)
{
    return Set("Set_UICallBack", pfnCallback ? "callback" : "null", [&](Settings &s) { s.callback = pfnCallback; });
}

int Set_SupportPreferredDisplayMode(BOOL bSupport)
{
    return Set("Set_SupportPreferredDisplayMode", N(bSupport),
               [&](Settings &s) { s.preferredDisplayMode = bSupport != 0; });
}

// For the session commands 0 means queued, not that the source agreed; with no session running
// they have no effect. An unknown code gives -1.
int DoWork(int iCode)
{
    J::Write("DoWork", N(iCode));
    switch (iCode) {
    case SINK_WORK_STANDBY: Post(Cmd::Standby); return 0;
    case SINK_WORK_PLAY: Post(Cmd::Play); return 0;
    case SINK_WORK_IDR: Post(Cmd::Idr); return 0;
    case SINK_WORK_PAUSE: Post(Cmd::Pause); return 0;
    case SINK_WORK_UIBC_GENERIC_ON:
    case SINK_WORK_UIBC_GENERIC_OFF:
    case SINK_WORK_UIBC_HID_ON:
    case SINK_WORK_UIBC_HID_OFF: {
        // Test-bed switches of the input categories offered in the next exchange.
        std::lock_guard<std::mutex> lock(P().mutex);
        Settings &s = P().settings;
        const bool generic = iCode == SINK_WORK_UIBC_GENERIC_ON || iCode == SINK_WORK_UIBC_GENERIC_OFF;
        const bool on = iCode == SINK_WORK_UIBC_GENERIC_ON || iCode == SINK_WORK_UIBC_HID_ON;
        // The category is taken apart into two flags, so that switching one kind of input leaves
        // the other as it was.
        const bool hadGeneric = s.uibcCategory == 0 || s.uibcCategory == 2;
        const bool hadHid = s.uibcCategory == 1 || s.uibcCategory == 2;
        const bool g = generic ? on : hadGeneric;
        const bool h = generic ? hadHid : on;
        // From 0, switching HID on gives 2; switching generic off then gives 1, and HID off gives
        // -1.
        s.uibcCategory = g && h ? 2 : g ? 0 : h ? 1 : -1;
        return 0;
    }
    default: return -1;
    }
}

// The category is stored unchecked, because Capabilities and DoWork treat a value outside 0 to 2
// as no input. The device list stays one text here and is split when the source asks.
int Set_UIBCData(int iCategory, const char *pszHIDDevices, int iGeneric, int iReserved)
{
    return Set("Set_UIBCData", J::Args({N(iCategory), J::Text(pszHIDDevices, 256), N(iGeneric), N(iReserved)}),
               [&](Settings &s) {
                   s.uibcCategory = iCategory;
                   s.hidDevices = pszHIDDevices ? std::string(pszHIDDevices).substr(0, 256) : std::string();
                   s.uibcGeneric = iGeneric;
               });
}

// Only 1 to 65535 is kept. Anything else, such as 70000, becomes 0, and the capability is then
// answered with "none".
int Set_I2CPort(int iPort)
{
    return Set("Set_I2CPort", N(iPort), [&](Settings &s) { s.i2cPort = iPort > 0 && iPort < 65536 ? iPort : 0; });
}

int RedirectEvent(HWND)
{
    J::Write("RedirectEvent", "");
    return 0;
}

int Set_Role(int iRole)
{
    return Set("Set_Role", N(iRole), [&](Settings &s) { s.role = iRole; });
}

// A port out of range becomes 0, which stands for not set: RtpPort then turns to the second port.
int Set_RTPPort(int iPort0, int iPort1)
{
    return Set("Set_RTPPort", J::Args({N(iPort0), N(iPort1)}), [&](Settings &s) {
        s.port0 = iPort0 > 0 && iPort0 < 65536 ? iPort0 : 0;
        s.port1 = iPort1 > 0 && iPort1 < 65536 ? iPort1 : 0;
    });
}

int Set_IsDoCouple(BOOL bCouple)
{
    J::Write("Set_IsDoCouple", N(bCouple));
    return 0;
}

// The status is journalled but not kept; Get_CoupleStatus answers 0 whatever was set.
int Set_CoupleStatus(int iStatus)
{
    J::Write("Set_CoupleStatus", N(iStatus));
    return 0;
}

int Get_CoupleStatus(void)
{
    J::Write("Get_CoupleStatus", "");
    return 0;
}

int Set_Fullscreen(BOOL bFullscreen)
{
    J::Write("Set_Fullscreen", N(bFullscreen));
    return 0;
}

// The masks go unchanged into the video formats the next session offers.
int Set_SupportVideo(ULONG ulCEA, ULONG ulVESA, ULONG ulHH)
{
    return Set("Set_SupportVideo", J::Args({J::Code(ulCEA), J::Code(ulVESA), J::Code(ulHH)}), [&](Settings &s) {
        s.cea = ulCEA;
        s.vesa = ulVESA;
        s.hh = ulHH;
    });
}

// 0 makes the sink answer the question for its EDID with "none".
int Set_SupportEDID(int iSupport)
{
    return Set("Set_SupportEDID", N(iSupport), [&](Settings &s) { s.edid = iSupport; });
}

// Not enough alone: I2C is offered only when Set_I2CPort has given a valid port too.
int Set_SupportI2C(int iSupport)
{
    return Set("Set_SupportI2C", N(iSupport), [&](Settings &s) { s.i2c = iSupport; });
}

int Set_SupportStandby(int iSupport)
{
    return Set("Set_SupportStandby", N(iSupport), [&](Settings &s) { s.standby = iSupport; });
}

namespace {
// The list of functions is read with macros that skip the entries of the two other libraries, so
// only this library's own names remain. A function added to the list under STREAM_FN appears here
// by itself.
const char *const kOwnNames[] = {
#define QNWDP_FN  WDPSIM_SKIP
#define WFD_FN    WDPSIM_SKIP
#define STREAM_FN WDPSIM_NAME
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
};
} // namespace

const char *const *QnAbsentExports(void)
{
    return sim::AbsentExports(kOwnNames);
}
