// Link status, radio, private requests and operation modes of QnWLAPI.dll
// (the advanced radio settings are in Advanced.cpp).
#include "sim/wlapi/Advanced.h"
#include "sim/wlapi/Call.h"

#include "sim/world/P2p.h"
#include "sim/world/SoftAp.h"

#include "platform/win32/SystemProvider.h"
#include "platform/win32/Time.h"
#include "sim/world/Radio.h"
#include "sim/world/Wfd.h"

#include <algorithm>
#include <cstdio>

using namespace sim;
using namespace simwl;

namespace {

// The largest value QNWL_OIDSetInfo accepts. Values are copied and kept, so this bounds what one
// request can make the simulation hold.
constexpr ULONG kMaxOidBytes = 64 * 1024;

// The two code spaces name one request: the set bit only says which way.
ULONG OidKey(ULONG oid)
{
    // Clearing the bit gives both forms of a request the same key, so a value stored under the set
    // code is found again under the query code.
    return oid & ~QT_OID_SET_BIT;
}

// Tells which requests carry a PIN, so that QNWL_OIDSetInfo keeps their bytes out of the journal.
// Both sides are compared as keys, so the set and the query form both match.
bool SecretOid(ULONG oid)
{
    const ULONG k = OidKey(oid);
    return k == OidKey(QT_OID_P2P_CONNECT_PIN) || k == OidKey(QT_OID_P2P_CONNECT_PIN_XP);
}

// Text for the journal: the length, and the bytes themselves when there are 1 to 16 of them. The
// two bytes 01 AB give "2 bytes:01AB", while 17 bytes give only "17 bytes".
std::string Bytes(const void *data, ULONG len)
{
    if (!data)
        return "null";
    std::string out = std::to_string(len) + " bytes";
    if (len == 0 || len > 16)
        return out;
    out += ":";
    for (ULONG i = 0; i < len; ++i) {
        // Room for two hex digits and the terminator. The value is a BYTE, so it cannot need more
        // digits.
        char b[4];
        std::snprintf(b, sizeof b, "%02X", static_cast<const BYTE *>(data)[i]);
        out += b;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Link status

int QNWL_QueryWLANStatus(WLAN_STATUS *pStatus, WLAN_STATUS_SELECT Select)
{
    QNSIM_ENTER(QNWL_QueryWLANStatus, J::Args({J::Out(pStatus), Num(Select.Select[0]), Num(Select.Select[1]),
                                               Num(Select.Select[2]), Num(Select.Select[3]), Num(Select.Select[4])}));
    // Without a usable adapter the caller's record is left as it was.
    if (!pStatus || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The whole record is filled whatever the switches ask for.
    world.FillStatus(*s, *pStatus);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Gives the access point's own address and host name, built from the scenario's entry for the
// access point the link is on.
BOOL QNWL_QueryAPIPAddress(AP_IP_ADDRESS *pAddress)
{
    QNSIM_ENTER_PLAIN(QNWL_QueryAPIPAddress, J::Out(pAddress));
    const Link &l = s->link;
    // An address starting with 169 is one the machine gave itself because no DHCP server answered.
    // It says nothing of the access point's subnet, so there is no address to report.
    if (!pAddress || l.phase != Phase::Connected || !l.addressed || l.ip[0] == 169)
        return J::Result(__func__, FALSE);
    for (const ApState &ap : s->aps) {
        if (ap.conf.name != l.apName)
            continue;
        std::memset(pAddress, 0, sizeof *pAddress);
        // The access point is the first host of its subnet: 192, 168, 5 gives 192.168.5.1.
        // QNWL_GetIPfromMACTableLookup builds the gateway address by the same rule, and the two
        // must agree.
        for (int i = 0; i < 3; ++i)
            pAddress->IpAddress[i] = static_cast<UCHAR>(ap.conf.subnet[static_cast<size_t>(i)]);
        pAddress->IpAddress[3] = 1;
        PutText(pAddress->Name, sizeof pAddress->Name, ap.conf.hostName);
        return J::Result(__func__, TRUE);
    }
    // Reached when the link names an access point that is not in the world's list.
    return J::Result(__func__, FALSE);
}

int QNWL_QuerySTAConfig(QT_802_11_STA_CONFIG *pConfig)
{
    QNSIM_ENTER(QNWL_QuerySTAConfig, J::Out(pConfig));
    if (!pConfig || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const ADVANCE_CONFIG_DATA cfg = world.AdvanceConfig(*s);
    // Fields not set below are answered as zero.
    std::memset(pConfig, 0, sizeof *pConfig);
    pConfig->EnableTxBurst = cfg.TXBurst;
    pConfig->UseBGProtection = cfg.BGProtection;
    pConfig->UseShortSlotTime = 1;
    // The ad-hoc state comes from the network type of the link's profile, not from the link's
    // phase.
    pConfig->AdhocMode = s->link.profile.enumNetworkType == Ndis802_11IBSS ? 1 : 0;
    pConfig->HwRadioStatus = s->hwRadio ? 1 : 0;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ResetCounter(void)
{
    QNSIM_ENTER(QNWL_ResetCounter, "");
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // No counter is cleared. Only the time they are based on moves to now.
    s->link.counterBase = GetTickCount64();
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_IsWAPIConnecting(void)
{
    QNSIM_ENTER(QNWL_IsWAPIConnecting, "");
    return J::Result(__func__, s->link.wapiRunning ? 1 : 0);
}

// Progress is worked out from elapsed time, not from steps completed. When no WAPI exchange runs,
// it is 100 on a connected link and 0 otherwise.
int QNWL_GetWAPIProgress(void)
{
    QNSIM_ENTER(QNWL_GetWAPIProgress, "");
    if (!s->link.wapiRunning)
        return J::Result(__func__, s->link.phase == Phase::Connected ? 100 : 0);
    // At least 1, because a scenario may set the authentication time to 0 and the next line
    // divides by it.
    const ULONGLONG total = std::max<ULONGLONG>(s->sc.timing.authMs, 1);
    // With a total of 2000 ms, 500 ms after the start gives 500 * 100 / 2000 = 25. The value stops
    // at 99 while the exchange still runs, so 100 is seen only once the link is connected.
    return J::Result(__func__,
                     static_cast<int>(std::min<ULONGLONG>(99, (GetTickCount64() - s->link.wapiStarted) * 100 / total)));
}

int QNWL_RenewIPAddr(void)
{
    QNSIM_ENTER(QNWL_RenewIPAddr, "");
    return J::Result(__func__, world.RenewAddress(*s) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

// Turns a peer's MAC address into its IP address as text. Only two kinds of peer are known:
// members of a Wi-Fi Direct group, and the gateway of the connected access point.
int QNWL_GetIPfromMACTableLookup(const UCHAR *pMac, char *pszIp)
{
    QNSIM_ENTER(QNWL_GetIPfromMACTableLookup, J::Args({J::Mac(pMac), J::Out(pszIp)}));
    const Link &l = s->link;
    // The group is asked first and without looking at the link, as a group can exist with no
    // access point connected. The pointers are tested before the call, so it never receives a null
    // one.
    if (std::string member; pMac && pszIp && wfd::GroupMemberAddress(*s, pMac, member)) {
        // The call takes no size: the caller's buffer must have room for 64 bytes, here and below.
        PutText(pszIp, 64, member);
        return J::Result(__func__, QNWL_ERROR_SUCCESS);
    }
    if (!pMac || !pszIp || l.phase != Phase::Connected || !l.addressed)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    for (const ApState &ap : s->aps) {
        // Only the gateway's own MAC address matches. Any other station of the network ends in
        // failure, and so does a link with a self-assigned 169 address.
        if (ap.conf.name != l.apName || l.ip[0] == 169 || std::memcmp(ap.conf.gatewayMac.data(), pMac, 6) != 0)
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%d.%d.%d.1", ap.conf.subnet[0], ap.conf.subnet[1], ap.conf.subnet[2]);
        PutText(pszIp, 64, text);
        return J::Result(__func__, QNWL_ERROR_SUCCESS);
    }
    return J::Result(__func__, QNWL_ERROR_FAILURE);
}

// ---------------------------------------------------------------------------
// Radio

int QNWL_ReadRadioStatus(void)
{
    QNSIM_ENTER(QNWL_ReadRadioStatus, "");
    // The software switch alone: the hardware one is the user's, and
    // QNWL_QueryHWAndSWRadioState tells it.
    return J::Result(__func__, world.AdapterUsable(*s) && SoftwareRadioOn() ? 1 : 0);
}

int QNWL_QueryHWAndSWRadioState(ULONG *pulHardware, ULONG *pulSoftware)
{
    QNSIM_ENTER(QNWL_QueryHWAndSWRadioState, J::Args({J::Out(pulHardware), J::Out(pulSoftware)}));
    // Both pointers are required, so the caller gets either both states or neither.
    if (!pulHardware || !pulSoftware || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulHardware = s->hwRadio ? 1 : 0;
    *pulSoftware = SoftwareRadioOn() ? 1 : 0;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Answers TRUE or FALSE, not the QNWL_ERROR codes most of its neighbours use.
int QNWL_SetAndWriteRadioState(BOOL bOn)
{
    QNSIM_ENTER(QNWL_SetAndWriteRadioState, Num(bOn));
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, FALSE);
    // Stored before the world acts, so whatever reads the switch during the calls below sees its
    // new state.
    Store::SetDword("Radio", bOn ? 1 : 0);
    if (bOn) {
        // Switching on does not connect by itself. It lets the world try again if a connection was
        // wanted.
        world.RetryIfWanted(*s);
    } else {
        world.SetRadioOff(*s);
        // The scan list is out of date once the radio is off. QNWL_CheckBssidRepositTime will
        // report that once.
        s->repositoryStale = true;
    }
    return J::Result(__func__, TRUE);
}

// ---------------------------------------------------------------------------
// Private requests

int QNWL_OIDQueryInfo(ULONG ulOid, void *pBuffer, ULONG ulLength, ULONG *pulReturned)
{
    QNSIM_ENTER(QNWL_OIDQueryInfo, J::Args({J::Code(ulOid), J::Out(pBuffer), Num(ulLength), J::Out(pulReturned)}));
    if (!pBuffer || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The sources are tried in a fixed order: the live BSSID, the advanced settings, Wi-Fi
    // Display, the Hotspot 2.0 default, then the values kept by QNWL_OIDSetInfo. The branch with
    // an empty body is correct as it stands, because its condition has already filled the answer.
    std::vector<BYTE> answer;
    if (ulOid == OID_802_11_BSSID) {
        // The BSSID is taken from the link, so there is none to give until the link is connected.
        if (s->link.phase != Phase::Connected)
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        answer.assign(s->link.bssid.begin(), s->link.bssid.end());
    } else if (AdvancedOidQuery(world, *s, ulOid, answer) || wfd::OidQuery(*s, OidKey(ulOid), answer)) {
    } else if (ulOid == QT_OID_HS20_SUPPORT && s->oids.find(OidKey(ulOid)) == s->oids.end()) {
        // Used only while no value has been set for this request. Systems older than
        // QNWL_WINOS_HOSTED do not know it; later ones get zeros of the fixed size.
        if (s->sc.winOS < QNWL_WINOS_HOSTED)
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        answer.assign(QT_OID_HS20_SUPPORT_SIZE, 0);
    } else {
        // Last, the value last set under the same key. A request nobody has set has no answer and
        // fails.
        const auto it = s->oids.find(OidKey(ulOid));
        if (it == s->oids.end())
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        answer = it->second;
    }
    // The size is reported before the room is checked, so a caller whose buffer is too small still
    // learns what it needs. Asking for the 6-byte BSSID with room for 4 fails but reports 6.
    if (pulReturned)
        *pulReturned = static_cast<ULONG>(answer.size());
    // A short buffer gets nothing at all, not the first part of the value.
    if (ulLength < answer.size())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::memcpy(pBuffer, answer.data(), answer.size());
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_OIDSetInfo(ULONG ulOid, const void *pData, ULONG ulLength)
{
    // For a PIN request the journal gets only a placeholder that tells whether a value was given.
    // Other values are shown through Bytes.
    QNSIM_ENTER(
        QNWL_OIDSetInfo,
        J::Args({J::Code(ulOid), SecretOid(ulOid) ? J::Secret(pData && ulLength ? "x" : "") : Bytes(pData, ulLength),
                 Num(ulLength)}));
    // A null pointer is allowed only together with length 0, which stores an empty value. Beyond
    // this check p and ulLength can be used together.
    if ((ulLength && !pData) || ulLength > kMaxOidBytes || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const BYTE *p = static_cast<const BYTE *>(pData);
    // The advanced settings get the code as passed, not its key. A request they take ends here
    // with their result, and is not entered in the table of kept values.
    if (int result = 0; AdvancedOidSet(world, *s, ulOid, p, ulLength, result))
        return J::Result(__func__, result);
    // The driver keeps every value (a query reads it back); some also act.
    p2p::OidSet(world, *s, OidKey(ulOid), p, ulLength);
    wfd::OidSet(world, *s, OidKey(ulOid), p, ulLength);
    // Replaces any earlier value. The key has the set bit cleared, so QNWL_OIDQueryInfo finds it.
    s->oids[OidKey(ulOid)] = std::vector<BYTE>(p, p + ulLength);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// Operation modes

int QNWL_QueryOPMode(void)
{
    QNSIM_ENTER(QNWL_QueryOPMode, "");
    // The mode the driver is in now. QNWL_ReadOpMode answers the stored one, and the two differ
    // after QNWL_WriteOPMode, which changes only the store.
    return J::Result(__func__, static_cast<int>(s->driverOpMode));
}

int QNWL_ReadOpMode(void)
{
    QNSIM_ENTER(QNWL_ReadOpMode, "");
    DWORD stored = 0;
    // A stored number outside the known modes is treated as if nothing were stored, and the
    // default for the Windows version is answered.
    if (Store::GetDword("OpMode", stored) && stored <= OP_MODE_STA_WIFI_DIRECT)
        return J::Result(__func__, static_cast<int>(stored));
    return J::Result(__func__, s->sc.winOS >= QNWL_WINOS_HOSTED ? static_cast<int>(OP_MODE_STA_WIFI_DIRECT)
                                                                : static_cast<int>(OP_MODE_STATION));
}

// Changes the mode now and stores it. QNWL_WriteOPMode below does only the second part.
BOOL QNWL_SetAndWriteOPMode(ULONG ulOpMode)
{
    QNSIM_ENTER_PLAIN(QNWL_SetAndWriteOPMode, Num(ulOpMode));
    const AdapterState *a = world.CurrentAdapter(*s);
    // The two access point modes need an adapter that can serve clients. The other modes up to the
    // highest need only an adapter.
    if (!a || ulOpMode > OP_MODE_STA_WIFI_DIRECT ||
        ((ulOpMode == OP_MODE_AP || ulOpMode == OP_MODE_APCLIENT) && !a->conf.apMode))
        return J::Result(__func__, FALSE);
    // Only the change into access point mode drops the link. Setting the same mode again does not.
    if (ulOpMode == OP_MODE_AP && s->driverOpMode != OP_MODE_AP)
        world.Disconnect(*s, true); // the radio now serves clients
    s->driverOpMode = ulOpMode;
    Store::SetDword("OpMode", ulOpMode);
    return J::Result(__func__, TRUE);
}

int QNWL_WriteOPMode(ULONG ulOpMode)
{
    QNSIM_ENTER(QNWL_WriteOPMode, Num(ulOpMode));
    if (ulOpMode > OP_MODE_STA_WIFI_DIRECT)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetDword("OpMode", ulOpMode);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Tells what the adapter can do, whichever mode it is in now.
int QNWL_IsSupportAPMode(void)
{
    QNSIM_ENTER(QNWL_IsSupportAPMode, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.apMode ? 1 : 0);
}

BOOL QNWL_IsSupportVistaSoftAP(void)
{
    QNSIM_ENTER_PLAIN(QNWL_IsSupportVistaSoftAP, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.apMode && s->sc.winOS >= QNWL_WINOS_VISTA);
}

BOOL QNWL_IsHostedNetworkAvailable(void)
{
    QNSIM_ENTER_PLAIN(QNWL_IsHostedNetworkAvailable, "");
    // Needs both a Windows version that has the hosted network and the permission set by
    // QNWL_SetAllowOrDisallowHostedNetwork.
    return J::Result(__func__, s->sc.winOS >= QNWL_WINOS_HOSTED && s->softAp.allowed);
}

int QNWL_SetAllowOrDisallowHostedNetwork(BOOL bAllow)
{
    // Declared outside the block because it is used after the world has been left. The inner block
    // ends before the system provider is told of the change.
    bool portsChanged = false;
    {
        QNSIM_ENTER(QNWL_SetAllowOrDisallowHostedNetwork, Num(bAllow));
        if (s->sc.winOS < QNWL_WINOS_HOSTED)
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        portsChanged = softap::SetAllowed(world, *s, bAllow != 0);
    }
    // The virtual ports' keys are there when the call returns.
    if (portsChanged)
        QnSystemProviderChanged();
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadExtAPConfig(SOFTAP_CONFIG *pConfig)
{
    QNSIM_ENTER(QNWL_ReadExtAPConfig, J::Out(pConfig));
    if (!pConfig)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    SOFTAP_CONFIG c{};
    // Stored lengths are limited to the sizes of their fields before the caller sees them, since
    // the stored bytes need not have come from QNWL_WriteExtAPConfig.
    if (Store::GetBlob("ExtAPConfig", &c, sizeof c)) {
        c.SsidLength = std::min<ULONG>(c.SsidLength, 32);
        c.KeyLength = std::min<ULONG>(c.KeyLength, 64);
    } else {
        c.MaxClientNumber = 8; // the driver's default
    }
    // The address is always the soft access point's present one. The address in the stored record
    // is overwritten.
    const Ipv4 ip = softap::Address(*s);
    std::memcpy(c.IpAddress, ip.data(), 4);
    *pConfig = c;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteExtAPConfig(SOFTAP_CONFIG Config)
{
    // These copies are for the journal, which is written before the lengths are checked. They are
    // therefore cut to the field sizes first: a length of 200 reads only 32 bytes, and the call is
    // then refused below.
    const std::string ssid(Config.Ssid, std::min<ULONG>(Config.SsidLength, 32));
    const std::string key(Config.Key, std::min<ULONG>(Config.KeyLength, 64));
    QNSIM_ENTER(QNWL_WriteExtAPConfig,
                J::Args({J::Text(ssid.c_str(), 32), J::Secret(key), Num(Config.MaxClientNumber)}));
    // Lengths that are too large are refused, not shortened, so the stored record holds just what
    // the caller gave.
    if (Config.SsidLength > 32 || Config.KeyLength > 64)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetBlob("ExtAPConfig", &Config, sizeof Config);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

BOOL QNWL_IsEnableICS(void)
{
    QNSIM_ENTER_PLAIN(QNWL_IsEnableICS, "");
    // Sharing counts as on while the name of the shared adapter is set.
    return J::Result(__func__, !s->softAp.sharedFrom.empty());
}

int QNWL_EnableICS(const ICS_ADAPTER_INFO *pWanAdapter, const ICS_ADAPTER_INFO *pLanAdapter, ULONG ulOption1,
                   ULONG ulOption2)
{
    // A null adapter gives an empty name, and a name that fills its field without a terminator is
    // read only to the end of the field.
    const auto name = [](const ICS_ADAPTER_INFO *a) {
        return a ? FieldText(a->szAdapterName, sizeof a->szAdapterName) : std::string();
    };
    // Kept outside the block so that the result outlives the stay in the world and decides whether
    // the sharing service is asked.
    int result = QNWL_ERROR_FAILURE;
    {
        QNSIM_ENTER(QNWL_EnableICS, J::Args({pWanAdapter ? J::Text(name(pWanAdapter).c_str()) : "null",
                                             pLanAdapter ? J::Text(name(pLanAdapter).c_str()) : "null", Num(ulOption1),
                                             Num(ulOption2)}));
        // EnableSharing puts its reason here when it refuses. With a null adapter it is not
        // called, the text stays empty and no refusal is written to the journal.
        std::string why;
        if (pWanAdapter && pLanAdapter && softap::EnableSharing(*s, name(pWanAdapter), name(pLanAdapter), why))
            result = QNWL_ERROR_SUCCESS;
        else if (!why.empty())
            J::WriteSoftAp("sharing refused: " + why);
    }
    // The sharing service is asked with the world's lock released.
    if (result == QNWL_ERROR_SUCCESS)
        softap::SharingChanged(World::Instance());
    return J::Result(__func__, result);
}

int QNWL_DisableICS(void)
{
    {
        QNSIM_ENTER(QNWL_DisableICS, "");
        softap::DisableSharing(*s);
    }
    // Comes after the block for the same reason as in QNWL_EnableICS: the world must have been
    // left first.
    softap::SharingChanged(World::Instance());
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_EnableDhcpServer(BOOL bSharing)
{
    QNSIM_ENTER(QNWL_EnableDhcpServer, Num(bSharing));
    // The soft access point and the Wi-Fi Direct group each have their own DHCP state, so both are
    // told, here and in QNWL_DisableDhcpServer.
    softap::SetDhcpServer(world, *s, true, bSharing != 0);
    p2p::DhcpServerChanged(world, *s, true);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_DisableDhcpServer(void)
{
    QNSIM_ENTER(QNWL_DisableDhcpServer, "");
    softap::SetDhcpServer(world, *s, false, false);
    p2p::DhcpServerChanged(world, *s, false);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// The DHCP server of the virtual port (the soft access point's, or a Wi-Fi
// Direct group's we own) forgets every lease it gave.
int QNWL_CleanPort2DhcpIPAddress(void)
{
    QNSIM_ENTER(QNWL_CleanPort2DhcpIPAddress, "");
    // The journal gets the sum of both. Having no lease to clear is still success.
    const size_t cleared = softap::ClearLeases(*s) + p2p::ClearLeases(*s);
    J::WriteLine("dhcp port2 leases cleared: " + Num(static_cast<long long>(cleared)));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_HostedNetworkStopUsing(void)
{
    QNSIM_ENTER(QNWL_HostedNetworkStopUsing, "");
    // Stopping always answers success, so the caller need not know whether the network was
    // running.
    softap::Stop(world, *s, "stopped");
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_GetAdaptersInfo(ULONG ulCount, ICS_ADAPTER_INFO *pAdapters, ULONG ulFlag, const char *pszVirtualAdapterId)
{
    QNSIM_ENTER(QNWL_GetAdaptersInfo,
                J::Args({Num(ulCount), J::Out(pAdapters), Num(ulFlag), J::Text(pszVirtualAdapterId, 256)}));
    // A null virtual adapter name is passed on as an empty one.
    const std::vector<ICS_ADAPTER_INFO> list =
        softap::SharingAdapters(*s, ulFlag, pszVirtualAdapterId ? FieldText(pszVirtualAdapterId, 256) : std::string());
    // Asked for the count, the caller gets it; else as many records as it has room for.
    if (ulCount == 0 || !pAdapters)
        return J::Result(__func__, static_cast<int>(list.size()));
    // With 5 adapters, a count of 0 answers 5 and copies nothing, while a count of 2 copies the
    // first 2 and answers 2. The answer is thus the number copied once an array is given.
    const size_t n = std::min<size_t>(ulCount, list.size());
    std::copy_n(list.begin(), n, pAdapters);
    return J::Result(__func__, static_cast<int>(n));
}
