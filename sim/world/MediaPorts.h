#pragma once
// The media socket a source's session set up, handed from the protocol
// library, which names its port to the sink in its answer to SETUP, to the
// capture library, which sends the stream from it: two libraries of one
// process, and the stream must come from the port the sink was told, which
// another program may have held (then the session took a free one). Kept
// by the address and the port the program asked for.
#include <string>

namespace sim::MediaPorts {

// Keeps the bound socket fd for address:wanted (replacing, and closing, one
// kept before).
void Keep(const std::string &address, int wanted, int fd, int port);
// The socket kept for address:wanted, handed over (the caller closes it),
// and its port; -1 when none is kept.
int Take(const std::string &address, int wanted, int &port);
// Closes the socket kept for address:wanted, when it is the one on `port`.
void Release(const std::string &address, int wanted, int port);

} // namespace sim::MediaPorts
