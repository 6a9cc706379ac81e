#include "advanced/nSettingForm.h"

#include "core/DebugLog.h"
#include "ui/ResourceForm.h"

TForm80211nSetting *Form80211nSetting = nullptr;

namespace {

TFrameBase *NewPage(TForm80211nSetting *owner, const char *name)
{
    auto *page = new TFrameBase(owner);
    page->Name = name;
    page->Parent = owner;
    page->SetBounds(0, 46, 400, 334);
    return page;
}

} // namespace

TForm80211nSetting::TForm80211nSetting(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "Form80211nSetting";
    Caption = "802.11n Setting";

    Frame80211nSetting = NewPage(this, "Frame80211nSetting");
    FrameAddBlockAck = NewPage(this, "FrameAddBlockAck");
    FrameDeleteBlockAck = NewPage(this, "FrameDeleteBlockAck");

    SysBtnClose = new TQnImage(this);
    SysBtnClose->Name = "SysBtnClose";
    SysBtnClose->Parent = this;
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->ImageStyle = gsPushButton;
    SysBtnClose->ImageSource = gsrcImage;
    SysBtnClose->OnClick = Method(this, &TForm80211nSetting::SysBtnCloseClick);

    OnCreate = Method(this, &TForm80211nSetting::FormCreate);
    OnShow = Method(this, &TForm80211nSetting::FormShow);
}

TForm80211nSetting::~TForm80211nSetting()
{
    if (Form80211nSetting == this)
        Form80211nSetting = nullptr;
}

void TForm80211nSetting::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TForm80211nSetting::FormCreate()\n");
    if (FormResource) {
        ImgBackground->Picture->Assign(FormResource->ImgAdvancedFormBG->Picture);
        SysBtnClose->Image0 = FormResource->ImgBtnAdvancedFormClose_Normal;
        SysBtnClose->Image1 = FormResource->ImgBtnAdvancedFormClose_Down;
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = "802.11n Setting";
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    DebugLog(3, "[QnUI] <-- TForm80211nSetting::FormCreate()\n");
}

void TForm80211nSetting::FormShow(TObject *Sender)
{
    ShowPage(m_pCurrentPage, Frame80211nSetting);
}

void TForm80211nSetting::SysBtnCloseClick(TObject *Sender)
{
    Close();
}
