/*
 * Forks a child that gives up root for another uid, plays one network role and reports back. Two
 * pipes join the sides: on one the child writes a start byte and, at its end, a Report with the
 * bytes it received; the closing of the other tells it to stop. The constructor reads the start
 * byte, and Finish reads the rest in the order written and reaps the child. The buffers the child
 * needs are allocated before the fork, because another thread may hold the allocator's lock at
 * that moment.
 */
#include "tests/support/OtherAccount.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace testsupport {

namespace {

// The child lives at most this long, whatever its test does.
constexpr int kLifeMs = 120000;
// The most received bytes handed back. Later ones are still read from the socket, but dropped.
constexpr size_t kKept = 64 * 1024;

// What the child reports at its end, after the one byte of its start
// ('R' ready, 'E' no account change, 'F' no socket; the two failures then
// carry the errno).
struct Report {
    uint8_t connected = 0;
    uint8_t closedByPeer = 0;
    int32_t datagrams = 0;
    // How many received bytes follow the Report on the pipe, at most kKept.
    uint32_t length = 0;
    // Rounds of a flood, counted also when the kernel refused the socket or the datagram.
    int64_t sent = 0;
};

// Connections a flood keeps open at once.
constexpr size_t kFloodOpen = 64;

void WriteAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// False when the data did not come whole: time up, end of file or an error. The time holds for
// each wait, not for the sum, so data that comes in pieces may take longer than timeoutMs.
bool ReadAll(int fd, void *data, size_t size, int timeoutMs)
{
    char *p = static_cast<char *>(data);
    while (size > 0) {
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void Fail(int report, char what)
{
    // Saved before the writes below can change it. The constructor reads the byte first and then
    // this int.
    const int e = errno;
    WriteAll(report, &what, 1);
    WriteAll(report, &e, sizeof e);
    ::_exit(1);
}

// 1: readable, 0: time up, -1: told to stop.
int WaitFor(int fd, int stop, int timeoutMs)
{
    // Callers that wait for the stop alone pass `stop` as both descriptors, and then get -1 or 0.
    pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(p, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        // The closed pipe shows as a hang-up and not as data, so any event counts. The stop wins
        // when both descriptors are ready.
        if (p[1].revents)
            return -1;
        return 1;
    }
}

// Only system calls from here on: the test process has threads.
[[noreturn]] void FloodConnections(const sockaddr_in &own, const sockaddr_in &peer, int report, int stop)
{
    WriteAll(report, "R", 1);
    Report r;
    // A ring of the newest sockets, with -1 for an empty slot. Counted from 0, round 64 comes back
    // to slot 0 and closes the socket of round 0 before it opens its own.
    int open[kFloodOpen];
    for (int &fd : open)
        fd = -1;
    const linger reset{1, 0}; // closed with a reset: no port waits in TIME_WAIT
    for (size_t next = 0; WaitFor(stop, stop, 0) == 0; next = (next + 1) % kFloodOpen, ++r.sent) {
        if (open[next] >= 0)
            ::close(open[next]);
        // Non-blocking, so connect returns at once and a slow peer does not hold up the flood.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        open[next] = fd;
        if (fd < 0)
            continue;
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&own), sizeof own) == 0)
            ::connect(fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer);
    }
    for (int fd : open)
        if (fd >= 0)
            ::close(fd);
    WriteAll(report, &r, sizeof r);
    ::_exit(0);
}

[[noreturn]] void RunChild(OtherAccount::Role role, const sockaddr_in &own, const sockaddr_in &peer,
                           const std::vector<char> &send, int report, int stop, char *kept)
{
    // The order matters: groups, then gid, then uid, since the right to change the first two goes
    // with uid 0. Real, effective and saved ids are all set, which leaves no way back to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(OtherAccount::kUid, OtherAccount::kUid, OtherAccount::kUid) != 0 ||
        ::setresuid(OtherAccount::kUid, OtherAccount::kUid, OtherAccount::kUid) != 0)
        Fail(report, 'E');
    using Role = OtherAccount::Role;
    if (role == Role::FloodConnections)
        FloodConnections(own, peer, report, stop);
    const bool datagram = role == Role::Receive || role == Role::Send || role == Role::FloodDatagrams;
    int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    // A listener takes the port as the program's own servers do; a datagram
    // socket holds it alone.
    const int one = 1;
    if (!datagram)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&own), sizeof own) != 0)
        Fail(report, 'F');
    Report r;
    if (role == Role::Connect && ::connect(fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0)
        Fail(report, 'F');
    if ((role == Role::Listen || role == Role::Hold) && ::listen(fd, 4) != 0)
        Fail(report, 'F');
    // Sent once the socket stands, so a test may connect or send to it as soon as the constructor
    // returns.
    WriteAll(report, "R", 1);
    if (role == Role::Listen) {
        // The listening socket is closed after one connection, so no second one is taken. A stop,
        // the time running out or a failed accept leaves fd at -1, and the report then says that
        // nothing connected.
        if (WaitFor(fd, stop, kLifeMs) == 1) {
            const int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            ::close(fd);
            fd = conn;
        } else {
            ::close(fd);
            fd = -1;
        }
    }
    if (role == Role::Hold) {
        WaitFor(stop, stop, kLifeMs);
    } else if (role == Role::Send) {
        // The wait for the stop also sets the pace: 20 ms without one, then a datagram.
        while (WaitFor(stop, stop, 20) == 0)
            ::sendto(fd, send.data(), send.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&peer),
                     sizeof peer);
    } else if (role == Role::FloodDatagrams) {
        for (;; ++r.sent) {
            // The stop is looked for in rounds 0, 256, 512 and so on, which spares a system call
            // in the others.
            if (r.sent % 256 == 0 && WaitFor(stop, stop, 0) != 0)
                break;
            ::sendto(fd, send.data(), send.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr *>(&peer), sizeof peer);
        }
    } else if (fd >= 0) {
        r.connected = !datagram;
        if (!datagram && !send.empty())
            ::send(fd, send.data(), send.size(), MSG_NOSIGNAL);
        char buf[4096];
        // Told to stop, what has arrived is still taken.
        for (int flags = 0;;) {
            // Once the stop has come or the time is up, flags stays at MSG_DONTWAIT: the loop
            // empties the socket without waiting and leaves when nothing more is there.
            if (flags == 0 && WaitFor(fd, stop, kLifeMs) != 1)
                flags = MSG_DONTWAIT;
            const ssize_t n = ::recv(fd, buf, sizeof buf, flags);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && flags && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0) {
                r.closedByPeer = n == 0 || errno == ECONNRESET || errno == EPIPE;
                break;
            }
            r.datagrams += datagram ? 1 : 0;
            // With 65000 bytes kept, a read of 4096 adds the 536 that still fit; from then on take
            // is 0 and the data is only drained.
            const size_t take = std::min(static_cast<size_t>(n), kKept - r.length);
            std::memcpy(kept + r.length, buf, take);
            r.length += static_cast<uint32_t>(take);
        }
    }
    // The Report goes first because its length tells Finish how many bytes to read after it.
    WriteAll(report, &r, sizeof r);
    WriteAll(report, kept, r.length);
    ::_exit(0);
}

bool Endpoint(const std::string &address, int port, sockaddr_in &out)
{
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    return address.empty() || ::inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

} // namespace

std::string OtherAccount::Unavailable()
{
    if (::geteuid() != 0)
        return "only root may take another account's uid, and these tests do not run as root here";
    // Tried once with a real child and kept for later calls. The plan's port stays 0, so the trial
    // takes a free port and meets no other test's.
    static const std::string probe = [] {
        Plan plan;
        plan.role = Role::Receive;
        plan.own = "127.0.0.1";
        OtherAccount account(plan);
        return account.Ready() ? std::string() : account.Failure();
    }();
    return probe;
}

OtherAccount::OtherAccount(const Plan &plan)
{
    sockaddr_in own{}, peer{};
    if (!Endpoint(plan.own, plan.ownPort, own) || !Endpoint(plan.peer, plan.peerPort, peer)) {
        m_failure = "an address that does not parse";
        return;
    }
    int report[2], stop[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return;
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    const std::vector<char> send(plan.send.begin(), plan.send.end());
    std::vector<char> kept(kKept);
    m_pid = ::fork();
    if (m_pid == 0) {
        // Nothing of the test's is held: another such child's pipe among
        // them would never see its test close it.
        const unsigned low = static_cast<unsigned>(std::min(report[1], stop[0]));
        // The two ends the child needs stay open. With report[1] at 4 and stop[0] at 5, the calls
        // close 3, nothing, and 6 upwards: the middle range, 5 to 4, is empty and is refused.
        const unsigned high = static_cast<unsigned>(std::max(report[1], stop[0]));
        ::close_range(3, low - 1, 0);
        ::close_range(low + 1, high - 1, 0);
        ::close_range(high + 1, ~0u, 0);
        RunChild(plan.role, own, peer, send, report[1], stop[0], kept.data());
    }
    ::close(report[1]);
    ::close(stop[0]);
    // Stored before the fork's result is looked at, so the destructor closes both ends after a
    // failed fork too.
    m_report = report[0];
    m_stop = stop[1];
    if (m_pid < 0) {
        m_failure = std::string("fork: ") + std::strerror(errno);
        return;
    }
    char start = 0;
    if (!ReadAll(m_report, &start, 1, 30000)) {
        m_failure = "it did not start";
        return;
    }
    if (start == 'R') {
        m_ready = true;
        return;
    }
    int error = 0;
    ReadAll(m_report, &error, sizeof error, 5000);
    m_failure =
        std::string(start == 'E' ? "it cannot take uid 65534: " : "its socket does not stand: ") + std::strerror(error);
}

// After its start the child writes nothing until its final report, so anything to read, or the end
// of file, means it is through. Nothing is consumed here, and Finish can still read the report.
bool OtherAccount::Ended() const
{
    pollfd p{m_report, POLLIN, 0};
    return m_report < 0 || ::poll(&p, 1, 0) > 0;
}

OtherAccount::Seen OtherAccount::Finish(std::chrono::milliseconds wait)
{
    Seen seen;
    // A second call, or one after a failed start without a child, gives an empty Seen.
    if (m_pid <= 0)
        return seen;
    Report r;
    pollfd p{m_report, POLLIN, 0};
    // A connection's end comes by itself; datagrams are taken for the time given.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0 && m_stop >= 0) {
        ::close(m_stop);
        m_stop = -1;
    }
    if (m_ready && ReadAll(m_report, &r, sizeof r, 30000)) {
        seen.connected = r.connected != 0;
        seen.closedByPeer = r.closedByPeer != 0;
        seen.datagrams = r.datagrams;
        seen.sent = static_cast<long>(r.sent);
        seen.received.resize(r.length);
        if (r.length && !ReadAll(m_report, seen.received.data(), r.length, 30000))
            seen.received.clear();
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    // Reaped: the destructor must not signal this number again, as it may belong to another
    // process by then.
    m_pid = -1;
    return seen;
}

OtherAccount::~OtherAccount()
{
    if (m_stop >= 0)
        ::close(m_stop);
    // Still set when Finish was not called: the child is killed and what it saw is lost.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_report >= 0)
        ::close(m_report);
}

} // namespace testsupport
