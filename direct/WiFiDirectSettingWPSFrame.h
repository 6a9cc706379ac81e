#pragma once
// The WPS page of the Wi-Fi Direct settings wizard: the method, the PIN, the
// operating channel and the profile name.
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

#include <string>

class TFrameWiFiDirectSettingWPS : public TFrameBase {
public:
    explicit TFrameWiFiDirectSettingWPS(TComponent *AOwner);

    TLabel *lblWPSMethodText = nullptr;
    TRadioButton *rBtnPBC = nullptr;
    TRadioButton *rBtnPIN_RegSpec = nullptr;
    TRadioButton *rBtnPIN_UserSpec = nullptr;
    TRadioButton *rBtnPIN_Default = nullptr;
    TLabel *lblPinCodeText = nullptr;
    TEdit *editPinCode = nullptr;
    TQnImage *BtnRenew = nullptr;
    TQnImage *BtnRenew4 = nullptr;
    TLabel *lblOperatingChannelText = nullptr;
    TComboBox *cboxOperatingChannel = nullptr;
    TLabel *lblProfileNameText = nullptr;
    TEdit *editProfileName = nullptr;

    // The PIN text taken when the page was left (secret).
    std::string m_strTempPinCode;
    ULONG m_ulWPSType = 0;
    // The PIN as a number (secret).
    ULONG m_ulPin = 0;
    UCHAR m_WiFiDirectFlags = 0;
    // The WpsMethod bits the peer supports.
    ULONG m_WpsCapability = 0;
    std::string m_strProfileNameText;
    std::string m_strOperatingChannel;
    // Persistent groups on, read when the page is entered.
    BOOL m_bPersist = 0;
    // The same flag under the name the main window reads.
    BOOL &m_bPersistState = m_bPersist;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    // Empty when the PIN is acceptable, else the message.
    std::string CheckEditPinCode(const std::string &pin, BOOL bDefault);
    void rBtnPBCClick(TObject *Sender);
    void rBtnPIN_DefaultClick(TObject *Sender);
    void rBtnPIN_UserSpecClick(TObject *Sender);
    void rBtnPIN_RegSpecClick(TObject *Sender);
    void BtnRenewClick(TObject *Sender);
    void BtnRenew4Click(TObject *Sender);

private:
    void SetPinControls(bool enabled, bool readOnly, bool renew);
    void SendDisplayPin(ULONG pin, bool fourDigitForm);
};
