#pragma once
// The advanced window's WAPI certificate page: installs a user certificate
// with its AS certificate into QnCertMgr.dll, lists, orders and deletes the
// user certificates, shows one's details and opens the AS-certificate
// dialog. The table lives in the profile editor (m_WAPICertTable).
#include "advanced/WapiCertRows.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

#include <string>
#include <vector>

class TFrameAdvancedCertManagement : public TFrameBase {
public:
    explicit TFrameAdvancedCertManagement(TComponent *AOwner);

    TGroupBox *grpBoxCertInstall = nullptr;
    TLabel *lblSTACertText = nullptr;
    TEdit *editSTACert = nullptr;
    TQnImage *BtnSTACertBrowse = nullptr;
    TLabel *lblASCertText = nullptr;
    TEdit *editASCert = nullptr;
    TQnImage *BtnASCertBrowse = nullptr;
    TQnImage *BtnInstall = nullptr;
    TListView *lvCertManagementList = nullptr;
    TQnImage *BtnUp = nullptr;
    TQnImage *BtnDown = nullptr;
    TQnImage *BtnInstallAS = nullptr;
    TQnImage *BtnDelete = nullptr;
    TGroupBox *grpBoxCertDetail = nullptr;
    TLabel *lblVersionText = nullptr;
    TLabel *lblTypeText = nullptr;
    TLabel *lblValidFromText = nullptr;
    TLabel *lblValidToText = nullptr;
    TLabel *lblIssuerText = nullptr;
    TLabel *lblSubjectText = nullptr;
    TLabel *lblVersion = nullptr;
    TLabel *lblType = nullptr;
    TLabel *lblValidFrom = nullptr;
    TLabel *lblValidTo = nullptr;
    TLabel *lblIssuer = nullptr;
    TLabel *lblSubject = nullptr;
    TOpenDialog *OpenDialogSTA = nullptr;
    TOpenDialog *OpenDialogAS = nullptr;

    std::string m_strSTACertPath;
    std::string m_strASCertPath;
    std::vector<WapiCertRow> m_Rows;
    // The selected user certificate, -1 none.
    int m_nSelIndex = -1;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    void BtnSTACertBrowseClick(TObject *Sender);
    void BtnASCertBrowseClick(TObject *Sender);
    void BtnInstallClick(TObject *Sender);
    void BtnUpClick(TObject *Sender);
    void BtnDownClick(TObject *Sender);
    void BtnDeleteClick(TObject *Sender);
    void BtnInstallASClick(TObject *Sender);
    void lvCertManagementListSelectItem(TObject *Sender, TListItem *Item, bool Selected);
    void RefreshCertList();

    // Puts the skin's pictures on the buttons (the window calls it once the
    // resource form exists).
    void InitSkin();

private:
    bool m_bFilling = false;
    void ShowDetails();
    void UpdateButtons();
};
