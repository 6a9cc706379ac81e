/*
 * Fills and converts the fixed records passed to the driver library. One part sets starting values
 * in a profile and an adapter record; the other unpacks the transmit-setting word into fields,
 * packs it again, and builds the HT request from those fields. Nothing is kept between calls: each
 * function works only on its arguments.
 */
#include "core/Records.h"

#include "core/Dumps.h"

#include <cstring>

// Writes only the fields listed here and leaves the others as they were, so the record must come
// in zeroed; the context's defaultProfile does, through its {} initializer. The key texts are
// ended at their first byte, not wiped.
void FillDefaultProfile(WLANPROFILE &p)
{
    p.SSID.SsidLength = 0;
    memset(p.SSID.Ssid, 0, sizeof p.SSID.Ssid);
    p.enumNetworkType = 1; // infrastructure
    p.enumPreamType = 2;
    p.lRtsThre = 2347;
    p.lFragThre = 2346;
    p.enumAuthenMode = 0;  // open system
    p.enumEncryStatus = 1; // no encryption
    p.lTxPower = 0;
    p.WEPKey1[0] = p.WEPKey2[0] = p.WEPKey3[0] = p.WEPKey4[0] = '\0';
    p.WEPKey1Type = p.WEPKey2Type = p.WEPKey3Type = p.WEPKey4Type = 0;
    p.wepDefaultKey = 1;
    p.enumPSMode = 0;
    p.lFreq = 6;
    p.chPskKey[0] = '\0';
    p.bIsWPS = 0;
}

void ClearAdapterTexts(ADAPTER_INFO &a)
{
    a.DevDesc[0] = '\0';
    a.HardwareID[0] = '\0';
    a.DriverKey[0] = '\0';
    a.ExtraInfo[0] = '\0';
}

TransmitSettingFields DecodeTransmitSetting(DWORD w)
{
    TransmitSettingFields f;
    f.PhyMode = QnGetBits(w, TRANSMIT_PhyMode);
    f.MCS = QnGetBits(w, TRANSMIT_MCS);
    f.BW = QnGetBits(w, TRANSMIT_BW);
    f.ShortGI = QnGetBits(w, TRANSMIT_ShortGI);
    f.STBC = QnGetBits(w, TRANSMIT_STBC);
    f.TRANSNO = QnGetBits(w, TRANSMIT_TRANSNO);
    f.HTMODE = QnGetBits(w, TRANSMIT_HTMODE);
    f.EXTCHA = QnGetBits(w, TRANSMIT_EXTCHA);
    f.LEGACYMODE = QnGetBits(w, TRANSMIT_LEGACYMODE);
    return f;
}

// Starts from 0, so bits outside the nine fields do not survive a decode and encode. A field added
// to one of the two functions must be added to the other, or the round trip loses it.
DWORD EncodeTransmitSetting(const TransmitSettingFields &f)
{
    DWORD w = 0;
    w = QnSetBits(w, TRANSMIT_PhyMode, f.PhyMode);
    w = QnSetBits(w, TRANSMIT_MCS, f.MCS);
    w = QnSetBits(w, TRANSMIT_BW, f.BW);
    w = QnSetBits(w, TRANSMIT_ShortGI, f.ShortGI);
    w = QnSetBits(w, TRANSMIT_STBC, f.STBC);
    w = QnSetBits(w, TRANSMIT_TRANSNO, f.TRANSNO);
    w = QnSetBits(w, TRANSMIT_HTMODE, f.HTMODE);
    w = QnSetBits(w, TRANSMIT_EXTCHA, f.EXTCHA);
    w = QnSetBits(w, TRANSMIT_LEGACYMODE, f.LEGACYMODE);
    return w;
}

void BuildAdvanceOID(const ADVANCE_CONFIG_DATA &config, ADVANCE_OID &oid)
{
    memset(&oid, 0, sizeof oid);
    TransmitSettingFields t = DecodeTransmitSetting(config.TransmitSetting);
    oid.phyMode.PhyMode = t.PhyMode;
    oid.phyMode.TransmitNo = static_cast<UCHAR>(t.TRANSNO);
    oid.phyMode.ExtOffset = static_cast<UCHAR>(t.EXTCHA);
    oid.phyMode.MCS = static_cast<UCHAR>(t.MCS);
    oid.phyMode.STBC = static_cast<UCHAR>(t.STBC);
    oid.phyMode.SHORTGI = static_cast<UCHAR>(t.ShortGI);
    // Legacy mode 2 with HT mode 1 gives HtMode 2.
    oid.phyMode.HtMode = static_cast<UCHAR>(t.LEGACYMODE == 2 || t.LEGACYMODE == 3 ? t.LEGACYMODE : t.HTMODE);
    // Tests the decoded fields, not the HtMode just stored. With BW 1 and HT mode 1, legacy mode 2
    // gives BW 0, while legacy mode 3 keeps BW 1.
    oid.phyMode.BW = static_cast<UCHAR>(t.LEGACYMODE == 2 || t.HTMODE == 3 ? 0 : t.BW);
    oid.nBGProtection = config.BGProtection;
    oid.bTXBurst = config.TXBurst;
    oid.CountryRegIndex11BG = config.CountryRegion;
    oid.CountryRegIndex11A = config.CountryRegionABand;
    oid.QTphyMode = config.WirelessMode;
    oid.nTXRate = config.TransRate;
    // Comes last so that the log shows the finished request.
    DumpAdvanceOID(&oid);
}
