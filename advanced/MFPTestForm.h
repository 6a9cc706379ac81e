#pragma once
// The MFP test dialog.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormMFPTest : public TFormBase {
public:
    explicit TFormMFPTest(TComponent *AOwner);
    ~TFormMFPTest() override;

    TQnImage *SysBtnClose = nullptr;
    TGroupBox *grpBoxMFPCapability = nullptr;
    TButton *BtnApply = nullptr;
    TButton *btnDisassociate = nullptr;
    TButton *btnSilentLinkdown = nullptr;
    TGroupBox *grpBoxInject = nullptr;
    TButton *BtnInject = nullptr;

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
};

extern TFormMFPTest *FormMFPTest;
