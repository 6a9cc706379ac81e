#pragma once
// Asks for the soft access point's network name and WPA2 key when the
// adapter switches to AP-client mode with none stored.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"

#include <string>

class TFormExtendedAPIdPwd : public TForm {
public:
    explicit TFormExtendedAPIdPwd(TComponent *AOwner);
    ~TFormExtendedAPIdPwd() override;

    TLabel *lblDescriptionText = nullptr;
    TLabel *lblSSIDText = nullptr;
    TEdit *editSSID = nullptr;
    TLabel *lblPSKKeyText = nullptr;
    TEdit *editPSKKey = nullptr;
    TButton *BtnOK = nullptr;

    std::string m_strSSID;
    std::string m_strPSK; // secret
    SOFTAP_CONFIG m_ExtAPConfig{};

    // Copies the record into the dialog before it is shown.
    void SetExtAPConfig(SOFTAP_CONFIG Config);
    // Proposes "SoftAP-XX" from the adapter's MAC address.
    void FormShow(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    // Takes the fields into the members; a refusal is shown and gives false.
    bool CheckValues();
};

// The proposed network name for an adapter MAC address.
std::string DefaultSoftApSsid(const UCHAR mac[6]);

extern TFormExtendedAPIdPwd *FormExtendedAPIdPwd;
