#pragma once
// The simulated driver's Wi-Fi Direct state, a part of the world's state
// (World::State::p2p). What changes it is in P2p.h.
#include "sdk/QnWLAPI.h"
#include "sim/world/Scenario.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct P2pPeerState {
    P2pPeerConf conf;
    bool found = false;      // the running discovery reported it
    bool requesting = false; // it asked to join the group we own and waits for our answer
};

enum class P2pRole { None, Owner, Client };

// The group this computer is in.
struct P2pGroup {
    P2pRole role = P2pRole::None;
    std::string owner;                                    // the peer that owns it, when we are a client
    std::vector<std::string> members;                     // the other peers in it, in join order
    std::map<std::string, std::array<BYTE, 4>> addresses; // peer -> its address
    std::string ssid;
    std::string key; // secret
    bool autonomous = false;
    ULONG channel = 0;      // operating channel of a group we own
    bool addressed = false; // we have an address on the link
    std::array<BYTE, 4> ip{};
    unsigned nextHost = 10;
};

// The connection being set up with one peer.
enum class P2pStage { Idle, AwaitPin, Negotiating, Wps, AwaitJoin, Joining };

struct P2pConnect {
    P2pStage stage = P2pStage::Idle;
    unsigned run = 0;
    std::string peer;
    ULONG method = 0;   // WIFI_DIRECT_WPSE_ bit
    std::string pin;    // digits; secret
    bool weOwn = false; // this computer owns the group that forms
    bool persistent = false;
    std::string ssid;
    std::string key; // secret
};

struct P2pState {
    bool on = false;        // switched on in the driver (CONFIG_MODE_ENABLE)
    HANDLE event = nullptr; // the program's named event, from QNWL_InitWifiDirect
    bool armed = true;      // the program acknowledged the last event
    bool delivered = false; // `current` was signalled and is not acknowledged yet
    WIFIDIRECT_STATUS current{};
    std::deque<WIFIDIRECT_STATUS> fifo;
    std::vector<P2pPeerState> peers;
    unsigned discoverRun = 0;
    // Discovery steps still to come: counted, not timed, so that a slow
    // machine finds every peer a fast one does.
    unsigned discoverSteps = 0;
    P2pGroup group;
    P2pConnect connect;
    bool tieBreaker = false;
    std::array<BYTE, 4> handedIp{}; // what QNWL_SetWifiDirectIP last took
};

} // namespace sim
