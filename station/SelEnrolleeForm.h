#pragma once
// The external registrar's enrollee picker.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormSelEnrollee : public TFormBase {
public:
    explicit TFormSelEnrollee(TComponent *AOwner);
    ~TFormSelEnrollee() override;

    TListView *m_lvEnrolleeList = nullptr;
    TButton *BtnRefreshList = nullptr;
    TButton *BtnOK = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TTimer *TimerSelEnrollee = nullptr;

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
};

extern TFormSelEnrollee *FormSelEnrollee;
