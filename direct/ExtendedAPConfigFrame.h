#pragma once
// The extended access point's configuration page: network name, WPA2 key,
// client limit, the adapter whose Internet connection is shared, and the
// access point's address.
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"
#include "ui/Uistr.h"

#include <string>

class TFormExtendedAP;

class TFrameExtendedAPConfig : public TFrameBase {
public:
    explicit TFrameExtendedAPConfig(TFormExtendedAP *form);

    TLabel *lblSSIDText = nullptr;
    TEdit *editSSID = nullptr;
    TLabel *lblPSKKeyText = nullptr;
    TEdit *editPSKKey = nullptr;
    TCheckBox *chboxShowPassword = nullptr;
    TLabel *lblClientNumberText = nullptr;
    TEdit *editClientNumber = nullptr;
    TLabel *lblICS = nullptr;
    TComboBox *cBoxWAN = nullptr;
    TLabel *lblIPAddressText = nullptr;
    TLabel *lblIPAddress = nullptr;
    TButton *BtnApply = nullptr;
    // Never shown: the access point runs WPA2-PSK with AES only.
    TLabel *lblAuthenticationText = nullptr;
    TComboBox *cBoxAuthentication = nullptr;
    TLabel *lblEncryptionText = nullptr;
    TComboBox *cBoxEncryption = nullptr;

    std::string m_strSSID;
    std::string m_strPSK; // secret
    std::string m_strSoftAPOption;
    std::string m_strMaxClient = "8";
    int m_nCurAdapter = 0; // item of cBoxWAN
    std::string m_strIPAddress;
    std::string m_szVirtualAdapterId;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void chboxShowPasswordClick(TObject *Sender);
    void BtnApplyClick(TObject *Sender);
    void RestoreSettings();
    // Takes the fields into the members; a refusal is shown and gives false.
    bool CheckValues();
    void SaveSettings();
    // The record SaveSettings writes, from the members.
    SOFTAP_CONFIG BuildConfig() const;

private:
    TFormExtendedAP *m_pForm;
};

namespace extap {

// "%d.%d.%d.%d" of the record's address.
std::string IpText(const SOFTAP_CONFIG &config);
// The network name and key checks shared with the prompt: the message to
// show, or empty when the text passes. Lengths count bytes, as the record
// holds them; a key is 8 to 63 printable ASCII characters or 64
// hexadecimal digits.
std::string SsidRefusal(const std::string &ssid);
std::string PskRefusal(const std::string &key);

} // namespace extap
