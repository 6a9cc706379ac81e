#include "station/SiteSurveyForm.h"

#include "core/BssidRepository.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditForm.h"
#include "ui/MainWindow.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

TFormSiteSurvey *FormSiteSurvey = nullptr;
std::atomic<BOOL> m_bSurveyComplete{0};

namespace {

void SetEnabledIfChanged(TControl *control, bool enabled)
{
    if (control->Enabled != enabled)
        control->Enabled = enabled;
}

} // namespace

TFormSiteSurvey::TFormSiteSurvey(TComponent *AOwner)
    : TFormBase(AOwner), m_ConnectProfile(std::make_unique<WLANPROFILE>())
{
    Name = "FormSiteSurvey";
    Caption = "Wireless Network";
    m_pConnectProfile = m_ConnectProfile.get();
    m_ulBssidListSize =
        QNWLAPI.QNWL_GetWinOS && QNWLAPI.nWinOS < QNWL_WINOS_XP ? QNWL_SCAN_BUFFER_SMALL : 2 * QNWL_SCAN_BUFFER_SMALL;
    m_BssidBuffer = std::make_unique<BYTE[]>(m_ulBssidListSize);
    m_pBssidList = m_BssidBuffer.get();

    BtnSiteSurveyRescan = NewImageButton(this, "BtnSiteSurveyRescan", 16, 186, 24, 26, gsPushButton);
    BtnSiteSurveyAdd2Prof = NewImageButton(this, "BtnSiteSurveyAdd2Prof", 42, 186, 24, 26, gsPushButton);
    BtnSiteSurveyConnect = NewImageButton(this, "BtnSiteSurveyConnect", 344, 172, 40, 40, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    BtnSiteSurveyRescan->OnClick = Method(this, &TFormSiteSurvey::BtnSiteSurveyRescanClick);
    SysBtnClose->OnClick = Method(this, &TFormSiteSurvey::SysBtnCloseClick);

    lvApList = NewReportList(this, "lvApList", 16, 40, 368, 140, {20, 115, 30, 30, 20, 20, 20, 20, 20, 50});
    lvApList->ShowColumnHeaders = false;
    lvApList->Color = kSkinBackgroundColor;

    TimerSiteSurvey = NewTimer(this, "TimerSiteSurvey", 2000, Method(this, &TFormSiteSurvey::TimerSiteSurveyTimer));
    TimerReScanOn = NewTimer(this, "TimerReScanOn", 3000, Method(this, &TFormSiteSurvey::TimerReScanOnTimer));

    lblCaptionText->Caption = UIStr(STR_RESCANNING);
    lblCaptionText->Caption = UIStr(STR_BtnHintSiteSurvey);

    OnCreate = Method(this, &TFormSiteSurvey::FormCreate);
    OnShow = Method(this, &TFormSiteSurvey::FormShow);
    OnDestroy = Method(this, &TFormSiteSurvey::FormDestroy);
}

TFormSiteSurvey::~TFormSiteSurvey()
{
    ForgetInstance(FormSiteSurvey, this);
}

void TFormSiteSurvey::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgSiteSurveyFormBG, SysBtnClose, r.ImgBtnSiteSurveyFormClose_Normal,
                        r.ImgBtnSiteSurveyFormClose_Down);
        SetImagePictures(BtnSiteSurveyRescan, r.ImgBtnSiteSurveyRescan_Normal, r.ImgBtnSiteSurveyRescan_Down,
                         r.ImgBtnSiteSurveyRescan_Disabled);
        SetImagePictures(BtnSiteSurveyConnect, r.ImgBtnSiteSurveyConnect_Normal, r.ImgBtnSiteSurveyConnect_Down,
                         r.ImgBtnSiteSurveyConnect_Disabled);
        SetImagePictures(BtnSiteSurveyAdd2Prof, r.ImgBtnSiteSurveyAdd2Prof_Normal, r.ImgBtnSiteSurveyAdd2Prof_Down,
                         r.ImgBtnSiteSurveyAdd2Prof_Disabled);
    }
    TFormBase::FormCreate(Sender);
    BtnSiteSurveyRescan->Hint = UIStr(STR_BtnHintRescan);
    BtnSiteSurveyAdd2Prof->Hint = UIStr(STR_BtnHintAddToProfile);
    BtnSiteSurveyConnect->Hint = UIStr(STR_BtnHintConnect);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);

    lvApList->Items->Clear();
    lvApList->Items->Add();
    ForceUpdateBssidList();
    TimerReScanOn->Enabled = true;
    ButtonShowHide();
}

void TFormSiteSurvey::FormShow(TObject *Sender)
{
    ForceUpdateBssidList();
}

void TFormSiteSurvey::FormDestroy(TObject *Sender)
{
    TimerSiteSurvey->Enabled = false;
    TimerReScanOn->Enabled = false;
}

void TFormSiteSurvey::SysBtnCloseClick(TObject *Sender)
{
    TimerReScanOn->Enabled = false;
    Close();
}

void TFormSiteSurvey::BtnSiteSurveyRescanClick(TObject *Sender)
{
    m_bRescan = 1;
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        QnCall(QNWLAPI.QNWL_SiteSurveyScan, &TFormSiteSurvey::FuncScanFinished);
    } else {
        if (QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER)
            QnCall(QNWLAPI.QNWL_SiteSurveyScan, &TFormSiteSurvey::FuncScanFinished);
        ForceUpdateBssidList();
    }
    ButtonShowHide();
}

void TFormSiteSurvey::FuncScanFinished()
{
    // Runs on the library's thread: only the two flags are written.
    if (QnCall(QNWLAPI.QNWL_IsWAPIConnecting) != 0)
        return;
    m_bSurveyComplete = 1;
    if (FormSiteSurvey)
        FormSiteSurvey->m_bRescan = 0;
}

bool TFormSiteSurvey::QueryScanList()
{
    // A list larger than the buffer is asked for again with the size the
    // library needs.
    const int result = qn::QueryScanList(QNWLAPI, m_BssidBuffer, m_ulBssidListSize);
    m_pBssidList = m_BssidBuffer.get();
    if (result != QNWL_ERROR_SUCCESS) {
        DebugLog(1, "[QnUI] QNWL_SiteSurveyQuery() fail, return value = %d\n", result);
        m_bRescan = 0;
        m_bSurveyComplete = 0;
        ButtonShowHide();
        return false;
    }
    const qn::BssidListView list(m_pBssidList, m_ulBssidListSize);
    DebugLog(3, "[QnUI] QNWL_SiteSurveyQuery() NumberOfItems = %u\n", list.ClaimedCount());
    for (ULONG i = 0; i < list.Count(); ++i) {
        // The entry is a copy: keep it alive while its address is read.
        const NDIS_WLAN_BSSID_EX entry = list.Fixed(i);
        const UCHAR *m = entry.MacAddress;
        DebugLog(3, "[QnUI] %02X:%02X:%02X:%02X:%02X:%02X\n", m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    return true;
}

void TFormSiteSurvey::MergeIntoRepository()
{
    if (m_pBssidList)
        QNWLAPI.UpdateRepositBssidList(m_pBssidList, m_ulBssidListSize);
}

void TFormSiteSurvey::ForceUpdateBssidList()
{
    if (!QueryScanList())
        return;
    MergeIntoRepository();
    RefreshApList();
}

void TFormSiteSurvey::RefreshApList()
{
    m_bSurveyComplete = 0;
    m_bRescan = 0;
    if (QNWLAPI.pRepositBssidList && QNWLAPI.ulRepositBufSize > 0) {
        if (QNWLAPI.ulRepositBufSize > m_ulBssidListSize) {
            m_ulBssidListSize = QNWLAPI.ulRepositBufSize;
            m_BssidBuffer = std::make_unique<BYTE[]>(m_ulBssidListSize);
            m_pBssidList = m_BssidBuffer.get();
        }
        std::memset(m_pBssidList, 0, m_ulBssidListSize);
        std::memcpy(m_pBssidList, QNWLAPI.pRepositBssidList, std::min(QNWLAPI.ulRepositBufSize, m_ulBssidListSize));
    }

    m_bFillingList = 1;
    lvApList->Items->BeginUpdate();
    lvApList->Items->Clear();
    const qn::BssidListView list(m_pBssidList, m_ulBssidListSize);
    for (ULONG i = 0; i < list.Count(); ++i) {
        const NDIS_WLAN_BSSID_EX entry = list.Fixed(i);
        TListItem *item = lvApList->Items->Add();
        item->Caption = "";
        item->ImageIndex = 12;
        item->SubItems->Add(std::string(list.Ssid(i)));
        item->SubItems->Add("");
        const int channel = QnCallOr(-1, QNWLAPI.QNWL_FrequencyToChannel, entry.Configuration.DSConfig);
        item->SubItems->Add(channel == -1 ? std::string() : std::to_string(static_cast<unsigned>(channel)));
        for (int i = 0; i < 5; ++i)
            item->SubItems->Add("");
        char signal[16];
        std::snprintf(signal, sizeof signal, "%5d%%", QnCall(QNWLAPI.QNWL_RssiToPercent, entry.Rssi));
        item->SubItems->Add(signal);
    }
    lvApList->Items->EndUpdate();
    m_bFillingList = 0;
}

void TFormSiteSurvey::TimerSiteSurveyTimer(TObject *Sender)
{
    if (m_bSurveyComplete) {
        if (!QueryScanList())
            return;
        MergeIntoRepository();
        RefreshApList();
        if (m_bConnectAfterScan == 1) {
            m_bConnectAfterScan = 0;
            if (IMainWindow *main = MainWindow())
                main->InsertAction(m_AfterScanAction.nType, m_AfterScanAction.ulData);
        }
    }
    ButtonShowHide();
}

void TFormSiteSurvey::TimerReScanOnTimer(TObject *Sender)
{
    TimerReScanOn->Enabled = false;
    if (m_bRescan)
        return;
    ULONG hardware = 1;
    ULONG software = 1;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hardware, &software);
    if (hardware && software)
        BtnSiteSurveyRescanClick(this);
}

void TFormSiteSurvey::StartReScanOnTimer()
{
    TimerReScanOn->Interval = 3000;
    TimerReScanOn->Enabled = true;
}

void TFormSiteSurvey::ShowRescanningRow()
{
    lvApList->Items->Clear();
    TListItem *item = lvApList->Items->Add();
    item->Caption = "";
    item->ImageIndex = 12;
    item->SubItems->Add(UIStr(STR_RESCANNING));
}

void TFormSiteSurvey::ButtonShowHide()
{
    const bool managed = QNWLAPI.nWinOS >= QNWL_WINOS_VISTA
                             ? QnCall(QNWLAPI.QNWL_CheckMSConfigService) != 0
                             : QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER;
    const int wapi = QnCall(QNWLAPI.QNWL_IsWAPIConnecting);
    if (wapi == 1)
        m_bRescan = 0;
    if (m_bWAPIConnecting == 1 && wapi == 0) {
        m_bRescan = 1;
        QnCall(QNWLAPI.QNWL_SiteSurveyScan, &TFormSiteSurvey::FuncScanFinished);
    }
    m_bWAPIConnecting = wapi;

    const int radio = QnCall(QNWLAPI.QNWL_ReadRadioStatus);
    const bool ready = radio != 0 && !m_bRescan;
    SetEnabledIfChanged(BtnSiteSurveyRescan, ready);
    lblCaptionText->Caption = UIStr(!ready && radio == 1 ? STR_RESCANNING : STR_BtnHintSiteSurvey);
    const bool canConnect = ready && managed && lvApList->Items->Count > 0;
    SetEnabledIfChanged(BtnSiteSurveyConnect, canConnect);
    SetEnabledIfChanged(BtnSiteSurveyAdd2Prof, canConnect && (QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0 ||
                                                              QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetProfile) == 1));
}

void TFormSiteSurvey::SecurityConnection()
{
    if (!FormProfileEdit)
        return;
    FormProfileEdit->BuildProfileRecord(*m_pConnectProfile);
    m_ConnectAction.nType = ACTION_PROFILE;
    m_ConnectAction.ulData = reinterpret_cast<uintptr_t>(m_pConnectProfile);
    if (IMainWindow *main = MainWindow()) {
        main->SetReConnect(1);
        main->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(m_pConnectProfile));
    }
}
