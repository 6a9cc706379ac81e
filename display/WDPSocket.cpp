/*
 * Makes TCP sockets bound to this machine's own address, moves bytes over them, and reports
 * refused peers and taken ports to the log and a window. A server goes from Listen to
 * AcceptWaiting; a client uses Connect, which is BoundSocket followed by ConnectBound, then
 * OwnPeer to learn whose socket answers. Descriptors are plain ints with -1 for none, and Close
 * puts the caller's variable back to that. The one shared state is the last taken-port text, kept
 * under a mutex because the posted message carries only the port number.
 */
#include "display/WDPSocket.h"

#include "core/DebugLog.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/win32/SocketOwner.h"
#include "platform/win32/Sockets.h"
#include "sdk/WdpLibs.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wdpnet {

int Listen(USHORT port, int backlog, std::string *taken)
{
    sockaddr_in a{};
    if (!QnBindAddress(nullptr, a, port)) {
        errno = EADDRNOTAVAIL;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        // Saved first, because close and the look-up of the port's holder can overwrite errno,
        // which the caller reads after -1.
        const int e = errno;
        ::close(fd);
        if (e == EADDRINUSE && taken)
            *taken = QnTakenPortText(SOCK_STREAM, a);
        errno = e;
        return -1;
    }
    return fd;
}

// The listening socket must not block, or the accept after the last waiting connection would hang.
// An interrupted or aborted accept uses up one of the `most` turns, so the loop is bounded.
// Accepted sockets do block, as SOCK_NONBLOCK is not passed on.
void AcceptWaiting(int listenFd, size_t most, const std::function<void(int fd)> &take)
{
    for (size_t n = 0; n < most; ++n) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            take(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        break; // none waits, or out of descriptors until some are closed
    }
}

int BoundSocket()
{
    sockaddr_in own{};
    if (!QnBindAddress(nullptr, own, 0))
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool ConnectBound(int fd, const char *ip, USHORT port, int timeoutMs)
{
    sockaddr_in peer{};
    if (fd < 0 || !QnPeerAddress(ip, peer, port))
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        // POLLOUT also comes up when a connect fails, so SO_ERROR decides. A time-out gives 0 from
        // poll and counts as failure.
        ok = ::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    ::fcntl(fd, F_SETFL, flags);
    return ok;
}

int Connect(const char *ip, USHORT port, int timeoutMs)
{
    int fd = BoundSocket();
    // Close sets fd to -1, which makes the return below report the failure.
    if (fd >= 0 && !ConnectBound(fd, ip, port, timeoutMs))
        Close(fd);
    return fd;
}

std::string PeerAddress(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    char text[INET_ADDRSTRLEN] = {};
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return {};
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

bool OwnPeer(int fd, const char *endpoint, HWND window, int waitMs, QnRefusals *refusals)
{
    const QnSocketOwner owner = QnTcpPeerOwner(fd, waitMs);
    if (owner.Own())
        return true;
    unsigned long unsaid = 0;
    if (refusals && !refusals->Say(owner, unsaid))
        return false;
    // A connection gone before it was looked at, or a server that never
    // took it, is no account's to name: a trace line.
    DebugLog(owner.kind == QnSocketOwner::Kind::Nobody ? 3 : 1, "[QnUI][WDP] %s: %s\n", endpoint,
             QnRefusalText(owner, unsaid).c_str());
    // A peer gone already, or a server that never took the connection, is
    // one that does not answer.
    if (owner.kind != QnSocketOwner::Kind::Nobody)
        PostRefusal(window, owner.peer, owner.kind == QnSocketOwner::Kind::Other ? static_cast<LONG>(owner.uid) : -1);
    return false;
}

namespace {

std::mutex g_takenMutex;
std::string &g_taken = *new std::string; // under g_takenMutex; a server thread may outlive the statics

} // namespace

void TellTakenPort(HWND window, const char *endpoint, USHORT port, const std::string &text)
{
    DebugLog(1, "[QnUI][WDP] %s: does not start: %s\n", endpoint, text.c_str());
    {
        std::lock_guard<std::mutex> lock(g_takenMutex);
        g_taken = text;
    }
    if (window)
        PostMessageA(window, MSG_WDP_PORT_TAKEN, static_cast<WPARAM>(port), 0);
}

std::string TakenPortText()
{
    std::lock_guard<std::mutex> lock(g_takenMutex);
    return g_taken;
}

void PostRefusal(HWND window, std::string_view peer, LONG uid)
{
    in_addr address{};
    ::inet_pton(AF_INET, std::string(peer.substr(0, peer.find(':'))).c_str(), &address);
    if (window)
        PostMessageA(window, MSG_WDP_PEER_REFUSED, static_cast<WPARAM>(address.s_addr), static_cast<LPARAM>(uid));
}

void TellRefusal(HWND window, const char *who, const void *record, const char *peer)
{
    WDP_PEER_REFUSAL refusal{};
    refusal.lUid = -1;
    if (record)
        std::memcpy(&refusal, record, sizeof refusal);
    else if (peer)
        std::snprintf(refusal.szAddress, sizeof refusal.szAddress, "%s", peer);
    // The record was copied as raw bytes, so both texts are ended here before they are read as
    // strings.
    refusal.szAddress[sizeof refusal.szAddress - 1] = '\0';
    refusal.szReason[sizeof refusal.szReason - 1] = '\0';
    DebugLog(1, "[QnUI][WDP] %s: refused %s: %s\n", who, refusal.szAddress, refusal.szReason);
    PostRefusal(window, refusal.szAddress, refusal.lUid);
}

int WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        // A signal starts the wait again with the full timeoutMs, so the total can exceed it.
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        return n == 0 ? 0 : 1;
    }
}

bool PeerHasClosed(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) != 1)
        return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char c;
    // Peeking leaves data in place for the real reader. 0 means end of stream; waiting data gives
    // 1 and an idle connection -1, both reported as still open.
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

long SendAll(int fd, std::span<const BYTE> bytes)
{
    size_t sent = 0;
    while (fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process. A short send goes round again from `sent`.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        sent += static_cast<size_t>(n);
    }
    return fd >= 0 ? static_cast<long>(sent) : -1;
}

void Close(int &fd)
{
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    fd = -1;
}

} // namespace wdpnet
