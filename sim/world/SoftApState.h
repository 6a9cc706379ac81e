#pragma once
// What the world keeps of the adapter's soft access point (the hosted
// network): its settings while on the air, the stations around it and
// those associated, its DHCP server and the connection sharing that feeds
// it. SoftAp.h has the behaviour.
#include "platform/win32/Types.h"
#include "sim/world/DhcpLeases.h"
#include "sim/world/Scenario.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// A station associated with the access point, in the order it came.
struct SoftApPeer {
    std::string station; // the scenario's name of the station
    MacAddress mac{};
    ULONG authState = 0; // 1: its key was right and the handshake done
    std::optional<Ipv4> ip;
    ULONGLONG associatedAt = 0; // tick
    unsigned visit = 0;         // this association; stale steps see it
};

struct SoftApState {
    bool allowed = false; // the hosted network may run (the system's setting)
    bool running = false;
    int adapter = -1; // index of the wireless adapter that hosts it
    std::string ssid;
    std::string key; // secret
    ULONG maxClients = 8;
    MacAddress bssid{};
    ULONG modeBefore = 0; // the driver's mode before the access point took the radio
    unsigned run = 0;     // changes with every start and stop
    unsigned visits = 0;
    ULONGLONG startedAt = 0;
    std::vector<StationConf> stations;
    std::vector<SoftApPeer> peers;

    bool dhcpServer = false;
    bool dhcpSharing = false;
    DhcpLeases leases{0, 47};

    // Connection sharing: the connection names of the shared (public) and
    // the private side; empty when off.
    std::string sharedFrom;
    std::string sharedTo;
};

} // namespace sim
