// QnWDPAPI.dll: the source's RTSP server on TCP 7236 and the Wi-Fi Display
// capability exchange with each sink that connects, reported through the
// program's call-back.
#include "platform/win32/Sockets.h"
#include "sdk/WdpLibs.h"
#include "sim/wdp/Exports.h"
#include "sim/wdp/LibraryObject.h"
#include "sim/wdp/Negotiate.h"
#include "sim/wdp/Net.h"
#include "sim/world/Journal.h"
#include "sim/world/MediaPorts.h"
#include "sim/world/World.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace J = sim::Journal;
using Clock = std::chrono::steady_clock;

namespace {

// A request whose bytes stop short of its end is dropped after this.
constexpr auto kRequestTime = std::chrono::seconds(3);
// A connection the program does not set a session up on is closed after this.
constexpr auto kSetupWait = std::chrono::seconds(30);
// Connections whose capability exchange has not finished, served side by
// side: one that says nothing cannot keep the sink out. A newer one takes
// the place of the oldest beyond this.
constexpr size_t kMaxInSetUp = 4;
// However late a keep-alive goes out, the sink has this long to answer it
// (or the session's time-out, when that is shorter).
constexpr auto kKeepAliveAnswerTime = std::chrono::seconds(5);
// A send to a sink that does not read gives up after this.
constexpr int kSendTimeoutMs = 2000;
// Commands waiting for the server thread; more are refused.
constexpr size_t kMaxCommands = 256;

// The requests that the program's calls hand to the server thread; SessionRun::Execute turns each
// into an RTSP message.
enum class Cmd { Setup, Trigger, KeepAlive, UibcSetting, Standby, FormatChange, UibcCategory };

struct Command {
    Cmd kind;
    // Its meaning follows kind: for Trigger 0, 1, 2 stand for PAUSE, PLAY, TEARDOWN; for
    // UibcSetting non-zero enables; for UibcCategory it is a bit mask.
    int arg = 0;
    WDP_TIMING timing{};
    // Holding the serial and not just the address keeps a command queued for an ended session away
    // from the next session of the same sink.
    uint64_t session = 0; // the session it was given for
    std::string client{}; // for a set-up: the connections of this address
};

// What the server was told through QNWDP_DoWork; copied into each session.
struct Offer {
    int rtpPort0 = WFD_SOURCE_RTP_PORT0;
    int rtpPort1 = WFD_SOURCE_RTP_PORT1;
    VIDEO_FORMATS formats{1, 1, {}, 1, 0, 0, 0};
    int width = 0;
    int height = 0;
    // Used only when the world's configuration gives no keep-alive time of its own.
    int keepAliveSeconds = 60;
    bool uibc = false;
    // Cut to 16 bits when it is written into a capability; 0 goes out as "none".
    int uibcPort = 0;
    int generic = 1;
    // Adds wfd_display_edid to the names the sink is asked for.
    bool edid = true;
    bool standby = false;
};

// The session being served (the connection whose capability exchange
// finished), as the program's calls see it.
struct SessionView {
    uint64_t serial = 0; // 0: none
    std::string clientIP;
    std::string localAddress;
    // The number the sink gets in the Session header and the program gets from QNWDP_GetSessionID.
    int number = 0;
    bool uibcEnabled = false;
};

// One start of the server: its listening socket and its one thread, which
// serves the listening socket and the session's connection from one poll.
// The program's calls hand it commands.
struct ServerRun {
    int listenFd = -1;
    // Ends the server thread's poll early, after a command has been queued or stop has been set.
    wdp::Waker waker;
    // Has to be joined or detached before the run is destroyed, since destroying a joinable
    // std::thread ends the process; StopAll does one or the other.
    std::thread thread;
    std::mutex mutex;
    std::condition_variable doneCv;
    std::deque<Command> commands;     // under mutex
    bool stop = false;                // under mutex
    // Set as Serve's last step, after the connections are closed and released; StopAll waits for
    // it.
    bool done = false;                // under mutex
    SessionView session;              // under mutex
    std::vector<std::string> inSetUp; // under mutex: the addresses of the connections in set-up

    // The server thread holds a reference to its run, so the listening socket stays open for as
    // long as that thread may poll it.
    ~ServerRun()
    {
        if (listenFd >= 0)
            ::close(listenFd);
    }
};

// The library's state across starts and stops. The mutex guards callback, run and offer; it and a
// ServerRun's mutex are taken one after the other, not nested, and new code should keep to that or
// fix an order.
struct Server {
    std::mutex mutex;
    PFN_QNWDP_CALLBACK callback = nullptr;
    std::shared_ptr<ServerRun> run;             // while the server is started
    std::atomic<bool> threadLeftRunning{false}; // a server thread was let go by a stop
    Offer offer;
};

wdp::LibraryObject<Server> g_server;

Server &S()
{
    return g_server.Get();
}

// Hands out a shared reference, so the caller's run stays alive even when StopAll takes it out of
// the server meanwhile.
std::shared_ptr<ServerRun> CurrentRun()
{
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().run;
}

// Runs on the server's thread, so a program that lingers in its call-back holds up all
// connections. data often points to a local variable of the caller and is valid only during the
// call.
void Raise(int code, const char *text = nullptr, void *data = nullptr)
{
    PFN_QNWDP_CALLBACK cb = nullptr;
    {
        // The pointer is copied and the lock let go before the call: the program may call
        // QNWDP_DoWork from its call-back, which takes the same mutex and would deadlock.
        std::lock_guard<std::mutex> lock(S().mutex);
        cb = S().callback;
    }
    J::Write("QNWDP_Callback", J::Args({std::to_string(code), J::Text(text)}));
    if (cb)
        cb(code, text, nullptr, data);
}

// One sink's session on its connection, driven by the server's poll: bytes
// received, commands of the program and the session's deadlines.
class SessionRun {
public:
    // Reads everything the session needs up front. The offer is a copy, so settings changed
    // through QNWDP_DoWork later count for connections accepted afterwards.
    SessionRun(int fd, uint64_t serial, int number, Offer offer)
        : m_conn(fd), m_serial(serial), m_number(number), m_offer(offer)
    {
        const sim::WiFiDisplayConf conf = sim::World::Instance().WiFiDisplay();
        // A configured time of 0 means the program's own setting counts: 60 seconds become 60000
        // ms.
        m_keepAliveMs = conf.keepAliveMs ? conf.keepAliveMs : static_cast<DWORD>(m_offer.keepAliveSeconds) * 1000;
        // The sink answers each step of the capability exchange within this.
        m_answerTime = std::chrono::milliseconds(conf.answerMs);
        m_clientIP = wdp::PeerAddress(fd).substr(0, 63);
        m_localAddress = wdp::LocalAddress(fd);
        // The target of the SET_PARAMETER and GET_PARAMETER requests; the presentation URL is this
        // with "/streamid=0" added. QNWDP_GetRTSPURLPrefix builds the same text.
        m_url = "rtsp://" + m_localAddress + "/wfd1.0";
        m_openedAt = Clock::now();
        m_lastHeard = m_openedAt;
    }

    // A media socket the capture did not take goes with the session.
    ~SessionRun()
    {
        // m_rtpPort is non-zero only once a socket has been handed to MediaPorts, so a session
        // that did not get as far as SETUP releases nothing.
        if (m_rtpPort)
            sim::MediaPorts::Release(m_localAddress, m_rtpWanted, m_rtpPort);
    }
    // A copy's destructor would release the same media port a second time.
    SessionRun(const SessionRun &) = delete;
    SessionRun &operator=(const SessionRun &) = delete;

    const std::string &ClientIP() const { return m_clientIP; }
    const std::string &LocalAddress() const { return m_localAddress; }
    uint64_t Serial() const { return m_serial; }
    int Number() const { return m_number; }
    int Fd() const { return m_conn.Fd(); }
    // Ending is only a mark: handlers set it and return, and Serve closes and removes the
    // connection later in its pass.
    bool Ended() const { return m_end; }
    // The capability exchange finished: this is the server's session now.
    bool Established() const { return m_state >= State::Ready; }
    bool AwaitsSetup() const { return m_state == State::Connected; }
    bool UibcEnabled() const { return m_uibcEnabled; }

    // Kept apart from the constructor because Serve publishes the connection in between: a program
    // that answers this report with QNWDP_StartSessionSetup must find the address in inSetUp.
    void Open() { Raise(QNWDP_CB_CLIENT_CONNECTED, m_clientIP.c_str()); }

    // Called once for a connection, right before Serve drops it. The socket is closed first, so
    // the program hears of it when it is already done.
    void Close()
    {
        m_conn.Close();
        Raise(QNWDP_CB_CLIENT_CLOSED, m_clientIP.c_str());
    }

    // Closed to make room or because another connection became the session.
    void GiveWay(const char *why)
    {
        Log(why);
        m_end = true;
    }

    // Takes in what has arrived and serves each whole message in it. Serve also calls this on a
    // hang-up or an error, which then shows as a failed Fill.
    void OnReadable()
    {
        if (!m_conn.Fill()) {
            Log("the sink closed the connection");
            m_end = true;
            return;
        }
        // Any bytes count as a sign of life, not just the answer to a keep-alive; KeepAliveDue
        // counts from here.
        m_lastHeard = Clock::now();
        // One read can bring several messages. The test of m_end leaves unserved whatever follows
        // a TEARDOWN or a failure.
        while (!m_end) {
            wdp::RtspMessage msg;
            int status = 0;
            std::string reason;
            const auto next = m_conn.Take(msg, status, reason);
            if (next == wdp::RtspConnection::Next::Incomplete)
                break;
            if (next == wdp::RtspConnection::Next::Bad) {
                // For a bad message msg holds at most the CSeq, which lets the sink match the
                // answer to its request. The connection ends afterwards because the start of a
                // next message can no longer be told.
                m_conn.SendResponse(msg, status, reason);
                Fail("bad message from the sink: " + std::to_string(status) + " " + reason);
                break;
            }
            if (msg.request)
                OnRequest(msg);
            else
                OnResponse(msg);
        }
        // The time is set when a partial message is first seen, and further bytes do not move it,
        // so a sink that sends one byte at a time still runs into kRequestTime.
        if (!m_conn.HasPartial())
            m_partialSince.reset();
        else if (!m_partialSince)
            m_partialSince = Clock::now();
    }

    // Ends the connection for the first deadline found to have passed. Serve calls this on each
    // pass of its loop, after reading, so an answer that has just arrived still counts.
    void OnTime(Clock::time_point now)
    {
        if (m_end)
            return;
        if (const auto due = KeepAliveDue(); due && now >= *due) {
            // Gone without a word: the connection closes (a teardown is
            // what the sink says, and it said nothing).
            Fail("keep-alive time-out: the sink stopped answering");
        } else if (m_partialSince && now >= *m_partialSince + kRequestTime) {
            Fail("a message not complete in time: dropped");
        } else if (m_state == State::Connected && now >= m_openedAt + kSetupWait) {
            Fail("no session set up on the connection in time");
        } else {
            for (const auto &[cseq, p] : m_pending)
                if (p.due && now >= *p.due)
                    return Fail("the sink did not answer request " + std::to_string(cseq) + " in time");
        }
    }

    // Has to look at the same deadlines as OnTime: one missing here would be noticed late, when
    // the poll wakes for another reason. Gives the greatest time point when nothing is waited for.
    Clock::time_point NextDeadline() const
    {
        Clock::time_point next = Clock::time_point::max();
        auto consider = [&next](const std::optional<Clock::time_point> &t) {
            if (t && *t < next)
                next = *t;
        };
        consider(KeepAliveDue());
        if (m_partialSince)
            consider(*m_partialSince + kRequestTime);
        if (m_state == State::Connected)
            consider(m_openedAt + kSetupWait);
        for (const auto &[cseq, p] : m_pending)
            consider(p.due);
        return next;
    }

    // Carries out one command on the server's thread. Serve has already matched the command to
    // this connection, by address for a set-up and by serial for the rest.
    void Execute(const Command &c)
    {
        switch (c.kind) {
        case Cmd::Setup:
            if (m_state != State::Connected)
                return Log("session set-up asked twice");
            // Leaving Connected also ends the kSetupWait limit; from here on the answer times of
            // the single requests apply.
            m_state = State::Exchanging;
            Send(Pending::M1, "OPTIONS", "*", {{"Require", "org.wfa.wfd1.0"}});
            Raise(QNWDP_CB_M1_REQUEST);
            break;
        case Cmd::Trigger: {
            static const char *const names[] = {"PAUSE", "PLAY", "TEARDOWN"};
            // QNWDP_TriggerMethod passes the program's number on unchecked, so this test is what
            // keeps the index within the table.
            if (c.arg < 0 || c.arg > 2)
                return Log("unknown trigger " + std::to_string(c.arg));
            Send(Pending::Trigger, "SET_PARAMETER", m_url, {},
                 std::string("wfd_trigger_method: ") + names[c.arg] + "\r\n");
            break;
        }
        case Cmd::KeepAlive:
            Send(Pending::KeepAlive, "GET_PARAMETER", m_url, SessionHeader());
            Raise(QNWDP_CB_KEEPALIVE_SENT);
            // Only the first unanswered keep-alive sets the time; if each new one moved it, a
            // program that keeps sending them would keep a silent sink's session open.
            if (!m_keepAliveSent)
                m_keepAliveSent = Clock::now();
            break;
        case Cmd::UibcSetting:
            Send(Pending::Other, "SET_PARAMETER", m_url, SessionHeader(),
                 std::string("wfd_uibc_setting: ") + (c.arg ? "enable" : "disable") + "\r\n");
            break;
        case Cmd::Standby: Send(Pending::Other, "SET_PARAMETER", m_url, SessionHeader(), "wfd_standby\r\n"); break;
        case Cmd::UibcCategory: {
            wdp::WfdUibcCapability cap;
            cap.generic = true;
            // Bit value 2 adds the keyboard and 4 the mouse, so 6 gives "Keyboard, Mouse"; other
            // bits have no effect, and with neither the list goes out as "none".
            if (c.arg & 2)
                cap.genericCaps.push_back("Keyboard");
            if (c.arg & 4)
                cap.genericCaps.push_back("Mouse");
            cap.port = static_cast<uint16_t>(m_offer.uibcPort);
            Send(Pending::Other, "SET_PARAMETER", m_url, SessionHeader(),
                 "wfd_uibc_capability: " + wdp::FormatUibcCapability(cap) + "\r\n");
            break;
        }
        case Cmd::FormatChange: {
            // The new timing keeps the profile and level agreed on before; a zero in either is
            // replaced by 1, the lowest bit.
            const wdp::WfdVideoFormats f =
                wdp::SingleFormat(c.timing.iNative, c.timing.iBit, m_chosen.profile ? m_chosen.profile : 1,
                                  m_chosen.level ? m_chosen.level : 1);
            // Stored before the sink answers, because the M4 answer reports m_chosen to the
            // program.
            m_chosen = f;
            Send(Pending::M4, "SET_PARAMETER", m_url, SessionHeader(),
                 "wfd_video_formats: " + wdp::FormatVideoFormats(f) + "\r\n");
            Raise(QNWDP_CB_M4_REQUEST);
            break;
        }
        }
    }

private:
    // What a request was for, kept until its answer comes. M1 to M5 have an answer time, and
    // Trigger and Other are the two kinds whose refusal does not end the session.
    enum class Pending { M1, M3, M4, M5, Trigger, KeepAlive, Other };
    // The order matters: Established tests for Ready or later and SessionHeader for SetUp or
    // later, so a new state has to be put in its right place.
    enum class State { Connected, Exchanging, Ready, SetUp, Playing, Paused };
    struct Awaited {
        Pending kind;
        std::optional<Clock::time_point> due; // the exchange's steps must be answered in time
    };

    void Log(const std::string &what)
    {
        J::Write("QNWDP_Session", J::Args({J::Text(m_clientIP.c_str()), J::Text(what.c_str())}));
    }

    // While a keep-alive waits for its answer: the session's time-out since
    // the sink was last heard from, which leaves a keep-alive sent on time
    // (five seconds before it) those seconds to be answered.
    std::optional<Clock::time_point> KeepAliveDue() const
    {
        // With a time-out of 60 s and the sink last heard at 0 s, a keep-alive sent at 55 s is due
        // at max(60, 60) = 60 s, and one sent late at 80 s at max(60, 85) = 85 s. Bytes arriving
        // at 70 s would move that second one to 130 s.
        if (!m_keepAliveSent)
            return std::nullopt;
        const auto timeout = std::chrono::milliseconds(m_keepAliveMs);
        // With a time-out of 3 s, the answer time is 3 s instead of 5.
        const auto answer = std::min<Clock::duration>(kKeepAliveAnswerTime, timeout);
        return std::max(m_lastHeard + timeout, *m_keepAliveSent + answer);
    }

    // Only writes the reason and marks the end; the caller must return afterwards, since the
    // object lives on until Serve sweeps it.
    void Fail(const std::string &what)
    {
        Log(what);
        m_end = true;
    }

    // Sends a request and remembers it under its CSeq, which is how OnResponse finds out what an
    // answer belongs to. Several requests may be waiting at once.
    void Send(Pending kind, std::string_view method, std::string_view uri,
              const std::vector<std::pair<std::string, std::string>> &headers = {}, std::string_view body = {})
    {
        const int cseq = m_conn.SendRequest(method, uri, headers, body);
        if (cseq < 0)
            return Fail("send failed");
        Awaited a{kind, std::nullopt};
        // Triggers, keep-alives and other requests get no time here; a keep-alive is watched
        // through m_keepAliveSent instead.
        if (kind == Pending::M1 || kind == Pending::M3 || kind == Pending::M4 || kind == Pending::M5)
            a.due = Clock::now() + m_answerTime;
        m_pending[cseq] = a;
    }

    // Empty until SETUP, because the sink first learns the session number from the answer to its
    // SETUP.
    std::vector<std::pair<std::string, std::string>> SessionHeader() const
    {
        if (m_state < State::SetUp)
            return {};
        return {{"Session", std::to_string(m_number)}};
    }

    // Moves the exchange forward by what was answered: M3's answer leads to M4, M4's to M5, and
    // M5's makes the connection the session. M1's answer is only reported, since the next step
    // waits for the sink's own OPTIONS.
    void OnResponse(const wdp::RtspMessage &m)
    {
        const auto it = m_pending.find(m.CSeq());
        // Covers a missing CSeq too, which reads as -1 and is not a number kept in m_pending.
        if (it == m_pending.end())
            return Fail("a response to no request (CSeq " + std::to_string(m.CSeq()) + ")");
        const Pending kind = it->second.kind;
        // kind is copied first because erasing invalidates it, and the entry goes before the
        // handlers below add new requests.
        m_pending.erase(it);
        if (m.status != 200) {
            // A refused trigger or setting leaves the session as it was; a refused exchange step
            // or keep-alive ends it.
            if (kind == Pending::Other || kind == Pending::Trigger)
                return Log("the sink refused: " + std::to_string(m.status) + " " + m.reason);
            return Fail("the sink answered " + std::to_string(m.status) + " " + m.reason);
        }
        switch (kind) {
        case Pending::M1: Raise(QNWDP_CB_M1_RESPONSE); break;
        case Pending::M3: OnCapabilities(m); break;
        case Pending::M4: {
            Raise(QNWDP_CB_M4_RESPONSE);
            WFD_VIDEO_FORMAT_INFO info = wdp::ToFormatInfo(m_chosen);
            Raise(QNWDP_CB_SET_VIDEO_FORMAT, nullptr, &info);
            // A format change in a running session is also sent as M4; its answer is reported but
            // must not ask the sink to set up again.
            if (m_state == State::Exchanging) {
                Send(Pending::M5, "SET_PARAMETER", m_url, {}, "wfd_trigger_method: SETUP\r\n");
                Raise(QNWDP_CB_M5_REQUEST);
            }
            break;
        }
        case Pending::M5:
            Raise(QNWDP_CB_M5_RESPONSE);
            // From here Established is true: Serve's next sweep closes the other connections, and
            // the session's number and address become visible to the program's calls.
            m_state = State::Ready;
            break;
        case Pending::KeepAlive:
            m_keepAliveSent.reset();
            Raise(QNWDP_CB_KEEPALIVE_RECEIVED);
            break;
        case Pending::Trigger:
        case Pending::Other: break;
        }
    }

    // Handles the sink's answer to M3: reports what it can do, chooses one video format, and sends
    // the choice back as M4.
    void OnCapabilities(const wdp::RtspMessage &m)
    {
        const auto params = wdp::ParseParameters(m.body);
        // A missing parameter becomes "", which the parsers refuse just like "none", so one test
        // covers both cases.
        const auto video = wdp::ParseVideoFormats(wdp::FindParameter(params, "wfd_video_formats").value_or(""));
        const auto ports = wdp::ParseClientRtpPorts(wdp::FindParameter(params, "wfd_client_rtp_ports").value_or(""));
        if (!video || !ports)
            return Fail("the sink's capabilities lack its video formats or RTP ports");
        m_ports = *ports;
        WFD_VIDEO_FORMAT_INFO sinkInfo = wdp::ToFormatInfo(*video);
        Raise(QNWDP_CB_SINK_VIDEO_FORMAT, nullptr, &sinkInfo);
        // 1 when the sink gave a non-zero first port, else 2; SETUP chooses between the ports by
        // the same test.
        int sinkType = m_ports.first ? 1 : 2;
        Raise(QNWDP_CB_SINK_TYPE, nullptr, &sinkType);
        const auto i2c = wdp::ParsePort(wdp::FindParameter(params, "wfd_I2C").value_or("none"));
        int i2cPort = i2c ? *i2c : 0;
        // The data pointer is null when the sink named no usable I2C port, so the program has to
        // test it before reading.
        Raise(QNWDP_CB_M3_RESPONSE, nullptr, i2c ? &i2cPort : nullptr);

        wdp::WfdVideoFormats ours;
        ours.profile = m_offer.formats.ucProfile;
        ours.level = m_offer.formats.ucLevel;
        ours.cea = m_offer.formats.ulCEASup;
        ours.vesa = m_offer.formats.ulVESASup;
        ours.hh = m_offer.formats.ulHHSup;
        m_chosen = wdp::ChooseVideoFormat(ours, *video);

        std::string body = "wfd_video_formats: " + wdp::FormatVideoFormats(m_chosen) + "\r\n";
        body += "wfd_client_rtp_ports: " + wdp::FormatClientRtpPorts(m_ports.first, m_ports.second) + "\r\n";
        body += "wfd_presentation_URL: " + m_url + "/streamid=0 none\r\n";
        const auto sinkUibc = wdp::ParseUibcCapability(wdp::FindParameter(params, "wfd_uibc_capability").value_or(""));
        if (m_offer.uibc && sinkUibc) {
            wdp::WfdUibcCapability cap;
            // Only what both sides have is kept: for a sink with GENERIC and HIDC and a program
            // that set generic to 0, HIDC alone is left and the generic list goes out as "none".
            // The port is the program's, not the sink's.
            cap.generic = sinkUibc->generic && m_offer.generic != 0;
            cap.hid = sinkUibc->hid;
            cap.genericCaps = cap.generic ? sinkUibc->genericCaps : std::vector<std::string>{};
            cap.hidCaps = cap.hid ? sinkUibc->hidCaps : std::vector<std::string>{};
            cap.port = static_cast<uint16_t>(m_offer.uibcPort);
            // With no category in common, both UIBC lines are left out and QNWDP_UIBC goes on
            // giving 0.
            if (cap.generic || cap.hid) {
                body += "wfd_uibc_capability: " + wdp::FormatUibcCapability(cap) + "\r\n";
                body += "wfd_uibc_setting: enable\r\n";
                m_uibcEnabled = true;
            }
        }
        Send(Pending::M4, "SET_PARAMETER", m_url, {}, body);
        Raise(QNWDP_CB_M4_REQUEST);
    }

    // Serves a request of the sink by its method. SETUP, PLAY and PAUSE are tied to the state, and
    // one out of order ends the connection; the other known methods are answered in whatever state
    // it is.
    void OnRequest(const wdp::RtspMessage &m)
    {
        if (m.method == "OPTIONS") {
            Raise(QNWDP_CB_M2_REQUEST);
            m_conn.SendResponse(
                m, 200, "OK",
                {{"Public", "org.wfa.wfd1.0, SETUP, TEARDOWN, PLAY, PAUSE, GET_PARAMETER, SET_PARAMETER"}});
            Raise(QNWDP_CB_M2_RESPONSE);
            // M3 follows the sink's OPTIONS once per connection: a repeated OPTIONS is answered
            // but does not ask for the capabilities again.
            if (m_state == State::Exchanging && !m_askedCapabilities) {
                m_askedCapabilities = true;
                std::string names = "wfd_video_formats\r\nwfd_audio_codecs\r\nwfd_client_rtp_ports\r\n"
                                    "wfd_uibc_capability\r\nwfd_I2C\r\nwfd_standby_resume_capability\r\n"
                                    "wfd_content_protection\r\n";
                if (m_offer.edid)
                    names += "wfd_display_edid\r\n";
                Send(Pending::M3, "GET_PARAMETER", m_url, {}, names);
                Raise(QNWDP_CB_M3_REQUEST);
            }
            return;
        }
        if (m.method == "SETUP") {
            // Holds for a second SETUP too, because the first one moved the state on.
            if (m_state != State::Ready)
                return OutOfOrder(m);
            Raise(QNWDP_CB_M6_REQUEST);
            m_state = State::SetUp;
            // The first non-zero port is the one used, and the program's port of the same index
            // goes with it: for sink ports 0 and 1030, the stream goes to 1030 and rtpPort1 is
            // asked for.
            const uint16_t clientPort = m_ports.first ? m_ports.first : m_ports.second;
            const int serverPort = ReserveMediaPort(m_ports.first ? m_offer.rtpPort0 : m_offer.rtpPort1);
            m_conn.SendResponse(
                m, 200, "OK",
                {{"Session", std::to_string(m_number) + ";timeout=" + std::to_string(m_keepAliveMs / 1000)},
                 {"Transport", "RTP/AVP/UDP;unicast;client_port=" + std::to_string(clientPort) +
                                   ";server_port=" + std::to_string(serverPort)}});
            Raise(QNWDP_CB_M6_RESPONSE);
            return;
        }
        if (m.method == "PLAY") {
            // PLAY while already playing is taken as well and only answered and reported again.
            if (m_state != State::SetUp && m_state != State::Paused && m_state != State::Playing)
                return OutOfOrder(m);
            Raise(QNWDP_CB_M7_REQUEST);
            m_state = State::Playing;
            m_conn.SendResponse(m, 200, "OK", SessionHeader());
            WDP_RTP_PORTS ports{m_ports.first, m_ports.second};
            // Comes after the answer has been sent, with the sink's two ports as its data.
            Raise(QNWDP_CB_M7_RESPONSE, m_clientIP.c_str(), &ports);
            return;
        }
        if (m.method == "PAUSE") {
            if (m_state != State::Playing && m_state != State::Paused)
                return OutOfOrder(m);
            Raise(QNWDP_CB_M10_REQUEST);
            m_state = State::Paused;
            m_conn.SendResponse(m, 200, "OK", SessionHeader());
            int standby = 0;
            Raise(QNWDP_CB_M10_RESPONSE, nullptr, &standby);
            return;
        }
        // Taken in any state. The mark is set after both reports, so the program hears of the
        // teardown before it hears that the connection closed.
        if (m.method == "TEARDOWN") {
            Raise(QNWDP_CB_M9_REQUEST);
            m_conn.SendResponse(m, 200, "OK", SessionHeader());
            Raise(QNWDP_CB_M9_RESPONSE);
            m_end = true;
            return;
        }
        // Answered before it is acted on, and parameters other than the two below are passed over.
        // Testing for presence is enough, as a bare "wfd_standby" line has no value.
        if (m.method == "SET_PARAMETER") {
            const auto params = wdp::ParseParameters(m.body);
            m_conn.SendResponse(m, 200, "OK", SessionHeader());
            if (wdp::FindParameter(params, "wfd_standby")) {
                m_state = State::Paused;
                Raise(QNWDP_CB_STANDBY);
            }
            if (wdp::FindParameter(params, "wfd_idr_request"))
                Raise(QNWDP_CB_IDR_REQUEST);
            return;
        }
        // The body is not looked at and the answer has none. A sink can use this as its
        // keep-alive, since OnReadable has already noted the time.
        if (m.method == "GET_PARAMETER") {
            m_conn.SendResponse(m, 200, "OK", SessionHeader());
            return;
        }
        // The sink gets its 501 before the connection is marked as ended.
        m_conn.SendResponse(m, 501, "Not Implemented");
        Fail("unknown method " + m.method);
    }

    // The socket the stream will go out from, kept for the capture library:
    // the port the program asked for, or a free one when another program
    // holds that. The port to name to the sink.
    int ReserveMediaPort(int wanted)
    {
        if (m_rtpPort)
            return m_rtpPort;
        std::string note;
        int port = 0;
        const int fd = wdp::BindMediaSocket(m_localAddress, wanted, port, note);
        if (!note.empty())
            Log(note);
        // Without a socket the wanted port is still named to the sink, and m_rtpPort stays 0, so
        // the destructor has nothing to release.
        if (fd < 0)
            return wanted;
        // The socket is filed under the wanted port, not the one it was bound to: if 5004 was
        // wanted and 5010 bound, the key stays 5004 while the sink is told 5010. The destructor
        // has to give Release the same key.
        sim::MediaPorts::Keep(m_localAddress, wanted, fd, port);
        m_rtpWanted = wanted;
        m_rtpPort = port;
        return port;
    }

    // Answers before ending, so the sink learns why; the request itself is not reported to the
    // program.
    void OutOfOrder(const wdp::RtspMessage &m)
    {
        m_conn.SendResponse(m, 455, "Method Not Valid in This State");
        Fail(m.method + " out of order: 455 Method Not Valid in This State");
    }

    wdp::RtspConnection m_conn;
    uint64_t m_serial;
    int m_number;
    Offer m_offer;
    std::string m_clientIP;
    std::string m_localAddress;
    DWORD m_keepAliveMs = 60000;
    std::chrono::milliseconds m_answerTime{};
    State m_state = State::Connected;
    // Once true it stays true; Serve closes and removes the connection on its next sweep.
    bool m_end = false;
    bool m_askedCapabilities = false;
    bool m_uibcEnabled = false;
    std::string m_url;
    // Requests still unanswered, by CSeq.
    std::map<int, Awaited> m_pending;
    Clock::time_point m_openedAt;
    Clock::time_point m_lastHeard;
    // When the oldest unanswered keep-alive went out; empty while none is waiting.
    std::optional<Clock::time_point> m_keepAliveSent;
    std::optional<Clock::time_point> m_partialSince;
    std::pair<uint16_t, uint16_t> m_ports{0, 0};
    // The format last sent in an M4, reported to the program when the sink accepts it.
    wdp::WfdVideoFormats m_chosen;
    int m_rtpWanted = 0; // the media port the program asked for
    int m_rtpPort = 0;   // the one the session named, while its socket is kept
};

// Gives eight digits, so it cannot be 0, which QNWDP_GetSessionID returns when there is no
// session. The generator has no lock of its own; the server thread is its caller.
int NewSessionNumber()
{
    static std::mt19937 gen{std::random_device{}()};
    return static_cast<int>(std::uniform_int_distribution<int>(10000000, 99999999)(gen));
}

// The server's thread. Connections whose capability exchange has not
// finished are served side by side (the oldest gives way beyond
// kMaxInSetUp); the first to finish it is the session, and the others are
// closed. While a session is served, another connection (whatever its
// address) is closed at once, so it can neither take the session's commands
// nor end it.
void Serve(const std::shared_ptr<ServerRun> &run)
{
    // In order of arrival, so the front is the oldest: that one gives way when there are too many,
    // and the earlier one wins when two finish in the same pass.
    std::vector<std::unique_ptr<SessionRun>> conns; // in set-up, or the one session
    uint64_t serials = 0;
    QnRefusals refusals;
    // Requires the connection to be alone, so a finished one counts as the session only after
    // sweep has removed the rest.
    const auto established = [&]() -> SessionRun * {
        return conns.size() == 1 && conns.front()->Established() ? conns.front().get() : nullptr;
    };
    // What the program's calls see, after every change of conns.
    const auto publish = [&] {
        // Both views are rebuilt in full under one lock, so a call sees either the session or the
        // addresses in set-up, not a mixture.
        std::lock_guard<std::mutex> lock(run->mutex);
        run->inSetUp.clear();
        run->session = SessionView{};
        if (SessionRun *s = established())
            run->session = SessionView{s->Serial(), s->ClientIP(), s->LocalAddress(), s->Number(), s->UibcEnabled()};
        else
            for (const auto &c : conns)
                run->inSetUp.push_back(c->ClientIP());
    };
    // The first connection whose exchange finished is the session: the
    // others give way. Ended connections are closed.
    const auto sweep = [&] {
        const auto first =
            std::find_if(conns.begin(), conns.end(), [](const auto &c) { return c->Established() && !c->Ended(); });
        if (first != conns.end())
            for (auto &other : conns)
                if (other != *first && !other->Ended())
                    other->GiveWay("another connection's session was set up first");
        // Close calls into the program, which may call the library from there; that works because
        // run->mutex is not held here.
        std::erase_if(conns, [](const auto &c) {
            if (c->Ended())
                c->Close();
            return c->Ended();
        });
    };
    std::vector<pollfd> polled;
    for (;;) {
        // Stays -1, a wait without end, while there are no connections; a new one or the waker
        // ends it.
        int timeout = -1;
        for (const auto &c : conns) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(c->NextDeadline() - Clock::now()).count();
            // The cast cuts off part of a millisecond, so 1 is added to keep the poll from waking
            // just before the deadline and spinning: 250 left gives 251, and a deadline 20 ms past
            // gives 0. The upper bound also brings the "no deadline" value into the range of int.
            const int ms = static_cast<int>(std::clamp<long long>(left + 1, 0, 1000));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        // The layout is fixed: listener at 0, waker at 1, and connection i at i + 2, which the
        // reading loop below relies on.
        polled.assign({{run->listenFd, POLLIN, 0}, {run->waker.Fd(), POLLIN, 0}});
        for (const auto &c : conns)
            polled.push_back({c->Fd(), POLLIN, 0});
        // The pause keeps a poll that fails again and again from taking a whole processor; an
        // interrupting signal is no failure.
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Drained before the commands are taken: one posted after that leaves the waker set for
        // the next poll. The other way round, a wake-up could be swallowed while its command
        // stayed in the queue.
        if (polled[1].revents & POLLIN)
            run->waker.Drain();
        std::deque<Command> commands;
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            // Commands still queued at a stop are dropped.
            if (run->stop)
                break;
            // Taken out in one go so that they run without the mutex: Execute calls the program
            // back, and its call may end in Post, which needs this lock.
            commands.swap(run->commands);
        }
        for (const Command &c : commands)
            for (auto &conn : conns) {
                // An earlier command of the same batch may have ended the connection.
                if (conn->Ended())
                    continue;
                // A set-up goes to each waiting connection of its address, since the program knows
                // only the address and cannot tell them apart.
                if (c.kind == Cmd::Setup ? conn->ClientIP() == c.client && conn->AwaitsSetup()
                                         : conn->Serial() == c.session)
                    conn->Execute(c);
            }
        // conns must not change between filling polled and this loop, or events would go to the
        // wrong connection; removing and accepting therefore come afterwards.
        for (size_t i = 0; i < conns.size(); ++i)
            if (polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR))
                conns[i]->OnReadable();
        const auto now = Clock::now();
        for (auto &c : conns)
            c->OnTime(now);
        // Runs before accepting, so a sink that reconnects right after its session ended is not
        // refused as busy.
        sweep();
        if (polled[0].revents & POLLIN) {
            // Accepts until nothing is waiting; the listening socket is non-blocking, which is
            // what ends this loop.
            for (;;) {
                const int fd = ::accept4(run->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // out of descriptors: let some go
                    break;
                }
                // Another account's client gets not a byte, nor is one read
                // from it; the program is told (not of one gone already),
                // once a peer and interval however many it sends.
                if (const QnSocketOwner owner = QnTcpPeerOwner(fd); !owner.Own()) {
                    // Read before the close, as the peer cannot be asked of a closed descriptor.
                    const std::string address = wdp::PeerAddress(fd);
                    ::close(fd);
                    unsigned long unsaid = 0;
                    if (!refusals.Say(owner, unsaid))
                        continue;
                    J::Write("QNWDP_Session",
                             J::Args({J::Text(address.c_str()), J::Text(QnRefusalText(owner, unsaid).c_str())}));
                    if (owner.kind != QnSocketOwner::Kind::Nobody) {
                        WDP_PEER_REFUSAL refusal = wdp::Refusal(owner, unsaid);
                        Raise(QNWDP_CB_CLIENT_REFUSED, address.c_str(), &refusal);
                    }
                    continue;
                }
                if (established()) {
                    const std::string address = wdp::PeerAddress(fd);
                    ::close(fd);
                    // The key has the word "busy" in front, which keeps these apart from the
                    // refusals by owner above.
                    unsigned long unsaid = 0;
                    if (refusals.Say("busy " + address, unsaid))
                        J::Write("QNWDP_Session",
                                 J::Args({J::Text(address.c_str()),
                                          J::Text(("refused: another connection's session is being served" +
                                                   QnUnsaidText(unsaid))
                                                      .c_str())}));
                    continue;
                }
                if (conns.size() >= kMaxInSetUp) {
                    // GiveWay only marks the connection, so here it is closed and removed by hand
                    // to have the place free before the new one is added.
                    conns.front()->GiveWay("gave way to a newer connection");
                    conns.front()->Close();
                    conns.erase(conns.begin());
                }
                // Requests and answers are small and go back and forth: no
                // batching; a sink that stops reading cannot hold the thread.
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                // Splits milliseconds into the two fields of timeval: 2000 gives 2 s and 0 µs, and
                // 2500 would give 2 s and 500000 µs.
                timeval tv{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
                Offer offer;
                {
                    std::lock_guard<std::mutex> lock(S().mutex);
                    offer = S().offer;
                }
                conns.push_back(std::make_unique<SessionRun>(fd, ++serials, NewSessionNumber(), offer));
                // Seen by the program's calls before the program hears of it.
                publish();
                conns.back()->Open();
            }
        }
        publish();
    }
    // The program is told of each closing and the media ports are released before done is set, so
    // a stop that succeeds has all of that behind it.
    for (auto &c : conns)
        c->Close();
    conns.clear();
    std::lock_guard<std::mutex> lock(run->mutex);
    run->session = SessionView{};
    run->inSetUp.clear();
    run->done = true;
    run->doneCv.notify_all();
}

// The session being served when it is the one of ip.
std::optional<SessionView> FindSession(const char *ip)
{
    const std::shared_ptr<ServerRun> run = CurrentRun();
    if (!run || !ip)
        return std::nullopt;
    // Returns a copy, so the caller can use it without the lock, though the session may have ended
    // by then. The address has to match as text.
    std::lock_guard<std::mutex> lock(run->mutex);
    if (!run->session.serial || run->session.clientIP != ip)
        return std::nullopt;
    return run->session;
}

// True means that the command was queued, not that it was sent; failures after that show in the
// journal and through the call-back. May be called from the call-back itself: the command then
// waits for the server's next pass.
bool Post(const char *ip, Command c)
{
    const std::shared_ptr<ServerRun> run = CurrentRun();
    if (!run || !ip)
        return false;
    {
        std::lock_guard<std::mutex> lock(run->mutex);
        if (run->commands.size() >= kMaxCommands)
            return false;
        if (c.kind == Cmd::Setup) {
            // Every connection of that address that waits for it.
            if (std::find(run->inSetUp.begin(), run->inSetUp.end(), ip) == run->inSetUp.end())
                return false;
            c.client = ip;
        } else {
            if (!run->session.serial || run->session.clientIP != ip)
                return false;
            // Binds the command to the session being served now; if that one ends before the
            // thread gets to it, no connection matches and nothing is sent.
            c.session = run->session.serial;
        }
        run->commands.push_back(c);
    }
    run->waker.Wake();
    return true;
}

// Stops the server's thread, which ends the session; false when it did not
// end within the time given.
bool StopAll(std::chrono::milliseconds wait)
{
    std::shared_ptr<ServerRun> run;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // Taking the run out under the lock makes this call its only stopper: a second stop finds
        // none and returns true at once.
        run = std::move(S().run);
    }
    if (!run)
        return true;
    {
        std::lock_guard<std::mutex> lock(run->mutex);
        run->stop = true;
    }
    run->waker.Wake();
    std::unique_lock<std::mutex> lock(run->mutex);
    // The predicate is tested before waiting, so a thread that has already finished costs no time
    // and its notification cannot be missed.
    if (!run->doneCv.wait_for(lock, wait, [&] { return run->done; })) {
        lock.unlock();
        // Joining could block without end, and destroying a joinable thread would end the process,
        // so the thread is let go. It keeps its run alive through its own reference.
        run->thread.detach();
        // Not reset by a later start, because the thread may still be using the shared state;
        // UnloadLibrary then leaves that state in place.
        S().threadLeftRunning = true;
        return false;
    }
    lock.unlock();
    run->thread.join();
    return true;
}

// A null pointer gives the fallback; otherwise data must point to a whole int. Copying the bytes
// makes no demand on its alignment.
int ReadInt(const void *data, int fallback)
{
    int v = fallback;
    if (data)
        std::memcpy(&v, data, sizeof v);
    return v;
}

// The flag is tested besides StopAll's result because an earlier stop may have let a thread go:
// StopAll then finds no run and returns true although that thread may still be alive.
__attribute__((destructor)) void UnloadLibrary()
{
    // A server thread that did not end in time still uses the library's
    // state: it is left to the process's end rather than freed under it.
    if (g_server.Existing() && StopAll(std::chrono::seconds(5)) && !S().threadLeftRunning)
        g_server.Delete();
}

} // namespace

// Replaces any earlier call-back. With a null pointer, events are still written to the journal but
// no one is called.
int QNWDP_Init(PFN_QNWDP_CALLBACK pfnCallback, int iReserved)
{
    J::Write("QNWDP_Init", J::Args({pfnCallback ? "callback" : "null", std::to_string(iReserved)}));
    sim::World::Instance();
    std::lock_guard<std::mutex> lock(S().mutex);
    S().callback = pfnCallback;
    return QNWDP_OK;
}

// A stop waits up to 3 seconds for the server thread and succeeds when no server is running. A
// start while one is running is refused, whatever its address or port.
int QNWDP_StartOrStopRTSPServer(int bStart, const char *pszIP, int iPort)
{
    J::Write("QNWDP_StartOrStopRTSPServer", J::Args({std::to_string(bStart), J::Text(pszIP), std::to_string(iPort)}));
    if (!bStart) {
        int result = StopAll(std::chrono::seconds(3)) ? QNWDP_OK : QNWDP_ERROR_RTSP_SERVER_STOP_TIMEOUT;
        J::Write("QNWDP_StartOrStopRTSPServer.result", std::to_string(result));
        return result;
    }
    if (CurrentRun())
        return QNWDP_ERROR_FAILURE;
    // Tested before the cast below, which would turn 65537 into port 1.
    if (iPort <= 0 || iPort > 65535)
        return QNWDP_ERROR_FAILURE;
    std::string taken;
    const int fd = wdp::ListenTcp(pszIP, static_cast<uint16_t>(iPort), kQnListenBacklog, &taken);
    if (fd < 0) {
        // errno is read right after ListenTcp, before the journal calls, which could change it.
        const int result = errno == EADDRINUSE ? QNWDP_ERROR_RTSP_SERVER_START_FAIL_PORT : QNWDP_ERROR_FAILURE;
        if (!taken.empty())
            J::Write("QNWDP_StartOrStopRTSPServer", J::Text(taken.c_str()));
        J::Write("QNWDP_StartOrStopRTSPServer.result", std::to_string(result));
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto run = std::make_shared<ServerRun>();
    // From here the run owns the socket, so the early return below needs no close.
    run->listenFd = fd;
    std::lock_guard<std::mutex> lock(S().mutex);
    // Asked again because the lock was not held while the socket was opened, and another thread
    // may have started a server in that time.
    if (S().run)
        return QNWDP_ERROR_FAILURE; // started meanwhile; run closes its socket
    S().run = run;
    // Started while S().mutex is held, so StopAll cannot take the run before its thread member is
    // set. The lambda's copy of run keeps it alive for the thread.
    run->thread = std::thread([run] { Serve(run); });
    return QNWDP_OK;
}

// Only asks for the set-up: the M1 to M5 steps follow on the server's thread and are reported
// through the call-back.
int QNWDP_StartSessionSetup(const char *pszClientIP)
{
    J::Write("QNWDP_StartSessionSetup", J::Text(pszClientIP, 64));
    return Post(pszClientIP, Command{Cmd::Setup}) ? QNWDP_OK : QNWDP_ERROR_FAILURE;
}

// iMethod is 0 for PAUSE, 1 for PLAY, 2 for TEARDOWN. Another number is still accepted here and
// only noted in the journal when the server thread comes to it.
int QNWDP_TriggerMethod(const char *pszClientIP, int iMethod)
{
    J::Write("QNWDP_TriggerMethod", J::Args({J::Text(pszClientIP, 64), std::to_string(iMethod)}));
    return Post(pszClientIP, Command{Cmd::Trigger, iMethod}) ? QNWDP_OK : QNWDP_ERROR_FAILURE;
}

int QNWDP_GetSessionID(const char *pszSinkIP)
{
    J::Write("QNWDP_GetSessionID", J::Text(pszSinkIP, 64));
    const auto s = FindSession(pszSinkIP);
    return s ? s->number : 0;
}

// The codes fall into two groups: some change the offer, which works without a server, ignores the
// address and counts for connections accepted later; the others are commands and fail unless a
// session of that address is being served.
int QNWDP_DoWork(const char *pszClientIP, int iCode, void *pData)
{
    J::Write("QNWDP_DoWork", J::Args({J::Text(pszClientIP, 64), std::to_string(iCode), pData ? "data" : "null"}));
    // Runs fn with the lock held, so fn must not call anything that takes S().mutex again.
    auto withOffer = [](auto fn) {
        std::lock_guard<std::mutex> lock(S().mutex);
        fn(S().offer);
        return QNWDP_OK;
    };
    switch (iCode) {
    case WORK_SEND_STANDBY: return Post(pszClientIP, Command{Cmd::Standby}) ? QNWDP_OK : QNWDP_ERROR_FAILURE;
    case WORK_SET_SUPPORT_UIBC: return withOffer([](Offer &o) { o.uibc = true; });
    case WORK_SET_NOTSUPPORT_UIBC: return withOffer([](Offer &o) { o.uibc = false; });
    case WORK_SET_UIBC_PORT: return withOffer([&](Offer &o) { o.uibcPort = ReadInt(pData, 0); });
    case WORK_GO_STANDBY: return withOffer([](Offer &o) { o.standby = true; });
    // Accepted as notices, without any effect.
    case WORK_SCREEN_SIZE_DONE:
    case WORK_SETTINGS_DONE: return QNWDP_OK;
    case WORK_KEEPALIVE: return Post(pszClientIP, Command{Cmd::KeepAlive}) ? QNWDP_OK : QNWDP_ERROR_FAILURE;
    case WORK_UIBC_ENABLE:
    case WORK_UIBC_DISABLE:
        // The comparison gives 1 for enable and 0 for disable, as Execute expects in arg.
        return Post(pszClientIP, Command{Cmd::UibcSetting, iCode == WORK_UIBC_ENABLE}) ? QNWDP_OK : QNWDP_ERROR_FAILURE;
    // Without data the port keeps its present value, unlike the UIBC port above, which goes back
    // to 0.
    case WORK_SET_RTP_PORT0: return withOffer([&](Offer &o) { o.rtpPort0 = ReadInt(pData, o.rtpPort0); });
    case WORK_SET_RTP_PORT1: return withOffer([&](Offer &o) { o.rtpPort1 = ReadInt(pData, o.rtpPort1); });
    case WORK_SET_VIDEO_FORMATS:
        return withOffer([&](Offer &o) {
            // pData has to point to a whole VIDEO_FORMATS; a null pointer leaves the formats as
            // they are and still counts as success.
            if (pData)
                std::memcpy(&o.formats, pData, sizeof o.formats);
        });
    case WORK_SET_SCREEN_WIDTH: return withOffer([&](Offer &o) { o.width = ReadInt(pData, 0); });
    case WORK_SET_SCREEN_HEIGHT: return withOffer([&](Offer &o) { o.height = ReadInt(pData, 0); });
    case WORK_SET_KEEPALIVE_TIMEOUT:
        // Zero and negative values become 1 second, and a missing value becomes 60.
        return withOffer([&](Offer &o) { o.keepAliveSeconds = std::max(1, ReadInt(pData, 60)); });
    case WORK_SET_SUPPORT_GENERIC: return withOffer([&](Offer &o) { o.generic = ReadInt(pData, 1); });
    case WORK_SUPPORT_EDID: return withOffer([](Offer &o) { o.edid = true; });
    case WORK_NOTSUPPORT_EDID: return withOffer([](Offer &o) { o.edid = false; });
    case WORK_FORMAT_CHANGE: {
        if (!pData)
            return QNWDP_ERROR_FAILURE;
        Command c{Cmd::FormatChange};
        // Copied into the command, because the server thread uses it after this call has returned
        // and the program's buffer may be gone.
        std::memcpy(&c.timing, pData, sizeof c.timing);
        return Post(pszClientIP, c) ? QNWDP_OK : QNWDP_ERROR_FAILURE;
    }
    case WORK_SET_UIBC_CATEGORY:
        return Post(pszClientIP, Command{Cmd::UibcCategory, ReadInt(pData, 0)}) ? QNWDP_OK : QNWDP_ERROR_FAILURE;
    default: return QNWDP_ERROR_FAILURE;
    }
}

// pszPrefix must have room for 256 characters. It is left untouched when that address has no
// session being served.
int QNWDP_GetRTSPURLPrefix(const char *pszClientIP, char *pszPrefix)
{
    J::Write("QNWDP_GetRTSPURLPrefix", J::Text(pszClientIP, 64));
    const auto s = FindSession(pszClientIP);
    if (!s || !pszPrefix)
        return QNWDP_ERROR_FAILURE;
    std::snprintf(pszPrefix, 256, "rtsp://%s/wfd1.0", s->localAddress.c_str());
    return QNWDP_OK;
}

// Gives 1 once UIBC was offered to the sink in M4 and the session is being served, and 0 for an
// unknown address.
int QNWDP_UIBC(const char *pszClientIP)
{
    J::Write("QNWDP_UIBC", J::Text(pszClientIP, 64));
    const auto s = FindSession(pszClientIP);
    return s && s->uibcEnabled ? 1 : 0;
}

int QNWDP_IsDoCouple(void)
{
    J::Write("QNWDP_IsDoCouple", "");
    return 0;
}

namespace {
// Builds a table from the shared function list: the list is included with QNWDP_FN set to take the
// name, while the entries of the other two kinds are skipped.
const char *const kOwnNames[] = {
#define QNWDP_FN  WDPSIM_NAME
#define WFD_FN    WDPSIM_SKIP
#define STREAM_FN WDPSIM_SKIP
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
