#pragma once
// The link-information window. Its timer is the status poller and runs from
// the window's creation whether the window is shown or not.
#include "platform/vcl/ExtCtrls.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormLinkInfo : public TFormBase {
public:
    explicit TFormLinkInfo(TComponent *AOwner);
    ~TFormLinkInfo() override;

    TQnImage *SysBtnClose = nullptr;
    TTimer *TimerLinkInfo = nullptr;

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void TimerLinkInfoTimer(TObject *Sender);
};

extern TFormLinkInfo *FormLinkInfo;
