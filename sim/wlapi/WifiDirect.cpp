// The Wi-Fi Direct entry points of QnWLAPI.dll over the world's Wi-Fi Direct
// model (sim/world/P2p.h).
#include "sim/wlapi/Call.h"

#include "sim/world/P2p.h"

using namespace sim;
using namespace simwl;

namespace {

// Builds the journal text for QNWL_SetWifiDirectWpseConfig. The PIN and the key go through
// J::Secret while names go through J::Text, so a new field that carries key material must take the
// J::Secret way too.
std::string ConfigText(const WIFIDIRECT_WPSE_PROFILE &r)
{
    const std::string name = FieldText(r.ProfileName, sizeof r.ProfileName);
    std::string out = "{mode=" + Num(r.ConfigMode) + ", method=" + J::Code(r.WpsMethod) +
                      ", pin=" + J::Secret(p2p::PinDigits(r.PIN, sizeof r.PIN)) + ", intent=" + Num(r.GoIntentIdx) +
                      ", profile=" + J::Text(name.c_str(), name.size());
    // DeviceNameLength comes from the caller and may exceed the array, so the smaller of it and
    // the array size is read. The SSID and the key below follow the same rule, and none of the
    // three needs a terminating zero.
    const std::string device(r.DeviceName, std::min<size_t>(r.DeviceNameLength, sizeof r.DeviceName));
    out += ", device=" + J::Text(device.c_str(), device.size());
    const std::string ssid(reinterpret_cast<const char *>(r.Ssid), std::min<size_t>(r.SsidLength, sizeof r.Ssid));
    out += ", ssid=" + J::Text(ssid.c_str(), ssid.size());
    out += ", key=" + J::Secret(std::string(r.Key, std::min<size_t>(r.KeyLength, sizeof r.Key)));
    // A count of zero or above WIFIDIRECT_MAX_PEERS prints no peer at all. With several peers only
    // the first address is shown.
    if (r.PeerMacCount > 0 && r.PeerMacCount <= WIFIDIRECT_MAX_PEERS)
        out += ", peer=" + J::Mac(r.PeerMac[0]);
    // Channel 0 counts as not given, here and for the listen channel, and leaves the field out of
    // the text.
    if (r.ulOperatingChannel)
        out += ", channel=" + Num(r.ulOperatingChannel);
    if (r.ulListenChannel)
        out += ", listen=" + Num(r.ulListenChannel);
    return out + "}";
}

} // namespace

int QNWL_InitWifiDirect(HANDLE hEvent)
{
    QNSIM_ENTER(QNWL_InitWifiDirect, Handle(hEvent));
    return J::Result(__func__, p2p::Init(world, *s, hEvent) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

// Off in the driver; the stored enable bit stays (QNWL_WriteWifiDirectFlag
// alone changes it), so the next start follows it.
int QNWL_DisableWifiDirect(void)
{
    QNSIM_ENTER(QNWL_DisableWifiDirect, "");
    p2p::Disable(world, *s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Combines two sources: the Enable bit is the stored WiFiDirectFlag that QNWL_WriteWifiDirectFlag
// sets, while intent, method and vendor SSID come from the scenario state in s->sc.p2p. The bit
// therefore tells what is stored, not whether Wi-Fi Direct is running now.
int QNWL_ReadWifiDirectControl(WIFIDIRECT_CONTROL *pControl)
{
    QNSIM_ENTER(QNWL_ReadWifiDirectControl, J::Out(pControl));
    if (!pControl || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    WIFIDIRECT_CONTROL c{};
    // The inner call puts the Enable bit into an empty value and the outer one adds the intent to
    // that result, so both share the one byte.
    c.Flags =
        static_cast<UCHAR>(QnSetBits(QnSetBits(0, WIFIDIRECT_CONTROL_Enable, StoredFlag("WiFiDirectFlag") ? 1 : 0),
                                     WIFIDIRECT_CONTROL_Intent, static_cast<ULONG>(s->sc.p2p.intent)));
    c.Methods =
        static_cast<UCHAR>(QnSetBits(0, WIFIDIRECT_CONTROL_ConfigMethod, static_cast<ULONG>(s->sc.p2p.configMethod)));
    const std::string &vendor = s->sc.p2p.vendorSsid;
    // A vendor SSID longer than the field is cut to fit. The reader must go by the length, since a
    // full field has no terminating zero; bytes past a shorter one are zero from the
    // initialisation of c.
    c.VendorSsidLength = static_cast<ULONG>(std::min<size_t>(vendor.size(), sizeof c.VendorSsid));
    std::memcpy(c.VendorSsid, vendor.data(), c.VendorSsidLength);
    *pControl = c;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadWifiDirectFlag(BOOL *pbOn)
{
    QNSIM_ENTER(QNWL_ReadWifiDirectFlag, J::Out(pbOn));
    return J::Result(__func__, ReadStoredFlag("WiFiDirectFlag", pbOn));
}

int QNWL_WriteWifiDirectFlag(BOOL bOn)
{
    QNSIM_ENTER(QNWL_WriteWifiDirectFlag, Num(bOn));
    // Any nonzero BOOL is stored as 1.
    return J::Result(__func__, WriteStoredValue("WiFiDirectFlag", bOn ? 1 : 0));
}

// Forms no group itself: when the checks pass it stores WiFiDirectGO as 1, and
// QNWL_StopWifiDirectGO sets it back to 0.
int QNWL_StartWifiDirectGO(void)
{
    QNSIM_ENTER(QNWL_StartWifiDirectGO, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    // A group owner beside the station link needs the concurrent mode.
    if (!a || !a->conf.wifiDirect || s->driverOpMode != OP_MODE_STA_WIFI_DIRECT || !s->hwRadio)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, WriteStoredValue("WiFiDirectGO", 1));
}

int QNWL_StopWifiDirectGO(void)
{
    QNSIM_ENTER(QNWL_StopWifiDirectGO, "");
    Store::UpdateDword("WiFiDirectGO", 0);
    // Only an owner leaves its group here. A session in the client role keeps its group, and the
    // call still succeeds.
    if (s->p2p.group.role == P2pRole::Owner)
        p2p::LeaveQuietly(*s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryWifiDirectStatus(WIFIDIRECT_STATUS *pStatus)
{
    QNSIM_ENTER(QNWL_QueryWifiDirectStatus, J::Out(pStatus));
    if (!pStatus || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const int r = p2p::QueryStatus(*s, *pStatus);
    // The status is journaled only after a successful query, because otherwise the struct need not
    // hold one.
    if (r == QNWL_ERROR_SUCCESS)
        J::WriteLine("QNWL_QueryWifiDirectStatus event " + Num(pStatus->WifiDirectStatus));
    return J::Result(__func__, r);
}

int QNWL_SetWifiDirectWpseConfig(const WIFIDIRECT_WPSE_PROFILE *pConfig)
{
    // The argument text is built before the null check below, so null has to be caught here as
    // well; ConfigText dereferences the profile.
    QNSIM_ENTER(QNWL_SetWifiDirectWpseConfig, pConfig ? ConfigText(*pConfig) : "null");
    if (!pConfig)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, p2p::SetConfig(world, *s, *pConfig));
}

int QNWL_DisConnectWifiDirectPerDevice(const UCHAR *pMac)
{
    QNSIM_ENTER(QNWL_DisConnectWifiDirectPerDevice, J::Mac(pMac));
    return J::Result(__func__, p2p::DisconnectDevice(world, *s, pMac));
}

int QNWL_ReadWifiDirectWpsePerstEntry(WIFIDIRECT_PERSIST_ENTRY *pEntry, const UCHAR *pPeerMac)
{
    QNSIM_ENTER(QNWL_ReadWifiDirectWpsePerstEntry, J::Args({J::Out(pEntry), J::Mac(pPeerMac)}));
    if (!pEntry)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, p2p::ReadPersistEntry(pPeerMac, *pEntry) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

// Returns the capability map itself, not a QNWL status code.
ULONG QNWL_ConvertWpsConfigMethodToWpsCapabilityMap(ULONG ulConfigMethod, ULONG ulOption)
{
    QNSIM_ENTER_PLAIN(QNWL_ConvertWpsConfigMethodToWpsCapabilityMap, J::Args({J::Code(ulConfigMethod), Num(ulOption)}));
    return J::Result(__func__, p2p::CapabilityMap(ulConfigMethod));
}

int QNWL_GetWifiDirectIP(WIFIDIRECT_IP_INFO *pInfo)
{
    QNSIM_ENTER(QNWL_GetWifiDirectIP, J::Out(pInfo));
    if (!pInfo)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, p2p::GetAddress(*s, *pInfo));
}

int QNWL_SetWifiDirectIP(const UCHAR *pIpAddress)
{
    // A non-null pointer must lead to four readable bytes, as they are printed before any check.
    QNSIM_ENTER(QNWL_SetWifiDirectIP, pIpAddress
                                          ? std::to_string(pIpAddress[0]) + "." + std::to_string(pIpAddress[1]) + "." +
                                                std::to_string(pIpAddress[2]) + "." + std::to_string(pIpAddress[3])
                                          : "null");
    // Only loopback addresses are real here: the link never reaches elsewhere.
    if (!pIpAddress || (pIpAddress[0] != 127 && std::any_of(pIpAddress, pIpAddress + 4, [](UCHAR b) { return b; })))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::memcpy(s->p2p.handedIp.data(), pIpAddress, 4);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
