// The main window's radio switch, its timers, and the plain notifications the
// library posts to it.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "direct/ExtendedAPForm.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/WiFiDirectForm.h"
#include "display/WiFiDisplayForm.h"
#include "hotspot/HotSpotForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSPage.h"
#include "station/SiteSurveyForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <cstring>

// Polled by TimerRadioStatusTimer. Compares the hardware and software radio state with the last
// pair seen and passes a change on to ActionTurnOnOffRadio. The hardware switch wins: while it is
// off, the software state does not matter and both radio images are disabled, so the user cannot
// click against it.
void TFormMain::CheckRadioStatus()
{
    DebugLog(3, "[QnUI] --> TFormMain::CheckRadioStatus()\n");
    ULONG hw = 1, sw = 1;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
    DebugLog(3, "[QnUI] HW Radio State = %d, SW Radio State = %d\n", hw, sw);
    // The result of QNWL_ReadRadioStatus replaces the queried software state; the sw from the
    // query serves only the log line above.
    sw = static_cast<ULONG>(QnCall(QNWLAPI.QNWL_ReadRadioStatus));
    const BOOL hwOff = hw == 0;
    const BOOL swOff = sw == 0;
    // Without this return an unchanged state would repeat the whole switch at each poll,
    // restarting the scan timers or releasing the adapter again.
    if (hwOff == m_bIsHardwareRadioOff && swOff == m_bIsSoftwareRadioOff)
        return;
    m_bIsHardwareRadioOff = hwOff;
    m_bIsSoftwareRadioOff = swOff;
    if (hwOff) {
        ActionTurnOnOffRadio(FALSE);
        ImgRadioOff->Enabled = false;
        ImgRadioOn->Enabled = false;
    } else {
        ImgRadioOff->Enabled = true;
        ImgRadioOn->Enabled = true;
        // With the hardware back on, the software state decides: hw = 1 and sw = 0 gives swOff =
        // TRUE and so switches off.
        ActionTurnOnOffRadio(!swOff);
    }
    DebugLog(3, "[QnUI] <-- TFormMain::CheckRadioStatus()\n");
}

// Brings the window and the library to the given state without writing the radio setting; the
// click handlers have that written before they call this. On: initialises the adapter, then arms
// the timers. Off: empties the network list, shuts Wi-Fi Direct down where it applies and releases
// the adapter.
void TFormMain::ActionTurnOnOffRadio(BOOL on)
{
    m_bRadio = on ? 1 : 0;
    ImgRadioOn->Visible = on;
    ImgRadioOff->Visible = !on;
    BtnWiFiDirect->Enabled = on;
    BtnWiFiDisplay->Enabled = on;
    BtnHotSpot->Enabled = on;
    if (on) {
        // Switched off, the adapter was released: selected again first, so
        // that it answers as after a start with the radio on.
        if (QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER && !m_bSessionLock)
            SelectAdapterAgain();
        InitCard_SetOidFromReg(TRUE, FALSE);
        if (QNWLAPI.nWinOS >= 41)
            CheckAndInitWiFiDirect();
        else
            InitWiFidirect(FALSE);
        if (FormSiteSurvey)
            FormSiteSurvey->ShowRescanningRow();
        // The scan table and the reconnect are due after 4 seconds, the rescan after 12. Their
        // handlers disable the timers once they act, so they are armed afresh here.
        TimerScanTable->Interval = 4000;
        TimerScanTable->Enabled = true;
        if (QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER && !m_bSessionLock) {
            DebugLog(3, "[QnUI] call SetTimer(), TIMER_RECONNECT, 4sec\n");
            // Below 31 a link that is not fully connected is dropped first, so that the reconnect
            // starts from a disconnected state.
            if (QNWLAPI.nWinOS < 31) {
                WLAN_STATUS status{};
                QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{});
                if (status.status != QnStatus_Connected)
                    QnCall(QNWLAPI.QNWL_Disconnect);
            }
            TimerReconnect->Interval = 4000;
            TimerReconnect->Enabled = true;
        }
        DebugLog(3, "[QnUI] call SetTimer(), TIMER_RESCAN, 12sec\n");
        TimerRescan->Interval = 12000;
        TimerRescan->Enabled = true;
        if (FormProfileEdit && FormProfileEdit->FrameProfileEditWPS && FormProfileEdit->FrameProfileEditWPSConnect) {
            WPS_MODE mode{};
            WPS_PROFILE profile{};
            QnCall(QNWLAPI.QNWL_ReadWPSProfile, &mode, &profile);
            // mode starts zeroed, so the button is also enabled when the read fills nothing in.
            if (mode.ConfigMode == 0)
                FormProfileEdit->FrameProfileEditWPSConnect->BtnPBC->Enabled = true;
        }
        extap::BringAccessPointBack();
        return;
    }

    if (FormSiteSurvey)
        FormSiteSurvey->lvApList->Items->Clear();
    // Only the leading ULONG is cleared: OnScanFail reads a BSSID list's count from that place,
    // and a count of 0 makes the list empty whatever entries follow. The size check keeps the
    // write inside the buffer.
    if (QNWLAPI.pRepositBssidList && QNWLAPI.ulRepositBufSize >= sizeof(ULONG))
        std::memset(QNWLAPI.pRepositBssidList, 0, sizeof(ULONG));
    QNWLAPI.bWiFiDirectSigmaTest = QNWLAPI.bWiFiDirectSigmaTestIni;
    BOOL flag = 0;
    const int r = QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
    if (r == 1 && !QNWLAPI.bWiFiDirectSigmaTest && FormWiFiDirect) {
        DebugLog(1, "[QnUI] ImgRadioOnClick:: BtnWiFiDirect->Enabled = FALSE;\n");
        BtnWiFiDirect->Enabled = false;
        FormWiFiDirect->SysBtnCloseClick(this);
        if (FormWiFiDisplay) {
            BtnWiFiDisplay->Enabled = false;
            FormWiFiDisplay->SysBtnCloseClick(this);
            FormWiFiDisplay->ResetWDPUIStatus();
        }
        if (FormHotSpot) {
            BtnHotSpot->Enabled = false;
            FormHotSpot->SysBtnCloseClick(this);
        }
        if (flag) {
            extap::StopGroupSharing();
            QnCall(QNWLAPI.QNWL_DisableWifiDirect);
            if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
                QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
            // The driver's groups and peers went with it.
            FormWiFiDirect->AdapterGone();
        }
    }
    if (QNWLAPI.nWinOS >= 41) {
        if (FormExtendedAP)
            FormExtendedAP->Close();
        m_bHideAPButton = 1;
        ShoworHideSTAButton();
    }
    // Authentication is stopped before the adapter is released, and the release comes after the
    // other library calls of this path.
    QnCall(QNWLAPI.QNWL_StopAuth);
    QnCall(QNWLAPI.QNWL_Release);
}

// ImgRadioOff is the picture shown while the radio is off, so a click on it switches the radio on;
// ImgRadioOnClick is the reverse. m_bRadio is set ahead of the call and put back when the library
// refuses, and the pictures change only on success.
void TFormMain::ImgRadioOffClick(TObject *)
{
    m_bRadio = 1;
    DebugLog(3, "[QnUI] call QNWL_SetAndWriteRadioState(%d)\n", 1);
    if (QnCall(QNWLAPI.QNWL_SetAndWriteRadioState, TRUE)) {
        ActionTurnOnOffRadio(TRUE);
        return;
    }
    DebugLog(3, "[QnUI] QNWL_SetAndWriteRadioState() return FALSE!\n");
    ShowMessageBox(UIStr(STR_SWITCH_RADIO_FAIL), 0);
    m_bRadio = 0;
}

void TFormMain::ImgRadioOnClick(TObject *)
{
    m_bRadio = 0;
    DebugLog(3, "[QnUI] call QNWL_SetAndWriteRadioState(%d)\n", 0);
    if (QnCall(QNWLAPI.QNWL_SetAndWriteRadioState, FALSE)) {
        ActionTurnOnOffRadio(FALSE);
        return;
    }
    DebugLog(3, "[QnUI] QNWL_SetAndWriteRadioState() return FALSE!\n");
    ShowMessageBox(UIStr(STR_SWITCH_RADIO_FAIL), 0);
    m_bRadio = 1;
}

void TFormMain::StopMainTimers()
{
    for (TTimer *t : {TimerRadioStatus, TimerDetectICVError, TimerReconnect, TimerRescan, TimerSessionID,
                      TimerSignalQuality, TimerRetryOn, TimerCheckWPACap})
        if (t)
            t->Enabled = false;
}

void TFormMain::UpdateSignalIcon()
{
    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{0, 0, 1, 0, 0}});
    const auto percent = static_cast<unsigned>(QnCall(QNWLAPI.QNWL_RssiToPercent, status.signal[0].rssi));
    // Both limits are exclusive: 71 percent is good, 70 and 41 are normal, 40 is weak.
    const int state = percent > 70 ? TRAY_GOOD : percent > 40 ? TRAY_NORMAL : TRAY_WEAK;
    ModifyTrayIcon(TRAY_TYPE_STATION, state);
}

void TFormMain::TimerSignalQualityTimer(TObject *)
{
    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{1, 1, 0, 0, 1}});
    static const BYTE kNoBssid[6] = {};
    const bool hasBssid = std::memcmp(status.apBssid, kNoBssid, sizeof kNoBssid) != 0;

    bool reset = true;
    if (m_pProfData) {
        if (m_pProfData->bBssid) {
            if (std::memcmp(m_pProfData->BSSID, kNoBssid, 6) != 0 &&
                std::memcmp(m_pProfData->BSSID, status.apBssid, 6) == 0)
                reset = false;
        } else if (status.ssid.SsidLength != 0 && m_pProfData->SSID.SsidLength != 0 &&
                   std::memcmp(&status.ssid, &m_pProfData->SSID, sizeof(NDIS_802_11_SSID)) != 0) {
            reset = false;
        }
    }

    const bool connected =
        status.status == QnStatus_Connected && status.linkState != QN_LINK_STATE_HW_RADIO_OFF && hasBssid;
    if (connected) {
        m_nSignalTicksUnchanged = reset ? 0 : m_nSignalTicksUnchanged + 1;
        UpdateSignalIcon();
        return;
    }
    ModifyTrayIcon(TRAY_TYPE_STATION, m_bDeviceExist ? TRAY_LOST : TRAY_NOEXIST);
    if (QNWLAPI.nWinOS >= 31)
        return;
    // The counter is tested before it is raised, and 0 is ruled out since 0 % 90 is 0 as well.
    // Counting from 0, the first rescan comes on the 91st tick without a connection, when the
    // counter is 90, and the next one 90 ticks later.
    if (QnCall(QNWLAPI.QNWL_IsZeroConfig) != 2 && QnCall(QNWLAPI.QNWL_ReadRadioStatus) != 0 &&
        m_nSignalTicksUnchanged != 0 && m_nSignalTicksUnchanged % 90 == 0) {
        DebugLog(3, "RescanBssidList Checked: HideDlg:OnTimer\n");
        InsertRescanAction();
    }
    ++m_nSignalTicksUnchanged;
}

void TFormMain::TimerRadioStatusTimer(TObject *)
{
    DebugLog(3, "[QnUI] --> TFormMain::TimerRadioStatusTimer\n");
    // Must come first: it refreshes m_bRadio, which BringBackWhatTheDriverDropped tests.
    CheckRadioStatus();
    BringBackWhatTheDriverDropped();
    DebugLog(3, "[QnUI] <-- TFormMain::TimerRadioStatusTimer\n");
}

void TFormMain::BringBackWhatTheDriverDropped()
{
    // Seen off, the radio's own way back brings everything back; after a
    // sleep, the wake-up does.
    if (!m_bRadio || m_bAsleep)
        return;
    if (FormWiFiDirect)
        FormWiFiDirect->BringDroppedGroupBack();
    extap::KeepAccessPointOnAir();
}

void TFormMain::TimerReconnectTimer(TObject *)
{
    BOOL flag = 0;
    const int r = QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
    DebugLog(3, "[QnUI] TimerReconnectTimer:: nWinOS = %d; bWiFiDirect = %d ;QNWLAPI.bWiFiDirectSigmaTest = %d \n",
             QNWLAPI.nWinOS, flag, QNWLAPI.bWiFiDirectSigmaTest);
    // Leaves the timer running, so the test repeats at the next interval until Wi-Fi Direct no
    // longer holds the reconnect back.
    if (QNWLAPI.nWinOS < 31 && ((r == 1 && flag) || QNWLAPI.bWiFiDirectSigmaTest))
        return;
    DebugLog(3, "[QnUI] ---> InitCard_SetOidFromReg(FALSE, TRUE); \n");
    // Disabled before the work, so one arming leads to one reconnect.
    TimerReconnect->Enabled = false;
    InitCard_SetOidFromReg(FALSE, TRUE);
}

void TFormMain::TimerRescanTimer(TObject *)
{
    TimerRescan->Enabled = false;
    InsertRescanAction();
}

void TFormMain::TimerScanTableTimer(TObject *)
{
    DebugLog(3, "[QnUI] --> TFormMain::GetScanTable\n");
    TimerScanTable->Enabled = false;
    DebugLog(3, "[QnUI] call ForceUpdateBssidList()\n");
    QnCall(QNWLAPI.QNWL_SiteSurveyScan, &TFormSiteSurvey::FuncScanFinished);
    if (FormSiteSurvey)
        FormSiteSurvey->ForceUpdateBssidList();
    DebugLog(3, "[QnUI] <-- TFormMain::GetScanTable\n");
}

void TFormMain::TimerCheckIniDebugModeTimer(TObject *)
{
    CheckIniDebugMode();
}

// Stands in for the scan's own completion: calls the same FuncScanFinished that
// TimerScanTableTimer hands to the library. GetScanListForUSB11 arms this timer.
void TFormMain::TimerGetTScanTblUSB11Timer(TObject *)
{
    DebugLog(3, "[QnUI] TimerGetTScanTblUSB11Timer\n");
    TFormSiteSurvey::FuncScanFinished();
}

// TRUE means the scan table is fetched later by a timer, so OnScanFail leaves the survey flags as
// they are. FALSE covers nWinOS below 31, an adapter not reported as USB 1.1, and channel lists
// short enough to need no extra time.
BOOL TFormMain::GetScanListForUSB11()
{
    DebugLog(3, "[QnUI] GetScanListForUSB11\n");
    if (QNWLAPI.nWinOS < 31)
        return FALSE;
    ULONG usb = 2;
    if (QnCall(QNWLAPI.QNWL_GetUSBversion, &usb) != 1 || usb != 1)
        return FALSE;
    DebugLog(3, "[QnUI] GetScanListForUSB11: USB type is USB 1.1\n");
    ADVANCE_CONFIG_DATA config{};
    QnCall(QNWLAPI.QNWL_ReadAdvanceCfgData, &config);
    const auto wirelessMode = static_cast<LONG>(config.WirelessMode);
    LONG adhoc = 0;
    QnCall(QNWLAPI.QNWL_ConvertPhyModeToAdHocMode, wirelessMode, &adhoc);
    UCHAR channels[64] = {};
    ULONG count = 0;
    QnCall(QNWLAPI.QNWL_GetAvailableChannels, 1u, wirelessMode, adhoc, channels, &count, 0u);
    if (count > sizeof channels)
        count = sizeof channels;
    // Milliseconds: 800 for a channel, less 10000. 14 channels give 11200 - 10000 = 1200; 12 give
    // -400, and so FALSE. The cast to a signed type comes first, otherwise the subtraction could
    // wrap to a huge interval.
    const long interval = static_cast<long>(count) * 800 - 10000;
    if (interval <= 0)
        return FALSE;
    DebugLog(3, "[QnUI] Start TimerGetTScanTblUSB11Timer, %dsec\n", static_cast<int>(interval));
    TimerGetTScanTblUSB11->Interval = static_cast<unsigned>(interval);
    TimerGetTScanTblUSB11->Enabled = true;
    return TRUE;
}

void TFormMain::OnScanFail()
{
    DebugLog(3, "[QnUI] --> TFormMain::OnScanFail\n");
    DebugLog(3, "[QnUI] Set m_bSurveyComplete and m_bRescan as FALSE\n");
    if (!GetScanListForUSB11()) {
        DebugLog(3, "[QnUI] GetScanListForUSB11() return FALSE\n");
        m_bSurveyComplete = 0;
        if (FormSiteSurvey) {
            FormSiteSurvey->m_bRescan = 0;
            // Only an empty list is refreshed; one with entries is left as it is after the failed
            // scan. The size check guards the read of the count.
            if (FormSiteSurvey->m_pBssidList && FormSiteSurvey->m_ulBssidListSize >= sizeof(ULONG)) {
                ULONG count = 0;
                std::memcpy(&count, FormSiteSurvey->m_pBssidList, sizeof count);
                if (count == 0)
                    FormSiteSurvey->ForceUpdateBssidList();
            }
        }
    }
    DebugLog(3, "[QnUI] <-- TFormMain::OnScanFail\n");
}

void TFormMain::OnInterfaceArrival()
{
    DebugLog(3, "[QnUI] --> TFormMain::OnInterfaceArrival\n");
    TimerReconnect->Interval = 4000;
    TimerReconnect->Enabled = true;
    DebugLog(3, "[QnUI] <-- TFormMain::OnInterfaceArrival\n");
}

void TFormMain::OnNdisStatusMediaConnectMessage()
{
    DebugLog(3, "[QnUI] --> TFormMain::OnNdisStatusMediaConnectMessage\n");
    if (m_pProfData && m_pProfData->enumNetworkType == 1 && m_pProfData->enumEncryStatus == 0 &&
        m_pProfData->b8021X == 0 && QNWLAPI.QNWL_SetWEPKey)
        QNWLAPI.QNWL_SetWEPKey(m_pProfData);
    BYTE bssid[6] = {};
    ULONG returned = 0;
    // bssid starts as zeros, so a query that fills nothing in clears the remembered address
    // instead of keeping the previous one.
    QnCall(QNWLAPI.QNWL_OIDQueryInfo, 0x0D010101u, bssid, 6u, &returned);
    if (FormProfileEdit)
        std::memcpy(FormProfileEdit->m_ConnectedBssid, bssid, sizeof bssid);
    DebugLog(3, "[QnUI] <-- TFormMain::OnNdisStatusMediaConnectMessage\n");
}
