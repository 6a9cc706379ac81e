#pragma once
// The external registrar's enrollee picker: the devices asking to join, as
// the library reports them, refreshed every 5 s while shown; OK hands the
// chosen device's MAC address to the profile editor.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <vector>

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
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void TimerSelEnrolleeTimer(TObject *Sender);
    void BtnRefreshListClick(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    // Reads the enrollees again and lists them; false when the table could
    // not be had.
    BOOL FillEnrolleeList();

    // The enrollees last read, one a row.
    std::vector<WSC_EXTREG_ENR_INFO> m_Enrollees;

private:
    bool m_bFilling = false;
};

extern TFormSelEnrollee *FormSelEnrollee;
