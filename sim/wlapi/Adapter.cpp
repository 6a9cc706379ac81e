// Start-up, adapters and the system questions of QnWLAPI.dll.
#include "sim/wlapi/Call.h"

#include "sim/world/SoftAp.h"

#include <cstdio>

#include "platform/win32/Registry.h"
#include "platform/win32/Services.h"

using namespace sim;
using namespace simwl;

namespace {

// Turns an adapter's configuration into the record callers hand back later. ExtraInfo carries the
// GUID, which FindAdapter matches first, so it has to stay the same text as conf.guid.
void FillAdapterInfo(const AdapterState &a, ADAPTER_INFO &info)
{
    std::memset(&info, 0, sizeof info);
    PutText(info.DevDesc, sizeof info.DevDesc, a.conf.description);
    PutText(info.HardwareID, sizeof info.HardwareID, a.conf.hardwareId);
    std::string subkey = QnAdapterClassSubkey(a.conf.guid);
    PutText(info.DriverKey, sizeof info.DriverKey, subkey.empty() ? a.conf.guid : subkey);
    PutText(info.ExtraInfo, sizeof info.ExtraInfo, a.conf.guid);
    PutText(info.LocationInfo, sizeof info.LocationInfo, a.conf.location);
    PutText(info.Manufactory, sizeof info.Manufactory, a.conf.manufacturer);
    info.nChipGeneration = a.conf.chipGeneration;
}

// The adapter a record names: by the GUID the library put in it, else by
// its description.
int FindAdapter(World::State &s, const ADAPTER_INFO *info)
{
    if (!info)
        return -1;
    // Two passes over the adapters: the GUID is tried against the whole list before a description
    // counts. With two adapters of the same description, a record holding the second one's GUID
    // finds the second; by description alone it would find the first. Empty text matches nothing,
    // so a zeroed record gives -1.
    const std::string guid = FieldText(info->ExtraInfo, sizeof info->ExtraInfo);
    const std::string desc = FieldText(info->DevDesc, sizeof info->DevDesc);
    for (size_t i = 0; i < s.adapters.size(); ++i)
        if (!guid.empty() && guid == s.adapters[i].conf.guid)
            return static_cast<int>(i);
    for (size_t i = 0; i < s.adapters.size(); ++i)
        if (!desc.empty() && desc == s.adapters[i].conf.description)
            return static_cast<int>(i);
    return -1;
}

std::string AdapterArg(const ADAPTER_INFO *info)
{
    return info ? J::Text(info->DevDesc, sizeof info->DevDesc) : "null";
}

// True just for SERVICE_RUNNING: a service that is missing, stopped or still starting, or a
// service manager that does not open, gives false.
bool ServiceRunning(const char *name)
{
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return false;
    SC_HANDLE svc = OpenServiceA(scm, name, SERVICE_QUERY_STATUS);
    SERVICE_STATUS st{};
    const bool running = svc && QueryServiceStatus(svc, &st) && st.dwCurrentState == SERVICE_RUNNING;
    if (svc)
        CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    return running;
}

// Windows' own configuration owns the interface: its control flag is set
// and the service runs (the XP family only).
bool WindowsOwnsAdapter(const std::string &guid)
{
    const std::string path = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\" + guid;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // size goes in as the room in flags, so a stored value longer than a DWORD fails to read and
    // counts as not set.
    DWORD flags = 0, type = 0, size = sizeof flags;
    const bool set = RegQueryValueExA(key, "ControlFlags", nullptr, &type, reinterpret_cast<BYTE *>(&flags), &size) ==
                         ERROR_SUCCESS &&
                     (flags & 0x8000);
    RegCloseKey(key);
    return set && ServiceRunning("WZCSVC");
}

// A record of the simulated machine's own: shortcuts and firewall rules.
bool RecordMachineEntry(HKEY root, const std::string &path, const char *value, const std::string &data)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // REG_SZ data counts its terminating zero: "abc" is written as 4 bytes. A value of the same
    // name is replaced.
    const LONG rc = RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                                   static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

} // namespace

// The entry macro supplies `s`, the state under the world's lock, and `world`. A refused scenario
// leaves the flags and the window as they were. Functions returning an int enter by QNSIM_ENTER,
// those returning a BOOL by QNSIM_ENTER_PLAIN.
int QNWL_Initial(const char *pszName, HWND hMessageWnd)
{
    QNSIM_ENTER(QNWL_Initial, J::Args({J::Text(pszName, 64), Handle(hMessageWnd)}));
    if (!s->error.empty()) {
        // A refused scenario is no world to run in: say why, loudly.
        std::fprintf(stderr, "qnsim: QNWL_Initial fails: the scenario was refused: %s\n", s->error.c_str());
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    }
    s->initialised = true;
    s->deinitialised = false;
    s->msgWnd = hMessageWnd;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Clears the call-back, both windows and the scan waiters under the lock, then gives the lock up
// before it waits for deliveries: one that needs the world could not finish while this call held
// it. The selected adapter is not reset here; QNWL_Release does that.
int QNWL_DeInitial(void)
{
    QNSIM_ENTER(QNWL_DeInitial, "");
    s->initialised = false;
    s->deinitialised = true;
    s->msgWnd = nullptr;
    s->callback = nullptr;
    s->appWnd = nullptr;
    s->scanWaiters.clear();
    s.Unlock();
    world.AwaitDeliveries();
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

BOOL QNWL_IsWow64(void)
{
    QNSIM_ENTER_PLAIN(QNWL_IsWow64, "");
    return J::Result(__func__, s->sc.wow64 ? TRUE : FALSE);
}

// ulCapacity counts records, not bytes. The number found is written before the room is checked, so
// a caller can ask again with enough: 3 adapters and a capacity of 2 give ulCount 3 and
// QNWL_ERROR_BUFFER_TOO_SMALL, with no record filled. Adapters absent or disabled are left out.
int QNWL_GetAvailableAdapters(ADAPTER_LIST *pList, ULONG ulCapacity)
{
    QNSIM_ENTER(QNWL_GetAvailableAdapters, J::Args({J::Out(pList), Num(ulCapacity)}));
    if (!pList)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::vector<const AdapterState *> present;
    for (const AdapterState &a : s->adapters)
        if (a.present && a.enabled)
            present.push_back(&a);
    pList->ulCount = static_cast<ULONG>(present.size());
    if (present.size() > ulCapacity)
        return J::Result(__func__, QNWL_ERROR_BUFFER_TOO_SMALL);
    for (size_t i = 0; i < present.size(); ++i)
        FillAdapterInfo(*present[i], pList->Adapter[i]);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// A record that names no adapter, or one absent or disabled, changes nothing: selection, call-back
// and window stay.
int QNWL_AdapterSelect(ADAPTER_INFO *pAdapter, PFN_QNWL_CALLBACK pfnCallback, HWND hAppWnd)
{
    QNSIM_ENTER(QNWL_AdapterSelect,
                J::Args({AdapterArg(pAdapter), pfnCallback ? "callback" : "null", Handle(hAppWnd)}));
    const int index = FindAdapter(*s, pAdapter);
    if (index < 0 || !s->adapters[static_cast<size_t>(index)].present ||
        !s->adapters[static_cast<size_t>(index)].enabled)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The link is ended while the old adapter is still the selected one, then the index changes.
    // Choosing the same adapter again keeps the link and just replaces the call-back and window.
    if (s->selected != index) {
        world.Disconnect(*s, true);
        s->selected = index;
    }
    s->callback = pfnCallback;
    s->appWnd = hAppWnd;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

BOOL QNWL_IsDeviceExist(ADAPTER_INFO *pAdapter)
{
    QNSIM_ENTER_PLAIN(QNWL_IsDeviceExist, AdapterArg(pAdapter));
    const int index = FindAdapter(*s, pAdapter);
    return J::Result(__func__, index >= 0 && s->adapters[static_cast<size_t>(index)].present &&
                                   s->adapters[static_cast<size_t>(index)].enabled);
}

// Ends the link before the selection goes, the same order as in QNWL_AdapterSelect. The call-back
// and window stay set.
int QNWL_Release(void)
{
    QNSIM_ENTER(QNWL_Release, "");
    world.Disconnect(*s, true);
    s->selected = -1;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Asks for present but not for enabled, or a disabled adapter could not be switched on again.
int QNWL_DevEnable(ADAPTER_INFO *pAdapter, BOOL bEnable)
{
    QNSIM_ENTER(QNWL_DevEnable, J::Args({AdapterArg(pAdapter), Num(bEnable)}));
    const int index = FindAdapter(*s, pAdapter);
    if (index < 0 || !s->adapters[static_cast<size_t>(index)].present)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    AdapterState &a = s->adapters[static_cast<size_t>(index)];
    // bEnable is reduced to true or false first, so 5 counts as TRUE. Asking for the state the
    // adapter is in already succeeds without touching the link.
    if (a.enabled != (bEnable != 0)) {
        if (!bEnable)
            softap::AdapterDown(world, *s, index, "its adapter is disabled");
        // With no adapter selected the link is dropped too, whichever adapter is disabled. enabled
        // changes after both steps, so they still see the adapter as up.
        if (!bEnable && (s->selected == index || s->selected < 0))
            world.Disconnect(*s, true);
        a.enabled = bEnable != 0;
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// pAdapter is output alone: the record is filled for the current adapter, not looked up. Port 0 is
// that adapter itself, port 2 the virtual port, and other numbers fail.
int QNWL_GetVMPortStatusByPort(ADAPTER_INFO *pAdapter, ULONG ulPort)
{
    QNSIM_ENTER(QNWL_GetVMPortStatusByPort, J::Args({J::Out(pAdapter), Num(ulPort)}));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pAdapter || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Port 2 is the hosted network's virtual port.
    if (ulPort == 2)
        return J::Result(__func__,
                         softap::FillVirtualPort(world, *s, *pAdapter) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
    if (ulPort != 0)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    FillAdapterInfo(*a, *pAdapter);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Like the getters after it, fails on a null pointer or without a current adapter and then leaves
// the output as it was.
int QNWL_GetCurrentDeviceModel(LONG *plModel)
{
    QNSIM_ENTER(QNWL_GetCurrentDeviceModel, J::Out(plModel));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!plModel || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *plModel = a->conf.deviceModel;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_GetUSBversion(ULONG *pulVersion)
{
    QNSIM_ENTER(QNWL_GetUSBversion, J::Out(pulVersion));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pulVersion || !a || a->conf.usb == 0)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulVersion = static_cast<ULONG>(a->conf.usb);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadDriverDesc(char *pszDesc)
{
    QNSIM_ENTER(QNWL_ReadDriverDesc, J::Out(pszDesc));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pszDesc || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // No size is passed in, so the caller's buffer has to hold 128 bytes; the two functions below
    // ask for 260 and 256.
    PutText(pszDesc, 128, a->conf.description);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadDriverName(char *pszName)
{
    QNSIM_ENTER(QNWL_ReadDriverName, J::Out(pszName));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pszName || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    PutText(pszName, 260, a->conf.driverName);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadNetCfgInstanceID(char *pszId)
{
    QNSIM_ENTER(QNWL_ReadNetCfgInstanceID, J::Out(pszId));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pszId || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    PutText(pszId, 256, a->conf.guid);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryCurrAddress(UCHAR *pMac)
{
    QNSIM_ENTER(QNWL_QueryCurrAddress, J::Out(pMac));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pMac || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::memcpy(pMac, a->conf.mac.data(), 6);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryMacAddrs(UCHAR *pMac)
{
    QNSIM_ENTER(QNWL_QueryMacAddrs, J::Out(pMac));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pMac || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::memcpy(pMac, a->conf.mac.data(), 6);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryMacAddrsForWin8P2P(UCHAR *pMac)
{
    QNSIM_ENTER(QNWL_QueryMacAddrsForWin8P2P, J::Out(pMac));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pMac || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::memcpy(pMac, a->conf.mac.data(), 6);
    // A first byte of 0x00 becomes 0x02; one with the bit set already is unchanged, and the result
    // then equals the adapter's own address.
    pMac[0] |= 0x02; // the Wi-Fi Direct device address is locally administered
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_CreateShortCut(const char *pszExePath, const char *pszFolderName, const char *pszIconName)
{
    QNSIM_ENTER(QNWL_CreateShortCut,
                J::Args({J::Text(pszExePath, 1024), J::Text(pszFolderName, 256), J::Text(pszIconName, 256)}));
    if (!pszExePath || !pszFolderName || !*pszFolderName)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const std::string folder = FieldText(pszFolderName, 128);
    // A backslash would make nested keys below Shortcuts, so the folder has to be a single key
    // name.
    if (folder.find('\\') != std::string::npos)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The icon name becomes the value name, "Target" where it is null or empty. One folder can so
    // hold several shortcuts; the same folder and icon again overwrite the target.
    const std::string icon = pszIconName ? FieldText(pszIconName, 128) : std::string();
    return J::Result(__func__,
                     RecordMachineEntry(HKEY_CURRENT_USER, std::string(Store::kKey) + "\\Shortcuts\\" + folder,
                                        icon.empty() ? "Target" : icon.c_str(), FieldText(pszExePath, 1024))
                         ? QNWL_ERROR_SUCCESS
                         : QNWL_ERROR_FAILURE);
}

int QNWL_SetFirewall(const char *pszExePath, const WCHAR *pwszCaption)
{
    QNSIM_ENTER(QNWL_SetFirewall, J::Args({J::Text(pszExePath, 1024), pwszCaption ? "caption" : "null"}));
    if (!pszExePath || !*pszExePath)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::string caption;
    // Takes up to 256 units and turns those from 0x80 up into '?', one per unit, so a character
    // outside the BMP gives two. A null caption gives an empty one.
    for (size_t i = 0; pwszCaption && i < 256 && pwszCaption[i]; ++i)
        caption += pwszCaption[i] < 0x80 ? static_cast<char>(pwszCaption[i]) : '?';
    // The path is the value name, kept with forward slashes: C:\App\a.exe is recorded as
    // C:/App/a.exe, the form to look it up by.
    std::string exe = FieldText(pszExePath, 1024);
    for (char &c : exe)
        if (c == '\\')
            c = '/';
    return J::Result(__func__,
                     RecordMachineEntry(HKEY_LOCAL_MACHINE,
                                        "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\AuthorizedApplications",
                                        exe.c_str(), caption)
                         ? QNWL_ERROR_SUCCESS
                         : QNWL_ERROR_FAILURE);
}

// The answer comes from the scenario, not from the user the process runs as.
BOOL QNWL_DetectUserAdmin(void)
{
    QNSIM_ENTER_PLAIN(QNWL_DetectUserAdmin, "");
    return J::Result(__func__, s->sc.admin);
}

BOOL QNWL_DetectMoreThanOneUser(void)
{
    QNSIM_ENTER_PLAIN(QNWL_DetectMoreThanOneUser, "");
    return J::Result(__func__, s->sc.moreThanOneUser);
}

// 1 or 0 is the answer itself, not a QNWL_ERROR code.
int QNWL_IsAllowStandardUserSetProfile(void)
{
    QNSIM_ENTER(QNWL_IsAllowStandardUserSetProfile, "");
    return J::Result(__func__, s->sc.standardUserSetProfile ? 1 : 0);
}

BOOL QNWL_IsAllowStandardUserSetAdvance(void)
{
    QNSIM_ENTER_PLAIN(QNWL_IsAllowStandardUserSetAdvance, "");
    return J::Result(__func__, s->sc.standardUserSetAdvance);
}

int QNWL_RunOnceInitConfigTool(ULONG *pulConfigTool)
{
    QNSIM_ENTER(QNWL_RunOnceInitConfigTool, J::Out(pulConfigTool));
    DWORD done = 0;
    // A later run succeeds and leaves *pulConfigTool as it was. A stored 0 counts as not yet done.
    if (Store::GetDword("ConfigToolInitialised", done) && done)
        return J::Result(__func__, QNWL_ERROR_SUCCESS);
    // Marked even when pulConfigTool is null, so the choice is offered once.
    Store::SetDword("ConfigToolInitialised", 1);
    if (pulConfigTool)
        *pulConfigTool = s->sc.configTool;
    return J::Result(__func__, QNWL_ERROR_FAILURE); // the first run: the caller applies the choice
}

int QNWL_RunOnceInitConfigTxBurst(void)
{
    QNSIM_ENTER(QNWL_RunOnceInitConfigTxBurst, "");
    DWORD done = 0;
    if (!Store::GetDword("TxBurstInitialised", done) || !done) {
        ADVANCE_CONFIG_DATA cfg{};
        // Changes a stored record and creates none. The marker is set either way, so a record
        // stored after the first call keeps its own TXBurst.
        if (Store::GetBlob("AdvanceConfig", &cfg, sizeof cfg)) {
            cfg.TXBurst = 1;
            Store::SetBlob("AdvanceConfig", &cfg, sizeof cfg);
        }
        Store::SetDword("TxBurstInitialised", 1);
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_IsZeroConfig(void)
{
    // Filled inside the block and used after it, where `s` and its lock are gone. Without a
    // current adapter guid stays empty and the answer is 0.
    std::string guid;
    int winOS = 0;
    {
        QNSIM_ENTER(QNWL_IsZeroConfig, "");
        const AdapterState *a = world.CurrentAdapter(*s);
        if (a)
            guid = a->conf.guid;
        winOS = s->sc.winOS;
    }
    // The service manager is asked with the world's lock released.
    return J::Result(__func__, winOS < QNWL_WINOS_VISTA && !guid.empty() && WindowsOwnsAdapter(guid)
                                   ? QNWL_ZERO_CONFIG_OWNS_ADAPTER
                                   : 0);
}

// Below QNWL_WINOS_VISTA the answer is TRUE without asking. winOS is copied out so that Wlansvc is
// asked about after the lock is released.
BOOL QNWL_CheckMSConfigService(void)
{
    int winOS = 0;
    {
        QNSIM_ENTER_PLAIN(QNWL_CheckMSConfigService, "");
        winOS = s->sc.winOS;
    }
    // From the Vista family on the adapter is configured through the
    // system's WLAN service, which has to run.
    return J::Result(__func__, winOS < QNWL_WINOS_VISTA ? TRUE : (ServiceRunning("Wlansvc") ? TRUE : FALSE));
}

BOOL QNWL_IsWpaCapable(void)
{
    QNSIM_ENTER_PLAIN(QNWL_IsWpaCapable, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    // Needs an explicit selection besides a current adapter, so it answers FALSE after
    // QNWL_Release.
    return J::Result(__func__, s->selected >= 0 && a && a->conf.wpa);
}

int QNWL_StopAuth(void)
{
    QNSIM_ENTER(QNWL_StopAuth, "");
    world.StopWps(*s, true);
    // Read after StopWps, so a change it makes to the phase counts. A link already connected is
    // not ended by this test, just one still authenticating or waiting for a password.
    const sim::Phase p = s->link.phase;
    if (p == sim::Phase::Authenticating || p == sim::Phase::AwaitPassword)
        world.Disconnect(*s, false);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteRegValue(const char *pszValueName, ULONG ulType, const void *pData, ULONG ulSize)
{
    // Built before the entry macro, which journals it, and so before the checks: each branch tests
    // pData, and the DWORD is read just when ulSize covers its 4 bytes.
    std::string shown;
    if (pData && ulType == REG_SZ)
        shown = J::Text(static_cast<const char *>(pData), std::min<ULONG>(ulSize, 4096));
    else if (pData && ulType == REG_DWORD && ulSize >= 4)
        shown = J::Code(*static_cast<const DWORD *>(pData));
    else
        shown = pData ? std::to_string(ulSize) + " bytes" : "null";
    QNSIM_ENTER(QNWL_WriteRegValue, J::Args({J::Text(pszValueName, 256), Num(ulType), shown, Num(ulSize)}));
    // A name of 255 characters is the longest accepted. Null data gets past this check with a size
    // of 0 only.
    if (!pszValueName || !*pszValueName || strnlen(pszValueName, 256) >= 256 || ulSize > 65536 || (ulSize && !pData))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    if (ulType == REG_SZ) {
        const std::string text = ulSize ? FieldText(static_cast<const char *>(pData), ulSize) : std::string();
        Store::SetString(pszValueName, text);
    } else if (ulType == REG_DWORD) {
        if (ulSize != 4)
            return J::Result(__func__, QNWL_ERROR_FAILURE);
        Store::SetRaw(pszValueName, REG_DWORD, pData, 4);
    } else {
        Store::SetRaw(pszValueName, ulType, pData, ulSize);
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_BackupStationSetting(void)
{
    QNSIM_ENTER(QNWL_BackupStationSetting, "");
    ADVANCE_CONFIG_DATA cfg{};
    // Without a stored record the backup is not written, and an earlier BackupAdvanceConfig stays.
    if (Store::GetBlob("AdvanceConfig", &cfg, sizeof cfg))
        Store::SetBlob("BackupAdvanceConfig", &cfg, sizeof cfg);
    Store::SetString("BackupCurProfile", ActiveProfileName());
    DWORD radio = 1;
    Store::GetDword("Radio", radio);
    Store::SetDword("BackupRadio", radio);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
