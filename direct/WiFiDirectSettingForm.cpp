#include "direct/WiFiDirectSettingForm.h"

#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"

#include <cstring>

TFormWiFiDirectSetting *FormWiFiDirectSetting = nullptr;

TFormWiFiDirectSetting::TFormWiFiDirectSetting(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectSetting";

    FrameWiFiDirectSettingWPS = PlacePage(new TFrameWiFiDirectSettingWPS(this), 172);

    BtnWiFiDirectCancel = NewImageButton(this, "BtnWiFiDirectCancel", 300, 186, 24, 26, gsPushButton);
    BtnWiFiDirectBack = NewImageButton(this, "BtnWiFiDirectBack", 326, 186, 24, 26, gsPushButton);
    BtnWiFiDirectNext = NewImageButton(this, "BtnWiFiDirectNext", 352, 186, 24, 26, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectSetting::SysBtnCloseClick);
    BtnWiFiDirectCancel->OnClick = Method(this, &TFormWiFiDirectSetting::BtnWiFiDirectCancelClick);

    TimerPopupSettingTimeOut = NewTimer(this, "TimerPopupSettingTimeOut", 1000, nullptr);

    OnCreate = Method(this, &TFormWiFiDirectSetting::FormCreate);
}

TFormWiFiDirectSetting::~TFormWiFiDirectSetting()
{
    if (FormProgressMsg && FormWiFiDirectSetting == this)
        FormProgressMsg->m_fnPeerMac = nullptr;
    ForgetInstance(FormWiFiDirectSetting, this);
}

void TFormWiFiDirectSetting::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgWiFiDirectSettingForm, SysBtnClose, r.ImgBtnWiFiDirectSettingFromClose_Normal,
                        r.ImgBtnWiFiDirectSettingFromClose_Down);
        SetImagePictures(BtnWiFiDirectNext, r.ImgBtnWiFiDirectSettingNext_Normal, r.ImgBtnWiFiDirectSettingNext_Down,
                         r.ImgBtnWiFiDirectSettingNext_Disabled);
        SetImagePictures(BtnWiFiDirectBack, r.ImgBtnWiFiDirectSettingBack_Normal, r.ImgBtnWiFiDirectSettingBack_Down,
                         r.ImgBtnWiFiDirectSettingBack_Disabled);
        SetImagePictures(BtnWiFiDirectCancel, r.ImgBtnWiFiDirectSettingCancel_Normal,
                         r.ImgBtnWiFiDirectSettingCancel_Down, r.ImgBtnWiFiDirectSettingCancel_Disabled);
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
