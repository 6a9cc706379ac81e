#pragma once
// The MFP (802.11w) test dialog: the driver's MFP test switches as one
// record, frame injection, silent link down and a disassociation.
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormMFPTest : public TFormBase {
public:
    explicit TFormMFPTest(TComponent *AOwner);
    ~TFormMFPTest() override;

    TQnImage *SysBtnClose = nullptr;
    TGroupBox *grpBoxMFPCapability = nullptr;
    TCheckBox *chBoxMFP_Enable = nullptr;
    TCheckBox *chBoxMFP_Required = nullptr;
    TCheckBox *chBoxAKMwSHA256 = nullptr;
    TButton *BtnApply = nullptr;
    TButton *btnDisassociate = nullptr;
    TButton *btnSilentLinkdown = nullptr;
    TGroupBox *grpBoxInject = nullptr;
    TGroupBox *grpBoxFrameType = nullptr;
    TCheckBox *chBoxDisassoc = nullptr;
    TCheckBox *chBoxDeauth = nullptr;
    TCheckBox *chBoxAssoc = nullptr;
    TCheckBox *chBoxReassoc = nullptr;
    TCheckBox *chBoxSAQuery = nullptr;
    TGroupBox *grpBoxInjectType = nullptr;
    TCheckBox *chBoxIncorrectKey = nullptr;
    TCheckBox *chBoxUnprotected = nullptr;
    TButton *BtnInject = nullptr;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void BtnApplyClick(TObject *Sender);
    void btnSilentLinkDownClick(TObject *Sender);
    void btnInjectClick(TObject *Sender);
    void btnDisassociateClick(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);

private:
    // The driver's record as it stands (zeroed first).
    MFP_CTRL QueryRecord();
};

extern TFormMFPTest *FormMFPTest;
