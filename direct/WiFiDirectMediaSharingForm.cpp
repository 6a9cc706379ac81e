#include "direct/WiFiDirectMediaSharingForm.h"

#include "direct/WiFiDirectForm.h"
#include "ui/ResourceForm.h"

TFormWiFiDirectMediaSharing *FormWiFiDirectMediaSharing = nullptr;

namespace {

// Texts stand on the skin's background.
TLabel *NewSkinLabel(TFormWiFiDirectMediaSharing *owner, const char *name, int left, int top)
{
    TLabel *label = NewLabel(owner, name, left, top, 120, 13);
    label->Transparent = true;
    return label;
}

} // namespace

TFormWiFiDirectMediaSharing::TFormWiFiDirectMediaSharing(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectMediaSharing";

    lblServiceStatusText = NewSkinLabel(this, "lblServiceStatusText", 16, 56);
    lblServiceStatus = NewSkinLabel(this, "lblServiceStatus", 140, 56);
    lblServerName = NewSkinLabel(this, "lblServerName", 16, 86);
    editServerName = NewEdit(this, "editServerName", 140, 82, 200);
    editServerName->MaxLength = 32;
    lblSharingFolder = NewSkinLabel(this, "lblSharingFolder", 16, 116);
    editSharingFolder = NewEdit(this, "editSharingFolder", 140, 112, 200);
    editSharingFolder->ReadOnly = true;
    BtnSharingFolderBrowse = NewImageButton(this, "BtnSharingFolderBrowse", 346, 110, 24, 26, gsPushButton);

    BtnMediaSharingStart = NewImageButton(this, "BtnMediaSharingStart", 300, 186, 24, 26, gsPushButton);
    BtnMediaSharingReStart = NewImageButton(this, "BtnMediaSharingReStart", 326, 186, 24, 26, gsPushButton);
    BtnMediaSharingCancel = NewImageButton(this, "BtnMediaSharingCancel", 352, 186, 24, 26, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectMediaSharing::SysBtnCloseClick);

    // Enabled in the form; it only acts on a pending request.
    TimerCheckStatus = NewTimer(this, "TimerCheckStatus", 1000, nullptr);
    TimerCheckStatus->Enabled = true;

    OnCreate = Method(this, &TFormWiFiDirectMediaSharing::FormCreate);
}

TFormWiFiDirectMediaSharing::~TFormWiFiDirectMediaSharing()
{
    if (FormWiFiDirect)
        FormWiFiDirect->m_bMainFormClosing = 1;
    ForgetInstance(FormWiFiDirectMediaSharing, this);
}

void TFormWiFiDirectMediaSharing::FormCreate(TObject *Sender)
{
    m_strFolderPath.clear();
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgWiFiDirectMediaSharingForm, SysBtnClose, r.ImgBtnWiFiDirectProfileFormClose_Normal,
                        r.ImgBtnWiFiDirectProfileFormClose_Down);
        SetImagePictures(BtnMediaSharingStart, r.ImgBtnMediaSharingStart_Normal, r.ImgBtnMediaSharingStart_Down,
                         r.ImgBtnMediaSharingStart_Disabled);
        SetImagePictures(BtnMediaSharingReStart, r.ImgBtnMediaSharingReStart_Normal, r.ImgBtnMediaSharingReStart_Down,
                         r.ImgBtnMediaSharingReStart_Disabled);
        SetImagePictures(BtnMediaSharingCancel, r.ImgBtnMediaSharingStop_Normal, r.ImgBtnMediaSharingStop_Down,
                         r.ImgBtnMediaSharingStop_Disabled);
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
