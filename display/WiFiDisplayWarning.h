/*
 * Declares a dialog that creates its controls in its constructor and acts on the tick box when it
 * is hidden.
 */
#pragma once
// The Wi-Fi Display warning box with its do-not-remind choice.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TWiFiDisplayWaning : public TForm {
public:
    explicit TWiFiDisplayWaning(TComponent *AOwner);
    ~TWiFiDisplayWaning() override;

    // Null only until the constructor body has created them.
    TLabel *Message = nullptr;
    TCheckBox *CheckDonotReminder = nullptr;
    TImage *ImgWiFiDisplay = nullptr;
    TLabel *lblWiFiDisplay = nullptr;
    TButton *BtnOK = nullptr;

    void FormCreate(TObject *Sender);
    void OnHide(TObject *Sender);
    void BtnOKClick(TObject *Sender);
};

extern TWiFiDisplayWaning *WiFiDisplayWaning;
