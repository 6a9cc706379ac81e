#pragma once
// What HS20.dll keeps while Hotspot 2.0 is on (Hotspot.h says how it is
// used): the credential and profile lists, their priorities, and the last
// connection made through one of them.
#include "platform/win32/Types.h"
#include "sdk/HS20.h"
#include "sdk/QnWLAPI.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The link's Hotspot 2.0 entry, when network selection made the link.
struct Hs20Link {
    bool active = false;
    UCHAR type = HS20_ENTRY_FREE; // HS20_ENTRY_
    UCHAR index = 0;
    std::string name;
    UCHAR eapType = 0; // 0 TTLS, 1 CERT, 2 SIM, 3 pre-shared key
};

struct Hs20State {
    bool on = false;  // HS20_Init succeeded, HS20_Deinit not yet
    unsigned run = 0; // changes with every HS20_Init: stale selection ticks stop
    std::vector<HS20_CREDENTIAL> credentials;
    std::vector<HS20_PROFILE> profiles;
    HS20_WEIGHT_TABLE weights{};
    bool preferred = false;
    UCHAR preferType = HS20_ENTRY_FREE;
    UCHAR preferIndex = 0;
    std::string domainName;
    // The user's own link that a Hotspot 2.0 link replaced; it comes back
    // when Hotspot 2.0 goes off, the entry goes, or no entry can be used.
    std::optional<WLANPROFILE> displaced;
    // The entry whose link was refused last, until another link is set up on
    // the user's request or through an entry: HS20_Get_Connected_Parameters
    // names it (not connected) for the program to ask about it.
    std::optional<std::string> refused;
    std::array<BYTE, 6> refusedBssid{};
    UCHAR refusedEapType = 0;
    // Links that failed with these entries; tried again once the lists change.
    std::vector<WLANPROFILE> failed;
    // The last connection through an entry, until forgotten.
    bool haveRecord = false;
    bool recordConnected = false;
    std::string recordName;
    std::array<BYTE, 6> recordBssid{};
    UCHAR recordEapType = 0;
};

} // namespace sim
