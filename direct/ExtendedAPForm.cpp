#include "direct/ExtendedAPForm.h"

#include "ui/ResourceForm.h"

TFormExtendedAP *FormExtendedAP = nullptr;

TFormExtendedAP::TFormExtendedAP(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormExtendedAP";

    FrameExtendedAPConfig = NewPage("FrameExtendedAPConfig", 172);
    FrameExtendedAPMacTable = NewPage("FrameExtendedAPMacTable", 172);

    TabBtnConfig = NewTabButton("TabBtnConfig", 8);
    TabBtnMacTable = NewTabButton("TabBtnMacTable", 34);
    TabBtnConfig->OnClick = Method(this, &TFormExtendedAP::TabBtnConfigClick);
    TabBtnMacTable->OnClick = Method(this, &TFormExtendedAP::TabBtnMacTableClick);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormExtendedAP::SysBtnCloseClick);

    OnCreate = Method(this, &TFormExtendedAP::FormCreate);
    OnShow = Method(this, &TFormExtendedAP::FormShow);
}

TFormExtendedAP::~TFormExtendedAP()
{
    ForgetInstance(FormExtendedAP, this);
}

void TFormExtendedAP::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgExtendedAPFormBG, SysBtnClose, r.ImgBtnExtendedAPFormClose_Normal,
                        r.ImgBtnExtendedAPFormClose_Down);
        SetImagePictures(TabBtnConfig, r.ImgBtnExtendedAPConfig_Normal, r.ImgBtnExtendedAPConfig_Down,
                         r.ImgBtnExtendedAPConfig_Disabled);
        SetImagePictures(TabBtnMacTable, r.ImgBtnExtendedAPMacTable_Normal, r.ImgBtnExtendedAPMacTable_Down,
                         r.ImgBtnExtendedAPMacTable_Disabled);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = UIStr(STR_BtnHintExtendedAP);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    TabBtnConfig->Hint = UIStr(STR_BtnHintExtAPConfig);
    TabBtnMacTable->Hint = UIStr(STR_BtnHintExtAPMacTable);
}

void TFormExtendedAP::FormShow(TObject *Sender)
{
    TabBtnConfig->ImageIndex = 1;
    TabBtnMacTable->ImageIndex = 0;
    ShowPage(m_pCurrentPage, FrameExtendedAPConfig);
}

void TFormExtendedAP::TabBtnConfigClick(TObject *Sender)
{
    TabBtnMacTable->ImageIndex = 0;
    TabBtnConfig->ImageIndex = 1;
    ShowPage(m_pCurrentPage, FrameExtendedAPConfig);
}

void TFormExtendedAP::TabBtnMacTableClick(TObject *Sender)
{
    TabBtnConfig->ImageIndex = 0;
    TabBtnMacTable->ImageIndex = 1;
    ShowPage(m_pCurrentPage, FrameExtendedAPMacTable);
}

void TFormExtendedAP::SysBtnCloseClick(TObject *Sender)
{
    Hide();
}
