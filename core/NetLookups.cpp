/*
 * Answers questions about services, connections and adapters from the service manager, the
 * registry, the network list and the IP helper, and adds MAC-text and window-placement helpers.
 * The registry lookups join two trees: a subkey name under kQnNetworkKey equals the
 * NetCfgInstanceId of a driver subkey under kQnNetClassKey, so a connection name leads to a driver
 * description and back. RegEnumSubKey walks a tree by index, and ReadText reads strings through
 * RegReadValue. g_internetSeen lasts between calls and changes what IsConnectToInternet later
 * accepts.
 */
#include "core/NetLookups.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/Text.h"
#include "platform/win32/IpHelper.h"
#include "platform/win32/NetList.h"
#include "platform/win32/Services.h"
#include "platform/win32/SystemProvider.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Set once a connection with Internet connectivity was seen; never cleared.
std::atomic<bool> g_internetSeen{false};

// Buffers passed in for a name or description must hold at least this many bytes, because results
// are copied as whole 128-byte blocks.
constexpr size_t kTextSize = 128;
constexpr size_t kNameSize = 256;

// A REG_SZ of at most 127 characters into text; false when it cannot be read.
bool ReadText(const std::string &keyPath, const char *valueName, char (&text)[kTextSize])
{
    char buf[kTextSize] = {};
    DWORD type = 0, size = sizeof buf;
    if (RegReadValue(HKEY_LOCAL_MACHINE, keyPath.c_str(), valueName, &type, reinterpret_cast<BYTE *>(buf), &size) !=
        QN_REG_OK)
        return false;
    // A registry string may be stored without its terminator; one that fills all 128 bytes would
    // otherwise be read past the end.
    buf[kTextSize - 1] = '\0';
    std::memcpy(text, buf, sizeof buf);
    return true;
}

std::string NetworkConnectionKey(const char *adapterSubKey)
{
    return std::string(kQnNetworkKey) + "\\" + adapterSubKey + "\\Connection";
}

std::string ClassKey(const char *driverSubKey)
{
    return std::string(kQnNetClassKey) + "\\" + driverSubKey;
}

} // namespace

// Returns the service's current state, such as SERVICE_RUNNING (4), or an error code for the step
// that failed. Each exit closes the handles opened so far.
int GetServiceStatus(const char *serviceName)
{
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (!scm) {
        DebugLog(1, "[QnUI][QnMSSrv] QNWL_ERROR_WIFIDIRECT_SVC_OPEN_SCMGR; GetLastError() return %d\n",
                 static_cast<int>(GetLastError()));
        return QNWL_ERROR_WIFIDIRECT_SVC_OPEN_SCMGR;
    }
    SC_HANDLE svc = OpenServiceA(scm, serviceName, SERVICE_QUERY_STATUS);
    if (!svc) {
        DebugLog(1, "[QnUI][QnMSSrv] GetServiceStatus: QNWL_ERROR_WIFIDIRECT_SVC_OPEN_SVC");
        CloseServiceHandle(scm);
        return QNWL_ERROR_WIFIDIRECT_SVC_OPEN_SVC;
    }
    SERVICE_STATUS status{};
    int result;
    if (QueryServiceStatus(svc, &status)) {
        result = static_cast<int>(status.dwCurrentState);
    } else {
        DebugLog(1, "[QnUI][QnMSSrv] GetServiceStatus: QN_SVC_ERR_QUERY_SVC_STATUS");
        result = QN_SVC_ERR_QUERY_SVC_STATUS;
    }
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    return result;
}

// Opens the key anew for each index, so callers count up from 0 and stop at the first answer other
// than QN_REG_OK; the end of the list and a failed read look alike. name must hold 256 bytes.
int RegEnumSubKey(HKEY root, const char *keyPath, DWORD index, char *name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return QN_REG_KEY_NOT_OPENED;
    DWORD size = kNameSize;
    LONG rc = name ? RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr)
                   : static_cast<LONG>(ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? QN_REG_OK : QN_REG_VALUE_NOT_READ;
}

int RegReadValue(HKEY root, const char *keyPath, const char *valueName, DWORD *type, BYTE *data, DWORD *size)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return QN_REG_KEY_NOT_OPENED;
    // A failed query reports the size it needs; the retry keeps the caller's
    // size, which is what the buffer really holds.
    const DWORD given = size ? *size : 0;
    LONG rc = RegQueryValueExA(key, valueName, nullptr, type, data, size);
    if (rc != ERROR_SUCCESS) {
        // With a 128-byte buffer and a 200-byte value the first query sets *size to 200; left so,
        // it would let the retry write 72 bytes past the buffer.
        if (size)
            *size = given;
        rc = RegQueryValueExA(key, valueName, nullptr, type, data, size);
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? QN_REG_OK : QN_REG_VALUE_NOT_READ;
}

// Finds the connection by name, then the driver whose NetCfgInstanceId is that adapter's subkey
// name. Returns 1 when DriverDesc was read. A null connectionName gives an empty description and
// 0.
int GetDevDescFromNetName(const char *connectionName, char *description)
{
    if (!description)
        return 0;
    description[0] = '\0';
    if (!connectionName)
        return 0;
    bool found = false;
    char adapter[kNameSize];
    for (DWORD n = 0; !found && RegEnumSubKey(HKEY_LOCAL_MACHINE, kQnNetworkKey, n, adapter) == QN_REG_OK; ++n) {
        char name[kTextSize];
        if (!ReadText(NetworkConnectionKey(adapter), "Name", name) || std::strcmp(name, connectionName) != 0)
            continue;
        char driver[kNameSize];
        for (DWORD i = 0; RegEnumSubKey(HKEY_LOCAL_MACHINE, kQnNetClassKey, i, driver) == QN_REG_OK; ++i) {
            char id[kTextSize];
            if (!ReadText(ClassKey(driver), "NetCfgInstanceId", id) || std::strcmp(id, adapter) != 0)
                continue;
            char desc[kTextSize];
            if (ReadText(ClassKey(driver), "DriverDesc", desc)) {
                std::memcpy(description, desc, kTextSize);
                found = true;
            }
            // The driver of this adapter is settled even when its description could not be read;
            // the outer loop then goes on to other connections of the same name.
            break;
        }
    }
    // Without a description the caller gets the connection name. An empty DriverDesc is replaced
    // too, with the result still 1.
    if (!description[0])
        qn::CopyToField(description, kTextSize, connectionName);
    return found ? 1 : 0;
}

// The reverse lookup, from a driver subkey to the connection name. The result is 1 on every path,
// so success shows in name alone, which keeps its old content when a read fails.
int GetDevDescFromNetID(const char *classSubKey, char *name)
{
    if (!classSubKey || !name)
        return 1;
    char id[kTextSize];
    if (!ReadText(ClassKey(classSubKey), "NetCfgInstanceId", id))
        return 1;
    char text[kTextSize];
    if (ReadText(NetworkConnectionKey(id), "Name", text))
        std::memcpy(name, text, kTextSize);
    return 1;
}

int IsBluetoothConnection(const char *connectionName)
{
    char desc[kTextSize] = {};
    // When no driver is found desc holds the connection name, so a connection called "Bluetooth
    // PAN" counts by its name.
    GetDevDescFromNetName(connectionName, desc);
    for (char &c : desc)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::strstr(desc, "BLUETOOTH") ? 1 : 0;
}

int IsVMport(const char *connectionName)
{
    if (!connectionName)
        return 0;
    char adapter[kNameSize];
    for (DWORD n = 0; RegEnumSubKey(HKEY_LOCAL_MACHINE, kQnNetworkKey, n, adapter) == QN_REG_OK; ++n) {
        std::string path = NetworkConnectionKey(adapter);
        char name[kTextSize];
        if (!ReadText(path, "Name", name))
            continue;
        DebugLog(3, "[WiFi] IsVMport:: szSubKey = %s\n", path.c_str());
        int cmp = std::strcmp(name, connectionName);
        if (cmp == 0) {
            DebugLog(3, "[WiFi] IsVMport:: Name = szDevName = %s\n", name);
            char pnp[kTextSize] = {};
            ReadText(path, "PnpInstanceID", pnp);
            DebugLog(3, "[WiFi] IsVMport:: PnpInstanceID = %s\n", pnp);
            // A matching name without the mark does not end the search; a later connection of the
            // same name can still answer 1.
            if (std::strstr(pnp, kVirtualWiFiPortMark))
                return 1;
        } else {
            DebugLog(3, "[WiFi] IsVMport::  %d = strcmp(%s, %s)\n ", cmp < 0 ? -1 : 1, name, connectionName);
        }
    }
    return 0;
}

// Until Internet access has been seen on a matching connection, a local network counts as
// connected; afterwards it does not, for whichever adapter is asked about. Example: local only
// gives 1, Internet then gives 1, and local only after that gives 0. A null adapterGuid gives 0.
int IsConnectToInternet(const char *adapterGuid)
{
    DebugLog(3, "[WiFi] --> IsConnectToInternet : szNetConnectionGUID = %s\n", adapterGuid ? adapterGuid : "");
    int found = 0;
    for (const QnNetworkConnection &c : QnGetNetworkConnections()) {
        if (!adapterGuid)
            break;
        char text[128];
        if (!StringFromGUID2A(c.adapterId, text, sizeof text) || std::strcmp(text, adapterGuid) != 0)
            continue;
        DWORD flags = c.connectivity;
        bool counts = false;
        if (flags == NLM_CONNECTIVITY_DISCONNECTED)
            DebugLog(3, "[WiFi] IsConnectToInternet = NLM_CONNECTIVITY_DISCONNECTED\n");
        if (flags & NLM_CONNECTIVITY_IPV4_NOTRAFFIC)
            DebugLog(3, "[WiFi] IsConnectToInternet = NLM_CONNECTIVITY_IPV4_NOTRAFFIC\n");
        if (flags & NLM_CONNECTIVITY_IPV4_INTERNET) {
            DebugLog(3, "[WiFi] IsConnectToInternet = NLM_CONNECTIVITY_IPV4_INTERNET\n");
            counts = true;
            g_internetSeen = true;
        }
        if (flags & NLM_CONNECTIVITY_IPV6_INTERNET) {
            DebugLog(3, "[WiFi] IsConnectToInternet = NLM_CONNECTIVITY_IPV6_INTERNET\n");
            counts = true;
            g_internetSeen = true;
        }
        if (flags & NLM_CONNECTIVITY_IPV4_LOCALNETWORK) {
            DebugLog(3, "[WiFi] IsConnectToInternet = NLM_CONNECTIVITY_IPV4_LOCALNETWORK\n");
            counts = counts || !g_internetSeen;
        }
        if (flags & NLM_CONNECTIVITY_IPV6_LOCALNETWORK) {
            DebugLog(3, "[WiFi] IsConnectToInternet = NLM_CONNECTIVITY_IPV6_LOCALNETWORK\n");
            counts = counts || !g_internetSeen;
        }
        if (counts) {
            found = 1;
            break;
        }
    }
    DebugLog(3, "[WiFi] <-- IsConnectToInternet, bFind = %d\n", found);
    return found;
}

int GetICSMGRAdaptersInfo(const char *friendlyName, ICSMGR_ADAPTER_ENTRY *entry)
{
    DebugLog(3, "[WiFi] --> CWiFiDlg::GetICSMGRAdaptersInfo\n");
    ULONG size = 0;
    ULONG rc = GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size);
    DebugLog(3, "[WiFi] <-- CWiFiDlg::GetICSMGRAdaptersInfo, GetAdaptersAddresses return = %d\n", static_cast<int>(rc));
    int result = 4;
    if (rc == ERROR_BUFFER_OVERFLOW && size > 0) {
        // 8-byte alignment for the records the call lays out.
        std::vector<uint64_t> buf((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
        // The size is rounded up to whole words: 1001 bytes take 126 words, or 1008 bytes.
        auto *list = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buf.data());
        rc = GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, list, &size);
        DebugLog(3, "[WiFi] <-- CWiFiDlg::GetICSMGRAdaptersInfo, GetAdaptersAddresses 2nd return = %d\n",
                 static_cast<int>(rc));
        // The second query can fail too, for instance when adapters were added since the first;
        // the list is then null and the result stays 4, the same as for no match.
        for (const IP_ADAPTER_ADDRESSES *a = rc == ERROR_SUCCESS ? list : nullptr; a && friendlyName; a = a->Next) {
            char name[256];
            qn::CopyToField(name, a->FriendlyName ? a->FriendlyName : "");
            if (std::strcmp(name, friendlyName) != 0)
                continue;
            if (entry) {
                qn::CopyToField(entry->szAdapterName, a->AdapterName ? a->AdapterName : "");
                entry->ulIfIndex = a->IfIndex;
            }
            result = 0;
            break;
        }
    }
    DebugLog(3, "[WiFi] <-- CWiFiDlg::GetICSMGRAdaptersInfo, return = %d\n", result);
    return result;
}

// Removes ':' and '-' in place; the write position never passes the read position, so no unread
// character is lost. "00:1A-2B" becomes "001A2B". Reading stops after 63 characters, and the
// terminator cuts off what follows.
void DelectLabelInMac(char *mac)
{
    if (!mac)
        return;
    DebugLog(3, "[QnUI][WDP][DelectLabelInMac 1]-> Mac=%s \n", mac);
    size_t out = 0;
    for (size_t in = 0; in < 63 && mac[in]; ++in)
        if (mac[in] != ':' && mac[in] != '-')
            mac[out++] = mac[in];
    mac[out] = '\0';
    DebugLog(3, "[QnUI][WDP][DelectLabelInMac 1]<- Mac=%s \n", mac);
}

int MacTextToBytes(const char *mac, BYTE *bytes)
{
    if (!mac || !bytes)
        return 0;
    std::string digits;
    for (const char *p = mac; *p; ++p)
        if (*p != ':' && *p != '-')
            digits += *p;
    // Twelve digits make the six bytes and further ones are ignored; with fewer, bytes stays
    // untouched.
    if (digits.size() < 12)
        return 0;
    HexTextToBytes(digits.c_str(), bytes, 6);
    return 1;
}

// The caller sets p.width and p.height first; p.x and p.y are the result. The horizontal choice
// comes first because the vertical one depends on whether the left edges are aligned.
void FitRectToDesktop(const RECT &anchor, QN_PLACEMENT &p, const RECT &desktop)
{
    DebugLog(3, "[QnUI] rcDesktop = %d, rcDesktop = %d\n", static_cast<int>(desktop.bottom),
             static_cast<int>(desktop.right));
    bool aligned = false;
    if (anchor.right > desktop.right) {
        p.x = anchor.left - p.width; // opens to the anchor's left
    } else if (anchor.left < 0) {
        p.x = anchor.left + p.width;
    } else {
        p.x = anchor.left;
        aligned = true;
    }
    if (aligned) {
        // Below the anchor if it fits, else above: with the desktop bottom at 1080, an anchor from
        // 1040 to 1060 and height 100, 1160 is too low, so y is 940.
        p.y = anchor.bottom + p.height > desktop.bottom ? anchor.top - p.height : anchor.bottom;
    } else if (anchor.bottom + p.height > desktop.bottom) {
        // Beside the anchor the tops are lined up if that fits. With the desktop bottom at 1080
        // and an anchor from 1000 to 1020, height 70 gives y 1000, while height 100 would reach
        // 1100 and gives y 900.
        p.y = anchor.top + p.height > desktop.bottom ? anchor.top - p.height : anchor.top;
    } else {
        // An anchor that starts above the screen has no visible top to line up with, so its bottom
        // edge is used.
        p.y = anchor.top + p.height > desktop.bottom || anchor.top < 0 ? anchor.bottom : anchor.top;
    }
}
