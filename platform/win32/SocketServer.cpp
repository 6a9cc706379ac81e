#include "SocketServer.h"

#include "Internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/sockios.h>
#include <list>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qnw32 {

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    Fd fd;
    Clock::time_point deadline;
    std::string in;
    bool writing = false;
    std::string out;
    size_t sent = 0;
    int unread = -1; // of what was sent, what the reader had not taken yet
    std::function<void()> after;
};

// Bytes sent on a connection that its reader has not taken yet; -1 unknown.
int Unread(int fd)
{
    int n = 0;
    return ::ioctl(fd, SIOCOUTQ, &n) == 0 ? n : -1;
}

// Whether the reader took some of the answer since the last look: a long
// answer to a slow reader is not a stall, even when its socket stays full.
bool ReaderTookSome(Connection &c)
{
    const int unread = Unread(c.fd.Get());
    const bool took = unread >= 0 && c.unread >= 0 && unread < c.unread;
    c.unread = unread;
    return took;
}

bool SameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == ::geteuid();
}

bool IsDatagram(int fd)
{
    int type = 0;
    socklen_t len = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_SEQPACKET;
}

} // namespace

struct SocketServer::Impl {
    Fd listen;
    Fd wake;
    Limits limits;
    Handler handler;
    bool datagram = false;
    std::atomic<bool> stop{false};
    std::list<Connection> connections; // oldest first; serving thread only

    void Run();
    void Accept();
    // False when the connection is done with.
    bool Read(Connection &c);
    bool Write(Connection &c);
    bool Ask(Connection &c, bool ended);
    void Close(std::list<Connection>::iterator it);
};

void SocketServer::Impl::Close(std::list<Connection>::iterator it)
{
    // An answer that could not go out still runs what was to follow it: the
    // request was taken.
    if (it->writing && it->after)
        it->after();
    connections.erase(it);
}

void SocketServer::Impl::Accept()
{
    for (;;) {
        Fd fd(::accept4(listen.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.Valid())
            return; // EAGAIN, or a connection that went away before it was taken
        if (!SameUser(fd.Get()))
            continue; // another user: closed without an answer
        if (connections.size() >= std::max<size_t>(limits.maxConnections, 1))
            Close(connections.begin());
        Connection c;
        c.fd = std::move(fd);
        c.deadline = Clock::now() + std::chrono::milliseconds(limits.deadlineMs);
        connections.push_back(std::move(c));
    }
}

bool SocketServer::Impl::Ask(Connection &c, bool ended)
{
    Exchange exchange;
    switch (handler(c.in, ended, exchange)) {
    case Verdict::More: return !ended;
    case Verdict::Drop: return false;
    case Verdict::Reply: break;
    }
    c.writing = true;
    // The reader's time starts with its answer, however long making it took.
    c.deadline = Clock::now() + std::chrono::milliseconds(limits.deadlineMs);
    c.out = std::move(exchange.reply);
    c.after = std::move(exchange.after);
    c.in.clear();
    return Write(c);
}

bool SocketServer::Impl::Read(Connection &c)
{
    if (datagram) {
        // One record is one request; a longer one than allowed is cut by
        // the kernel and marked, and dropped here.
        std::vector<char> buf(limits.maxRequest + 1);
        iovec iov{buf.data(), buf.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        const ssize_t n = ::recvmsg(c.fd.Get(), &msg, MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (n == 0)
            return false;
        if ((msg.msg_flags & MSG_TRUNC) || static_cast<size_t>(n) > limits.maxRequest)
            return false;
        c.in.assign(buf.data(), static_cast<size_t>(n));
        return Ask(c, false);
    }
    char buf[4096];
    for (;;) {
        const size_t room = limits.maxRequest - c.in.size();
        if (room == 0)
            return Ask(c, true);
        const ssize_t n = ::recv(c.fd.Get(), buf, std::min(room, sizeof buf), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (n == 0)
            return Ask(c, true);
        c.in.append(buf, static_cast<size_t>(n));
        const bool keep = Ask(c, false);
        if (!keep || c.writing)
            return keep;
    }
}

bool SocketServer::Impl::Write(Connection &c)
{
    while (c.sent < c.out.size()) {
        const ssize_t n = ::send(c.fd.Get(), c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        c.sent += static_cast<size_t>(n);
        c.unread = Unread(c.fd.Get());
        c.deadline = Clock::now() + std::chrono::milliseconds(limits.deadlineMs);
    }
    return false; // all sent: done
}

void SocketServer::Impl::Run()
{
    std::vector<pollfd> fds;
    while (!stop.load()) {
        fds.clear();
        fds.push_back({wake.Get(), POLLIN, 0});
        fds.push_back({listen.Get(), POLLIN, 0});
        // Nobody connected: sleep until someone comes. (Without a wake-up
        // descriptor Stop() is noticed within a short while instead.)
        int timeout = wake.Valid() ? -1 : 200;
        const Clock::time_point now = Clock::now();
        for (const Connection &c : connections) {
            fds.push_back({c.fd.Get(), static_cast<short>(c.writing ? POLLOUT : POLLIN), 0});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count();
            const int ms = static_cast<int>(std::clamp<long long>(left + 1, 0, INT32_MAX));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (stop.load())
            break;
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(wake.Get(), &count, sizeof count);
        }
        // The connections polled are the first fds.size() - 2 of the list;
        // the ones accepted below come after them.
        auto it = connections.begin();
        for (size_t i = 2; i < fds.size(); ++i) {
            const short revents = fds[i].revents;
            bool keep = true;
            if (revents & (POLLIN | POLLOUT | POLLHUP | POLLERR))
                keep = it->writing ? Write(*it) : Read(*it);
            if (keep && Clock::now() >= it->deadline) {
                if (it->writing && ReaderTookSome(*it))
                    it->deadline = Clock::now() + std::chrono::milliseconds(limits.deadlineMs);
                else
                    keep = false;
            }
            if (keep)
                ++it;
            else
                Close(it++);
        }
        if (fds[1].revents & POLLIN)
            Accept();
    }
    while (!connections.empty())
        Close(connections.begin());
    listen.Reset();
}

SocketServer::SocketServer(int listenFd, Limits limits, Handler handler) : m_impl(std::make_shared<Impl>())
{
    m_impl->listen.Reset(listenFd);
    m_impl->wake.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_impl->limits = limits;
    m_impl->limits.maxRequest = std::max<size_t>(limits.maxRequest, 1);
    m_impl->handler = std::move(handler);
    m_impl->datagram = IsDatagram(listenFd);
    ::fcntl(listenFd, F_SETFL, ::fcntl(listenFd, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([impl = m_impl] { impl->Run(); });
}

SocketServer::~SocketServer()
{
    Stop();
}

void SocketServer::Stop()
{
    if (!m_thread.joinable())
        return;
    m_impl->stop = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_impl->wake.Get(), &one, sizeof one);
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

} // namespace qnw32
