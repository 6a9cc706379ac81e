/*
 * Runs the modal dialog that adds and removes extra AS certificates under one user certificate.
 * The certificate page puts that user certificate's index in FormProfileEdit->m_nCertSelIndex
 * before showing the dialog, and the handlers here work on the table in the same form. Browsing
 * stores a path, installing passes it to the library, and deleting passes the two indices. Install
 * and delete then go through RefreshASCertList, which reads the table again and restores the
 * selection. m_bFilling keeps list events raised during that refill from changing m_nASSelIndex.
 */
#include "advanced/ASManagementDialog.h"

#include "advanced/PageControls.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditForm.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

// Null until the dialog is created. The certificate page tests it before opening the dialog.
TFormASManagement *FormASManagement = nullptr;

namespace {

// Results of QnCertMgr_WriteExtraASCertByIndex that refuse the certificate.
struct Refusal {
    int result;
    TUIStrId text;
};
// A result that is not listed here shows no message from this table and lets BtnInstallClick go on
// to the refresh.
constexpr Refusal kRefusals[] = {
    {2, STR_MSG_INSTALL_CERT_AS_ERR},           {3, STR_MSG_INSTALL_CERT_AS_ISSUER_SUBJECT2},
    {5, STR_MSG_INSTALL_CERT_STA_AS_NOT_MATCH}, {6, STR_MSG_INSTALL_CERT_EXIST},
    {7, STR_MSG_INSTALL_CERT_MAX_SIZE},
};

} // namespace

TFormASManagement::TFormASManagement(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormASManagement";
    Caption = "AS Management";
    BorderStyle = bsSingle;
    BorderIcons = TBorderIcons{biSystemMenu};
    Position = poOwnerFormCenter;
    ClientWidth = 340;
    ClientHeight = 250;

    grpBoxCertInstall = NewGroupBox(this, this, "grpBoxCertInstall", 10, 6, 320, 78, UIStr(STR_INSTALL_CERT));
    lblASCertText = NewCaptionLabel(this, grpBoxCertInstall, "lblASCertText", 8, 22, 90, UIStr(STR_CA_AS_CERT));
    editASCert = NewEdit(grpBoxCertInstall, "editASCert", 100, 19, 134);
    editASCert->ReadOnly = true;
    BtnASCertBrowse = NewPushButton(this, grpBoxCertInstall, "BtnASCertBrowse", 240, 18, 72, UIStr(STR_BROWSE));
    BtnInstall = NewPushButton(this, grpBoxCertInstall, "BtnInstall", 240, 46, 72, UIStr(STR_INSTALL));
    lvASCertList = NewCertList(this, this, "lvASCertList", 10, 92, 116);
    lvASCertList->Width = 320;
    BtnDelete = NewPushButton(this, this, "BtnDelete", 10, 216, 80, UIStr(STR_DELETE));
    BtnOK = NewPushButton(this, this, "BtnOK", 250, 216, 80, UIStr(STR_OK));

    OpenDialogAS = new TOpenDialog(this);
    OpenDialogAS->Name = "OpenDialogAS";
    SetUpCertDialog(OpenDialogAS);

    BtnASCertBrowse->OnClick = Method(this, &TFormASManagement::BtnASCertBrowseClick);
    BtnInstall->OnClick = Method(this, &TFormASManagement::BtnInstallClick);
    BtnDelete->OnClick = Method(this, &TFormASManagement::BtnDeleteClick);
    BtnDelete->NeverFirstFocus = true;
    BtnOK->OnClick = Method(this, &TFormASManagement::BtnOKClick);
    BtnOK->Default = true;
    lvASCertList->OnSelectItem = [this](TObject *s, TListItem *i, bool selected) {
        lvASCertListSelectItem(s, i, selected);
    };
    OnShow = Method(this, &TFormASManagement::FormShow);
    // Nothing is selected yet. Later the selection handler and RefreshASCertList set this from
    // m_nASSelIndex.
    BtnDelete->Enabled = false;
}

TFormASManagement::~TFormASManagement()
{
    ForgetInstance(FormASManagement, this);
}

// Reloads on each show, because the page may have picked another user certificate since the last
// time.
void TFormASManagement::FormShow(TObject *Sender)
{
    m_Rows.clear();
    RefreshASCertList();
}

void TFormASManagement::BtnASCertBrowseClick(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormASManagement::OnBrowser\n");
    const std::string path = BrowseCertFile(OpenDialogAS);
    // An empty path means the picker gave no file, so the earlier choice stays in both the member
    // and the edit.
    if (!path.empty()) {
        m_strASCertPath = path;
        editASCert->Text = path;
    }
    DebugLog(3, "[QnUI] <-- TFormASManagement::OnBrowser\n");
}

void TFormASManagement::BtnInstallClick(TObject *Sender)
{
    char as[QNCERT_PATH_SIZE];
    const bool fits = CertPathBuffer(m_strASCertPath, as);
    // Tested before the length so that an empty path asks the user to choose a file instead of
    // reporting a bad certificate.
    if (m_strASCertPath.empty()) {
        ShowMessageBox(UIStr(STR_SELECT_AS_CERT), 0);
        return;
    }
    if (!fits) {
        ShowMessageBox(UIStr(STR_MSG_INSTALL_CERT_AS_ERR), 0);
        return;
    }
    DebugLog(3, "Install AS cert path = %s\n", as);
    // The index must not be negative here: the cast to ULONG below would turn -1 into 4294967295.
    if (!QNWLAPI.QnCertMgr_WriteExtraASCertByIndex || !FormProfileEdit || FormProfileEdit->m_nCertSelIndex < 0)
        return;
    const int result = InstallCert("TFormASManagement::BtnInstallClick", [&] {
        return QNWLAPI.QnCertMgr_WriteExtraASCertByIndex(&FormProfileEdit->m_WAPICertTable,
                                                         static_cast<const char *>(as),
                                                         static_cast<ULONG>(FormProfileEdit->m_nCertSelIndex));
    });
    DebugLog(3, "Install cert result = %d\n", result);
    // A listed refusal ends the handler without a refresh, leaving the list and its selection as
    // they were.
    for (const Refusal &r : kRefusals) {
        if (r.result == result) {
            ShowMessageBox(UIStr(r.text), 0);
            return;
        }
    }
    RefreshASCertList();
}

void TFormASManagement::BtnDeleteClick(TObject *Sender)
{
    if (!QNWLAPI.QnCertMgr_DeleteExtraASCertByIndex || !FormProfileEdit || FormProfileEdit->m_nCertSelIndex < 0 ||
        m_nASSelIndex < 0)
        return;
    QNWLAPI.QnCertMgr_DeleteExtraASCertByIndex(&FormProfileEdit->m_WAPICertTable,
                                               static_cast<ULONG>(FormProfileEdit->m_nCertSelIndex),
                                               static_cast<ULONG>(m_nASSelIndex));
    // The index belonged to the deleted row. Kept, it would select whichever certificate moved up
    // into that place.
    m_nASSelIndex = -1;
    RefreshASCertList();
}

void TFormASManagement::BtnOKClick(TObject *Sender)
{
    Close();
}

void TFormASManagement::lvASCertListSelectItem(TObject *Sender, TListItem *Item, bool Selected)
{
    // Events raised by the refill are not the user's choice. Handling them could overwrite the
    // index that RefreshASCertList is about to restore.
    if (m_bFilling)
        return;
    if (Selected && Item && Item->Data) {
        // The item data is a one-based row number, so data 3 gives index 2 and null data can mean
        // no row.
        m_nASSelIndex = static_cast<int>(reinterpret_cast<uintptr_t>(Item->GetData())) - 1;
        if (m_nASSelIndex == -1) {
            ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
            return;
        }
        if (m_Rows.empty())
            return;
    } else if (!Selected) {
        m_nASSelIndex = -1;
    }
    BtnDelete->Enabled = m_nASSelIndex >= 0;
}

// Rebuilds m_Rows from a fresh read of the table, fills the list from it and puts the old
// selection back where it still exists.
void TFormASManagement::RefreshASCertList()
{
    DebugLog(3, "[QnUI] --> TFormASManagement::RefreshASCertList\n");
    const int user = FormProfileEdit ? FormProfileEdit->m_nCertSelIndex : -1;
    m_bFilling = true;
    m_Rows.clear();
    if (QNWLAPI.QnCertMgr_GetCert && FormProfileEdit) {
        WAPI_CERT_TABLE &table = FormProfileEdit->m_WAPICertTable;
        QNWLAPI.QnCertMgr_GetCert(&table);
        const ULONG count = UserCertCount(table);
        // The range test comes first, so Entry[user] is not touched for a bad index. With two user
        // certificates, user 1 is read and user 2 gives a count of 0.
        const ULONG asCount = user >= 0 && static_cast<ULONG>(user) < count ? ASCertCount(table.Entry[user]) : 0;
        DebugLog(3, "[QnUI] Cert setting selected index = %d, AS Cert num = %d\n", user, static_cast<int>(asCount));
        if (user < 0 || static_cast<ULONG>(user) >= count) {
            // The flag has to be cleared on this way out too, or later clicks in the list would be
            // ignored.
            m_bFilling = false;
            return;
        }
        for (ULONG i = 0; i < asCount; ++i)
            m_Rows.push_back(ASCertRow(table.Entry[user].AS[i]));
        DebugLog(3, "[QnUI] --> TFormASManagement::FillCertList\n");
        DebugLog(3, "[QnUI] Cert num = %d\n", static_cast<int>(count));
    }
    FillCertList(lvASCertList, m_Rows);
    // The table may have shrunk: index 2 with two rows left becomes -1, no selection.
    if (m_nASSelIndex >= static_cast<int>(m_Rows.size()))
        m_nASSelIndex = -1;
    if (lvASCertList->CanFocus())
        lvASCertList->SetFocus();
    // Set while m_bFilling is still true, so the selection handler does nothing and Delete has to
    // be updated by hand below.
    lvASCertList->ItemIndex = m_nASSelIndex;
    m_bFilling = false;
    BtnDelete->Enabled = m_nASSelIndex >= 0;
    DebugLog(3, "[QnUI] <-- TFormASManagement::RefreshCertList\n");
}
