// The WPS engine of the profile editor: the table of WPS access points built
// from the scan list, the push-button and PIN start sequences, the external
// registrar's station start, and the run's start, stop and progress display.
#include "core/BssidRepository.h"
#include "core/DebugLog.h"
#include "core/Dumps.h"
#include "core/Helpers.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/WpsPin.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSConnectPage.h"
#include "station/ProfileEditWPSPinPage.h"
#include "station/ProfileForm.h"
#include "station/SelEnrolleeForm.h"
#include "station/SiteSurveyForm.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kOkCancel = 1;
// m_nWPSMode holds one of these two values, and WriteBackWpsProfiletoRegistry casts it straight
// into the stored mode's WpsMode. Renumbering them would therefore change what is stored.
constexpr int kPinMode = 1;
constexpr int kPbcMode = 2;
// Where the bar of a run that has just started stands.
constexpr int kStartPercent = 5;

// Six pairs of hexadecimal digits and five dashes make 17 characters, so the text and its
// terminating zero fit the 24 bytes.
std::string BssidText(const BYTE *b)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

// A text field of a parsed element record, up to its terminating zero.
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// The record is zeroed first, so whatever the library does not fill in reads as no WPS, empty
// texts and empty masks. UpdateWPSAPList and RegistrarChecks both rely on that.
IE_INFO Parse(const BYTE *entry)
{
    IE_INFO ie;
    std::memset(&ie, 0, sizeof ie);
    QnCall(QNWLAPI.QNWL_ParseInfoElement, reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(entry), &ie);
    return ie;
}

// Whether credential 0 asks for an open network.
bool OpenCredential(const WPS_PROFILE &profile)
{
    const WPS_CREDENTIAL &c = profile.Profile[0];
    return c.AuthType == WPS_AUTHTYPE_OPEN && c.EncrType == WPS_ENCRTYPE_NONE;
}

} // namespace

// ---------------------------------------------------------------------------
// The WPS AP table

int TFormProfileEdit::UpdateWPSAPList()
{
    // A null repository counts as empty, and the view is then not built at all. The return below
    // leaves the earlier table, combo items and selection as they were, unlike the case further
    // down where no entry passes the filters.
    const ULONG repositCount =
        QNWLAPI.pRepositBssidList ? qn::BssidListView(QNWLAPI.pRepositBssidList, QNWLAPI.ulRepositBufSize).Count() : 0;
    DebugLog(3, "[QnUI] WPS BSSID count = %d\n", static_cast<int>(repositCount));
    if (repositCount == 0) {
        DebugLog(3, "[QnUI] WPS BSSID list count is 0!\n");
        return 0;
    }
    const size_t size = std::min<size_t>(QNWLAPI.ulRepositBufSize, m_ulWPSBssidListSize);
    // Rows, combo items and raw entries are all built from this one copy, so their contents agree
    // with each other.
    const std::vector<BYTE> copy(QNWLAPI.pRepositBssidList, QNWLAPI.pRepositBssidList + size);
    const qn::BssidListView view(copy.data(), copy.size());

    // The chosen AP is found again by its SSID.
    const bool remembered = m_pWPSApList != nullptr;
    // The SSID is copied out by value because m_pWPSApList points into m_WPSApTable, which is
    // cleared a few lines below.
    const std::string rememberedSsid = remembered ? m_pWPSApList->m_strSSID : std::string();
    TComboBox *list = FrameProfileEditWPS->cboxSSID;
    list->Clear();
    m_pWPSApList = nullptr;
    m_WPSApTable.clear();
    // The buffer repeats the layout of a BSSID list: a ULONG count, then the entries. The count is
    // filled in after the loop, and WpsEntry and ExtRegConfigSta later read the buffer through the
    // same kind of view.
    std::vector<BYTE> entries(sizeof(ULONG), 0);
    int selection = 0;
    int count = 0;
    for (ULONG i = 0; i < view.Count(); ++i) {
        const NDIS_WLAN_BSSID_EX fixed = view.Fixed(i);
        const std::string ssid(view.Ssid(i));
        const ULONG channel = static_cast<ULONG>(QnCall(QNWLAPI.QNWL_FrequencyToChannel, fixed.Configuration.DSConfig));
        const IE_INFO ie = Parse(view.Data(i));
        if (ie.bWPS != 1 || ssid.empty())
            continue;
        // Preference 1 drops channels up to 14 and preference 0 drops those above, while any other
        // value keeps both. Channel 6 passes with 0 and not with 1; channel 36 passes with 1 and
        // not with 0.
        if ((m_nPreferWPSAPPhyType == 1 && channel <= 14) || (m_nPreferWPSAPPhyType == 0 && channel > 14))
            continue;
        _SITE_WPS_INFO_EX row;
        row.m_strSSID = ssid;
        std::memcpy(row.bssid, fixed.MacAddress, 6);
        row.strChannel = std::to_string(channel);
        // With preference 0 the id stays empty, and "Unknown" is made empty too. PickNextPinAp
        // skips no row whose id is empty.
        if (m_nPreferWPSAPPhyType != 0) {
            row.strDevPasswordId = FieldText(ie.DevicePasswordId);
            if (strcasecmp(row.strDevPasswordId.c_str(), "Unknown") == 0)
                row.strDevPasswordId.clear();
        }
        // When several rows share the remembered SSID, the last of them is selected. When none
        // matches, selection stays 0 and the first row is taken.
        if (remembered && rememberedSsid == ssid)
            selection = count;
        DebugLog(3, "[QnUI] WPS list[%d] - SSID = %s\n", count, ssid.c_str());
        DebugLog(3, "[QnUI] WPS list[%d] - MAC  = %s\n", count, BssidText(row.bssid).c_str());
        DebugLog(3, "[QnUI] WPS list[%d] - Channel = %s\n", count, row.strChannel.c_str());
        DebugLog(3, "[QnUI] WPS list[%d] - DevPassId = %s\n", count, row.strDevPasswordId.c_str());
        // push_back may move the rows to new memory, so a pointer into the table may be taken only
        // after the loop has ended.
        m_WPSApTable.push_back(std::move(row));
        // The item data is the row's index in m_WPSApTable, and the raw entry appended below gets
        // the same index. All three must grow together, which is why count goes up only at the end
        // of the pass.
        ComboAddItem(list, ssid.c_str(), count);
        const BYTE *entry = view.Data(i);
        entries.insert(entries.end(), entry, entry + view.Length(i));
        ++count;
    }
    // With no matching AP this leaves a list whose count is 0, so WpsEntry finds nothing in it.
    m_pWPSBssidList = std::move(entries);
    if (count == 0) {
        list->ItemIndex = -1;
        m_nCurSelItem = -1;
        m_nWPSApCount = 0;
        ShowMessageBox(UIStr(STR_NO_WPS_AP), 0);
        return 0;
    }
    const ULONG stored = static_cast<ULONG>(count);
    std::memcpy(m_pWPSBssidList.data(), &stored, sizeof stored);
    list->ItemIndex = selection;
    // The page's change handler only follows the row when one was chosen.
    m_pWPSApList = &m_WPSApTable[static_cast<size_t>(selection)];
    FrameProfileEditWPS->cboxSSIDChange(this);
    DebugLog(3, "[QnUI] WPS AP count = %d\n", count);
    return 1;
}

// Copies out the raw entry at index. A negative index, a buffer too short for the count or an
// index past the end gives false and leaves entry untouched, so a caller that passes an empty
// vector can test it for emptiness.
bool TFormProfileEdit::WpsEntry(int index, std::vector<BYTE> &entry) const
{
    if (index < 0 || m_pWPSBssidList.size() < sizeof(ULONG))
        return false;
    const qn::BssidListView view(m_pWPSBssidList.data(), m_pWPSBssidList.size());
    if (static_cast<ULONG>(index) >= view.Count())
        return false;
    const BYTE *data = view.Data(static_cast<ULONG>(index));
    entry.assign(data, data + view.Length(static_cast<ULONG>(index)));
    return true;
}

// ---------------------------------------------------------------------------
// Start sequences

void TFormProfileEdit::WpsSwitchOffWiFiDirect()
{
    if (QnCall(QNWLAPI.QNWL_QueryOPMode) != static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
        if (IMainWindow *main = MainWindow())
            main->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
}

void TFormProfileEdit::WpsDisconnect()
{
    // From Vista on, Windows can link by itself from its stored profiles, so these are deleted
    // along with the disconnect. Older systems get the authentication mode set to 0 before the
    // link is dropped.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        QnCall(QNWLAPI.QNWL_WlanDisconnect);
        QnCall(QNWLAPI.QNWL_WlanDeleteAllWindowsProfiles);
    } else {
        QnCall(QNWLAPI.QNWL_SetAuthMode, 0);
        QnCall(QNWLAPI.QNWL_Disconnect);
    }
}

// Hands the run to the driver in the order mode, credentials, information elements, and then
// starts the status poll. A refused call is logged and the sequence goes on; the outcome shown to
// the user comes from the poll.
void TFormProfileEdit::SendWpsRequest(WPS_MODE mode)
{
    DumpWPSMode(&mode);
    if (QnCall(QNWLAPI.QNWL_SetWPSMode, mode) == 0)
        DebugLog(3, "[QnUI] Set Wps Mode to driver Failed.\n");
    DumpWPSProfile(&m_profileWps);
    if (QnCall(QNWLAPI.QNWL_SetWPSProfile, m_profileWps) == 0)
        DebugLog(3, "[QnUI] Set WPS Profile to driver Failed.\n");
    if (QnCall(QNWLAPI.QNWL_SetWPSAssociateIE, m_bAssociateIE) == 0)
        DebugLog(3, "[QnUI] Set Asso. IE Failed.\n");
    if (QnCall(QNWLAPI.QNWL_SetWPSProbeReqIE, m_bProbeReqIE) == 0)
        DebugLog(3, "[QnUI] Set Probe Req. IE Failed.\n");
    StartWpsRoutine();
}

void TFormProfileEdit::OnPbcConnect()
{
    DebugLog(3, "[QnUI] --> TFrameProfileEditWPSConnect::OnPbcConnect\n");
    BtnProfileBack->Enabled = false;
    if (IMainWindow *main = MainWindow())
        main->StopRetryTimer();
    // This has to be set before the branch below, because ExtRegConfigSta reads it to choose
    // between PIN and push button.
    m_nWPSMode = kPbcMode;
    // Configuring another station uses the existing link, so this path leaves before anything is
    // disconnected.
    if (m_nConfigMode != 0 && m_bConfigSTA) {
        ExtRegConfigSta(FrameProfileEditWPSConnect);
        return;
    }
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, TRUE);
    WpsSwitchOffWiFiDirect();
    // WriteBackWpsProfiletoRegistry below stores m_nConfigMode, so the enrollee role is set before
    // it runs.
    m_nConfigMode = 0;
    // The timers stop before the link goes down. Otherwise a tick of TimerWPSNDISMediaDisconnected
    // could find no connection and start a PIN run through OnPinConnect.
    StopWpsTimers();
    WpsDisconnect();
    DebugLog(3, "[QnUI] call DelayTime(600)\n");
    DelayMs(600);
    QnCall(QNWLAPI.QNWL_SetPreferWPSAPPhyType, static_cast<LONG>(m_nPreferWPSAPPhyType));
    // Emptying the credentials before the write keeps those of an earlier run out of the stored
    // record.
    m_profileWps = WPS_PROFILE{};
    WriteBackWpsProfiletoRegistry();
    SetWpsStatusText("Start PBC connection");
    // SSID, BSSID and channel stay zero: a push-button request names no AP.
    WPS_MODE mode{};
    mode.WpsMode = WPS_MODE_PBC;
    mode.ConfigMode = WPS_CONFIG_ENROLLEE;
    SendWpsRequest(mode);
}

// One step of the automatic PIN walk. It moves to the next usable row and sets m_nCurSelItem and
// m_pWPSApList to it. At the end of the list it asks for a scan and returns false, and
// OnWpsRescanCompleted resumes the walk. With three rows and item 2 current, the index becomes 3,
// the loop does not run, and the walk goes back to -1 and rescans.
bool TFormProfileEdit::PickNextPinAp()
{
    ++m_nCurSelItem;
    DebugLog(3, "[QnUI] Try next AP\n");
    // m_bRescan marks a walk under way. The two-minute timer is armed on the first step and not
    // again for later APs or rescans, so the limit covers the walk as a whole.
    if (!m_bRescan) {
        TimerWPSTwoMin->Interval = 120000;
        TimerWPSTwoMin->Enabled = true;
        m_bRescan = 1;
    }
    // Switching the timer off and on restarts its interval, so each AP gets a full 5 seconds to
    // link before the tick moves the walk on.
    TimerWPSNDISMediaDisconnected->Enabled = false;
    TimerWPSNDISMediaDisconnected->Interval = 5000;
    TimerWPSNDISMediaDisconnected->Enabled = true;
    TComboBox *list = FrameProfileEditWPS->cboxSSID;
    // ApplyNextAp checks m_nCurSelItem against this count to decide whether the walk may go on.
    m_nWPSApCount = list->Items->Count;
    for (; m_nCurSelItem >= 0 && m_nCurSelItem < m_nWPSApCount; ++m_nCurSelItem) {
        int row = -1;
        ComboGetItemData(list, m_nCurSelItem, &row);
        if (row < 0 || row >= static_cast<int>(m_WPSApTable.size()))
            continue;
        m_pWPSApList = &m_WPSApTable[static_cast<size_t>(row)];
        if (strcasecmp(m_pWPSApList->strDevPasswordId.c_str(), "ID : 0x0004") == 0) {
            DebugLog(3, "[QnUI] ID: 0x0004 found, skip PBC mode\n");
            continue;
        }
        return true;
    }
    DebugLog(3, "[QnUI] No available PIN AP!\n");
    // Item -1 with m_bRescan still set is the state OnWpsRescanCompleted looks for. The link check
    // is switched off as well, since its tick would call OnPinConnect before the new scan list is
    // in.
    m_nCurSelItem = -1;
    TimerWPSNDISMediaDisconnected->Enabled = false;
    SetWpsStatusText(UIStr(STR_RESCANNING));
    if (FormProfile)
        FormProfile->BtnProfileWPS->Enabled = false;
    DebugLog(3, "[QnUI] call OnWpsRescan()\n");
    QnCall(QNWLAPI.QNWL_SiteSurveyScan, &TFormSiteSurvey::FuncScanFinished);
    return false;
}

// Asks the user what a registrar run needs to know about the chosen AP; false means the run must
// not start. The parsed record stays in m_ieInfo, because TimerWPSConnectStatusTimer later starts
// the external registrar with its UUID.
bool TFormProfileEdit::RegistrarChecks(const std::vector<BYTE> &entry)
{
    std::memset(&m_ieInfo, 0, sizeof m_ieInfo);
    // Without an entry the record stays zeroed, so the UUID test below ends the start with its
    // message.
    if (!entry.empty())
        m_ieInfo = Parse(entry.data());
    const bool openAp = m_ieInfo.authMask == 0 && m_ieInfo.cipherMask == 0;
    const bool openCredential = OpenCredential(m_profileWps);
    if (FieldText(m_ieInfo.Uuid).empty()) {
        ShowMessageBox("AP's uuid is empty, please press rescan button to scan again!", 0);
        return false;
    }
    FrameProfileEditWPSPin->rBtnConfigSTA->Enabled = false;
    QnCall(QNWLAPI.QNWL_StopExtregWPS);
    // Clearing the flag lets TimerWPSConnectStatusTimer start the external registrar again once
    // the link stands.
    m_bIsExtregRunning = 0;
    const auto ask = [](TUIStrId text) { return ShowMessageBox(UIStr(text), kOkCancel) == mrOk; };
    if (FieldText(m_ieInfo.WpsState) == "Configured") {
        WPS_VENDOR_EXTENSION extension{};
        QnCall(QNWLAPI.QNWL_GetVenExtAttribute, &extension);
        // Any one of these rules out reconfiguring: a version below 2 here, no version 2 in the
        // AP's extension, or a locked setup. The user is told so, and an open AP needs a further
        // OK.
        if (m_dwWPSVersion < WPS_VERSION_2 || extension.bVersion2 == 0 || FieldText(m_ieInfo.SetupLock) == "TRUE") {
            ShowMessageBox(UIStr(STR_WPS_AP_CONFIGURED), 0);
            if (openAp && !ask(STR_WPS_MSGBOX_CONFIGAP_OPEN_CONNECT))
                return false;
        } else if (!ask(STR_WPS_MSGBOX_CONFIGAP_RECONFIGURE)) {
            // Declining to reconfigure does not end the start. The run goes on with the AP's
            // present settings, and if the AP is open the user must agree to that too.
            if (openAp && !ask(STR_WPS_MSGBOX_CONFIGAP_OPEN_CONNECT))
                return false;
            QnCall(QNWLAPI.QNWL_ReConfigureAP, FALSE);
        } else {
            // Credential 0 is what the AP would be set up with, so an open one needs a separate
            // OK.
            if (openCredential && !ask(STR_WPS_MSGBOX_CONFIGAP_PROF_OPEN))
                return false;
            QnCall(QNWLAPI.QNWL_ReConfigureAP, TRUE);
        }
    } else if (openCredential && !ask(STR_WPS_MSGBOX_CONFIGAP_UNCONFIGURED_PROF_OPEN)) {
        return false;
    }
    return true;
}

// Starts a PIN run as enrollee or registrar, or the configuration of another station. During an
// automatic walk ApplyNextAp, the link check timer and OnWpsRescanCompleted call it again, and
// each such call moves on to the next AP.
void TFormProfileEdit::OnPinConnect()
{
    DebugLog(3, "[QnUI] --> TFrameProfileEditWPSConnect::OnPinConnect\n");
    BtnProfileBack->Enabled = false;
    if (IMainWindow *main = MainWindow())
        main->StopRetryTimer();
    m_nWPSMode = kPinMode;

    if (m_nConfigMode != 0 && m_bConfigSTA) {
        DebugLog(3, "[QnUI] Config STA!\n");
        m_bUseEnrolleeList = QnCall(QNWLAPI.QNWL_UseEnrolleeList, FALSE) != 0 && m_dwWPSVersion == WPS_VERSION_2 &&
                             QNWLAPI.bEnrolleeInfoDialog != 0;
        if (m_bUseEnrolleeList)
            QnCall(QNWLAPI.QNWL_UseEnrolleeList, TRUE);
        // The run and its status poll start before the dialog opens. If the run ends while the
        // dialog is up, OnWpsSuccess or OnExtRegWpsMessage closes it with mrCancel, and the mrOk
        // test below then leaves.
        ExtRegConfigSta(FrameProfileEditWPSConnect);
        if (!m_bUseEnrolleeList || !FormSelEnrollee)
            return;
        // Cleared before the dialog opens, so that a station picked in an earlier run is not sent
        // again.
        m_bEnrolleeSelected = 0;
        std::memset(m_EnrolleeMac, 0, sizeof m_EnrolleeMac);
        if (FormSelEnrollee->ShowModal() != mrOk)
            return;
        if (m_bEnrolleeSelected) {
            const BYTE *m = m_EnrolleeMac;
            DebugLog(3, "[QnUI] Call QNWL_SetSelEnrolleeMAC(), Enrollee MAC = %02X:%02X:%02X:%02X:%02X:%02X\n", m[0],
                     m[1], m[2], m[3], m[4], m[5]);
            QnCall(QNWLAPI.QNWL_SetSelEnrolleeMAC, m_EnrolleeMac);
        } else {
            SetWpsProgress(0);
            SetWpsStatusText("External registrar configure enrollee failed");
            TimerWPSStatus->Enabled = false;
        }
        return;
    }

    const bool automatic = m_bAutoSelect && !(m_nConfigMode == 1 && m_bConfigSTA);
    // False means that the list is used up and a scan has been requested; the walk continues from
    // OnWpsRescanCompleted.
    if (automatic && !PickNextPinAp())
        return;
    std::vector<BYTE> entry;
    WpsEntry(m_nCurSelItem, entry);

    // The questions come before the disconnect, so a user who cancels keeps the present link.
    if (m_nConfigMode != 0 && !RegistrarChecks(entry))
        return;

    QnCall(QNWLAPI.QNWL_WriteWPSFlag, TRUE);
    WpsSwitchOffWiFiDirect();
    WpsDisconnect();
    DebugLog(3, "[QnUI] call DelayTime(600)\n");
    DelayMs(600);
    QnCall(QNWLAPI.QNWL_SetPreferWPSAPPhyType, static_cast<LONG>(m_nPreferWPSAPPhyType));
    if (m_nCurSelItem == -1 || !m_pWPSApList) {
        ShowMessageBox(UIStr(STR_NO_WPS_AP), 0);
        return;
    }
    // An enrollee run starts with no credentials. A registrar run keeps m_profileWps, since those
    // are the credentials it sends.
    if (m_nConfigMode == 0) {
        m_profileWps = WPS_PROFILE{};
        WriteBackWpsProfiletoRegistry();
    }
    WPS_MODE mode{};
    mode.WpsMode = WPS_MODE_PIN;
    const std::string &ssid = m_pWPSApList->m_strSSID;
    // The SSID is cut to the field's size and copied without a terminator; SsidLength says how
    // much of it counts.
    mode.SsidLength = static_cast<ULONG>(std::min<size_t>(ssid.size(), sizeof mode.WpsSSID));
    std::memcpy(mode.WpsSSID, ssid.data(), mode.SsidLength);
    std::memcpy(mode.Bssid, m_pWPSApList->bssid, 6);
    mode.Channel = static_cast<UCHAR>(std::atoi(m_pWPSApList->strChannel.c_str()));
    qn::WpsPin::PutRequest(mode.PIN, m_strPinCode);
    mode.ConfigMode = m_nConfigMode == 0 ? WPS_CONFIG_ENROLLEE : WPS_CONFIG_REGISTRAR;
    // A walk that moves on leaves the last AP's progress behind.
    SetWpsProgress(kStartPercent);
    SetWpsStatusText("Start PIN connection - " + ssid);
    // An open network has no key, so a key length left from other settings is dropped before the
    // request goes out.
    if (m_nConfigMode != 0 && OpenCredential(m_profileWps))
        m_profileWps.Profile[0].KeyLength = 0;
    QnCall(QNWLAPI.QNWL_SetWPSAutoSelect, automatic ? TRUE : FALSE);
    SendWpsRequest(mode);
}

// Starts the external registrar for another station. The link stays up, and the driver gets a new
// mode but no credentials.
void TFormProfileEdit::ExtRegConfigSta(TFrameProfileEditWPSConnect *page)
{
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, TRUE);
    WPS_MODE mode{};
    if (m_nWPSMode == kPinMode) {
        mode.WpsMode = WPS_MODE_PIN;
        qn::WpsPin::PutRequest(mode.PIN, m_strPinCode);
    } else {
        mode.WpsMode = WPS_MODE_PBC;
    }
    mode.ConfigMode = WPS_CONFIG_EXTERNAL_REGISTRAR;
    DumpWPSMode(&mode);
    if (QnCall(QNWLAPI.QNWL_SetWPSMode, mode) == 0)
        DebugLog(1, "[QnUI] Set Wps Mode to driver Failed\n");
    page->BtnPIN->Enabled = false;
    page->BtnPBC->Enabled = false;
    // The channel of the AP the station is linked with; when it left the
    // list the channel of the last run stays.
    if (m_pWPSBssidList.size() >= sizeof(ULONG)) {
        const qn::BssidListView view(m_pWPSBssidList.data(), m_pWPSBssidList.size());
        for (ULONG i = 0; i < view.Count(); ++i) {
            const NDIS_WLAN_BSSID_EX fixed = view.Fixed(i);
            if (m_pWPSApList && std::memcmp(fixed.MacAddress, m_pWPSApList->bssid, 6) == 0) {
                m_nWPSAPChannel = QnCall(QNWLAPI.QNWL_FrequencyToChannel, fixed.Configuration.DSConfig);
                break;
            }
        }
    }
    // The role and the channel found above are both part of the stored record, so they are set
    // before the write. With role 2, SaveWpsCredentialsAsProfiles closes the editor and stores no
    // profile.
    m_nConfigMode = 2;
    WriteBackWpsProfiletoRegistry();
    // Both the member and the timer need the value: TimerWPSStatusTimer puts Interval back to
    // m_nWpsStatusInterval whenever the two differ.
    m_nWpsStatusInterval = 500;
    TimerWPSStatus->Interval = 500;
    TimerWPSStatus->Enabled = true;
}

// ---------------------------------------------------------------------------
// Start, stop, progress

BOOL TFormProfileEdit::StartWpsRoutine()
{
    if (IMainWindow *main = MainWindow())
        main->SetRotateProfile(1);
    SetWpsProgress(kStartPercent);
    m_nWpsStatusInterval = 200;
    TimerWPSStatus->Interval = 200;
    TimerWPSStatus->Enabled = true;
    return TRUE;
}

// Ends the display and polling of a run, not the driver's side of it, which OnWpsDisconnect ends.
// TimerWPSTwoMin keeps running, so an automatic walk stays within its limit from one AP to the
// next.
BOOL TFormProfileEdit::StopWpsRoutine(BOOL bHideBar)
{
    m_nSecCount = 0;
    m_bHwPbcPressed = 0;
    if (bHideBar)
        FrameProfileEditWPSConnect->ImgWPSStatus->Visible = false;
    SetWpsProgress(0);
    StopWpsTimers();
    return TRUE;
}

BOOL TFormProfileEdit::StopWpsTimers()
{
    TimerWPSStatus->Enabled = false;
    TimerWPSNDISMediaDisconnected->Enabled = false;
    return TRUE;
}

// Zero means idle: the bar is hidden and the buttons come back. Any other value, 100 included,
// disables the three buttons, so a caller that ends a run at 100 has to enable them itself.
void TFormProfileEdit::SetWpsProgress(int percent)
{
    TFrameProfileEditWPSConnect &page = *FrameProfileEditWPSConnect;
    // A negative value means not measured yet. The full width must be taken before the first
    // resize, because later widths are already scaled: with 300, 5 percent gives 300 * 5 / 100 =
    // 15.
    if (m_nWpsBarWidth < 0)
        m_nWpsBarWidth = page.ImgWPSStatus->Width;
    page.ImgWPSStatus->Width = std::max(0, m_nWpsBarWidth * std::clamp(percent, 0, 100) / 100);
    const std::string text = std::to_string(percent) + " %";
    page.ImgWPSStatus->Hint = text;
    page.ImgWPSStatusBG->Hint = text;
    page.lblPersent->Caption = text;
    page.BtnPBC->Enabled = false;
    page.BtnPIN->Enabled = false;
    page.BtnFinish->Enabled = false;
    page.BtnFinish->BringToFront();
    if (percent == 0) {
        page.ImgWPSStatus->Visible = false;
        page.BtnPBC->Enabled = true;
        page.BtnPIN->Enabled = true;
        // In an automatic PIN walk the progress also drops to 0 between two APs, so Finish stays
        // disabled there.
        page.BtnFinish->Enabled = !(m_bAutoSelect && m_nWPSMode == kPinMode);
        if (FrameProfileEditWPS->rBtnPIN->Checked)
            page.BtnFinish->BringToFront();
        else if (FrameProfileEditWPS->rBtnPBC->Checked)
            page.BtnPBC->BringToFront();
        else
            page.BtnFinish->BringToFront();
    } else {
        page.ImgWPSStatus->Visible = true;
    }
}

void TFormProfileEdit::SetWpsStatusText(const std::string &text)
{
    FrameProfileEditWPSConnect->editWPSStatus->Text = text;
}
