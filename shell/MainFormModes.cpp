// The main window's operation-mode switches, the relaunch through
// QnUIReLaunch, and the switch between the Windows wireless configuration
// service and the maker's own configuration.
#include "shell/MainForm.h"

#include "advanced/AdvancedForm.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/ExtendedAPForm.h"
#include "direct/ExtendedAPIdPwdForm.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/WiFiDirectForm.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Services.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Time.h"
#include "shell/StoreProblems.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <string>

namespace {

// Switches the adapter between operation modes and between Windows' configuration service and the
// program's own. A mode switch first checks that the settings can be saved, then ends what the old
// mode had running, writes the new mode, checks the store again and starts QnUIReLaunch, because
// the mode takes effect through a restart. The driver's current mode is read before the new one is
// written, so that it can be put back. The configuration switches need no restart: they start or
// stop the WZCSVC service and then set the buttons by asking who owns the adapter.
constexpr const char *kZeroConfigService = "WZCSVC";
constexpr const char *kWlanService = "Wlansvc";
// The adapter's instance ID is appended to this path, hence the separator at the end.
constexpr const char *kZeroConfigInterfaces = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\";
constexpr const char *kControlFlags = "ControlFlags";
// Set in ControlFlags while Windows manages the interface.
constexpr DWORD kWindowsManaged = 0x8000;
// How long a stop that is still pending may take before the start is tried anyway.
constexpr DWORD kStopSettleMs = 5000;

// The executable's file name: its path behind the last separator.
std::string OwnFileName()
{
    const std::string path = QnExePath();
    const size_t slash = path.find_last_of("/\\");
    // A path without a separator is already a bare name and is returned whole. From C:\App\Ui.exe
    // the last separator is at index 6, so the text from index 7 on, Ui.exe, is returned.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One argument in quotes that the command-line rules read back whole: a quote
// inside, and backslashes before a quote or before the closing one, are escaped.
std::string Quoted(const std::string &text)
{
    std::string out = "\"";
    // Backslashes are held back and counted, because how they are written depends on the character
    // that follows the run.
    size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // A run of n backslashes before a quote becomes 2n + 1: the pairs read back as n
            // backslashes and the odd one escapes the quote. One backslash and a quote thus become
            // three backslashes and a quote.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            // Before an ordinary character backslashes have no special meaning and are written as
            // they came.
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // A run at the end stands before the closing quote, so it is doubled. Without this, text that
    // ends in one backslash would escape the closing quote and swallow the next argument.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// A file name as a plain word; quoted only when a blank or a quote would split it.
std::string Word(const std::string &name)
{
    // An empty name is quoted as well: a bare empty word would vanish from the command line and
    // move the later arguments up by one.
    return name.find_first_of(" \t\"") == std::string::npos && !name.empty() ? name : Quoted(name);
}

std::string MainTitle()
{
    return UIStr(STR_QUENOR_CONFIG_TITLE);
}

void LogServiceConfigChange(BOOL ok)
{
    DebugLog(3, ok ? "[QnUI] ChangeServiceConfig SUCCESS\n" : "[QnUI] ChangeServiceConfig");
}

void SetEnabledWhenDiffers(TControl *control, bool enabled)
{
    // A null control is skipped, so a caller can pass the button of a window that does not exist.
    if (control && control->Enabled != enabled)
        control->Enabled = enabled;
}

// A switch restarts the program, which reads the new mode from the settings
// store: while changes cannot be saved there, it would come back in the old
// mode. The store is tried first, so that a switch is refused before it
// changes anything (the link, Wi-Fi Direct, the windows). Says so; false then.
bool ModeCanBeKept()
{
    // Saving comes before the question, so that the reason read next takes this attempt into
    // account. An empty reason means that nothing stands in the way.
    QnRegSaveNow();
    const std::string why = StoreNotSavedReason();
    if (why.empty())
        return true;
    DebugLog(1, "[QnUI] Operation mode not switched: the settings cannot be saved (%s)\n", why.c_str());
    ShowMessageBox("The operation mode is not switched: the program restarts to switch it and reads the new mode "
                   "from its settings, but changes to the settings cannot be saved (" +
                       why + ").",
                   0);
    return false;
}

// After the new mode was written: when the store could not keep it, the mode
// the driver ran in before is set again and the user told; false then.
bool ModeWasKept(int previous)
{
    if (StoreNotSavedReason().empty())
        return true;
    // The caller must have read the previous mode before it wrote the new one; read afterwards, it
    // would name the new mode and nothing would be put back.
    QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, static_cast<ULONG>(previous));
    return ModeCanBeKept();
}

// Stops Wi-Fi Direct before the operation mode changes.
void LeaveWiFiDirect()
{
    if (FormWiFiDirect)
        FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, FALSE);
}

} // namespace

BOOL IsWlanSvcRunning()
{
    // Asks only for the rights to look a service up and read its status, so it needs less than the
    // full access the Zero Config methods below request.
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager)
        return FALSE;
    BOOL running = FALSE;
    if (SC_HANDLE service = OpenServiceA(manager, kWlanService, SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS status{};
        // Only the running state counts. A service that is still starting, cannot be opened or
        // does not answer gives FALSE.
        running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return running;
}

// ---- Relaunch ----

void TFormMain::StartRelaunchTool(const std::string &program)
{
    const std::string own = OwnFileName();
    // The tool gets three arguments: this program's file name, the main window's title and the
    // program to start. An empty program means this one again, so Ui.exe with the title My Title
    // gives QnUIReLaunch.exe Ui.exe "My Title" Ui.exe.
    const std::string command =
        "QnUIReLaunch.exe " + Word(own) + " " + Quoted(MainTitle()) + " " + Word(program.empty() ? own : program);
    DebugLog(3, "[QnUI] WinExec: %s\n", command.c_str());
    const UINT r = WinExec(command.c_str(), SW_MINIMIZE);
    // WinExec reports success with a value above 31; lower values are error codes.
    if (r <= 31)
        DebugLog(1, "[QnUI] WinExec() return %u\n", r);
}

void TFormMain::RelaunchSelf()
{
    // Passes only the file name and the title, where StartRelaunchTool adds the program to start
    // as a third argument.
    const std::string command = "\"QnUIReLaunch.exe\" " + Word(OwnFileName()) + " " + Quoted(MainTitle());
    DebugLog(3, "[QnUI] WinExec: %s\n", command.c_str());
    const UINT r = WinExec(command.c_str(), SW_MINIMIZE);
    if (r <= 31)
        DebugLog(1, "[QnUI] WinExec() return %u\n", r);
}

// ---- Operation modes ----

void TFormMain::OnTraySwitchApMode(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMain::OnTraySwitchApMode\n");
    // The switch is refused while more than one user is logged on or the radio is off, before the
    // store is tried or the link is touched.
    if (QnCall(QNWLAPI.QNWL_DetectMoreThanOneUser)) {
        ShowMessageBox(UIStr(STR_UI_LOCKED), 0);
        return;
    }
    if (!qn::RadioUsable()) {
        ShowMessageBox(UIStr(STR_INVAILDRADIOOFF), 0);
        return;
    }
    if (!ModeCanBeKept())
        return;
    BOOL wifiDirect = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    if (wifiDirect)
        LeaveWiFiDirect();
    // Connection sharing stays as it is: the soft-AP tool takes it over.
    QnCall(QNWLAPI.QNWL_DisableDhcpServer);

    // From Vista on the switch needs the WLAN AutoConfig service running. Before Vista the
    // program's own authentication is stopped and the adapter released instead.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        if (!IsWlanSvcRunning()) {
            ShowMessageBox(UIStr(STR_TURNON_AUTOCONFIG), 0);
            return;
        }
        if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
            DelayMs(500);
            QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
        }
        QnCall(QNWLAPI.QNWL_WlanDeleteAllWindowsProfiles);
    } else {
        QnCall(QNWLAPI.QNWL_StopAuth);
        QnCall(QNWLAPI.QNWL_Release);
        // TRUE also sets the service to demand start, so that Windows does not bring it up by
        // itself at the next boot.
        StopZeroConfigService(TRUE);
    }

    // The station settings are backed up while the old mode is still the one written.
    QnCall(QNWLAPI.QNWL_BackupStationSetting);
    const int previous = QnCall(QNWLAPI.QNWL_QueryOPMode);
    DebugLog(3, "[QnUI] OnTraySwitchApMode: call QNWL_SetAndWriteOPMode(%d)\n", static_cast<int>(OP_MODE_AP));
    QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, OP_MODE_AP);
    if (!ModeWasKept(previous))
        return;
    // The group the user started ends with the mode the user left.
    extap::AutonomousGroupEnded();
    // The stored name has no extension, so it is added here. The tool is started before
    // OnTrayExit, since this program has to launch it while it still runs.
    StartRelaunchTool(std::string(qn::FieldText(QNWLAPI.szSoftAP_UIName)) + ".exe");
    OnTrayExit(Sender);
}

void TFormMain::OnTraySwitchAPClientMode(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMain::OnTraySwitchAPClientMode\n");
    if (!ModeCanBeKept())
        return;
    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    // Only a switch from one of the two station modes checks the access point's settings and takes
    // the old link down. From another mode the method goes straight to writing the new mode.
    if (mode == static_cast<int>(OP_MODE_STATION) || mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        SOFTAP_CONFIG config{};
        QnCall(QNWLAPI.QNWL_ReadExtAPConfig, &config);
        // A missing name or a missing key is enough to ask the user, since the access point needs
        // both.
        if (config.SsidLength == 0 || config.KeyLength == 0) {
            DebugLog(3, "[QnUI] No data saved for ExtAP! Show SSID/PWD dialog");
            // Without the dialog there is nothing to run the access point with.
            if (!FormExtendedAPIdPwd) {
                DebugLog(3, "[QnUI] Cancel ExtAP SSID/PWD dialog!\n");
                return;
            }
            FormExtendedAPIdPwd->SetExtAPConfig(config);
            // ShowModal raises an exception on a form that is already visible, so visibility is
            // tested first.
            if (!FormExtendedAPIdPwd->Visible && FormExtendedAPIdPwd->ShowModal() == mrCancel) {
                DebugLog(3, "[QnUI] Cancel ExtAP SSID/PWD dialog!\n");
                return;
            }
            // The store may have failed while the dialog was open, saving
            // what it took: still nothing has changed.
            if (!ModeCanBeKept())
                return;
        }

        WLAN_STATUS status{};
        QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
        BOOL wifiDirect = 0;
        QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
        // An ad hoc link or active Wi-Fi Direct is disconnected before the mode changes; an
        // ordinary infrastructure link is left alone at this point.
        if (status.networkType == static_cast<ULONG>(Ndis802_11IBSS) || wifiDirect) {
            DebugLog(3, "[QnUI] wLanStatus.networkType is Ndis802_11IBSS, call QNWL_WlanDisconnect()\n");
            QnCall(QNWLAPI.QNWL_WlanDisconnect);
            if (wifiDirect || QNWLAPI.bWiFiDirectSigmaTest)
                LeaveWiFiDirect();
        }
        QnCall(QNWLAPI.QNWL_DisableDhcpServer);
        // Sharing is turned off here, unlike in the switch to the soft-AP tool, which takes it
        // over.
        QnCall(QNWLAPI.QNWL_DisableICS);
        if (mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
            if (FormWiFiDirect)
                FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, TRUE, FALSE, TRUE);
            QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
        }
        DebugLog(3, "[QnUI] Switch to APClient mode, set m_bHideAPButton as FALSE\n");
        // ShoworHideSTAButton hides the access point button while this flag is set, so it is
        // cleared for the mode that uses the button.
        m_bHideAPButton = 0;
    }

    DebugLog(3, "[QnUI] OnTraySwitchAPClientMode::call QNWL_SetAndWriteOPMode(%d)\n",
             static_cast<int>(OP_MODE_APCLIENT));
    QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, OP_MODE_APCLIENT);
    if (!ModeWasKept(mode))
        return;
    // The group the user started ends with the mode the user left.
    extap::AutonomousGroupEnded();
    // The empty name makes the tool start this same program again, which then comes up in the new
    // mode.
    StartRelaunchTool({});
    OnTrayLaunch(Sender);
    DeleteTrayIcon();
}

void TFormMain::OnTraySwitchSTAMode(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMain::OnTraySwitchSTAMode\n");
    if (!ModeCanBeKept())
        return;
    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    QnCall(QNWLAPI.QNWL_DisableDhcpServer);
    QnCall(QNWLAPI.QNWL_DisableICS);
    // What has to be stopped depends on the mode being left: the group owner after station with
    // Wi-Fi Direct, the hosted network after AP client. After other modes neither call is made.
    if (mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        DebugLog(4, "[QnUI] OnTraySwitchSTAMode:: call QNWL_StopWifiDirectGO()\n");
        QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
    } else if (mode == static_cast<int>(OP_MODE_APCLIENT)) {
        DebugLog(4, "[QnUI] OnTraySwitchSTAMode:: call QNWL_HostedNetworkStopUsing()\n");
        QnCall(QNWLAPI.QNWL_HostedNetworkStopUsing);
    }

    BOOL wifiDirect = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    if (wifiDirect && mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
        LeaveWiFiDirect();
    else
        DebugLog(3, "[QnUI] OnTraySwitchSTAMode:: bWiFiDirect = %d, ulOpMode = %d\n", wifiDirect, mode);

    // From QNWL_WINOS_HOSTED on, the station mode is the one combined with Wi-Fi Direct; older
    // systems get the plain one. ShoworHideSTAButton uses the same limit to decide whether the
    // access point button can appear at all.
    const ULONG station = QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED ? OP_MODE_STA_WIFI_DIRECT : OP_MODE_STATION;
    DebugLog(3, "[QnUI] OnTraySwitchSTAMode:: call QNWL_SetAndWriteOPMode(%d)\n", static_cast<int>(station));
    QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, station);
    if (!ModeWasKept(mode))
        return;
    // The group the user started ends with the mode the user left.
    extap::AutonomousGroupEnded();
    StartRelaunchTool({});

    // The flag keeps a later ShoworHideSTAButton from showing the button again. The window is
    // closed as well, because it must not stay open without its button.
    m_bHideAPButton = 1;
    BtnExtendedAP->Visible = false;
    if (FormExtendedAP)
        FormExtendedAP->Close();
    OnTrayLaunch(Sender);
    DeleteTrayIcon();
}

void TFormMain::OnTraySwitchWiFiDirectConcurrentMode(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMain::OnTraySwitchWiFiDirectConcurrentMode\n");
    if (!ModeCanBeKept())
        return;
    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    QnCall(QNWLAPI.QNWL_DisableDhcpServer);
    QnCall(QNWLAPI.QNWL_DisableICS);
    if (mode == static_cast<int>(OP_MODE_APCLIENT)) {
        DebugLog(3, "[QnUI] OnTraySwitchWiFiDirectConcurrentMode:: call QNWL_HostedNetworkStopUsing()\n");
        QnCall(QNWLAPI.QNWL_HostedNetworkStopUsing);
    }

    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
    BOOL wifiDirect = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    if (status.networkType == static_cast<ULONG>(Ndis802_11IBSS) || wifiDirect) {
        DebugLog(1, "[QnUI] wLanStatus.networkType is Ndis802_11IBSS, call QNWL_WlanDisconnect()\n");
        QnCall(QNWLAPI.QNWL_WlanDisconnect);
        if (wifiDirect || QNWLAPI.bWiFiDirectSigmaTest) {
            if (FormWiFiDirect)
                LeaveWiFiDirect();
            else
                DebugLog(1, "[QnUI] OnTraySwitchWiFiDirectConcurrentMode:: FormWiFiDirect = NULL\n");
        }
    }

    // Holds the mode written last, so that the log line below names the right one whether or not
    // the group owner started.
    ULONG last = OP_MODE_STA_WIFI_DIRECT;
    BOOL result = QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, last);
    m_bHideAPButton = 1;
    const int go = QnCall(QNWLAPI.QNWL_StartWifiDirectGO);
    // When the group owner does not start, the plain station mode replaces the mode just written
    // and the user is told. The method still goes on to the restart, which then comes up in
    // station mode.
    if (go != QNWL_ERROR_SUCCESS) {
        DebugLog(1, "[QnUI] OnTraySwitchWiFiDirectConcurrentMode:: QNWL_StartWifiDirectGO() return %d\n", go);
        last = OP_MODE_STATION;
        result = QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, last);
        ShowMessageBox("Start Wi-Fi Direct concurrent GO Fail", 0);
    }
    DebugLog(3, "[QnUI] OnTraySwitchWiFiDirectConcurrentMode:: call QNWL_SetAndWriteOPMode(%d) = %d\n",
             static_cast<int>(last), result);
    // The group owner belongs to the new mode: it does not stay when that mode is not kept.
    if (go == QNWL_ERROR_SUCCESS && !StoreNotSavedReason().empty())
        QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
    if (!ModeWasKept(mode))
        return;
    // The group the user started ends with the mode the user left.
    extap::AutonomousGroupEnded();
    RelaunchSelf();
    OnTrayLaunch(Sender);
    DeleteTrayIcon();
}

// Runs the same handlers as the tray menu, so their refusals and message boxes apply here too.
// Codes other than the two are only logged.
void TFormMain::ActionForSigma(int eventCode)
{
    switch (eventCode) {
    case WIFIDIRECTEVENT_SWITCH_OPMODE_CONCURRENT:
        DebugLog(3, "[QnUI] >>ActionForSigma(WIFIDIRECTEVENT_SWITCH_OPMODE_CONCURRENT)\n");
        OnTraySwitchWiFiDirectConcurrentMode(this);
        break;
    case WIFIDIRECTEVENT_SWITCH_OPMODE_STA:
        DebugLog(3, "[QnUI] >>ActionForSigma(WIFIDIRECTEVENT_SWITCH_OPMODE_STA)<<\n");
        OnTraySwitchSTAMode(this);
        break;
    default: DebugLog(1, "[QnUI] >>Unknown status <<\n"); break;
    }
}

// ---- Configuration owner ----

void TFormMain::OnTraySwitchZeroConfig(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMain::OnTraySwitchZeroConfig\n");
    // Authentication and Wi-Fi Direct end and the setting windows close first, so that the program
    // no longer works on the adapter when Windows takes it over.
    QnCall(QNWLAPI.QNWL_StopAuth);
    if (FormWiFiDirect)
        FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
    if (FormProfileEdit)
        FormProfileEdit->SysBtnCloseClick(Sender);
    if (FormProfile)
        FormProfile->SysBtnCloseClick(Sender);
    if (FormAdvanced)
        FormAdvanced->SysBtnCloseClick(Sender);

    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA) {
        const char networkType[] = "1";
        int r = QnCall(QNWLAPI.QNWL_WriteRegValue, "NetworkType", static_cast<ULONG>(REG_SZ),
                       static_cast<const void *>(networkType), 1u);
        DebugLog(3, "[QnUI] Write %s registry value as %s, return %d\n", "NetworkType", networkType, r);

        // The value 1 is Ndis802_11Infrastructure, so the adapter is not handed to Windows in ad
        // hoc mode.
        const ULONG infrastructure = 1;
        r = QnCall(QNWLAPI.QNWL_OIDSetInfo, QT_OID_802_11_INFRASTRUCTURE_MODE,
                   static_cast<const void *>(&infrastructure), static_cast<ULONG>(sizeof infrastructure));
        DebugLog(3, "[QnUI] QT_OID_802_11_INFRASTRUCTURE_MODE return %d\n", r);

        ADVANCE_CONFIG_DATA config{};
        // The 802.11n settings are sent only to an adapter without 802.11ac support, and only if
        // the stored configuration could be read; otherwise the structure would carry zeros to the
        // driver.
        if (QnCall(QNWLAPI.QNWL_Is80211ACSupport) == 0 && QnCall(QNWLAPI.QNWL_ReadConfigData, &config) == 1) {
            const DWORD t = config.TransmitSetting;
            OID_SET_HT_PHYMODE_DATA ht{};
            ht.PhyMode = QnGetBits(t, TRANSMIT_PhyMode);
            ht.TransmitNo = static_cast<UCHAR>(QnGetBits(t, TRANSMIT_TRANSNO));
            ht.HtMode = static_cast<UCHAR>(QnGetBits(t, TRANSMIT_HTMODE));
            ht.ExtOffset = static_cast<UCHAR>(QnGetBits(t, TRANSMIT_EXTCHA));
            ht.MCS = static_cast<UCHAR>(QnGetBits(t, TRANSMIT_MCS));
            // The one field with a fixed value; the others are unpacked from the bits of
            // TransmitSetting.
            ht.BW = 1;
            ht.STBC = static_cast<UCHAR>(QnGetBits(t, TRANSMIT_STBC));
            ht.SHORTGI = static_cast<UCHAR>(QnGetBits(t, TRANSMIT_ShortGI));
            r = QnCall(QNWLAPI.QNWL_OIDSetInfo, OID_SET_HT_PHYMODE, static_cast<const void *>(&ht),
                       static_cast<ULONG>(sizeof ht));
            DebugLog(3, "[QnUI] OID_SET_HT_PHYMODE return %d\n", r);
        }
    }

    if (QnCall(QNWLAPI.QNWL_IsWpaCapable))
        QnCall(QNWLAPI.QNWL_Release);
    // Comes after the release above, so the program has let go of the adapter by the time the
    // service starts.
    StartZeroConfigService(TRUE);
    DebugLog(3, "[QnUI] call Sleep(1000) after start ZeroConfig!\n");
    // StartService returns before a service is fully up, so the owner of the adapter is asked for
    // only after a pause. Asked at once, the answer could still describe the state before the
    // switch.
    DelayMs(1000);

    const bool managedHere = QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER;
    DebugLog(3, "[QnUI] OnTraySwitchZeroConfig:: managed by the utility = %d\n", managedHere ? 1 : 0);
    SetEnabledWhenDiffers(BtnAdvanced, managedHere);
    SetEnabledWhenDiffers(FormProfile ? FormProfile->BtnProfileWPS : nullptr, managedHere);
    ImgRadioOn->Enabled = managedHere;
    ImgRadioOff->Enabled = managedHere;
}

void TFormMain::OnTraySwitchQnconfig(TObject *)
{
    DebugLog(3, "[QnUI] --> TFormMain::OnTraySwitchQnconfig\n");
    // The service has to give up the adapter before the program selects and initialises it below.
    StopZeroConfigService(TRUE);
    // The adapter is selected only when the first call returns 0, since the second operand is
    // otherwise not evaluated. A failed selection is logged and InitCard still runs.
    if (QnCall(QNWLAPI.QNWL_IsWpaCapable) == 0 && QnCall(QNWLAPI.QNWL_AdapterSelect, &QNWLAPI.selectedAdapter,
                                                         &qsCallBackFunc, Application->Handle) != QNWL_ERROR_SUCCESS)
        DebugLog(3, "[QnUI] QNWL_AdapterSelect() return not QNWL_ERROR_SUCCESS\n");
    InitCard(FALSE);

    const bool managedHere = QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER;
    DebugLog(3, "[QnUI] OnTraySwitchQnconfig:: managed by the utility = %d\n", managedHere ? 1 : 0);
    SetEnabledWhenDiffers(BtnProfile, managedHere);
    SetEnabledWhenDiffers(BtnAdvanced, managedHere);
    SetEnabledWhenDiffers(FormProfile ? FormProfile->BtnProfileWPS : nullptr, managedHere);
    ImgRadioOn->Enabled = managedHere;
    ImgRadioOff->Enabled = managedHere;

    // The owner is asked for again after InitCard. Only before Vista, and only if Windows does not
    // hold the adapter, are the stored settings applied and a connection made.
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA && QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER) {
        DebugLog(3, "[QnUI] call InitCard_SetOidFromReg(), bSetAdvance = TRUE, bConnect = TRUE\n");
        InitCard_SetOidFromReg(TRUE, TRUE);
    }
}

void TFormMain::StartZeroConfigService(BOOL bWindowsManaged)
{
    char id[256] = {};
    QnCall(QNWLAPI.QNWL_ReadNetCfgInstanceID, id);

    // Full access to the service manager takes administrator rights. Without them the method
    // returns here and neither the flag nor the service changes.
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return;
    SC_HANDLE service = OpenServiceA(manager, kZeroConfigService,
                                     SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP | SERVICE_CHANGE_CONFIG);
    SERVICE_STATUS status{};
    if (!service || !QueryServiceStatus(service, &status)) {
        if (service)
            CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return;
    }
    // Kept from before a possible stop: it decides below whether the service has to be stopped for
    // the flag to change.
    const DWORD state = status.dwCurrentState;

    const std::string keyPath = kZeroConfigInterfaces + std::string(qn::FieldText(id));
    REGSAM access = KEY_READ | KEY_WRITE;
    // On 64-bit Windows a 32-bit process is redirected to its own view of
    // HKEY_LOCAL_MACHINE\SOFTWARE. This flag opens the native view, where the system's service
    // keeps its settings.
    if (QnCall(QNWLAPI.QNWL_IsWow64))
        access |= KEY_WOW64_64KEY;
    if (bWindowsManaged)
        DebugLog(3, "[QnUI] RegOpenKeyEx '%hs' \n", keyPath.c_str());
    HKEY key = nullptr;
    // A missing key only skips the flag; the service is still started and set to automatic below.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, access, &key) != ERROR_SUCCESS) {
        DebugLog(3, "[QnUI] RegOpenKeyEx '%hs' failed\n", keyPath.c_str());
    } else {
        DWORD flags = 0, type = 0, size = sizeof flags;
        const bool read = RegQueryValueExA(key, kControlFlags, nullptr, &type, reinterpret_cast<BYTE *>(&flags),
                                           &size) == ERROR_SUCCESS;
        if (!read)
            DebugLog(3, "[QnUI] RegQueryValueEx '%s' failed\n", kControlFlags);
        // Only a value that was read whole is written back, with the type it had.
        const bool windowsManaged = (flags & kWindowsManaged) != 0;
        if (read && size == sizeof flags && windowsManaged != (bWindowsManaged != 0)) {
            // The service is stopped before the flag is written and started again below, so it
            // comes up with the new value in place. FALSE leaves its start type alone, as that is
            // set at the end anyway.
            if (state == SERVICE_RUNNING || state == SERVICE_START_PENDING)
                StopZeroConfigService(FALSE);
            // Only the one bit changes. With TRUE, 0x0001 becomes 0x8001; with FALSE, 0x8001
            // becomes 0x0001 again.
            flags = bWindowsManaged ? (flags | kWindowsManaged) : (flags & ~kWindowsManaged);
            if (RegSetValueExA(key, kControlFlags, 0, type, reinterpret_cast<const BYTE *>(&flags), size) !=
                ERROR_SUCCESS)
                DebugLog(3, "[QnUI] RegSetValueEx REGSTR_CONTROL_FLAGS failed\n");
        }
        RegCloseKey(key);
    }

    // A stop still under way would refuse the start: it is let finish first.
    const ULONGLONG until = GetTickCount64() + kStopSettleMs;
    // StopZeroConfigService does not wait for the stop it requests, so the wait is here. It polls
    // every 50 ms and gives up after 5000 ms, about 100 polls; a failing status query ends it too.
    while (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOP_PENDING &&
           GetTickCount64() < until)
        Sleep(50);
    // A service that is running or already starting is left alone, since a second start would only
    // fail.
    if (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_RUNNING &&
        status.dwCurrentState != SERVICE_START_PENDING && !StartServiceA(service, 0, nullptr))
        DebugLog(3, "[QnUI] StartService failed, error %u\n", GetLastError());

    // Set to automatic even if the start failed, so Windows tries again at the next boot.
    // SERVICE_NO_CHANGE and the null pointers keep the rest of the configuration as it is.
    LogServiceConfigChange(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

BOOL TFormMain::StopZeroConfigService(BOOL bDemandStart)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return FALSE;
    SC_HANDLE service =
        OpenServiceA(manager, kZeroConfigService, SERVICE_QUERY_STATUS | SERVICE_STOP | SERVICE_CHANGE_CONFIG);
    if (service) {
        SERVICE_STATUS status{};
        // A service already stopped gets no request. The call returns once the stop is accepted,
        // which can be before the service has ended.
        if (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED)
            ControlService(service, SERVICE_CONTROL_STOP, &status);
        if (bDemandStart)
            LogServiceConfigChange(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_DEMAND_START,
                                                        SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr));
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    // TRUE says only that the service manager could be opened, not that the service exists or has
    // stopped.
    return TRUE;
}
