#pragma once
// The main window's connection action queue without the window: its entries,
// the running and next ids, and the merge and hold rules. The main window
// fills in what a hold depends on (the working profile, an open prompt) and
// carries out each entry.
#include "core/ActionData.h"
#include "sdk/QnWLAPI.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class ActionQueue {
public:
    // One request. It owns a copy of what its requester pointed at, so the
    // requester's record may change or die.
    struct Entry {
        ACTION_DATA action; // ulData: the requester's address, for the log only
        ULONGLONG id = 0;   // tells the running entry apart from later ones
        // Queued while another entry ran: its profile becomes the working
        // profile only when it runs.
        bool loadWorkingProfile = false;
        std::shared_ptr<const WLANPROFILE> profile; // ACTION_PROFILE
        NDIS_802_11_SSID ssid{};                    // ACTION_SSID
        UCHAR bssid[6] = {};                        // ACTION_BSSID
        WIFIDIRECT_WPS_DONE wpsDone{};              // ACTION_WIFIDIRECT_CREDENTIAL
    };

    // Why an added request does not run at once.
    enum class Hold {
        None,
        // More than one entry and a rescan at the head.
        RescanAhead,
        // A profile ahead of a rescan while the working profile asks for a soft token.
        SoftTokenAhead,
        // The tunnel prompt is showing.
        PromptShowing,
        // An entry runs (its prompt is open); the run reaches the new one.
        Running,
    };

    // A new entry with a copy of the request's data and the next id; none
    // when a request that needs data came without any.
    std::optional<Entry> MakeEntry(ULONG nType, std::uintptr_t ulData);

    // Merges the entry in. A rescan replaces the queued rescans and goes
    // last. A profile request goes directly ahead of the newest queued one,
    // taking its kind, and the older ones go. The running entry stays where
    // it is.
    void Insert(Entry entry);

    Hold HoldFor(bool workingProfileAsksSoftToken, bool promptShowing) const;

    // Carries out the entries from the head until none is left (true) or
    // carryOut answers false (false). Each carried-out entry goes, and only
    // it, whatever was merged in ahead of it meanwhile.
    bool Run(const std::function<bool(const Entry &)> &carryOut);

    bool Running() const { return m_runningId != 0; }
    const std::deque<Entry> &Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    std::deque<Entry> m_entries;
    // The entry being carried out (0: none), and the next entry's id.
    ULONGLONG m_runningId = 0;
    ULONGLONG m_nextId = 1;
};
