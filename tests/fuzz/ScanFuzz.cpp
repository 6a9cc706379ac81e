// A scan list as the library hands it over: the program's bounded walk of
// the entries, the parse of each entry's elements (with the WPS attributes),
// the basic-rate test and the site survey's sort.
#include "core/BssidRepository.h"
#include "sim/world/Radio.h"
#include "station/SiteSurveyModel.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A text of the parse must end inside its area.
template <size_t N>
void CheckText(const char (&text)[N])
{
    if (!std::memchr(text, '\0', N))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The list in a buffer of exactly its size, so a read past it is seen.
    std::vector<BYTE> buffer(data, data + size);
    const qn::BssidListView list(buffer.data(), buffer.size());
    if (list.Count() > list.ClaimedCount() || list.Count() > QNWL_SCAN_MAX_ENTRIES)
        std::abort();
    for (ULONG i = 0; i < list.Count(); ++i) {
        if (list.Offset(i) + list.Length(i) > size || list.Ssid(i).size() > 32)
            std::abort();
        const NDIS_WLAN_BSSID_EX fixed = list.Fixed(i);
        survey::OfdmBasicRate(fixed);
        // The library reads the entry where the program's walk found it.
        IE_INFO info{};
        if (!sim::ParseEntryElements(reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(list.Data(i)), info))
            std::abort(); // the walk passed it, so it is well formed
        CheckText(info.DevicePasswordId);
        CheckText(info.WpsState);
        CheckText(info.Uuid);
        CheckText(info.SetupLock);
        survey::SecurityClass(info.authMask);
        survey::AuthenticationText(info.authMask, info.bCCKM);
        survey::EncryptionText(info.cipherMask, fixed.Privacy);
    }

    // Every sort keeps the entries that pass the walk, and nothing else.
    for (const int sort : {survey::SortBySsid, survey::SortByChannel, survey::SortBySignal}) {
        std::vector<BYTE> sorted = buffer;
        survey::SortBssidList(sorted.data(), sorted.size(), sort, [](ULONG kHz) { return sim::KHzToChannel(kHz); });
        const qn::BssidListView after(sorted.data(), sorted.size());
        if (list.Count() > 0 && after.Count() != list.Count())
            std::abort();
    }
    return 0;
}
