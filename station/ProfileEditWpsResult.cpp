// The WPS engine after a run: the WPS record kept in the library, received
// credentials turned into stored profiles, the verification scan and the
// connect that follow, the link check, and the external registrar that
// starts once the link to a configured AP stands.
#include "core/BssidRepository.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSConnectPage.h"
#include "station/ProfileEditWPSPinPage.h"
#include "station/ProfileEditWirelessPage.h"
#include "station/ProfileForm.h"
#include "station/SelEnrolleeForm.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace profedit;

namespace {

constexpr int kRegistrar = 1;
constexpr int kExternalRegistrar = 2;
// After this many scans without a match, OnWpsScanCompleted goes on to connect anyway.
constexpr int kMaxVerificationScans = 10;

// The SSID is taken by its length and need not end in a zero. The length is held to the size of
// the field, so a larger stored value cannot read past it.
std::string SsidOf(const WPS_CREDENTIAL &c)
{
    return std::string(reinterpret_cast<const char *>(c.SSID), std::min<size_t>(c.SsidLength, sizeof c.SSID));
}

std::string KeyOf(const WPS_CREDENTIAL &c)
{
    return std::string(c.Key, std::min<size_t>(c.KeyLength, sizeof c.Key));
}

// Both records are zeroed before the call, so a read that fills nothing yields a credential count
// of 0, which SaveWpsCredentialsAsProfiles treats as nothing received.
WPS_PROFILE ReadStoredWps(WPS_MODE &mode)
{
    WPS_PROFILE profile{};
    mode = WPS_MODE{};
    QnCall(QNWLAPI.QNWL_ReadWPSProfile, &mode, &profile);
    wps::BoundProfile(profile);
    return profile;
}

} // namespace

// Builds the stored record afresh from the editor's members, so mode, role, PIN, channel and
// credentials must be set before the call. It also brings m_strChannel into line with
// m_nWPSAPChannel.
void TFormProfileEdit::WriteBackWpsProfiletoRegistry()
{
    WPS_MODE mode{};
    mode.WpsMode = static_cast<ULONG>(m_nWPSMode);
    mode.ConfigMode = static_cast<UCHAR>(m_nConfigMode);
    wps::PutStoredPin(mode, m_strPinCode);
    std::memcpy(mode.Bssid, m_WPSBssid, 6);
    mode.Channel = static_cast<UCHAR>(m_nWPSAPChannel);
    m_strChannel = std::to_string(m_nWPSAPChannel);

    WPS_PROFILE profile{};
    profile.ProfileCnt = std::min<ULONG>(m_profileWps.ProfileCnt, WPS_PROFILE_MAX_CREDENTIALS);
    // All slots are copied, also those beyond ProfileCnt. SSID and key bytes are taken up to the
    // first zero and the rest of the zeroed target stays zero, while the lengths are carried over
    // separately and held to the field sizes.
    for (ULONG i = 0; i < WPS_PROFILE_MAX_CREDENTIALS; ++i) {
        const WPS_CREDENTIAL &from = m_profileWps.Profile[i];
        WPS_CREDENTIAL &to = profile.Profile[i];
        const size_t ssidLength = strnlen(reinterpret_cast<const char *>(from.SSID), sizeof from.SSID);
        std::memcpy(to.SSID, from.SSID, ssidLength);
        to.SsidLength = std::min<ULONG>(from.SsidLength, sizeof to.SSID);
        to.AuthType = from.AuthType;
        to.EncrType = from.EncrType;
        to.KeyIndex = from.KeyIndex;
        to.KeyLength = std::min<ULONG>(from.KeyLength, sizeof to.Key);
        if (to.KeyLength != 0)
            std::memcpy(to.Key, from.Key, strnlen(from.Key, sizeof from.Key));
        std::memcpy(to.MacAddr, from.MacAddr, 6);
    }
    QnCall(QNWLAPI.QNWL_WriteWPSProfile, mode, profile);
}

// Tells the user about each WEP credential first and removes them afterwards, so the loop runs
// over an unchanged list. TRUE means that at least one was dropped, and OnWpsSuccess then adds a
// note to its status text.
BOOL TFormProfileEdit::ModifyProfileForWPS2()
{
    DebugLog(3, "[QnUI] m_profileWps.ProfileCnt = %d\n", static_cast<int>(m_profileWps.ProfileCnt));
    const ULONG count = std::min<ULONG>(m_profileWps.ProfileCnt, WPS_PROFILE_MAX_CREDENTIALS);
    for (ULONG i = 0; i < count; ++i) {
        const WPS_CREDENTIAL &c = m_profileWps.Profile[i];
        DebugLog(3, "[QnUI] enumAuthType = 0x%X, enumEncryType = 0x%X\n", static_cast<unsigned>(c.AuthType),
                 static_cast<unsigned>(c.EncrType));
        if (c.EncrType == WPS_ENCRTYPE_WEP)
            ShowMessageBox(UIStr(STR_WPS2_SECURITY_NOT_ACCEPT), 0);
    }
    return wps::DropWepCredentials(m_profileWps) > 0;
}

void TFormProfileEdit::SaveWpsCredentialsAsProfiles()
{
    WPS_MODE mode{};
    // The credentials come from the library's record, not from m_profileWps, so
    // WriteBackWpsProfiletoRegistry has to run first, as it does in OnWpsSuccess.
    const WPS_PROFILE stored = ReadStoredWps(mode);
    if (stored.ProfileCnt == 0 || m_nConfigMode == kExternalRegistrar) {
        Close();
        return;
    }
    // The verification scan, the connect and the link timer work from this copy of the run's
    // credentials.
    m_profileWpsSaved = m_profileWps;
    // The role is read once, before the loop loads new profiles into the editor, so that every
    // pass saves the same value.
    const int configMode = m_nConfigMode;
    std::string remembered, last;
    for (ULONG i = 0; i < stored.ProfileCnt; ++i) {
        const WPS_CREDENTIAL &c = stored.Profile[i];
        m_nSavedConfigMode = configMode;
        const std::string name = FormProfile ? FormProfile->MakeNewProfileName() : "PROF" + std::to_string(i + 1);
        const std::string id = FormProfile ? FormProfile->GetNextProfileId() : "0";
        // This call fills the editor for a new profile, so it must come before the lines that put
        // in the credential's own values.
        InitProfileFromSiteSurvey(nullptr, name, id, 0, 0, "");
        m_bNewProfile = 1;
        m_strSSID = SsidOf(c);
        FrameProfileEditWireless->cboxSSID->Text = m_strSSID;
        m_strChannel = std::to_string(mode.Channel);
        m_nAuthMode = wps::EditorAuthOf(c.AuthType, m_nAuthMode);
        m_nEncryption = wps::EditorEncryOf(c.EncrType, m_nEncryption);
        const std::string key = KeyOf(c);
        if ((m_nAuthMode == AUTH_OPEN || m_nAuthMode == AUTH_SHARED) && m_nEncryption == ENC_WEP) {
            // Key numbers run from 1 to 4 and the arrays from 0. An index of 0 becomes key 1 and 7
            // becomes key 4, so the array index stays within 0 to 3.
            const int index = std::clamp(static_cast<int>(c.KeyIndex), 1, 4);
            m_nWepDefaultKey = index;
            m_strWepKey[index - 1] = key;
            // 10 or 26 characters are a 5 or 13 byte WEP key written in hexadecimal, which is type
            // 0. Any other length is taken as plain text, type 1.
            m_nWepKeyType[index - 1] = key.size() == 10 || key.size() == 26 ? 0 : 1;
        } else if (c.AuthType == WPS_AUTHTYPE_WPAPSK || c.AuthType == WPS_AUTHTYPE_WPA2PSK ||
                   c.AuthType == (WPS_AUTHTYPE_WPAPSK | WPS_AUTHTYPE_WPA2PSK)) {
            m_strPSK = key;
            // 64 characters are the key itself in hexadecimal, fewer a pass phrase.
            m_nPskKeyType = key.size() == 64 ? 0 : 1;
        }
        // With more than one credential, a WPA-PSK or WPA2-PSK one with AES is preferred for the
        // connect. If several qualify, the last one stored wins; if none does, the last profile
        // stored is used.
        const bool preferred = stored.ProfileCnt > 1 && (m_nAuthMode == AUTH_WPAPSK || m_nAuthMode == AUTH_WPA2PSK) &&
                               m_nEncryption == ENC_AES;
        // A profile that cannot be stored is reported and skipped; the remaining credentials are
        // still tried.
        if (!WriteBackProfileToRegistry()) {
            ShowMessageBox(ProfileNotStoredText(m_strProfileName), 0);
            continue;
        }
        if (preferred)
            remembered = m_strOrigProfileName;
        last = m_strOrigProfileName;
    }
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, FALSE);
    char current[128] = {};
    const std::string &name = remembered.empty() ? last : remembered;
    // At most 127 bytes are copied into the zeroed buffer, so the name keeps its terminating zero.
    std::memcpy(current, name.data(), std::min<size_t>(name.size(), sizeof current - 1));
    QnCall(QNWLAPI.QNWL_CopyProfileToCurrentSetting, static_cast<const char *>(current));
    DebugLog(3, "[QnUI] Set m_bScanAfterEAPConfig as TRUE, m_nScanCntAfterEAPConfig as 0\n");
    // Flag and counter are set before the scan is requested, because OnWpsScanCompleted ignores a
    // scan list that arrives without the flag.
    m_bScanAfterEAPConfig = 1;
    m_nScanCntAfterEAPConfig = 0;
    ScanRoutineAfterEAPConfig();
    if (FormProfile)
        FormProfile->RefreshProfileList();
}

// Counts the scan before asking for it, so while the first scan is out the counter stands at 1.
void TFormProfileEdit::ScanRoutineAfterEAPConfig()
{
    ++m_nScanCntAfterEAPConfig;
    DebugLog(3, "[QnUI] Add 1 to m_nScanCntAfterEAPConfig, m_nScanCntAfterEAPConfig = %d\n", m_nScanCntAfterEAPConfig);
    SetWpsStatusText("Get WPS profile successfully. Scanning...");
    if (IMainWindow *main = MainWindow())
        main->InsertRescanAction();
}

void TFormProfileEdit::ConnectRoutineAfterEAPConfig()
{
    if (m_profileWpsSaved.ProfileCnt == 0)
        return;
    SetWpsStatusText("Get WPS profile successfully. Connecting...");
    if (FormProfile)
        FormProfile->SetOidFromReg(FALSE);
    DebugLog(3, "[QnUI] Enable timer TIMER_WPS_DLG_CONNECT_STATUS\n");
    // From here TimerWPSConnectStatusTimer watches for the link. A registrar run leaves the editor
    // open, since the external registrar still has to start; the other roles close it.
    TimerWPSConnectStatus->Enabled = true;
    if (m_nSavedConfigMode != kRegistrar)
        Close();
}

// Looks for the AP of the saved credential 0, by SSID without regard to case and by MAC address.
// If it is missing another scan follows, until the tenth has come back; then the connect is tried
// without a match.
void TFormProfileEdit::OnWpsScanCompleted(const BYTE *list, size_t size)
{
    if (!m_bScanAfterEAPConfig)
        return;
    const WPS_CREDENTIAL &c = m_profileWpsSaved.Profile[0];
    const std::string ssid = SsidOf(c);
    bool found = false;
    const qn::BssidListView view(list, size);
    for (ULONG i = 0; i < view.Count() && !found; ++i) {
        const std::string entry(view.Ssid(i));
        found = strcasecmp(entry.c_str(), ssid.c_str()) == 0 &&
                std::memcmp(view.Fixed(i).MacAddress, c.MacAddr, sizeof c.MacAddr) == 0;
    }
    if (found || m_nScanCntAfterEAPConfig >= kMaxVerificationScans) {
        // The flag is cleared before connecting, so that a later scan list does not start the
        // connect again.
        m_bScanAfterEAPConfig = 0;
        m_nScanCntAfterEAPConfig = 0;
        ConnectRoutineAfterEAPConfig();
    } else {
        ScanRoutineAfterEAPConfig();
    }
}

void TFormProfileEdit::OnWpsRescanCompleted()
{
    // These conditions describe the automatic PIN walk as PickNextPinAp leaves it at the end of
    // the list. Any other finished scan is none of its business.
    if (m_bAutoSelect && m_nWPSMode == 1 && m_nCurSelItem == -1 && m_bRescan) {
        if (UpdateWPSAPList()) {
            // Rebuilding the table runs the page's change handler for the selected row. Going back
            // to -1 makes PickNextPinAp begin with item 0.
            m_nCurSelItem = -1;
            OnPinConnect();
        }
    }
}

// Tells whether the present link is the one described by credential 0 of the stored record:
// connected, with matching authentication, encryption and SSID.
BOOL TFormProfileEdit::CheckWpsLinkProfile()
{
    WLAN_STATUS status{};
    WLAN_STATUS_SELECT select{};
    select.Select[1] = 1;
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, select);
    WPS_MODE mode{};
    const WPS_PROFILE stored = ReadStoredWps(mode);
    if (status.status != QnStatus_Connected)
        return FALSE;
    const WPS_CREDENTIAL &c = stored.Profile[0];
    const bool security =
        wps::LinkAuthMatches(c.AuthType, status.authMode) && wps::LinkEncryMatches(c.EncrType, status.encryptStatus);
    const size_t length = std::min<size_t>(status.ssid.SsidLength, sizeof status.ssid.Ssid);
    // When the driver reports no SSID, the security settings alone decide.
    if (length == 0)
        return security;
    const std::string linked(reinterpret_cast<const char *>(status.ssid.Ssid), length);
    return linked == SsidOf(c) && security;
}

void TFormProfileEdit::TimerWPSConnectStatusTimer(TObject *Sender)
{
    if (m_profileWpsSaved.ProfileCnt == 0) {
        DebugLog(3, "[QnUI] Diable timer TIMER_WPS_DLG_CONNECT_STATUS\n");
        TimerWPSConnectStatus->Enabled = false;
        return;
    }
    if (!CheckWpsLinkProfile())
        return;
    DebugLog(3, "[QnUI] FormProfileEdit->m_nConfigMode = %d, FormProfileEdit->m_nConfigModem_bIsExtregRunning = %d\n",
             m_nConfigMode, m_bIsExtregRunning);
    // An enrollee run needs no external registrar, and one that is already running is not started
    // twice.
    if (m_nSavedConfigMode == 0 || m_bIsExtregRunning)
        return;
    // The UUID was put into m_ieInfo by RegistrarChecks; without it there is no AP to start the
    // registrar for.
    const std::string uuid(m_ieInfo.Uuid, strnlen(m_ieInfo.Uuid, sizeof m_ieInfo.Uuid));
    if (uuid.empty())
        return;
    SetWpsStatusText("External Registrar Start - Start UPnP device discovery");
    // After a failure m_bIsExtregRunning stays 0 and the timer stays on, so a later tick tries
    // again.
    if (QnCall(QNWLAPI.QNWL_StartExtregWPS, uuid.c_str()) == 0)
        SetWpsStatusText("UPnP discovery failed");
    else
        m_bIsExtregRunning = 1;
}

void TFormProfileEdit::OnExtRegWpsMessage(int nStatus)
{
    // The message code is in the low byte; 0x0105, for instance, is handled as code 5. A code
    // without a table row is not logged but still goes through the switch.
    const int code = nStatus & 0xFF;
    const wps::ExtRegRow *row = wps::FindExtRegCode(code);
    if (row)
        DebugLog(3, "[QnUI] ExtRegWPS message: %s\n", row->name);
    TFrameProfileEditWPSConnect &page = *FrameProfileEditWPSConnect;
    // SetWpsProgress(100) disables all three buttons, so this has to run after it.
    const auto giveButtonsBack = [&page] {
        for (TButton *b : {page.BtnPIN, page.BtnPBC, page.BtnFinish})
            b->Enabled = true;
    };
    // Ends the configuration of another station: the poll stops, and an open enrollee dialog is
    // closed with mrCancel, which lets the ShowModal call in OnPinConnect return.
    const auto endConfigSta = [this] {
        if (!m_bConfigSTA)
            return;
        TimerWPSStatus->Enabled = false;
        if (m_bUseEnrolleeList && FormSelEnrollee && FormSelEnrollee->Visible)
            FormSelEnrollee->ModalResult = mrCancel;
    };
    switch (code) {
    case QC_STATUS_WPS_EAP_FAILED:
        SetWpsProgress(0);
        endConfigSta();
        giveButtonsBack();
        break;
    case QC_STATUS_WPS_EAP_DEVICE_NOT_FOUND:
        endConfigSta();
        giveButtonsBack();
        m_bEnableConfigSTA = 0;
        break;
    case QC_STATUS_WPS_EAP_WSC_DONE_RECEIVED:
        SetWpsProgress(100);
        giveButtonsBack();
        UpdateWPSAPList();
        break;
    case QC_STATUS_WPS_EAP_DEVICE_FOUND:
        FrameProfileEditWPSPin->rBtnConfigSTA->Enabled = true;
        m_bEnableConfigSTA = 1;
        // The user comes back through the profile list to configure it.
        Close();
        break;
    case QC_STATUS_WPS_EAP_DEVICE_REMOVED:
        FrameProfileEditWPSPin->rBtnConfigSTA->Checked = false;
        FrameProfileEditWPSPin->rBtnConfigSTA->Enabled = false;
        m_bEnableConfigSTA = 0;
        break;
    default: break;
    }
    // Set after the switch, so this text replaces whatever the steps above put in the status line.
    m_strExtRegStatus = ExtRegWpsStatusText(code, m_nWPSMode);
    SetWpsStatusText(m_strExtRegStatus);
}
