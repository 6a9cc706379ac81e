#pragma once
// The WPS 2.0 test-bed dialog.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormWPS20WiFiTestBed : public TFormBase {
public:
    explicit TFormWPS20WiFiTestBed(TComponent *AOwner);
    ~TFormWPS20WiFiTestBed() override;

    TButton *m_btnSwitchWPSVersion = nullptr;
    TGroupBox *GroupBox1 = nullptr;
    TCheckBox *m_chkProtoExt = nullptr;
    TCheckBox *m_chkProbeReqTwoIE = nullptr;
    TCheckBox *m_chkDisableRSNIE = nullptr;
    TCheckBox *m_chkEnableWSCIE = nullptr;
    TCheckBox *m_chkEAPWSCFrag = nullptr;
    TButton *m_btnApply = nullptr;
    TQnImage *m_btnClose = nullptr;

    void FormCreate(TObject *Sender);
    void m_btnCloseClick(TObject *Sender);
};

extern TFormWPS20WiFiTestBed *FormWPS20WiFiTestBed;
