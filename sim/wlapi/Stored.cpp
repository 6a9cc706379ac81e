// Entry points the later windows use that keep a setting: the library
// stores what is set and answers it back. The machine's services (the media
// server) go through the service control manager.
#include "sim/wlapi/Call.h"

#include "sim/world/SoftAp.h"

#include "platform/win32/Ini.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Random.h"
#include "platform/win32/Services.h"
#include "sim/world/P2p.h"

using namespace sim;
using namespace simwl;

namespace {

// Limits how many names the list may hold. It is checked only when a new name is added.
constexpr size_t kMaxWpseProfiles = 64;
constexpr char kPassphraseAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

// Each profile has its own record under this prefix: the profile "home" is stored as "Wpse.home".
// The names themselves are listed in "WpseProfiles", and the two must be kept in step.
std::string WpseKey(const std::string &name)
{
    return "Wpse." + name;
}

// The list is one text with a name on each line, so a name must not contain a line break. With
// nothing stored the text stays empty.
std::vector<std::string> WpseNames()
{
    std::string text;
    Store::GetString("WpseProfiles", text);
    return SplitLines(text);
}

void SetWpseNames(const std::vector<std::string> &names)
{
    Store::SetString("WpseProfiles", JoinLines(names));
}

// The media server's settings file beside the executable: its service name,
// and the friendly name and shared folder it serves under.
std::string MediaServerIni()
{
    return QnExeDir() + "QnMediaServer.ini";
}

// Reads the name on each call, so an edit of the settings file takes effect at once. Without the
// file or the entry, the default name is used.
std::string MediaServiceName()
{
    char name[128] = {};
    GetPrivateProfileStringA("Service", "ServiceName", "QnMediaServer", name, sizeof name, MediaServerIni().c_str());
    return name;
}

// What the library is told goes into the service's settings, where the
// service, and the program's window, read it.
bool SetMediaServerValue(const char *key, const std::string &value)
{
    return WritePrivateProfileStringA("Device", key, value.c_str(), MediaServerIni().c_str()) != FALSE;
}

// Runs a service operation; false when the manager or the service cannot
// be opened or the operation fails.
template <typename Op>
bool WithMediaService(DWORD rights, Op op)
{
    // Asks only for the right to connect. What may be done with the service is set by the rights
    // each caller passes.
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return false;
    SC_HANDLE svc = OpenServiceA(scm, MediaServiceName().c_str(), rights);
    // The operation runs only if the service could be opened. It must read GetLastError itself,
    // before the handles are closed below, since closing them may change the value.
    const bool ok = svc && op(svc);
    if (svc)
        CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    return ok;
}

} // namespace

int QNWL_ReadWiFiDirectDeviceName(char *pszName)
{
    QNSIM_ENTER(QNWL_ReadWiFiDirectDeviceName, J::Out(pszName));
    if (!pszName)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The call takes no size, so the caller's buffer must have room for 64 bytes.
    PutText(pszName, 64, p2p::DeviceName(*s));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteWiFiDirectDeviceName(const char *pszName)
{
    QNSIM_ENTER(QNWL_WriteWiFiDirectDeviceName, J::Text(pszName, 64));
    // The length is measured over at most 64 bytes, so a text without a terminator is not read
    // further. A name of 32 bytes passes and one of 33 is refused.
    if (!pszName || !*pszName || strnlen(pszName, 64) >= 33)
        return J::Result(__func__, QNWL_ERROR_FAILURE); // a device name has at most 32 bytes
    Store::SetString("WiFiDirectDeviceName", FieldText(pszName, 64));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Returns the group owner's network name, making and storing one on the first call. Later calls
// then give the same name, which peers that know the group depend on.
int QNWL_ReadWiFiDirectGOssid(GO_SSID *pSsid)
{
    QNSIM_ENTER(QNWL_ReadWiFiDirectGOssid, J::Out(pSsid));
    if (!pSsid)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::string ssid;
    // 9 is the length of "DIRECT-" with its two random characters, 7 + 2. Anything shorter cannot
    // be a complete name and is replaced.
    if (!Store::GetString("WiFiDirectGOSsid", ssid) || ssid.size() < 9) {
        // "DIRECT-" and two random characters, made once.
        char two[3] = {};
        for (int i = 0; i < 2; ++i)
            two[i] = kPassphraseAlphabet[QnRandomUniform(sizeof kPassphraseAlphabet - 1)];
        // For example "DIRECT-k7Quenor", 15 bytes, well inside the limit of 32.
        ssid = std::string("DIRECT-") + two + "Quenor";
        Store::SetString("WiFiDirectGOSsid", ssid);
    }
    std::memset(pSsid, 0, sizeof *pSsid);
    // The record carries the length, so a name of the full 32 bytes needs no terminator. A longer
    // stored name is cut.
    pSsid->SsidLength = static_cast<ULONG>(std::min<size_t>(ssid.size(), 32));
    std::memcpy(pSsid->Ssid, ssid.data(), pSsid->SsidLength);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadWiFiDirectDefaultWPAPSK(DEFAULT_WPA_PSK *pPsk)
{
    QNSIM_ENTER(QNWL_ReadWiFiDirectDefaultWPAPSK, J::Out(pPsk));
    if (!pPsk)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::string key;
    // A WPA passphrase has 8 to 63 characters. A stored key outside that range is replaced by a
    // new one, which also bounds the copy below to 63 bytes.
    if (!Store::GetString("WiFiDirectDefaultPSK", key) || key.size() < 8 || key.size() > 63) {
        key.clear();
        for (int i = 0; i < 8; ++i)
            key += kPassphraseAlphabet[QnRandomUniform(sizeof kPassphraseAlphabet - 1)];
        // Stored at once, so that later calls answer the same key.
        Store::SetString("WiFiDirectDefaultPSK", key);
    }
    std::memset(pPsk, 0, sizeof *pPsk);
    std::memcpy(pPsk->Key, key.data(), key.size());
    pPsk->KeyLength = static_cast<ULONG>(key.size());
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// The count works both ways, like the size in QNWL_SiteSurveyQuery, but counts records, not bytes.
int QNWL_ReadWifiDirectWpseProfileList(WIFIDIRECT_WPSE_PROFILE *pProfiles, ULONG *pulCount)
{
    QNSIM_ENTER(QNWL_ReadWifiDirectWpseProfileList, J::Args({J::Out(pProfiles), pulCount ? Num(*pulCount) : "null"}));
    if (!pulCount)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::vector<WIFIDIRECT_WPSE_PROFILE> list;
    // A listed name whose record cannot be read is passed over. The count answered is that of
    // readable profiles and can be lower than the number of names.
    for (const std::string &name : WpseNames()) {
        WIFIDIRECT_WPSE_PROFILE p{};
        if (Store::GetBlob(WpseKey(name).c_str(), &p, sizeof p))
            list.push_back(p);
    }
    if (!pProfiles || *pulCount < list.size()) {
        *pulCount = static_cast<ULONG>(list.size());
        // Asking for the count with a null array is a success only when there are no profiles;
        // otherwise it answers too small. With 3 profiles and room for 2, nothing is copied and
        // the count becomes 3.
        return J::Result(__func__, pProfiles || !list.empty() ? QNWL_ERROR_BUFFER_TOO_SMALL : QNWL_ERROR_SUCCESS);
    }
    std::copy(list.begin(), list.end(), pProfiles);
    *pulCount = static_cast<ULONG>(list.size());
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadWifiDirectWpseProfile(WIFIDIRECT_WPSE_PROFILE *pProfile, const char *pszName)
{
    QNSIM_ENTER(QNWL_ReadWifiDirectWpseProfile, J::Args({J::Out(pProfile), J::Text(pszName, 128)}));
    const std::string name = pszName ? FieldText(pszName, 128) : std::string();
    // A null name becomes an empty one above and is judged here with the rest, before it is used
    // in a store key.
    if (!pProfile || !ValidProfileName(name))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    WIFIDIRECT_WPSE_PROFILE p{};
    // Read into a local record first, so the caller's is not touched on failure.
    if (!Store::GetBlob(WpseKey(name).c_str(), &p, sizeof p))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pProfile = p;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteWifiDirectWpseProfile(const char *pszName, const WIFIDIRECT_WPSE_PROFILE *pProfile)
{
    // The profile's key is shown only through J::Secret. Both fields are read within their own
    // sizes.
    QNSIM_ENTER(QNWL_WriteWifiDirectWpseProfile,
                J::Args({J::Text(pszName, 128),
                         pProfile ? "{name=" + J::Text(pProfile->ProfileName, sizeof pProfile->ProfileName) +
                                        ", key=" + J::Secret(FieldText(pProfile->Key, sizeof pProfile->Key)) + "}"
                                  : "null"}));
    // The name argument, not the ProfileName inside the record, decides where the profile is
    // stored.
    const std::string name = pszName ? FieldText(pszName, 128) : std::string();
    if (!pProfile || !ValidProfileName(name))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::vector<std::string> names = WpseNames();
    // Only a new name is added and counted against the limit. With 64 profiles stored, an existing
    // one can still be overwritten.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        if (names.size() >= kMaxWpseProfiles)
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        names.push_back(name);
        // The list is written before the record. If the record never follows, the list reader
        // passes over the name.
        SetWpseNames(names);
    }
    Store::SetBlob(WpseKey(name).c_str(), pProfile, sizeof *pProfile);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_DeleteWifiDirectWpseProfile(const char *pszName)
{
    QNSIM_ENTER(QNWL_DeleteWifiDirectWpseProfile, J::Text(pszName, 128));
    const std::string name = pszName ? FieldText(pszName, 128) : std::string();
    std::vector<std::string> names = WpseNames();
    const auto it = std::find(names.begin(), names.end(), name);
    // The list decides whether a profile exists, so an unknown name fails without touching the
    // store.
    if (it == names.end())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    names.erase(it);
    // The name leaves the list first, so at no point between the two steps does the list gain a
    // name without a record and keep it.
    SetWpseNames(names);
    Store::Delete(WpseKey(name).c_str());
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_UpdateWifiDirectWpseProfileForDisconnect(const char *pszName)
{
    QNSIM_ENTER(QNWL_UpdateWifiDirectWpseProfileForDisconnect, J::Text(pszName, 128));
    const std::string name = pszName ? FieldText(pszName, 128) : std::string();
    WIFIDIRECT_WPSE_PROFILE p{};
    // The record is read, changed in one field and written back whole, so the profile must already
    // exist and its key and other fields stay as they are.
    if (!ValidProfileName(name) || !Store::GetBlob(WpseKey(name).c_str(), &p, sizeof p))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Left by the user: not rejoined on its own again.
    p.bDisconnect = 1;
    Store::SetBlob(WpseKey(name).c_str(), &p, sizeof p);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_HostedNetworkSetup(SOFTAP_CONFIG Config)
{
    // Cut to the field size because the journal line is written before the lengths are checked
    // below.
    const std::string ssid(Config.Ssid, std::min<ULONG>(Config.SsidLength, 32));
    QNSIM_ENTER(QNWL_HostedNetworkSetup,
                J::Args({J::Text(ssid.c_str(), 32),
                         J::Secret(std::string(Config.Key, std::min<ULONG>(Config.KeyLength, 64)))}));
    const AdapterState *a = world.CurrentAdapter(*s);
    // Checks what the adapter and the system can do, and the form of the settings: a name of 1 to
    // 32 bytes and a key of 8 to 64. A key of 64 is the length of a WPA key written in hex digits.
    if (!a || !a->conf.apMode || s->sc.winOS < QNWL_WINOS_HOSTED || Config.SsidLength == 0 || Config.SsidLength > 32 ||
        Config.KeyLength < 8 || Config.KeyLength > 64)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Checks the present state: the network allowed, both radio switches on, and the machine not
    // suspended. Start comes last, so it runs only when all of these hold.
    if (!s->softAp.allowed || !s->hwRadio || !SoftwareRadioOn() || s->suspended || !softap::Start(world, *s, Config))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_HostedNetworkStopUsingAndSetup(SOFTAP_CONFIG Config)
{
    {
        // The block leaves the world before QNWL_HostedNetworkSetup enters it again. The old
        // network is stopped first and stays stopped if the new settings are refused.
        QNSIM_ENTER(QNWL_HostedNetworkStopUsingAndSetup, "");
        softap::Stop(world, *s, "set up again");
    }
    return J::Result(__func__, QNWL_HostedNetworkSetup(Config));
}

int QNWL_HostedNetworkQueryStatus(HOSTED_NETWORK_STATUS *pStatus)
{
    QNSIM_ENTER(QNWL_HostedNetworkQueryStatus, J::Out(pStatus));
    // Needs only that an adapter is present. The network need not be running to be asked for its
    // status.
    if (!pStatus || !world.CurrentAdapter(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    softap::FillStatus(*s, *pStatus);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetMediaServerFriendlyName(const char *pszName)
{
    QNSIM_ENTER(QNWL_SetMediaServerFriendlyName, J::Text(pszName, 64));
    if (!pszName)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Writes the service's settings file only. The service itself is not told of the change here.
    return J::Result(__func__, SetMediaServerValue("FriendlyName", FieldText(pszName, 64)) ? QNWL_ERROR_SUCCESS
                                                                                           : QNWL_ERROR_FAILURE);
}

int QNWL_StartAndSetMediaFolder(const char *pszFolder)
{
    QNSIM_ENTER(QNWL_StartAndSetMediaFolder, J::Text(pszFolder, 256));
    if (!pszFolder || !*pszFolder)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Sets the folder and nothing more. The service is started by QNWL_StartMediaServer.
    return J::Result(__func__, SetMediaServerValue("SharedFolder", FieldText(pszFolder, 256)) ? QNWL_ERROR_SUCCESS
                                                                                              : QNWL_ERROR_FAILURE);
}

int QNWL_StartMediaServer(void)
{
    {
        // The block enters the world only for its opening line and leaves it at once, as the stop
        // and the startup type calls below do too.
        QNSIM_ENTER(QNWL_StartMediaServer, "");
    }
    // The service manager is asked with the world's lock released.
    return J::Result(__func__, WithMediaService(SERVICE_START,
                                                [](SC_HANDLE svc) {
                                                    // A service that already runs counts as started, so
                                                    // calling this twice is no failure.
                                                    return StartServiceA(svc, 0, nullptr) ||
                                                           GetLastError() == ERROR_SERVICE_ALREADY_RUNNING;
                                                })
                                   ? QNWL_ERROR_SUCCESS
                                   : QNWL_ERROR_FAILURE);
}

int QNWL_StopMediaServer(void)
{
    {
        QNSIM_ENTER(QNWL_StopMediaServer, "");
    }
    return J::Result(__func__, WithMediaService(SERVICE_STOP,
                                                [](SC_HANDLE svc) {
                                                    SERVICE_STATUS st{};
                                                    // A service that is not running counts as stopped.
                                                    // Success means that the stop request was accepted;
                                                    // the service may still be shutting down when the
                                                    // call returns.
                                                    return ControlService(svc, SERVICE_CONTROL_STOP, &st) ||
                                                           GetLastError() == ERROR_SERVICE_NOT_ACTIVE;
                                                })
                                   ? QNWL_ERROR_SUCCESS
                                   : QNWL_ERROR_FAILURE);
}

int QNWL_SetMediaServerStartupType(BOOL bAutomatic)
{
    {
        QNSIM_ENTER(QNWL_SetMediaServerStartupType, Num(bAutomatic));
    }
    return J::Result(__func__, WithMediaService(SERVICE_CHANGE_CONFIG,
                                                [bAutomatic](SC_HANDLE svc) {
                                                    // Changes the startup type alone: SERVICE_NO_CHANGE
                                                    // and the null arguments leave the other settings as
                                                    // they are. A running service keeps running, and a
                                                    // stopped one is not started.
                                                    return ChangeServiceConfigA(
                                                               svc, SERVICE_NO_CHANGE,
                                                               bAutomatic ? SERVICE_AUTO_START : SERVICE_DEMAND_START,
                                                               SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                                                               nullptr, nullptr, nullptr) != FALSE;
                                                })
                                   ? QNWL_ERROR_SUCCESS
                                   : QNWL_ERROR_FAILURE);
}
