#include "direct/WiFiDirectMediaSharingForm.h"

#include "direct/WiFiDirectForm.h"
#include "ui/ResourceForm.h"

TFormWiFiDirectMediaSharing *FormWiFiDirectMediaSharing = nullptr;

namespace {

TQnImage *NewButton(TFormWiFiDirectMediaSharing *owner, const char *name, int left, int top)
{
    auto *button = new TQnImage(owner);
    button->Name = name;
    button->Parent = owner;
    button->SetBounds(left, top, 24, 26);
    button->ImageStyle = gsPushButton;
    button->ImageSource = gsrcImage;
    return button;
}

TLabel *NewLabel(TFormWiFiDirectMediaSharing *owner, const char *name, int left, int top)
{
    auto *label = new TLabel(owner);
    label->Name = name;
    label->Parent = owner;
    label->SetBounds(left, top, 120, 13);
    label->Transparent = true;
    return label;
}

TEdit *NewEdit(TFormWiFiDirectMediaSharing *owner, const char *name, int top)
{
    auto *edit = new TEdit(owner);
    edit->Name = name;
    edit->Parent = owner;
    edit->SetBounds(140, top, 200, 21);
    return edit;
}

} // namespace

TFormWiFiDirectMediaSharing::TFormWiFiDirectMediaSharing(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectMediaSharing";

    lblServiceStatusText = NewLabel(this, "lblServiceStatusText", 16, 56);
    lblServiceStatus = NewLabel(this, "lblServiceStatus", 140, 56);
    lblServerName = NewLabel(this, "lblServerName", 16, 86);
    editServerName = NewEdit(this, "editServerName", 82);
    editServerName->MaxLength = 32;
    lblSharingFolder = NewLabel(this, "lblSharingFolder", 16, 116);
    editSharingFolder = NewEdit(this, "editSharingFolder", 112);
    editSharingFolder->ReadOnly = true;
    BtnSharingFolderBrowse = NewButton(this, "BtnSharingFolderBrowse", 346, 110);

    BtnMediaSharingStart = NewButton(this, "BtnMediaSharingStart", 300, 186);
    BtnMediaSharingReStart = NewButton(this, "BtnMediaSharingReStart", 326, 186);
    BtnMediaSharingCancel = NewButton(this, "BtnMediaSharingCancel", 352, 186);
    SysBtnClose = NewButton(this, "SysBtnClose", 370, 8);
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectMediaSharing::SysBtnCloseClick);

    // Enabled in the form; it only acts on a pending request.
    TimerCheckStatus = new TTimer(this);
    TimerCheckStatus->Name = "TimerCheckStatus";
    TimerCheckStatus->Interval = 1000;

    OnCreate = Method(this, &TFormWiFiDirectMediaSharing::FormCreate);
}

TFormWiFiDirectMediaSharing::~TFormWiFiDirectMediaSharing()
{
    if (FormWiFiDirect)
        FormWiFiDirect->m_bMainFormClosing = 1;
    if (FormWiFiDirectMediaSharing == this)
        FormWiFiDirectMediaSharing = nullptr;
}

void TFormWiFiDirectMediaSharing::FormCreate(TObject *Sender)
{
    m_strFolderPath.clear();
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgWiFiDirectMediaSharingForm->Picture);
        SysBtnClose->Image0 = r.ImgBtnWiFiDirectProfileFormClose_Normal;
        SysBtnClose->Image1 = r.ImgBtnWiFiDirectProfileFormClose_Down;
        BtnMediaSharingStart->Image0 = r.ImgBtnMediaSharingStart_Normal;
        BtnMediaSharingStart->Image1 = r.ImgBtnMediaSharingStart_Down;
        BtnMediaSharingStart->Image3 = r.ImgBtnMediaSharingStart_Disabled;
        BtnMediaSharingReStart->Image0 = r.ImgBtnMediaSharingReStart_Normal;
        BtnMediaSharingReStart->Image1 = r.ImgBtnMediaSharingReStart_Down;
        BtnMediaSharingReStart->Image3 = r.ImgBtnMediaSharingReStart_Disabled;
        BtnMediaSharingCancel->Image0 = r.ImgBtnMediaSharingStop_Normal;
        BtnMediaSharingCancel->Image1 = r.ImgBtnMediaSharingStop_Down;
        BtnMediaSharingCancel->Image3 = r.ImgBtnMediaSharingStop_Disabled;
    }
    BtnSharingFolderBrowse->Hint = UIStr(STR_BROWSE);
    lblSharingFolder->Caption = UIStr(STR_WIFIDIRECT_SHARING_FOLDER);
    lblServiceStatusText->Caption = UIStr(STR_SERVICE_STATUS);
    lblServiceStatus->Caption = "";
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnMediaSharingStart->Hint = UIStr(STR_MEDIASHARING_START);
    BtnMediaSharingReStart->Hint = UIStr(STR_MEDIASHARING_RESTART);
    BtnMediaSharingCancel->Hint = UIStr(STR_MEDIASHARING_STOP);
    lblCaptionText->Caption = UIStr(STR_WIFIDIRECT_MEDIA_SHARING);
    TFormBase::FormCreate(Sender);
}

void TFormWiFiDirectMediaSharing::SysBtnCloseClick(TObject *Sender)
{
    Close();
}
