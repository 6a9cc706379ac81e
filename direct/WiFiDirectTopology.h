#pragma once
// The Wi-Fi Direct window's device records: one device, and one element of
// the topology (a device or a group owner with its members).
#include "sdk/WlanCodes.h"

#include <cstddef>
#include <vector>

// Packed: the Wi-Fi Display window reads it in this layout.
#pragma pack(push, 1)
struct _DEVICE_ENTRY {
    BOOL bConnectToMe;
    char chDeviceName[32]; // not terminated
    ULONG ulStringLen;     // at most 32
    UCHAR nPrimaryDeviceType[8];
    UCHAR chMacAddr[6];
    ULONG nRule; // WIFI_DIRECT_IS_
    USHORT ConfigMethod;
    UCHAR WiFiDirectFlags;
    UCHAR IpAddrs[4];
    signed char chDbm;
    ULONG nNumOfSubMember;
    UCHAR EntryStatus; // ENTRYSTATUS_ bits
};
#pragma pack(pop)
static_assert(sizeof(_DEVICE_ENTRY) == 71);
static_assert(offsetof(_DEVICE_ENTRY, chDeviceName) == 4);
static_assert(offsetof(_DEVICE_ENTRY, ulStringLen) == 36);
static_assert(offsetof(_DEVICE_ENTRY, chMacAddr) == 48);

// The head device, then the group owner's members.
struct _WIFI_DIRECT_TOPOPOGY : _DEVICE_ENTRY {
    std::vector<_DEVICE_ENTRY> vecSubDeviceList;
};
