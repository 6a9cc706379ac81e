#include "hotspot/HotSpotForm.h"

#include "core/DebugLog.h"
#include "core/Settings.h"
#include "ui/ResourceForm.h"

TFormHotSpot *FormHotSpot = nullptr;

TFormHotSpot::TFormHotSpot(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormHotSpot";
    ClientWidth = 400;
    ClientHeight = 380;

    FrameHotSpotMain = PlacePage(new TFrameHotSpotMain(this), 334);

    TabBtnHotSpot = NewTabButton("TabBtnHotSpot", 8);
    TabBtnHotSpotAddCredential = NewTabButton("TabBtnHotSpotAddCredential", 34);
    TabBtnHotSpotAddProfile = NewTabButton("TabBtnHotSpotAddProfile", 60);
    TabBtnHotSpotSigma = NewTabButton("TabBtnHotSpotSigma", 86);
    TabBtnHotSpot->OnClick = Method(this, &TFormHotSpot::TabBtnHotSpotClick);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormHotSpot::SysBtnCloseClick);

    // The add and test pages come with Hotspot 2.0 switched on.
    TabBtnHotSpotAddCredential->Visible = false;
    TabBtnHotSpotAddProfile->Visible = false;
    TabBtnHotSpotSigma->Visible = false;
    ShowPage(nullptr, FrameHotSpotMain);
    m_bShowSigma = ReadINIInt("Settings", "HS20SIGMA", 0) == 1;

    OnCreate = Method(this, &TFormHotSpot::FormCreate);
}

TFormHotSpot::~TFormHotSpot()
{
    ForgetInstance(FormHotSpot, this);
}

void TFormHotSpot::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgAdvancedFormBG, SysBtnClose, r.ImgBtnAdvancedFormClose_Normal,
                        r.ImgBtnAdvancedFormClose_Down);
        SetImagePictures(TabBtnHotSpot, r.ImgBtnHotSpot_Normal, r.ImgBtnHotSpot_Down, r.ImgBtnHotSpot_Disabled);
        SetImagePictures(TabBtnHotSpotAddCredential, r.ImgBtnHotSpotAddCredential_Normal,
                         r.ImgBtnHotSpotAddCredential_Down, r.ImgBtnHotSpotAddCredential_Disabled);
        SetImagePictures(TabBtnHotSpotAddProfile, r.ImgBtnHotSpotAddProfile_Normal, r.ImgBtnHotSpotAddProfile_Down,
                         r.ImgBtnHotSpotAddProfile_Disabled);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = UIStr(STR_QUENOR_HOTSPOT);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    TabBtnHotSpot->Hint = UIStr(STR_HotSpot_MAINHINT);
    TabBtnHotSpotAddCredential->Hint = UIStr(STR_HotSpot_CREDHINT);
    TabBtnHotSpotAddProfile->Hint = UIStr(STR_HotSpot_PROFHINT);
    TabBtnHotSpot->ImageIndex = 1;
}

void TFormHotSpot::TabBtnHotSpotClick(TObject *Sender)
{
    TabBtnHotSpot->ImageIndex = 1;
    TabBtnHotSpotAddCredential->ImageIndex = 0;
    TabBtnHotSpotAddProfile->ImageIndex = 0;
    TabBtnHotSpotSigma->ImageIndex = 0;
    ShowPage(m_pCurrentPage, FrameHotSpotMain);
}

void TFormHotSpot::SysBtnCloseClick(TObject *Sender)
{
    Close();
}
