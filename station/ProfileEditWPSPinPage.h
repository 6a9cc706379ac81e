#pragma once
// The editor's WPS PIN page: the PIN (drawn anew on every entry, or typed
// for a registrar), enrollee or registrar, and for the external registrar
// whether it configures the access point or a station.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

#include <string>

class TFormProfileEdit;

class TFrameProfileEditWPSPin : public TFrameBase {
public:
    explicit TFrameProfileEditWPSPin(TFormProfileEdit *editor);

    TLabel *lblPinCodeText = nullptr;
    TEdit *editPinCode = nullptr;
    TQnImage *BtnRenew = nullptr;
    TQnImage *BtnRenew4 = nullptr;
    TLabel *lblConfigModeText = nullptr;
    // Items carry the role: 0 enrollee, 1 registrar.
    TComboBox *cBoxConfigMode = nullptr;
    TButton *BtnSetWPSProfile = nullptr;
    TRadioButton *rBtnConfigAP = nullptr;
    TRadioButton *rBtnConfigSTA = nullptr;

    // The PIN drawn for this visit, as its digits.
    std::string m_strPagePin;
    // A stored profile the external registrar can hand out exists.
    BOOL m_bHasExtRegProfile = 0;
    // The detail of the credential handed out (OnWpsDetail).
    std::string m_strDetailSsid, m_strDetailAuth, m_strDetailEncry;
    int m_nDetailAuth = 0, m_nDetailEncry = 0;
    ULONG m_ulDetailKeyLength = 0, m_ulDetailKeyIndex = 1;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void BtnRenewClick(TObject *Sender);
    void BtnRenew4Click(TObject *Sender);
    void cBoxConfigModeChange(TObject *Sender);
    void BtnSetWPSProfileClick(TObject *Sender);
    void rBtnConfigAPClick(TObject *Sender);
    void rBtnConfigSTAClick(TObject *Sender);
    // The typed PIN's check before Next; on success it becomes the run's.
    bool CheckEditPinCode();
    // One fresh WPA2-PSK/AES credential with a random key for the AP.
    void GenerateRegistrarProfile();
    void OnWpsDetail();
    void SetPictures();

private:
    TFormProfileEdit *m_pEditor;
    void FillConfigModeList();
    void ShowPin();
    // Enrollee or registrar controls, as the role asks.
    void ShowRole(int configMode);
};
