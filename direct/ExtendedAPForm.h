#pragma once
// The extended (soft) access point window.
#include "platform/vcl/ExtCtrls.h"
#include "ui/BaseForm.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

class TFormExtendedAP : public TFormBase {
public:
    explicit TFormExtendedAP(TComponent *AOwner);
    ~TFormExtendedAP() override;

    TQnImage *SysBtnClose = nullptr;
    TQnImage *TabBtnConfig = nullptr;
    TQnImage *TabBtnMacTable = nullptr;
    TFrameBase *FrameExtendedAPConfig = nullptr;
    TFrameBase *FrameExtendedAPMacTable = nullptr;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void TabBtnConfigClick(TObject *Sender);
    void TabBtnMacTableClick(TObject *Sender);
    // Hides the window, nothing else.
    void SysBtnCloseClick(TObject *Sender);
};

extern TFormExtendedAP *FormExtendedAP;
