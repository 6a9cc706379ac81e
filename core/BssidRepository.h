#pragma once
// The BSSID repository: recently seen networks merged from each fresh scan,
// and the bounded walk every reader of a scan list uses.
#include "platform/win32/Types.h"
#include "sdk/WlanTypes.h"

#include <cstddef>
#include <memory>
#include <string_view>

class QNWLLIB;

namespace qn {

// A network not in the fresh scan stays for this long after it was last seen
// (100-ns units): 15 seconds.
inline constexpr ULONGLONG kBssidRetention = 150000000ull;

// A scan list in the NDIS layout, read within its buffer whatever its count
// and length fields say. An entry counts when its Length covers the fixed
// fields and its elements (IELength), and it ends inside the buffer; the walk
// stops at the first entry that does not, and after QNWL_SCAN_MAX_ENTRIES.
class BssidListView {
public:
    BssidListView(const BYTE *buffer, size_t size);

    // The entries that pass the checks, at most the count the list claims.
    ULONG Count() const { return m_count; }
    // The count field as written.
    ULONG ClaimedCount() const { return m_claimed; }

    // Entry i (below Count()): where it starts in the buffer and its length.
    size_t Offset(ULONG i) const { return m_offsets[i]; }
    ULONG Length(ULONG i) const;
    const BYTE *Data(ULONG i) const { return m_buffer + m_offsets[i]; }
    // The fixed fields of entry i, copied (entries need not be aligned); the
    // elements stay in the buffer: Data(i) + NDIS_WLAN_BSSID_EX_FIXED_SIZE,
    // IELength bytes.
    NDIS_WLAN_BSSID_EX Fixed(ULONG i) const;
    // The SSID bytes, at most 32 whatever SsidLength says.
    std::string_view Ssid(ULONG i) const;

private:
    const BYTE *m_buffer;
    size_t m_size;
    ULONG m_claimed = 0;
    ULONG m_count = 0;
    size_t m_offsets[QNWL_SCAN_MAX_ENTRIES] = {};
};

} // namespace qn

namespace qn {

// The largest scan list a reader asks the library for: a list that needs
// more is not read.
inline constexpr ULONG kMaxScanListSize = 1024 * 1024;

// Asks the library for its scan list into buffer (size bytes). While the
// library answers that the buffer is too small (-10) with the size it needs,
// the buffer grows to that size (at most kMaxScanListSize) and the library is
// asked again (ListRead.h); size is then the buffer's new size. Returns the
// library's last answer (0 when the entry point is missing, -10 when the list
// could not be read whole). The buffer is zeroed before each ask.
int QueryScanList(QNWLLIB &lib, std::unique_ptr<BYTE[]> &buffer, ULONG &size);

} // namespace qn

// Merges the fresh scan list (the caller's buffer of freshSize bytes, by
// default lib.ulRepositBufSize) into lib's repository, which grows to the
// fresh list's size when that is larger. Fresh entries come first in scan
// order, then the older entries seen less than 15 s ago on a channel the
// current wireless mode allows, while they fit; when the library says the
// repository is stale the fresh list replaces it. When the fresh list has an
// entry, the caller's buffer receives the merged list (as much as fits).
// Entries that fail the walk's checks are left out. Main thread.
void UpdateRepositBssidList(QNWLLIB &lib, BYTE *freshList, ULONG freshSize);
void UpdateRepositBssidList(QNWLLIB &lib, BYTE *freshList);
