#pragma once
// The editor's 802.1X page: EAP method, inner method, where the identity
// comes from, the password mode, identity and password, and session
// resumption. Its layout follows the method and the Windows version; on
// newer systems several methods take their credentials from the system.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEdit8021X : public TFrameBase {
public:
    explicit TFrameProfileEdit8021X(TFormProfileEdit *editor);

    TLabel *lblEAPMethodTxt = nullptr;
    TComboBox *cBoxEAPMethod = nullptr;
    TLabel *lblTunnelAuthenTxt = nullptr;
    TComboBox *cBoxTunnelAuthen = nullptr;
    TCheckBox *chBoxSessionResumption = nullptr;
    TLabel *lblAuthenIDTxt = nullptr;
    TComboBox *cBoxAuthenID = nullptr;
    TEdit *editAuthenID = nullptr;
    TLabel *lblAuthenPasswordTxt = nullptr;
    TEdit *editAuthenPassword = nullptr;
    TComboBox *cBoxPasswordMode = nullptr;
    TCheckBox *chBoxCacheUserInfo = nullptr;
    TCheckBox *chBoxShowPassword = nullptr;
    TLabel *lblDomainNameTxt = nullptr;
    TEdit *editDomainName = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void cBoxEAPMethodChange(TObject *Sender);
    void cBoxTunnelAuthenChange(TObject *Sender);
    void cBoxPasswordModeChange(TObject *Sender);
    void cBoxAuthenIDChange(TObject *Sender);
    void chBoxShowPasswordClick(TObject *Sender);
    void chBoxSessionResumptionClick(TObject *Sender);
    void chBoxCacheUserInfoClick(TObject *Sender);
    void Fill8021XPage();
    void Save8021X();

private:
    TFormProfileEdit *m_pEditor;
    void CommonState();
    void MethodLayout(int method);
    // PEAP's (and EAP-FAST's) handling of the chosen inner method.
    void InnerLayout();
    void SetPasswordEnabled(bool enabled, bool empty);
    void SetIdentityEnabled(bool enabled, bool empty);
    void ShowPasswordModes(std::initializer_list<int> modes);
    // The client-certificate page's use-certificate control.
    void SetUseClientCert(bool checked, bool enabled);
};
