// The main window's buttons, radio, timers and the handlers that other
// windows and the library reach.
#include "shell/MainForm.h"

#include "advanced/AdvancedForm.h"
#include "advanced/AdvancedWirelessPage.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "direct/ExtendedAPForm.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WFADispDevDetailInfoForm.h"
#include "display/WiFiDisplayForm.h"
#include "display/WiFiDisplayWarning.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "platform/vcl/Gdi.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Window.h"
#include "shell/AboutForm.h"
#include "shell/FileVersion.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainThreadQueue.h"
#include "shell/SystemLocale.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSPage.h"
#include "station/ProfileForm.h"
#include "station/SiteSurveyForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr const char *kNoOpenerText =
    "The help file cannot be opened: this desktop has no program that opens files (xdg-open).";
constexpr const char *kHelpNotOpenedText = "The help file cannot be opened.";

void ShowBelow(TCustomForm *main, TCustomForm *form)
{
    if (!form)
        return;
    form->Top = main->Top + main->Height;
    form->Left = main->Left;
    form->Show();
}

void ShowLeft(TCustomForm *main, TCustomForm *form)
{
    if (!form)
        return;
    form->Top = main->Top;
    form->Left = main->Left - form->Width;
    form->Show();
}

} // namespace

// ---- Session and WPA capability ----

void TFormMain::TimerSessionIDTimer(TObject *)
{
    if (!m_pfnGetActiveConsoleSessionId)
        return;
    // One read per tick: every comparison sees the same session.
    const DWORD active = m_pfnGetActiveConsoleSessionId();
    if (active != m_dwActiveSessionId) {
        if (m_dwOwnSessionId != m_dwActiveSessionId && active == m_dwOwnSessionId)
            OnSessionBack();
        else if (m_dwOwnSessionId == m_dwActiveSessionId && active != m_dwOwnSessionId)
            OnSessionAway();
    }
    m_dwActiveSessionId = active;
}

void TFormMain::OnSessionBack()
{
    DebugLog(3, "[QnUI] Session change back to me!\n");
    m_nNowIconType = -1;
    m_bSessionLock = 0;
    const bool xp = QNWLAPI.nWinOS < QNWL_WINOS_VISTA;
    if (xp) {
        char name[128] = {};
        QnCall(QNWLAPI.QNWL_ReadActiveProfileName, name);
        const std::string active(qn::FieldText(name));
        if (FormProfile) {
            FormProfile->m_bActiveProfile = active.empty() ? 0 : 1;
            FormProfile->m_strProfile = active;
        }
    }
    if (xp && QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER &&
        QnCall(QNWLAPI.QNWL_ReadRadioStatus) != 0) {
        if (QnCall(QNWLAPI.QNWL_IsWpaCapable) == 0 &&
            QnCall(QNWLAPI.QNWL_AdapterSelect, &QNWLAPI.selectedAdapter, &qsCallBackFunc, Application->Handle) != 1)
            DebugLog(1, "[QnUI] QNWL_AdapterSelect() return not QNWL_ERROR_SUCCESS\n");
        if (m_pProfData) {
            m_pProfData->bSetAdvance = 0;
            InsertAction(actionTypeProfile, reinterpret_cast<std::uintptr_t>(m_pProfData));
        } else {
            InitCard_SetOidFromReg(TRUE, TRUE);
        }
    }
    if (FormProfile)
        FormProfile->RefreshProfileList();
    if (FormSiteSurvey)
        FormSiteSurvey->ForceUpdateBssidList();

    // The hardware switch is taken as on here.
    if (QnCall(QNWLAPI.QNWL_ReadRadioStatus) == 0) {
        ImgRadioOn->Visible = false;
        ImgRadioOff->Visible = true;
        BtnWiFiDirect->Enabled = false;
        m_bRadio = 0;
        if (QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED) {
            m_bHideAPButton = 1;
            ShoworHideSTAButton();
        }
        return;
    }
    ImgRadioOn->Visible = true;
    ImgRadioOff->Visible = false;
    BtnWiFiDirect->Enabled = true;
    m_bRadio = 1;
    if (xp)
        return;
    const std::string name = m_pProfData ? std::string(qn::FieldText(m_pProfData->strProfileName)) : std::string();
    if (QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0 || name.empty()) {
        ConnectPreviousProfileSetting();
        return;
    }
    // The profile may have been deleted while another user had the console.
    constexpr ULONG kMaxStoredProfiles = 1024;
    ULONG count = 0;
    QnCall(QNWLAPI.QNWL_ReadProfileList, static_cast<WLANPROFILE *>(nullptr), &count);
    bool found = false;
    if (count > 0) {
        ULONG read = count < kMaxStoredProfiles ? count : kMaxStoredProfiles;
        std::vector<WLANPROFILE> stored(read);
        if (QnCall(QNWLAPI.QNWL_ReadProfileList, stored.data(), &read) == QNWL_ERROR_SUCCESS) {
            stored.resize(read < stored.size() ? read : stored.size());
            for (const WLANPROFILE &p : stored)
                found = found || qn::FieldText(p.strProfileName) == name;
        }
    }
    if (found) {
        QnCall(QNWLAPI.QNWL_ReadProfileData, m_pProfData, name.c_str());
        ConnectPreviousProfileSetting();
        return;
    }
    DebugLog(3, "[QnUI] Profile has been deleted! Clear m_pProfData\n");
    *m_pProfData = WLANPROFILE{};
}

void TFormMain::OnSessionAway()
{
    DebugLog(3, "[QnUI] Session change to another user!\n");
    m_bSessionLock = 1;
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA) {
        if (QNWLAPI.QNWL_IsWpaCapable && QNWLAPI.QNWL_IsWpaCapable())
            QnCall(QNWLAPI.QNWL_Release);
    } else {
        QnCall(QNWLAPI.QNWL_WlanDeleteAllQuenorWindowsProfiles);
    }
    SysBtnCloseClick(this);
}

void TFormMain::TimerCheckWPACapTimer(TObject *)
{
    DebugLog(5, "[QnUI] --> TFormMain::TimerCheckWPACapTimer\n");
    const int zeroConfig = QnCall(QNWLAPI.QNWL_IsZeroConfig);
    if (QNWLAPI.nWinOS >= 31)
        return;
    if (zeroConfig != 2 && QnCall(QNWLAPI.QNWL_IsWpaCapable) == 0 && !m_bSessionLock) {
        DebugLog(5, "[QnUI] TimerCheckWPACapTimer: QNWL_AdapterSelect()\n");
        if (QnCall(QNWLAPI.QNWL_AdapterSelect, &QNWLAPI.selectedAdapter, &qsCallBackFunc, Application->Handle) != 1)
            DebugLog(1, "[QnUI] QNWL_AdapterSelect() return not QNWL_ERROR_SUCCESS\n");
    } else if (zeroConfig == 2 && QnCall(QNWLAPI.QNWL_IsWpaCapable) != 0) {
        QnCall(QNWLAPI.QNWL_Release);
    }
}

// ---- Radio ----

void TFormMain::CheckRadioStatus()
{
    DebugLog(3, "[QnUI] --> TFormMain::CheckRadioStatus()\n");
    ULONG hw = 1, sw = 1;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
    DebugLog(3, "[QnUI] HW Radio State = %d, SW Radio State = %d\n", hw, sw);
    sw = static_cast<ULONG>(QnCall(QNWLAPI.QNWL_ReadRadioStatus));
    const BOOL hwOff = hw == 0;
    const BOOL swOff = sw == 0;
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
        ActionTurnOnOffRadio(!swOff);
    }
    DebugLog(3, "[QnUI] <-- TFormMain::CheckRadioStatus()\n");
}

void TFormMain::ActionTurnOnOffRadio(BOOL on)
{
    m_bRadio = on ? 1 : 0;
    ImgRadioOn->Visible = on;
    ImgRadioOff->Visible = !on;
    BtnWiFiDirect->Enabled = on;
    BtnWiFiDisplay->Enabled = on;
    BtnHotSpot->Enabled = on;
    if (on) {
        InitCard_SetOidFromReg(TRUE, FALSE);
        if (QNWLAPI.nWinOS >= 41)
            CheckAndInitWiFiDirect();
        else
            InitWiFidirect(FALSE);
        if (FormSiteSurvey)
            FormSiteSurvey->ShowRescanningRow();
        TimerScanTable->Interval = 4000;
        TimerScanTable->Enabled = true;
        if (QnCall(QNWLAPI.QNWL_IsZeroConfig) != 2 && !m_bSessionLock) {
            DebugLog(3, "[QnUI] call SetTimer(), TIMER_RECONNECT, 4sec\n");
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
            if (mode.ConfigMode == 0)
                FormProfileEdit->FrameProfileEditWPSConnect->BtnPBC->Enabled = true;
        }
        return;
    }

    if (FormSiteSurvey)
        FormSiteSurvey->lvApList->Items->Clear();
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
            QnCall(QNWLAPI.QNWL_DisableDhcpServer);
            if (QnCall(QNWLAPI.QNWL_IsEnableICS))
                QnCall(QNWLAPI.QNWL_DisableICS);
            QnCall(QNWLAPI.QNWL_DisableWifiDirect);
            if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
                QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
        }
    }
    if (QNWLAPI.nWinOS >= 41) {
        if (FormExtendedAP)
            FormExtendedAP->Close();
        m_bHideAPButton = 1;
        ShoworHideSTAButton();
    }
    QnCall(QNWLAPI.QNWL_StopAuth);
    QnCall(QNWLAPI.QNWL_Release);
}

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

// ---- Timers ----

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
    CheckRadioStatus();
    DebugLog(3, "[QnUI] <-- TFormMain::TimerRadioStatusTimer\n");
}

void TFormMain::TimerReconnectTimer(TObject *)
{
    BOOL flag = 0;
    const int r = QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
    DebugLog(3, "[QnUI] TimerReconnectTimer:: nWinOS = %d; bWiFiDirect = %d ;QNWLAPI.bWiFiDirectSigmaTest = %d \n",
             QNWLAPI.nWinOS, flag, QNWLAPI.bWiFiDirectSigmaTest);
    if (QNWLAPI.nWinOS < 31 && ((r == 1 && flag) || QNWLAPI.bWiFiDirectSigmaTest))
        return;
    DebugLog(3, "[QnUI] ---> InitCard_SetOidFromReg(FALSE, TRUE); \n");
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

void TFormMain::TimerGetTScanTblUSB11Timer(TObject *)
{
    DebugLog(3, "[QnUI] TimerGetTScanTblUSB11Timer\n");
    TFormSiteSurvey::FuncScanFinished();
}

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
    const long interval = static_cast<long>(count) * 800 - 10000;
    if (interval <= 0)
        return FALSE;
    DebugLog(3, "[QnUI] Start TimerGetTScanTblUSB11Timer, %dsec\n", static_cast<int>(interval));
    TimerGetTScanTblUSB11->Interval = static_cast<unsigned>(interval);
    TimerGetTScanTblUSB11->Enabled = true;
    return TRUE;
}

// ---- Library notifications ----

void TFormMain::OnScanFail()
{
    DebugLog(3, "[QnUI] --> TFormMain::OnScanFail\n");
    DebugLog(3, "[QnUI] Set m_bSurveyComplete and m_bRescan as FALSE\n");
    if (!GetScanListForUSB11()) {
        DebugLog(3, "[QnUI] GetScanListForUSB11() return FALSE\n");
        m_bSurveyComplete = 0;
        if (FormSiteSurvey) {
            FormSiteSurvey->m_bRescan = 0;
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
    QnCall(QNWLAPI.QNWL_OIDQueryInfo, 0x0D010101u, bssid, 6u, &returned);
    if (FormProfileEdit)
        std::memcpy(FormProfileEdit->m_ConnectedBssid, bssid, sizeof bssid);
    DebugLog(3, "[QnUI] <-- TFormMain::OnNdisStatusMediaConnectMessage\n");
}

// ---- Buttons ----

void TFormMain::BtnProfileClick(TObject *)
{
    ShowBelow(this, FormProfile);
}

void TFormMain::BtnSiteSurveyClick(TObject *)
{
    if (!FormSiteSurvey)
        return;
    FormSiteSurvey->Top = Top;
    FormSiteSurvey->Left = Left + Width;
    FormSiteSurvey->Show();
}

void TFormMain::BtnWiFiDirectClick(TObject *)
{
    if (!FormWiFiDirect)
        return;
    if (!QNWLAPI.bWiFiDirectStandAlone) {
        FormWiFiDirect->Top = Top;
        FormWiFiDirect->Left = Left - FormWiFiDirect->Width;
    }
    FormWiFiDirect->Show();

    if (!QNWLAPI.QNWL_ReadWDPUIConfig || !QNWLAPI.QNWL_WriteWDPUIConfig) {
        DebugLog(1, "---> [QnUI][WDP]!! QNWL_ReadWDPUIConfig or QNWL_WriteWDPUIConfig =NULL\n");
        return;
    }
    LONG showWarning = 1;
    const int r = QNWLAPI.QNWL_ReadWDPUIConfig(&showWarning);
    if (r == -5) {
        DebugLog(4, "---> [QnUI][WDP]!! not in registery, write to registery\n");
        const LONG one = 1;
        QNWLAPI.QNWL_WriteWDPUIConfig(&one);
        showWarning = 1;
    } else {
        DebugLog(4, "---> [QnUI][WDP]!! QNWL_ReadWDPUIConfig ret=%d\n", r);
    }
    if (BtnWiFiDisplay->Visible && showWarning && WiFiDisplayWaning) {
        WiFiDisplayWaning->Top = Top;
        WiFiDisplayWaning->Left = Left - FormWiFiDirect->Width;
        WiFiDisplayWaning->Show();
    }
}

void TFormMain::BtnLinkInfoClick(TObject *)
{
    ShowBelow(this, FormLinkInfo);
}

void TFormMain::BtnAdvancedClick(TObject *)
{
    ShowLeft(this, FormAdvanced);
}

void TFormMain::BtnExtendedAPClick(TObject *)
{
    ShowBelow(this, FormExtendedAP);
}

void TFormMain::BtnAboutClick(TObject *)
{
    if (!FormAbout)
        return;
    if (QNWLAPI.bWiFiDirectStandAlone && FormWiFiDirect) {
        FormAbout->Top = FormWiFiDirect->Top;
        FormAbout->Left = FormWiFiDirect->Left + FormWiFiDirect->Width;
        FormAbout->Show();
        return;
    }
    ShowBelow(this, FormAbout);
}

void TFormMain::BtnWiFiDisplayClick(TObject *)
{
    if (!FormWiFiDisplay)
        return;
    if (FormWiFiDirect && FormWiFiDirect->Width != 400)
        FormWiFiDirect->Width = 400;
    FormWiFiDisplay->Top = Top;
    FormWiFiDisplay->Left = Left - (FormWiFiDirect ? FormWiFiDirect->Width : 400);
    FormWiFiDisplay->Show();
}

void TFormMain::BtnHotSpotClick(TObject *)
{
    ShowLeft(this, FormHotSpot);
}

void TFormMain::SysBtnCloseClick(TObject *Sender)
{
    TimerCheckWiFiDirect->Enabled = false;
    if (FormLinkInfo)
        FormLinkInfo->SysBtnCloseClick(Sender);
    if (FormProfile)
        FormProfile->SysBtnCloseClick(Sender);
    if (FormProfileEdit)
        FormProfileEdit->SysBtnCloseClick(Sender);
    if (FormSiteSurvey)
        FormSiteSurvey->SysBtnCloseClick(Sender);
    if (FormWiFiDirect)
        FormWiFiDirect->SysBtnCloseClick(Sender);
    if (FormAdvanced)
        FormAdvanced->SysBtnCloseClick(Sender);
    if (FormAbout)
        FormAbout->SysBtnCloseClick(Sender);
    if (FormExtendedAP)
        FormExtendedAP->SysBtnCloseClick(Sender);
    if (FormWiFiDisplay)
        FormWiFiDisplay->SysBtnCloseClick(Sender);
    if (FormHotSpot)
        FormHotSpot->SysBtnCloseClick(Sender);
    if (FormWFADispDevDetailInfo)
        FormWFADispDevDetailInfo->SysBtnCloseClick(Sender);
    if (SystemTrayAvailable()) {
        Hide();
        ShowWindow(Application->Handle, SW_HIDE);
    } else {
        // No tray to go into: the window stays reachable in the task bar.
        WindowState = wsMinimized;
    }
    DebugLog(3, "[QnUI] m_bMinimizeToTray =  %d\n", m_bMinimizeToTray);
    Application->ShowMainForm = false;
}

void TFormMain::SysBtnHelpClick(TObject *)
{
    const std::string name = ReadINIStr(IniKeys::HelpFile);
    if (FindWindowA(nullptr, name.c_str()) || FindWindowA(nullptr, "HTML Help"))
        return;
    const std::string folder = QnExeDir();
    for (const std::string &path :
         {folder + name + "_" + SystemCountryAbbreviation() + ".chm", folder + name + "_USA.chm"}) {
        if (QnFileExists(path.c_str())) {
            const auto result = reinterpret_cast<std::uintptr_t>(
                ShellExecuteA(Handle, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
            // The user pressed the button and waits for the help: a failure is told, not only logged.
            if (result <= 32)
                ShowMessageBox(result == SE_ERR_NOASSOC ? kNoOpenerText : kHelpNotOpenedText, 0);
            return;
        }
    }
    DebugLog(1, "[QnUI] Can't find the help file\n");
}

int TFormMain::IsDockedForm(TCustomForm *form, int top, int left, int height, int width)
{
    if (!form)
        return 0;
    const int fTop = form->Top, fLeft = form->Left, fHeight = form->Height, fWidth = form->Width;
    if (fTop == top)
        return (fLeft == left + width || fLeft == left - fWidth) ? 1 : 0;
    if (fLeft == left)
        return (fTop == top + height || fTop == top - fHeight) ? 1 : 0;
    if (fTop == top + height || fTop == top - fHeight)
        return (left - fWidth <= fLeft && fLeft <= left + width) ? 1 : 0;
    if (fLeft == left + width || fLeft == left - fWidth)
        return (top - fHeight <= fTop && fTop <= top + height) ? 1 : 0;
    return 0;
}

void TFormMain::GetChannelMode()
{
    ReadDriverVersion();
    if (m_strDriverVersion.empty())
        return;
    // The first character alone, as the driver's numbering has always been read.
    const char first = m_strDriverVersion[0];
    m_nDriverMajorVersion = first >= '0' && first <= '9' ? first - '0' : -1;
    if (m_nDriverMajorVersion < 5)
        return;
    LONG channelMode = 0;
    if (QnCall(QNWLAPI.QNWL_ReadChannelMode, &channelMode) == 0) {
        DebugLog(3, "[QnUI] TFormMain::GetChannelMode() - QNWL_ReadChannelMode() return FALSE \n");
        return;
    }
    m_nChannelMode = channelMode;
    if (channelMode == 0)
        m_strWirelessMode = UIStr(STR_24GHZ);
    else if (channelMode == 1)
        m_strWirelessMode = UIStr(STR_24GHZ5GHZ);
    else if (channelMode == 2)
        m_strWirelessMode = UIStr(STR_5GHZ);
    m_enumPhyMode = WirelessModeToPhyMode(m_strWirelessMode);
    DebugLog(3, "[QnUI] TFormMain::GetChannelMode() - m_strWirelessMode = %s, m_enumPhyMode = %d\n",
             m_strWirelessMode.c_str(), m_enumPhyMode);
}

void TFormMain::ReadDriverVersion()
{
    char name[260] = {};
    QnCall(QNWLAPI.QNWL_ReadDriverName, name);
    const std::string path = QnDriverFilePath(std::string_view(name, strnlen(name, sizeof name)));
    const bool wow64 = QnCall(QNWLAPI.QNWL_IsWow64) != 0;
    if (wow64)
        DisableWow64FsRedirection();
    std::string record;
    if (!path.empty() && QnReadVersionRecord(path, record))
        m_strDriverVersion = GetFileVersionText(path);
    if (wow64)
        EnableWow64FsRedirection();
}

std::string TFormMain::GetFileVersionText(const std::string &path)
{
    return QnFileVersionText(path);
}

int TFormMain::WirelessModeToPhyMode(const std::string &text)
{
    const std::string &g = UIStr(STR_24GHZ);
    const std::string &a = UIStr(STR_5GHZ);
    const std::string &ga = UIStr(STR_24GHZ5GHZ);
    const bool legacy = QnCall(QNWLAPI.QNWL_Is80211NSupport) == 0 ||
                        (QNWLAPI.bSelect11nDialog == 1 && FormAdvanced && FormAdvanced->FrameAdvancedWireless &&
                         !FormAdvanced->FrameAdvancedWireless->chBox11NMode->Checked);
    if (legacy)
        return text == g ? 0 : text == a ? 2 : text == ga ? 3 : 0;
    if (text == g)
        return 9;
    if (text == a)
        return 8;
    if (text == ga)
        return QnCall(QNWLAPI.QNWL_Is80211ACSupport) == 1 ? 11 : 5;
    return 0;
}

// ---- Status label colour ----

namespace {

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of a class-library colour (red in the low byte).
double Luminance(TColor color)
{
    const auto v = static_cast<DWORD>(color);
    return 0.2126 * Channel(v & 0xFF) + 0.7152 * Channel((v >> 8) & 0xFF) + 0.0722 * Channel((v >> 16) & 0xFF);
}

double Contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TColor Scaled(TColor color, double factor)
{
    const auto v = static_cast<DWORD>(color);
    const auto part = [&](int shift) { return static_cast<DWORD>(((v >> shift) & 0xFF) * factor) << shift; };
    return static_cast<TColor>(part(0) | part(8) | part(16));
}

} // namespace

void TFormMain::KeepStatusLabelsReadable()
{
    TBitmap *background = ImgBackground->Picture->Bitmap();
    if (!background || background->Width <= 0 || background->Height <= 0)
        return;
    // The background under the labels, sampled.
    const TRect area =
        Rect(lblSSIDText->Left, lblSSIDText->Top, lblSSID->Left + lblSSID->Width, lblIPMask->Top + lblIPMask->Height);
    double sum = 0;
    int samples = 0;
    for (int y = area.Top; y < area.Bottom; y += 3) {
        for (int x = area.Left; x < area.Right; x += 3) {
            const TColor pixel = background->Canvas->GetPixel(x, y);
            if (static_cast<int>(pixel) == -1)
                continue;
            sum += Luminance(pixel);
            ++samples;
        }
    }
    if (samples == 0)
        return;
    const double ground = sum / samples;
    const TColor designed = lblSSID->Font->Color;
    // Large-text legibility; below it the skin wins over the designed shade.
    if (Contrast(Luminance(designed), ground) >= 3.0)
        return;
    TColor readable = designed;
    for (double factor = 0.9; factor > 0.05 && Contrast(Luminance(readable), ground) < 4.5; factor -= 0.05)
        readable = Scaled(designed, factor);
    DebugLog(3, "[QnUI] Status label colour 0x%06X -> 0x%06X for the skin\n", static_cast<unsigned>(designed),
             static_cast<unsigned>(readable));
    for (TLabel *l : {lblSSID, lblIPAddress, lblIPMask, lblChannel, lblTxRate, lblSSIDText, lblTxRateText,
                      lblChannelText, lblIPAddressText, lblIPMaskText})
        l->Font->Color = readable;
}

// ---- Feature buttons ----

void TFormMain::ShoworHideSTAButton()
{
    DebugLog(3, "[QnUI] --> TFormMain::ShoworHideSTAButton\n");
    if (m_nZeroConfig < 0)
        m_nZeroConfig = QnCall(QNWLAPI.QNWL_IsZeroConfig);
    // Windows' own configuration service owns the adapter on the XP path.
    const bool restricted = m_nZeroConfig == QNWL_ZERO_CONFIG_OWNS_ADAPTER && QNWLAPI.nWinOS < QNWL_WINOS_VISTA;
    const auto admin = [] { return QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0; };
    // Only a change repaints the button.
    const auto enable = [](TControl *button, bool enabled) {
        if (button && button->Enabled != enabled)
            button->Enabled = enabled;
    };

    enable(BtnProfile, !restricted);
    enable(BtnAdvanced, !restricted && (admin() || QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetAdvance) != 0));

    WLAN_STATUS link{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &link, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
    enable(FormProfile ? FormProfile->BtnProfileWPS : nullptr, !restricted && admin());

    TControl *wmm = FormAdvanced ? FormAdvanced->TabBtnWMM : nullptr;
    if (restricted || !admin())
        enable(wmm, true);
    else if (link.status != QnStatus_Connected)
        enable(wmm, true);
    else if (link.networkType == static_cast<ULONG>(Ndis802_11IBSS))
        enable(wmm, false);
    else if (link.networkType == static_cast<ULONG>(Ndis802_11Infrastructure))
        enable(wmm, true);

    enable(FormAdvanced ? FormAdvanced->TabBtnCCX : nullptr, !restricted && admin());

    if (QNWLAPI.nWinOS < QNWL_WINOS_HOSTED) {
        BtnExtendedAP->Visible = false;
    } else if (m_bHideAPButton || !admin()) {
        BtnExtendedAP->Visible = false;
        // The window cannot stay open while its button is gone.
        if (FormExtendedAP)
            FormExtendedAP->SysBtnCloseClick(this);
    } else {
        BtnExtendedAP->Visible = true;
    }
    DebugLog(3, "[QnUI] <-- TFormMain::ShoworHideSTAButton\n");
}

// ---- Dragging the main window ----

namespace {

// The pointer position the main window's drag handler saw last.
struct MainDragState {
    bool seen = false;
    int x = 0;
    int y = 0;
};
MainDragState s_mainDrag;

} // namespace

void TFormMain::ImgBackgroundMouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button != mbLeft)
        return;
    m_nDragTop = Top;
    m_nDragLeft = Left;
    m_nDragX = X;
    m_nDragY = Y;
}

void TFormMain::ImgBackgroundMouseMove(TObject *, TShiftState Shift, int X, int Y)
{
    if (!s_mainDrag.seen)
        s_mainDrag = MainDragState{true, m_nDragX, m_nDragY};
    if (Shift.Contains(ssLeft)) {
        TCustomForm *const windows[] = {FormLinkInfo,
                                        FormProfile,
                                        FormSiteSurvey,
                                        FormAbout,
                                        FormAdvanced,
                                        FormWiFiDirect,
                                        FormExtendedAP,
                                        FormWiFiDirectSetting,
                                        FormWiFiDirectProfile,
                                        FormWiFiDisplay,
                                        FormWiFiDirectMediaSharing,
                                        FormHotSpot};
        // Windows docked against the main window's place before this move, shown or not.
        for (TCustomForm *form : windows) {
            if (!form || !IsDockedForm(form, m_nDragTop, m_nDragLeft, Height, Width))
                continue;
            if (X != s_mainDrag.x)
                form->Left = form->Left + X - m_nDragX;
            if (Y != s_mainDrag.y)
                form->Top = form->Top + Y - m_nDragY;
        }
        if (X != s_mainDrag.x) {
            Left = Left + X - m_nDragX;
            m_nDragLeft = Left;
        }
        if (Y != s_mainDrag.y) {
            Top = Top + Y - m_nDragY;
            m_nDragTop = Top;
        }
    }
    s_mainDrag.x = X;
    s_mainDrag.y = Y;
}
