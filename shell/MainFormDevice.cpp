// The main window's device, power and session handling: the adapter plugged
// in or removed, suspend and resume, the console session switched away and
// back, and the WPA capability the XP path keeps selected.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/ExtendedAPIdPwdForm.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WiFiDisplayForm.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "platform/win32/Notify.h"
#include "platform/win32/Window.h"
#include "shell/LinkInfoForm.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "station/SiteSurveyForm.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ProgressMsgForm.h"

#include <vector>

namespace {

// Accepts a window that was never created or is hidden, so RemovalCleanUp can list windows without
// checks of its own.
void CloseIfVisible(TCustomForm *form)
{
    if (form && form->Visible)
        form->Close();
}

} // namespace

// Picks out device and power messages, then passes every message on to the base class. Only
// completed arrivals and removals reach OnDeviceChange.
void TFormMain::WndProc(TMessage &Message)
{
    if (Message.Msg == WM_DEVICECHANGE) {
        DebugLog(3, "[QnUI] WndProc: WM_DEVICECHANGE wParam = 0x%X\n", static_cast<unsigned>(Message.WParam));
        if (Message.WParam == DBT_DEVICEARRIVAL || Message.WParam == DBT_DEVICEREMOVECOMPLETE)
            OnDeviceChange(0);
        else
            DebugLog(3, "[QnUI] wParam: WM_DEVICECHANGE : DBT_DEVICEOtherMsg 0x%X\n",
                     static_cast<unsigned>(Message.WParam));
    } else if (Message.Msg == WM_POWERBROADCAST) {
        OnPowerBroadcast(Message.WParam);
    }
    TFormBase::WndProc(Message);
}

// Works out whether the adapter came, went or did not change. The message may concern another
// device, so the driver is asked whether the adapter exists and the answer is compared with
// m_bPreStatusDeviceExist. A USB stick plugged in beside a present adapter gives 1 and 1, and
// nothing is done.
void TFormMain::OnDeviceChange(int)
{
    DebugLog(3, "[QnUI] --> TFormMain::OnDeviceChange\n");
    if (m_bSelectingAdapter == 1)
        return;

    const std::string desc(qn::FieldText(QNWLAPI.selectedAdapter.DevDesc));
    DebugLog(3, "[QnUI] OnDeviceChange: DevDesc = %s, length = %d\n", desc.c_str(), static_cast<int>(desc.size()));
    if (desc.empty())
        DetectAdapter();

    ULONG hw = 1, sw = 1;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
    DebugLog(3, "[QnUI] OnDeviceChange: HW radio = %d, SW radio = %d\n", hw, sw);
    m_bDeviceExist = QnCall(QNWLAPI.QNWL_IsDeviceExist, &QNWLAPI.selectedAdapter) ? 1 : 0;

    if (m_bDeviceExist) {
        if (m_bPreStatusDeviceExist == 1)
            return;
        m_bPreStatusDeviceExist = 1;
    } else {
        if (m_bPreStatusDeviceExist == 0)
            return;
        // The old adapter's state is cleared before another is looked for. If one is found, the
        // removal goes on into ArrivalWork below, and AbsenceWork runs only when none is.
        RemovalCleanUp();
        DetectAdapter();
        hw = sw = 1;
        QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
        DebugLog(3, "[QnUI] OnDeviceChange: HW radio = %d, SW radio = %d\n", hw, sw);
        m_bDeviceExist = QnCall(QNWLAPI.QNWL_IsDeviceExist, &QNWLAPI.selectedAdapter) ? 1 : 0;
    }

    if (m_bDeviceExist)
        ArrivalWork();
    else
        AbsenceWork();
    DebugLog(3, "[QnUI] <-- TFormMain::OnDeviceChange\n");
}

void TFormMain::RemovalCleanUp()
{
    // Only the contents are blanked; the object stays, so the pointer remains good for code that
    // tests it.
    if (m_pProfData)
        *m_pProfData = WLANPROFILE{};
    QNWLAPI.bWiFiDirectSigmaTest = QNWLAPI.bWiFiDirectSigmaTestIni;
    // Whatever the mode, an access point or group owner whose adapter is gone
    // takes its DHCP server and the sharing to it along.
    extap::AccessPointGone();
    if (FormWiFiDirect) {
        FormWiFiDirect->m_bEnableAutonomousGO = 0;
        FormWiFiDirect->AdapterGone();
    }

    CloseIfVisible(FormWiFiDirectSetting);
    CloseIfVisible(FormWiFiDirectProfile);
    CloseIfVisible(FormWiFiDirectMediaSharing);
    if (FormProgressMsg && FormProgressMsg->Visible) {
        FormProgressMsg->Close();
        FormProgressMsg->m_strMessage.clear();
    }
    if (FormWiFiDisplay) {
        // Every session goes with the adapter, whether its window is shown
        // or not; the window is idle when it is next opened.
        FormWiFiDisplay->ResetWDPUIStatus();
        CloseIfVisible(FormWiFiDisplay);
    }
    CloseIfVisible(FormProfileEdit);
    CloseIfVisible(FormMessageBox);
    // What is typed in a prompt now would go to no adapter.
    CloseIfVisible(FormPeapIdPwd);
    CloseIfVisible(FormInvalidIdPwd);
    CloseIfVisible(FormExtendedAPIdPwd);

    // PostMessageA does not wait for an answer, so a help window that hangs cannot hold up the
    // cleanup.
    for (const char *title : {"QNCONFIGENG", "QNCONFIGCHN", "HTML Help"})
        if (HWND h = FindWindowA(nullptr, title))
            PostMessageA(h, WM_CLOSE, 0, 0);
}

// Brings the program up for an adapter now present: tray icons and Wi-Fi Direct window first, then
// the card, and the polling, the scan, the hotspot and the access point after it.
void TFormMain::ArrivalWork()
{
    // OnDeviceChange sets this on a plain arrival, but not when another adapter takes over after a
    // removal.
    m_bPreStatusDeviceExist = 1;
    if (FormSiteSurvey)
        FormSiteSurvey->TimerReScanOn->Enabled = true;

    ModifyTrayIcon(TRAY_TYPE_STATION, TRAY_LOST);

    BOOL wifiDirect = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    if (FormWiFiDirect) {
        if (wifiDirect) {
            FormWiFiDirect->ImgWiFiDirectOff->Visible = false;
            FormWiFiDirect->ImgWiFiDirectOn->Visible = true;
            FormWiFiDirect->lblHintToEnable->Visible = false;
            ModifyTrayIcon(TRAY_TYPE_WIFIDIRECT, TRAY_NORMAL);
        } else {
            FormWiFiDirect->ImgWiFiDirectOff->Visible = true;
            FormWiFiDirect->ImgWiFiDirectOn->Visible = false;
            FormWiFiDirect->lblHintToEnable->Visible = true;
            ModifyTrayIcon(TRAY_TYPE_WIFIDIRECT, TRAY_LOST);
            FormWiFiDirect->StartWiFiDirectProgress(FALSE, 0);
            FormWiFiDirect->InitializeVariablesAndStatus(FALSE);
            // A settings window whose action is ACTION_ENABLE stays open; with another action it
            // is closed, since Wi-Fi Direct is off.
            if (FormWiFiDirectSetting && FormWiFiDirectSetting->Visible &&
                FormWiFiDirectSetting->m_enumActionTpye != ACTION_ENABLE)
                FormWiFiDirectSetting->Close();
            if (!FormWiFiDirect->m_bMainFormClosing) {
                CloseIfVisible(FormWiFiDirectProfile);
                CloseIfVisible(FormWiFiDirectMediaSharing);
            }
        }
    }

    // With the radio on, the card's initialisation has run the Wi-Fi Direct
    // check already; a second one would start a second start-up thread
    // beside the first, both switching Wi-Fi Direct.
    const unsigned checks = m_nWiFiDirectChecks;
    const unsigned onAirChecks = extap::Sharing().onAirChecks;
    InitCard(FALSE);
    if (QNWLAPI.nWinOS >= 41) {
        if (m_nWiFiDirectChecks == checks)
            CheckAndInitWiFiDirect();
    } else {
        InitWiFidirect(FALSE);
    }

    // Switched on after InitCard has returned, so that the polling finds the card set up.
    TimerReconnect->Enabled = true;
    TimerSignalQuality->Enabled = true;
    TimerCheckWPACap->Enabled = true;
    TimerRadioStatus->Enabled = true;
    if (FormLinkInfo)
        FormLinkInfo->TimerLinkInfo->Enabled = true;
    if (FormSiteSurvey)
        FormSiteSurvey->TimerSiteSurvey->Enabled = true;
    if (FormProfileEdit)
        FormProfileEdit->TimerWPSHWPBC->Enabled = true;

    GetChannelMode();
    if (FormSiteSurvey)
        FormSiteSurvey->BtnSiteSurveyRescanClick(this);
    if (m_bHotSpotBackWithAdapter && FormHotSpot && FormHotSpot->FrameHotSpotMain) {
        // Cleared before the button is set, so the hotspot is brought back once for each removal
        // that turned it off.
        m_bHotSpotBackWithAdapter = false;
        FormHotSpot->FrameHotSpotMain->rBtnEnableHS20->Checked = true;
    }
    // Once: with the radio on, the card's initialisation has looked already.
    if (extap::Sharing().onAirChecks == onAirChecks)
        extap::BringAccessPointBack();
}

// Winds down when no adapter is left. The hotspot and the polling stop first and QNWL_Release
// comes last, so the earlier steps still run before the library lets go.
void TFormMain::AbsenceWork()
{
    if (FormHotSpot && FormHotSpot->FrameHotSpotMain && FormHotSpot->FrameHotSpotMain->m_bHS20Enabled) {
        FormHotSpot->FrameHotSpotMain->rBtnDisableHS20->Checked = true;
        // Read again after the button was set: the hotspot is remembered for ArrivalWork only if
        // it really went off.
        m_bHotSpotBackWithAdapter = !FormHotSpot->FrameHotSpotMain->m_bHS20Enabled;
    }
    m_bPreStatusDeviceExist = 0;
    TimerSignalQuality->Enabled = false;
    TimerCheckWPACap->Enabled = false;
    TimerRadioStatus->Enabled = false;
    if (FormLinkInfo)
        FormLinkInfo->TimerLinkInfo->Enabled = false;
    if (FormSiteSurvey)
        FormSiteSurvey->TimerSiteSurvey->Enabled = false;
    if (FormProfileEdit)
        FormProfileEdit->TimerWPSHWPBC->Enabled = false;
    SysBtnCloseClick(this);
    ModifyTrayIcon(TRAY_TYPE_STATION, TRAY_NOEXIST);
    QnCall(QNWLAPI.QNWL_StopAuth);
    QnCall(QNWLAPI.QNWL_Release);
}

void TFormMain::OnPowerBroadcast(WPARAM event)
{
    DebugLog(3, "[QnUI] wParam: WM_POWERBROADCAST Message.WParam = 0x%x\n", static_cast<unsigned>(event));
    if (event == PBT_APMSUSPEND) {
        m_bAsleep = true;
        // Off for the sleep in the driver alone: Wi-Fi Display goes with Wi-Fi
        // Direct, and what the user stored stays for the wake (and for a
        // machine that never wakes).
        if (QnCall(QNWLAPI.QNWL_IsWpaCapable)) {
            if (FormWiFiDirect)
                FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, FALSE, /*bPopDeviceNameSetting*/ FALSE,
                                                          /*bWriteWiFiDirectFlag*/ FALSE);
            // Asked after the switch-off above, so a group owner still running is stopped
            // directly, also when there is no Wi-Fi Direct window.
            if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
                QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
            CreateEventAndStartThread(1);
        }
    } else if (event == PBT_APMRESUMEAUTOMATIC) {
        // Windows sends this event at every resume, with or without a user present. The one that
        // may follow for a user is only logged below, so one wake-up starts the timer once.
        WiFiDirectWakeUpControlTimer->Enabled = true;
    } else {
        DebugLog(3, "[QnUI] wParam: WM_POWERBROADCAST PBT_Others = 0x%x\n", static_cast<unsigned>(event));
    }
}

// Finds session changes by polling. With own session 1, a step from 1 to 2 calls OnSessionAway, 2
// to 1 calls OnSessionBack, and 2 to 3 calls neither.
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
    // Updated last, because the tests above need the value from the previous tick.
    m_dwActiveSessionId = active;
}

// Takes up again what OnSessionAway gave up. Before Vista the adapter is selected and the profile
// applied first; on later systems the reconnection comes at the end, and only with a usable radio.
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
    // The adapter is left alone while zero configuration owns it or the radio status is 0.
    // Selection comes before the profile, since OnSessionAway may have released the adapter.
    if (xp && QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER &&
        QnCall(QNWLAPI.QNWL_ReadRadioStatus) != 0) {
        SelectAdapterAgain();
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

    // Shown on only when the hardware switch is on too: the radio poll changes
    // nothing while neither switch moved.
    if (!qn::RadioUsable()) {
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
    // The systems before Vista had their reconnection dealt with above.
    if (xp)
        return;
    const std::string name = m_pProfData ? std::string(qn::FieldText(m_pProfData->strProfileName)) : std::string();
    if (QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0 || name.empty()) {
        ConnectPreviousProfileSetting();
        return;
    }
    // The profile may have been deleted while another user had the console.
    bool found = false;
    for (const WLANPROFILE &p : qn::ReadStoredProfiles())
        found = found || qn::FieldText(p.strProfileName) == name;
    if (found) {
        // Read afresh, as the stored profile may have changed meanwhile. m_pProfData cannot be
        // null here: a null pointer gives an empty name, which has already returned above.
        QnCall(QNWLAPI.QNWL_ReadProfileData, m_pProfData, name.c_str());
        ConnectPreviousProfileSetting();
        return;
    }
    DebugLog(3, "[QnUI] Profile has been deleted! Clear m_pProfData\n");
    *m_pProfData = WLANPROFILE{};
}

// Gives way to the user who now has the console. m_bSessionLock stays 1 until OnSessionBack clears
// it and keeps TimerCheckWPACapTimer from selecting the adapter meanwhile.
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

// Keeps the adapter selected or released, tick after tick. Zero configuration state 2 leads to a
// release if the library is still WPA capable; another state leads to a new selection if it is
// not. From nWinOS 31 on, neither happens.
void TFormMain::TimerCheckWPACapTimer(TObject *)
{
    DebugLog(5, "[QnUI] --> TFormMain::TimerCheckWPACapTimer\n");
    const int zeroConfig = QnCall(QNWLAPI.QNWL_IsZeroConfig);
    if (QNWLAPI.nWinOS >= 31)
        return;
    if (zeroConfig != 2) {
        if (!m_bSessionLock)
            SelectAdapterAgain();
    } else if (QnCall(QNWLAPI.QNWL_IsWpaCapable) != 0) {
        QnCall(QNWLAPI.QNWL_Release);
    }
}

// Does nothing while the library reports WPA capability, so the timer can call it repeatedly
// without selecting twice. A failed selection is only logged, and a later tick can try again.
void TFormMain::SelectAdapterAgain()
{
    if (QnCall(QNWLAPI.QNWL_IsWpaCapable) != 0)
        return;
    DebugLog(5, "[QnUI] QNWL_AdapterSelect() again\n");
    // Success is 1 here, not 0.
    if (QnCall(QNWLAPI.QNWL_AdapterSelect, &QNWLAPI.selectedAdapter, &qsCallBackFunc, Application->Handle) != 1)
        DebugLog(1, "[QnUI] QNWL_AdapterSelect() return not QNWL_ERROR_SUCCESS\n");
}
