// The main window's side of the connection action queue: what holds it, and
// what each request carries out. The entries and their merge and hold rules
// are core/ActionQueue's.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/Dumps.h"
#include "core/QnwlLib.h"
#include "core/Records.h"
#include "core/Text.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "platform/win32/Registry.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileForm.h"
#include "station/SiteSurveyForm.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Reads the field through its size, so callers must pass the whole array's size. CarryOutProfile
// uses it on the raw SSID bytes as well as on names.
bool IsEmptyText(const char *field, size_t size)
{
    return qn::FieldText(field, size).empty();
}

// WPA and WPA2 here are the modes with an authentication server, so they count without a further
// look. Open and Shared count only when b8021X is set; a pre-shared-key mode gives false.
bool Is8021XProfile(const WLANPROFILE &p)
{
    return p.enumAuthenMode == Ndis802_11AuthModeWPA || p.enumAuthenMode == Ndis802_11AuthModeWPA2 ||
           ((p.enumAuthenMode == Ndis802_11AuthModeOpen || p.enumAuthenMode == Ndis802_11AuthModeShared) && p.b8021X);
}

bool IsSoftTokenGtc(const WLANPROFILE &p)
{
    return p.nPasswordMode == QN_PASSWORD_SOFT_TOKEN && p.enumTunnel == QN_EAP_TYPE_GTC;
}

// Carries only the identity and password, so the rest of the request stays as it was queued. The
// arrays are copied whole, with no need of a terminator.
void CopyCredentials(WLANPROFILE &to, const WLANPROFILE &from)
{
    std::memcpy(to.chID, from.chID, sizeof to.chID);
    std::memcpy(to.chPassword, from.chPassword, sizeof to.chPassword);
}

void LogProfileRequest(const WLANPROFILE &p)
{
    DebugLog(3, "[QnUI] ActionExec : ACTION TYPE is actionTypeProfile\n");
    // The SSID is counted bytes without a terminator, so both texts become strings before they go
    // to %s. A zero byte inside an SSID ends its logged text early. The identity and password are
    // not logged here.
    const std::string name(qn::FieldText(p.strProfileName));
    const std::string ssid(reinterpret_cast<const char *>(p.SSID.Ssid), SsidLength(p.SSID));
    DebugLog(3, "[QnUI] ActionExec : strProfileName = %s\n", name.c_str());
    DebugLog(3, "[QnUI] ActionExec : SSID = %s\n", ssid.c_str());
    DebugLog(3, "[QnUI] ActionExec : BSSID = %02X:%02X:%02X:%02X:%02X:%02X\n", p.BSSID[0], p.BSSID[1], p.BSSID[2],
             p.BSSID[3], p.BSSID[4], p.BSSID[5]);
}

// Applies the CCX option word after a connection request; `exactlyOne` for
// the BSSID join, which takes the word only on that answer.
void ApplyCCXOptions(bool exactlyOne)
{
    CCX2_CONTROL ccx{};
    const int r = QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &ccx);
    // An answer of 2, for example, would apply the word after an SSID join but not after a BSSID
    // join. An answer of 0 applies it in neither case, so the zeroed word is not sent after a read
    // that gave nothing.
    if (exactlyOne ? r == 1 : r != 0)
        QnCall(QNWLAPI.QNWL_SetCCXInfo, TRUE, ccx);
}

// A type-1 request. False when the run ends here (nothing to connect to, or
// a prompt was cancelled).
bool CarryOutProfile(TFormMain &main, const ActionQueue::Entry &entry)
{
    // A request dropped for the radio returns true, so the entries behind it still get their turn.
    if (QnCall(QNWLAPI.QNWL_ReadRadioStatus) == 0) {
        DebugLog(3, "[QnUI] ActionExec : software radio off, profile request dropped\n");
        return true;
    }
    if (!entry.profile)
        return true;
    // The entry is const, and the credentials, encryption and power mode are changed below, so the
    // work is done on a copy.
    WLANPROFILE P = *entry.profile;
    // Set by InsertAction for a request that came while another ran and so left the working
    // profile alone. It has to be loaded before the prompts, because their answers are read back
    // from the working profile.
    if (entry.loadWorkingProfile)
        main.CopyProfileData(main.m_pProfData, &P);
    LogProfileRequest(P);

    static const BYTE kNoBssid[6] = {};
    // All three must be empty to give up: a request with no name and no SSID but with a BSSID
    // still goes on.
    if (IsEmptyText(P.strProfileName, sizeof P.strProfileName) &&
        IsEmptyText(reinterpret_cast<const char *>(P.SSID.Ssid), sizeof P.SSID.Ssid) &&
        std::memcmp(P.BSSID, kNoBssid, sizeof kNoBssid) == 0) {
        DebugLog(3, "[QnUI] actionTypeProfile return no profile, no ssid, no bssid\n");
        return false;
    }

    const int opMode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    // Authentication is left running only when both hold: the profile is peer-to-peer and the
    // adapter is already in the combined station and Wi-Fi Direct mode. Every other pairing stops
    // it before the new profile is set.
    if (P.enumNetworkType == Quenor802_11NetworkTypeP2P && opMode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        DebugLog(3, "[QnUI] --> Quenor802_11NetworkTypeP2P in OP_MODE_STA_WIFI_DIRECT\n");
    } else {
        DebugLog(3, "[QnUI] --> enumNetworkType = %d;  ulOpMode = %d ---> QNWLAPI.QNWL_StopAuth()\n", P.enumNetworkType,
                 opMode);
        QnCall(QNWLAPI.QNWL_StopAuth);
    }

    const bool xp = QNWLAPI.nWinOS < QNWL_WINOS_VISTA;
    WLANPROFILE *working = main.m_pProfData;
    if (xp && working) {
        if (QnCall(QNWLAPI.QNWL_IsWpaCapable) && Is8021XProfile(P)) {
            // EAP-FAST can have GTC in either of its two tunnels, PEAP only in enumTunnel.
            const bool gtcInner = (P.enumAuthenProtocol == QN_EAP_PEAP && P.enumTunnel == QN_EAP_TYPE_GTC) ||
                                  (P.enumAuthenProtocol == QN_EAP_FAST &&
                                   (P.enumTunnel == QN_EAP_TYPE_GTC || P.enumProvisioningTunnel == QN_EAP_TYPE_GTC));
            if (gtcInner && P.nPasswordMode == QN_PASSWORD_SOFT_TOKEN) {
                // An answer of 2 is a cancelled prompt and ends the run. Otherwise the credentials
                // in the working profile are copied into P, which was taken before the prompt and
                // would still carry the old ones.
                if (main.AskPeapIdPassword() == 2)
                    return false;
                CopyCredentials(P, *working);
            }
            // Not an alternative to the test above: an EAP-FAST profile with soft-token GTC goes
            // through both prompts, and the credentials copied here are the ones that stay.
            if (P.enumAuthenProtocol == QN_EAP_LEAP || P.enumAuthenProtocol == QN_EAP_FAST) {
                if (main.CheckSSOAndAskIdPassword() == 2)
                    return false;
                CopyCredentials(P, *working);
            }
        }
        if (P.enumAuthenMode == Ndis802_11AuthModeWAPICert) {
            std::memcpy(P.chUserCertPath, working->chUserCertPath, sizeof P.chUserCertPath);
            std::memcpy(P.chASCertPath, working->chASCertPath, sizeof P.chASCertPath);
        }
    }

    DebugLog(3, "[QnUI] Action Execution enter ...\n");
    bool mfp = false;
    if (xp) {
        // The XP driver takes protected management frames as a CCX option.
        mfp = P.enumEncryStatus == Ndis802_11EncryptionTKIPMFP || P.enumEncryStatus == Ndis802_11EncryptionAESMFP;
        // mfp has to be taken before this, since the rewrite loses the distinction. TKIP with MFP,
        // for example, goes on as plain Encryption2Enabled with mfp true, and the CCX word further
        // down carries the bit.
        if (P.enumEncryStatus == Ndis802_11EncryptionTKIPMFP)
            P.enumEncryStatus = Ndis802_11Encryption2Enabled;
        else if (P.enumEncryStatus == Ndis802_11EncryptionAESMFP)
            P.enumEncryStatus = Ndis802_11Encryption3Enabled;
    }
    // Without the advanced profile page, the power-save mode comes from the library's reading
    // instead of the request.
    if (QNWLAPI.bProfAdvPage == 0)
        QnCall(QNWLAPI.QNWL_ReadPSMode, &P.enumPSMode);

    DebugLog(3, "[QnUI] Before call QNWL_SetWLANProfile()...\n");
    DumpWlanProfile(&P);
    DebugLog(3, "[QnUI] call QNWL_SetWLANProfile()\n");
    main.ShareCallbackAnswers();
    QnCall(QNWLAPI.QNWL_SetWLANProfile, &P);

    CCX2_CONTROL ccx{};
    // The stored word is changed only after a successful read, so the zeroed structure never
    // replaces the other options.
    if (QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &ccx) != 0) {
        // The bit is written both ways: a profile without MFP must clear what the previous profile
        // may have left set. From Vista on, the word goes back as it was read.
        if (xp)
            ccx.word = QnSetBits(ccx.word, CCX2_MFP, mfp ? 1 : 0);
        QnCall(QNWLAPI.QNWL_WriteRegValue, "CCX2Control", static_cast<ULONG>(REG_DWORD), &ccx.word,
               static_cast<ULONG>(sizeof ccx.word));
        QnCall(QNWLAPI.QNWL_SetCCXInfo, TRUE, ccx);
    }
    return true;
}

// The settings wizard's Wi-Fi Direct profile for the peer of a WPS-done credential.
void FillWiFiDirectProfile(WIFIDIRECT_WPSE_PROFILE &R, const _DEVICE_ENTRY &peer,
                           const WIFIDIRECT_WPS_DONE_CONTENT &content, const std::string &ownName)
{
    // The peer's reported length is capped at the array, and strnlen then stops at the first zero
    // byte, so a name that fills the array without a terminator is still read within bounds.
    const size_t nameLength = std::min<size_t>(peer.ulStringLen, sizeof peer.chDeviceName);
    const std::string peerName(peer.chDeviceName, strnlen(peer.chDeviceName, nameLength));
    // A name already in the profile is kept. For a peer called "TV" the text offered as the new
    // name is "Profile-TV".
    if (IsEmptyText(R.ProfileName, sizeof R.ProfileName)) {
        qn::CopyToField(R.ProfileName, qn::StorableProfileName("Profile-" + peerName, 32));
    }
    R.ConfigMode = CONFIG_MODE_CONNECT;
    R.GoIntentIdx = 7;
    R.PeerNameCount = 1;
    std::memset(R.PeerName[0], 0, sizeof R.PeerName[0]);
    std::memcpy(R.PeerName[0], peer.chDeviceName, nameLength);
    R.PeerMacCount = 1;
    std::memcpy(R.PeerMac[0], peer.chMacAddr, sizeof R.PeerMac[0]);
    std::memset(R.DeviceName, 0, sizeof R.DeviceName);
    // The name is capped at the field's size. A name that fills the field has no terminator, which
    // is why its length is stored beside it.
    const size_t ownLength = qn::Utf8SafeLength(ownName.data(), std::min(ownName.size(), sizeof R.DeviceName));
    std::memcpy(R.DeviceName, ownName.data(), ownLength);
    R.DeviceNameLength = static_cast<ULONG>(ownLength);
    // Clearing first keeps an old key's tail out: after a 20-byte key, an 8-byte one would
    // otherwise leave 12 old bytes behind it. The length is capped before it is used for the copy.
    std::memset(R.Key, 0, sizeof R.Key);
    R.KeyLength = std::min<ULONG>(content.KeyLength, sizeof R.Key);
    std::memcpy(R.Key, content.Key, R.KeyLength);
    R.SsidLength = 0;
    std::memset(R.Ssid, 0, sizeof R.Ssid);
    R.SsidLength = static_cast<ULONG>(SsidLength(content.Ssid));
    std::memcpy(R.Ssid, content.Ssid.Ssid, R.SsidLength);
}

// A type-5 request: the connection with a Wi-Fi Direct WPS credential.
void CarryOutWiFiDirectCredential(const ActionQueue::Entry &entry)
{
    if (QnCall(QNWLAPI.QNWL_ReadRadioStatus) == 0) {
        DebugLog(3, "[QnUI] ActionExec : software radio off, Wi-Fi Direct request dropped\n");
        return;
    }
    DebugLog(3, "[QnUI] ACTION TYPE is actionTypeWiFiDirectProfile and SW Radio ON\n");
    const WIFIDIRECT_WPS_DONE &done = entry.wpsDone;
    // Two separate flags are at work: this one, from the wizard's frame, decides whether the
    // wizard's profile is touched at all, while done.bIsPersistent decides below whether it is
    // written to storage.
    const bool persist = FormWiFiDirectSetting && FormWiFiDirectSetting->FrameWiFiDirectSettingWPS &&
                         FormWiFiDirectSetting->FrameWiFiDirectSettingWPS->m_bPersistState;
    if (persist) {
        // A reference to the form's own data, so what is filled in here stays in the form after
        // the request.
        WIFIDIRECT_WPSE_PROFILE &R = FormWiFiDirectSetting->m_data_WIFIDIRECT_WPSE_Profile;
        if (FormWiFiDirect) {
            const auto &topology = FormWiFiDirect->m_vecTopology;
            // The peer is found by the credential's MAC address. Without a match, or without the
            // form, R keeps what it held.
            const auto peer = std::find_if(topology.begin(), topology.end(), [&](const _WIFI_DIRECT_TOPOPOGY &t) {
                return std::memcmp(t.chMacAddr, done.WpsDoneContent.PeerMac, sizeof t.chMacAddr) == 0;
            });
            if (peer != topology.end())
                FillWiFiDirectProfile(R, *peer, done.WpsDoneContent, FormWiFiDirectSetting->m_strDeviceName);
        }
        if (done.bIsPersistent) {
            // Comes after the filling, which may have just made the profile name used as the key
            // here. The result is only logged; the active name is set either way.
            const int r = QnCall(QNWLAPI.QNWL_WriteWifiDirectWpseProfile, R.ProfileName, &R);
            DebugLog(3,
                     "[QnUI] FrameWiFiDirectSettingSaveProfile:: <-- QNWLAPI.QNWL_WriteWifiDirectWpseProfile(%s) "
                     "return %d\n",
                     std::string(qn::FieldText(R.ProfileName)).c_str(), r);
            QnCall(QNWLAPI.QNWL_WriteActiveWifiDirectWpseProfileName, R.ProfileName);
        }
        if (FormWiFiDirectProfile)
            FormWiFiDirectProfile->RefreshProfileList();
    } else {
        DebugLog(3, "[QnUI] FrameWiFiDirectSettingSaveProfile:: Dont save profile\n");
        QnCall(QNWLAPI.QNWL_WriteActiveWifiDirectWpseProfileName, "");
    }
    // Reached on both paths above. The connection uses the credential held in the entry, not the
    // wizard's profile, so it does not depend on anything having been saved.
    QnCall(QNWLAPI.QNWL_ConnectWPSProfileWithWifiDirectWpse, done.bIsPersistent, &done.WpsDoneContent);
}

} // namespace

// Does nothing for a null pointer or for a profile copied onto itself. The second case does occur:
// ConnectPreviousProfileSetting hands m_pProfData to InsertAction, which copies it to m_pProfData,
// and the memset would wipe it first.
void TFormMain::CopyProfileData(WLANPROFILE *target, const WLANPROFILE *source)
{
    if (!target || !source || target == source)
        return;
    std::memset(target, 0, sizeof(WLANPROFILE));
    std::memcpy(target, source, sizeof(WLANPROFILE));
}

// TRUE means that this call ran the queue. FALSE covers both a refused request and one that was
// queued but is held for now, so a caller cannot take it as a request lost. For ACTION_PROFILE,
// ulData is the address of a WLANPROFILE.
BOOL TFormMain::InsertAction(ULONG nType, std::uintptr_t ulData)
{
    DebugLog(3, "[QnUI] --> TFormMain::InsertAction\n");
    // While a request runs (its prompt is open), the working profile stays
    // the running request's.
    const bool nested = m_pActionDataList.Running();
    if (nType == ACTION_PROFILE) {
        if (!m_pProfData) {
            DebugLog(4, "[QnUI] TFormMain::InsertAction : NULL == m_pProfData -> return FALSE\n");
            return FALSE;
        }
        if (ulData && !nested) {
            CopyProfileData(m_pProfData, reinterpret_cast<const WLANPROFILE *>(ulData));
            ShareCallbackAnswers();
        }
    }
    std::optional<ActionQueue::Entry> entry = m_pActionDataList.MakeEntry(nType, ulData);
    if (!entry) {
        DebugLog(1, "[QnUI] TFormMain::InsertAction : request %u without data refused\n", nType);
        return FALSE;
    }
    // The working profile was not overwritten above in this case, so CarryOutProfile has to load
    // it when the entry's turn comes.
    entry->loadWorkingProfile = nType == ACTION_PROFILE && nested;
    DebugLog(4, "[QnUI] TFormMain::InsertAction : m_pActionDataList->Count = %d\n",
             static_cast<int>(m_pActionDataList.Entries().size()));
    m_pActionDataList.Insert(std::move(*entry));

    // Judged on the working profile after the copy above, so a new profile request is held by its
    // own settings, and one that arrives during a run by those of the running request.
    const bool softToken = m_pProfData && IsSoftTokenGtc(*m_pProfData);
    const bool promptShowing = FormPeapIdPwd && FormPeapIdPwd->Visible;
    // The entry is already in the queue at this point; a hold only puts off the run.
    switch (m_pActionDataList.HoldFor(softToken, promptShowing)) {
    case ActionQueue::Hold::None: break;
    case ActionQueue::Hold::PromptShowing: return FALSE;
    default:
        // Requests that arrive while an entry runs wait for that run to reach them.
        DebugLog(3, "[QnUI] <-- TFormMain::InsertAction\n");
        return FALSE;
    }
    ActionExec();
    DebugLog(3, "[QnUI] <-- TFormMain::InsertAction\n");
    return TRUE;
}

BOOL TFormMain::InsertRescanAction()
{
    return InsertAction(ACTION_RESCAN, 0);
}

// Hands each entry to the handler for its type. The lambda's answer tells the queue whether to go
// on: only a profile request can answer false, and an unknown type is passed over as done.
void TFormMain::ActionExec()
{
    DebugLog(3, "[QnUI] --> ActionExec\n");
    const bool emptied = m_pActionDataList.Run([this](const ActionQueue::Entry &entry) {
        switch (entry.action.nType) {
        case ACTION_RESCAN:
            if (FormSiteSurvey)
                FormSiteSurvey->BtnSiteSurveyRescanClick(this);
            return true;
        case ACTION_PROFILE: return CarryOutProfile(*this, entry);
        case ACTION_SSID:
            QnCall(QNWLAPI.QNWL_SetSSID, entry.ssid);
            ApplyCCXOptions(false);
            return true;
        case ACTION_BSSID: {
            UCHAR bssid[6];
            // The entry is const here, so the library gets a local copy of the address.
            std::memcpy(bssid, entry.bssid, sizeof bssid);
            QnCall(QNWLAPI.QNWL_SetBSSID, bssid);
            ApplyCCXOptions(true);
            return true;
        }
        case ACTION_WIFIDIRECT_CREDENTIAL: CarryOutWiFiDirectCredential(entry); return true;
        default: return true;
        }
    });
    if (emptied)
        DebugLog(3, "[QnUI] <-- ActionExec\n");
}

void TFormMain::ConnectPreviousProfileSetting()
{
    DebugLog(3, "[QnUI] --> TFormMain::ConnectPreviousProfileSetting\n");
    // Both flags start at 0, so a read that leaves them untouched counts as off.
    ULONG wps = 0;
    QnCall(QNWLAPI.QNWL_ReadWPSFlag, &wps);
    BOOL wifiDirect = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    DebugLog(3, "[QnUI] ConnectPreviousProfileSetting:WiFiDirectFlag = %d \n", wifiDirect);
    // A running WPS blocks the reconnect. With Wi-Fi Direct switched on, it goes ahead only if the
    // adapter is in the combined mode; with it off, the mode is not even queried.
    if (m_pProfData && wps == 0 &&
        (wifiDirect == 0 || QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))) {
        // Cleared before the insert, because the queue entry is made from this same profile.
        m_pProfData->bSetAdvance = 0;
        DebugLog(3, "[QnUI] Insert profile type action!\n");
        InsertAction(ACTION_PROFILE, reinterpret_cast<std::uintptr_t>(m_pProfData));
    }
    DebugLog(3, "[QnUI] <-- TFormMain::ConnectPreviousProfileSetting\n");
}

void TFormMain::OnConnectRequest()
{
    DebugLog(3, "[QnUI] --> TFormMain::OnConnectRequest\n");
    // The flags and the cleared CurProfile value come before InsertAction, which may carry out the
    // request before it returns.
    m_bReConnect = 1;
    if (FormProfile) {
        FormProfile->m_bActiveProfile = 0;
        FormProfile->m_bConnectRequest = 1;
    }
    QnCall(QNWLAPI.QNWL_WriteRegValue, "CurProfile", static_cast<ULONG>(REG_SZ), "", 0u);
    // Repeats the action kept by the site survey form; its ulData must still be valid for that
    // type. Without the form, only the flags and the registry value change.
    if (FormSiteSurvey)
        InsertAction(FormSiteSurvey->m_ConnectAction.nType, FormSiteSurvey->m_ConnectAction.ulData);
    DebugLog(3, "[QnUI] <-- TFormMain::OnConnectRequest\n");
}
