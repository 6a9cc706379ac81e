/*
 * Declares the form whose handlers share a picked path, the rows on display and a selected index.
 * Installing uses the path, deleting uses the index, and both end in RefreshASCertList, which
 * rebuilds the rows.
 */
#pragma once
// The AS-certificate dialog: the further AS certificates of the user
// certificate the certificate page selected.
#include "advanced/WapiCertRows.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <vector>

class TFormASManagement : public TForm {
public:
    explicit TFormASManagement(TComponent *AOwner);
    ~TFormASManagement() override;

    TGroupBox *grpBoxCertInstall = nullptr;
    TLabel *lblASCertText = nullptr;
    TEdit *editASCert = nullptr;
    TButton *BtnASCertBrowse = nullptr;
    TButton *BtnInstall = nullptr;
    TListView *lvASCertList = nullptr;
    TButton *BtnDelete = nullptr;
    TButton *BtnOK = nullptr;
    // Created with the form as its owner, which frees it, so the destructor has no delete for it.
    TOpenDialog *OpenDialogAS = nullptr;

    // The last path picked. BtnInstallClick reads this, not the edit's text.
    std::string m_strASCertPath;
    // Same order as the list, so m_nASSelIndex counts rows in it.
    std::vector<WapiCertRow> m_Rows;
    // The selected AS certificate, -1 none.
    int m_nASSelIndex = -1;

    void FormShow(TObject *Sender);
    void BtnASCertBrowseClick(TObject *Sender);
    void BtnInstallClick(TObject *Sender);
    void BtnDeleteClick(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    void lvASCertListSelectItem(TObject *Sender, TListItem *Item, bool Selected);
    void RefreshASCertList();

private:
    // True while RefreshASCertList refills the list, when the selection handler ignores events.
    bool m_bFilling = false;
};

extern TFormASManagement *FormASManagement;
