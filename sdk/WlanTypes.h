#pragma once
// Records exchanged with QnWLAPI.dll: connection profile, adapter, link
// status, scan list and the advanced radio settings.
//
// These are binary formats shared by the program and the library: fixed-width
// fields, little-endian, the sizes and offsets checked below. Texts are 8-bit
// (UTF-8 here) and end with a zero byte when shorter than their area.
#include "platform/win32/Types.h"

#include <cstddef>

// ---------------------------------------------------------------------------
// Bit fields packed into 32-bit words (CCX options, transmit setting, test
// parameters). Fields are unsigned; bit 0 is the lowest bit of byte 0.

struct QnBitField {
    unsigned first;
    unsigned width;
};

constexpr DWORD QnGetBits(DWORD word, QnBitField f)
{
    const DWORD mask = f.width >= 32 ? 0xFFFFFFFFu : ((1u << f.width) - 1u);
    return (word >> f.first) & mask;
}

constexpr DWORD QnSetBits(DWORD word, QnBitField f, DWORD value)
{
    const DWORD mask = f.width >= 32 ? 0xFFFFFFFFu : ((1u << f.width) - 1u);
    return (word & ~(mask << f.first)) | ((value & mask) << f.first);
}

// ---------------------------------------------------------------------------
// Small shared pieces

// 32-bit length (0 to 32), then the SSID bytes; only Length bytes belong to it.
struct NDIS_802_11_SSID {
    ULONG SsidLength;
    UCHAR Ssid[32];
};
static_assert(sizeof(NDIS_802_11_SSID) == 36);

struct NDIS_802_11_CONFIGURATION_FH {
    ULONG Length;
    ULONG HopPattern;
    ULONG HopSet;
    ULONG DwellTime;
};

struct NDIS_802_11_CONFIGURATION {
    ULONG Length;
    ULONG BeaconPeriod;
    ULONG ATIMWindow;
    ULONG DSConfig; // centre frequency in kHz, 0 = none
    NDIS_802_11_CONFIGURATION_FH FHConfig;
};
static_assert(sizeof(NDIS_802_11_CONFIGURATION) == 32);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, DSConfig) == 12);

// A certificate reference: BlobLength bytes of BlobData are used (at most 150).
struct QT_BLOB_KEY {
    ULONG BlobLength;
    UCHAR BlobData[150];
    UCHAR Padding[2];
};
static_assert(sizeof(QT_BLOB_KEY) == 156);
constexpr ULONG QT_BLOB_KEY_MAX = 150;

// Byte 0 SupRateLen, then that many rate bytes; the rest is the library's.
struct QT_802_11_TX_RATES {
    UCHAR SupRateLen;
    UCHAR SupRate[27];
};
static_assert(sizeof(QT_802_11_TX_RATES) == 28);

struct QT_802_11_STA_CONFIG {
    ULONG EnableTxBurst;
    ULONG EnableTurboRate;
    ULONG UseBGProtection;
    ULONG UseShortSlotTime;
    ULONG AdhocMode;
    ULONG HwRadioStatus; // 0: the hardware radio is off
    ULONG Reserved;
    ULONG SystemErrorBitmap;
};
static_assert(sizeof(QT_802_11_STA_CONFIG) == 32);
static_assert(offsetof(QT_802_11_STA_CONFIG, UseBGProtection) == 8);
static_assert(offsetof(QT_802_11_STA_CONFIG, AdhocMode) == 16);
static_assert(offsetof(QT_802_11_STA_CONFIG, HwRadioStatus) == 20);
static_assert(offsetof(QT_802_11_STA_CONFIG, SystemErrorBitmap) == 28);

// The CCX option word (also the registry value "CCX2Control").
struct CCX2_CONTROL {
    DWORD word;
};
static_assert(sizeof(CCX2_CONTROL) == 4);
constexpr QnBitField CCX2_Enable{0, 1};
constexpr QnBitField CCX2_CCKMEnable{1, 1};
constexpr QnBitField CCX2_RMEnable{2, 1};
constexpr QnBitField CCX2_DCRMEnable{3, 1};
constexpr QnBitField CCX2_CACEnable{4, 1};
constexpr QnBitField CCX2_FastRoamEnable{5, 1};
constexpr QnBitField CCX2_NetworkEAP{6, 1};
constexpr QnBitField CCX2_RotateProfile{7, 1};
constexpr QnBitField CCX2_dBmToRoam{8, 8};
constexpr QnBitField CCX2_TuLimit{16, 10};
constexpr QnBitField CCX2_MFP{26, 1};
constexpr QnBitField CCX2_RFRoamEnable{27, 1};
constexpr QnBitField CCX2_VoiceRate{28, 1};

// Single-sign-on bits of a profile, all in the first byte.
struct PROF_SSO {
    UCHAR Flags;
    UCHAR Reserved[3];
};
static_assert(sizeof(PROF_SSO) == 4);
constexpr UCHAR PROF_SSO_USE_SSO = 0x01;              // bUseSSO
constexpr UCHAR PROF_SSO_ALLOW_MACHINE = 0x02;        // bAllowMachine
constexpr UCHAR PROF_SSO_LOGON = 0x04;                // nLogon: post-logon
constexpr UCHAR PROF_SSO_PERSISTENT = 0x08;           // persistent connection (XP family)
constexpr QnBitField PROF_SSO_CredentialSource{4, 2}; // 0 logon, 1 profile, 2 prompt

// A WAPI certificate identity: a length byte and that many bytes.
struct WAPI_CERT_IDENTITY {
    UCHAR Length;
    UCHAR Identity[256];
};
static_assert(sizeof(WAPI_CERT_IDENTITY) == 257);

// ---------------------------------------------------------------------------
// WLANPROFILE: one connection profile, the unit of the profile list, the
// editor and the action queue. The library copies it and keeps no pointer.

struct WLANPROFILE {
    BOOL bBssid; // bound to BSSID below
    NDIS_802_11_SSID SSID;
    UCHAR BSSID[6];
    UCHAR Padding46[2];
    LONG enumNetworkType; // NDIS network type, 7 = Wi-Fi Direct pseudo profile
    LONG enumPreamType;
    LONG lRtsThre;
    LONG lFragThre;
    LONG enumAuthenMode;  // NDIS authentication mode with extensions
    LONG enumEncryStatus; // NDIS encryption status with extensions
    LONG lTxPower;
    char WEPKey1[64];
    LONG WEPKey1Type;
    char WEPKey2[64];
    LONG WEPKey2Type;
    char WEPKey3[64];
    LONG WEPKey3Type;
    char WEPKey4[64];
    LONG WEPKey4Type;
    LONG wepDefaultKey; // 1 to 4
    LONG enumPSMode;
    BOOL bACCam;
    LONG lFreq;
    BOOL bDisassociate;
    BOOL bUseDiagnostic;
    ULONG Reserved372;
    BOOL bSetAdvance;
    BOOL bSetOidFromProfilePageSetting;
    UCHAR aryRates[8];
    QT_802_11_TX_RATES arySupDesRates;
    QT_802_11_STA_CONFIG configSta;
    CCX2_CONTROL ccx2Control;
    LONG nCountryRegion;
    BOOL b8021X;
    LONG enumAuthenProtocol; // EAP method
    LONG enumTunnel;         // inner method, IANA EAP type
    LONG enumProvisioningTunnel;
    LONG nSessionResumption;
    BOOL bClientCert;
    BOOL bClientCertInSmartCard;
    BOOL bServerCert;
    BOOL bPAC;
    BOOL bProvision;
    char chPACfilepath[256];
    BOOL bIntermediateCert;
    LONG nServerNameRule;
    char chID[128];
    char chPassword[128];
    char chServerName[128];
    char chDomainName[128];
    char chPskKey[64]; // a 64-character key fills it without a terminator
    LONG nIDModeIndex;
    LONG nPskKeyLen;
    LONG nPskKeyType;
    LONG nPasswordMode;
    QT_BLOB_KEY CA_cert;
    QT_BLOB_KEY user_cert;
    UCHAR pEapFastConfigBlob[3000]; // the bytes themselves, not a pointer
    DWORD dwLenEapFastConfigBlob;   // at most 3000
    PROF_SSO ssoInfo;
    char chUserCertPath[256];
    char chASCertPath[256];
    char chPin[128];
    BOOL bIsWPS;
    BOOL bUseFragThre;
    BOOL bUseRTSThre;
    char strProfileName[128]; // the key under which the library stores it
    LONG nProfileID;
    BOOL bCacheUserInfo;
    LONG nWAPICertSelectMode;
    WAPI_CERT_IDENTITY UserCertIdentity;
    WAPI_CERT_IDENTITY ASCertIdentity;
    UCHAR Padding5982[2];
};
static_assert(sizeof(WLANPROFILE) == 5984);
static_assert(offsetof(WLANPROFILE, SSID) == 4);
static_assert(offsetof(WLANPROFILE, BSSID) == 40);
static_assert(offsetof(WLANPROFILE, enumNetworkType) == 48);
static_assert(offsetof(WLANPROFILE, enumPreamType) == 52);
static_assert(offsetof(WLANPROFILE, lRtsThre) == 56);
static_assert(offsetof(WLANPROFILE, lFragThre) == 60);
static_assert(offsetof(WLANPROFILE, enumAuthenMode) == 64);
static_assert(offsetof(WLANPROFILE, enumEncryStatus) == 68);
static_assert(offsetof(WLANPROFILE, lTxPower) == 72);
static_assert(offsetof(WLANPROFILE, WEPKey1) == 76);
static_assert(offsetof(WLANPROFILE, WEPKey1Type) == 140);
static_assert(offsetof(WLANPROFILE, WEPKey2) == 144);
static_assert(offsetof(WLANPROFILE, WEPKey2Type) == 208);
static_assert(offsetof(WLANPROFILE, WEPKey3) == 212);
static_assert(offsetof(WLANPROFILE, WEPKey3Type) == 276);
static_assert(offsetof(WLANPROFILE, WEPKey4) == 280);
static_assert(offsetof(WLANPROFILE, WEPKey4Type) == 344);
static_assert(offsetof(WLANPROFILE, wepDefaultKey) == 348);
static_assert(offsetof(WLANPROFILE, enumPSMode) == 352);
static_assert(offsetof(WLANPROFILE, bACCam) == 356);
static_assert(offsetof(WLANPROFILE, lFreq) == 360);
static_assert(offsetof(WLANPROFILE, bDisassociate) == 364);
static_assert(offsetof(WLANPROFILE, bUseDiagnostic) == 368);
static_assert(offsetof(WLANPROFILE, bSetAdvance) == 376);
static_assert(offsetof(WLANPROFILE, bSetOidFromProfilePageSetting) == 380);
static_assert(offsetof(WLANPROFILE, aryRates) == 384);
static_assert(offsetof(WLANPROFILE, arySupDesRates) == 392);
static_assert(offsetof(WLANPROFILE, configSta) == 420);
static_assert(offsetof(WLANPROFILE, configSta) + offsetof(QT_802_11_STA_CONFIG, HwRadioStatus) == 440);
static_assert(offsetof(WLANPROFILE, ccx2Control) == 452);
static_assert(offsetof(WLANPROFILE, nCountryRegion) == 456);
static_assert(offsetof(WLANPROFILE, b8021X) == 460);
static_assert(offsetof(WLANPROFILE, enumAuthenProtocol) == 464);
static_assert(offsetof(WLANPROFILE, enumTunnel) == 468);
static_assert(offsetof(WLANPROFILE, enumProvisioningTunnel) == 472);
static_assert(offsetof(WLANPROFILE, nSessionResumption) == 476);
static_assert(offsetof(WLANPROFILE, bClientCert) == 480);
static_assert(offsetof(WLANPROFILE, bClientCertInSmartCard) == 484);
static_assert(offsetof(WLANPROFILE, bServerCert) == 488);
static_assert(offsetof(WLANPROFILE, bPAC) == 492);
static_assert(offsetof(WLANPROFILE, bProvision) == 496);
static_assert(offsetof(WLANPROFILE, chPACfilepath) == 500);
static_assert(offsetof(WLANPROFILE, bIntermediateCert) == 756);
static_assert(offsetof(WLANPROFILE, nServerNameRule) == 760);
static_assert(offsetof(WLANPROFILE, chID) == 764);
static_assert(offsetof(WLANPROFILE, chPassword) == 892);
static_assert(offsetof(WLANPROFILE, chServerName) == 1020);
static_assert(offsetof(WLANPROFILE, chDomainName) == 1148);
static_assert(offsetof(WLANPROFILE, chPskKey) == 1276);
static_assert(offsetof(WLANPROFILE, nIDModeIndex) == 1340);
static_assert(offsetof(WLANPROFILE, nPskKeyLen) == 1344);
static_assert(offsetof(WLANPROFILE, nPskKeyType) == 1348);
static_assert(offsetof(WLANPROFILE, nPasswordMode) == 1352);
static_assert(offsetof(WLANPROFILE, CA_cert) == 1356);
static_assert(offsetof(WLANPROFILE, CA_cert) + offsetof(QT_BLOB_KEY, BlobData) == 1360);
static_assert(offsetof(WLANPROFILE, user_cert) == 1512);
static_assert(offsetof(WLANPROFILE, user_cert) + offsetof(QT_BLOB_KEY, BlobData) == 1516);
static_assert(offsetof(WLANPROFILE, pEapFastConfigBlob) == 1668);
static_assert(offsetof(WLANPROFILE, dwLenEapFastConfigBlob) == 4668);
static_assert(offsetof(WLANPROFILE, ssoInfo) == 4672);
static_assert(offsetof(WLANPROFILE, chUserCertPath) == 4676);
static_assert(offsetof(WLANPROFILE, chASCertPath) == 4932);
static_assert(offsetof(WLANPROFILE, chPin) == 5188);
static_assert(offsetof(WLANPROFILE, bIsWPS) == 5316);
static_assert(offsetof(WLANPROFILE, bUseFragThre) == 5320);
static_assert(offsetof(WLANPROFILE, bUseRTSThre) == 5324);
static_assert(offsetof(WLANPROFILE, strProfileName) == 5328);
static_assert(offsetof(WLANPROFILE, nProfileID) == 5456);
static_assert(offsetof(WLANPROFILE, bCacheUserInfo) == 5460);
static_assert(offsetof(WLANPROFILE, nWAPICertSelectMode) == 5464);
static_assert(offsetof(WLANPROFILE, UserCertIdentity) == 5468);
static_assert(offsetof(WLANPROFILE, ASCertIdentity) == 5725);
constexpr DWORD WLANPROFILE_EAP_FAST_BLOB_MAX = 3000;

// ---------------------------------------------------------------------------
// Advanced radio settings

// TRANSMIT_SETTING: one 32-bit word of bit fields.
constexpr QnBitField TRANSMIT_PhyMode{0, 4};
constexpr QnBitField TRANSMIT_MCS{4, 7};
constexpr QnBitField TRANSMIT_BW{11, 3};
constexpr QnBitField TRANSMIT_ShortGI{14, 1};
constexpr QnBitField TRANSMIT_STBC{15, 1};
constexpr QnBitField TRANSMIT_TRANSNO{16, 2};
constexpr QnBitField TRANSMIT_HTMODE{18, 3};
constexpr QnBitField TRANSMIT_EXTCHA{21, 3};
constexpr QnBitField TRANSMIT_LEGACYMODE{24, 2};

// Passed by value as ten 32-bit words to QNWL_WriteAdvanceCfgData.
struct ADVANCE_CONFIG_DATA {
    ULONG BGProtection; // 0 auto, 1 on, 2 off
    CCX2_CONTROL CCX2Control;
    ULONG CountryRegion;      // 2.4 GHz region
    ULONG CountryRegionABand; // 5 GHz region
    ULONG ShowAuthStatus;
    DWORD TransmitSetting; // TRANSMIT_ fields
    ULONG TransRate;
    ULONG TXBurst;
    ULONG WirelessMode; // PHY mode code
    ULONG EnableTcpWindowSize;
};
static_assert(sizeof(ADVANCE_CONFIG_DATA) == 40);
static_assert(offsetof(ADVANCE_CONFIG_DATA, CCX2Control) == 4);
static_assert(offsetof(ADVANCE_CONFIG_DATA, CountryRegion) == 8);
static_assert(offsetof(ADVANCE_CONFIG_DATA, CountryRegionABand) == 12);
static_assert(offsetof(ADVANCE_CONFIG_DATA, ShowAuthStatus) == 16);
static_assert(offsetof(ADVANCE_CONFIG_DATA, TransmitSetting) == 20);
static_assert(offsetof(ADVANCE_CONFIG_DATA, TransRate) == 24);
static_assert(offsetof(ADVANCE_CONFIG_DATA, TXBurst) == 28);
static_assert(offsetof(ADVANCE_CONFIG_DATA, WirelessMode) == 32);
static_assert(offsetof(ADVANCE_CONFIG_DATA, EnableTcpWindowSize) == 36);

// Data of the private set request OID_SET_HT_PHYMODE.
struct OID_SET_HT_PHYMODE_DATA {
    ULONG PhyMode;
    UCHAR TransmitNo;
    UCHAR HtMode;
    UCHAR ExtOffset;
    UCHAR MCS;
    UCHAR BW;
    UCHAR STBC;
    UCHAR SHORTGI;
    UCHAR Reserved;
};
static_assert(sizeof(OID_SET_HT_PHYMODE_DATA) == 12);
static_assert(offsetof(OID_SET_HT_PHYMODE_DATA, TransmitNo) == 4);
static_assert(offsetof(OID_SET_HT_PHYMODE_DATA, SHORTGI) == 10);

// The advanced settings in the form of the HT request; built by the program
// from ADVANCE_CONFIG_DATA and only logged, so only the field order counts.
struct ADVANCE_OID {
    OID_SET_HT_PHYMODE_DATA phyMode;
    ULONG nBGProtection;
    ULONG bTXBurst;
    ULONG CountryRegIndex11BG;
    ULONG CountryRegIndex11A;
    ULONG QTphyMode;
    ULONG nTXRate;
};

// ---------------------------------------------------------------------------
// Adapters

struct ADAPTER_INFO {
    char DevDesc[64]; // empty: no adapter selected
    char HardwareID[64];
    char DriverKey[264]; // begins with the adapter's subkey under the network-adapter class key
    char ExtraInfo[384]; // begins with a text of the library's
    char LocationInfo[256];
    char Manufactory[256];
    ULONG nChipGeneration; // 0 to 3: the older adapters
    UCHAR Reserved[8];
};
static_assert(sizeof(ADAPTER_INFO) == 1300);
static_assert(offsetof(ADAPTER_INFO, HardwareID) == 64);
static_assert(offsetof(ADAPTER_INFO, DriverKey) == 128);
static_assert(offsetof(ADAPTER_INFO, ExtraInfo) == 392);
static_assert(offsetof(ADAPTER_INFO, LocationInfo) == 776);
static_assert(offsetof(ADAPTER_INFO, Manufactory) == 1032);
static_assert(offsetof(ADAPTER_INFO, nChipGeneration) == 1288);

// A count followed by that many records; allocated as 4 + count x 1300 bytes.
struct ADAPTER_LIST {
    ULONG ulCount;
    ADAPTER_INFO Adapter[1];
};
static_assert(offsetof(ADAPTER_LIST, Adapter) == 4);
static_assert(sizeof(ADAPTER_LIST) == 1304);
constexpr size_t ADAPTER_LIST_HEADER_SIZE = offsetof(ADAPTER_LIST, Adapter);

// ---------------------------------------------------------------------------
// Link status

struct WLAN_SIGNAL_CHAIN {
    LONG rssi; // dBm; -200 = not measured
    ULONG percent;
    ULONG nextChain; // 1 when the following chain is reported
};
static_assert(sizeof(WLAN_SIGNAL_CHAIN) == 12);

// The published Windows 802.11 statistics record.
struct NDIS_802_11_STATISTICS {
    ULONG Length;
    ULONG Padding;
    ULONGLONG TransmittedFragmentCount;
    ULONGLONG MulticastTransmittedFrameCount;
    ULONGLONG FailedCount;
    ULONGLONG RetryCount;
    ULONGLONG MultipleRetryCount;
    ULONGLONG RTSSuccessCount;
    ULONGLONG RTSFailureCount;
    ULONGLONG ACKFailureCount;
    ULONGLONG FrameDuplicateCount;
    ULONGLONG ReceivedFragmentCount;
    ULONGLONG MulticastReceivedFrameCount;
    ULONGLONG FCSErrorCount;
    ULONGLONG TKIPLocalMICFailures;
    ULONGLONG TKIPICVErrorCount;
    ULONGLONG TKIPCounterMeasuresInvoked;
    ULONGLONG TKIPReplays;
    ULONGLONG CCMPFormatErrors;
    ULONGLONG CCMPReplays;
    ULONGLONG CCMPDecryptErrors;
    ULONGLONG FourWayHandshakeFailures;
    ULONGLONG WEPUndecryptableCount;
    ULONGLONG WEPICVErrorCount;
    ULONGLONG DecryptSuccessCount;
    ULONGLONG DecryptFailureCount;
};
static_assert(sizeof(NDIS_802_11_STATISTICS) == 200);
static_assert(offsetof(NDIS_802_11_STATISTICS, TransmittedFragmentCount) == 8);
static_assert(offsetof(NDIS_802_11_STATISTICS, FailedCount) == 24);
static_assert(offsetof(NDIS_802_11_STATISTICS, RetryCount) == 32);
static_assert(offsetof(NDIS_802_11_STATISTICS, FrameDuplicateCount) == 72);
static_assert(offsetof(NDIS_802_11_STATISTICS, FCSErrorCount) == 96);

// Filled by QNWL_QueryWLANStatus; the caller zeroes it first, so a call that
// fills nothing reads as status 0.
struct WLAN_STATUS {
    ULONG status;    // QnStatus_Connected, QnStatus_Disconnected, 0 = no status
    ULONG linkState; // 0 to 10
    NDIS_802_11_SSID ssid;
    UCHAR apBssid[6];
    UCHAR Padding50[2];
    ULONG networkType;
    WLAN_SIGNAL_CHAIN signal[3];
    UCHAR Reserved92[12];
    NDIS_802_11_CONFIGURATION phyConfig;
    ULONG authMode;
    ULONG encryptStatus;
    ULONG Reserved144;
    ULONG linkQuality; // percent
    ULONG TxByteCount; // wraps
    ULONG RxByteCount; // wraps
    LONG centralChannel;
    ULONG Reserved164;
    double txRate; // Mbit/s
    double rxRate; // Mbit/s
    UCHAR Reserved184[16];
    ULONG txPower;    // percent
    USHORT HTSetting; // MODE in bits 14-15
    USHORT Reserved206;
    NDIS_802_11_STATISTICS statistics;
    ULONGLONG rxOkCount64;
    ULONG rxOkCount;
    ULONG rxNoBufferCount;
    ULONG Reserved424;
    UCHAR localIP[4]; // first octet first
    UCHAR localMask[4];
    UCHAR Reserved436[20];
    ULONG ConnectMode;
    char profileName[84];
};
static_assert(sizeof(WLAN_STATUS) == 544);
static_assert(offsetof(WLAN_STATUS, linkState) == 4);
static_assert(offsetof(WLAN_STATUS, ssid) == 8);
static_assert(offsetof(WLAN_STATUS, apBssid) == 44);
static_assert(offsetof(WLAN_STATUS, networkType) == 52);
static_assert(offsetof(WLAN_STATUS, signal) == 56);
static_assert(offsetof(WLAN_STATUS, phyConfig) == 104);
static_assert(offsetof(WLAN_STATUS, phyConfig) + offsetof(NDIS_802_11_CONFIGURATION, DSConfig) == 116);
static_assert(offsetof(WLAN_STATUS, authMode) == 136);
static_assert(offsetof(WLAN_STATUS, encryptStatus) == 140);
static_assert(offsetof(WLAN_STATUS, linkQuality) == 148);
static_assert(offsetof(WLAN_STATUS, TxByteCount) == 152);
static_assert(offsetof(WLAN_STATUS, RxByteCount) == 156);
static_assert(offsetof(WLAN_STATUS, centralChannel) == 160);
static_assert(offsetof(WLAN_STATUS, txRate) == 168);
static_assert(offsetof(WLAN_STATUS, rxRate) == 176);
static_assert(offsetof(WLAN_STATUS, txPower) == 200);
static_assert(offsetof(WLAN_STATUS, HTSetting) == 204);
static_assert(offsetof(WLAN_STATUS, statistics) == 208);
static_assert(offsetof(WLAN_STATUS, rxOkCount64) == 408);
static_assert(offsetof(WLAN_STATUS, rxOkCount) == 416);
static_assert(offsetof(WLAN_STATUS, rxNoBufferCount) == 420);
static_assert(offsetof(WLAN_STATUS, localIP) == 428);
static_assert(offsetof(WLAN_STATUS, localMask) == 432);
static_assert(offsetof(WLAN_STATUS, ConnectMode) == 456);
static_assert(offsetof(WLAN_STATUS, profileName) == 460);
constexpr QnBitField WLAN_STATUS_HT_MODE{14, 2};

// Five switches passed by value after the WLAN_STATUS pointer; each 1 asks
// the library to fill one part of the record.
struct WLAN_STATUS_SELECT {
    ULONG Select[5];
};
static_assert(sizeof(WLAN_STATUS_SELECT) == 20);

// Filled by QNWL_QueryAPIPAddress.
struct AP_IP_ADDRESS {
    UCHAR IpAddress[4]; // first octet first
    char Name[16];
};
static_assert(sizeof(AP_IP_ADDRESS) == 20);

// ---------------------------------------------------------------------------
// Scan list: the published Windows NDIS layouts. A list is a count followed
// by entries that each start with their own Length; walk them by Length,
// bounded by the buffer.

struct NDIS_WLAN_BSSID_EX {
    ULONG Length;
    UCHAR MacAddress[6];
    UCHAR Reserved[2];
    NDIS_802_11_SSID Ssid;
    ULONG Privacy;
    LONG Rssi;              // dBm
    ULONG NetworkTypeInUse; // 0 FH, 1 DS, 2 OFDM 5 GHz, 3 OFDM 2.4 GHz
    NDIS_802_11_CONFIGURATION Configuration;
    ULONG InfrastructureMode; // 0 ad hoc, 1 infrastructure
    UCHAR SupportedRates[16];
    ULONG IELength;
    UCHAR IEs[1]; // IELength bytes: NDIS_802_11_FIXED_IEs, then the variable elements
};
static_assert(offsetof(NDIS_WLAN_BSSID_EX, MacAddress) == 4);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Ssid) == 12);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Ssid) + offsetof(NDIS_802_11_SSID, Ssid) == 16);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Privacy) == 48);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Rssi) == 52);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, NetworkTypeInUse) == 56);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Configuration) + offsetof(NDIS_802_11_CONFIGURATION, DSConfig) == 72);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, InfrastructureMode) == 92);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, SupportedRates) == 96);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, IELength) == 112);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, IEs) == 116);
// The smallest entry: every field up to the elements.
constexpr size_t NDIS_WLAN_BSSID_EX_FIXED_SIZE = offsetof(NDIS_WLAN_BSSID_EX, IEs);

struct NDIS_802_11_BSSID_LIST_EX {
    ULONG NumberOfItems;
    NDIS_WLAN_BSSID_EX Bssid[1];
};
static_assert(offsetof(NDIS_802_11_BSSID_LIST_EX, Bssid) == 4);
constexpr size_t NDIS_802_11_BSSID_LIST_HEADER_SIZE = offsetof(NDIS_802_11_BSSID_LIST_EX, Bssid);
// Scan buffers: 32 KB for nWinOS below 21, else 64 KB; at most 1024 entries.
constexpr ULONG QNWL_SCAN_BUFFER_SMALL = 0x8000;
constexpr ULONG QNWL_SCAN_BUFFER_LARGE = 0x10000;
constexpr ULONG QNWL_SCAN_MAX_ENTRIES = 1024;

// The fixed part at the start of a beacon's elements.
struct NDIS_802_11_FIXED_IEs {
    UCHAR Timestamp[8];
    USHORT BeaconInterval;
    USHORT Capabilities;
};
static_assert(sizeof(NDIS_802_11_FIXED_IEs) == 12);

// One variable element: id, length, Length bytes of data.
struct NDIS_802_11_VARIABLE_IEs {
    UCHAR ElementID;
    UCHAR Length;
    UCHAR data[1];
};
static_assert(offsetof(NDIS_802_11_VARIABLE_IEs, data) == 2);

// The library's parse of one scan entry's elements (QNWL_ParseInfoElement);
// the caller zeroes it first. Texts are zero-terminated within their areas.
struct IE_80211N_INFO {
    ULONG b80211n; // the AP announces 802.11n
    UCHAR Reserved[232];
};

struct IE_INFO {
    ULONG authMask;   // IE_AUTH_ bits
    ULONG cipherMask; // IE_CIPHER_ bits
    ULONG bCCKM;
    UCHAR Reserved12[8];
    ULONG bWPS;
    UCHAR Reserved24[8];
    char DevicePasswordId[32]; // WPS device password ID, "ID : 0x0004" = push button
    char WpsState[16];         // "Configured" when the AP is configured
    char Uuid[40];             // the AP's UUID text
    char SetupLock[8];         // "TRUE" when locked
    UCHAR Reserved128[20];
    IE_80211N_INFO ie80211N;
    ULONG b80211ac;
    UCHAR Reserved388[4];
};
static_assert(sizeof(IE_INFO) == 392);
static_assert(offsetof(IE_INFO, cipherMask) == 4);
static_assert(offsetof(IE_INFO, bCCKM) == 8);
static_assert(offsetof(IE_INFO, bWPS) == 20);
static_assert(offsetof(IE_INFO, DevicePasswordId) == 32);
static_assert(offsetof(IE_INFO, ie80211N) == 148);
static_assert(offsetof(IE_INFO, b80211ac) == 384);

// ---------------------------------------------------------------------------
// Profiles, certificates and single sign-on

// One PAC of an EAP-FAST profile (QNWL_ReadPACList, QNWL_WritePACList).
struct PAC_ENTRY {
    ULONG bUsed;
    char PacName[256];
    char PacFilePath[256];
};
static_assert(sizeof(PAC_ENTRY) == 516);
static_assert(offsetof(PAC_ENTRY, PacName) == 4);
static_assert(offsetof(PAC_ENTRY, PacFilePath) == 260);

// The count/pointer pair handed to QNWL_WritePACList. It lives only in
// memory, so the pointer keeps its natural width on 64-bit builds.
struct PAC_LIST {
    ULONG nPACCount;
    PAC_ENTRY *pPACList;
};

// The PAC data the library hands to the call-back and takes back in
// QNWL_FastPacSave; its content is the library's.
struct FAST_PAC_DATA {
    UCHAR Data[1040];
};
static_assert(sizeof(FAST_PAC_DATA) == 1040);

// One certificate of QNWL_EnumCert / QNWL_EnumMachineCert. The blob address
// was a 32-bit field at 1028; a pointer does not fit there on 64-bit builds,
// so it takes the 8 bytes at 1032 that the program never used and 1028 is
// reserved. The record keeps its 1040 bytes. The blob belongs to the library
// until QNWL_FreeCertArray.
struct CERT_INFO {
    char IssuedTo[256];
    char IssuedBy[256];
    char ExpirationDate[256];
    char FriendlyName[256];
    ULONG BlobLength;
    ULONG Reserved1028;
    const UCHAR *pBlob;
};
static_assert(sizeof(CERT_INFO) == 1040);
static_assert(offsetof(CERT_INFO, IssuedBy) == 256);
static_assert(offsetof(CERT_INFO, ExpirationDate) == 512);
static_assert(offsetof(CERT_INFO, FriendlyName) == 768);
static_assert(offsetof(CERT_INFO, BlobLength) == 1024);
static_assert(offsetof(CERT_INFO, pBlob) == 1032);

// Passed by value to QNWL_WriteSSOSetting, filled by QNWL_ReadSSOStatus.
struct SSO_SETTING {
    ULONG Reserved0;
    ULONG bUseSSO;
    ULONG Reserved8;
    char chStatus[128]; // "2": ask the user for identity and password
    char chLogonDll[128];
    char chDriverDesc[256];
    char chProfileName[512];
};
static_assert(sizeof(SSO_SETTING) == 1036);
static_assert(offsetof(SSO_SETTING, bUseSSO) == 4);
static_assert(offsetof(SSO_SETTING, chStatus) == 12);
static_assert(offsetof(SSO_SETTING, chLogonDll) == 140);
static_assert(offsetof(SSO_SETTING, chDriverDesc) == 268);
static_assert(offsetof(SSO_SETTING, chProfileName) == 524);

// ---------------------------------------------------------------------------
// WMM, CCX admission control, management-frame protection, block ack

struct WMM_SETTING {
    ULONG Reserved0;
    ULONG bWMMEnable;
    ULONG bAPSDEnable;
    ULONG bAPSD_AC_BE;
    ULONG bAPSD_AC_BK;
    ULONG bAPSD_AC_VI;
    ULONG bAPSD_AC_VO;
    ULONG Reserved28;
};
static_assert(sizeof(WMM_SETTING) == 32);
static_assert(offsetof(WMM_SETTING, bWMMEnable) == 4);
static_assert(offsetof(WMM_SETTING, bAPSDEnable) == 8);
static_assert(offsetof(WMM_SETTING, bAPSD_AC_BE) == 12);
static_assert(offsetof(WMM_SETTING, bAPSD_AC_VO) == 24);

// CAC command, passed by value as 39 words.
struct ACM_CMD {
    USHORT Command; // 1 ADDTS, 2 DELTS, 3 reset
    USHORT Param;   // always 1
    ULONG Reserved[38];
};
static_assert(sizeof(ACM_CMD) == 156);
static_assert(offsetof(ACM_CMD, Param) == 2);

struct MFP_CTRL {
    UCHAR bMFPEnable;
    UCHAR bMFPRequired;
    UCHAR bForceSHA256;
    UCHAR bInjectDisassoc;
    UCHAR bInjectDeauth;
    UCHAR bInjectAssoc;
    UCHAR bInjectReassoc;
    UCHAR bInjectSAQuery;
    UCHAR bIncorrectKey;
    UCHAR bUnprotected;
    UCHAR bSilentLinkDown;
    UCHAR bInject;
};
static_assert(sizeof(MFP_CTRL) == 12);

// Block-ack capability in its stored form is one 32-bit word
// (QNWL_ReadBACap / QNWL_WriteBACap), byte 2 and 3 as below.
constexpr QnBitField BA_CAP_AutoBA{16, 1};
constexpr QnBitField BA_CAP_MpduAggregation{17, 2}; // 1 on, 2 off
constexpr QnBitField BA_CAP_MpduDensity{19, 3};
constexpr QnBitField BA_CAP_Amsdu{22, 1};
constexpr QnBitField BA_CAP_Amsdu7935{23, 1};
constexpr QnBitField BA_CAP_Smps{24, 2}; // 0 static, 1 dynamic, 3 SM enabled

// Working form, passed by value to QNWL_SetBACap.
struct BA_CAP_SETTING {
    UCHAR Byte0;
    UCHAR Byte1;
    UCHAR MpduAggregation; // 1 on, 2 off
    UCHAR MpduDensity;     // 0 to 7
    UCHAR Amsdu;
    UCHAR Amsdu7935;
    UCHAR Smps;
    UCHAR AutoBA;
};
static_assert(sizeof(BA_CAP_SETTING) == 8);

struct BA_TABLE_ENTRY {
    UCHAR PeerMac[6];
    UCHAR TidBitmap; // bit t: a session on TID t
    UCHAR Reserved7;
    UCHAR TidValue[8];
    UCHAR Reserved16[32];
};
static_assert(sizeof(BA_TABLE_ENTRY) == 48);

struct BA_TABLE {
    BA_TABLE_ENTRY Originator[32];
    BA_TABLE_ENTRY Recipient[32];
    UCHAR bOriginatorValid;
    UCHAR bRecipientValid;
    UCHAR Reserved[2];
};
static_assert(sizeof(BA_TABLE) == 3076);
static_assert(offsetof(BA_TABLE, Recipient) == 1536);
static_assert(offsetof(BA_TABLE, bOriginatorValid) == 3072);

// Passed by value to QNWL_AddIMMEBA.
struct BA_ADD_REQUEST {
    UCHAR Direction; // 0 originator, 1 recipient
    UCHAR PeerMac[6];
    UCHAR Tid;
    UCHAR BAWindowSize;
    UCHAR Reserved9;
    UCHAR Zero10[2];
    UCHAR Zero12;
    UCHAR Reserved13;
};
static_assert(sizeof(BA_ADD_REQUEST) == 14);

// Data of QT_OID_802_11_DELETE_BA.
struct BA_DELETE_REQUEST {
    UCHAR Direction;
    UCHAR PeerMac[6];
    UCHAR Tid;
    UCHAR Reserved8[4];
    UCHAR bAllTid;
    UCHAR Reserved13;
};
static_assert(sizeof(BA_DELETE_REQUEST) == 14);
static_assert(offsetof(BA_DELETE_REQUEST, bAllTid) == 12);

// Answer of QT_OID_802_11_BA_PEER_LIST.
struct BA_PEER_ENTRY {
    UCHAR PeerMac[6];
    UCHAR Reserved[6];
};
struct BA_PEER_LIST {
    ULONG Count; // at most 32
    BA_PEER_ENTRY Peer[32];
};
static_assert(sizeof(BA_PEER_LIST) == 388);
