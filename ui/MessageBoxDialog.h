#pragma once
// The message box through which the whole program shows its messages, with
// OK or with OK and Cancel. Shown only through ShowMessageBox (MessageHelpers.h).
// It is as large as its message needs, within the screen: 314 by 121 for a
// short one, wider and then taller for a long one; it opens centred on the
// window whose action it answers.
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

private:
    // Sizes the box and places its parts for the message the label holds.
    void FitToMessage();
    // The height the message takes wrapped at `width`.
    int MessageHeight(int width);
    // The widest word of the message: a line is never narrower.
    int WidestWord() const;
};

extern TFormMessageBox *FormMessageBox;
