#include "direct/ExtendedAPForm.h"

#include "ui/ResourceForm.h"

TFormExtendedAP *FormExtendedAP = nullptr;

namespace {

TQnImage *NewTab(TFormExtendedAP *owner, const char *name, int left)
{
    auto *tab = new TQnImage(owner);
    tab->Name = name;
    tab->Parent = owner;
    tab->SetBounds(left, 19, 24, 26);
    tab->ImageStyle = gsTabButton;
    tab->ImageSource = gsrcImage;
    return tab;
}

TFrameBase *NewPage(TFormExtendedAP *owner, const char *name)
{
    auto *page = new TFrameBase(owner);
    page->Name = name;
    page->Parent = owner;
    page->SetBounds(0, 46, 400, 172);
    return page;
}

} // namespace

TFormExtendedAP::TFormExtendedAP(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormExtendedAP";

    FrameExtendedAPConfig = NewPage(this, "FrameExtendedAPConfig");
    FrameExtendedAPMacTable = NewPage(this, "FrameExtendedAPMacTable");

    TabBtnConfig = NewTab(this, "TabBtnConfig", 8);
    TabBtnMacTable = NewTab(this, "TabBtnMacTable", 34);
    TabBtnConfig->OnClick = Method(this, &TFormExtendedAP::TabBtnConfigClick);
    TabBtnMacTable->OnClick = Method(this, &TFormExtendedAP::TabBtnMacTableClick);

    SysBtnClose = new TQnImage(this);
    SysBtnClose->Name = "SysBtnClose";
    SysBtnClose->Parent = this;
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->ImageStyle = gsPushButton;
    SysBtnClose->ImageSource = gsrcImage;
    SysBtnClose->OnClick = Method(this, &TFormExtendedAP::SysBtnCloseClick);

    OnCreate = Method(this, &TFormExtendedAP::FormCreate);
    OnShow = Method(this, &TFormExtendedAP::FormShow);
}

TFormExtendedAP::~TFormExtendedAP()
{
    if (FormExtendedAP == this)
        FormExtendedAP = nullptr;
}

void TFormExtendedAP::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgExtendedAPFormBG->Picture);
        SysBtnClose->Image0 = r.ImgBtnExtendedAPFormClose_Normal;
        SysBtnClose->Image1 = r.ImgBtnExtendedAPFormClose_Down;
        TabBtnConfig->Image0 = r.ImgBtnExtendedAPConfig_Normal;
        TabBtnConfig->Image1 = r.ImgBtnExtendedAPConfig_Down;
        TabBtnConfig->Image3 = r.ImgBtnExtendedAPConfig_Disabled;
        TabBtnMacTable->Image0 = r.ImgBtnExtendedAPMacTable_Normal;
        TabBtnMacTable->Image1 = r.ImgBtnExtendedAPMacTable_Down;
        TabBtnMacTable->Image3 = r.ImgBtnExtendedAPMacTable_Disabled;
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
