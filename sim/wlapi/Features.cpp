// The Wi-Fi Display and WPS switches and records of QnWLAPI.dll that the
// shell reads and writes: kept in the registry store as a driver keeps them,
// returned as set. Wi-Fi Direct is in WifiDirect.cpp.
#include "sim/wlapi/Call.h"
#include "sim/world/Wfd.h"

using namespace sim;
using namespace simwl;

// Keeps the flag as 1 or 0 whatever nonzero value the caller passes, so the reader below has only
// two values to expect. Clearing the flag also ends the WPS run in the world. The store's result
// is held in r and returned last, so the run is stopped even when the write fails.
int QNWL_WriteWPSFlag(BOOL bRunning)
{
    QNSIM_ENTER(QNWL_WriteWPSFlag, Num(bRunning));
    const int r = WriteStoredValue("WPSFlag", bRunning ? 1 : 0);
    if (!bRunning)
        world.StopWps(*s);
    return J::Result(__func__, r);
}

int QNWL_ReadWPSFlag(ULONG *pulRunning)
{
    QNSIM_ENTER(QNWL_ReadWPSFlag, J::Out(pulRunning));
    return J::Result(__func__, ReadStoredFlag("WPSFlag", pulRunning));
}

int QNWL_WriteWPSProfile(WPS_MODE Mode, WPS_PROFILE Profile)
{
    // The PIN field is measured with strnlen because it may be filled to its last byte without a
    // terminator. It goes through J::Secret so that the journal does not show it as plain text.
    QNSIM_ENTER(QNWL_WriteWPSProfile,
                J::Args({J::Code(Mode.WpsMode), J::Secret(std::string(Mode.PIN, strnlen(Mode.PIN, sizeof Mode.PIN))),
                         Num(Mode.ConfigMode), Num(Profile.ProfileCnt) + " credentials"}));
    // Both limits are checked before either record is written, so a refused call leaves the stored
    // pair as it was.
    if (Profile.ProfileCnt > WPS_PROFILE_MAX_CREDENTIALS || Mode.SsidLength > 32)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetBlob("WPSMode", &Mode, sizeof Mode);
    Store::SetBlob("WPSProfile", &Profile, sizeof Profile);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadWPSProfile(WPS_MODE *pMode, WPS_PROFILE *pProfile)
{
    QNSIM_ENTER(QNWL_ReadWPSProfile, J::Args({J::Out(pMode), J::Out(pProfile)}));
    if (!pMode || !pProfile)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The results of the two reads are not checked, so nothing stored is no failure here. The
    // records start zeroed for that case, and the call still answers success.
    WPS_MODE mode{};
    WPS_PROFILE profile{};
    Store::GetBlob("WPSMode", &mode, sizeof mode);
    Store::GetBlob("WPSProfile", &profile, sizeof profile);
    // The counts are limited again on the way out, because the stored bytes need not have come
    // through QNWL_WriteWPSProfile. A stored SSID length of 40 is answered as 32, and a caller
    // that loops over the credentials stays inside the array.
    mode.SsidLength = std::min<ULONG>(mode.SsidLength, 32);
    profile.ProfileCnt = std::min<ULONG>(profile.ProfileCnt, WPS_PROFILE_MAX_CREDENTIALS);
    *pMode = mode;
    *pProfile = profile;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Has three answers, not two: 0 without a capable adapter, QNWL_WIFIDIRECT_WIN8 from Windows 8 on,
// and 1 on older systems.
int QNWL_IsSupportWiFiDirect(void)
{
    QNSIM_ENTER(QNWL_IsSupportWiFiDirect, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!a || !a->conf.wifiDirect)
        return J::Result(__func__, 0);
    return J::Result(__func__, s->sc.winOS >= QNWL_WINOS_WIN8 ? QNWL_WIFIDIRECT_WIN8 : 1);
}

BOOL QNWL_IsSupportWiFiDisplay(void)
{
    QNSIM_ENTER_PLAIN(QNWL_IsSupportWiFiDisplay, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    // Wi-Fi Display runs over a Wi-Fi Direct link, so the adapter must have both abilities.
    return J::Result(__func__, a && a->conf.wifiDisplay && a->conf.wifiDirect);
}

int QNWL_InitWifiDisplay(HANDLE hEvent)
{
    QNSIM_ENTER(QNWL_InitWifiDisplay, Handle(hEvent));
    const AdapterState *a = world.CurrentAdapter(*s);
    // The event is required: without a handle there is nothing to pass to wfd::Init, and the call
    // fails before any state changes.
    if (!hEvent || !a || !a->conf.wifiDisplay)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    wfd::Init(*s, hEvent);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadWDPConfig(WDP_CONFIG *pConfig)
{
    QNSIM_ENTER(QNWL_ReadWDPConfig, J::Out(pConfig));
    if (!pConfig)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    WDP_CONFIG c{};
    // With nothing stored, the caller gets a usable default: display enabled, this machine as the
    // source, on the RTSP control port. The other fields stay zero.
    if (!Store::GetBlob("WDPConfig", &c, sizeof c)) {
        c.ConfigMode = CONFIG_MODE_WDP_ENABLED;
        // Puts the source role into the device type bits of an otherwise zero word.
        c.DevInfo = static_cast<USHORT>(QnSetBits(0, WDP_DEVINFO_DeviceType, ROLE_SOURCE));
        c.ControlPort = WDP_RTSP_PORT;
    }
    *pConfig = c;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteAndSetWDPConfig(const WDP_CONFIG *pConfig, ULONG ulApply)
{
    QNSIM_ENTER(QNWL_WriteAndSetWDPConfig, pConfig ? J::Args({Num(pConfig->ConfigMode), J::Code(pConfig->DevInfo),
                                                              Num(pConfig->ControlPort), Num(ulApply)})
                                                   : "null");
    if (!pConfig)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The record is stored as raw bytes of its full size, and QNWL_ReadWDPConfig asks for the same
    // size. A change to the layout of WDP_CONFIG therefore changes what older stored values mean.
    Store::SetBlob("WDPConfig", pConfig, sizeof *pConfig);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadWDPUIConfig(LONG *plShowWarning)
{
    QNSIM_ENTER(QNWL_ReadWDPUIConfig, J::Out(plShowWarning));
    if (!plShowWarning)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD v = 0;
    // A setting never stored gets its own code, so the caller can tell it from a bad pointer. The
    // caller's variable is left untouched in that case.
    if (!Store::GetDword("WDPShowWarning", v))
        return J::Result(__func__, -5); // not stored yet
    *plShowWarning = static_cast<LONG>(v);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteWDPUIConfig(const LONG *plShowWarning)
{
    QNSIM_ENTER(QNWL_WriteWDPUIConfig, plShowWarning ? Num(*plShowWarning) : "null");
    if (!plShowWarning)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The signed value goes through DWORD and back unchanged: -1 is stored as 0xFFFFFFFF and read
    // as -1.
    Store::SetDword("WDPShowWarning", static_cast<DWORD>(*plShowWarning));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryP2PPersistState(BOOL *pbOn)
{
    QNSIM_ENTER(QNWL_QueryP2PPersistState, J::Out(pbOn));
    return J::Result(__func__, ReadStoredFlag("P2PPersist", pbOn));
}

// Stores the switch as 1 or 0 under the name that QNWL_QueryP2PPersistState reads.
int QNWL_SetAndWriteP2PPersist(BOOL bOn)
{
    QNSIM_ENTER(QNWL_SetAndWriteP2PPersist, Num(bOn));
    return J::Result(__func__, WriteStoredValue("P2PPersist", bOn ? 1 : 0));
}

int QNWL_ReadActiveWifiDirectWpseProfileName(char *pszName)
{
    QNSIM_ENTER(QNWL_ReadActiveWifiDirectWpseProfileName, J::Out(pszName));
    if (!pszName)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::string name;
    Store::GetString("ActiveWpseProfile", name);
    // The call takes no size, so the caller's buffer must have room for 128 bytes. With no active
    // profile stored, the name is empty and the call still succeeds.
    PutText(pszName, 128, name);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteActiveWifiDirectWpseProfileName(const char *pszName)
{
    QNSIM_ENTER(QNWL_WriteActiveWifiDirectWpseProfileName, J::Text(pszName, 128));
    if (!pszName)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Reads at most 128 bytes from the caller, the same limit the reader above uses.
    Store::SetString("ActiveWpseProfile", FieldText(pszName, 128));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
