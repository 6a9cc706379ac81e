#pragma once
// The editor's WPS connect page: the start buttons of a run (push button,
// PIN, and Finish, one in front of the others), the run's status line and
// its progress bar.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEditWPSConnect : public TFrameBase {
public:
    explicit TFrameProfileEditWPSConnect(TFormProfileEdit *editor);

    // Three buttons in one place; the one in front is the one the user sees.
    TButton *BtnPBC = nullptr;
    TButton *BtnPIN = nullptr;
    TButton *BtnFinish = nullptr;
    TEdit *editWPSStatus = nullptr;
    TImage *ImgWPSStatusBG = nullptr;
    TImage *ImgWPSStatus = nullptr;
    TLabel *lblPersent = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    // The start sequences (the editor runs them).
    void BtnPBCClick(TObject *Sender);
    void BtnPINClick(TObject *Sender);
    void BtnFinishClick(TObject *Sender);
    void SetPictures();

private:
    TFormProfileEdit *m_pEditor;
};
