// HS20.dll's credential and profile tables, kept in the registry store as
// the library keeps them between sessions. The hand-over file and the
// certification requests grow with the Hotspot 2.0 subsystem.
#include "sdk/QnWLAPIExports.h"
#include "sim/world/Journal.h"
#include "sim/world/Profiles.h"
#include "sim/world/World.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace J = sim::Journal;

namespace {

constexpr ULONG kMaxEntries = HS20_MAX_ENTRIES;

std::mutex g_mutex;
const char *const kCredentials = "HS20.Credentials";
const char *const kProfiles = "HS20.Profiles";
bool g_initialised = false;

template <typename T>
std::vector<T> LoadTable(const char *name)
{
    DWORD n = 0;
    std::vector<T> out;
    if (!sim::Store::GetDword((std::string(name) + "Count").c_str(), n) || n == 0 || n > kMaxEntries)
        return out;
    out.resize(n);
    if (!sim::Store::GetBlob(name, out.data(), n * sizeof(T)))
        out.clear();
    return out;
}

template <typename T>
void SaveTable(const char *name, const std::vector<T> &table)
{
    sim::Store::SetDword((std::string(name) + "Count").c_str(), static_cast<DWORD>(table.size()));
    if (!table.empty())
        sim::Store::SetBlob(name, table.data(), table.size() * sizeof(T));
}

std::string Field(const char *text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

std::string Summary(const HS20_CREDENTIAL &c)
{
    return "{name=" + J::Text(c.Name, sizeof c.Name) + ", type=" + std::to_string(c.CredenType) +
           ", user=" + J::Text(c.UserName, sizeof c.UserName) +
           ", password=" + J::Secret(Field(c.Password, sizeof c.Password)) + "}";
}

std::string Summary(const HS20_PROFILE &p)
{
    return "{name=" + J::Text(p.Name, sizeof p.Name) + ", ssid=" + J::Text(p.Ssid, sizeof p.Ssid) +
           ", psk=" + std::to_string(p.IsPSK) + ", password=" + J::Secret(Field(p.Password, sizeof p.Password)) +
           ", passphrase=" + J::Secret(Field(p.PassPhrase, sizeof p.PassPhrase)) + "}";
}

ULONG CountOf(const char *table)
{
    DWORD n = 0;
    sim::Store::GetDword((std::string(table) + "Count").c_str(), n);
    return std::min<DWORD>(n, kMaxEntries);
}

// Credentials and profiles share the ten places of the weight table.
template <typename T>
int Add(const char *table, const T &entry)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialised)
        return QNWL_ERROR_FAILURE;
    std::vector<T> t = LoadTable<T>(table);
    if (t.size() + CountOf(table == kCredentials ? kProfiles : kCredentials) >= kMaxEntries)
        return QNWL_ERROR_FAILURE;
    t.push_back(entry);
    SaveTable(table, t);
    return QNWL_ERROR_SUCCESS;
}

template <typename T>
int Delete(const char *table, ULONG index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<T> t = LoadTable<T>(table);
    if (!g_initialised || index >= t.size())
        return QNWL_ERROR_FAILURE;
    t.erase(t.begin() + index);
    SaveTable(table, t);
    return QNWL_ERROR_SUCCESS;
}

template <typename T>
int Modify(const char *table, const T &entry, ULONG index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<T> t = LoadTable<T>(table);
    if (!g_initialised || index >= t.size())
        return QNWL_ERROR_FAILURE;
    t[index] = entry;
    SaveTable(table, t);
    return QNWL_ERROR_SUCCESS;
}

template <typename T>
int Get(const char *table, T *out, ULONG index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::vector<T> t = LoadTable<T>(table);
    if (!g_initialised || !out || index >= t.size())
        return QNWL_ERROR_FAILURE;
    *out = t[index];
    return QNWL_ERROR_SUCCESS;
}

} // namespace

int HS20_Init(HS20_ADAPTER_ID AdapterId)
{
    std::string guid;
    for (size_t i = 0; i < std::min<size_t>(AdapterId.Length, 64) && AdapterId.Guid[i]; ++i)
        guid += AdapterId.Guid[i] < 0x80 ? static_cast<char>(AdapterId.Guid[i]) : '?';
    J::Write("HS20_Init", J::Text(guid.c_str(), 64));
    bool known = false;
    {
        auto s = sim::World::Instance().Lock();
        for (const sim::AdapterState &a : s->adapters)
            known = known || (a.present && a.enabled && a.conf.guid == guid);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_initialised = known;
    return J::Result(__func__, known ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int HS20_Deinit(void)
{
    J::Write("HS20_Deinit", "");
    std::lock_guard<std::mutex> lock(g_mutex);
    const bool was = g_initialised;
    g_initialised = false;
    return J::Result(__func__, was ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int HS20_Add_Credential(HS20_CREDENTIAL Credential)
{
    J::Write("HS20_Add_Credential", Summary(Credential));
    return J::Result(__func__, Add(kCredentials, Credential));
}

int HS20_Add_Profile(HS20_PROFILE Profile)
{
    J::Write("HS20_Add_Profile", Summary(Profile));
    return J::Result(__func__, Add(kProfiles, Profile));
}

int HS20_Del_Credential(ULONG ulIndex)
{
    J::Write("HS20_Del_Credential", std::to_string(ulIndex));
    return J::Result(__func__, Delete<HS20_CREDENTIAL>(kCredentials, ulIndex));
}

int HS20_Del_Profile(ULONG ulIndex)
{
    J::Write("HS20_Del_Profile", std::to_string(ulIndex));
    return J::Result(__func__, Delete<HS20_PROFILE>(kProfiles, ulIndex));
}

int HS20_Reset_Default(void)
{
    J::Write("HS20_Reset_Default", "");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialised)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    SaveTable(kCredentials, std::vector<HS20_CREDENTIAL>{});
    SaveTable(kProfiles, std::vector<HS20_PROFILE>{});
    sim::Store::Delete("HS20.DomainName");
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Set_Domain_Name(const char *pszDomainName)
{
    J::Write("HS20_Set_Domain_Name", J::Text(pszDomainName, 256));
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialised || !pszDomainName)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    sim::Store::SetString("HS20.DomainName", Field(pszDomainName, 256));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Set_Weight(HS20_WEIGHT_TABLE Table)
{
    J::Write("HS20_Set_Weight", "table");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialised)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    sim::Store::SetBlob("HS20.Weights", &Table, sizeof Table);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Set_Prefer(ULONG ulPrefer)
{
    J::Write("HS20_Set_Prefer", J::Code(ulPrefer));
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialised)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    sim::Store::SetDword("HS20.Prefer", ulPrefer & 0xFFFFFF);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Modify_Credential(HS20_CREDENTIAL Credential, ULONG ulIndex)
{
    J::Write("HS20_Modify_Credential", Summary(Credential) + ", " + std::to_string(ulIndex));
    return J::Result(__func__, Modify(kCredentials, Credential, ulIndex));
}

int HS20_Modify_Profile(HS20_PROFILE Profile, ULONG ulIndex)
{
    J::Write("HS20_Modify_Profile", Summary(Profile) + ", " + std::to_string(ulIndex));
    return J::Result(__func__, Modify(kProfiles, Profile, ulIndex));
}

int HS20_Get_Credential(HS20_CREDENTIAL *pCredential, ULONG ulIndex)
{
    J::Write("HS20_Get_Credential", J::Out(pCredential) + ", " + std::to_string(ulIndex));
    return J::Result(__func__, Get(kCredentials, pCredential, ulIndex));
}

int HS20_Get_Profile(HS20_PROFILE *pProfile, ULONG ulIndex)
{
    J::Write("HS20_Get_Profile", J::Out(pProfile) + ", " + std::to_string(ulIndex));
    return J::Result(__func__, Get(kProfiles, pProfile, ulIndex));
}

int HS20_Get_Connected_Parameters(HS20_CONNECTED_PARAMETERS *pParameters)
{
    J::Write("HS20_Get_Connected_Parameters", J::Out(pParameters));
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_initialised || !pParameters)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // No Hotspot 2.0 network of the simulated world has been joined.
    std::memset(pParameters, 0, sizeof *pParameters);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int HS20_Del_Connected_Parameters(void)
{
    J::Write("HS20_Del_Connected_Parameters", "");
    std::lock_guard<std::mutex> lock(g_mutex);
    return J::Result(__func__, g_initialised ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}
