#pragma once
// The simulated driver's Wi-Fi Display state, a part of the world's state
// (World::State::wfd). What changes it is in Wfd.h.
#include "sdk/QnWLAPI.h"
#include "sim/world/Scenario.h"

#include <vector>

namespace sim {

struct WfdDeviceState {
    WfdDeviceConf conf;
    bool tdlsUp = false;
    unsigned tdlsRun = 0; // a set-up in progress; a newer request or a teardown makes it stale
    // In the peer table: once there, it stays while it is in range, through
    // new discovery runs, until Wi-Fi Direct goes off or the adapter goes.
    bool listed = false;
};

struct WfdState {
    HANDLE event = nullptr; // the program's named event, from QNWL_InitWifiDisplay
    bool tdlsEnabled = false;
    unsigned tableStart = 0; // where the ring of the peer table starts
    std::vector<WfdDeviceState> devices;
    WDP_STATUS_RECORD status{}; // the last event's record, what QT_OID_WDP_STATUS reads
    unsigned tdlsRuns = 0;
};

} // namespace sim
