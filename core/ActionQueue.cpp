/*
 * Turns connection requests into entries that own their data, merges them into one queue and
 * carries them out from the head. Run publishes the id of the entry in progress, and Insert and
 * HoldFor read it, so requests may be added from inside the carryOut callback. Ids start at 1,
 * which leaves 0 free to mean that nothing runs.
 */
#include "core/ActionQueue.h"

#include "core/Records.h"

#include <algorithm>
#include <cstring>

namespace {

// Produced by nobody; merged like a profile request and never carried out.
constexpr ULONG kActionTypeReserved = 4;

bool IsProfileRequest(ULONG nType)
{
    return nType == ACTION_PROFILE || nType == kActionTypeReserved;
}

} // namespace

std::optional<ActionQueue::Entry> ActionQueue::MakeEntry(ULONG nType, std::uintptr_t ulData)
{
    Entry entry;
    entry.action.nType = nType;
    entry.action.ulData = ulData;
    // Taken before the data check, so a refused request uses up an id too; ids still only rise.
    entry.id = m_nextId++;
    const bool needsData = nType == ACTION_PROFILE || nType == ACTION_SSID || nType == ACTION_BSSID ||
                           nType == ACTION_WIFIDIRECT_CREDENTIAL;
    if (needsData && !ulData)
        return std::nullopt;
    const void *data = reinterpret_cast<const void *>(ulData);
    switch (nType) {
    case ACTION_PROFILE:
        // Copies of the entry share this one immutable profile.
        entry.profile = std::make_shared<const WLANPROFILE>(*static_cast<const WLANPROFILE *>(data));
        break;
    case ACTION_SSID:
        std::memcpy(&entry.ssid, data, sizeof entry.ssid);
        entry.ssid.SsidLength = static_cast<ULONG>(SsidLength(entry.ssid));
        break;
    case ACTION_BSSID: std::memcpy(entry.bssid, data, sizeof entry.bssid); break;
    case ACTION_WIFIDIRECT_CREDENTIAL: std::memcpy(&entry.wpsDone, data, sizeof entry.wpsDone); break;
    default: break;
    }
    return entry;
}

void ActionQueue::Insert(Entry entry)
{
    const ULONG nType = entry.action.nType;
    const auto waiting = [this](const Entry &a) { return a.id != m_runningId; };
    if (nType == ACTION_RESCAN) {
        std::erase_if(m_entries, [&](const Entry &a) { return waiting(a) && a.action.nType == ACTION_RESCAN; });
    } else if (IsProfileRequest(nType)) {
        // Age is judged by id, not position, because newer profile requests are put ahead of older
        // ones. With 3 waiting, adding 5 gives 5, 3; adding 7 then drops 3 and gives 7, 5.
        ULONGLONG newest = 0;
        for (const Entry &a : m_entries)
            if (waiting(a) && IsProfileRequest(a.action.nType))
                newest = std::max(newest, a.id);
        std::erase_if(m_entries,
                      [&](const Entry &a) { return waiting(a) && IsProfileRequest(a.action.nType) && a.id != newest; });
        // Searched for only after the erase, which invalidates deque iterators.
        const auto kept = std::find_if(m_entries.begin(), m_entries.end(),
                                       [&](const Entry &a) { return newest != 0 && a.id == newest; });
        if (kept != m_entries.end()) {
            entry.action.nType = kept->action.nType;
            m_entries.insert(kept, std::move(entry));
            return;
        }
    }
    m_entries.push_back(std::move(entry));
}

ActionQueue::Hold ActionQueue::HoldFor(bool workingProfileAsksSoftToken, bool promptShowing) const
{
    // The queue's order is tested first, so these answers win over an open prompt or a running
    // entry.
    if (m_entries.size() > 1) {
        const ULONG head = m_entries[0].action.nType;
        if (head == ACTION_RESCAN)
            return Hold::RescanAhead;
        if (head == ACTION_PROFILE && m_entries[1].action.nType == ACTION_RESCAN && workingProfileAsksSoftToken)
            return Hold::SoftTokenAhead;
    }
    if (promptShowing)
        return Hold::PromptShowing;
    if (Running())
        return Hold::Running;
    return Hold::None;
}

bool ActionQueue::Run(const std::function<bool(const Entry &)> &carryOut)
{
    while (!m_entries.empty()) {
        // A copy, since carryOut may insert into or clear the queue.
        const Entry entry = m_entries.front();
        m_runningId = entry.id;
        const bool goOn = carryOut(entry);
        m_runningId = 0;
        // Found again by id, as the entry may have been cleared meanwhile. It goes even when
        // carryOut answered false; the rest stay queued.
        const auto done =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &a) { return a.id == entry.id; });
        if (done != m_entries.end())
            m_entries.erase(done);
        if (!goOn)
            return false;
    }
    return true;
}
