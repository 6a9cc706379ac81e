/*
 * Keeps one entry of MAC and host byte per client and builds the full address afresh for each
 * answer; Lease asks Find first, so a repeated request adds no second entry.
 */
#include "sim/world/DhcpLeases.h"

#include <algorithm>

namespace sim {

DhcpLeases::DhcpLeases(BYTE b, BYTE c, BYTE first, BYTE last)
    : m_b(b), m_c(c), m_first(std::clamp<BYTE>(first, 2, 254)), m_last(std::clamp<BYTE>(last, 2, 254))
{
    // With first 200 and last 100 the range becomes 200 to 200: one address rather than none.
    m_last = std::max(m_first, m_last);
}

std::optional<Ipv4> DhcpLeases::Lease(const MacAddress &mac)
{
    if (std::optional<Ipv4> held = Find(mac))
        return held;
    // Searching from the bottom fills gaps left by Release: with 100 and 102 held, 101 is next.
    for (unsigned host = m_first; host <= m_last; ++host) {
        const bool taken = std::any_of(m_leases.begin(), m_leases.end(), [&](const Held &h) { return h.host == host; });
        if (!taken) {
            m_leases.push_back(Held{mac, static_cast<BYTE>(host)});
            return Ipv4{127, m_b, m_c, static_cast<BYTE>(host)};
        }
    }
    return std::nullopt;
}

std::optional<Ipv4> DhcpLeases::Find(const MacAddress &mac) const
{
    for (const Held &h : m_leases)
        if (h.mac == mac)
            return Ipv4{127, m_b, m_c, h.host};
    return std::nullopt;
}

void DhcpLeases::Release(const MacAddress &mac)
{
    std::erase_if(m_leases, [&](const Held &h) { return h.mac == mac; });
}

std::string Ipv4Text(const Ipv4 &ip)
{
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

} // namespace sim
