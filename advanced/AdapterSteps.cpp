/*
 * Wraps short sequences of wireless library calls, taking or returning plain structures and
 * keeping no state between calls. A caller that wants to rejoin passes in a status it has already
 * read, because the reconnect starts by disconnecting.
 */
#include "advanced/AdapterSteps.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"

#include <memory>

void HandOverCCXWord(CCX2_CONTROL word)
{
    char name[128] = {};
    QnCall(QNWLAPI.QNWL_ReadActiveProfileName, name);
    // Stays 1 when the library gives no active profile name.
    BOOL flag = 1;
    if (name[0] != '\0') {
        auto profile = std::make_unique<WLANPROFILE>();
        QnCall(QNWLAPI.QNWL_ReadProfileData, profile.get(), name);
        flag = profile->bBssid == 1 ? 0 : 1;
    }
    QnCall(QNWLAPI.QNWL_SetCCXInfo, flag, word);
}

WLAN_STATUS QueryLinkStatus()
{
    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
    return status;
}

void ReconnectThroughService(const WLAN_STATUS &status)
{
    // The status was copied before this point, so the details needed for joining outlive the
    // disconnect.
    QnCall(QNWLAPI.QNWL_WlanDisconnect);
    // Zero is what gets passed on if a conversion leaves its output unwritten.
    ULONG auth = 0, encrypt = 0, networkType = 0;
    QnCall(QNWLAPI.QNWL_WlanConvertNdis2Dot11AuthType, status.authMode, &auth);
    QnCall(QNWLAPI.QNWL_WlanConvertNdis2Dot11EncryptType, status.encryptStatus, &encrypt);
    QnCall(QNWLAPI.QNWL_WlanConvertNdis2Dot11NetworkType, status.networkType, &networkType);
    // One byte longer than the status field, so a name that fills the field still has room for its
    // terminator.
    char profileName[sizeof status.profileName + 1] = {};
    qn::CopyToField(profileName, qn::FieldText(status.profileName));
    DebugLog(3,
             "[QnUI] call QNWL_WlanConnect(), wLanStatus.profileName = %s, networktype = %d, wLanStatus.ConnectMode = "
             "%d, authMode = %d, encrypt = %d\n",
             profileName, static_cast<int>(networkType), static_cast<int>(status.ConnectMode), static_cast<int>(auth),
             static_cast<int>(encrypt));
    QnCall(QNWLAPI.QNWL_WlanConnect, static_cast<const char *>(profileName), networkType, status.ssid,
           status.ConnectMode, auth, encrypt);
}
