#pragma once
// The editor's WAPI certificate page: automatic selection, or one installed
// user certificate whose identity (and its AS certificate's) the profile
// keeps. The certificates come from QnCertMgr.dll's table.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

#include <string>

class TFormProfileEdit;
struct WAPI_CERT_ENTRY;

class TFrameProfileEditWAPICert : public TFrameBase {
public:
    explicit TFrameProfileEditWAPICert(TFormProfileEdit *editor);

    TLabel *lblSelectModeText = nullptr;
    TComboBox *cbBoxSelectMode = nullptr;
    TLabel *lblWAPICertificateText = nullptr;
    // One item per table entry: its subject, carrying the entry's index.
    TComboBox *cbBooxWAPICert = nullptr;
    TQnImage *BtnWAPICertCenter = nullptr;
    TGroupBox *grpBoxCertInfo = nullptr;
    TLabel *lblSerialNumberText = nullptr;
    TLabel *lblIssuerText = nullptr;
    TLabel *lblValidPeriodText = nullptr;
    TLabel *lblSerialNumber = nullptr;
    TLabel *lblIssuer = nullptr;
    TLabel *lblValidPeriod = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void cbBoxSelectModeChange(TObject *Sender);
    void cbBooxWAPICertChange(TObject *Sender);
    void cbBoxWAPICertDropDown(TObject *Sender);
    void BtnWAPICertCenterClick(TObject *Sender);
    void FillWapiCertList();
    void SelectStoredCert();
    void ShowCertInfo();
    void SaveWapiCert();
    // Puts the skin's pictures on the certificate-centre button.
    void SetPictures();

private:
    TFormProfileEdit *m_pEditor;
    // The table entry of the selected item, null when none.
    const WAPI_CERT_ENTRY *SelectedEntry() const;
};

namespace profedit {
// A serial number as the page shows it: two lower-case hexadecimal digits
// per byte, a last byte of zero left out.
std::string WapiSerialText(const unsigned char *serial, unsigned long length);
} // namespace profedit
