// WPS runs of QnWLAPI.dll: the station as enrollee, by push button or PIN,
// the hardware button and the switches of a run.
#include "sim/wlapi/Call.h"

using namespace sim;
using namespace simwl;

namespace {

std::string ModeArg(const WPS_MODE &m)
{
    const bool pinRun = m.WpsMode == WPS_MODE_PIN;
    std::string pin;
    if (pinRun)
        pin = std::string(m.PIN, strnlen(m.PIN, sizeof m.PIN));
    return "{mode=" + J::Code(m.WpsMode) + ", pin=" + J::Secret(pin) + ", ssid=" +
           J::Text(std::string(reinterpret_cast<const char *>(m.WpsSSID), std::min<ULONG>(m.SsidLength, 32)).c_str()) +
           ", bssid=" + J::Mac(m.Bssid) + ", config=" + std::to_string(m.ConfigMode) + "}";
}

template <typename T>
int StoreFlag(const char *name, T value)
{
    Store::SetDword(name, static_cast<DWORD>(value));
    return QNWL_ERROR_SUCCESS;
}

} // namespace

int QNWL_SetWPSMode(WPS_MODE Mode)
{
    QNSIM_ENTER(QNWL_SetWPSMode, ModeArg(Mode));
    return J::Result(__func__, world.StartWps(*s, Mode) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int QNWL_QueryWPSStatus(ULONG *pulStatus)
{
    QNSIM_ENTER(QNWL_QueryWPSStatus, J::Out(pulStatus));
    if (!pulStatus || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulStatus = (s->wps.status & WPS_STATUS_CODE_MASK) | (s->wps.pin ? WPS_STATUS_PIN_RUN : 0);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryWPSProfile(WPS_PROFILE *pProfile)
{
    QNSIM_ENTER(QNWL_QueryWPSProfile, J::Out(pProfile));
    if (!pProfile || s->wps.status != STATUS_WPS_EAP_CONFIGURED)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pProfile = s->wps.result;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryWPSAPChannel(UCHAR *pChannel)
{
    QNSIM_ENTER(QNWL_QueryWPSAPChannel, J::Out(pChannel));
    if (!pChannel || s->wps.channel == 0)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pChannel = static_cast<UCHAR>(s->wps.channel);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WPSDisconnect(void)
{
    QNSIM_ENTER(QNWL_WPSDisconnect, "");
    world.StopWps(*s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetWPSProfile(WPS_PROFILE Profile)
{
    QNSIM_ENTER(QNWL_SetWPSProfile, Num(Profile.ProfileCnt) + " credentials");
    if (Profile.ProfileCnt > WPS_PROFILE_MAX_CREDENTIALS)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The credentials a registrar run hands out.
    Store::SetBlob("WPSRegistrarProfile", &Profile, sizeof Profile);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetWPSAutoSelect(BOOL bAuto)
{
    QNSIM_ENTER(QNWL_SetWPSAutoSelect, Num(bAuto));
    return J::Result(__func__, StoreFlag("WPSAutoSelect", bAuto ? 1 : 0));
}

int QNWL_SetPreferWPSAPPhyType(LONG lPhyType)
{
    QNSIM_ENTER(QNWL_SetPreferWPSAPPhyType, Num(lPhyType));
    if (lPhyType < 0 || lPhyType > 2)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, StoreFlag("WPSPreferPhyType", lPhyType));
}

int QNWL_SetWPSAssociateIE(BOOL bEnable)
{
    QNSIM_ENTER(QNWL_SetWPSAssociateIE, Num(bEnable));
    return J::Result(__func__, StoreFlag("WPSAssociateIE", bEnable ? 1 : 0));
}

int QNWL_SetWPSProbeReqIE(BOOL bEnable)
{
    QNSIM_ENTER(QNWL_SetWPSProbeReqIE, Num(bEnable));
    return J::Result(__func__, StoreFlag("WPSProbeReqIE", bEnable ? 1 : 0));
}

int QNWL_GetVenExtAttribute(WPS_VENDOR_EXTENSION *pExtension)
{
    QNSIM_ENTER(QNWL_GetVenExtAttribute, J::Out(pExtension));
    if (!pExtension)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The AP of the current (or last) run.
    for (const ApState &ap : s->aps) {
        if (ap.conf.name != s->wps.apName)
            continue;
        std::memset(pExtension, 0, sizeof *pExtension);
        pExtension->bVersion2 = ap.conf.wpsVersion2 ? 1 : 0;
        return J::Result(__func__, QNWL_ERROR_SUCCESS);
    }
    return J::Result(__func__, QNWL_ERROR_FAILURE);
}

int QNWL_QueryWPSVersion(ULONG *pulVersion)
{
    QNSIM_ENTER(QNWL_QueryWPSVersion, J::Out(pulVersion));
    if (!pulVersion)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD v = WPS_VERSION_2;
    Store::GetDword("WPSVersion", v);
    *pulVersion = v;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetWPSVersion(ULONG ulVersion)
{
    QNSIM_ENTER(QNWL_SetWPSVersion, J::Code(ulVersion));
    if (ulVersion != WPS_VERSION_1 && ulVersion != WPS_VERSION_2)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, StoreFlag("WPSVersion", ulVersion));
}

int QNWL_GetWPSHwPBCMode(ULONG *pulMode)
{
    QNSIM_ENTER(QNWL_GetWPSHwPBCMode, J::Out(pulMode));
    if (!pulMode || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulMode = 1; // one press is one event
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryWPSHwPbc(ULONG *pulPressed)
{
    QNSIM_ENTER(QNWL_QueryWPSHwPbc, J::Out(pulPressed));
    if (!pulPressed || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulPressed = s->hwPbcPressed ? 1 : 0;
    s->hwPbcPressed = false;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
