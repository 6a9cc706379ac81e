// The source's input back channel: the server on port 10600 and a thread per
// connection that parses the sink's packets and injects them.
#include "core/DebugLog.h"
#include "display/UIBCPacket.h"
#include "display/WDPSocket.h"
#include "display/WDPSource.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace {

// How often the threads look at the continue flag.
constexpr int kPollMs = 200;

} // namespace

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
    std::vector<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(m_uibcMutex);
        server = std::move(m_uibcServer);
    }
    // The server ends within one poll once the flag is clear; the clients
    // it started are joined after it, so none is added meanwhile.
    if (server.joinable())
        server.join();
    {
        std::lock_guard<std::mutex> lock(m_uibcMutex);
        clients.swap(m_uibcClients);
    }
    for (std::thread &t : clients)
        if (t.joinable())
            t.join();
}

void WDPSource::ReceiveUIBCDataThread()
{
    int listenFd = wdpnet::Listen(static_cast<USHORT>(kUIBCPort), 2);
    if (listenFd < 0) {
        DebugLog(1, "[QnUI][WDP][UIBC] listen on port %d failed (%d)\n", kUIBCPort, errno);
        m_bUIBCServerRunning = FALSE;
        return;
    }
    while (m_bUIBCContinue) {
        int fd = wdpnet::Accept(listenFd, kPollMs);
        if (fd < 0)
            continue;
        const std::string peer = wdpnet::PeerAddress(fd);
        const std::string sink = ConnectingClientIP();
        DebugLog(3, "[QnUI][WDP][UIBC] connection from %s\n", peer.c_str());
        if (sink.empty() || peer != sink) {
            DebugLog(1, "[QnUI][WDP][UIBC] %s is not the session's sink: closed\n", peer.c_str());
            wdpnet::Close(fd);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_uibcMutex);
        try {
            m_uibcClients.emplace_back(&WDPSource::ReceiveUIBCClient, this, fd);
        } catch (const std::system_error &) {
            DebugLog(1, "[QnUI][WDP][UIBC] client thread does not start\n");
            wdpnet::Close(fd);
        }
    }
    wdpnet::Close(listenFd);
    m_bUIBCServerRunning = FALSE;
}

void WDPSource::ReceiveUIBCClient(int socket)
{
    std::vector<BYTE> buffer(uibc::kReceiveBuffer);
    size_t redundancy = 0;
    while (m_bUIBCContinue && socket >= 0)
        HandleReceiveUIBCData(socket, buffer, redundancy);
    wdpnet::Close(socket);
}

// Receives behind the kept bytes of an unfinished packet and handles every
// whole packet. FALSE when the call ended without handling its bytes; a
// closed connection closes the socket (socket becomes -1).
BOOL WDPSource::HandleReceiveUIBCData(int &socket, std::vector<BYTE> &buffer, size_t &redundancy)
{
    auto receive = [&]() -> long {
        for (;;) {
            if (!m_bUIBCContinue)
                return -2;
            const int ready = wdpnet::WaitReadable(socket, kPollMs);
            if (ready == 0)
                continue;
            if (ready < 0)
                return -1;
            const ssize_t n = ::recv(socket, buffer.data() + redundancy, buffer.size() - redundancy, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return static_cast<long>(n);
        }
    };
    size_t have = redundancy;
    do {
        const long got = receive();
        if (got == -2)
            return FALSE;
        if (got <= 0) {
            // Closed by the sink, or failed: this connection is over.
            DebugLog(3, "[QnUI][WDP][UIBC] connection closed\n");
            wdpnet::Close(socket);
            return FALSE;
        }
        have += static_cast<size_t>(got);
        redundancy = have;
        const std::span<const BYTE> bytes(buffer.data(), have);
        if (uibc::IsHeaderHopeless(bytes)) {
            DebugLog(1, "[QnUI][WDP][UIBC] packet header refused; %u bytes dropped\n", static_cast<unsigned>(have));
            redundancy = 0;
            return FALSE;
        }
    } while (!uibc::IsAtLeastOnePacket(std::span<const BYTE>(buffer.data(), have)));

    const uibc::Result r = uibc::HandleUIBCPackets(std::span<const BYTE>(buffer.data(), have), m_iLastZoom);
    if (r.outcome == uibc::Outcome::TooMany) {
        DebugLog(1, "[QnUI][WDP][UIBC] more than %u packets in one receive: back channel closed\n",
                 static_cast<unsigned>(uibc::kMaxPacketsPerCall));
        m_bUIBCContinue = FALSE;
        redundancy = 0;
        return FALSE;
    }
    if (r.outcome == uibc::Outcome::Bad) {
        DebugLog(1, "[QnUI][WDP][UIBC] bad packet; %u bytes dropped\n", static_cast<unsigned>(have - r.consumed));
        redundancy = 0;
        return FALSE;
    }
    redundancy = have - r.consumed;
    if (redundancy)
        std::memmove(buffer.data(), buffer.data() + r.consumed, redundancy);
    return TRUE;
}
