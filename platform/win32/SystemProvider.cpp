/*
 * Holds the one registered provider and mirrors what it reports into registry keys that the rest
 * of the library reads. Registration and change notices both run Refresh, which collects copies of
 * the adapters and services, then rewrites the adapter keys and seeds the service keys under one
 * mutex. Adapters are matched with their keys by GUID text, folded so that letter case does not
 * matter. With no provider, the same path runs with an empty adapter list and the default
 * services. The registry and GUID helpers at the end serve this code and other units.
 */
#include "SystemProvider.h"

#include "Ini.h"
#include "Internal.h"
#include "Paths.h"
#include "SystemInternal.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

namespace {

std::atomic<ISystemProvider *> g_provider{nullptr};

// Keeps two refreshes of the registry keys from interleaving.
std::mutex &SeedMutex()
{
    // Allocated and never freed, so a thread still refreshing while static objects are destroyed
    // at exit finds a live mutex.
    static std::mutex *m = new std::mutex;
    return *m;
}

std::string Folded(const std::string &s)
{
    return qnw32::Fold(s);
}

// Subkeys naming no present adapter are deleted first, then each adapter's values are written
// again. An empty list therefore clears every subkey.
void WriteNetworkKeys(const std::vector<QnNetAdapter> &adapters)
{
    HKEY net = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kQnNetworkKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &net, nullptr) !=
        ERROR_SUCCESS)
        return;
    std::set<std::string> present;
    for (const QnNetAdapter &a : adapters)
        present.insert(Folded(a.guid));
    for (const std::string &name : qnw32::RegSubKeyNames(net))
        if (!present.count(Folded(name)))
            qnw32::RegDeleteTree(net, name);
    for (const QnNetAdapter &a : adapters) {
        if (a.guid.empty())
            continue;
        HKEY conn = nullptr;
        // Names both levels at once; creating the path makes the GUID key along with its
        // Connection key.
        std::string path = a.guid + "\\Connection";
        if (RegCreateKeyExA(net, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &conn, nullptr) != ERROR_SUCCESS)
            continue;
        qnw32::RegSetString(conn, "Name", a.connectionName);
        qnw32::RegSetString(conn, "PnpInstanceID", a.pnpInstanceId);
        RegCloseKey(conn);
    }
    RegCloseKey(net);
}

// Numbered driver keys keep their number while the adapter stays, so a
// subkey name handed out earlier goes on naming the same adapter.
void WriteClassKeys(const std::vector<QnNetAdapter> &adapters)
{
    HKEY cls = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kQnNetClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cls, nullptr) !=
        ERROR_SUCCESS)
        return;
    std::set<std::string> present;
    for (const QnNetAdapter &a : adapters)
        present.insert(Folded(a.guid));
    std::set<std::string> used;
    std::vector<std::pair<std::string, std::string>> owned; // folded GUID, subkey
    for (const std::string &name : qnw32::RegSubKeyNames(cls)) {
        HKEY sub = nullptr;
        std::string id;
        if (RegOpenKeyExA(cls, name.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            qnw32::RegGetString(sub, "NetCfgInstanceId", id);
            RegCloseKey(sub);
        }
        // Only a key that names a vanished adapter is deleted, which frees its number. A key
        // without a readable NetCfgInstanceId is kept, and its name below counts as taken.
        if (!id.empty() && !present.count(Folded(id))) {
            qnw32::RegDeleteTree(cls, name);
            continue;
        }
        used.insert(Folded(name));
        if (!id.empty())
            owned.emplace_back(Folded(id), name);
    }
    // Runs on across the adapters, skipping names in use: with "0000" and "0002" taken, two new
    // adapters get "0001" and "0003".
    int next = 0;
    for (const QnNetAdapter &a : adapters) {
        if (a.guid.empty())
            continue;
        std::string subName;
        for (const auto &[id, name] : owned)
            if (id == Folded(a.guid))
                subName = name;
        if (subName.empty()) {
            char buf[16];
            do
                std::snprintf(buf, sizeof buf, "%04d", next++);
            while (used.count(buf));
            subName = buf;
            used.insert(subName);
            // Recorded so that a second entry with the same GUID in this list reuses the number
            // instead of taking another.
            owned.emplace_back(Folded(a.guid), subName);
        }
        HKEY sub = nullptr;
        if (RegCreateKeyExA(cls, subName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) !=
            ERROR_SUCCESS)
            continue;
        qnw32::RegSetString(sub, "NetCfgInstanceId", a.guid);
        qnw32::RegSetString(sub, "DriverDesc", a.description);
        RegCloseKey(sub);
    }
    RegCloseKey(cls);
}

void WriteWzcKeys(const std::vector<QnNetAdapter> &adapters)
{
    for (const QnNetAdapter &a : adapters) {
        if (a.kind != QnAdapterKind::Wireless || a.guid.empty())
            continue;
        std::string path = std::string(kQnWzcInterfacesKey) + "\\" + a.guid;
        HKEY k = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
            ERROR_SUCCESS)
            continue;
        DWORD flags = 0;
        // RegGetDword also fails for a value of another type or size, so the default is written
        // then too. A readable value is left alone, whatever it holds.
        if (!qnw32::RegGetDword(k, "ControlFlags", flags))
            qnw32::RegSetDword(k, "ControlFlags", kQnWzcWindowsManages);
        RegCloseKey(k);
    }
}

void Refresh()
{
    // The provider is asked before the lock is taken. It may call back into these services, and a
    // nested QnSystemProviderChanged would block forever on this non-recursive mutex.
    std::vector<QnNetAdapter> adapters = qnw32::ProviderAdapters();
    std::vector<QnServiceConf> services = qnw32::ProviderServices();
    std::lock_guard<std::mutex> lock(SeedMutex());
    {
        QnRegBatch batch; // the keys of all adapters in one write
        WriteNetworkKeys(adapters);
        WriteClassKeys(adapters);
        WriteWzcKeys(adapters);
    }
    // Comes after the batch has gone out of scope but still under the lock, so two refreshes
    // cannot seed services at once.
    qnw32::SeedServiceKeys(services);
}

} // namespace

// A provider that does not override this has the same services as a machine without a provider.
std::vector<QnServiceConf> ISystemProvider::Services()
{
    return QnDefaultServices();
}

std::vector<QnServiceConf> QnDefaultServices()
{
    std::string ini = QnExeDir() + "QnMediaServer.ini";
    char name[256] = {};
    GetPrivateProfileStringA("Service", "ServiceName", "QnMediaServer", name, sizeof name, ini.c_str());
    std::vector<QnServiceConf> out;
    // After the name come start type, state, queryFails, startFails and pendingMs.
    out.push_back({"Wlansvc", SERVICE_AUTO_START, SERVICE_RUNNING, false, false, 200});
    out.push_back({"WZCSVC", SERVICE_DEMAND_START, SERVICE_STOPPED, false, false, 200});
    if (name[0])
        out.push_back({name, SERVICE_DEMAND_START, SERVICE_STOPPED, false, false, 200});
    return out;
}

// The pointer is stored first because Refresh reads it back through ProviderAdapters and
// ProviderServices. Passing null removes the network keys and the numbered keys of the former
// adapters, while their wireless ControlFlags stay.
void QnSetSystemProvider(ISystemProvider *provider)
{
    g_provider.store(provider);
    Refresh();
}

ISystemProvider *QnGetSystemProvider()
{
    return g_provider.load();
}

std::string QnSystemSetupProblem()
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // registers a different provider in between.
    ISystemProvider *provider = g_provider.load();
    return provider ? provider->SetupProblem() : std::string();
}

void QnSystemProviderChanged()
{
    Refresh();
}

std::string QnAdapterClassSubkey(const std::string &guid)
{
    HKEY cls = nullptr;
    // An empty GUID must be turned away here: a subkey without NetCfgInstanceId leaves id empty
    // below and would match it.
    if (guid.empty() || RegOpenKeyExA(HKEY_LOCAL_MACHINE, kQnNetClassKey, 0, KEY_READ, &cls) != ERROR_SUCCESS)
        return {};
    std::string found;
    for (const std::string &name : qnw32::RegSubKeyNames(cls)) {
        HKEY sub = nullptr;
        std::string id;
        if (RegOpenKeyExA(cls, name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        qnw32::RegGetString(sub, "NetCfgInstanceId", id);
        RegCloseKey(sub);
        if (qnw32::EqualsFolded(id, guid)) {
            found = name;
            break;
        }
    }
    RegCloseKey(cls);
    return found;
}

namespace qnw32 {

std::vector<QnNetAdapter> ProviderAdapters()
{
    ISystemProvider *p = g_provider.load();
    return p ? p->Adapters() : std::vector<QnNetAdapter>{};
}

std::vector<QnServiceConf> ProviderServices()
{
    ISystemProvider *p = g_provider.load();
    return p ? p->Services() : QnDefaultServices();
}

bool RegSetString(HKEY key, const char *name, std::string_view value)
{
    // A string_view need not end in a zero, so a copy supplies one. The stored size counts it:
    // "0003" is written as 5 bytes.
    std::string z(value);
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(z.c_str()),
                          static_cast<DWORD>(z.size() + 1)) == ERROR_SUCCESS;
}

bool RegSetDword(HKEY key, const char *name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

// Asks for the type and size first, then for the data. The caller's string is changed only on
// success, so a preset default survives a missing value.
bool RegGetString(HKEY key, const char *name, std::string &value)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // The spare zero byte ends the text even if the value was stored without a terminator. For
    // "0003" stored as 5 bytes the buffer has 6, and the resize below cuts it to 4 characters.
    std::string buf(size + 1, '\0');
    size = static_cast<DWORD>(buf.size());
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &size) != ERROR_SUCCESS)
        return false;
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    value = buf;
    return true;
}

bool RegGetDword(HKEY key, const char *name, DWORD &value)
{
    DWORD type = 0, size = sizeof value, v = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&v), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof v)
        return false;
    value = v;
    return true;
}

// Collects the names before returning, so callers can delete subkeys while they loop without
// shifting the enumeration index. Any error ends the list, not just running out of keys.
std::vector<std::string> RegSubKeyNames(HKEY key)
{
    std::vector<std::string> out;
    for (DWORD i = 0;; ++i) {
        char name[512];
        // Set anew in each round, because the call takes the buffer size in it and returns the
        // name's length without the terminator.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out.emplace_back(name, size);
    }
    return out;
}

LONG RegDeleteTree(HKEY parent, const std::string &subKey)
{
    HKEY k = nullptr;
    LONG rc = RegOpenKeyExA(parent, subKey.c_str(), 0, KEY_ALL_ACCESS, &k);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Children go first, since RegDeleteKeyA on Windows refuses a key that still has subkeys.
    // Their results are dropped; the caller gets that of the last delete.
    for (const std::string &name : RegSubKeyNames(k))
        RegDeleteTree(k, name);
    RegCloseKey(k);
    return RegDeleteKeyA(parent, subKey.c_str());
}

bool ParseGuid(std::string_view t, GUID &out)
{
    // {8-4-4-4-12}
    if (t.size() != 38 || t.front() != '{' || t.back() != '}')
        return false;
    // Reads n hex digits from pos and fails on any other character, including the signs and spaces
    // that library number parsers accept. The longest group has 12 digits, or 48 bits, and fits
    // the 64-bit value.
    auto hex = [&](size_t pos, size_t n, uint64_t &v) {
        v = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = t[pos + i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                return false;
            v = v * 16 + static_cast<uint64_t>(d);
        }
        return true;
    };
    // The length of 38 is 32 digits, 4 dashes and 2 braces, which puts the dashes at 9, 14, 19 and
    // 24.
    if (t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-')
        return false;
    uint64_t a, b, c, d, e;
    // All groups are parsed before out is touched, so a failed call leaves it unchanged.
    if (!hex(1, 8, a) || !hex(10, 4, b) || !hex(15, 4, c) || !hex(20, 4, d) || !hex(25, 12, e))
        return false;
    out.Data1 = static_cast<uint32_t>(a);
    out.Data2 = static_cast<uint16_t>(b);
    out.Data3 = static_cast<uint16_t>(c);
    // The last two groups are stored byte by byte, highest first: "8000" gives 0x80, 0x00, and
    // "00000000000A" ends with 0x0A in Data4[7].
    out.Data4[0] = static_cast<uint8_t>(d >> 8);
    out.Data4[1] = static_cast<uint8_t>(d);
    for (int i = 0; i < 6; ++i)
        out.Data4[2 + i] = static_cast<uint8_t>(e >> (8 * (5 - i)));
    return true;
}

std::string GuidText(const GUID &g)
{
    // The text takes 38 characters and a terminator, so 40 bytes hold it.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

} // namespace qnw32
