#include "station/ProfileEditForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "station/ProfileForm.h"
#include "ui/ResourceForm.h"

TFormProfileEdit *FormProfileEdit = nullptr;

namespace {

struct ExtRegCode {
    int code;
    const char *name;
    TUIStrId text;
    bool prefixed;
};

constexpr ExtRegCode kExtRegCodes[] = {
    {201, "QC_STATUS_WPS_EAP_M1_RECEIVED", STR_WPS_STATUS_UPNP_M1_RECEIVED, true},
    {202, "QC_STATUS_WPS_EAP_M2_SENT", STR_WPS_STATUS_UPNP_M2_SENT_OK, true},
    {203, "QC_STATUS_WPS_EAP_M3_RECEIVED", STR_WPS_STATUS_UPNP_M3_RECEIVED, true},
    {204, "QC_STATUS_WPS_EAP_M4_SENT", STR_WPS_STATUS_UPNP_M4_SENT_OK, true},
    {205, "QC_STATUS_WPS_EAP_M5_RECEIVED", STR_WPS_STATUS_UPNP_M5_RECEIVED, true},
    {206, "QC_STATUS_WPS_EAP_M6_SENT", STR_WPS_STATUS_UPNP_M6_SENT_OK, true},
    {207, "QC_STATUS_WPS_EAP_M7_RECEIVED", STR_WPS_STATUS_UPNP_M7_RECEIVED, true},
    {208, "QC_STATUS_WPS_EAP_M8_SENT", STR_WPS_STATUS_UPNP_M8_SENT_OK, true},
    {210, "QC_STATUS_WPS_EAP_FAILED", STR_WPS_STATUS_EXTREG_CONFIG_STA_FAIL, true},
    {211, "QC_STATUS_WPS_EAP_M3_NOT_RECEIVED", STR_WPS_STATUS_EAP_M3_NOT_RECEIVED, true},
    {212, "QC_STATUS_WPS_EAP_M5_NOT_RECEIVED", STR_WPS_STATUS_EAP_M5_NOT_RECEIVED, true},
    {213, "QC_STATUS_WPS_EAP_M7_NOT_RECEIVED", STR_WPS_STATUS_EAP_M7_NOT_RECEIVED, true},
    {214, "QC_STATUS_WPS_EAP_DEVICE_NOT_FOUND", STR_WPS_STATUS_UPNP_DEVICE_NOT_FOUND, false},
    {221, "QC_STATUS_WPS_EAP_WSC_DONE_RECEIVED", STR_WPS_STATUS_EXTREG_CONFIGSTA_OK, true},
    {222, "QC_STATUS_WPS_EAP_DEVICE_FOUND", STR_WPS_STATUS_UPNP_DEVICE_FOUND, false},
    {223, "QC_STATUS_WPS_EAP_DEVICE_REMOVED", STR_WPS_STATUS_UPNP_DEVICE_REMOVED, false},
    {224, "QC_STATUS_WPS_EAP_PROBREQ_RECEIVED", STR_WPS_STATUS_UPNP_PROBREQ_RECEIVED, false},
};

const ExtRegCode *FindExtRegCode(int code)
{
    for (const ExtRegCode &entry : kExtRegCodes)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

std::string WpsPrefix(int nWPSMode)
{
    return nWPSMode == 1 ? "PIN - " : nWPSMode == 2 ? "PBC - " : "";
}

} // namespace

std::string ExtRegWpsStatusText(int nStatus, int nWPSMode)
{
    const ExtRegCode *entry = FindExtRegCode(nStatus & 0xFF);
    if (!entry)
        return WpsPrefix(nWPSMode);
    return (entry->prefixed ? WpsPrefix(nWPSMode) : std::string()) + UIStr(entry->text);
}

TFormProfileEdit::TFormProfileEdit(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormProfileEdit";

    FrameProfileEditWPS = PlacePage(new TFrameProfileEditWPS(this), 172);
    FrameProfileEditWPSConnect = PlacePage(new TFrameProfileEditWPSConnect(this), 172);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormProfileEdit::SysBtnCloseClick);
    BtnProfileCancel = NewImageButton(this, "BtnProfileCancel", 300, 186, 24, 26, gsPushButton);
    BtnProfileBack = NewImageButton(this, "BtnProfileBack", 326, 186, 24, 26, gsPushButton);
    BtnProfileNext = NewImageButton(this, "BtnProfileNext", 352, 186, 24, 26, gsPushButton);

    TimerWPSHWPBC = NewTimer(this, "TimerWPSHWPBC", 1000, Method(this, &TFormProfileEdit::TimerWPSHWPBCTimer));

    // Defaults the editor offers, read before the library is initialised.
    QnCall(QNWLAPI.QNWL_ReadPSMode, &m_lPSMode);
    QnCall(QNWLAPI.QNWL_QueryWPSVersion, &m_ulWPSVersion);
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &m_CCX2Control);

    OnCreate = Method(this, &TFormProfileEdit::FormCreate);
}

TFormProfileEdit::~TFormProfileEdit()
{
    ForgetInstance(FormProfileEdit, this);
}

void TFormProfileEdit::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormProfileEdit::FormCreate()\n");
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgProfileFormBG, SysBtnClose, r.ImgBtnProfileEditFormClose_Normal,
                        r.ImgBtnProfileEditFormClose_Down);
        SetImagePictures(BtnProfileNext, r.ImgBtnProfileNext_Normal, r.ImgBtnProfileNext_Down,
                         r.ImgBtnProfileNext_Disabled);
        SetImagePictures(BtnProfileBack, r.ImgBtnProfileBack_Normal, r.ImgBtnProfileBack_Down,
                         r.ImgBtnProfileBack_Disabled);
        SetImagePictures(BtnProfileCancel, r.ImgBtnProfileCancel_Normal, r.ImgBtnProfileCancel_Down,
                         r.ImgBtnProfileCancel_Diabled);
    }
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnProfileNext->Hint = UIStr(STR_BtnHintNext);
    BtnProfileBack->Hint = UIStr(STR_BtnHintBack);
    BtnProfileCancel->Hint = UIStr(STR_BtnHintCancel);
    DebugLog(3, "[QnUI] <-- TFormProfileEdit::FormCreate()\n");
}

void TFormProfileEdit::SysBtnCloseClick(TObject *Sender)
{
    if (FormProfile && FormProfile->m_bWPSPending == 1 && m_pCurrentPage == FrameProfileEditWPSConnect) {
        ULONG running = 0;
        QnCall(QNWLAPI.QNWL_ReadWPSFlag, &running);
        if (running)
            OnWpsDisconnect();
    }
    if (FormProfile)
        FormProfile->m_bWPSPending = 0;
    Close();
}

void TFormProfileEdit::TimerWPSHWPBCTimer(TObject *Sender)
{
    // The hardware push button comes with the WPS engine.
}

void TFormProfileEdit::OnWpsDisconnect()
{
    QnCall(QNWLAPI.QNWL_WPSDisconnect);
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, FALSE);
    m_nWPSMode = 0;
}

void TFormProfileEdit::OnExtRegWpsMessage(int nStatus)
{
    const int code = nStatus & 0xFF;
    const ExtRegCode *entry = FindExtRegCode(code);
    if (entry)
        DebugLog(3, "[QnUI] ExtRegWPS message: %s\n", entry->name);
    m_strExtRegStatus = ExtRegWpsStatusText(code, m_nWPSMode);
    FrameProfileEditWPSConnect->editWPSStatus->Text = m_strExtRegStatus;
    switch (code) {
    case 210:
    case 221:
        for (TButton *b : {FrameProfileEditWPSConnect->BtnPIN, FrameProfileEditWPSConnect->BtnPBC,
                           FrameProfileEditWPSConnect->BtnFinish})
            b->Enabled = true;
        break;
    case 214:
    case 223: m_bEnableConfigSTA = 0; break;
    case 222: m_bEnableConfigSTA = 1; break;
    default: break;
    }
}
