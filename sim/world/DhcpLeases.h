#pragma once
// The address pool of a simulated DHCP server (the soft access point's, a
// Wi-Fi Direct group owner's). Its network is 127.<b>.<c>.0/24, so whatever
// a station is handed stays on the loopback network: the server itself is
// .1 and clients get .first to .last. A client (by MAC) keeps its address
// until it is released; the lowest free address is handed out next.
// Not locked: it lives in the world's state, under the world's lock.
#include "platform/win32/Types.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Ipv4 = std::array<BYTE, 4>;
using MacAddress = std::array<BYTE, 6>;

class DhcpLeases {
public:
    // first and last are bounded to 2..254, and last is at least first.
    DhcpLeases(BYTE b, BYTE c, BYTE first = 100, BYTE last = 199);

    Ipv4 Server() const { return {127, m_b, m_c, 1}; }
    static Ipv4 Mask() { return {255, 255, 255, 0}; }

    // The client's address: the one it holds, else the lowest free one;
    // nothing when the pool is used up.
    std::optional<Ipv4> Lease(const MacAddress &mac);
    // The address the client holds.
    std::optional<Ipv4> Find(const MacAddress &mac) const;
    void Release(const MacAddress &mac);
    void Clear() { m_leases.clear(); }
    size_t Count() const { return m_leases.size(); }

private:
    struct Held {
        MacAddress mac;
        BYTE host;
    };
    BYTE m_b;
    BYTE m_c;
    BYTE m_first;
    BYTE m_last;
    std::vector<Held> m_leases;
};

// "127.0.47.100"
std::string Ipv4Text(const Ipv4 &ip);

} // namespace sim
