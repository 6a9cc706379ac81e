// The source's input back channel: the server on port 10600, which serves
// its connections from one poll on its own thread, parses the sink's
// packets and injects them.
#include "core/DebugLog.h"
#include "display/UIBCPacket.h"
#include "display/WDPSocket.h"
#include "display/WDPSource.h"
#include "platform/win32/Input.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How often the thread looks at the continue flag.
constexpr int kPollMs = 200;
// Connections served at once; a sink needs one. Beyond them, the one that
// has been idle longest makes room for a new one, so connections that say
// nothing cannot keep the sink's own out.
constexpr size_t kMaxConnections = 4;
// A connection that makes room is closed for sending only: what its sink
// sent before it saw the close is still read and injected, until the sink
// closes its end or for this long. At most kMaxConnections wait so.
constexpr auto kGiveWayTime = std::chrono::seconds(2);
// A packet whose bytes stop short of its end closes its connection after this.
constexpr auto kPacketTime = std::chrono::seconds(3);
// Connections taken from the listening socket in one round, at most: the
// ones served are read between rounds however many come.
constexpr size_t kMaxAccepts = 256;

} // namespace

// One connection: its socket, the bytes of an unfinished packet kept at the
// start of its buffer, and the keys and button its sink holds down, let go
// when the connection ends, however it ends.
struct WDPSource::UIBCConnection {
    UIBCConnection() = default;
    UIBCConnection(UIBCConnection &&other) noexcept
        : fd(std::exchange(other.fd, -1)), buffer(std::move(other.buffer)), redundancy(other.redundancy),
          partialSince(other.partialSince), lastHeard(other.lastHeard), gaveWayAt(other.gaveWayAt),
          held(std::exchange(other.held, {}))
    {}
    UIBCConnection &operator=(UIBCConnection &&other) noexcept
    {
        if (this != &other) {
            Close();
            fd = std::exchange(other.fd, -1);
            buffer = std::move(other.buffer);
            redundancy = other.redundancy;
            partialSince = other.partialSince;
            lastHeard = other.lastHeard;
            gaveWayAt = other.gaveWayAt;
            held = std::exchange(other.held, {});
        }
        return *this;
    }
    ~UIBCConnection() { Close(); }

    void Close()
    {
        held.ReleaseAll();
        wdpnet::Close(fd);
    }

    int fd = -1;
    std::vector<BYTE> buffer = std::vector<BYTE>(uibc::kReceiveBuffer);
    size_t redundancy = 0;
    std::optional<Clock::time_point> partialSince;
    Clock::time_point lastHeard = Clock::now(); // the last bytes received, or the accept
    Clock::time_point gaveWayAt{};              // when it was closed for sending, making room
    uibc::HeldInput held;
};

BOOL WDPSource::CreateReceiveUIBCDataThread()
{
    if (!m_bUIBCOffered) {
        DebugLog(2, "[QnUI][WDP][UIBC] the session did not offer the back channel\n");
        return FALSE;
    }
    m_bUIBCContinue = TRUE;
    std::lock_guard<std::mutex> lock(m_uibcMutex);
    if (m_bUIBCServerRunning) {
        DebugLog(3, "[QnUI][WDP][UIBC] server already runs\n");
        return TRUE;
    }
    if (m_uibcServer.joinable())
        m_uibcServer.join();
    try {
        m_bUIBCServerRunning = TRUE;
        m_uibcServer = std::thread(&WDPSource::ReceiveUIBCDataThread, this);
    } catch (const std::system_error &) {
        m_bUIBCServerRunning = FALSE;
        DebugLog(1, "[QnUI][WDP][UIBC] server thread does not start\n");
        return FALSE;
    }
    return TRUE;
}

void WDPSource::StopUIBC()
{
    std::thread server;
    {
        std::lock_guard<std::mutex> lock(m_uibcMutex);
        server = std::move(m_uibcServer);
    }
    // The server ends within one poll once the flag is clear, and closes
    // every connection it served.
    if (server.joinable())
        server.join();
}

void WDPSource::ReceiveUIBCDataThread()
{
    std::string taken;
    int listenFd = wdpnet::Listen(static_cast<USHORT>(kUIBCPort), wdpnet::kListenBacklog, &taken);
    if (listenFd < 0) {
        // The session goes on without the sink's input: the user is told why.
        if (!taken.empty())
            wdpnet::TellTakenPort(PostWindow(), "UIBC", static_cast<USHORT>(kUIBCPort), taken);
        else
            DebugLog(1, "[QnUI][WDP][UIBC] listen on port %d failed (%d)\n", kUIBCPort, errno);
        m_bUIBCServerRunning = FALSE;
        return;
    }
    QnRefusals refusals;
    std::vector<UIBCConnection> connections;
    std::vector<UIBCConnection> givingWay; // oldest first
    std::vector<pollfd> polled;
    while (m_bUIBCContinue) {
        polled.assign(1, pollfd{listenFd, POLLIN, 0});
        for (const auto *list : {&connections, &givingWay})
            for (const UIBCConnection &c : *list)
                polled.push_back(pollfd{c.fd, POLLIN, 0});
        if (::poll(polled.data(), polled.size(), kPollMs) < 0 && errno != EINTR)
            break;
        size_t at = 1;
        for (auto *list : {&connections, &givingWay})
            for (UIBCConnection &c : *list)
                if ((polled[at++].revents & (POLLIN | POLLHUP | POLLERR)) && m_bUIBCContinue)
                    HandleReceiveUIBCData(c);
        const auto now = Clock::now();
        for (auto *list : {&connections, &givingWay})
            for (UIBCConnection &c : *list)
                if (c.fd >= 0 && c.partialSince && now - *c.partialSince >= kPacketTime) {
                    DebugLog(1, "[QnUI][WDP][UIBC] a packet not complete in time: connection closed\n");
                    c.Close();
                }
        for (UIBCConnection &c : givingWay)
            if (now - c.gaveWayAt >= kGiveWayTime)
                c.Close();
        for (auto *list : {&connections, &givingWay})
            std::erase_if(*list, [](const UIBCConnection &c) { return c.fd < 0; });
        if (!(polled[0].revents & POLLIN) || !m_bUIBCContinue)
            continue;
        const std::string sink = ConnectingClientIP();
        wdpnet::AcceptWaiting(listenFd, kMaxAccepts, [&](int fd) {
            // Each refusal is said once a peer and interval, with the count.
            if (!wdpnet::OwnPeer(fd, "UIBC", PostWindow(), 0, &refusals)) {
                wdpnet::Close(fd);
                return;
            }
            const std::string peer = wdpnet::PeerAddress(fd);
            unsigned long unsaid = 0;
            if (sink.empty() || peer != sink) {
                if (refusals.Say("stranger " + peer, unsaid))
                    DebugLog(1, "[QnUI][WDP][UIBC] %s is not the session's sink: closed%s\n", peer.c_str(),
                             QnUnsaidText(unsaid).c_str());
                wdpnet::Close(fd);
                return;
            }
            DebugLog(3, "[QnUI][WDP][UIBC] connection from %s\n", peer.c_str());
            if (connections.size() >= kMaxConnections) {
                const auto idlest = std::min_element(
                    connections.begin(), connections.end(),
                    [](const UIBCConnection &a, const UIBCConnection &b) { return a.lastHeard < b.lastHeard; });
                DebugLog(2, "[QnUI][WDP][UIBC] %u connections served: the idlest makes room\n",
                         static_cast<unsigned>(connections.size()));
                // Its sink may have sent an input the moment before.
                ::shutdown(idlest->fd, SHUT_WR);
                idlest->gaveWayAt = Clock::now();
                givingWay.push_back(std::move(*idlest));
                connections.erase(idlest);
                if (givingWay.size() > kMaxConnections)
                    givingWay.erase(givingWay.begin());
            }
            connections.emplace_back();
            connections.back().fd = fd;
        });
    }
    // The session's end, the back channel's or the program's: what the sink
    // held down is let go with its connection.
    connections.clear();
    givingWay.clear();
    wdpnet::Close(listenFd);
    m_bUIBCServerRunning = FALSE;
}

// Receives what the connection holds behind the kept bytes of an unfinished
// packet and handles every whole packet. FALSE when the bytes were not
// handled; a closed connection closes the socket (fd becomes -1).
BOOL WDPSource::HandleReceiveUIBCData(UIBCConnection &c)
{
    if (c.redundancy >= c.buffer.size())
        c.redundancy = 0; // cannot be: a packet that does not fit is refused by its header
    const ssize_t got = ::recv(c.fd, c.buffer.data() + c.redundancy, c.buffer.size() - c.redundancy, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return TRUE;
    if (got <= 0) {
        // Closed by the sink, or failed: this connection is over.
        DebugLog(3, "[QnUI][WDP][UIBC] connection closed\n");
        c.Close();
        return FALSE;
    }
    c.lastHeard = Clock::now();
    const size_t have = c.redundancy + static_cast<size_t>(got);
    const std::span<const BYTE> bytes(c.buffer.data(), have);
    auto drop = [&c] {
        c.redundancy = 0;
        c.partialSince.reset();
        return FALSE;
    };
    if (uibc::IsHeaderHopeless(bytes)) {
        DebugLog(1, "[QnUI][WDP][UIBC] packet header refused; %u bytes dropped\n", static_cast<unsigned>(have));
        return drop();
    }
    c.redundancy = have;
    if (!uibc::IsAtLeastOnePacket(bytes)) {
        if (!c.partialSince)
            c.partialSince = Clock::now();
        return TRUE;
    }
    uibc::Placement placement;
    const PictureSize picture = m_picture.load();
    if (QnInputScreenSize(placement.screenWidth, placement.screenHeight)) {
        placement.pictureWidth = picture.width;
        placement.pictureHeight = picture.height;
    }
    const uibc::Result r = uibc::HandleUIBCPackets(bytes, m_iLastZoom, placement, &c.held);
    if (r.outcome == uibc::Outcome::TooMany) {
        DebugLog(1, "[QnUI][WDP][UIBC] more than %u packets in one receive: back channel closed\n",
                 static_cast<unsigned>(uibc::kMaxPacketsPerCall));
        m_bUIBCContinue = FALSE;
        return drop();
    }
    if (r.outcome == uibc::Outcome::Bad) {
        DebugLog(1, "[QnUI][WDP][UIBC] bad packet; %u bytes dropped\n", static_cast<unsigned>(have - r.consumed));
        return drop();
    }
    c.redundancy = have - r.consumed;
    if (c.redundancy)
        std::memmove(c.buffer.data(), c.buffer.data() + r.consumed, c.redundancy);
    if (c.redundancy)
        c.partialSince = Clock::now();
    else
        c.partialSince.reset();
    return TRUE;
}
