#include "direct/WiFiDirectSettingForm.h"

#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"

#include <cstring>

TFormWiFiDirectSetting *FormWiFiDirectSetting = nullptr;

namespace {

TQnImage *NewButton(TFormWiFiDirectSetting *owner, const char *name, int left, int top)
{
    auto *button = new TQnImage(owner);
    button->Name = name;
    button->Parent = owner;
    button->SetBounds(left, top, 24, 26);
    button->ImageStyle = gsPushButton;
    button->ImageSource = gsrcImage;
    return button;
}

} // namespace

TFormWiFiDirectSetting::TFormWiFiDirectSetting(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectSetting";

    FrameWiFiDirectSettingWPS = new TFrameWiFiDirectSettingWPS(this);
    FrameWiFiDirectSettingWPS->Parent = this;
    FrameWiFiDirectSettingWPS->SetBounds(0, 46, 400, 172);

    BtnWiFiDirectCancel = NewButton(this, "BtnWiFiDirectCancel", 300, 186);
    BtnWiFiDirectBack = NewButton(this, "BtnWiFiDirectBack", 326, 186);
    BtnWiFiDirectNext = NewButton(this, "BtnWiFiDirectNext", 352, 186);
    SysBtnClose = NewButton(this, "SysBtnClose", 370, 8);
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectSetting::SysBtnCloseClick);
    BtnWiFiDirectCancel->OnClick = Method(this, &TFormWiFiDirectSetting::BtnWiFiDirectCancelClick);

    TimerPopupSettingTimeOut = new TTimer(this);
    TimerPopupSettingTimeOut->Name = "TimerPopupSettingTimeOut";
    TimerPopupSettingTimeOut->Enabled = false;

    OnCreate = Method(this, &TFormWiFiDirectSetting::FormCreate);
}

TFormWiFiDirectSetting::~TFormWiFiDirectSetting()
{
    if (FormProgressMsg && FormWiFiDirectSetting == this)
        FormProgressMsg->m_fnPeerMac = nullptr;
    if (FormWiFiDirectSetting == this)
        FormWiFiDirectSetting = nullptr;
}

void TFormWiFiDirectSetting::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgWiFiDirectSettingForm->Picture);
        SysBtnClose->Image0 = r.ImgBtnWiFiDirectSettingFromClose_Normal;
        SysBtnClose->Image1 = r.ImgBtnWiFiDirectSettingFromClose_Down;
        BtnWiFiDirectNext->Image0 = r.ImgBtnWiFiDirectSettingNext_Normal;
        BtnWiFiDirectNext->Image1 = r.ImgBtnWiFiDirectSettingNext_Down;
        BtnWiFiDirectNext->Image3 = r.ImgBtnWiFiDirectSettingNext_Disabled;
        BtnWiFiDirectBack->Image0 = r.ImgBtnWiFiDirectSettingBack_Normal;
        BtnWiFiDirectBack->Image1 = r.ImgBtnWiFiDirectSettingBack_Down;
        BtnWiFiDirectBack->Image3 = r.ImgBtnWiFiDirectSettingBack_Disabled;
        BtnWiFiDirectCancel->Image0 = r.ImgBtnWiFiDirectSettingCancel_Normal;
        BtnWiFiDirectCancel->Image1 = r.ImgBtnWiFiDirectSettingCancel_Down;
        BtnWiFiDirectCancel->Image3 = r.ImgBtnWiFiDirectSettingCancel_Disabled;
    }
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnWiFiDirectNext->Hint = UIStr(STR_BtnHintNext);
    BtnWiFiDirectBack->Hint = UIStr(STR_BtnHintBack);
    BtnWiFiDirectCancel->Hint = UIStr(STR_BtnHintCancel);
    lblCaptionText->Caption = UIStr(STR_WIFIDIRECT_SETTINGS);
    TFormBase::FormCreate(Sender);

    // The progress box's Cancel disconnects the peer this record names.
    if (FormProgressMsg)
        FormProgressMsg->m_fnPeerMac = [this] { return ConnectingPeerMac(); };
}

std::array<BYTE, 6> TFormWiFiDirectSetting::ConnectingPeerMac() const
{
    std::array<BYTE, 6> mac{};
    std::memcpy(mac.data(), m_data_WIFIDIRECT_WPSE_Profile.PeerMac[0], mac.size());
    return mac;
}

void TFormWiFiDirectSetting::SysBtnCloseClick(TObject *Sender)
{
    TimerPopupSettingTimeOut->Enabled = false;
    Close();
}

void TFormWiFiDirectSetting::BtnWiFiDirectCancelClick(TObject *Sender)
{
    SysBtnCloseClick(Sender);
}
