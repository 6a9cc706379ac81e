#pragma once
// Wi-Fi Direct, soft access point, hosted network and connection-sharing
// records exchanged with QnWLAPI.dll.
#include "sdk/WlanTypes.h"

// Primary device type as WSC carries it; 8 bytes at odd offsets in the
// driver's records, hence byte-packed.
#pragma pack(push, 1)
struct WIFIDIRECT_DEVICE_TYPE {
    USHORT CategoryID;
    UCHAR OUI[4];
    USHORT SubCategoryID;
};
#pragma pack(pop)
static_assert(sizeof(WIFIDIRECT_DEVICE_TYPE) == 8);
static_assert(alignof(WIFIDIRECT_DEVICE_TYPE) == 1);

// QNWL_ReadWifiDirectControl. Byte 0: bit 0 Enable, bits 4-7 default intent;
// byte 1: bits 4-6 own configuration method.
struct WIFIDIRECT_CONTROL {
    UCHAR Flags;
    UCHAR Methods;
    UCHAR Reserved[2];
    ULONG VendorSsidLength; // at most 32
    char VendorSsid[32];    // not terminated
};
static_assert(sizeof(WIFIDIRECT_CONTROL) == 40);
static_assert(offsetof(WIFIDIRECT_CONTROL, VendorSsidLength) == 4);
static_assert(offsetof(WIFIDIRECT_CONTROL, VendorSsid) == 8);
constexpr QnBitField WIFIDIRECT_CONTROL_Enable{0, 1};       // of Flags
constexpr QnBitField WIFIDIRECT_CONTROL_Intent{4, 4};       // of Flags
constexpr QnBitField WIFIDIRECT_CONTROL_ConfigMethod{4, 3}; // of Methods

// ---------------------------------------------------------------------------
// WIFIDIRECT_STATUS: the event record of QNWL_QueryWifiDirectStatus. Byte 0
// is the event code; the rest, from byte 4, depends on the event. Counts and
// lengths come from the driver and are bounded by the arrays before use.

struct WIFIDIRECT_DISCOVERY_ENTRY {
    UCHAR chNoOfThisGroup; // 1: no group; n > 1: an owner followed by n - 1 members
    UCHAR rule;
    UCHAR WiFiDirectFlags;
    UCHAR Reserved3;
    USHORT ConfigMethod;
    UCHAR chMacAddr[6];
    WIFIDIRECT_DEVICE_TYPE nPrimaryDeviceType;
    char chDeviceName[32]; // not terminated
    ULONG ulDeviceNameLength;
};
static_assert(sizeof(WIFIDIRECT_DISCOVERY_ENTRY) == 56);
static_assert(offsetof(WIFIDIRECT_DISCOVERY_ENTRY, ConfigMethod) == 4);
static_assert(offsetof(WIFIDIRECT_DISCOVERY_ENTRY, chMacAddr) == 6);
static_assert(offsetof(WIFIDIRECT_DISCOVERY_ENTRY, nPrimaryDeviceType) == 12);
static_assert(offsetof(WIFIDIRECT_DISCOVERY_ENTRY, chDeviceName) == 20);
static_assert(offsetof(WIFIDIRECT_DISCOVERY_ENTRY, ulDeviceNameLength) == 52);

struct WIFIDIRECT_GROUP_ENTRY {
    UCHAR rule; // 1 marks the group owner
    signed char chDbm;
    UCHAR EntryStatus; // ENTRYSTATUS_ bits
    UCHAR chMacAddr[6];
    UCHAR IpAddrs[4]; // first byte first
    WIFIDIRECT_DEVICE_TYPE nPrimaryDeviceType;
    char chDeviceName[32];
    UCHAR Reserved53[3];
    ULONG ulDeviceNameLength;
};
static_assert(sizeof(WIFIDIRECT_GROUP_ENTRY) == 60);
static_assert(offsetof(WIFIDIRECT_GROUP_ENTRY, chMacAddr) == 3);
static_assert(offsetof(WIFIDIRECT_GROUP_ENTRY, IpAddrs) == 9);
static_assert(offsetof(WIFIDIRECT_GROUP_ENTRY, nPrimaryDeviceType) == 13);
static_assert(offsetof(WIFIDIRECT_GROUP_ENTRY, chDeviceName) == 21);
static_assert(offsetof(WIFIDIRECT_GROUP_ENTRY, ulDeviceNameLength) == 56);

constexpr ULONG WIFIDIRECT_MAX_DISCOVERY_ENTRIES = 32;
constexpr ULONG WIFIDIRECT_MAX_GROUP_ENTRIES = 30;

// Offsets below are from record byte 4.
struct WIFIDIRECT_DISCOVERY {
    UCHAR chTotalNumber;
    UCHAR Reserved[3];
    WIFIDIRECT_DISCOVERY_ENTRY DiscoveryEntry[WIFIDIRECT_MAX_DISCOVERY_ENTRIES];
};

struct WIFIDIRECT_GROUP {
    UCHAR chGroupCount; // this computer included
    UCHAR Reserved[3];
    WIFIDIRECT_GROUP_ENTRY GroupEntry[WIFIDIRECT_MAX_GROUP_ENTRIES];
};

struct WIFIDIRECT_GO_NEGO_DONE {
    UCHAR bIsGO; // 1: this computer became the group owner
    UCHAR Reserved1[3];
    ULONG WpsMethod; // WIFI_DIRECT_WPSE_ bits
    char PIN[8];     // secret
    NDIS_802_11_SSID Ssid;
    UCHAR Reserved52[80];
    UCHAR PeerMac[6]; // the address to run WPS with
};
static_assert(offsetof(WIFIDIRECT_GO_NEGO_DONE, WpsMethod) == 8 - 4);
static_assert(offsetof(WIFIDIRECT_GO_NEGO_DONE, PIN) == 12 - 4);
static_assert(offsetof(WIFIDIRECT_GO_NEGO_DONE, Ssid) == 20 - 4);
static_assert(offsetof(WIFIDIRECT_GO_NEGO_DONE, PeerMac) == 136 - 4);

// The credential of a WPS-done event; handed to
// QNWL_ConnectWPSProfileWithWifiDirectWpse. Key is secret.
struct WIFIDIRECT_WPS_DONE_CONTENT {
    UCHAR bValid;
    UCHAR rule; // this computer's role in the new group
    UCHAR PeerMac[6];
    NDIS_802_11_SSID Ssid;
    UCHAR Reserved44[12];
    ULONG KeyLength; // at most 64
    char Key[64];    // not terminated
};
static_assert(offsetof(WIFIDIRECT_WPS_DONE_CONTENT, PeerMac) == 2);
static_assert(offsetof(WIFIDIRECT_WPS_DONE_CONTENT, Ssid) == 8);
static_assert(offsetof(WIFIDIRECT_WPS_DONE_CONTENT, KeyLength) == 56);
static_assert(offsetof(WIFIDIRECT_WPS_DONE_CONTENT, Key) == 60);

struct WIFIDIRECT_WPS_DONE {
    UCHAR bIsPersistent;
    UCHAR Reserved1[3];
    WIFIDIRECT_WPS_DONE_CONTENT WpsDoneContent;
};
static_assert(offsetof(WIFIDIRECT_WPS_DONE, WpsDoneContent) == 4);

struct WIFIDIRECT_PSEUDO_ADHOC {
    UCHAR Channel;
    UCHAR Reserved1[3];
    NDIS_802_11_SSID Ssid;
};

// Events 11, 23 and 24: a peer asks to connect.
struct WIFIDIRECT_CONNECT_REQUEST {
    char DeviceName[32];
    ULONG DeviceNameLength; // at most 32
    UCHAR PeerMac[6];
    USHORT ConfigMethod;
};
static_assert(offsetof(WIFIDIRECT_CONNECT_REQUEST, PeerMac) == 40 - 4);
static_assert(offsetof(WIFIDIRECT_CONNECT_REQUEST, ConfigMethod) == 46 - 4);

struct WIFIDIRECT_PERSISTENT_FAIL {
    UCHAR Reserved[2];
    UCHAR PeerMac[6];
};

struct WIFIDIRECT_MANUAL_DISCONNECT {
    UCHAR PeerMac[6];
};

struct WIFIDIRECT_ERROR {
    ULONG ErrorCode; // P2P_ERRCODE_
    ULONG Number;
    USHORT ConfigMethod;
};

struct WIFIDIRECT_STATUS {
    UCHAR WifiDirectStatus; // WIFIDIRECTEVENT_
    UCHAR Reserved[3];
    union {
        WIFIDIRECT_DISCOVERY Discovery;
        WIFIDIRECT_GROUP Group;
        WIFIDIRECT_GO_NEGO_DONE GoNegoDone;
        WIFIDIRECT_WPS_DONE WpsDone;
        WIFIDIRECT_PSEUDO_ADHOC PseudoAdhoc;
        WIFIDIRECT_CONNECT_REQUEST ConnectRequest;
        WIFIDIRECT_PERSISTENT_FAIL PersistentFail;
        WIFIDIRECT_MANUAL_DISCONNECT ManualDisconnect;
        WIFIDIRECT_ERROR Error;
        UCHAR Data[1804];
    };
};
static_assert(sizeof(WIFIDIRECT_STATUS) == 1808);
static_assert(offsetof(WIFIDIRECT_STATUS, Discovery) == 4);
static_assert(offsetof(WIFIDIRECT_STATUS, Discovery) + offsetof(WIFIDIRECT_DISCOVERY, DiscoveryEntry) == 8);
static_assert(offsetof(WIFIDIRECT_STATUS, Group) + offsetof(WIFIDIRECT_GROUP, GroupEntry) == 8);
static_assert(offsetof(WIFIDIRECT_STATUS, WpsDone) + offsetof(WIFIDIRECT_WPS_DONE, WpsDoneContent) == 8);
static_assert(sizeof(WIFIDIRECT_DISCOVERY) <= 1804 && sizeof(WIFIDIRECT_GROUP) == 1804);

// ---------------------------------------------------------------------------
// Wi-Fi Direct configuration and stored profiles

constexpr ULONG WIFIDIRECT_MAX_PEERS = 30;

// Passed by address; every sender zeroes it and fills what its ConfigMode
// needs. Key and PIN are secret.
struct WIFIDIRECT_WPSE_PROFILE {
    char ProfileName[128]; // at most 32 characters used
    char DeviceName[32];
    ULONG DeviceNameLength;
    ULONG ConfigMode; // CONFIG_MODE_
    ULONG WpsMethod;  // WIFI_DIRECT_WPSE_
    char PIN[8];
    ULONG Reserved180;
    ULONG GoIntentIdx; // 0 to 15, 16 = autonomous group owner
    ULONG Reserved188;
    ULONG ulListenChannel;
    ULONG ulOperatingChannel;
    UCHAR Reserved200[8];
    ULONG SsidLength;
    UCHAR Ssid[32];
    ULONG KeyLength;
    char Key[64];
    ULONG Reserved312;
    ULONG PeerNameCount;
    char PeerName[WIFIDIRECT_MAX_PEERS][32];
    ULONG PeerMacCount;
    UCHAR PeerMac[WIFIDIRECT_MAX_PEERS][6];
    ULONG bDisconnect;
};
static_assert(sizeof(WIFIDIRECT_WPSE_PROFILE) == 1468);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, DeviceName) == 128);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, DeviceNameLength) == 160);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, ConfigMode) == 164);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, WpsMethod) == 168);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, PIN) == 172);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, GoIntentIdx) == 184);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, ulListenChannel) == 192);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, ulOperatingChannel) == 196);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, SsidLength) == 208);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, Ssid) == 212);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, KeyLength) == 244);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, Key) == 248);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, PeerNameCount) == 316);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, PeerName) == 320);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, PeerMacCount) == 1280);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, PeerMac) == 1284);
static_assert(offsetof(WIFIDIRECT_WPSE_PROFILE, bDisconnect) == 1464);

// QNWL_ReadWifiDirectWpsePerstEntry: the persistent group kept for a peer.
struct WIFIDIRECT_PERSIST_ENTRY {
    UCHAR Reserved0;
    UCHAR MyRule; // this computer's role in that group
    UCHAR Reserved[130];
};
static_assert(sizeof(WIFIDIRECT_PERSIST_ENTRY) == 132);

struct GO_SSID {
    ULONG SsidLength;
    char Ssid[32];
};
static_assert(sizeof(GO_SSID) == 36);

// Key is secret.
struct DEFAULT_WPA_PSK {
    char Key[64];
    ULONG KeyLength;
};
static_assert(sizeof(DEFAULT_WPA_PSK) == 68);
static_assert(offsetof(DEFAULT_WPA_PSK, KeyLength) == 64);

// QNWL_GetWifiDirectIP.
struct WIFIDIRECT_IP_INFO {
    UCHAR Reserved0[4];
    UCHAR IpAddress[4]; // this computer on the Wi-Fi Direct link, first octet first
    UCHAR Reserved8[8];
    UCHAR DhcpServer[4];
    UCHAR Reserved20[12];
};
static_assert(sizeof(WIFIDIRECT_IP_INFO) == 32);
static_assert(offsetof(WIFIDIRECT_IP_INFO, IpAddress) == 4);
static_assert(offsetof(WIFIDIRECT_IP_INFO, DhcpServer) == 16);

// ---------------------------------------------------------------------------
// Soft access point, hosted network, connection sharing

// Passed by value to QNWL_WriteExtAPConfig, QNWL_HostedNetworkSetup and
// QNWL_HostedNetworkStopUsingAndSetup; filled by QNWL_ReadExtAPConfig.
// Key is secret.
struct SOFTAP_CONFIG {
    ULONG SsidLength; // at most 32
    char Ssid[32];
    ULONG SoftAPOption;
    char Key[64];
    ULONG KeyLength;       // at most 64
    ULONG MaxClientNumber; // 1 to 8
    ULONG Reserved112;
    UCHAR IpAddress[4]; // filled by the library
    UCHAR Reserved120[24];
};
static_assert(sizeof(SOFTAP_CONFIG) == 144);
static_assert(offsetof(SOFTAP_CONFIG, Ssid) == 4);
static_assert(offsetof(SOFTAP_CONFIG, SoftAPOption) == 36);
static_assert(offsetof(SOFTAP_CONFIG, Key) == 40);
static_assert(offsetof(SOFTAP_CONFIG, KeyLength) == 104);
static_assert(offsetof(SOFTAP_CONFIG, MaxClientNumber) == 108);
static_assert(offsetof(SOFTAP_CONFIG, IpAddress) == 116);

struct HOSTED_NETWORK_PEER {
    UCHAR PeerMac[6];
    UCHAR Reserved[2];
    ULONG AuthState; // 1 = authenticated
};
static_assert(sizeof(HOSTED_NETWORK_PEER) == 12);

constexpr ULONG HOSTED_NETWORK_MAX_PEERS = 50;

struct HOSTED_NETWORK_STATUS {
    ULONG State; // 1 = running, Bssid valid
    UCHAR Reserved4[16];
    UCHAR Bssid[6];
    UCHAR Reserved26[10];
    ULONG PeerCount;
    HOSTED_NETWORK_PEER Peer[HOSTED_NETWORK_MAX_PEERS];
};
static_assert(sizeof(HOSTED_NETWORK_STATUS) == 640);
static_assert(offsetof(HOSTED_NETWORK_STATUS, Bssid) == 20);
static_assert(offsetof(HOSTED_NETWORK_STATUS, PeerCount) == 36);
static_assert(offsetof(HOSTED_NETWORK_STATUS, Peer) == 40);

// One adapter of QNWL_GetAdaptersInfo.
struct ICS_ADAPTER_INFO {
    char szAdapterName[284];
    ULONG dwAdapterType;   // ICS_ADAPTER_TYPE_
    ULONG dwAdapterStatus; // ICS_ADAPTER_STATUS_ bits
};
static_assert(sizeof(ICS_ADAPTER_INFO) == 292);
static_assert(offsetof(ICS_ADAPTER_INFO, dwAdapterType) == 284);
static_assert(offsetof(ICS_ADAPTER_INFO, dwAdapterStatus) == 288);
