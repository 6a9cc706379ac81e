#include "advanced/nSettingForm.h"

#include "core/DebugLog.h"
#include "ui/ResourceForm.h"

TForm80211nSetting *Form80211nSetting = nullptr;

TForm80211nSetting::TForm80211nSetting(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "Form80211nSetting";
    Caption = "802.11n Setting";

    Frame80211nSetting = NewPage("Frame80211nSetting", 334);
    FrameAddBlockAck = NewPage("FrameAddBlockAck", 334);
    FrameDeleteBlockAck = NewPage("FrameDeleteBlockAck", 334);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TForm80211nSetting::SysBtnCloseClick);

    OnCreate = Method(this, &TForm80211nSetting::FormCreate);
    OnShow = Method(this, &TForm80211nSetting::FormShow);
}

TForm80211nSetting::~TForm80211nSetting()
{
    ForgetInstance(Form80211nSetting, this);
}

void TForm80211nSetting::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TForm80211nSetting::FormCreate()\n");
    if (FormResource) {
        SetSkinPictures(FormResource->ImgAdvancedFormBG, SysBtnClose, FormResource->ImgBtnAdvancedFormClose_Normal,
                        FormResource->ImgBtnAdvancedFormClose_Down);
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
