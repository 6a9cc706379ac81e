#pragma once
// The editor's single-sign-on page: how the connection is made before or at
// logon. With [PersistentConnect] PersistentConnect = 1 it is the
// persistent-connection page, one check box driving the sign-on bits. The
// controls are the page's state; the editor loads and stores them.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEditSSO : public TFrameBase {
public:
    explicit TFrameProfileEditSSO(TFormProfileEdit *editor);

    TCheckBox *chBoxEnableSSO = nullptr;
    TPanel *panelSSOforXP = nullptr;
    TCheckBox *chBoxEnablePersistentConnection = nullptr;
    TRadioButton *rBtnUseIDPWDinWinlogon = nullptr;
    TRadioButton *rBtnUseIDPWDinProfile = nullptr;
    TRadioButton *rBtnPromptIDPWD = nullptr;
    TPanel *panelSSOforVista = nullptr;
    TCheckBox *chBoxAllowMachineAuth = nullptr;
    TLabel *lblAuthenticationType = nullptr;
    TRadioButton *rBtnPreLogon = nullptr;
    TRadioButton *rBtnPostLogon = nullptr;
    TLabel *lblRecommendMsg = nullptr;
    TPanel *panelWarnMsg = nullptr;
    TLabel *lblWarnMsg = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void chBoxEnableSSOClick(TObject *Sender);
    void chBoxEnablePersistentConnectionClick(TObject *Sender);
    void UpdateSsoControls();
    void ShowPersistentOnly();
    // The sign-on, machine-authentication and persistent boxes cleared (a
    // security or method that offers no persistent connection).
    void ClearPersistentChoices();
    // A new profile's choices.
    void ResetChoices();
    // The profile record's sign-on byte, and the controls from it.
    unsigned char SsoBits() const;
    void LoadSsoBits(unsigned char bits);

private:
    void ShowPanelRows();
    TFormProfileEdit *m_pEditor;
    bool m_bUpdating = false;
};
