// The connection action queue on its own: how requests merge, when the queue
// holds, and how a run treats requests that arrive while an entry runs.
#include "core/ActionQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Produced by nobody; merged like a profile request.
constexpr ULONG kReserved = 4;

// The name is copied without its terminator, so the zeroed struct supplies it. A name must
// therefore be shorter than the field, because nothing here checks the length.
WLANPROFILE Profile(const std::string &name)
{
    WLANPROFILE p{};
    std::memcpy(p.strProfileName, name.data(), name.size());
    return p;
}

// Requests by short names: "R" a rescan, "S" an SSID join, "4" a request of
// the reserved kind, any other name a profile of that name.
class Requests {
public:
    ActionQueue queue;

    // Builds the entry first and inserts it in a second step. The requester's records are locals
    // of the branches, gone before Insert runs, so the entry can't lean on the pointer it was made
    // from.
    void Add(const std::string &name)
    {
        std::optional<ActionQueue::Entry> entry;
        if (name == "R") {
            entry = queue.MakeEntry(ACTION_RESCAN, 0);
        } else if (name == "S") {
            NDIS_802_11_SSID ssid{};
            entry = queue.MakeEntry(ACTION_SSID, reinterpret_cast<std::uintptr_t>(&ssid));
        } else {
            // The requester's record dies with this call.
            const WLANPROFILE p = Profile(name);
            // The reserved kind is handed a profile pointer too, yet its entry is expected to hold
            // no profile: the merge table reads it back as "4", not "4:4".
            entry = queue.MakeEntry(name == "4" ? kReserved : ACTION_PROFILE, reinterpret_cast<std::uintptr_t>(&p));
        }
        // A fatal assertion in a helper leaves only this helper, which is enough to keep the
        // dereference below from touching an empty optional.
        ASSERT_TRUE(entry.has_value()) << name;
        queue.Insert(std::move(*entry));
    }

    void AddAll(const std::vector<std::string> &names)
    {
        for (const std::string &n : names)
            Add(n);
    }

    // The later tests override the earlier ones: a stored profile replaces the letter, and the
    // reserved kind then adds its mark. A profile A that took kind 4 reads "A:4", while a bare
    // reserved entry reads "4".
    static std::string Name(const ActionQueue::Entry &e)
    {
        std::string name = e.action.nType == ACTION_RESCAN ? "R" : e.action.nType == ACTION_SSID ? "S" : "";
        if (e.profile)
            name = e.profile->strProfileName;
        // The reserved kind carries no data; a profile request that joined it took its kind.
        if (e.action.nType == kReserved)
            name = e.profile ? name + ":4" : "4";
        return name;
    }

    // The queue as short names, head first.
    std::string Queued() const
    {
        std::string out;
        for (const ActionQueue::Entry &e : queue.Entries())
            out += (out.empty() ? "" : ",") + Name(e);
        return out;
    }
};

TEST(ActionQueue, RequestsMergeByKind)
{
    struct Row {
        const char *name;
        std::vector<std::string> added;
        std::string queued;
    };
    // In the second row B goes ahead of A, then C goes ahead of B and the older A is dropped,
    // which leaves "C,B". In the third, A is the newest queued profile when B comes, so it stays,
    // and R and S keep their order behind it.
    const Row rows[] = {
        {"ANewRescanDropsQueuedRescansAndGoesLast", {"R", "A", "R"}, "A,R"},
        {"AProfileGoesAheadOfTheNewestQueuedOneAndOlderOnesGo", {"A", "B", "C"}, "C,B"},
        {"AProfileKeepsItsPlaceAmongOtherKinds", {"A", "R", "S", "B"}, "B,A,R,S"},
        {"AProfileJoiningTheReservedKindTakesIt", {"4", "A"}, "A:4,4"},
        {"JoinsBySsidAreNeverMerged", {"S", "S", "R", "S"}, "S,S,R,S"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a queue of its own, so entries of one row can't merge with those of the
        // next.
        Requests r;
        r.AddAll(row.added);
        EXPECT_EQ(r.Queued(), row.queued);
    }
}

TEST(ActionQueue, HoldsAsTheRulesSay)
{
    struct Row {
        const char *name;
        std::vector<std::string> added;
        bool softToken;
        bool prompt;
        ActionQueue::Hold hold;
    };
    using H = ActionQueue::Hold;
    // A rescan holds only with something behind it, and a profile ahead of a rescan holds only
    // with the soft token flag set. The last row has a lone profile that would otherwise run, so
    // the open prompt alone accounts for the hold.
    const Row rows[] = {
        {"ALoneRescanRuns", {"R"}, false, false, H::None},
        {"ARescanAheadOfOthersHolds", {"R", "S"}, false, false, H::RescanAhead},
        {"AProfileAheadOfARescanRuns", {"A", "R"}, false, false, H::None},
        {"ASoftTokenProfileAheadOfARescanHolds", {"A", "R"}, true, false, H::SoftTokenAhead},
        {"ASoftTokenProfileAloneRuns", {"A"}, true, false, H::None},
        {"AnOpenPromptHoldsEverything", {"A"}, false, true, H::PromptShowing},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Requests r;
        r.AddAll(row.added);
        EXPECT_EQ(r.queue.HoldFor(row.softToken, row.prompt), row.hold);
    }
}

// A request that arrives while an entry runs (its prompt is open) waits
// behind it; the running entry is neither merged away nor removed in its
// place, and the run reaches the newcomers.
TEST(ActionQueue, RequestsArrivingDuringARunWaitForTheRunToReachThem)
{
    struct Row {
        const char *name;
        std::vector<std::string> before;
        std::vector<std::string> duringFirst;
        std::string queuedDuringFirst;
        ActionQueue::Hold holdDuringFirst;
        std::string carried;
    };
    using H = ActionQueue::Hold;
    // In the last row the queue is "C,A,R" when the run starts, since C went ahead of A. B arrives
    // while C runs, so it goes behind C but ahead of A, the newest profile still waiting, giving
    // "C,B,A,R". In the first row the running rescan isn't dropped by the new one, and the hold is
    // reported as RescanAhead rather than Running.
    const Row rows[] = {
        {"ARescanDuringARescan", {"R"}, {"R"}, "R,R", H::RescanAhead, "R,R"},
        {"AProfileDuringAProfile", {"A"}, {"B"}, "A,B", H::Running, "A,B"},
        {"AProfileDuringAProfileWithOneWaiting", {"A", "R", "C"}, {"B"}, "C,B,A,R", H::Running, "C,B,A,R"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Requests r;
        r.AddAll(row.before);
        std::vector<std::string> carried;
        std::string queuedDuringFirst;
        ActionQueue::Hold holdDuringFirst = ActionQueue::Hold::None;
        const bool emptied = r.queue.Run([&](const ActionQueue::Entry &e) {
            // The list of carried names is empty only during the first call, because the name is
            // added after this block. Newcomers are thus injected once; otherwise each run entry
            // would queue more and the run might not end.
            if (carried.empty()) {
                // Inserts into the queue from inside its own run. The entry reference is read
                // again below, so it must stay valid across these insertions.
                r.AddAll(row.duringFirst);
                queuedDuringFirst = r.Queued();
                holdDuringFirst = r.queue.HoldFor(false, false);
            }
            carried.push_back(Requests::Name(e));
            return true;
        });
        // The callback returns true for every entry, so the run goes on until nothing is left,
        // including what arrived on the way, and reports that with true.
        EXPECT_TRUE(emptied);
        EXPECT_EQ(queuedDuringFirst, row.queuedDuringFirst);
        EXPECT_EQ(holdDuringFirst, row.holdDuringFirst);
        std::string joined;
        for (const std::string &c : carried)
            joined += (joined.empty() ? "" : ",") + c;
        EXPECT_EQ(joined, row.carried);
        EXPECT_TRUE(r.queue.Entries().empty());
        EXPECT_FALSE(r.queue.Running());
    }
}

TEST(ActionQueue, ARunThatStopsLeavesTheRestQueued)
{
    Requests r;
    r.AddAll({"E", "R"});
    // The callback refuses at the first entry. That entry, E, is still taken off the queue; only R
    // behind it remains, and the running state is cleared although the run ended early.
    EXPECT_FALSE(r.queue.Run([](const ActionQueue::Entry &) { return false; }));
    EXPECT_EQ(r.Queued(), "R");
    EXPECT_FALSE(r.queue.Running());
}

TEST(ActionQueue, AnEntryKeepsItsOwnCopyOfTheRequestersData)
{
    ActionQueue queue;
    WLANPROFILE p = Profile("Mine");
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = 200; // more than the field holds
    std::memcpy(ssid.Ssid, "Net", 3);
    const UCHAR bssid[6] = {1, 2, 3, 4, 5, 6};
    WIFIDIRECT_WPS_DONE done{};
    done.WpsDoneContent.KeyLength = 9;

    const auto profileEntry = queue.MakeEntry(ACTION_PROFILE, reinterpret_cast<std::uintptr_t>(&p));
    const auto ssidEntry = queue.MakeEntry(ACTION_SSID, reinterpret_cast<std::uintptr_t>(&ssid));
    // For this kind the data is the address of six raw bytes, not of a struct.
    const auto bssidEntry = queue.MakeEntry(ACTION_BSSID, reinterpret_cast<std::uintptr_t>(bssid));
    const auto doneEntry = queue.MakeEntry(ACTION_WIFIDIRECT_CREDENTIAL, reinterpret_cast<std::uintptr_t>(&done));
    // Guards the dereferences below, since an entry that was refused would be an empty optional.
    ASSERT_TRUE(profileEntry && ssidEntry && bssidEntry && doneEntry);
    // Overwriting the sources after the entries are made exposes any entry that kept a pointer
    // instead of a copy: it would now read 0xEE bytes.
    std::memset(&p, 0xEE, sizeof p);
    std::memset(&ssid, 0xEE, sizeof ssid);
    std::memset(&done, 0xEE, sizeof done);

    EXPECT_STREQ(profileEntry->profile->strProfileName, "Mine");
    // The claimed length of 200 is cut to the size of the SSID field, so code that later copies by
    // this length stays inside the entry.
    EXPECT_EQ(ssidEntry->ssid.SsidLength, sizeof ssidEntry->ssid.Ssid);
    EXPECT_EQ(std::memcmp(ssidEntry->ssid.Ssid, "Net", 3), 0);
    EXPECT_EQ(std::memcmp(bssidEntry->bssid, bssid, sizeof bssid), 0);
    EXPECT_EQ(doneEntry->wpsDone.WpsDoneContent.KeyLength, 9u);
    // The profile entry was made first and the credential entry last, so ids grow in the order of
    // making, even for entries that are never inserted.
    EXPECT_LT(profileEntry->id, doneEntry->id);
}

TEST(ActionQueue, RequestsThatNeedDataAreRefusedWithout)
{
    ActionQueue queue;
    // A zero data argument stands for a missing record. These kinds must yield no entry, whereas a
    // rescan needs no data and is accepted with zero.
    for (ULONG type : {ACTION_PROFILE, ACTION_SSID, ACTION_BSSID, ACTION_WIFIDIRECT_CREDENTIAL}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(queue.MakeEntry(type, 0).has_value());
    }
    EXPECT_TRUE(queue.MakeEntry(ACTION_RESCAN, 0).has_value());
}

} // namespace
