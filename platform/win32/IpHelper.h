#pragma once
// The IP helper: the adapter-address list and the IP-to-MAC (ARP) table,
// answered from the system provider.
//
// The records are ours; they keep the fields and the linked-list walk the
// program uses. Texts are UTF-8 (the system's wide names are 8-bit here).
// Everything a call returns lies inside the caller's buffer.
#include "Errors.h"
#include "Types.h"

#include <sys/socket.h>

constexpr ULONG ERROR_BUFFER_OVERFLOW = 111;
constexpr ULONG ERROR_NO_DATA = 232;

// Address families are the socket headers' (AF_UNSPEC, AF_INET, AF_INET6).

constexpr ULONG GAA_FLAG_SKIP_UNICAST = 0x0001;

constexpr DWORD IF_TYPE_ETHERNET_CSMACD = 6;
constexpr DWORD IF_TYPE_IEEE80211 = 71;

enum IF_OPER_STATUS : DWORD { IfOperStatusUp = 1, IfOperStatusDown = 2 };

struct IP_ADAPTER_UNICAST_ADDRESS {
    IP_ADAPTER_UNICAST_ADDRESS *Next;
    DWORD Ipv4Address;        // as in memory on the wire: first octet in the lowest byte
    UCHAR OnLinkPrefixLength; // from the mask
    char AddressText[16];     // dotted text
};

struct IP_ADAPTER_ADDRESSES {
    ULONG Length; // sizeof this record
    DWORD IfIndex;
    IP_ADAPTER_ADDRESSES *Next;
    char *AdapterName; // the adapter's GUID text, with braces
    IP_ADAPTER_UNICAST_ADDRESS *FirstUnicastAddress;
    char *Description;  // the driver's description
    char *FriendlyName; // the connection's name
    BYTE PhysicalAddress[8];
    DWORD PhysicalAddressLength;
    DWORD IfType;
    IF_OPER_STATUS OperStatus;
};
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES *;

// With a null buffer or one smaller than needed: ERROR_BUFFER_OVERFLOW and
// *size set to what is needed. ERROR_NO_DATA when the machine has no
// adapters. AF_INET6 lists the adapters without addresses (the simulated
// machine has IPv4 only); unknown flags are ignored.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses, ULONG *size);

constexpr DWORD MIB_IPNET_TYPE_DYNAMIC = 3;
constexpr DWORD MIB_IPNET_TYPE_STATIC = 4;

struct MIB_IPNETROW {
    DWORD dwIndex; // interface index
    DWORD dwPhysAddrLen;
    BYTE bPhysAddr[8];
    DWORD dwAddr; // first octet in the lowest byte
    DWORD dwType;
};
static_assert(sizeof(MIB_IPNETROW) == 24);

struct MIB_IPNETTABLE {
    DWORD dwNumEntries;
    MIB_IPNETROW table[1];
};
using PMIB_IPNETTABLE = MIB_IPNETTABLE *;

// Size protocol as above but with ERROR_INSUFFICIENT_BUFFER; ERROR_NO_DATA
// for an empty table. sorted: rows in ascending address order.
ULONG GetIpNetTable(PMIB_IPNETTABLE table, ULONG *size, BOOL sorted);
