#pragma once
// The Wi-Fi Direct settings wizard and the connection record it fills.
#include "direct/WiFiDirectSettingWPSFrame.h"
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <array>
#include <string>

// What the wizard was opened for.
enum WIFIDIRECT_SETTING_ACTION {
    ACTION_NONE = 0,
    ACTION_ENABLE = 1,
};

class TFormWiFiDirectSetting : public TFormBase {
public:
    explicit TFormWiFiDirectSetting(TComponent *AOwner);
    ~TFormWiFiDirectSetting() override;

    TQnImage *BtnWiFiDirectCancel = nullptr;
    TQnImage *BtnWiFiDirectBack = nullptr;
    TQnImage *BtnWiFiDirectNext = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TFrameWiFiDirectSettingWPS *FrameWiFiDirectSettingWPS = nullptr;
    TTimer *TimerPopupSettingTimeOut = nullptr;

    WIFIDIRECT_WPSE_PROFILE m_data_WIFIDIRECT_WPSE_Profile{};
    // Own device name entered on the device-name page.
    std::string m_strDeviceName;
    WIFIDIRECT_SETTING_ACTION m_enumActionTpye = ACTION_NONE;

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void BtnWiFiDirectCancelClick(TObject *Sender);

    // The address of the peer being connected (record bytes 1284 to 1289).
    std::array<BYTE, 6> ConnectingPeerMac() const;
};

extern TFormWiFiDirectSetting *FormWiFiDirectSetting;
