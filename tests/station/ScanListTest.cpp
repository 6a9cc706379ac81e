// The scan-list walk takes only entries that lie whole inside the buffer.
#include "station/ScanList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a scan list in memory: the count first, then the entries one behind the other from the
// end of the header. The caller chooses a size that holds all it adds.
class ScanBuffer {
public:
    explicit ScanBuffer(size_t size) : bytes(size, 0) {}

    // Appends an entry of `length` bytes (at least the fixed part) with the SSID.
    void Add(ULONG length, const std::string &ssid)
    {
        NDIS_WLAN_BSSID_EX entry{};
        entry.Length = length;
        entry.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
        std::memcpy(entry.Ssid.Ssid, ssid.data(), std::min<size_t>(ssid.size(), 32));
        // Copies the fixed part and then moves on by the declared length, so the extra bytes of a
        // longer entry stay zero.
        std::memcpy(bytes.data() + used, &entry, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
        used += length;
        SetCount(++count);
    }
    void SetCount(ULONG n) { std::memcpy(bytes.data(), &n, sizeof n); }

    std::vector<BYTE> bytes;
    size_t used = NDIS_802_11_BSSID_LIST_HEADER_SIZE;
    ULONG count = 0;
};

// The size is given apart from the buffer, so a test can claim less than the memory really holds.
std::vector<std::string> Walk(const ScanBuffer &buffer, size_t size)
{
    std::vector<std::string> ssids;
    ScanListView(buffer.bytes.data(), size).ForEach(
        [&](const NDIS_WLAN_BSSID_EX &entry) { ssids.push_back(SsidText(entry.Ssid)); });
    return ssids;
}

} // namespace

// The first entry is 20 bytes longer than the fixed part. A walk in fixed steps would start
// reading the second one inside those bytes and miss its name.
TEST(ScanListView, WalksEntriesByTheirOwnLengths)
{
    ScanBuffer buffer(4096);
    buffer.Add(NDIS_WLAN_BSSID_EX_FIXED_SIZE + 20, "first");
    buffer.Add(NDIS_WLAN_BSSID_EX_FIXED_SIZE, "second");
    EXPECT_EQ(Walk(buffer, buffer.bytes.size()), (std::vector<std::string>{"first", "second"}));
}

TEST(ScanListView, StopsAtEntriesThatDoNotFit)
{
    struct Case {
        const char *name;
        ULONG declaredCount;
        ULONG secondLength;
        size_t bufferSize;
        std::vector<std::string> expected;
    };
    const size_t fixed = NDIS_WLAN_BSSID_EX_FIXED_SIZE;
    const size_t twoEntries = NDIS_802_11_BSSID_LIST_HEADER_SIZE + 2 * fixed;
    // The entries before the bad one are still given. With 50 declared and room for two, both come
    // out; one byte less and the second no longer fits; two bytes cannot even hold the count, so
    // the list is empty.
    const Case cases[] = {
        {"count larger than the entries", 50, static_cast<ULONG>(fixed), twoEntries, {"a", "b"}},
        {"length shorter than the fixed part", 2, 8, 4096, {"a"}},
        {"length running past the buffer", 2, 100000, 4096, {"a"}},
        {"buffer cut inside an entry", 2, static_cast<ULONG>(fixed), twoEntries - 1, {"a"}},
        {"buffer too small for the count", 2, static_cast<ULONG>(fixed), 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScanBuffer buffer(4096);
        buffer.Add(static_cast<ULONG>(fixed), "a");
        buffer.Add(static_cast<ULONG>(fixed), "b");
        // Overwrite the second entry's length and the count as the case says.
        std::memcpy(buffer.bytes.data() + NDIS_802_11_BSSID_LIST_HEADER_SIZE + fixed, &c.secondLength,
                    sizeof c.secondLength);
        buffer.SetCount(c.declaredCount);
        EXPECT_EQ(Walk(buffer, c.bufferSize), c.expected);
    }
}

// A claimed length of 1000 is cut to the 32 bytes the field has, so nothing behind the field is
// read.
TEST(ScanListView, SsidLengthIsBoundedByTheField)
{
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = 1000;
    std::memset(ssid.Ssid, 'x', sizeof ssid.Ssid);
    EXPECT_EQ(SsidText(ssid), std::string(32, 'x'));
}
