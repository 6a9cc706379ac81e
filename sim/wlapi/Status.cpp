// Link status, radio, private requests, operation modes and the advanced
// radio settings of QnWLAPI.dll.
#include "sim/wlapi/Call.h"

#include "platform/win32/Time.h"
#include "sim/world/Radio.h"

#include <algorithm>
#include <cstdio>

using namespace sim;
using namespace simwl;

namespace {

constexpr ULONG kMaxOidBytes = 64 * 1024;
constexpr ULONG kMaxBgRegion = 7;
constexpr ULONG kMaxARegion = 7;

bool SoftwareRadio()
{
    DWORD on = 1;
    Store::GetDword("Radio", on);
    return on != 0;
}

ADVANCE_CONFIG_DATA AdvanceConfig(World &world, World::State &s)
{
    ADVANCE_CONFIG_DATA cfg{};
    if (Store::GetBlob("AdvanceConfig", &cfg, sizeof cfg))
        return cfg;
    cfg.BGProtection = 0;
    cfg.CountryRegion = 1;
    cfg.CountryRegionABand = 7;
    cfg.TXBurst = 1;
    cfg.WirelessMode = static_cast<ULONG>(world.WirelessMode(s));
    cfg.TransmitSetting = QnSetBits(QnSetBits(0, TRANSMIT_PhyMode, cfg.WirelessMode >= 5 ? 3 : 1), TRANSMIT_BW, 1);
    return cfg;
}

bool ValidAdvanceConfig(const ADVANCE_CONFIG_DATA &c)
{
    return c.WirelessMode <= 11 && c.CountryRegion <= kMaxBgRegion && c.CountryRegionABand <= kMaxARegion &&
           c.BGProtection <= 2;
}

// The two code spaces name one request: the set bit only says which way.
ULONG OidKey(ULONG oid)
{
    return oid & ~QT_OID_SET_BIT;
}

bool SecretOid(ULONG oid)
{
    const ULONG k = OidKey(oid);
    return k == OidKey(QT_OID_P2P_CONNECT_PIN) || k == OidKey(QT_OID_P2P_CONNECT_PIN_XP);
}

std::string Bytes(const void *data, ULONG len)
{
    if (!data)
        return "null";
    std::string out = std::to_string(len) + " bytes";
    if (len == 0 || len > 16)
        return out;
    out += ":";
    for (ULONG i = 0; i < len; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", static_cast<const BYTE *>(data)[i]);
        out += b;
    }
    return out;
}

template <typename T>
int StoreRead(const char *name, T *out)
{
    if (!out)
        return QNWL_ERROR_FAILURE;
    T v{};
    Store::GetBlob(name, &v, sizeof v);
    *out = v;
    return QNWL_ERROR_SUCCESS;
}

template <typename T>
int StoreWrite(const char *name, const T &v)
{
    Store::SetBlob(name, &v, sizeof v);
    return QNWL_ERROR_SUCCESS;
}

} // namespace

// ---------------------------------------------------------------------------
// Link status

int QNWL_QueryWLANStatus(WLAN_STATUS *pStatus, WLAN_STATUS_SELECT Select)
{
    QNSIM_ENTER(QNWL_QueryWLANStatus, J::Args({J::Out(pStatus), Num(Select.Select[0]), Num(Select.Select[1]),
                                               Num(Select.Select[2]), Num(Select.Select[3]), Num(Select.Select[4])}));
    if (!pStatus || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The whole record is filled whatever the switches ask for.
    world.FillStatus(*s, *pStatus);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

BOOL QNWL_QueryAPIPAddress(AP_IP_ADDRESS *pAddress)
{
    QNSIM_ENTER_PLAIN(QNWL_QueryAPIPAddress, J::Out(pAddress));
    const Link &l = s->link;
    if (!pAddress || l.phase != Phase::Connected || !l.addressed || l.ip[0] == 169)
        return J::Result(__func__, FALSE);
    for (const ApState &ap : s->aps) {
        if (ap.conf.name != l.apName)
            continue;
        std::memset(pAddress, 0, sizeof *pAddress);
        for (int i = 0; i < 3; ++i)
            pAddress->IpAddress[i] = static_cast<UCHAR>(ap.conf.subnet[static_cast<size_t>(i)]);
        pAddress->IpAddress[3] = 1;
        PutText(pAddress->Name, sizeof pAddress->Name, ap.conf.hostName);
        return J::Result(__func__, TRUE);
    }
    return J::Result(__func__, FALSE);
}

int QNWL_QuerySTAConfig(QT_802_11_STA_CONFIG *pConfig)
{
    QNSIM_ENTER(QNWL_QuerySTAConfig, J::Out(pConfig));
    if (!pConfig || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const ADVANCE_CONFIG_DATA cfg = AdvanceConfig(world, *s);
    std::memset(pConfig, 0, sizeof *pConfig);
    pConfig->EnableTxBurst = cfg.TXBurst;
    pConfig->UseBGProtection = cfg.BGProtection;
    pConfig->UseShortSlotTime = 1;
    pConfig->AdhocMode = s->link.profile.enumNetworkType == Ndis802_11IBSS ? 1 : 0;
    pConfig->HwRadioStatus = s->hwRadio ? 1 : 0;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ResetCounter(void)
{
    QNSIM_ENTER(QNWL_ResetCounter, "");
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    s->link.counterBase = GetTickCount64();
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_IsWAPIConnecting(void)
{
    QNSIM_ENTER(QNWL_IsWAPIConnecting, "");
    return J::Result(__func__, s->link.wapiRunning ? 1 : 0);
}

int QNWL_GetWAPIProgress(void)
{
    QNSIM_ENTER(QNWL_GetWAPIProgress, "");
    if (!s->link.wapiRunning)
        return J::Result(__func__, s->link.phase == Phase::Connected ? 100 : 0);
    const ULONGLONG total = std::max<ULONGLONG>(s->sc.timing.authMs, 1);
    return J::Result(__func__,
                     static_cast<int>(std::min<ULONGLONG>(99, (GetTickCount64() - s->link.wapiStarted) * 100 / total)));
}

int QNWL_RenewIPAddr(void)
{
    QNSIM_ENTER(QNWL_RenewIPAddr, "");
    return J::Result(__func__, world.RenewAddress(*s) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int QNWL_GetIPfromMACTableLookup(const UCHAR *pMac, char *pszIp)
{
    QNSIM_ENTER(QNWL_GetIPfromMACTableLookup, J::Args({J::Mac(pMac), J::Out(pszIp)}));
    const Link &l = s->link;
    if (!pMac || !pszIp || l.phase != Phase::Connected || !l.addressed)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    for (const ApState &ap : s->aps) {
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
    // Off when either switch is off, as a driver reports it.
    return J::Result(__func__, world.AdapterUsable(*s) && s->hwRadio && SoftwareRadio() ? 1 : 0);
}

int QNWL_QueryHWAndSWRadioState(ULONG *pulHardware, ULONG *pulSoftware)
{
    QNSIM_ENTER(QNWL_QueryHWAndSWRadioState, J::Args({J::Out(pulHardware), J::Out(pulSoftware)}));
    if (!pulHardware || !pulSoftware || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulHardware = s->hwRadio ? 1 : 0;
    *pulSoftware = SoftwareRadio() ? 1 : 0;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetAndWriteRadioState(BOOL bOn)
{
    QNSIM_ENTER(QNWL_SetAndWriteRadioState, Num(bOn));
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, FALSE);
    Store::SetDword("Radio", bOn ? 1 : 0);
    if (bOn) {
        world.RetryIfWanted(*s);
    } else {
        world.SetRadioOff(*s);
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
    std::vector<BYTE> answer;
    if (ulOid == OID_802_11_BSSID) {
        if (s->link.phase != Phase::Connected)
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        answer.assign(s->link.bssid.begin(), s->link.bssid.end());
    } else if (ulOid == QT_OID_HS20_SUPPORT && s->oids.find(OidKey(ulOid)) == s->oids.end()) {
        if (s->sc.winOS < QNWL_WINOS_HOSTED)
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        answer.assign(QT_OID_HS20_SUPPORT_SIZE, 0);
    } else {
        const auto it = s->oids.find(OidKey(ulOid));
        if (it == s->oids.end())
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        answer = it->second;
    }
    if (pulReturned)
        *pulReturned = static_cast<ULONG>(answer.size());
    if (ulLength < answer.size())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::memcpy(pBuffer, answer.data(), answer.size());
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_OIDSetInfo(ULONG ulOid, const void *pData, ULONG ulLength)
{
    QNSIM_ENTER(
        QNWL_OIDSetInfo,
        J::Args({J::Code(ulOid), SecretOid(ulOid) ? J::Secret(pData && ulLength ? "x" : "") : Bytes(pData, ulLength),
                 Num(ulLength)}));
    if ((ulLength && !pData) || ulLength > kMaxOidBytes || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const BYTE *p = static_cast<const BYTE *>(pData);
    s->oids[OidKey(ulOid)] = std::vector<BYTE>(p, p + ulLength);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// Operation modes

int QNWL_QueryOPMode(void)
{
    QNSIM_ENTER(QNWL_QueryOPMode, "");
    return J::Result(__func__, static_cast<int>(s->driverOpMode));
}

int QNWL_ReadOpMode(void)
{
    QNSIM_ENTER(QNWL_ReadOpMode, "");
    DWORD stored = 0;
    if (Store::GetDword("OpMode", stored) && stored <= OP_MODE_STA_WIFI_DIRECT)
        return J::Result(__func__, static_cast<int>(stored));
    return J::Result(__func__, s->sc.winOS >= QNWL_WINOS_HOSTED ? static_cast<int>(OP_MODE_STA_WIFI_DIRECT)
                                                                : static_cast<int>(OP_MODE_STATION));
}

BOOL QNWL_SetAndWriteOPMode(ULONG ulOpMode)
{
    QNSIM_ENTER_PLAIN(QNWL_SetAndWriteOPMode, Num(ulOpMode));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!a || ulOpMode > OP_MODE_STA_WIFI_DIRECT ||
        ((ulOpMode == OP_MODE_AP || ulOpMode == OP_MODE_APCLIENT) && !a->conf.apMode))
        return J::Result(__func__, FALSE);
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
    DWORD allowed = 0;
    Store::GetDword("HostedNetworkAllowed", allowed);
    return J::Result(__func__, s->sc.winOS >= QNWL_WINOS_HOSTED && allowed != 0);
}

int QNWL_SetAllowOrDisallowHostedNetwork(BOOL bAllow)
{
    QNSIM_ENTER(QNWL_SetAllowOrDisallowHostedNetwork, Num(bAllow));
    if (s->sc.winOS < QNWL_WINOS_HOSTED)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetDword("HostedNetworkAllowed", bAllow ? 1 : 0);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadExtAPConfig(SOFTAP_CONFIG *pConfig)
{
    QNSIM_ENTER(QNWL_ReadExtAPConfig, J::Out(pConfig));
    if (!pConfig)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    SOFTAP_CONFIG c{};
    if (Store::GetBlob("ExtAPConfig", &c, sizeof c)) {
        c.SsidLength = std::min<ULONG>(c.SsidLength, 32);
        c.KeyLength = std::min<ULONG>(c.KeyLength, 64);
    }
    *pConfig = c;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteExtAPConfig(SOFTAP_CONFIG Config)
{
    const std::string ssid(Config.Ssid, std::min<ULONG>(Config.SsidLength, 32));
    const std::string key(Config.Key, std::min<ULONG>(Config.KeyLength, 64));
    QNSIM_ENTER(QNWL_WriteExtAPConfig,
                J::Args({J::Text(ssid.c_str(), 32), J::Secret(key), Num(Config.MaxClientNumber)}));
    if (Config.SsidLength > 32 || Config.KeyLength > 64)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetBlob("ExtAPConfig", &Config, sizeof Config);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

BOOL QNWL_IsEnableICS(void)
{
    QNSIM_ENTER_PLAIN(QNWL_IsEnableICS, "");
    DWORD on = 0;
    Store::GetDword("ICSEnabled", on);
    return J::Result(__func__, on != 0);
}

int QNWL_EnableICS(const ICS_ADAPTER_INFO *pWanAdapter, const ICS_ADAPTER_INFO *pLanAdapter, ULONG ulOption1,
                   ULONG ulOption2)
{
    QNSIM_ENTER(QNWL_EnableICS,
                J::Args({pWanAdapter ? "wan" : "null", pLanAdapter ? "lan" : "null", Num(ulOption1), Num(ulOption2)}));
    if (!pWanAdapter || !pLanAdapter)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetDword("ICSEnabled", 1);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_DisableICS(void)
{
    QNSIM_ENTER(QNWL_DisableICS, "");
    Store::SetDword("ICSEnabled", 0);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_EnableDhcpServer(BOOL bSharing)
{
    QNSIM_ENTER(QNWL_EnableDhcpServer, Num(bSharing));
    Store::SetDword("DhcpServer", 1);
    Store::SetDword("DhcpServerSharing", bSharing ? 1 : 0);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_DisableDhcpServer(void)
{
    QNSIM_ENTER(QNWL_DisableDhcpServer, "");
    Store::SetDword("DhcpServer", 0);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_HostedNetworkStopUsing(void)
{
    QNSIM_ENTER(QNWL_HostedNetworkStopUsing, "");
    Store::SetDword("HostedNetworkRunning", 0);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// Advanced radio settings

int QNWL_ReadAdvanceCfgData(ADVANCE_CONFIG_DATA *pData)
{
    QNSIM_ENTER(QNWL_ReadAdvanceCfgData, J::Out(pData));
    if (!pData)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pData = AdvanceConfig(world, *s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadConfigData(ADVANCE_CONFIG_DATA *pData)
{
    QNSIM_ENTER(QNWL_ReadConfigData, J::Out(pData));
    if (!pData || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pData = AdvanceConfig(world, *s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteAdvanceCfgData(ADVANCE_CONFIG_DATA Data)
{
    QNSIM_ENTER(QNWL_WriteAdvanceCfgData,
                J::Args({Num(Data.WirelessMode), Num(Data.CountryRegion), Num(Data.CountryRegionABand)}));
    if (!ValidAdvanceConfig(Data))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetBlob("AdvanceConfig", &Data, sizeof Data);
    s->repositoryStale = true;
    world.CheckLink(*s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetAdvanceSetting(const ADVANCE_CONFIG_DATA *pData)
{
    QNSIM_ENTER(QNWL_SetAdvanceSetting,
                pData ? J::Args({Num(pData->WirelessMode), Num(pData->CountryRegion), Num(pData->CountryRegionABand)})
                      : "null");
    if (!pData || !ValidAdvanceConfig(*pData) || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetBlob("AdvanceConfig", pData, sizeof *pData);
    world.CheckLink(*s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryCountryRegion(LONG *plRegionPacked, LONG *plABandSettable, LONG *plBGBandSettable)
{
    QNSIM_ENTER(QNWL_QueryCountryRegion,
                J::Args({J::Out(plRegionPacked), J::Out(plABandSettable), J::Out(plBGBandSettable)}));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!plRegionPacked || !plABandSettable || !plBGBandSettable || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const ADVANCE_CONFIG_DATA cfg = AdvanceConfig(world, *s);
    *plRegionPacked = static_cast<LONG>(cfg.CountryRegionABand * 256 + cfg.CountryRegion);
    *plABandSettable = a->conf.bandA ? 1 : 0;
    *plBGBandSettable = 1;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_VerifyCountryRegion(void)
{
    QNSIM_ENTER(QNWL_VerifyCountryRegion, "");
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    ADVANCE_CONFIG_DATA cfg = AdvanceConfig(world, *s);
    if (!ValidAdvanceConfig(cfg)) {
        cfg.CountryRegion = std::min<ULONG>(cfg.CountryRegion, kMaxBgRegion);
        cfg.CountryRegionABand = std::min<ULONG>(cfg.CountryRegionABand, kMaxARegion);
        cfg.WirelessMode = std::min<ULONG>(cfg.WirelessMode, 11);
        cfg.BGProtection = std::min<ULONG>(cfg.BGProtection, 2);
        Store::SetBlob("AdvanceConfig", &cfg, sizeof cfg);
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_GetMaxCountryRegion(LONG *plMaxBGBand, LONG *plMaxABand)
{
    QNSIM_ENTER(QNWL_GetMaxCountryRegion, J::Args({J::Out(plMaxBGBand), J::Out(plMaxABand)}));
    if (!plMaxBGBand || !plMaxABand)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *plMaxBGBand = static_cast<LONG>(kMaxBgRegion);
    *plMaxABand = static_cast<LONG>(kMaxARegion);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

BOOL QNWL_CheckIfAllowBW40InBGBand(void)
{
    QNSIM_ENTER_PLAIN(QNWL_CheckIfAllowBW40InBGBand, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.n && a->conf.bw40bg);
}

BOOL QNWL_CheckIfAllowBW40InABand(void)
{
    QNSIM_ENTER_PLAIN(QNWL_CheckIfAllowBW40InABand, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.n && a->conf.bandA && a->conf.bw40a);
}

int QNWL_Is80211NSupport(void)
{
    QNSIM_ENTER(QNWL_Is80211NSupport, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.n ? 1 : 0);
}

int QNWL_Is80211ASupport(void)
{
    QNSIM_ENTER(QNWL_Is80211ASupport, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.bandA ? 1 : 0);
}

int QNWL_Is80211ACSupport(void)
{
    QNSIM_ENTER(QNWL_Is80211ACSupport, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.ac ? 1 : 0);
}

int QNWL_QueryAntennaNumber(UCHAR *pAntennas)
{
    QNSIM_ENTER(QNWL_QueryAntennaNumber, J::Out(pAntennas));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pAntennas || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pAntennas = static_cast<UCHAR>(a->conf.antennas);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadChannelMode(LONG *plChannelMode)
{
    QNSIM_ENTER(QNWL_ReadChannelMode, J::Out(plChannelMode));
    if (!plChannelMode)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD mode = 0;
    Store::GetDword("ChannelMode", mode);
    *plChannelMode = static_cast<LONG>(mode);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadCCX2Cont(CCX2_CONTROL *pControl)
{
    QNSIM_ENTER(QNWL_ReadCCX2Cont, J::Out(pControl));
    if (!pControl)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD word = 0;
    Store::GetDword("CCX2Control", word);
    pControl->word = word;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryCCXInfo(CCX2_CONTROL *pControl)
{
    QNSIM_ENTER(QNWL_QueryCCXInfo, J::Out(pControl));
    if (!pControl || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD word = 0;
    if (!Store::GetDword("CCX2Active", word))
        Store::GetDword("CCX2Control", word);
    pControl->word = word;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetCCXInfo(BOOL bFlag, CCX2_CONTROL Control)
{
    QNSIM_ENTER(QNWL_SetCCXInfo, J::Args({Num(bFlag), J::Code(Control.word)}));
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetDword("CCX2Active", Control.word);
    if (bFlag)
        Store::SetDword("CCX2Control", Control.word);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryAndReadWMMCapability(WMM_SETTING *pSetting)
{
    QNSIM_ENTER(QNWL_QueryAndReadWMMCapability, J::Out(pSetting));
    return J::Result(__func__, StoreRead("WMM", pSetting));
}

int QNWL_UpdateWMMEnable(WMM_SETTING Setting)
{
    QNSIM_ENTER(QNWL_UpdateWMMEnable, Num(Setting.bWMMEnable));
    WMM_SETTING cur{};
    Store::GetBlob("WMM", &cur, sizeof cur);
    cur.bWMMEnable = Setting.bWMMEnable;
    return J::Result(__func__, StoreWrite("WMM", cur));
}

int QNWL_EnableAPSD(WMM_SETTING Setting)
{
    QNSIM_ENTER(QNWL_EnableAPSD, Num(Setting.bAPSDEnable));
    return J::Result(__func__, StoreWrite("WMM", Setting));
}

int QNWL_SetAndWriteAPSDSetting(WMM_SETTING Setting)
{
    QNSIM_ENTER(QNWL_SetAndWriteAPSDSetting, J::Args({Num(Setting.bAPSD_AC_BE), Num(Setting.bAPSD_AC_BK),
                                                      Num(Setting.bAPSD_AC_VI), Num(Setting.bAPSD_AC_VO)}));
    return J::Result(__func__, StoreWrite("WMM", Setting));
}

int QNWL_QueryMFPCtrl(MFP_CTRL *pControl)
{
    QNSIM_ENTER(QNWL_QueryMFPCtrl, J::Out(pControl));
    return J::Result(__func__, StoreRead("MFP", pControl));
}

int QNWL_SetMFPCtrl(MFP_CTRL Control)
{
    QNSIM_ENTER(QNWL_SetMFPCtrl, Num(Control.bMFPEnable));
    return J::Result(__func__, StoreWrite("MFP", Control));
}

int QNWL_ReadBACap(ULONG *pulCapability)
{
    QNSIM_ENTER(QNWL_ReadBACap, J::Out(pulCapability));
    return J::Result(__func__, StoreRead("BACap", pulCapability));
}

int QNWL_WriteBACap(ULONG ulCapability)
{
    QNSIM_ENTER(QNWL_WriteBACap, J::Code(ulCapability));
    return J::Result(__func__, StoreWrite("BACap", ulCapability));
}

int QNWL_ReadAckPolicy(ULONG *pulBE, ULONG *pulBK, ULONG *pulVI, ULONG *pulVO)
{
    QNSIM_ENTER(QNWL_ReadAckPolicy, J::Args({J::Out(pulBE), J::Out(pulBK), J::Out(pulVI), J::Out(pulVO)}));
    if (!pulBE || !pulBK || !pulVI || !pulVO)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    ULONG v[4] = {};
    Store::GetBlob("AckPolicy", v, sizeof v);
    *pulBE = v[0];
    *pulBK = v[1];
    *pulVI = v[2];
    *pulVO = v[3];
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteAckPolicy(ULONG ulBE, ULONG ulBK, ULONG ulVI, ULONG ulVO)
{
    QNSIM_ENTER(QNWL_WriteAckPolicy, J::Args({Num(ulBE), Num(ulBK), Num(ulVI), Num(ulVO)}));
    const ULONG v[4] = {ulBE, ulBK, ulVI, ulVO};
    Store::SetBlob("AckPolicy", v, sizeof v);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetAckPolicy(ULONG ulBE, ULONG ulBK, ULONG ulVI, ULONG ulVO)
{
    QNSIM_ENTER(QNWL_SetAckPolicy, J::Args({Num(ulBE), Num(ulBK), Num(ulVI), Num(ulVO)}));
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const ULONG v[4] = {ulBE, ulBK, ulVI, ulVO};
    Store::SetBlob("AckPolicyActive", v, sizeof v);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetBACap(BA_CAP_SETTING Setting)
{
    QNSIM_ENTER(QNWL_SetBACap, J::Args({Num(Setting.AutoBA), Num(Setting.MpduAggregation), Num(Setting.MpduDensity)}));
    if (!world.AdapterUsable(*s) || Setting.MpduDensity > 7)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, StoreWrite("BACapActive", Setting));
}

int QNWL_QueryBATable(BA_TABLE *pTable)
{
    QNSIM_ENTER(QNWL_QueryBATable, J::Out(pTable));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pTable || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::memset(pTable, 0, sizeof *pTable);
    // An 802.11n link keeps a block-ack session on TID 0 both ways.
    const Link &l = s->link;
    for (const ApState &ap : s->aps) {
        if (l.phase != Phase::Connected || ap.conf.name != l.apName || !a->conf.n ||
            (ap.conf.standard != "n" && ap.conf.standard != "ac"))
            continue;
        for (BA_TABLE_ENTRY *e : {&pTable->Originator[0], &pTable->Recipient[0]}) {
            std::memcpy(e->PeerMac, ap.conf.bssid.data(), 6);
            e->TidBitmap = 0x01;
            e->TidValue[0] = 64;
        }
        pTable->bOriginatorValid = 1;
        pTable->bRecipientValid = 1;
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
