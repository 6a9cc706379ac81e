/*
 * Finds out which account holds an IPv4 socket by asking the kernel over netlink. The entry points
 * build a pair of addresses, Ask puts the question, and Decide turns the reply into own, other,
 * nobody or unknown. A reply of "no such socket" is believed once KernelFinds has seen the kernel
 * find a socket of this process; that success is kept per protocol for the whole process. When the
 * kernel cannot tell, the owner is unknown and one debug message says why.
 */
#include "SocketOwner.h"

#include "Debug.h"
#include "Internal.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The result starts as Failed, so a path that fills in just the failure text is already a complete
// answer. uid and inode mean something for Found alone.
struct Answer {
    enum class Result { Found, Missing, Failed } result = Result::Failed;
    uid_t uid = 0;
    uint32_t inode = 0;
    std::string failure; // Failed: why
};

// One exact look-up by the four addresses. For TCP `src` is the socket's own
// end; for UDP it is the sender of a datagram the socket would get (the
// kernel's order).
Answer Ask(int protocol, const sockaddr_in &src, const sockaddr_in &dst)
{
    Answer a;
    // Each question gets a fresh socket, so a late reply to an earlier one cannot turn up here and
    // the constant sequence number needs no check.
    qnw32::Fd nl(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!nl.Valid()) {
        a.failure = std::string("no sock_diag: ") + std::strerror(errno);
        return a;
    }
    // After one second without a reply recv fails and the answer becomes Failed, instead of the
    // caller hanging.
    timeval tv{1, 0};
    ::setsockopt(nl.Get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Header and request go out as one block. The zeroing matters: it leaves the interface index
    // at 0, which ties the look-up to no particular interface.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without the dump flag the kernel looks up one exact socket instead of listing many.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    inet_diag_req_v2 &r = message.request;
    r.sdiag_family = AF_INET;
    r.sdiag_protocol = static_cast<__u8>(protocol);
    r.idiag_states = ~0u;
    // Ports and addresses are already in network byte order in sockaddr_in, which is what the
    // request wants, so nothing is converted.
    r.id.idiag_sport = src.sin_port;
    r.id.idiag_dport = dst.sin_port;
    r.id.idiag_src[0] = src.sin_addr.s_addr;
    r.id.idiag_dst[0] = dst.sin_addr.s_addr;
    // With any other cookie the kernel would also compare it with the socket's own and reject a
    // mismatch.
    r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    // The port id left at 0 addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(nl.Get(), &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0) {
        a.failure = std::string("sock_diag: ") + std::strerror(errno);
        return a;
    }
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t got = ::recv(nl.Get(), buffer, sizeof buffer, 0);
    if (got < 0) {
        a.failure = std::string("sock_diag: ") + std::strerror(errno);
        return a;
    }
    // NLMSG_NEXT lowers this count as it steps, so it has to be a variable of its own.
    int left = static_cast<int>(got);
    for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type == NLMSG_ERROR) {
            const auto *e = static_cast<const nlmsgerr *>(NLMSG_DATA(h));
            // A cut-off error message must not be read; leaving the loop makes it "no answer".
            if (h->nlmsg_len < NLMSG_LENGTH(sizeof *e))
                break;
            // The kernel sends errno values negated. -ENOENT is a real reply, "no such socket";
            // other codes leave the result at Failed, with the sign turned back for strerror.
            if (e->error == -ENOENT) {
                a.result = Answer::Result::Missing;
            } else {
                a.failure = std::string("sock_diag: ") + std::strerror(-e->error);
            }
            return a;
        }
        if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY && h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            const auto *m = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
            a.result = Answer::Result::Found;
            a.uid = m->idiag_uid;
            a.inode = m->idiag_inode;
            return a;
        }
    }
    a.failure = "sock_diag: no answer";
    return a;
}

// Whether the kernel finds sockets of the protocol at all: its "no such
// socket" is also what it says without a look-up for the protocol. Asked of
// a socket of this process's own; a yes is kept.
bool KernelFinds(int protocol)
{
    // A failed probe is not remembered, since the cause may pass, such as having no free
    // descriptor; the next call tries again. Threads that get here together at worst probe twice.
    static std::atomic<bool> found[2]{false, false};
    std::atomic<bool> &known = found[protocol == IPPROTO_UDP ? 1 : 0];
    if (known.load())
        return true;
    qnw32::Fd fd(::socket(AF_INET, (protocol == IPPROTO_UDP ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0));
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof own;
    // Port 0 lets the kernel pick a free one, and getsockname writes the choice back into own for
    // the question below. TCP must also listen, because a socket that is merely bound is not found
    // by the look-up.
    if (!fd.Valid() || ::bind(fd.Get(), reinterpret_cast<sockaddr *>(&own), sizeof own) != 0 ||
        (protocol == IPPROTO_TCP && ::listen(fd.Get(), 1) != 0) ||
        ::getsockname(fd.Get(), reinterpret_cast<sockaddr *>(&own), &len) != 0)
        return false;
    sockaddr_in anyone{};
    anyone.sin_family = AF_INET;
    const Answer a = Ask(protocol, protocol == IPPROTO_UDP ? anyone : own, protocol == IPPROTO_UDP ? own : anyone);
    if (a.result == Answer::Result::Found)
        known = true;
    return known.load();
}

// Said once a process: from then on no peer is this user's.
void SayUnknown(const std::string &failure)
{
    static std::once_flag once;
    std::call_once(once, [&] {
        OutputDebugStringA(("[win32] the kernel cannot tell whose a loopback socket is (" + failure +
                            "): no peer counts as this user's, every connection is refused\n")
                               .c_str());
    });
}

// The caller has already filled in out.peer; this adds the kind, the uid when a socket was found,
// and a reason for every kind but Own.
QnSocketOwner Decide(QnSocketOwner out, const Answer &a, int protocol)
{
    using Kind = QnSocketOwner::Kind;
    switch (a.result) {
    case Answer::Result::Found:
        out.uid = a.uid;
        if (a.uid == ::geteuid()) {
            out.kind = Kind::Own;
        } else {
            out.kind = Kind::Other;
            out.why = "its socket is another account's (uid " + std::to_string(a.uid) + ")";
        }
        return out;
    case Answer::Result::Missing:
        // A kernel that has no look-up for the protocol would say "missing" of every socket, so
        // Nobody is reported just when the probe succeeds, and Unknown otherwise.
        if (KernelFinds(protocol)) {
            out.kind = Kind::Nobody;
            out.why = "no socket is there";
            return out;
        }
        out.kind = Kind::Unknown;
        out.why = "the kernel cannot tell whose socket it is (no look-up of " +
                  std::string(protocol == IPPROTO_UDP ? "UDP" : "TCP") + " sockets)";
        SayUnknown(out.why);
        return out;
    case Answer::Result::Failed: break;
    }
    out.kind = Kind::Unknown;
    out.why = "the kernel cannot tell whose socket it is (" + a.failure + ")";
    SayUnknown(a.failure);
    return out;
}

} // namespace

std::string QnEndpointText(const sockaddr_in &endpoint)
{
    // Zeroed, so the text is a valid empty string if the conversion fails.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &endpoint.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(endpoint.sin_port));
}

QnSocketOwner QnTcpPeerOwner(int fd, int waitMs)
{
    QnSocketOwner out;
    sockaddr_in local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLen) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLen) != 0 || local.sin_family != AF_INET ||
        peer.sin_family != AF_INET) {
        out.kind = QnSocketOwner::Kind::Nobody;
        out.why = "the connection is gone";
        return out;
    }
    out.peer = QnEndpointText(peer);
    // The deadline is tested after asking, so even a wait of 0 asks once. With 25 ms the questions
    // come at about 0, 10, 20 and 30 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const Answer a = Ask(IPPROTO_TCP, peer, local);
        // A socket no process holds says uid 0 on kernels that take the owner
        // from the holder: one its server has not taken yet, or one closed.
        if (a.result != Answer::Result::Found || a.inode != 0 || a.uid != 0)
            return Decide(out, a, IPPROTO_TCP);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    out.kind = QnSocketOwner::Kind::Nobody;
    out.why = waitMs > 0 ? "no program took the connection" : "no program holds its socket";
    return out;
}

QnSocketOwner QnDatagramOwner(const sockaddr_in &from, const sockaddr_in &to)
{
    QnSocketOwner out;
    out.peer = QnEndpointText(to);
    // The owner reported is that of the receiving socket at `to`; `from` matters because a
    // connected UDP socket accepts datagrams from its own peer alone. Unlike the TCP case, this
    // asks once and does not wait.
    const Answer a = Ask(IPPROTO_UDP, from, to);
    if (a.result == Answer::Result::Found && a.inode == 0 && a.uid == 0) {
        out.kind = QnSocketOwner::Kind::Nobody;
        out.why = "no program holds its socket";
        return out;
    }
    return Decide(out, a, IPPROTO_UDP);
}

QnSocketOwner QnPortHolder(int type, const sockaddr_in &at)
{
    QnSocketOwner out;
    out.peer = QnEndpointText(at);
    sockaddr_in anyone{};
    anyone.sin_family = AF_INET;
    // TCP: the listener the look-up finds for a connection to `at`; UDP: the
    // socket that gets a datagram sent to it.
    const int protocol = type == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP;
    // Ask wants the socket's own end first for TCP and second for UDP, so `at` changes places with
    // the protocol.
    const Answer a = protocol == IPPROTO_UDP ? Ask(protocol, anyone, at) : Ask(protocol, at, anyone);
    // Both zeros are needed for Nobody: a socket held by root also has uid 0 but comes with an
    // inode, and goes on to Decide.
    if (a.result == Answer::Result::Found && a.inode == 0 && a.uid == 0) {
        out.kind = QnSocketOwner::Kind::Nobody;
        out.why = "no program holds its socket";
        return out;
    }
    return Decide(out, a, protocol);
}

std::string QnTakenPortText(int type, const sockaddr_in &at, const QnSocketOwner &holder)
{
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &at.sin_addr, address, sizeof address);
    std::string text = std::string(type == SOCK_DGRAM ? "UDP" : "TCP") + " port " + std::to_string(ntohs(at.sin_port)) +
                       " of " + address + " is held by ";
    switch (holder.kind) {
    case QnSocketOwner::Kind::Other: return text + "another account (uid " + std::to_string(holder.uid) + ")";
    case QnSocketOwner::Kind::Own: return text + "another program of yours";
    case QnSocketOwner::Kind::Nobody:
    case QnSocketOwner::Kind::Unknown: break;
    }
    return text + "another program";
}

std::string QnTakenPortText(int type, const sockaddr_in &at)
{
    // The holder is looked up now, not when the port was found taken. If it has closed its socket
    // since, the neutral wording results.
    return QnTakenPortText(type, at, QnPortHolder(type, at));
}
