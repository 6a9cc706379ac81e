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

TQnImage *NewButton(TFormProfileEdit *owner, const char *name, int left, int top)
{
    auto *button = new TQnImage(owner);
    button->Name = name;
    button->Parent = owner;
    button->SetBounds(left, top, 24, 26);
    button->ImageStyle = gsPushButton;
    button->ImageSource = gsrcImage;
    return button;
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

    FrameProfileEditWPS = new TFrameProfileEditWPS(this);
    FrameProfileEditWPS->Parent = this;
    FrameProfileEditWPS->SetBounds(0, 46, 400, 172);
    FrameProfileEditWPSConnect = new TFrameProfileEditWPSConnect(this);
    FrameProfileEditWPSConnect->Parent = this;
    FrameProfileEditWPSConnect->SetBounds(0, 46, 400, 172);

    SysBtnClose = NewButton(this, "SysBtnClose", 370, 8);
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->OnClick = Method(this, &TFormProfileEdit::SysBtnCloseClick);
    BtnProfileCancel = NewButton(this, "BtnProfileCancel", 300, 186);
    BtnProfileBack = NewButton(this, "BtnProfileBack", 326, 186);
    BtnProfileNext = NewButton(this, "BtnProfileNext", 352, 186);

    TimerWPSHWPBC = new TTimer(this);
    TimerWPSHWPBC->Name = "TimerWPSHWPBC";
    TimerWPSHWPBC->Enabled = false;
    TimerWPSHWPBC->Interval = 1000;
    TimerWPSHWPBC->OnTimer = Method(this, &TFormProfileEdit::TimerWPSHWPBCTimer);

    // Defaults the editor offers, read before the library is initialised.
    QnCall(QNWLAPI.QNWL_ReadPSMode, &m_lPSMode);
    QnCall(QNWLAPI.QNWL_QueryWPSVersion, &m_ulWPSVersion);
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &m_CCX2Control);

    OnCreate = Method(this, &TFormProfileEdit::FormCreate);
}

TFormProfileEdit::~TFormProfileEdit()
{
    if (FormProfileEdit == this)
        FormProfileEdit = nullptr;
}

void TFormProfileEdit::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormProfileEdit::FormCreate()\n");
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgProfileFormBG->Picture);
        SysBtnClose->Image0 = r.ImgBtnProfileEditFormClose_Normal;
        SysBtnClose->Image1 = r.ImgBtnProfileEditFormClose_Down;
        BtnProfileNext->Image0 = r.ImgBtnProfileNext_Normal;
        BtnProfileNext->Image1 = r.ImgBtnProfileNext_Down;
        BtnProfileNext->Image3 = r.ImgBtnProfileNext_Disabled;
        BtnProfileBack->Image0 = r.ImgBtnProfileBack_Normal;
        BtnProfileBack->Image1 = r.ImgBtnProfileBack_Down;
        BtnProfileBack->Image3 = r.ImgBtnProfileBack_Disabled;
        BtnProfileCancel->Image0 = r.ImgBtnProfileCancel_Normal;
        BtnProfileCancel->Image1 = r.ImgBtnProfileCancel_Down;
        BtnProfileCancel->Image3 = r.ImgBtnProfileCancel_Diabled;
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
    case 223:
        m_bEnableConfigSTA = 0;
        break;
    case 222:
        m_bEnableConfigSTA = 1;
        break;
    default:
        break;
    }
}
