#pragma once
// Asks for the name of a network that hides its SSID.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

class TFormHiddenSsid : public TForm {
public:
    explicit TFormHiddenSsid(TComponent *AOwner);
    ~TFormHiddenSsid() override;

    TLabel *lblSSIDText = nullptr;
    TEdit *editSSID = nullptr;
    TButton *BtnOK = nullptr;
    TButton *BtnCancel = nullptr;

    std::string m_strSSID;

    void FormShow(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    void BtnCancelClick(TObject *Sender);
};

extern TFormHiddenSsid *FormHiddenSsid;
