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

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWFADispDevDetailInfo::SysBtnCloseClick);

    OnCreate = Method(this, &TFormWFADispDevDetailInfo::FormCreate);
}

TFormWFADispDevDetailInfo::~TFormWFADispDevDetailInfo()
{
    ForgetInstance(FormWFADispDevDetailInfo, this);
}

void TFormWFADispDevDetailInfo::FormCreate(TObject *Sender)
{
    if (FormResource) {
        SetSkinPictures(FormResource->ImgSiteSurveyFormBG, SysBtnClose, FormResource->ImgBtnSiteSurveyFormClose_Normal,
                        FormResource->ImgBtnSiteSurveyFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
}

void TFormWFADispDevDetailInfo::SysBtnCloseClick(TObject *Sender)
{
    Close();
}
