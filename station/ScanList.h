#pragma once
// A bounded walk over a scan list in the NDIS BSSID-list layout: a count,
// then entries that each start with their own length.
#include "sdk/WlanTypes.h"

#include <algorithm>
#include <cstring>
#include <string>

class ScanListView {
public:
    static constexpr ULONG kMaxEntries = 1024;

    ScanListView(const BYTE *buffer, size_t size) : m_buffer(buffer), m_size(size) {}

    // The count the list declares, 0 when the buffer cannot hold it.
    ULONG Count() const
    {
        if (!m_buffer || m_size < NDIS_802_11_BSSID_LIST_HEADER_SIZE)
            return 0;
        ULONG count = 0;
        std::memcpy(&count, m_buffer, sizeof count);
        return count;
    }

    // Calls fn for each entry in order. An entry shorter than its fixed part
    // or running past the buffer ends the walk.
    template <class Fn>
    void ForEach(Fn &&fn) const
    {
        const ULONG count = std::min(Count(), kMaxEntries);
        size_t offset = NDIS_802_11_BSSID_LIST_HEADER_SIZE;
        for (ULONG i = 0; i < count; ++i) {
            if (m_size - offset < NDIS_WLAN_BSSID_EX_FIXED_SIZE)
                return;
            ULONG length = 0;
            std::memcpy(&length, m_buffer + offset, sizeof length);
            if (length < NDIS_WLAN_BSSID_EX_FIXED_SIZE || length > m_size - offset)
                return;
            fn(*reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(m_buffer + offset));
            offset += length;
        }
    }

private:
    const BYTE *m_buffer;
    size_t m_size;
};

inline std::string SsidText(const NDIS_802_11_SSID &ssid)
{
    const size_t length = std::min<size_t>(ssid.SsidLength, sizeof ssid.Ssid);
    return std::string(reinterpret_cast<const char *>(ssid.Ssid), length);
}
