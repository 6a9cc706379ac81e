// The BSSID repository's merge rules and the bounded walk of scan lists.
#include "core/BssidRepository.h"
#include "TestUtil.h"
#include "core/QnwlLib.h"

#include "platform/win32/Time.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the fake library answers.
struct FakeRadio {
    // The state is global because the fakes are installed as plain function pointers and have no
    // other way to reach it. Channels 1 to 11 are the default, so channel 36 counts as not
    // allowed.
    std::vector<UCHAR> channels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    BOOL stale = FALSE;
} g_radio;

int QueryWirelessMode(LONG *mode)
{
    *mode = 9;
    return QNWL_ERROR_SUCCESS;
}
int ConvertPhyModeToAdHocMode(LONG, LONG *adhoc)
{
    *adhoc = 1;
    return QNWL_ERROR_SUCCESS;
}
// Copies the whole channel list without looking at the caller's room, so a test that lengthens the
// list must keep it within the buffer the repository code passes.
int GetAvailableChannels(ULONG, LONG, LONG, UCHAR *out, ULONG *count, ULONG)
{
    std::memcpy(out, g_radio.channels.data(), g_radio.channels.size());
    *count = static_cast<ULONG>(g_radio.channels.size());
    return QNWL_ERROR_SUCCESS;
}
// Works in kHz: 2437000 gives (2437000 - 2407000) / 5000 = 6, and 5180000 gives 36. A frequency
// outside both ranges gives 0, which is not in the channel list.
int FrequencyToChannel(ULONG khz)
{
    if (khz >= 2412000 && khz <= 2472000)
        return static_cast<int>((khz - 2407000) / 5000);
    if (khz >= 5000000)
        return static_cast<int>((khz - 5000000) / 5000);
    return 0;
}
BOOL CheckBssidRepositTime()
{
    return g_radio.stale;
}

struct Net {
    int id; // last MAC byte, also the SSID "net<id>"
    int channel = 6;
    size_t ieBytes = 0; // elements after the fixed fields
};

// The inverse of FrequencyToChannel for the channels used here: 11 becomes 2462000 and 36 becomes
// 5180000.
ULONG Freq(int channel)
{
    return channel <= 14 ? 2407000u + 5000u * static_cast<ULONG>(channel)
                         : 5000000u + 5000u * static_cast<ULONG>(channel);
}

// A scan list in a buffer of the repository's size.
std::vector<BYTE> List(const std::vector<Net> &nets, size_t size)
{
    // The layout is a four-byte count followed by entries packed back to back, each as long as its
    // own Length says. The rest of the buffer stays zero.
    std::vector<BYTE> buf(size, 0);
    ULONG count = static_cast<ULONG>(nets.size());
    std::memcpy(buf.data(), &count, 4);
    size_t pos = 4;
    for (const Net &n : nets) {
        NDIS_WLAN_BSSID_EX e{};
        e.Length = static_cast<ULONG>(NDIS_WLAN_BSSID_EX_FIXED_SIZE + n.ieBytes);
        const BYTE mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, static_cast<BYTE>(n.id)};
        std::memcpy(e.MacAddress, mac, 6);
        std::string ssid = "net" + std::to_string(n.id);
        e.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
        std::memcpy(e.Ssid.Ssid, ssid.data(), ssid.size());
        e.Configuration.DSConfig = Freq(n.channel);
        e.IELength = static_cast<ULONG>(n.ieBytes);
        // An entry that doesn't fit ends the list, but the count written above still includes it.
        // The walk then has to stop at the zero bytes or at the buffer's end.
        if (pos + e.Length > size)
            break;
        // Only the fixed part comes from the struct; the elements follow directly after it, filled
        // with the network's id. Entries can start at unaligned offsets, hence memcpy rather than
        // a cast.
        std::memcpy(buf.data() + pos, &e, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
        std::memset(buf.data() + pos + NDIS_WLAN_BSSID_EX_FIXED_SIZE, n.id, n.ieBytes);
        pos += e.Length;
    }
    return buf;
}

// The networks of a list as "id", in order; the SSID tells which network.
std::string Ids(const BYTE *buf, size_t size)
{
    qn::BssidListView v(buf, size);
    std::string out;
    for (ULONG i = 0; i < v.Count(); ++i) {
        if (!out.empty())
            out += ',';
        // Cuts off the "net" prefix. An SSID shorter than three characters would make substr
        // throw, so this helper suits only lists whose SSIDs came from List.
        out += std::string(v.Ssid(i)).substr(3);
    }
    return out;
}

class BssidRepository : public testing::Test {
protected:
    void SetUp() override
    {
        // The radio outlives a test, so changes made by an earlier one are undone here.
        g_radio = FakeRadio{};
        m_lib = std::make_unique<QNWLLIB>();
        m_lib->ulRepositBufSize = 4096;
        m_lib->pRepositBssidList = new BYTE[m_lib->ulRepositBufSize]();
        m_lib->QNWL_QueryWirelessMode = QueryWirelessMode;
        m_lib->QNWL_ConvertPhyModeToAdHocMode = ConvertPhyModeToAdHocMode;
        m_lib->QNWL_GetAvailableChannels = GetAvailableChannels;
        m_lib->QNWL_FrequencyToChannel = FrequencyToChannel;
        m_lib->QNWL_CheckBssidRepositTime = CheckBssidRepositTime;
        // The debug level belongs to the process, not to this library object, so it is saved and
        // put back in TearDown; a test may raise it freely.
        m_savedLevel = QNWLAPI.nDebugMode.load();
    }
    void TearDown() override { QNWLAPI.nDebugMode = m_savedLevel; }

    // An empty repository and the default radio, for the next case of a table.
    void Reset()
    {
        g_radio = FakeRadio{};
        std::memset(m_lib->pRepositBssidList, 0, Size());
        std::memset(m_lib->ftBssidLastSeen, 0, sizeof m_lib->ftBssidLastSeen);
    }
    size_t Size() const { return m_lib->ulRepositBufSize; }
    // The list is kept in m_fresh because the update also writes the merged result back into it,
    // and tests compare that buffer with the repository.
    std::string Merge(const std::vector<Net> &nets)
    {
        m_fresh = List(nets, Size());
        UpdateRepositBssidList(*m_lib, m_fresh.data());
        return Repo();
    }
    std::string Repo() const { return Ids(m_lib->pRepositBssidList, Size()); }
    // Makes repository entry k look seen `seconds` ago (negative: in the future).
    void Age(ULONG k, double seconds)
    {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        // A FILETIME counts 100 ns steps in two 32-bit halves, so they are joined before the
        // arithmetic and split again after it. One second is 10,000,000 steps.
        ULONGLONG t = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        // Negative seconds work through unsigned wraparound: subtracting a negative value moves
        // the time forward. The index k means the entry's place after the latest merge, not the
        // network's id.
        t -= static_cast<LONGLONG>(seconds * 10000000.0);
        m_lib->ftBssidLastSeen[k] = {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    }

    std::unique_ptr<QNWLLIB> m_lib;
    std::vector<BYTE> m_fresh;
    int m_savedLevel = 0;
};

TEST_F(BssidRepository, MergeRules)
{
    struct Case {
        const char *name;
        std::vector<Net> before;  // merged first, all seen now
        std::vector<double> ages; // then aged, per entry, in seconds
        std::vector<Net> fresh;
        const char *want; // repository after the second merge
    };
    // The ages leave room for the clock to move on before the second merge: 14.5 s has half a
    // second to spare, while 15 s can only grow older. In the last row network 2 is in both lists
    // with the same MAC address, so its older copy goes and the fresh one leads, followed by
    // network 1.
    const Case cases[] = {
        {"fresh first, then older ones seen within 15 s", {{1}, {2}, {3}}, {10, 14.5, 1}, {{4}, {5}}, "4,5,1,2,3"},
        {"15 s or more is gone", {{1}, {2}}, {15, 10}, {{4}}, "4,2"},
        {"a channel the mode does not allow is dropped", {{1, 36}, {2, 11}}, {5, 5}, {{4}}, "4,2"},
        {"a time in the future is dropped", {{1}, {2}}, {-3600, 3}, {{4}}, "4,2"},
        {"the same access point once, from the fresh scan", {{1}, {2}}, {3, 3}, {{2, 1}}, "2,1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroing the buffer also zeroes its count, so the first merge of a case finds no older
        // networks.
        Reset();
        Merge(c.before);
        for (ULONG k = 0; k < c.ages.size(); ++k)
            Age(k, c.ages[k]);
        EXPECT_EQ(Merge(c.fresh), c.want);
        // The caller sees what the repository holds.
        EXPECT_EQ(Ids(m_fresh.data(), Size()), c.want);
    }
}

TEST_F(BssidRepository, FreshDataWinsAndTimesFollowTheEntries)
{
    Merge({{1, 1}, {2}});
    Age(0, 12);
    Age(1, 4);
    Merge({{2, 11}, {3}});
    ASSERT_EQ(Repo(), "2,3,1");
    qn::BssidListView v(m_lib->pRepositBssidList, Size());
    // Network 2 was on channel 6 in the first scan and on 11 in the second; the surviving entry
    // must carry the newer frequency.
    EXPECT_EQ(v.Fixed(0).Configuration.DSConfig, Freq(11));
    // Network 1 moved to entry 2 and took its last-seen time along.
    Age(2, 14);
    EXPECT_EQ(Merge({{3}}), "3,2,1");
    // After the last merge network 1 is at entry 2 again. Reaching the 15 s limit now removes it,
    // while network 2 ahead of it stays.
    Age(2, 15);
    EXPECT_EQ(Merge({{3}}), "3,2");
}

TEST_F(BssidRepository, AnEmptyScanLeavesTheCallersBufferAndKeepsRecentNetworks)
{
    Merge({{1}, {2}});
    // Puts network 2 past the limit, so that an empty scan is seen to drop expired networks as
    // well as keep recent ones.
    Age(1, 20);
    m_fresh = List({}, Size());
    std::vector<BYTE> before = m_fresh;
    // Called directly instead of through Merge, because the test needs a copy of the buffer taken
    // between building the list and the update.
    UpdateRepositBssidList(*m_lib, m_fresh.data());
    EXPECT_EQ(m_fresh, before);
    EXPECT_EQ(Repo(), "1");
}

TEST_F(BssidRepository, StaleRepositoryIsReplacedAndRetentionStartsAnew)
{
    Merge({{1}, {2}});
    Age(0, 1);
    // Network 1 was seen a second ago and would survive a normal merge; the stale answer overrides
    // that, and the repository becomes a byte-for-byte copy of the fresh list.
    g_radio.stale = TRUE;
    std::vector<BYTE> fresh = List({{3}}, Size());
    m_fresh = fresh;
    UpdateRepositBssidList(*m_lib, m_fresh.data());
    EXPECT_EQ(std::memcmp(m_lib->pRepositBssidList, fresh.data(), Size()), 0);
    g_radio.stale = FALSE;
    // Entry 0 is now network 3. With the stale flag cleared it is kept at 14 s, so the ordinary
    // retention rule applies again after the replacement.
    Age(0, 14);
    EXPECT_EQ(Merge({{4}}), "4,3");
}

TEST_F(BssidRepository, WithoutTheChannelEntryPointsNothingOlderIsKept)
{
    Merge({{1}, {2}});
    // Without the channel query older entries can't be checked against the allowed channels, so
    // even networks seen just now are left out and only the fresh scan remains.
    m_lib->QNWL_GetAvailableChannels = nullptr;
    EXPECT_EQ(Merge({{3}}), "3");
}

TEST_F(BssidRepository, AFullBufferKeepsTheFreshEntriesAndRefusesTheRest)
{
    // 4096 bytes: the fresh entries and network 1 take 4 + 3 x 1016; network 2
    // (2016 bytes) does not fit, and network 3 (116 bytes), which would, is
    // refused after it.
    Merge({{1, 6, 900}, {2, 6, 1900}, {3, 6, 0}});
    // The limit message is expected at this level. It is raised only after the first merge, and
    // the capture starts here too, so just the second merge is counted.
    QNWLAPI.nDebugMode = 1;
    qntest::StderrCapture err;
    EXPECT_EQ(Merge({{4, 6, 900}, {5, 6, 900}}), "4,5,1");
    std::string log = err.Take();
    size_t lines = 0;
    // Stepping p past each match keeps find from returning the same one for ever. Two messages are
    // expected, one each for the refused networks 2 and 3: from offset 3052 the first would end at
    // 5068, beyond 4096, and the second at 3168.
    for (size_t p = 0; (p = log.find("might reach buffer limit(4096 bytes)", p)) != std::string::npos; ++p)
        ++lines;
    EXPECT_EQ(lines, 2u);
}

TEST_F(BssidRepository, LyingLengthsEndTheWalk)
{
    struct Case {
        const char *name;
        std::function<void(std::vector<BYTE> &)> spoil; // applied to a list of networks 1, 2, 3
        ULONG want;
    };
    // With 116 fixed bytes and 8 bytes of elements, entry 2 starts at 4 + 116 + 8 = 128. The cases
    // spoil this middle entry, so a count of 1 shows that the walk stopped there and didn't skip
    // on to entry 3.
    const size_t second = 4 + NDIS_WLAN_BSSID_EX_FIXED_SIZE + 8; // where entry 2 starts
    auto setU32 = [](std::vector<BYTE> &b, size_t at, ULONG v) { std::memcpy(b.data() + at, &v, 4); };
    // A wrong entry length makes the next entry's position unknown, so it ends the walk. A wrong
    // SSID length doesn't affect the position: all 3 entries still count, and the SSID is held to
    // its 32-byte field.
    const Case cases[] = {
        {"intact", [](std::vector<BYTE> &) {}, 3},
        {"count larger than the entries", [&](std::vector<BYTE> &b) { setU32(b, 0, 0xFFFFFFFF); }, 3},
        {"zero length", [&](std::vector<BYTE> &b) { setU32(b, second, 0); }, 1},
        {"length shorter than the fixed fields", [&](std::vector<BYTE> &b) { setU32(b, second, 20); }, 1},
        {"length past the buffer", [&](std::vector<BYTE> &b) { setU32(b, second, 0x7FFFFFF0); }, 1},
        {"elements longer than the entry",
         [&](std::vector<BYTE> &b) { setU32(b, second + offsetof(NDIS_WLAN_BSSID_EX, IELength), 0xFFFFFFF0); }, 1},
        {"SSID length beyond its field", [&](std::vector<BYTE> &b) { setU32(b, second + 12, 5000); }, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A buffer exactly as long as the list, so a read past it is a read past the allocation.
        std::vector<BYTE> list = List({{1, 6, 8}, {2, 6, 8}, {3, 6, 8}}, 4096);
        // Leaves 4 + 3 x 124 = 376 bytes, without the zero padding that would otherwise stop a
        // walk whose count is too large.
        list.resize(4 + 3 * (NDIS_WLAN_BSSID_EX_FIXED_SIZE + 8));
        c.spoil(list);
        qn::BssidListView v(list.data(), list.size());
        EXPECT_EQ(v.Count(), c.want);
        for (ULONG i = 0; i < v.Count(); ++i)
            EXPECT_LE(v.Ssid(i).size(), 32u);
    }
    EXPECT_EQ(qn::BssidListView(nullptr, 4096).Count(), 0u);
    // Three bytes can't hold even the four-byte count, so the view must report no entries without
    // reading it.
    EXPECT_EQ(qn::BssidListView(List({{1}}, 4096).data(), 3).Count(), 0u);

    // Merged, a spoilt fresh list gives its good entries, then the older ones.
    Merge({{9}});
    m_fresh = List({{1}, {2}, {3}}, Size());
    // These entries have no elements, so the second one starts at 4 + 116 = 120. Its length of 3
    // hides networks 2 and 3, leaving network 1 from the fresh list and then the older network 9.
    setU32(m_fresh, 4 + NDIS_WLAN_BSSID_EX_FIXED_SIZE, 3);
    UpdateRepositBssidList(*m_lib, m_fresh.data());
    EXPECT_EQ(Repo(), "1,9");
}

} // namespace
