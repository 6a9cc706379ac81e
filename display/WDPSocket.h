#pragma once
// TCP sockets of the Wi-Fi Display engines. "Any local address" is this
// machine's own address (QnAnyLocalAddress); peers are in 127.0.0.0/8 only.
#include "platform/win32/Refusals.h"
#include "platform/win32/Sockets.h"
#include "platform/win32/Types.h"
#include "platform/win32/Window.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace wdpnet {

constexpr int kListenBacklog = kQnListenBacklog;
// A listening socket on this machine's address, not blocking; -1 on failure
// (errno set; for a port another program holds, `taken` says who holds it).
int Listen(USHORT port, int backlog = kListenBacklog, std::string *taken = nullptr);
// Takes every connection waiting on a listening socket, at most `most`, and
// hands each to `take` (which closes it or keeps it): a flood of them is
// taken at the pace it comes, not one a round.
void AcceptWaiting(int listenFd, size_t most, const std::function<void(int fd)> &take);
// A connection from this machine's address to ip:port, waiting up to
// timeoutMs; -1 on failure.
int Connect(const char *ip, USHORT port, int timeoutMs);
// Bound to this machine's address, not connected; -1 on failure.
int BoundSocket();
// Connects a bound socket; false on failure.
bool ConnectBound(int fd, const char *ip, USHORT port, int timeoutMs);
std::string PeerAddress(int fd);
// Whether the other end of a connection is a socket of this user's (another
// local account may bind any loopback address). When not, the log names the
// endpoint, the peer and why, and `window` is told (PostRefusal) unless no
// program holds the other end. A client asks right after its connect, and
// waits up to waitMs for the server to take the connection.
// With `refusals`, a peer's refusals are said once an interval, with their
// count (a flood of them costs a line, and a message to the window).
bool OwnPeer(int fd, const char *endpoint, HWND window, int waitMs = 0, QnRefusals *refusals = nullptr);
// A server found its port taken: says who holds it in the log, as
// `endpoint`'s, and to the window (MSG_WDP_PORT_TAKEN), which reads the text
// with TakenPortText().
void TellTakenPort(HWND window, const char *endpoint, USHORT port, const std::string &text);
// The last taken port told ("TCP port 10600 of 127.0.49.200 is held by
// another account (uid 65534)"), empty when none.
std::string TakenPortText();
// MSG_WDP_PEER_REFUSED to the window, for a refusal of this program's or of
// a library's: the peer ("127.0.49.100:40312") and the uid of its account,
// -1 when none is known.
void PostRefusal(HWND window, std::string_view peer, LONG uid);
// A refusal a library reports: its WDP_PEER_REFUSAL record, or when it gave
// none, the peer alone. Logged as `who`'s and posted to the window.
void TellRefusal(HWND window, const char *who, const void *record, const char *peer);
// 1 readable, 0 time-out, -1 error.
int WaitReadable(int fd, int timeoutMs);
// The peer closed its side (or the connection failed); for a connection on
// which the peer sends nothing.
bool PeerHasClosed(int fd);
// Bytes sent, or -1.
long SendAll(int fd, std::span<const BYTE> bytes);
void Close(int &fd);

} // namespace wdpnet
