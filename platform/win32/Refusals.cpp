#include "Refusals.h"

bool QnRefusals::Say(const QnSocketOwner &owner, unsigned long &unsaid)
{
    // The address without the port, which changes with every connection of
    // a flood, and the account, when one is known.
    const size_t colon = owner.peer.rfind(':');
    const std::string address = colon == std::string::npos ? owner.peer : owner.peer.substr(0, colon);
    return Say(address + (owner.kind == QnSocketOwner::Kind::Other
                              ? " uid " + std::to_string(owner.uid)
                              : " kind " + std::to_string(static_cast<int>(owner.kind))),
               unsaid);
}

bool QnRefusals::Say(const std::string &peer, unsigned long &unsaid)
{
    return Say(peer, unsaid, std::chrono::steady_clock::now());
}

bool QnRefusals::Say(const std::string &peer, unsigned long &unsaid, std::chrono::steady_clock::time_point now)
{
    unsaid = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_saidInWindow == 0 || now - m_windowStart >= m_interval) {
        m_windowStart = now;
        m_saidInWindow = 0;
    }
    auto it = m_peers.find(peer);
    if (it == m_peers.end()) {
        if (m_peers.size() >= kMaxPeers)
            std::erase_if(m_peers,
                          [&](const auto &p) { return p.second.unsaid == 0 && now - p.second.said >= m_interval; });
        // Beyond the bound, every new peer is one: an account cycling through
        // addresses is still said a bounded number of times.
        it = m_peers.size() < kMaxPeers ? m_peers.emplace(peer, Peer{}).first : m_peers.try_emplace("").first;
    }
    Peer &p = it->second;
    if ((p.everSaid && now - p.said < m_interval) || m_saidInWindow >= kMaxSaid) {
        ++p.unsaid;
        return false;
    }
    unsaid = p.unsaid;
    p.unsaid = 0;
    p.said = now;
    p.everSaid = true;
    ++m_saidInWindow;
    return true;
}

std::string QnUnsaidText(unsigned long unsaid)
{
    return unsaid ? ", " + std::to_string(unsaid) + " more refused since" : std::string();
}

std::string QnRefusalText(const QnSocketOwner &owner, unsigned long unsaid)
{
    return "refused " + owner.peer + ": " + owner.why + QnUnsaidText(unsaid);
}
