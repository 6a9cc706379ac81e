// WPS of QnWLAPI.dll: the station's runs as enrollee (push button or PIN),
// registrar and external registrar, the hardware button, the switches of a
// run, the WPS version and the WPS 2.0 test bed.
#include "sim/wlapi/Call.h"

#include "sim/world/P2p.h"

#include "platform/win32/Time.h"

#include <algorithm>

using namespace sim;
using namespace simwl;

namespace {

// Formats the run's arguments for the journal. The PIN field is read only in a PIN run, so
// whatever a push button caller left in it stays out of the text.
std::string ModeArg(const WPS_MODE &m)
{
    const bool pinRun = m.WpsMode == WPS_MODE_PIN;
    std::string pin;
    // strnlen stops at the end of the array, so a PIN that fills the field without a terminating
    // zero is still read within bounds.
    if (pinRun)
        pin = std::string(m.PIN, strnlen(m.PIN, sizeof m.PIN));
    return "{mode=" + J::Code(m.WpsMode) + ", pin=" + J::Secret(pin) + ", ssid=" +
           J::Text(std::string(reinterpret_cast<const char *>(m.WpsSSID), std::min<ULONG>(m.SsidLength, 32)).c_str()) +
           ", bssid=" + J::Mac(m.Bssid) + ", config=" + std::to_string(m.ConfigMode) + "}";
}

} // namespace

int QNWL_SetWPSMode(WPS_MODE Mode)
{
    QNSIM_ENTER(QNWL_SetWPSMode, ModeArg(Mode));
    // Inside a Wi-Fi Direct group the negotiated peer is the counterpart.
    if (p2p::StartGroupWps(world, *s, Mode))
        return J::Result(__func__, QNWL_ERROR_SUCCESS);
    // Reached only when StartGroupWps returned false; a run is started in the group or for the
    // station, not both.
    return J::Result(__func__, world.StartWps(*s, Mode) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

// The result is the status code with WPS_STATUS_PIN_RUN added during a PIN run. A caller has to
// mask with WPS_STATUS_CODE_MASK before comparing it with a STATUS_WPS value.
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
    // The credentials can be fetched only while the status is exactly STATUS_WPS_EAP_CONFIGURED.
    // In any other state the call fails and the caller's struct is left untouched.
    if (!pProfile || s->wps.status != STATUS_WPS_EAP_CONFIGURED)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pProfile = s->wps.result;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryWPSAPChannel(UCHAR *pChannel)
{
    QNSIM_ENTER(QNWL_QueryWPSAPChannel, J::Out(pChannel));
    // Channel 0 means that no channel is known, which is reported as a failure and not as a value.
    if (!pChannel || s->wps.channel == 0)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pChannel = static_cast<UCHAR>(s->wps.channel);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Succeeds whether or not a run was active.
int QNWL_WPSDisconnect(void)
{
    QNSIM_ENTER(QNWL_WPSDisconnect, "");
    world.StopWps(*s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetWPSProfile(WPS_PROFILE Profile)
{
    QNSIM_ENTER(QNWL_SetWPSProfile, Num(Profile.ProfileCnt) + " credentials");
    // Exactly WPS_PROFILE_MAX_CREDENTIALS is still allowed, and so is zero. The whole struct is
    // then stored as raw bytes, so a change to the layout of WPS_PROFILE also changes the stored
    // blob.
    if (Profile.ProfileCnt > WPS_PROFILE_MAX_CREDENTIALS)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The credentials a registrar run hands out.
    Store::SetBlob("WPSRegistrarProfile", &Profile, sizeof Profile);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetWPSAutoSelect(BOOL bAuto)
{
    QNSIM_ENTER(QNWL_SetWPSAutoSelect, Num(bAuto));
    return J::Result(__func__, WriteStoredValue("WPSAutoSelect", bAuto ? 1 : 0));
}

int QNWL_SetPreferWPSAPPhyType(LONG lPhyType)
{
    QNSIM_ENTER(QNWL_SetPreferWPSAPPhyType, Num(lPhyType));
    // The range check has to come before the cast: -1 as a DWORD would be 4294967295.
    if (lPhyType < 0 || lPhyType > 2)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, WriteStoredValue("WPSPreferPhyType", static_cast<DWORD>(lPhyType)));
}

int QNWL_SetWPSAssociateIE(BOOL bEnable)
{
    QNSIM_ENTER(QNWL_SetWPSAssociateIE, Num(bEnable));
    return J::Result(__func__, WriteStoredValue("WPSAssociateIE", bEnable ? 1 : 0));
}

int QNWL_SetWPSProbeReqIE(BOOL bEnable)
{
    QNSIM_ENTER(QNWL_SetWPSProbeReqIE, Num(bEnable));
    return J::Result(__func__, WriteStoredValue("WPSProbeReqIE", bEnable ? 1 : 0));
}

int QNWL_GetVenExtAttribute(WPS_VENDOR_EXTENSION *pExtension)
{
    QNSIM_ENTER(QNWL_GetVenExtAttribute, J::Out(pExtension));
    if (!pExtension)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The AP whose elements were parsed last, else the one of the run.
    auto ap =
        std::find_if(s->aps.begin(), s->aps.end(), [&](const ApState &a) { return a.conf.bssid == s->wpsParsedBssid; });
    // Second choice, tried only when no AP has the parsed BSSID. The test for an empty name keeps
    // a run without an AP name from matching an unnamed AP.
    if (ap == s->aps.end())
        ap = std::find_if(s->aps.begin(), s->aps.end(),
                          [&](const ApState &a) { return !a.conf.name.empty() && a.conf.name == s->wps.apName; });
    if (ap == s->aps.end())
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Clears the whole struct first, so every field other than bVersion2 reads as zero.
    std::memset(pExtension, 0, sizeof *pExtension);
    pExtension->bVersion2 = ap->conf.wpsVersion2 ? 1 : 0;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReConfigureAP(BOOL bReconfigure)
{
    QNSIM_ENTER(QNWL_ReConfigureAP, Num(bReconfigure));
    // Kept in the session state, unlike the switches above that go through WriteStoredValue.
    s->wpsReconfigure = bReconfigure != 0;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryWPSVersion(ULONG *pulVersion)
{
    QNSIM_ENTER(QNWL_QueryWPSVersion, J::Out(pulVersion));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pulVersion || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The adapter's own version is the starting value. It stays the answer unless the store
    // supplies the one written by QNWL_SetWPSVersion.
    DWORD v = a->conf.wpsVersion;
    Store::GetDword("WPSVersion", v);
    *pulVersion = v;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetWPSVersion(ULONG ulVersion)
{
    QNSIM_ENTER(QNWL_SetWPSVersion, J::Code(ulVersion));
    // Checked before the write, so a refused version leaves the stored one in place.
    if (ulVersion != WPS_VERSION_1 && ulVersion != WPS_VERSION_2)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return J::Result(__func__, WriteStoredValue("WPSVersion", ulVersion));
}

int QNWL_GetWPSHwPBCMode(ULONG *pulMode)
{
    QNSIM_ENTER(QNWL_GetWPSHwPBCMode, J::Out(pulMode));
    if (!pulMode || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulMode = 1; // one press is one event
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Reading consumes the press: after one press the first query gives 1 and the next gives 0.
// Several presses between two queries count as one, since only a flag is kept. The early return
// comes before the flag is cleared, so a failed call does not lose a press.
int QNWL_QueryWPSHwPbc(ULONG *pulPressed)
{
    QNSIM_ENTER(QNWL_QueryWPSHwPbc, J::Out(pulPressed));
    if (!pulPressed || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulPressed = s->hwPbcPressed ? 1 : 0;
    s->hwPbcPressed = false;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryWPS20TestBed(ULONG *pulSwitches)
{
    QNSIM_ENTER(QNWL_QueryWPS20TestBed, J::Out(pulSwitches));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pulSwitches || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulSwitches = a->conf.wps20TestBed;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_StartExtregWPS(const char *pszUuid)
{
    QNSIM_ENTER(QNWL_StartExtregWPS, J::Text(pszUuid, 64));
    // A null UUID becomes an empty string, and at most 64 characters are read from any other.
    const std::string uuid = pszUuid ? std::string(pszUuid, strnlen(pszUuid, 64)) : std::string();
    return J::Result(__func__, world.StartExtReg(*s, uuid) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE);
}

int QNWL_StopExtregWPS(void)
{
    QNSIM_ENTER(QNWL_StopExtregWPS, "");
    world.StopExtReg(*s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_UseEnrolleeList(BOOL bUse)
{
    QNSIM_ENTER(QNWL_UseEnrolleeList, Num(bUse));
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The driver offers the list: the registrar then configures only the
    // enrollee chosen with QNWL_SetSelEnrolleeMAC.
    s->extreg.useList = bUse != 0;
    // Every call drops the earlier choice, whether the list is switched on or off.
    // QNWL_SetSelEnrolleeMAC must therefore be called after this one.
    s->extreg.selected = false;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Can be called twice: first for the count, then with a large enough buffer. With 3 enrollees and
// ulEntries 2 it sets the count to 3, returns QNWL_ERROR_BUFFER_TOO_SMALL and copies nothing. An
// empty list is a success even with a null buffer.
int QNWL_GetEnrolleeInfo(WSC_EXTREG_ENR_INFO *pEnrollees, ULONG ulEntries, ULONG *pulCount)
{
    QNSIM_ENTER(QNWL_GetEnrolleeInfo, J::Args({J::Out(pEnrollees), Num(ulEntries), J::Out(pulCount)}));
    if (!pulCount)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The registrar knows the enrollees whose probe requests reach it.
    const std::vector<EnrolleeState> &list = s->extreg.running ? s->enrollees : std::vector<EnrolleeState>{};
    // The list is a temporary copy, which the const reference keeps alive until the function
    // returns.
    const ULONG count = static_cast<ULONG>(list.size());
    *pulCount = count;
    if (count == 0)
        return J::Result(__func__, QNWL_ERROR_SUCCESS);
    if (!pEnrollees || ulEntries < count)
        return J::Result(__func__, QNWL_ERROR_BUFFER_TOO_SMALL);
    // Read once, so that all entries are judged at the same moment.
    const ULONGLONG now = GetTickCount64();
    for (ULONG i = 0; i < count; ++i) {
        const EnrolleeState &e = list[i];
        WSC_EXTREG_ENR_INFO info{};
        std::memcpy(info.MacAddr, e.conf.mac.data(), 6);
        // An open push button window comes first. With now at 5000, a pbcUntil of 6000 gives PBC;
        // at 5000 the window is already over, and conf.pbc decides between UNKNOWN and PIN.
        info.DevicePasswordId = e.pbcUntil > now ? WPS_DEVICE_PASSWORD_PBC
                                : e.conf.pbc     ? WPS_DEVICE_PASSWORD_UNKNOWN
                                                 : WPS_DEVICE_PASSWORD_PIN;
        PutText(info.ModelName, sizeof info.ModelName, e.conf.model);
        pEnrollees[i] = info;
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetSelEnrolleeMAC(const UCHAR *pMac)
{
    QNSIM_ENTER(QNWL_SetSelEnrolleeMAC, J::Mac(pMac));
    if (!pMac)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The address is not looked up in the enrollee list, so one that is not there is accepted too.
    std::memcpy(s->extreg.selectedMac.data(), pMac, 6);
    s->extreg.selected = true;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
