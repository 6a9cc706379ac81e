#pragma once
// Where sockets of this machine may bind and connect.
//
// "Any local address" is the simulated machine's own loopback address (the
// system provider's LocalAddress), so programs of several simulated machines
// run side by side on one host with the same port numbers. Connections and
// datagrams go only to 127.0.0.0/8: nothing leaves the host.
#include "Types.h"

#include <string>

struct sockaddr_in;

// The connections every listening socket of the program and the stand-ins
// holds for it, TCP and Unix alike: room for a flood of another account's
// beside the user's own peer while its server takes and closes them.
constexpr int kQnListenBacklog = 128;

// The dotted address that stands for "any local address" (0.0.0.0).
std::string QnAnyLocalAddress();

// The address a bind to `address` takes: "0.0.0.0", "" and null give
// QnAnyLocalAddress(); a loopback address is kept; anything else is refused
// (false).
bool QnBindAddress(const char *address, sockaddr_in &out, USHORT port);

// Fills out for a connection or datagram to address:port; false (and a log
// line) for an address outside 127.0.0.0/8 or one that does not parse.
bool QnPeerAddress(const char *address, sockaddr_in &out, USHORT port);

// True for an IPv4 address (network byte order) inside 127.0.0.0/8.
bool QnIsLoopback(ULONG addressNetworkOrder);
