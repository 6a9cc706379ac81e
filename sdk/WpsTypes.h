#pragma once
// WPS records exchanged with QnWLAPI.dll.
#include "sdk/WlanTypes.h"

// A WPS session request, passed by value to QNWL_SetWPSMode and
// QNWL_WriteWPSProfile. PIN is secret: never logged in the clear.
struct WPS_MODE {
    ULONG WpsMode; // WPS_MODE_PIN / WPS_MODE_PBC (1 / 2 in the stored form)
    char PIN[8];   // digits, not terminated
    ULONG SsidLength;
    UCHAR WpsSSID[32];
    UCHAR Bssid[6];
    UCHAR Channel;
    UCHAR ConfigMode; // WPS_CONFIG_ enrollee, registrar, external registrar
};
static_assert(sizeof(WPS_MODE) == 56);
static_assert(offsetof(WPS_MODE, PIN) == 4);
static_assert(offsetof(WPS_MODE, SsidLength) == 12);
static_assert(offsetof(WPS_MODE, WpsSSID) == 16);
static_assert(offsetof(WPS_MODE, Bssid) == 48);
static_assert(offsetof(WPS_MODE, Channel) == 54);
static_assert(offsetof(WPS_MODE, ConfigMode) == 55);

// One network's credentials. Key is secret.
struct WPS_CREDENTIAL {
    ULONG SsidLength;
    UCHAR SSID[32];
    ULONG AuthType;  // WPS_AUTHTYPE_ flags
    ULONG EncrType;  // WPS_ENCRTYPE_ flags
    ULONG KeyIndex;  // 1 to 4
    ULONG KeyLength; // at most 64
    char Key[64];
    UCHAR MacAddr[6];
    UCHAR Padding[2];
};
static_assert(sizeof(WPS_CREDENTIAL) == 124);
static_assert(offsetof(WPS_CREDENTIAL, SSID) == 4);
static_assert(offsetof(WPS_CREDENTIAL, AuthType) == 36);
static_assert(offsetof(WPS_CREDENTIAL, EncrType) == 40);
static_assert(offsetof(WPS_CREDENTIAL, KeyIndex) == 44);
static_assert(offsetof(WPS_CREDENTIAL, KeyLength) == 48);
static_assert(offsetof(WPS_CREDENTIAL, Key) == 52);
static_assert(offsetof(WPS_CREDENTIAL, MacAddr) == 116);

constexpr ULONG WPS_PROFILE_MAX_CREDENTIALS = 8;

struct WPS_PROFILE {
    ULONG ProfileCnt; // valid credentials, 0 to 8
    WPS_CREDENTIAL Profile[WPS_PROFILE_MAX_CREDENTIALS];
};
static_assert(sizeof(WPS_PROFILE) == 996);
static_assert(offsetof(WPS_PROFILE, Profile) == 4);

// QNWL_GetVenExtAttribute: the AP's WPS vendor extension.
struct WPS_VENDOR_EXTENSION {
    UCHAR Reserved[8];
    UCHAR bVersion2; // the AP speaks WPS 2.0
    UCHAR Reserved9[3];
};
static_assert(sizeof(WPS_VENDOR_EXTENSION) == 12);
static_assert(offsetof(WPS_VENDOR_EXTENSION, bVersion2) == 8);

// One enrollee seen by the external registrar (QNWL_GetEnrolleeInfo).
struct WSC_EXTREG_ENR_INFO {
    UCHAR MacAddr[6];
    USHORT DevicePasswordId; // 0x0000 PIN, 0x0004 push button, 0xFFFF unknown
    char ModelName[256];
};
static_assert(sizeof(WSC_EXTREG_ENR_INFO) == 264);
static_assert(offsetof(WSC_EXTREG_ENR_INFO, DevicePasswordId) == 6);
static_assert(offsetof(WSC_EXTREG_ENR_INFO, ModelName) == 8);
