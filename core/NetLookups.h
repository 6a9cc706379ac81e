#pragma once
// Look-ups of the system's network connections and services: a service's
// state, the registry entries that tie a connection's name to its adapter,
// Bluetooth and virtual Wi-Fi ports, Internet reachability, the adapter of a
// connection, MAC texts, and where a pop-up goes on the desktop.
#include "platform/win32/Registry.h"
#include "platform/win32/Types.h"
#include "sdk/WlanCodes.h" // GetServiceStatus's -35, -36, -37

// Registry reader results.
inline constexpr int QN_REG_OK = 1;
inline constexpr int QN_REG_KEY_NOT_OPENED = -4;
inline constexpr int QN_REG_VALUE_NOT_READ = -5;

// The virtual Wi-Fi miniport's mark in a PnpInstanceID.
inline constexpr const char *kVirtualWiFiPortMark = "{5D624F94-8850-40C3-A3FA-A4FD2080BAF3}\\VWIFIMP";

// The service's current state, or -35 (no manager), -36 (no such service),
// -37 (its state could not be read); each failure is logged.
int GetServiceStatus(const char *serviceName);

// name: 256 bytes. 1, -4 or -5.
int RegEnumSubKey(HKEY root, const char *keyPath, DWORD index, char *name);
// The value into data, *size bytes at most; on return *size is what the
// query reported. A failed query is tried once more with the caller's size.
// 1, -4 or -5.
int RegReadValue(HKEY root, const char *keyPath, const char *valueName, DWORD *type, BYTE *data, DWORD *size);

// description: 128 bytes; the driver description of the connection's adapter,
// or the connection name itself when none is found (then 0).
int GetDevDescFromNetName(const char *connectionName, char *description);
// name: 128 bytes; the connection name of the adapter whose driver key is
// classSubKey ("0003"), left untouched when there is none. Always 1.
int GetDevDescFromNetID(const char *classSubKey, char *name);

int IsBluetoothConnection(const char *connectionName);
// 1 when the connection's adapter is the virtual Wi-Fi miniport.
int IsVMport(const char *connectionName);

// 1 when a network connection on the adapter (GUID text with braces, compared
// exactly) has Internet connectivity; local-network connectivity counts too
// as long as no call of this process has seen Internet connectivity.
int IsConnectToInternet(const char *adapterGuid);

// The two fields GetICSMGRAdaptersInfo fills of the caller's adapter entry.
struct ICSMGR_ADAPTER_ENTRY {
    char szAdapterName[128]; // the adapter's GUID text, with braces
    ULONG ulIfIndex;
};
// 0 when an adapter's connection is named friendlyName, else 4.
int GetICSMGRAdaptersInfo(const char *friendlyName, ICSMGR_ADAPTER_ENTRY *entry);

// Removes every ':' and '-' from the text, in place (the first 63
// characters are looked at; the text is cut there).
void DelectLabelInMac(char *mac);
// 1 with the six bytes when the text holds at least 12 characters besides the
// separators, else 0.
int MacTextToBytes(const char *mac, BYTE *bytes);

// Where a pop-up of the placement's size goes next to the anchor on the
// desktop: placement is {x, y, width, height}; x and y are set. The desktop
// rectangle is the caller's (ui passes the screen's).
struct QN_PLACEMENT {
    LONG x, y, width, height;
};
void FitRectToDesktop(const RECT &anchor, QN_PLACEMENT &placement, const RECT &desktop);
