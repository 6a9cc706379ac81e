#pragma once
// The editor's WPS registrar credential page: the network a registrar run
// hands to the access point (SSID, authentication, encryption; the key on
// the key page that follows). The lists' items carry WPS types.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEditWPSProfile : public TFrameBase {
public:
    explicit TFrameProfileEditWPSProfile(TFormProfileEdit *editor);

    TLabel *lblSSIDText = nullptr;
    TEdit *editSSID = nullptr;
    TLabel *lblBSSIDText = nullptr;
    TLabel *lblBSSID = nullptr;
    TLabel *lblAuthenText = nullptr;
    TComboBox *cboxAuthentication = nullptr;
    TLabel *lblEncryptText = nullptr;
    TComboBox *cboxEncryption = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void cboxAuthenticationChange(TObject *Sender);
    void cboxEncryptionChange(TObject *Sender);
    void FillEncryptionList(ULONG authType);
    // The chosen types into the credential and the editor's codes.
    void SaveWpsProfile();

private:
    TFormProfileEdit *m_pEditor;
    // WEP, TKIP and WPA-PSK alone are offered below WPS 2.0, or with
    // [WPS] WPS2_SecurityAll.
    bool LegacySecurityOffered() const;
};
