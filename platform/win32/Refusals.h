#pragma once
// Refusals of peers, said without letting a flood of them fill the log or a
// window's message queue: a peer's first refusal is said at once, the ones
// after it within the interval are only counted, and the first one said
// after the interval carries their count. A peer is an address and its
// account: another account that changes its port on every connection or
// datagram is one peer. One object serves one server (or one stream), for a
// bounded number of peers and a bounded number of lines an interval; it may
// be called from several threads.
#include "platform/win32/SocketOwner.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

class QnRefusals {
public:
    static constexpr std::chrono::seconds kInterval{10};
    // Peers told apart; beyond them, the rest count as one.
    static constexpr size_t kMaxPeers = 64;
    // Refusals said an interval, of all peers together.
    static constexpr int kMaxSaid = 16;

    explicit QnRefusals(std::chrono::milliseconds interval = kInterval) : m_interval(interval) {}

    // Whether to say this refusal now; `unsaid` gets how many refusals of
    // the same peer went unsaid before it.
    bool Say(const QnSocketOwner &owner, unsigned long &unsaid);
    // The same for a peer named by a key of the caller's.
    bool Say(const std::string &peer, unsigned long &unsaid);
    // The same at a moment given.
    bool Say(const std::string &peer, unsigned long &unsaid, std::chrono::steady_clock::time_point now);

private:
    struct Peer {
        std::chrono::steady_clock::time_point said{};
        bool everSaid = false;
        unsigned long unsaid = 0;
    };
    std::mutex m_mutex;
    std::chrono::milliseconds m_interval;
    std::map<std::string, Peer> m_peers;
    std::chrono::steady_clock::time_point m_windowStart{};
    int m_saidInWindow = 0;
};

// A refusal as a log line says it: "refused 127.0.49.100:40312: its socket
// is another account's (uid 1001)", and ", 12 more refused since" when some
// went unsaid before it.
std::string QnRefusalText(const QnSocketOwner &owner, unsigned long unsaid);
// The count part alone ("" for none).
std::string QnUnsaidText(unsigned long unsaid);
