/*
 * Writes the library's configuration records to the log as indented name and value lines, one log
 * entry per field. Each public dump returns at once for a null record or a disabled level, then
 * prints an opening arrow line, the fields and a closing arrow line. Small helpers fix the line
 * format for numbers, text, addresses and masked values, and all output goes through DebugLog.
 * Records that contain others call the matching dump, whose arrow lines then appear inside the
 * outer ones. Counts and lengths stored in a record are limited to the real array before they
 * steer a loop.
 */
#include "core/Dumps.h"

#include "core/DebugLog.h"
#include "core/Records.h"
#include "core/Text.h"

#include <algorithm>

namespace {

// Shared by the early returns and the lines themselves. Changing it moves whole dumps to another
// level, whereas a different level in one place would leave dumps with gaps.
constexpr int kLevel = 4;
// The certificate dump walks the whole 152 bytes after the length.
constexpr ULONG kBlobDumpMax = sizeof(QT_BLOB_KEY) - offsetof(QT_BLOB_KEY, BlobData);

const char *Tabs(int n)
{
    // There are just two depths: 2 or more gives two tabs, anything lower gives one.
    return n >= 2 ? "\t\t" : "\t";
}

// Numbers print as the 32-bit signed values they are in the record.
void Num(int tabs, const char *name, int value)
{
    // A field with an unsigned 32-bit value is converted on the way in, so 0xFFFFFFFF prints as
    // -1. Use Unsigned where that would mislead.
    DebugLog(kLevel, "[QnUI] %s%s = %d\n", Tabs(tabs), name, value);
}

void Unsigned(int tabs, const char *name, DWORD value)
{
    DebugLog(kLevel, "[QnUI] %s%s = %u\n", Tabs(tabs), name, value);
}

void Text(int tabs, const char *name, const char *field, size_t size)
{
    std::string_view t = qn::FieldText(field, size);
    // The size goes in as the precision, which keeps the formatter inside the field even when the
    // field has no terminator. Long text is still subject to the line limit in DebugLog.h.
    DebugLog(kLevel, "[QnUI] %s%s = %.*s\n", Tabs(tabs), name, static_cast<int>(t.size()), t.data());
}

// Takes the size from the array type, so a call cannot name a wrong one. A plain pointer does not
// match and needs the form with a size.
template <size_t N>
void Text(int tabs, const char *name, const char (&field)[N])
{
    Text(tabs, name, field, N);
}

// Receives the finished mask and not the secret. Callers make it with MaskSecretField or
// SecretMask; passing the field itself would print it.
void Secret(int tabs, const char *name, const char *mask)
{
    DebugLog(kLevel, "[QnUI] %s%s = %s\n", Tabs(tabs), name, mask);
}

// Only as many SSID bytes as the length field says, and never past the area.
void Ssid(int tabs, const char *name, ULONG length, const UCHAR (&bytes)[32])
{
    // A length of 40 is cut to 32. The parameter is a reference to an array so that sizeof gives
    // 32 and not the size of a pointer. A zero byte inside the SSID ends the printed text earlier.
    int n = static_cast<int>(length < sizeof bytes ? length : sizeof bytes);
    DebugLog(kLevel, "[QnUI] %s%s = %.*s\n", Tabs(tabs), name, n, reinterpret_cast<const char *>(bytes));
}

// Reads six bytes unconditionally, so m must point to at least that many.
void Mac(int tabs, const char *name, const UCHAR *m)
{
    DebugLog(kLevel, "[QnUI] %s%s = %02X:%02X:%02X:%02X:%02X:%02X\n", Tabs(tabs), name, m[0], m[1], m[2], m[3], m[4],
             m[5]);
}

void Blob(const char *name, const QT_BLOB_KEY &blob)
{
    DebugLog(kLevel, "[QnUI] \tQT_BLOB_KEY %s:\n", name);
    // The length is printed as stored, before any limit, so a value larger than the area can be
    // seen in the log.
    DebugLog(kLevel, "[QnUI] \t\tBlobLength = %d\n", static_cast<int>(blob.BlobLength));
    // Starts from the address of the record and not from the member, because the walk may run to
    // the record's end, the same end kBlobDumpMax is computed from.
    const auto *bytes = reinterpret_cast<const UCHAR *>(&blob) + offsetof(QT_BLOB_KEY, BlobData);
    // A stored length of 200 gives 152 lines, a length of 0 gives none.
    ULONG n = std::min(blob.BlobLength, kBlobDumpMax);
    for (ULONG i = 0; i < n; ++i)
        DebugLog(kLevel, "[QnUI] \t\tBlobData[%d] = 0x%X\n", static_cast<int>(i), bytes[i]);
}

} // namespace

void DumpAdvanceOID(const ADVANCE_OID *oid)
{
    // DebugLog would drop the lines by itself; checking once here saves preparing every field when
    // the level is off.
    if (!oid || !DebugLogEnabled(kLevel))
        return;
    DebugLog(kLevel, "[QnUI] --> DumpAdvanceOID\n");
    DebugLog(kLevel, "[QnUI] struct ADVANCE_OID:\n");
    DebugLog(kLevel, "[QnUI] \tOID_SET_HT_PHYMODE phyMode:\n");
    Num(2, "PhyMode", oid->phyMode.PhyMode);
    Num(2, "TransmitNo", oid->phyMode.TransmitNo);
    Num(2, "HtMode", oid->phyMode.HtMode);
    Num(2, "ExtOffset", oid->phyMode.ExtOffset);
    Num(2, "MCS", oid->phyMode.MCS);
    Num(2, "BW", oid->phyMode.BW);
    Num(2, "STBC", oid->phyMode.STBC);
    Num(2, "SHORTGI", oid->phyMode.SHORTGI);
    Num(1, "nBGProtection", oid->nBGProtection);
    Num(1, "bTXBurst", oid->bTXBurst);
    Num(1, "CountryRegIndex11BG", oid->CountryRegIndex11BG);
    Num(1, "CountryRegIndex11A", oid->CountryRegIndex11A);
    Num(1, "QTphyMode", oid->QTphyMode);
    Num(1, "nTXRate", oid->nTXRate);
    DebugLog(kLevel, "[QnUI] <-- DumpAdvanceOID\n");
}

void DumpCCX2Ctrl(const CCX2_CONTROL *ccx)
{
    if (!ccx || !DebugLogEnabled(kLevel))
        return;
    // The settings are bit fields packed in one word. It is read once, so the lines below all
    // describe the same state.
    const DWORD w = ccx->word;
    DebugLog(kLevel, "[QnUI] --> DumpCCX2Ctrl\n");
    DebugLog(kLevel, "[QnUI] struct CCX2_CONTROL:\n");
    Unsigned(1, "Enable", QnGetBits(w, CCX2_Enable));
    Unsigned(1, "CCKMEnable", QnGetBits(w, CCX2_CCKMEnable));
    Unsigned(1, "RMEnable", QnGetBits(w, CCX2_RMEnable));
    Unsigned(1, "DCRMEnable", QnGetBits(w, CCX2_DCRMEnable));
    Unsigned(1, "CACEnable", QnGetBits(w, CCX2_CACEnable));
    Unsigned(1, "FastRoamEnable", QnGetBits(w, CCX2_FastRoamEnable));
    Unsigned(1, "NetworkEAP", QnGetBits(w, CCX2_NetworkEAP));
    Unsigned(1, "RotateProfile", QnGetBits(w, CCX2_RotateProfile));
    Unsigned(1, "dBmToRoam", QnGetBits(w, CCX2_dBmToRoam));
    Unsigned(1, "TuLimit", QnGetBits(w, CCX2_TuLimit));
    Unsigned(1, "MFP", QnGetBits(w, CCX2_MFP));
    Unsigned(1, "RFRoamEnable", QnGetBits(w, CCX2_RFRoamEnable));
    Unsigned(1, "VoiceRate", QnGetBits(w, CCX2_VoiceRate));
    DebugLog(kLevel, "[QnUI] <-- DumpCCX2Ctrl\n");
}

void DumpAdvanceCfg(const ADVANCE_CONFIG_DATA *c)
{
    if (!c || !DebugLogEnabled(kLevel))
        return;
    DebugLog(kLevel, "[QnUI] --> DumpAdvanceCfg\n");
    DebugLog(kLevel, "[QnUI] struct ADVANCE_CONFIG_DATA:\n");
    Num(1, "BGProtection", c->BGProtection);
    // Prints a complete nested dump with its own arrow lines, at the same depth as a dump called
    // alone.
    DumpCCX2Ctrl(&c->CCX2Control);
    Num(1, "CountryRegion", c->CountryRegion);
    Num(1, "CountryRegionABand", c->CountryRegionABand);
    Num(1, "ShowAuthStatus", c->ShowAuthStatus);
    // Unpacks the packed setting once into separate fields, which are then printed one level
    // deeper.
    TransmitSettingFields t = DecodeTransmitSetting(c->TransmitSetting);
    DebugLog(kLevel, "[QnUI] \tTRANSMIT_SETTING TransmitSetting:\n");
    Unsigned(2, "PhyMode", t.PhyMode);
    Unsigned(2, "MCS", t.MCS);
    Unsigned(2, "BW", t.BW);
    Unsigned(2, "ShortGI", t.ShortGI);
    Unsigned(2, "STBC", t.STBC);
    Unsigned(2, "TRANSNO", t.TRANSNO);
    Unsigned(2, "HTMODE", t.HTMODE);
    Unsigned(2, "EXTCHA", t.EXTCHA);
    Unsigned(2, "LEGACYMODE", t.LEGACYMODE);
    Num(1, "TransRate", c->TransRate);
    Num(1, "TXBurst", c->TXBurst);
    Num(1, "WirelessMode", c->WirelessMode);
    Num(1, "EnableTcpWindowSize", c->EnableTcpWindowSize);
    DebugLog(kLevel, "[QnUI] <-- DumpAdvanceCfg\n");
}

void DumpWlanProfile(const WLANPROFILE *p)
{
    if (!p || !DebugLogEnabled(kLevel))
        return;
    DebugLog(kLevel, "[QnUI] --> DumpWlanProfile\n");
    DebugLog(kLevel, "[QnUI] struct WLANPROFILE:\n");
    Num(1, "bBssid", p->bBssid);
    Ssid(1, "SSID", p->SSID.SsidLength, p->SSID.Ssid);
    Mac(1, "BSSID", p->BSSID);
    Num(1, "enumNetworkType", p->enumNetworkType);
    Num(1, "enumPreamType", p->enumPreamType);
    Num(1, "lRtsThre", p->lRtsThre);
    Num(1, "lFragThre", p->lFragThre);
    Num(1, "enumAuthenMode", p->enumAuthenMode);
    Num(1, "enumEncryStatus", p->enumEncryStatus);
    Num(1, "lTxPower", p->lTxPower);
    // Shows whether a key is set without showing the key. The key's type beside it is printed as
    // it is.
    Secret(1, "WEPKey1", MaskSecretField(p->WEPKey1));
    Num(1, "WEPKey1Type", p->WEPKey1Type);
    Secret(1, "WEPKey2", MaskSecretField(p->WEPKey2));
    Num(1, "WEPKey2Type", p->WEPKey2Type);
    Secret(1, "WEPKey3", MaskSecretField(p->WEPKey3));
    Num(1, "WEPKey3Type", p->WEPKey3Type);
    Secret(1, "WEPKey4", MaskSecretField(p->WEPKey4));
    Num(1, "WEPKey4Type", p->WEPKey4Type);
    Num(1, "wepDefaultKey", p->wepDefaultKey);
    Num(1, "enumPSMode", p->enumPSMode);
    Num(1, "bACCam", p->bACCam);
    Num(1, "lFreq", p->lFreq);
    Num(1, "bDisassociate", p->bDisassociate);
    Num(1, "bUseDiagnostic", p->bUseDiagnostic);
    Num(1, "bSetAdvance", p->bSetAdvance);
    Num(1, "bSetOidFromProfilePageSetting", p->bSetOidFromProfilePageSetting);
    const UCHAR *r = p->aryRates;
    // All eight bytes are printed, as this array has no length field beside it.
    DebugLog(kLevel, "[QnUI] \taryRates = %02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X\n", r[0], r[1], r[2], r[3], r[4],
             r[5], r[6], r[7]);

    DebugLog(kLevel, "[QnUI] \tQT_802_11_TX_RATES arySupDesRates:\n");
    Num(2, "SupRateLen", p->arySupDesRates.SupRateLen);
    // The stored length is printed unchanged above, but only the part inside the array is walked.
    // The limit is in bytes, so it is right only while SupRate has one-byte elements.
    size_t rates = std::min<size_t>(p->arySupDesRates.SupRateLen, sizeof p->arySupDesRates.SupRate);
    for (size_t i = 0; i < rates; ++i)
        DebugLog(kLevel, "[QnUI] \t\tSupRate[%d] = %d\n", static_cast<int>(i), p->arySupDesRates.SupRate[i]);

    DebugLog(kLevel, "[QnUI] \tQT_802_11_STA_CONFIG configSta:\n");
    Num(2, "EnableTxBurst", p->configSta.EnableTxBurst);
    Num(2, "EnableTurboRate", p->configSta.EnableTurboRate);
    Num(2, "UseBGProtection", p->configSta.UseBGProtection);
    Num(2, "UseShortSlotTime", p->configSta.UseShortSlotTime);
    Num(2, "AdhocMode", p->configSta.AdhocMode);
    Num(2, "HwRadioStatus", p->configSta.HwRadioStatus);
    Num(2, "SystemErrorBitmap", p->configSta.SystemErrorBitmap);

    DumpCCX2Ctrl(&p->ccx2Control);

    Num(1, "nCountryRegion", p->nCountryRegion);
    Num(1, "b8021X", p->b8021X);
    Num(1, "enumAuthenProtocol", p->enumAuthenProtocol);
    Num(1, "enumTunnel", p->enumTunnel);
    Num(1, "enumProvisioningTunnel", p->enumProvisioningTunnel);
    Num(1, "nSessionResumption", p->nSessionResumption);
    Num(1, "bClientCert", p->bClientCert);
    Num(1, "bClientCertInSmartCard", p->bClientCertInSmartCard);
    Num(1, "bServerCert", p->bServerCert);
    Num(1, "bPAC", p->bPAC);
    Num(1, "bProvision", p->bProvision);
    Text(1, "chPACfilepath", p->chPACfilepath);
    Num(1, "bIntermediateCert", p->bIntermediateCert);
    Num(1, "nServerNameRule", p->nServerNameRule);
    Text(1, "chID", p->chID);

    Secret(1, "chPassword", MaskSecretField(p->chPassword));
    Text(1, "chServerName", p->chServerName);
    Text(1, "chDomainName", p->chDomainName);
    Secret(1, "chPskKey", MaskSecretField(p->chPskKey));
    Num(1, "nIDModeIndex", p->nIDModeIndex);
    Num(1, "nPskKeyLen", p->nPskKeyLen);
    Num(1, "nPskKeyType", p->nPskKeyType);
    Num(1, "nPasswordMode", p->nPasswordMode);

    // Certificate blobs give one log entry per byte, up to 152 each, which makes this one of the
    // longest parts of the dump.
    Blob("CA_cert", p->CA_cert);
    Blob("user_cert", p->user_cert);

    // Limited to the array in the same way. The stored length follows after the bytes, so a larger
    // number there means the bytes above were cut.
    DWORD fast = std::min<DWORD>(p->dwLenEapFastConfigBlob, sizeof p->pEapFastConfigBlob);
    for (DWORD i = 0; i < fast; ++i)
        DebugLog(kLevel, "[QnUI] \t\tpEapFastConfigBlob[%d] = 0x%X\n", static_cast<int>(i), p->pEapFastConfigBlob[i]);
    Num(1, "dwLenEapFastConfigBlob", p->dwLenEapFastConfigBlob);

    DebugLog(kLevel, "[QnUI] \tPROF_SSO ssoInfo:\n");
    // Turns each flag into 1 or 0; printing the masked value would show the bit's position
    // instead.
    Num(2, "bUseSSO", (p->ssoInfo.Flags & PROF_SSO_USE_SSO) ? 1 : 0);
    Num(2, "bAllowMachine", (p->ssoInfo.Flags & PROF_SSO_ALLOW_MACHINE) ? 1 : 0);
    Num(2, "nLogon", (p->ssoInfo.Flags & PROF_SSO_LOGON) ? 1 : 0);

    Text(1, "chUserCertPath", p->chUserCertPath);
    std::string_view as = qn::FieldText(p->chASCertPath);
    // Written out here because this label has no space before the equals sign, which Text would
    // add. The same goes for strProfileName below.
    DebugLog(kLevel, "[QnUI] \tchASCertPath= %.*s\n", static_cast<int>(as.size()), as.data());
    Secret(1, "chPin", MaskSecretField(p->chPin));
    Num(1, "bIsWPS", p->bIsWPS);
    Num(1, "bUseFragThre", p->bUseFragThre);
    Num(1, "bUseRTSThre", p->bUseRTSThre);
    std::string_view name = qn::FieldText(p->strProfileName);
    DebugLog(kLevel, "[QnUI] \tstrProfileName= %.*s\n", static_cast<int>(name.size()), name.data());
    Num(1, "nProfileID", p->nProfileID);
    Num(1, "bCacheUserInfo", p->bCacheUserInfo);
    DebugLog(kLevel, "[QnUI] <-- DumpWlanProfile\n");
}

void DumpWPSMode(const WPS_MODE *m)
{
    if (!m || !DebugLogEnabled(kLevel))
        return;
    DebugLog(kLevel, "[QnUI] --> DumpWPSMode\n");
    DebugLog(kLevel, "[QnUI] struct WPS_MODE:\n");
    Num(1, "WpsMode", m->WpsMode);
    Secret(1, "PIN", MaskSecretField(m->PIN));
    // The length and the bytes are separate members here, while a profile keeps both in its SSID
    // member. Ssid applies the same limit to both forms.
    Ssid(1, "WpsSSID", m->SsidLength, m->WpsSSID);
    Mac(1, "Bssid", m->Bssid);
    Num(1, "Channel", m->Channel);
    Num(1, "ConfigMode", m->ConfigMode);
    DebugLog(kLevel, "[QnUI] <-- DumpWPSMode\n");
}

// Used alone for one credential and by DumpWPSProfile for each entry of its array, so it makes its
// own null and level checks.
void DumpOneWPSProfile(const WPS_CREDENTIAL *c)
{
    if (!c || !DebugLogEnabled(kLevel))
        return;
    DebugLog(kLevel, "[QnUI] --> DumpOneWPSProfile\n");
    DebugLog(kLevel, "[QnUI] struct WPS_CREDENTIAL:\n");
    Ssid(1, "SSID", c->SsidLength, c->SSID);
    Num(1, "AuthType", c->AuthType);
    Num(1, "EncrType", c->EncrType);
    Num(1, "KeyIndex", c->KeyIndex);
    Num(1, "KeyLength", c->KeyLength);
    // Decided by the length and not by the first byte, so a key that begins with a zero byte still
    // shows as set.
    Secret(1, "Key", SecretMask(c->KeyLength != 0));
    Mac(1, "MacAddr", c->MacAddr);
    DebugLog(kLevel, "[QnUI] <-- DumpOneWPSProfile\n");
}

void DumpWPSProfile(const WPS_PROFILE *p)
{
    if (!p || !DebugLogEnabled(kLevel))
        return;
    DebugLog(kLevel, "[QnUI] --> DumpWPSProfile\n");
    DebugLog(kLevel, "[QnUI] struct WPS_PROFILE:\n");
    Num(1, "ProfileCnt", p->ProfileCnt);
    DebugLog(kLevel, "[QnUI] \tstruct WPS_CREDENTIAL:\n");
    // sizeof does not evaluate its operand, so p is not read here and the capacity can be a
    // compile-time constant. It follows the array if its declared size changes.
    constexpr size_t kMax = sizeof p->Profile / sizeof p->Profile[0];
    // The stored count is printed as it is above, but the loop stays inside the array. A count of
    // 0 prints just the headings.
    size_t n = std::min<size_t>(p->ProfileCnt, kMax);
    for (size_t i = 0; i < n; ++i) {
        DebugLog(kLevel, "[QnUI] \t\tProfile[%d]:\n", static_cast<int>(i));
        DumpOneWPSProfile(&p->Profile[i]);
    }
    DebugLog(kLevel, "[QnUI] <-- DumpWPSProfile\n");
}
