#pragma once
// The editor's server-certificate page: whether the server's certificate is
// checked, against which trusted root, and how its name must match.
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

#include <vector>

class TFormProfileEdit;

class TFrameProfileEditServerCert : public TFrameBase {
public:
    explicit TFrameProfileEditServerCert(TFormProfileEdit *editor);
    ~TFrameProfileEditServerCert() override;

    TCheckBox *chBoxEnableServerCert = nullptr;
    // "- Any Trusted CA -", then the trusted roots.
    TComboBox *cBoxServerCert = nullptr;
    TCheckBox *chBoxIntermidiateCert = nullptr;
    TLabel *lblServerNameTxt = nullptr;
    TRadioButton *rBtnServerName = nullptr;
    TRadioButton *rBtnDomainName = nullptr;
    TEdit *editServerName = nullptr;

    std::vector<CERT_INFO> m_Roots;
    CERT_INFO m_SelectedRoot{};

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void chBoxEnableServerCertClick(TObject *Sender);
    void cBoxServerCertChange(TObject *Sender);
    void FillCaList();
    // Clears the choice: no root, both boxes cleared.
    void ResetChoice();
    void SaveServerCert();

private:
    TFormProfileEdit *m_pEditor;
    void ReleaseRoots();
};

// The first row of the root list.
inline constexpr const char *kAnyTrustedCA = "- Any Trusted CA -";
