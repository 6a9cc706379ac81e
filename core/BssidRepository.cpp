/*
 * Keeps a merged list of nearby networks on top of single scans, which may miss a network that is
 * still there. QueryScanList fetches a raw list, and UpdateRepositBssidList merges such a list
 * into the repository buffer held by the library object. The merge is built in a separate work
 * buffer, because the old repository is still being read while the new list takes shape.
 * BssidListView is the walk both lists are read through. The repository buffer and ftBssidLastSeen
 * run in parallel: slot k holds the time for entry k, so both are rewritten together at the end.
 */
#include "core/BssidRepository.h"

#include "core/DebugLog.h"
#include "core/ListRead.h"
#include "core/QnwlLib.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qn {

BssidListView::BssidListView(const BYTE *buffer, size_t size) : m_buffer(buffer), m_size(buffer ? size : 0)
{
    // A null or too short buffer leaves both counts at zero, so callers can loop up to Count()
    // without checking the buffer first.
    if (m_size < NDIS_802_11_BSSID_LIST_HEADER_SIZE)
        return;
    std::memcpy(&m_claimed, m_buffer, sizeof m_claimed);
    size_t pos = NDIS_802_11_BSSID_LIST_HEADER_SIZE;
    ULONG limit = std::min(m_claimed, QNWL_SCAN_MAX_ENTRIES);
    while (m_count < limit) {
        // pos never passes m_size, since an accepted length is at most what remains, so this
        // subtraction cannot wrap. With 200 bytes left, an entry claiming 240 ends the walk.
        if (m_size - pos < NDIS_WLAN_BSSID_EX_FIXED_SIZE)
            break;
        ULONG length, ieLength;
        // Copied out because an entry may start at any byte offset, where a direct ULONG read
        // could be misaligned.
        std::memcpy(&length, m_buffer + pos + offsetof(NDIS_WLAN_BSSID_EX, Length), sizeof length);
        std::memcpy(&ieLength, m_buffer + pos + offsetof(NDIS_WLAN_BSSID_EX, IELength), sizeof ieLength);
        if (length < NDIS_WLAN_BSSID_EX_FIXED_SIZE || length > m_size - pos ||
            ieLength > length - NDIS_WLAN_BSSID_EX_FIXED_SIZE)
            break;
        m_offsets[m_count++] = pos;
        pos += length;
    }
}

ULONG BssidListView::Length(ULONG i) const
{
    ULONG length;
    std::memcpy(&length, m_buffer + m_offsets[i], sizeof length);
    return length;
}

NDIS_WLAN_BSSID_EX BssidListView::Fixed(ULONG i) const
{
    NDIS_WLAN_BSSID_EX e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(&e, m_buffer + m_offsets[i], NDIS_WLAN_BSSID_EX_FIXED_SIZE);
    return e;
}

std::string_view BssidListView::Ssid(ULONG i) const
{
    ULONG n;
    std::memcpy(&n, m_buffer + m_offsets[i] + offsetof(NDIS_WLAN_BSSID_EX, Ssid), sizeof n);
    const char *s = reinterpret_cast<const char *>(m_buffer + m_offsets[i] + offsetof(NDIS_WLAN_BSSID_EX, Ssid) +
                                                   offsetof(NDIS_802_11_SSID, Ssid));
    // The view points into the list's buffer and is not terminated, so it must not outlive that
    // buffer.
    return std::string_view(s, std::min<ULONG>(n, 32));
}

} // namespace qn

namespace {

ULONGLONG ToUnits(const FILETIME &ft)
{
    // The high half is widened before the shift; a 32-bit value cannot be shifted by 32. High 1
    // and low 0 give 4294967296.
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The channels the adapter may use in its current wireless mode; empty when
// an entry point is missing.
std::vector<UCHAR> AllowedChannels(QNWLLIB &lib)
{
    UCHAR channels[64] = {};
    ULONG count = 0;
    if (!lib.QNWL_QueryWirelessMode || !lib.QNWL_ConvertPhyModeToAdHocMode || !lib.QNWL_GetAvailableChannels)
        return {};
    LONG phyMode = 0, adhocMode = 0;
    lib.QNWL_QueryWirelessMode(&phyMode);
    lib.QNWL_ConvertPhyModeToAdHocMode(phyMode, &adhocMode);
    lib.QNWL_GetAvailableChannels(1, phyMode, adhocMode, channels, &count, 0);
    return std::vector<UCHAR>(channels, channels + std::min<ULONG>(count, sizeof channels));
}

} // namespace

int qn::QueryScanList(QNWLLIB &lib, std::unique_ptr<BYTE[]> &buffer, ULONG &size)
{
    if (!lib.QNWL_SiteSurveyQuery)
        return 0;
    // The list's count is in bytes.
    const ULONG first = std::max<ULONG>(buffer ? size : 0, NDIS_802_11_BSSID_LIST_HEADER_SIZE);
    const ListAnswer a = ReadSizedList("QNWL_SiteSurveyQuery", first, kMaxScanListSize, [&](ULONG room, ULONG &needed) {
        // An existing buffer that is already large enough is reused. The whole of it is offered to
        // the library, not just the room asked for.
        if (!buffer || size < room) {
            buffer = std::make_unique<BYTE[]>(room);
            size = room;
        }
        std::memset(buffer.get(), 0, size);
        needed = size;
        return lib.QNWL_SiteSurveyQuery(reinterpret_cast<NDIS_802_11_BSSID_LIST_EX *>(buffer.get()), &needed);
    });
    // A non-negative answer without a whole list is turned into the too-small error, so the caller
    // cannot take it for success.
    return a.ok || a.result < 0 ? a.result : QNWL_ERROR_BUFFER_TOO_SMALL;
}

void UpdateRepositBssidList(QNWLLIB &lib, BYTE *freshList)
{
    UpdateRepositBssidList(lib, freshList, lib.ulRepositBufSize);
}

void UpdateRepositBssidList(QNWLLIB &lib, BYTE *freshList, ULONG freshSize)
{
    // A larger scan enlarges the repository and keeps its old entries. Beyond kMaxScanListSize it
    // does not grow, and the fresh size is cut to the repository's below.
    if (freshSize > lib.ulRepositBufSize && freshSize <= qn::kMaxScanListSize) {
        // The repository holds at least what one scan brings.
        BYTE *grown = new BYTE[freshSize]();
        if (lib.pRepositBssidList)
            std::memcpy(grown, lib.pRepositBssidList, lib.ulRepositBufSize);
        delete[] lib.pRepositBssidList;
        lib.pRepositBssidList = grown;
        lib.ulRepositBufSize = freshSize;
    }
    const size_t bufSize = lib.ulRepositBufSize;
    if (!freshList || !lib.pRepositBssidList || bufSize < NDIS_802_11_BSSID_LIST_HEADER_SIZE ||
        freshSize < NDIS_802_11_BSSID_LIST_HEADER_SIZE)
        return;
    freshSize = std::min<ULONG>(freshSize, static_cast<ULONG>(bufSize));

    std::vector<UCHAR> allowed = AllowedChannels(lib);
    FILETIME nowFt;
    GetSystemTimeAsFileTime(&nowFt);
    const ULONGLONG now = ToUnits(nowFt);

    // Reused between merges (main thread): a scan list is large enough that
    // a fresh allocation each time costs more than the merge.
    static std::vector<BYTE> work;
    work.assign(bufSize, 0);
    std::memcpy(work.data(), freshList, freshSize);

    if (QnCall(lib.QNWL_CheckBssidRepositTime)) {
        // Copies the full buffer, zero tail included, so nothing of the old list remains. Each
        // entry then counts as seen now.
        std::memcpy(lib.pRepositBssidList, work.data(), bufSize);
        ULONG n = qn::BssidListView(lib.pRepositBssidList, bufSize).Count();
        for (ULONG k = 0; k < n; ++k)
            lib.ftBssidLastSeen[k] = nowFt;
        return;
    }

    std::vector<FILETIME> times;
    qn::BssidListView fresh(freshList, freshSize);
    size_t used = NDIS_802_11_BSSID_LIST_HEADER_SIZE;
    for (ULONG i = 0; i < fresh.Count(); ++i) {
        times.push_back(nowFt);
        if (DebugLogEnabled(3)) {
            std::string ssid(fresh.Ssid(i));
            DebugLog(3, "[QnUI] UpdateRepositBssidList:listTempRepositBssid.pBssidList->Bssid[%d]->Ssid.Ssid = %s",
                     static_cast<int>(i), ssid.c_str());
            DebugLog(3, "[QnUI] UpdateRepositBssidList:listTempRepositBssid.pBssidList->Bssid[%d] = %d",
                     static_cast<int>(i), static_cast<int>(fresh.Length(i)));
        }
        used += fresh.Length(i);
    }
    // Entries past a bad one are not part of the list.
    ULONG count = fresh.Count();

    // Packs the six address bytes into one integer with the rest zero. Byte order does not matter,
    // as the keys are only compared with each other.
    const auto macKey = [](const BYTE *entry) {
        ULONGLONG key = 0;
        std::memcpy(&key, entry + offsetof(NDIS_WLAN_BSSID_EX, MacAddress), 6);
        return key;
    };
    std::vector<ULONGLONG> freshMacs;
    freshMacs.reserve(fresh.Count());
    for (ULONG i = 0; i < fresh.Count(); ++i)
        freshMacs.push_back(macKey(fresh.Data(i)));
    std::sort(freshMacs.begin(), freshMacs.end());

    qn::BssidListView repo(lib.pRepositBssidList, bufSize);
    bool refused = false;
    for (ULONG j = 0; j < repo.Count(); ++j) {
        if (std::binary_search(freshMacs.begin(), freshMacs.end(), macKey(repo.Data(j))))
            continue;
        const FILETIME seenFt = lib.ftBssidLastSeen[j];
        const ULONGLONG seen = ToUnits(seenFt);
        // A time in the future, as after the clock is set back, would wrap the subtraction, so it
        // is tested first. An entry 149000000 units old stays; one of exactly 150000000 goes.
        if (seen > now || now - seen >= qn::kBssidRetention)
            continue;
        ULONG freq = repo.Fixed(j).Configuration.DSConfig;
        int channel = QnCall(lib.QNWL_FrequencyToChannel, freq);
        // The range test is needed because of the narrowing cast: 257 would become channel 1. An
        // empty allowed list drops every entry that is not in the fresh scan.
        if (std::find(allowed.begin(), allowed.end(), static_cast<UCHAR>(channel)) == allowed.end() || channel <= 0 ||
            channel > 255)
            continue;
        ULONG length = repo.Length(j);
        // After the first entry that does not fit, later ones are turned away too, even if they
        // are shorter.
        if (!refused && used + length <= bufSize && count < QNWL_SCAN_MAX_ENTRIES) {
            std::memcpy(work.data() + used, repo.Data(j), length);
            used += length;
            ++count;
            times.push_back(seenFt);
        } else {
            refused = true;
            DebugLog(1, "[QnUI] Update Bssid List might reach buffer limit(%d bytes)! Stop adding new Bssid\n",
                     static_cast<int>(bufSize));
        }
    }
    std::memcpy(work.data(), &count, sizeof count);

    std::memcpy(lib.pRepositBssidList, work.data(), used);
    if (fresh.Count() > 0)
        std::memcpy(freshList, work.data(), freshSize);
    // Written last, because the loop above still needs the old times by their old index.
    for (size_t k = 0; k < times.size(); ++k)
        lib.ftBssidLastSeen[k] = times[k];
}

void QNWLLIB::UpdateRepositBssidList(BYTE *freshList)
{
    ::UpdateRepositBssidList(*this, freshList);
}

void QNWLLIB::UpdateRepositBssidList(BYTE *freshList, ULONG freshSize)
{
    ::UpdateRepositBssidList(*this, freshList, freshSize);
}
