#pragma once
// Sockets of the Wi-Fi Display stand-ins: every bind takes this machine's
// own loopback address for "any address", every peer is in 127.0.0.0/8.
#include "platform/win32/Refusals.h"
#include "platform/win32/SocketOwner.h"
#include "sdk/WdpLibs.h"
#include "sim/wdp/Rtsp.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>

namespace wdp {

// A listening TCP socket; -1 and errno on failure (EADDRINUSE for a clash:
// `taken`, when given, then says who holds the port).
int ListenTcp(const char *address, uint16_t port, int backlog, std::string *taken = nullptr);
// A TCP connection from this machine's address to a loopback peer; -1 on failure.
int ConnectTcp(const char *address, uint16_t port, int timeoutMs);
// The dotted address of a connected socket's peer (or of the socket itself).
std::string PeerAddress(int fd);
std::string LocalAddress(int fd);

// What the program's call-back is told of a peer that is not the user's, and
// of the refusals of that peer not said before it.
WDP_PEER_REFUSAL Refusal(const QnSocketOwner &owner, unsigned long unsaid = 0);

// A UDP socket for a session's media on address:wanted, or, when another
// program holds that port, on a free port of the address (a port the session
// names is the session's own). Bound alone (no address reuse), so no other
// account's socket can share it. Its port in `port`; `note` says why it is
// not the wanted one, or why there is none (-1).
int BindMediaSocket(const std::string &address, int wanted, int &port, std::string &note);
// Connects a media socket to the endpoint the session set up (any port of
// its address when the session named none), so that the kernel drops every
// other sender's datagrams before they queue, and drops what queued before.
bool ConnectMediaSocket(int fd, const sockaddr_in &peer);

// Which datagrams of a session's media stream pass. A receiver takes only
// those of the endpoint the session set up (any port of its address when the
// session named none), sent from a socket of this user; a sender sends only
// to a socket of this user. Refusals are said through `say` once per peer and
// interval, with the count of those not said (QnRefusals). Called on the
// media's streaming thread.
class MediaPeers {
public:
    using Teller = std::function<void(const QnSocketOwner &, unsigned long unsaid)>;
    // `local` is this end's own address and port; `peer` the session's other end.
    MediaPeers(const sockaddr_in &local, const sockaddr_in &peer, Teller say);
    // A receiver: a datagram came from `from`.
    bool Take(const sockaddr_in &from);
    // A sender: the socket that gets what is sent to the peer is the user's.
    bool Deliver();

private:
    bool Own(const sockaddr_in &from, const sockaddr_in &to);
    std::mutex m_mutex;
    sockaddr_in m_local;
    sockaddr_in m_peer;
    Teller m_say;
    QnRefusals m_refusals;
    // The last socket asked about, whether it was the user's, and when:
    // asked again after a while, not for every datagram.
    std::string m_asked;
    bool m_askedOwn = false;
    std::chrono::steady_clock::time_point m_askedAt{};
};

// A pipe that wakes a poll from another thread.
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker &) = delete;
    Waker &operator=(const Waker &) = delete;
    int Fd() const { return m_fds[0]; }
    void Wake();
    void Drain();

private:
    int m_fds[2] = {-1, -1};
};

// One RTSP connection: whole messages in, formatted messages out.
class RtspConnection {
public:
    explicit RtspConnection(int fd) : m_fd(fd) {}
    ~RtspConnection();
    RtspConnection(const RtspConnection &) = delete;
    RtspConnection &operator=(const RtspConnection &) = delete;

    enum class Read { Message, Timeout, Woken, Closed, Bad };
    // Waits up to timeoutMs for a whole message (or a wake of waker).
    // Bad: status and reason say what was wrong; out holds the CSeq to
    // answer with, when it could be read.
    Read Receive(RtspMessage &out, int timeoutMs, Waker *waker, int &status, std::string &reason);

    // For a poll loop: takes what the socket holds without waiting; false
    // when the peer closed the connection or it failed.
    bool Fill();
    enum class Next { Message, Incomplete, Bad };
    // The next whole message of what was received (Bad as for Receive).
    Next Take(RtspMessage &out, int &status, std::string &reason);
    // Bytes of a message not yet whole are waiting.
    bool HasPartial() const { return !m_buffer.empty(); }

    // Returns the CSeq used, -1 when the send failed.
    int SendRequest(std::string_view method, std::string_view uri,
                    const std::vector<std::pair<std::string, std::string>> &headers = {}, std::string_view body = {});
    bool SendResponse(const RtspMessage &request, int status, std::string_view reason,
                      const std::vector<std::pair<std::string, std::string>> &headers = {}, std::string_view body = {});
    void Close();
    int Fd() const { return m_fd; }

private:
    bool SendAll(const std::string &bytes);
    int m_fd;
    std::string m_buffer;
    std::mutex m_sendMutex;
    int m_nextCSeq = 1;
};

} // namespace wdp
