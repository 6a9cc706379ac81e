#include "hotspot/HotSpotForm.h"

#include "core/DebugLog.h"
#include "core/Settings.h"
#include "ui/ResourceForm.h"

TFormHotSpot *FormHotSpot = nullptr;

namespace {

TQnImage *NewTab(TFormHotSpot *owner, const char *name, int left)
{
    auto *tab = new TQnImage(owner);
    tab->Name = name;
    tab->Parent = owner;
    tab->SetBounds(left, 19, 24, 26);
    tab->ImageStyle = gsTabButton;
    tab->ImageSource = gsrcImage;
    return tab;
}

} // namespace

TFormHotSpot::TFormHotSpot(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormHotSpot";
    ClientWidth = 400;
    ClientHeight = 380;

    FrameHotSpotMain = new TFrameHotSpotMain(this);
    FrameHotSpotMain->Parent = this;
    FrameHotSpotMain->SetBounds(0, 46, 400, 334);

    TabBtnHotSpot = NewTab(this, "TabBtnHotSpot", 8);
    TabBtnHotSpotAddCredential = NewTab(this, "TabBtnHotSpotAddCredential", 34);
    TabBtnHotSpotAddProfile = NewTab(this, "TabBtnHotSpotAddProfile", 60);
    TabBtnHotSpotSigma = NewTab(this, "TabBtnHotSpotSigma", 86);
    TabBtnHotSpot->OnClick = Method(this, &TFormHotSpot::TabBtnHotSpotClick);

    SysBtnClose = new TQnImage(this);
    SysBtnClose->Name = "SysBtnClose";
    SysBtnClose->Parent = this;
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->ImageStyle = gsPushButton;
    SysBtnClose->ImageSource = gsrcImage;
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
    if (FormHotSpot == this)
        FormHotSpot = nullptr;
}

void TFormHotSpot::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgAdvancedFormBG->Picture);
        SysBtnClose->Image0 = r.ImgBtnAdvancedFormClose_Normal;
        SysBtnClose->Image1 = r.ImgBtnAdvancedFormClose_Down;
        TabBtnHotSpot->Image0 = r.ImgBtnHotSpot_Normal;
        TabBtnHotSpot->Image1 = r.ImgBtnHotSpot_Down;
        TabBtnHotSpot->Image3 = r.ImgBtnHotSpot_Disabled;
        TabBtnHotSpotAddCredential->Image0 = r.ImgBtnHotSpotAddCredential_Normal;
        TabBtnHotSpotAddCredential->Image1 = r.ImgBtnHotSpotAddCredential_Down;
        TabBtnHotSpotAddCredential->Image3 = r.ImgBtnHotSpotAddCredential_Disabled;
        TabBtnHotSpotAddProfile->Image0 = r.ImgBtnHotSpotAddProfile_Normal;
        TabBtnHotSpotAddProfile->Image1 = r.ImgBtnHotSpotAddProfile_Down;
        TabBtnHotSpotAddProfile->Image3 = r.ImgBtnHotSpotAddProfile_Disabled;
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
