#pragma once
// The AS-certificate dialog of the WAPI certificate management.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TFormASManagement : public TForm {
public:
    explicit TFormASManagement(TComponent *AOwner);
    ~TFormASManagement() override;

    TButton *BtnOK = nullptr;
    TButton *BtnCancel = nullptr;

    void BtnOKClick(TObject *Sender);
    void BtnCancelClick(TObject *Sender);
};

extern TFormASManagement *FormASManagement;
