#pragma once
// The editor's client-certificate page: the certificate (user's store first,
// then the machine's) or the smart card that a TLS method presents. The
// chosen certificate's identifying blob goes to the editor.
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

#include <vector>

class TFormProfileEdit;

class TFrameProfileEditClientCert : public TFrameBase {
public:
    explicit TFrameProfileEditClientCert(TFormProfileEdit *editor);
    ~TFrameProfileEditClientCert() override;

    TComboBox *cBoxClientCert = nullptr;
    TRadioButton *rBtnUseClientCert = nullptr;
    TCheckBox *chBoxUseClientCert = nullptr;
    TRadioButton *rBtnUseSmartCard = nullptr;
    TLabel *lblIssuedtoText = nullptr;
    TLabel *lblIssuedbyText = nullptr;
    TLabel *lblExpirationDateText = nullptr;
    TLabel *lblFriendlyNameText = nullptr;
    TLabel *lblIssueto = nullptr;
    TLabel *lblIssuedby = nullptr;
    TLabel *lblExpirationDate = nullptr;
    TLabel *lblFriendlyName = nullptr;

    // The certificates listed (user certificates, then machine ones), as the
    // library gave them; their blobs stay the library's until released.
    std::vector<CERT_INFO> m_Certs;
    // The certificate chosen (a copy: its blob address is the library's).
    CERT_INFO m_SelectedCert{};

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void rBtnUseClientCertClick(TObject *Sender);
    void chBoxUseClientCertClick(TObject *Sender);
    void rBtnUseSmartCardClick(TObject *Sender);
    void cBoxClientCertChange(TObject *Sender);
    void UpdateClientCertControls();
    // When a stored profile is loaded: whether a certificate is used follows
    // the stored value and the EAP type.
    void UpdateCertControls(int storedUse, int eapType);
    void FillClientCertList();
    // Selects the listed certificate whose blob is `blob`; the current
    // certificate is cleared when none is.
    void SelectStoredCertificate(const QT_BLOB_KEY &blob);
    // Clears the choice: no certificate, empty labels, neither control set.
    void ResetChoice();
    // Whether a certificate is to be used (the control of this Windows).
    bool UseCertificate() const;
    void SaveClientCert();

private:
    TFormProfileEdit *m_pEditor;
    void ReleaseCerts();
    void ShowCert(const CERT_INFO &cert);
    void SelectByLabels();
};

namespace profedit {
// A text field of a library record: up to its first zero, never past it.
std::string CertText(const char (&field)[256]);
// Reads a store (user or machine) the way the library answers: the count
// first, then the entries. Entries whose blob does not fit a profile are left
// out (with a log line). The entries' blobs stay the library's until
// QNWL_FreeCertArray.
std::vector<CERT_INFO> EnumStore(const char *store, bool machine);
void FreeCerts(std::vector<CERT_INFO> &certs);
bool SameBlob(const CERT_INFO &cert, const QT_BLOB_KEY &blob);
void CopyBlob(const CERT_INFO &cert, QT_BLOB_KEY &blob);
} // namespace profedit
