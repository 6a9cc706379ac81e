#pragma once
// Whose socket is at the other end. Every local account shares the loopback
// network and may bind any of its addresses, so a peer's address tells
// nothing of whose it is; the kernel does (sock_diag's inet_diag, the
// `uid:` of `ss -e`). A peer of this user is a socket this user's processes
// hold: every endpoint that peers reach asks here before a byte of its
// session passes, and refuses anything else. Where the kernel cannot answer
// (no sock_diag), nothing counts as this user's.
#include <netinet/in.h>
#include <string>
#include <sys/types.h>

struct QnSocketOwner {
    enum class Kind {
        Own,     // a socket of this user
        Other,   // a socket of another account (uid)
        Nobody,  // no socket there, or none a process holds
        Unknown, // the kernel could not be asked
    };
    Kind kind = Kind::Unknown;
    uid_t uid = 0;
    std::string peer; // "127.0.49.100:40312"
    std::string why;  // not this user's: why, in words, for the log

    bool Own() const { return kind == Kind::Own; }
};

// How long a client that asks right after its connect waits for the server
// to take the connection.
constexpr int kQnServerTakesMs = 3000;

// The socket at the other end of a connected TCP socket on loopback. A
// connection its server has not taken yet is waited for up to waitMs.
QnSocketOwner QnTcpPeerOwner(int fd, int waitMs = 0);

// The UDP socket that gets a datagram sent from `from` to `to`: a sender
// asks it of its receiver; a receiver asks it with from and to swapped of
// the socket a datagram came from.
QnSocketOwner QnDatagramOwner(const sockaddr_in &from, const sockaddr_in &to);

// "127.0.49.100:40312".
std::string QnEndpointText(const sockaddr_in &endpoint);

// Who holds a port a bind of this program found taken (EADDRINUSE): the
// listening TCP socket (SOCK_STREAM) or the UDP socket (SOCK_DGRAM) on `at`.
// Nobody when the kernel finds none there (it let the port go since).
QnSocketOwner QnPortHolder(int type, const sockaddr_in &at);
// How a taken port is said, in the log and to the user alike: "TCP port
// 10600 of 127.0.49.200 is held by another account (uid 65534)", "... by
// another program of yours", "... by another program".
std::string QnTakenPortText(int type, const sockaddr_in &at, const QnSocketOwner &holder);
// The same, asked of the kernel now.
std::string QnTakenPortText(int type, const sockaddr_in &at);
