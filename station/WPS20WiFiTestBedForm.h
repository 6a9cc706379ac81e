#pragma once
// The WPS 2.0 test-bed dialog: switches the adapter's WPS version between
// 1.0 and 2.0 and shows the library's test-bed switches (display only).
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
    void FormShow(TObject *Sender);
    void BtnSwitchWPSVersionClick(TObject *Sender);
    void BtnApplyClick(TObject *Sender);
    void m_btnCloseClick(TObject *Sender);

private:
    // The three switches a WPS 1.0 adapter does not have.
    void EnableVersion2Boxes(bool enable);
    // The method page's version label, when the editor exists.
    void ShowVersionOnMethodPage(const char *text, ULONG version);
};

extern TFormWPS20WiFiTestBed *FormWPS20WiFiTestBed;
