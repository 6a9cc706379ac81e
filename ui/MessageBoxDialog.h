#pragma once
// The message box through which the whole program shows its messages, with
// OK or with OK and Cancel. Shown only through ShowMessageBox (MessageHelpers.h).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

class TFormMessageBox : public TForm {
public:
    explicit TFormMessageBox(TComponent *AOwner);
    ~TFormMessageBox() override;

    TImage *ImgMessageIcon = nullptr;
    TLabel *lblMessageText = nullptr;
    TPanel *PanelOK = nullptr;
    TButton *BtnOK = nullptr;
    TPanel *PanelOkCancel = nullptr;
    TButton *BtnOK1 = nullptr;
    TButton *BtnCancel = nullptr;

    std::string m_strMessage;
    // Show OK and Cancel instead of OK alone.
    BOOL m_bOkCancel = 0;

    void FormShow(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    void BtnCancelClick(TObject *Sender);
};

extern TFormMessageBox *FormMessageBox;
