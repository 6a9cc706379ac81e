#pragma once
// The Hotspot 2.0 window's add-credential page: adds a credential (user
// name and password, a client certificate, or a SIM identity) or changes
// the one the main page is modifying.
#include "hotspot/HotSpotControls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/HS20.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

#include <vector>

class TFrameHotSpotAddCredential : public TFrameBase {
public:
    explicit TFrameHotSpotAddCredential(TComponent *AOwner);
    ~TFrameHotSpotAddCredential() override;

    TLabel *lblProfName = nullptr;
    TEdit *editProfName = nullptr;
    TLabel *lblType = nullptr;
    TComboBox *cBoxCredentialType = nullptr;
    TLabel *lblUserName = nullptr;
    TEdit *editUserName = nullptr;
    TLabel *lblPassword = nullptr;
    TEdit *editPassword = nullptr;
    TLabel *lblRootCa = nullptr;
    TComboBox *cBoxClientCert = nullptr;
    TLabel *lblRealm = nullptr;
    TEdit *editRealm = nullptr;
    TLabel *lblIMSI = nullptr;
    TEdit *editIMSI = nullptr;
    TLabel *lblMNC = nullptr;
    TEdit *editMNC = nullptr;
    TLabel *lblMCC = nullptr;
    TEdit *editMCC = nullptr;
    TButton *BtnAddCredential = nullptr;
    TButton *BtnSubmitCredential = nullptr;
    TButton *BtnCancelModify = nullptr;

    // HS20_CRED_ of the type list.
    int m_nCredentialType = HS20_CRED_TTLS;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    void cBoxCredentialTypeChange(TObject *Sender);
    void BtnAddCredentialClick(TObject *Sender);
    void BtnSubmitCredentialClick(TObject *Sender);
    void BtnCancelModifyClick(TObject *Sender);

    // Modify: the page shows the record, and Submit and Cancel instead of Add.
    void LoadRecord(const HS20_CREDENTIAL &record);
    void BeginModify();
    // The record of the page's fields, Prefer 0 and Weight 0.
    HS20_CREDENTIAL BuildRecord() const;
    // What the entry's type needs that the fields lack; Add and Submit
    // refuse the entry with its reason.
    hs20ui::EntryGap Missing() const;

private:
    // Personal certificates, the user's first: the list's items in order.
    std::vector<CERT_INFO> m_UserCerts;
    std::vector<CERT_INFO> m_MachineCerts;
    void FillCertList();
    void ReleaseCerts();
    const CERT_INFO *CertAt(int item) const;
    // Places the certificate list and the realm row for the type.
    void PlaceRows(int type);
};
