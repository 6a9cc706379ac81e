#pragma once
// The Wi-Fi Display warning box with its do-not-remind choice.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TWiFiDisplayWaning : public TForm {
public:
    explicit TWiFiDisplayWaning(TComponent *AOwner);
    ~TWiFiDisplayWaning() override;

    TLabel *lblMessage = nullptr;
    TCheckBox *CheckDonotReminder = nullptr;
    TButton *BtnOK = nullptr;

    void FormHide(TObject *Sender);
    void BtnOKClick(TObject *Sender);
};

extern TWiFiDisplayWaning *WiFiDisplayWaning;
