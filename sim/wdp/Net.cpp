/*
 * Opens the TCP and UDP sockets of a session, decides which media datagrams pass, and carries RTSP
 * messages over a connected socket. Received bytes gather in the connection's buffer, from which
 * the parser cuts whole messages; outgoing messages are formatted first and then written under one
 * send lock. The media filter asks which socket owns an endpoint and keeps the answer briefly, so
 * that a stream does not cost a lookup per datagram. Failures come back as -1, false or a state,
 * with errno or a note in some cases.
 */
#include "sim/wdp/Net.h"

#include "platform/win32/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wdp {

int ListenTcp(const char *address, uint16_t port, int backlog, std::string *taken)
{
    sockaddr_in a{};
    if (!QnBindAddress(address, a, port)) {
        // Set by hand because the caller is promised errno on failure and no system call has
        // failed here.
        errno = EADDRNOTAVAIL;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        // Saved first, since close and the lookup of the port's holder may overwrite errno before
        // the caller reads it.
        const int e = errno;
        ::close(fd);
        if (e == EADDRINUSE && taken)
            *taken = QnTakenPortText(SOCK_STREAM, a);
        errno = e;
        return -1;
    }
    return fd;
}

int BindMediaSocket(const std::string &address, int wanted, int &port, std::string &note)
{
    port = 0;
    note.clear();
    sockaddr_in a{};
    if (wanted < 0 || wanted > 65535 || !QnBindAddress(address.c_str(), a, static_cast<uint16_t>(wanted))) {
        note = "no media socket on " + address + ":" + std::to_string(wanted);
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        note = std::string("no media socket: ") + std::strerror(errno);
        return -1;
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        // Only a clash on a port asked for by number is worth a second try. With wanted 0 the
        // kernel was already free to choose, so the failure is final.
        if (errno != EADDRINUSE || wanted == 0) {
            note = "no media socket on " + QnEndpointText(a) + ": " + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        note = QnTakenPortText(SOCK_DGRAM, a);
        // The failed bind left the socket unbound, so the same one can be bound again, and port 0
        // lets the kernel choose.
        a.sin_port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            note += ", and no other port is free: " + std::string(std::strerror(errno));
            ::close(fd);
            return -1;
        }
    }
    // Reads back the port actually bound, which is the only way to learn it when the kernel chose.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    // The note was cleared at the start, so here it has text only if the wanted port was taken.
    if (!note.empty())
        note += ": the session takes port " + std::to_string(port);
    return fd;
}

bool ConnectMediaSocket(int fd, const sockaddr_in &peer)
{
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0)
        return false;
    // Draining comes after connecting: the other way round, a stranger's datagram could still
    // queue in between. An empty datagram returns 0 and must not end the loop, hence >= 0. Early
    // datagrams of the peer itself are dropped too.
    char buf[2048];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) >= 0) {
    }
    return true;
}

int ConnectTcp(const char *address, uint16_t port, int timeoutMs)
{
    sockaddr_in peer{}, own{};
    if (!QnPeerAddress(address, peer, port) || !QnBindAddress(nullptr, own, 0))
        return -1;
    // Non-blocking so that poll can bound the wait for the connection by timeoutMs; the flag is
    // taken off again before the socket is returned.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0) {
        ::close(fd);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        // A writable socket only means that the attempt has ended. SO_ERROR tells whether it
        // succeeded, for instance 0 or ECONNREFUSED.
        if (::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ::close(fd);
            return -1;
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

WDP_PEER_REFUSAL Refusal(const QnSocketOwner &owner, unsigned long unsaid)
{
    WDP_PEER_REFUSAL r{};
    std::snprintf(r.szAddress, sizeof r.szAddress, "%s", owner.peer.c_str());
    // The uid is filled in only when the owner is known to be another user; -1 stands for the
    // other cases. Texts too long for their fields are cut, still terminated.
    r.lUid = owner.kind == QnSocketOwner::Kind::Other ? static_cast<LONG>(owner.uid) : -1;
    std::snprintf(r.szReason, sizeof r.szReason, "%s", (owner.why + QnUnsaidText(unsaid)).c_str());
    return r;
}

namespace {

// A socket's owner is asked about again after this.
constexpr auto kOwnerKept = std::chrono::milliseconds(200);

} // namespace

MediaPeers::MediaPeers(const sockaddr_in &local, const sockaddr_in &peer, Teller say)
    : m_local(local), m_peer(peer), m_say(std::move(say))
{}

// Expects m_mutex to be held, as Take and Deliver do. The teller runs under that lock, so it must
// not call back into the same object.
bool MediaPeers::Own(const sockaddr_in &from, const sockaddr_in &to)
{
    const std::string key = QnEndpointText(to);
    const auto now = std::chrono::steady_clock::now();
    // While the endpoint stays the same, the owner is looked up about five times a second at most,
    // however many datagrams pass. A change of owner can therefore go unnoticed for up to 200 ms.
    if (key == m_asked && now - m_askedAt < kOwnerKept)
        return m_askedOwn;
    const QnSocketOwner owner = QnDatagramOwner(from, to);
    m_asked = key;
    m_askedOwn = owner.Own();
    m_askedAt = now;
    // Nobody there (a receiver not started yet, or gone) is asked about again
    // with the next datagram: whoever takes the port next is found at once.
    if (owner.kind == QnSocketOwner::Kind::Nobody)
        m_asked.clear();
    unsigned long unsaid = 0;
    if (!m_askedOwn && m_refusals.Say(owner, unsaid) && m_say)
        m_say(owner, unsaid);
    return m_askedOwn;
}

bool MediaPeers::Take(const sockaddr_in &from)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A peer port of 0 means that the session named none, so only the address has to match. Both
    // sides are in network byte order and need no conversion.
    if (from.sin_addr.s_addr != m_peer.sin_addr.s_addr || (m_peer.sin_port && from.sin_port != m_peer.sin_port)) {
        // Whoever sent it, it is not the session's; the kernel is asked whose
        // it is only when it is said.
        char address[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
        unsigned long unsaid = 0;
        // The key leaves out the port, so a stranger that sends from many ports counts as one peer
        // and cannot flood the teller.
        if (m_refusals.Say(std::string("stranger ") + address, unsaid) && m_say) {
            QnSocketOwner stranger = QnDatagramOwner(m_local, from);
            stranger.why = "not the endpoint the session set up (" + QnEndpointText(m_peer) + ")" +
                           (stranger.kind == QnSocketOwner::Kind::Other ? ", and " + stranger.why : "");
            m_say(stranger, unsaid);
        }
        return false;
    }
    // The socket that sent it gets what this end sends to it.
    return Own(m_local, from);
}

bool MediaPeers::Deliver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Own(m_local, m_peer);
}

namespace {

std::string Dotted(const sockaddr_in &a)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

} // namespace

std::string PeerAddress(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    return ::getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 ? Dotted(a) : std::string();
}

std::string LocalAddress(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    return ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 ? Dotted(a) : std::string();
}

Waker::Waker()
{
    // Non-blocking at both ends: Wake cannot hang on a full pipe, and Drain stops once the pipe is
    // empty. If no pipe can be made, both ends stay -1, which poll ignores.
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        m_fds[0] = m_fds[1] = -1;
}

Waker::~Waker()
{
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

void Waker::Wake()
{
    const char c = 1;
    // The result can be ignored: if the pipe is full, unread bytes already make the poll return.
    [[maybe_unused]] ssize_t n = ::write(m_fds[1], &c, 1);
}

void Waker::Drain()
{
    char buf[64];
    while (::read(m_fds[0], buf, sizeof buf) > 0) {
    }
}

RtspConnection::~RtspConnection()
{
    Close();
}

void RtspConnection::Close()
{
    // Waits for a send in progress, so the descriptor is not closed, and its number perhaps
    // reused, under SendAll. Setting it to -1 makes a second Close, such as the destructor's, do
    // nothing.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_fd = -1;
    }
}

RtspConnection::Next RtspConnection::Take(RtspMessage &out, int &status, std::string &reason)
{
    if (m_buffer.empty())
        return Next::Incomplete;
    RtspParseResult r = ParseRtspMessage(m_buffer);
    if (r.state == RtspParseState::Complete) {
        out = std::move(r.message);
        // Only the bytes of this message go; the start of a following one stays for the next call.
        m_buffer.erase(0, r.consumed);
        return Next::Message;
    }
    if (r.state == RtspParseState::Bad) {
        out = std::move(r.message);
        status = r.status;
        reason = r.reason;
        // After a malformed message there is no telling where the next one starts, so everything
        // received is dropped.
        m_buffer.clear();
        return Next::Bad;
    }
    return Next::Incomplete;
}

bool RtspConnection::Fill()
{
    if (m_fd < 0)
        return false;
    for (;;) {
        char buf[2048];
        const ssize_t got = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing to read is not a failure: the connection is still up and the caller just polls
        // again. A result of 0 below means the peer has closed its side.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got <= 0)
            return false;
        m_buffer.append(buf, static_cast<size_t>(got));
        return true;
    }
}

RtspConnection::Read RtspConnection::Receive(RtspMessage &out, int timeoutMs, Waker *waker, int &status,
                                             std::string &reason)
{
    for (;;) {
        // The buffer is looked at before polling, because a message that arrived together with the
        // previous one would not make the socket readable again.
        switch (Take(out, status, reason)) {
        case Next::Message: return Read::Message;
        case Next::Bad: return Read::Bad;
        case Next::Incomplete: break;
        }
        if (m_fd < 0)
            return Read::Closed;
        pollfd p[2] = {{m_fd, POLLIN, 0}, {waker ? waker->Fd() : -1, POLLIN, 0}};
        const int n = ::poll(p, waker ? 2 : 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Read::Timeout;
        // The waker goes first, so steady traffic cannot hold up a wake. Data that arrived at the
        // same time stays in the socket for the next call.
        if (waker && (p[1].revents & POLLIN)) {
            waker->Drain();
            return Read::Woken;
        }
        if (!Fill())
            return Read::Closed;
    }
}

bool RtspConnection::SendAll(const std::string &bytes)
{
    // Held for the whole message, so that messages sent from two threads do not mix even when send
    // takes only part of the bytes.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // by default end the process.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return sent == bytes.size();
}

int RtspConnection::SendRequest(std::string_view method, std::string_view uri,
                                const std::vector<std::pair<std::string, std::string>> &headers, std::string_view body)
{
    int cseq = 0;
    {
        // The lock is released before SendAll, which takes the same non-recursive mutex. The
        // number is used up even if the send then fails.
        std::lock_guard<std::mutex> lock(m_sendMutex);
        cseq = m_nextCSeq++;
    }
    return SendAll(FormatRequest(method, uri, cseq, headers, body)) ? cseq : -1;
}

bool RtspConnection::SendResponse(const RtspMessage &request, int status, std::string_view reason,
                                  const std::vector<std::pair<std::string, std::string>> &headers,
                                  std::string_view body)
{
    // The response echoes the request's CSeq so that the peer can match them; a negative one is
    // sent as 0.
    return SendAll(FormatResponse(status, reason, std::max(request.CSeq(), 0), headers, body));
}

} // namespace wdp
