#pragma once
// Asks for the name of a network that hides its SSID; the name goes to the
// site survey's connection.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TFormHiddenSsid : public TForm {
public:
    explicit TFormHiddenSsid(TComponent *AOwner);
    ~TFormHiddenSsid() override;

    TLabel *lblSSIDTxt = nullptr;
    // The SSID is typed here (shown in the clear).
    TEdit *editPassword = nullptr;
    TButton *BtnOK = nullptr;
    TButton *BtnCancel = nullptr;

    void FormShow(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    void BtnCancelClick(TObject *Sender);
};

extern TFormHiddenSsid *FormHiddenSsid;
