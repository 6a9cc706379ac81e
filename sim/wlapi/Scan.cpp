// Scan, scan list, channels and wireless modes of QnWLAPI.dll.
#include "sim/wlapi/Call.h"

#include "sim/world/Radio.h"

#include <algorithm>

using namespace sim;
using namespace simwl;

// The answer says only whether the world accepted the scan. The list itself is fetched with
// QNWL_SiteSurveyQuery.
int QNWL_SiteSurveyScan(PFN_QNWL_SCAN_FINISHED pfnFinished)
{
    QNSIM_ENTER(QNWL_SiteSurveyScan, pfnFinished ? "callback" : "null");
    return J::Result(__func__, world.StartScan(*s, pfnFinished) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

// The size argument works both ways: the caller gives the room it has and gets back the size of
// the list. A null list pointer is a valid way to ask for the size alone.
int QNWL_SiteSurveyQuery(NDIS_802_11_BSSID_LIST_EX *pList, ULONG *pulSize)
{
    QNSIM_ENTER(QNWL_SiteSurveyQuery, J::Args({J::Out(pList), pulSize ? Num(*pulSize) : "null"}));
    if (!pulSize || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // A list shorter than its own header, such as the one QNWL_FlushBSSIDList leaves, is answered
    // as a header of zero bytes. The caller thus receives a complete header even when there are no
    // entries.
    static const std::vector<BYTE> kEmpty(NDIS_802_11_BSSID_LIST_HEADER_SIZE, 0);
    const std::vector<BYTE> &list = s->scanList.size() < NDIS_802_11_BSSID_LIST_HEADER_SIZE ? kEmpty : s->scanList;
    const ULONG needed = static_cast<ULONG>(list.size());
    // Nothing is copied unless the whole list fits. With a list of 1000 bytes and room for 600,
    // the size becomes 1000 and the caller can try again with a larger buffer.
    if (!pList || *pulSize < needed) {
        *pulSize = needed;
        return J::Result(__func__, QNWL_ERROR_BUFFER_TOO_SMALL);
    }
    std::memcpy(pList, list.data(), needed);
    *pulSize = needed;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ParseInfoElement(const NDIS_WLAN_BSSID_EX *pBssid, IE_INFO *pInfo)
{
    // The entry may start anywhere in the caller's list: read it by bytes.
    const BYTE *mac =
        pBssid ? reinterpret_cast<const BYTE *>(pBssid) + offsetof(NDIS_WLAN_BSSID_EX, MacAddress) : nullptr;
    QNSIM_ENTER(QNWL_ParseInfoElement, J::Args({mac ? J::Mac(mac) : "null", J::Out(pInfo)}));
    if (!pBssid || !pInfo)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // QNWL_GetVenExtAttribute answers for this AP.
    std::memcpy(s->wpsParsedBssid.data(), mac, 6);
    // The address was remembered before parsing, so it names the last entry tried, even one whose
    // elements could not be parsed.
    return J::Result(__func__, ParseEntryElements(pBssid, *pInfo) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

// Reading the mark also clears it. After a flush or a radio switched off, one call answers TRUE
// and the following ones FALSE, until the list is dropped again.
BOOL QNWL_CheckBssidRepositTime(void)
{
    QNSIM_ENTER_PLAIN(QNWL_CheckBssidRepositTime, "");
    const bool stale = s->repositoryStale;
    s->repositoryStale = false;
    return J::Result(__func__, stale ? TRUE : FALSE);
}

int QNWL_FlushBSSIDList(LONG lOldPhyMode, LONG lNewPhyMode)
{
    QNSIM_ENTER(QNWL_FlushBSSIDList, J::Args({Num(lOldPhyMode), Num(lNewPhyMode)}));
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    s->scanList.clear();
    // Leaves the mark that QNWL_CheckBssidRepositTime reports once, so the shell learns that its
    // copy of the list is out of date.
    s->repositoryStale = true;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_FrequencyToChannel(ULONG ulFrequencyKHz)
{
    // The conversions write to the journal directly instead of entering the world, as they use
    // none of its state. The unit is kHz: 2.412 GHz is passed as 2412000.
    J::Write("QNWL_FrequencyToChannel", Num(ulFrequencyKHz));
    return J::Result(__func__, KHzToChannel(ulFrequencyKHz));
}

LONG QNWL_ChannelToFrequency(LONG lChannel)
{
    J::Write("QNWL_ChannelToFrequency", Num(lChannel));
    return J::Result(__func__, static_cast<LONG>(ChannelToKHz(static_cast<int>(lChannel))));
}

int QNWL_RssiToPercent(LONG lRssi)
{
    J::Write("QNWL_RssiToPercent", Num(lRssi));
    return J::Result(__func__, RssiToPercent(lRssi));
}

int QNWL_GetAvailableChannels(ULONG ulChannelSet, LONG lPhyMode, LONG lAdhocMode, UCHAR *pChannels, ULONG *pulCount,
                              ULONG ulOption)
{
    QNSIM_ENTER(QNWL_GetAvailableChannels, J::Args({Num(ulChannelSet), Num(lPhyMode), Num(lAdhocMode),
                                                    J::Out(pChannels), J::Out(pulCount), Num(ulOption)}));
    if (!pChannels || !pulCount || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Of the arguments only the wireless mode selects the channels. The others are written to the
    // journal.
    const std::vector<int> channels = world.AvailableChannels(*s, lPhyMode);
    // The count is output only and cannot tell how much room there is, so the caller's array must
    // hold 64 channels. Any beyond that are left out.
    const size_t n = std::min<size_t>(channels.size(), 64);
    for (size_t i = 0; i < n; ++i)
        pChannels[i] = static_cast<UCHAR>(channels[i]);
    *pulCount = static_cast<ULONG>(n);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ConvertPhyModeToAdHocMode(LONG lPhyMode, LONG *plAdhocMode)
{
    J::Write("QNWL_ConvertPhyModeToAdHocMode", J::Args({Num(lPhyMode), J::Out(plAdhocMode)}));
    if (!plAdhocMode)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Ad-hoc modes: 0 b/g mixed, 1 b only, 2 g only, 3 a only, 4 with n.
    switch (lPhyMode) {
    case 1: *plAdhocMode = 1; break;
    case 4: *plAdhocMode = 2; break;
    case 2:
    case 8:
    case 10:
    case 11: *plAdhocMode = 3; break;
    case 5:
    case 6:
    case 7:
    case 9: *plAdhocMode = 4; break;
    // Modes 0 and 3, and any number not listed, become b/g mixed. An unknown mode is thus no
    // failure, and the only failing input is a null pointer.
    default: *plAdhocMode = 0; break;
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Leaves the caller's variable untouched when the adapter is not usable.
int QNWL_QueryWirelessMode(LONG *plPhyMode)
{
    QNSIM_ENTER(QNWL_QueryWirelessMode, J::Out(plPhyMode));
    if (!plPhyMode || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *plPhyMode = world.WirelessMode(*s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
