// The WPS engine while a run is under way: the status poll and what each
// status code shows and does, the two-minute limit of the automatic PIN walk,
// the link check of the current PIN AP, the hardware push button, and the
// orderly end of a run.
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSConnectPage.h"
#include "station/ProfileForm.h"
#include "station/SelEnrolleeForm.h"
#include "ui/MainWindow.h"
#include "ui/ResourceForm.h"

namespace {

constexpr int kPinMode = 1;
constexpr int kPbcMode = 2;
// How long the text of codes 257 and 267 stays before the next poll.
constexpr unsigned kPauseMs = 2500;

std::string Prefix(ULONG statusWord)
{
    return UIStr(statusWord & WPS_STATUS_PIN_RUN ? STR_WPS_STATUS_PIN : STR_WPS_STATUS_PBC);
}

} // namespace

std::string WpsStatusText(ULONG statusWord)
{
    const wps::StatusRow *row = wps::FindStatus(statusWord & WPS_STATUS_CODE_MASK);
    std::string text = Prefix(statusWord);
    if (row && row->literal)
        text += row->literal;
    else if (row && row->hasText)
        text += UIStr(row->text);
    return text;
}

void TFormProfileEdit::TimerWPSStatusTimer(TObject *Sender)
{
    // A pause for codes 257 and 267 is over: the poll goes on at its pace.
    if (TimerWPSStatus->Interval != m_nWpsStatusInterval)
        TimerWPSStatus->Interval = m_nWpsStatusInterval;
    UpdateWpsStatus();
}

void TFormProfileEdit::ApplyNextAp(wps::NextAp variant, bool &restarted)
{
    restarted = false;
    if (variant == wps::NextAp::None || m_nWPSMode != kPinMode)
        return;
    const bool inList = m_nCurSelItem >= 0 && m_nCurSelItem < m_nWPSApCount;
    const bool walk =
        variant == wps::NextAp::D ? inList : m_bAutoSelect && inList && !(m_nConfigMode != 0 && m_bConfigSTA);
    if (!walk) {
        m_nCurSelItem = -1;
        return;
    }
    if (variant != wps::NextAp::B)
        TimerWPSNDISMediaDisconnected->Enabled = false;
    if (variant == wps::NextAp::C)
        StopWpsRoutine(TRUE);
    OnPinConnect();
    restarted = true;
}

BOOL TFormProfileEdit::UpdateWpsStatus()
{
    ULONG word = 0;
    if (QnCall(QNWLAPI.QNWL_QueryWPSStatus, &word) != 1)
        return FALSE;
    const ULONG code = word & WPS_STATUS_CODE_MASK;
    const wps::StatusRow *row = wps::FindStatus(code);
    if (row && row->name)
        DebugLog(3, "[QnUI] WPS status: %s\n", row->name);
    std::string text = WpsStatusText(word);
    if (row) {
        if (row->progress >= 0)
            SetWpsProgress(row->progress);
        if (row->stopTimer)
            TimerWPSStatus->Enabled = false;
        if (row->stopRoutine)
            StopWpsRoutine(TRUE);
        if (row->clearHwPbc) {
            m_nSecCount = 0;
            m_bHwPbcPressed = 0;
        }
        if (row->success) {
            // Storing the credentials starts the verification scan with its
            // own line; the step still ends on the run's line.
            const std::string got = OnWpsSuccess();
            if (!got.empty())
                SetWpsStatusText(Prefix(word) + got);
            return TRUE;
        }
        if (row->failureEnd)
            OnWpsFailureEnd();
        bool restarted = false;
        ApplyNextAp(row->nextAp, restarted);
        if (restarted)
            return TRUE;
    }
    SetWpsStatusText(text);
    if (row && row->pause && TimerWPSStatus->Enabled) {
        TimerWPSStatus->Enabled = false;
        TimerWPSStatus->Interval = kPauseMs;
        TimerWPSStatus->Enabled = true;
    }
    return TRUE;
}

std::string TFormProfileEdit::OnWpsSuccess()
{
    if (m_bConfigSTA) {
        DebugLog(3, "[QnUI] Show status text: External registrar configure enrollee successfully\n");
        SetWpsProgress(100);
        SetWpsStatusText(UIStr(STR_WPS_STATUS_EXTREG_CONFIGSTA_OK));
        TimerWPSStatus->Enabled = false;
        if (m_bUseEnrolleeList && FormSelEnrollee && FormSelEnrollee->Visible)
            FormSelEnrollee->ModalResult = mrCancel;
        Close();
        return {};
    }
    TimerWPSTwoMin->Enabled = false;
    TimerWPSNDISMediaDisconnected->Enabled = false;
    m_nWPSMode = kPbcMode;
    m_bRescan = 0;
    m_nCurSelItem = -1;
    DebugLog(3, "[QnUI] Show status text: Get WPS profile successfully\n");
    std::string text = UIStr(STR_WPS_STATUS_GET_PROFILE);
    StopWpsRoutine(FALSE);
    SetWpsProgress(100);
    m_profileWps = WPS_PROFILE{};
    QnCall(QNWLAPI.QNWL_QueryWPSProfile, &m_profileWps);
    // What the library hands back is bounded before it becomes profiles.
    wps::BoundProfile(m_profileWps);
    UCHAR channel = 0;
    if (QnCall(QNWLAPI.QNWL_QueryWPSAPChannel, &channel))
        m_nWPSAPChannel = channel;
    if (m_dwWPSVersion > WPS_VERSION_1 && QNWLAPI.bWPS2_SecurityAll == 0 && ModifyProfileForWPS2())
        text += UIStr(STR_WPS_STATUS_GET_PROFILE_DISCARD);
    WriteBackWpsProfiletoRegistry();
    SaveWpsCredentialsAsProfiles();
    return text;
}

void TFormProfileEdit::OnWpsFailureEnd()
{
    StopWpsRoutine(TRUE);
    // A run that failed on its AP is over (an automatic walk goes on to the
    // next one): the driver's run ends and the link the user had comes back,
    // on every system.
    if (!m_bAutoSelect && !FrameProfileEditWPS->chBoxExternalRegistrar->Checked)
        OnWpsDisconnect();
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA && !m_bAutoSelect)
        if (IMainWindow *main = MainWindow())
            main->SetRotateProfile(0);
}

void TFormProfileEdit::TimerWPSTwoMinTimer(TObject *Sender)
{
    DebugLog(3, "[QnUI] TimerWPSTwoMinTimer\n");
    TimerWPSTwoMin->Enabled = false;
    m_nWPSMode = kPbcMode;
    m_nCurSelItem = -1;
    m_bRescan = 0;
    StopWpsRoutine(TRUE);
    if (!m_bConfigSTA)
        OnWpsDisconnect();
    FrameProfileEditWPSConnect->BtnFinish->Enabled = true;
    SetWpsStatusText(UIStr(STR_WPS_STATUS_PIN) + UIStr(STR_WPS_STATUS_EAP_FAILED));
}

void TFormProfileEdit::TimerWPSNDISMediaDisconnectedTimer(TObject *Sender)
{
    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{});
    if (status.status == QnStatus_Connected)
        return;
    StopWpsRoutine(TRUE);
    OnPinConnect();
}

void TFormProfileEdit::TimerWPSHWPBCTimer(TObject *Sender)
{
    if (QnCall(QNWLAPI.QNWL_IsZeroConfig) == 2)
        return;
    int ticksNeeded = 4;
    ULONG mode = 0;
    if (QNWLAPI.QNWL_GetWPSHwPBCMode && QNWLAPI.QNWL_GetWPSHwPBCMode(&mode) == 1 && mode == 1)
        ticksNeeded = 1;
    if (ticksNeeded == 4 || m_nSecCount == 0)
        QnCall(QNWLAPI.QNWL_QueryWPSHwPbc, &m_lHwPbc);
    if (m_lHwPbc != 0)
        m_bHwPbcPressed = 1;
    if (m_bHwPbcPressed)
        ++m_nSecCount;
    DebugLog(3, "[QnUI] TFormProfileEdit::TimerWPSHWPBCTimer QNWL_QueryWPSHwPbc(&lHwPbc) = %d ,m_nSecCount  = %d!!\n",
             static_cast<int>(m_lHwPbc), m_nSecCount);
    if (m_bHwPbcPressed && m_nSecCount == ticksNeeded) {
        QnCall(QNWLAPI.QNWL_WriteWPSFlag, TRUE);
        HwPbcConnect();
    }
}

BOOL TFormProfileEdit::HwPbcConnect()
{
    DebugLog(3, "[QnUI] HwPbcConnect\n");
    if (IMainWindow *main = MainWindow())
        main->StopRetryTimer();
    if (QnCall(QNWLAPI.QNWL_QueryOPMode) != static_cast<int>(OP_MODE_STA_WIFI_DIRECT) &&
        QNWLAPI.nWinOS < QNWL_WINOS_WIN8)
        if (IMainWindow *main = MainWindow())
            main->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
    StopWpsTimers();
    m_profileWps = WPS_PROFILE{};
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        QnCall(QNWLAPI.QNWL_WlanDisconnect);
        QnCall(QNWLAPI.QNWL_WlanDeleteAllWindowsProfiles);
    } else {
        QnCall(QNWLAPI.QNWL_StopAuth);
        QnCall(QNWLAPI.QNWL_SetAuthMode, 0);
    }
    // The run is the driver's push-button exchange: its status comes from
    // the poll, and its success is stored like any enrollee run's.
    m_nWPSMode = kPbcMode;
    m_nConfigMode = 0;
    m_bConfigSTA = 0;
    WriteBackWpsProfiletoRegistry();
    StartWpsRoutine();
    return TRUE;
}

void TFormProfileEdit::OnWpsDisconnect()
{
    DebugLog(3, "[QnUI] --> TFormProfileEdit::OnWpsDisconnect\n");
    if (m_bConfigSTA)
        TimerWPSStatus->Enabled = false;
    DebugLog(3, "[QnUI] Set m_nWPSMode as 2 (PBC)\n");
    m_nWPSMode = kPbcMode;
    DebugLog(3, "[QnUI] call QNWL_WriteWPSFlag(FALSE)\n");
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, FALSE);
    DebugLog(3, "[QnUI] Stop TIMER_WPS_NDIS_MEDIA_DISCONNECTED\n");
    TimerWPSNDISMediaDisconnected->Enabled = false;
    DebugLog(3, "[QnUI] Stop TIMER_WPS_TWO_MINUTES\n");
    TimerWPSTwoMin->Enabled = false;
    m_nCurSelItem = -1;
    m_bRescan = 0;
    StopWpsRoutine(TRUE);
    IMainWindow *main = MainWindow();
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        if (!m_bConfigSTA) {
            DebugLog(3, "[QnUI] call QNWL_WPSDisconnect()\n");
            QnCall(QNWLAPI.QNWL_WPSDisconnect);
        }
        DebugLog(3, "[QnUI] Set G_bRotateProfile as FALSE\n");
        if (main)
            main->SetRotateProfile(0);
        SetWpsStatusText("");
        SetWpsProgress(0);
    } else {
        DebugLog(3, "[QnUI] Set G_bRotateProfile as FALSE\n");
        if (main)
            main->SetRotateProfile(0);
        if (!m_bConfigSTA) {
            DebugLog(3, "[QnUI] call QNWL_Disconnect()\n");
            QnCall(QNWLAPI.QNWL_Disconnect);
        }
        QnCall(QNWLAPI.QNWL_WriteWPSFlag, FALSE);
        SetWpsStatusText("");
    }
    // The run took the link down and brought no credential: the active
    // profile is applied again. The external registrar never took it.
    if (!m_bConfigSTA && FormProfile)
        FormProfile->SetOidFromReg(FALSE);
}
