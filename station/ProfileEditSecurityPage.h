#pragma once
// The editor's Security page: the authentication and encryption, offering
// only the combinations the Windows version, the adapter, the network type
// and the settings allow. Both lists carry the editor's codes.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEditSecurity : public TFrameBase {
public:
    explicit TFrameProfileEditSecurity(TFormProfileEdit *editor);

    TLabel *lblAuthenModeTxt = nullptr;
    TComboBox *cboxAuthentication = nullptr;
    TLabel *lblEncryptionTxt = nullptr;
    TComboBox *cboxEncryption = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void cboxAuthenticationChange(TObject *Sender);
    void FillAuthenticationList();
    void SaveSecurity();

private:
    TFormProfileEdit *m_pEditor;
};
