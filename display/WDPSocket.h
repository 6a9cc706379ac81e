#pragma once
// TCP sockets of the Wi-Fi Display engines. "Any local address" is this
// machine's own address (QnAnyLocalAddress); peers are in 127.0.0.0/8 only.
#include "platform/win32/Types.h"

#include <span>
#include <string>

namespace wdpnet {

// A listening socket on this machine's address; -1 on failure (errno set).
int Listen(USHORT port, int backlog);
// Waits up to timeoutMs for a connection; -1 on time-out or failure.
int Accept(int listenFd, int timeoutMs);
// A connection from this machine's address to ip:port, waiting up to
// timeoutMs; -1 on failure.
int Connect(const char *ip, USHORT port, int timeoutMs);
// Bound to this machine's address, not connected; -1 on failure.
int BoundSocket();
// Connects a bound socket; false on failure.
bool ConnectBound(int fd, const char *ip, USHORT port, int timeoutMs);
std::string PeerAddress(int fd);
// 1 readable, 0 time-out, -1 error.
int WaitReadable(int fd, int timeoutMs);
// The peer closed its side (or the connection failed); for a connection on
// which the peer sends nothing.
bool PeerHasClosed(int fd);
// Bytes sent, or -1.
long SendAll(int fd, std::span<const BYTE> bytes);
void Close(int &fd);

} // namespace wdpnet
