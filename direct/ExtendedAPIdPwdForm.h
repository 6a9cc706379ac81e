#pragma once
// Asks for the soft access point's network name and WPA2 key.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"

class TFormExtendedAPIdPwd : public TForm {
public:
    explicit TFormExtendedAPIdPwd(TComponent *AOwner);
    ~TFormExtendedAPIdPwd() override;

    TLabel *lblSSIDText = nullptr;
    TEdit *editSSID = nullptr;
    TLabel *lblPSKKeyText = nullptr;
    TEdit *editPSKKey = nullptr;
    TButton *BtnOK = nullptr;
    TButton *BtnCancel = nullptr;

    SOFTAP_CONFIG m_ExtAPConfig{};

    // Copies the record into the dialog before it is shown.
    void SetExtAPConfig(SOFTAP_CONFIG Config);
    void FormShow(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    void BtnCancelClick(TObject *Sender);
};

extern TFormExtendedAPIdPwd *FormExtendedAPIdPwd;
