#pragma once
// Details of one Wi-Fi Display device.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormWFADispDevDetailInfo : public TFormBase {
public:
    explicit TFormWFADispDevDetailInfo(TComponent *AOwner);
    ~TFormWFADispDevDetailInfo() override;

    TQnImage *SysBtnClose = nullptr;
    TGroupBox *grpBoxDevInfo = nullptr;

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
};

extern TFormWFADispDevDetailInfo *FormWFADispDevDetailInfo;
