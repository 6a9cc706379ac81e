#include "display/WFADispDevDetailInfoForm.h"

#include "ui/ResourceForm.h"

TFormWFADispDevDetailInfo *FormWFADispDevDetailInfo = nullptr;

TFormWFADispDevDetailInfo::TFormWFADispDevDetailInfo(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWFADispDevDetailInfo";

    grpBoxDevInfo = new TGroupBox(this);
    grpBoxDevInfo->Name = "grpBoxDevInfo";
    grpBoxDevInfo->Parent = this;
    grpBoxDevInfo->SetBounds(16, 40, 368, 160);
    grpBoxDevInfo->Caption = "Device info subelement";

    SysBtnClose = new TQnImage(this);
    SysBtnClose->Name = "SysBtnClose";
    SysBtnClose->Parent = this;
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->ImageStyle = gsPushButton;
    SysBtnClose->ImageSource = gsrcImage;
    SysBtnClose->OnClick = Method(this, &TFormWFADispDevDetailInfo::SysBtnCloseClick);

    OnCreate = Method(this, &TFormWFADispDevDetailInfo::FormCreate);
}

TFormWFADispDevDetailInfo::~TFormWFADispDevDetailInfo()
{
    if (FormWFADispDevDetailInfo == this)
        FormWFADispDevDetailInfo = nullptr;
}

void TFormWFADispDevDetailInfo::FormCreate(TObject *Sender)
{
    if (FormResource) {
        ImgBackground->Picture->Assign(FormResource->ImgSiteSurveyFormBG->Picture);
        SysBtnClose->Image0 = FormResource->ImgBtnSiteSurveyFormClose_Normal;
        SysBtnClose->Image1 = FormResource->ImgBtnSiteSurveyFormClose_Down;
    }
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
}

void TFormWFADispDevDetailInfo::SysBtnCloseClick(TObject *Sender)
{
    Close();
}
