/*
 * Manages the list of installed user certificates: installing a user and AS pair, reordering,
 * deleting, showing details and opening the dialog for further AS certificates. The table lives in
 * FormProfileEdit and is shared with that dialog, while m_nSelIndex holds the selection on this
 * page. The handlers that change the table adjust m_nSelIndex and call RefreshCertList, which
 * reads the table again, refills the list, restores the selection and updates details and buttons.
 * Without FormProfileEdit or the needed library function, the handlers return without changing the
 * table.
 */
#include "advanced/AdvancedCertManagementPage.h"

#include "advanced/ASManagementDialog.h"
#include "advanced/PageControls.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditForm.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

namespace {

// The certificate's detail rows, a line of text each.
constexpr int kDetailRow = 14;

// Results of QnCertMgr_WriteUserASCert that refuse the pair.
struct Refusal {
    int result;
    TUIStrId text;
};
// Results not listed here produce no message from this table and let BtnInstallClick continue to
// the refresh.
constexpr Refusal kPairRefusals[] = {
    {1, STR_MSG_INSTALL_CERT_STA_ERR},
    {2, STR_MSG_INSTALL_CERT_AS_ERR},
    {4, STR_MSG_INSTALL_CERT_AS_ISSUER_SUBJECT},
    {5, STR_MSG_INSTALL_CERT_STA_AS_NOT_MATCH},
    {6, STR_MSG_INSTALL_CERT_EXIST},
    {7, STR_MSG_INSTALL_CERT_MAX_SIZE},
};

// Creates a picture button. It has no text, so the hint tells the user what it does. The pictures
// come later from InitSkin.
TQnImage *NewPageButton(TFrameBase *page, TWinControl *parent, const char *name, int left, int top, int width,
                        int height, TUIStrId hint)
{
    TQnImage *b = NewImageButton(parent, name, left, top, width, height, gsPushButton);
    b->Hint = UIStr(hint);
    b->ShowHint = true;
    return b;
}

} // namespace

TFrameAdvancedCertManagement::TFrameAdvancedCertManagement(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameAdvancedCertManagement";

    grpBoxCertInstall = NewGroupBox(this, this, "grpBoxCertInstall", 10, 2, 380, 84, UIStr(STR_INSTALL_CERT));
    lblSTACertText = NewCaptionLabel(this, grpBoxCertInstall, "lblSTACertText", 8, 22, 88, UIStr(STR_CA_STA_CERT));
    editSTACert = NewEdit(grpBoxCertInstall, "editSTACert", 98, 19, 196);
    lblASCertText = NewCaptionLabel(this, grpBoxCertInstall, "lblASCertText", 8, 52, 88, UIStr(STR_CA_AS_CERT));
    editASCert = NewEdit(grpBoxCertInstall, "editASCert", 98, 49, 196);
    // The paths come from the pickers.
    editSTACert->ReadOnly = true;
    editASCert->ReadOnly = true;
    BtnSTACertBrowse = NewPageButton(this, grpBoxCertInstall, "BtnSTACertBrowse", 298, 18, 29, 22, STR_BROWSE);
    BtnASCertBrowse = NewPageButton(this, grpBoxCertInstall, "BtnASCertBrowse", 298, 48, 29, 22, STR_BROWSE);
    BtnInstall = NewPageButton(this, grpBoxCertInstall, "BtnInstall", 336, 32, 35, 30, STR_INSTALL);

    lvCertManagementList = NewCertList(this, this, "lvCertManagementList", 10, 92, 120);
    BtnUp = NewPageButton(this, this, "BtnUp", 340, 92, 35, 30, STR_UP);
    BtnDown = NewPageButton(this, this, "BtnDown", 340, 122, 35, 30, STR_DOWN);
    BtnInstallAS = NewPageButton(this, this, "BtnInstallAS", 340, 152, 35, 30, STR_INSTALL_AS);
    BtnDelete = NewPageButton(this, this, "BtnDelete", 340, 182, 35, 30, STR_DELETE);

    // The box ends above the window's lower corners, its rows a line apart.
    grpBoxCertDetail = NewGroupBox(this, this, "grpBoxCertDetail", 10, 214, 380, 106, UIStr(STR_CERT_DETAIL));
    // Creates one detail line and stores its two labels in the members passed by reference. The
    // value starts empty and is filled by ShowDetails.
    const auto row = [this](const char *caption, const char *value, TUIStrId text, int top, TLabel *&c, TLabel *&v) {
        c = NewCaptionLabel(this, grpBoxCertDetail, caption, 8, top, 90, UIStr(text));
        v = NewCaptionLabel(this, grpBoxCertDetail, value, 102, top, 270, "");
        c->Height = kDetailRow;
        v->Height = kDetailRow;
        v->ShowHint = true;
        // An ampersand in an issuer or subject name is then shown as it is, not taken as an
        // accelerator mark.
        v->ShowAccelChar = false;
    };
    row("lblVersionText", "lblVersion", STR_VERSION, 16, lblVersionText, lblVersion);
    row("lblTypeText", "lblType", STR_TYPE, 30, lblTypeText, lblType);
    row("lblValidFromText", "lblValidFrom", STR_VALID_FROM, 44, lblValidFromText, lblValidFrom);
    row("lblValidToText", "lblValidTo", STR_VALID_TO, 58, lblValidToText, lblValidTo);
    row("lblIssuerText", "lblIssuer", STR_ISSUER, 72, lblIssuerText, lblIssuer);
    row("lblSubjectText", "lblSubject", STR_SUBJECT, 86, lblSubjectText, lblSubject);

    OpenDialogSTA = new TOpenDialog(this);
    OpenDialogSTA->Name = "OpenDialogSTA";
    SetUpCertDialog(OpenDialogSTA);
    OpenDialogAS = new TOpenDialog(this);
    OpenDialogAS->Name = "OpenDialogAS";
    SetUpCertDialog(OpenDialogAS);

    BtnSTACertBrowse->OnClick = Method(this, &TFrameAdvancedCertManagement::BtnSTACertBrowseClick);
    BtnASCertBrowse->OnClick = Method(this, &TFrameAdvancedCertManagement::BtnASCertBrowseClick);
    BtnInstall->OnClick = Method(this, &TFrameAdvancedCertManagement::BtnInstallClick);
    BtnUp->OnClick = Method(this, &TFrameAdvancedCertManagement::BtnUpClick);
    BtnDown->OnClick = Method(this, &TFrameAdvancedCertManagement::BtnDownClick);
    BtnDelete->OnClick = Method(this, &TFrameAdvancedCertManagement::BtnDeleteClick);
    BtnDelete->NeverFirstFocus = true;
    BtnInstallAS->OnClick = Method(this, &TFrameAdvancedCertManagement::BtnInstallASClick);
    lvCertManagementList->OnSelectItem = [this](TObject *s, TListItem *i, bool selected) {
        lvCertManagementListSelectItem(s, i, selected);
    };
    // Has to come after the buttons exist. With no selection it disables Delete, Install AS, Up
    // and Down.
    UpdateButtons();
}

void TFrameAdvancedCertManagement::InitSkin()
{
    // Without the resource form there are no pictures to take, and the buttons stay as the
    // constructor left them.
    if (!FormResource)
        return;
    const TFormResource &r = *FormResource;
    // The browse buttons get no disabled picture, and UpdateButtons does not disable them.
    SetImagePictures(BtnSTACertBrowse, r.ImgBtnBrowser_Normal, r.ImgBtnBrowser_Down);
    SetImagePictures(BtnASCertBrowse, r.ImgBtnBrowser_Normal, r.ImgBtnBrowser_Down);
    SetImagePictures(BtnInstall, r.ImgAdvancedCertManagerBtnInstallCert_Normal,
                     r.ImgAdvancedCertManagerBtnInstallCert_Down, r.ImgAdvancedCertManagerBtnInstallCert_Disabled);
    // Uses the same pictures as BtnInstall, so the hint is what tells the two apart.
    SetImagePictures(BtnInstallAS, r.ImgAdvancedCertManagerBtnInstallCert_Normal,
                     r.ImgAdvancedCertManagerBtnInstallCert_Down, r.ImgAdvancedCertManagerBtnInstallCert_Disabled);
    SetImagePictures(BtnUp, r.ImgAdvancedCertManagerBtnMoveUp_Normal, r.ImgAdvancedCertManagerBtnMoveUp_Down,
                     r.ImgAdvancedCertManagerBtnMoveUp_Disabled);
    SetImagePictures(BtnDown, r.ImgAdvancedCertManagerBtnMoveDown_Normal, r.ImgAdvancedCertManagerBtnMoveDown_Down,
                     r.ImgAdvancedCertManagerBtnMoveDown_Disabled);
    SetImagePictures(BtnDelete, r.ImgAdvancedCertManagerBtnDelete_Normal, r.ImgAdvancedCertManagerBtnDelete_Down,
                     r.ImgAdvancedCertManagerBtnDelete_Disabled);
}

void TFrameAdvancedCertManagement::OnEnterPage(int)
{
    // RefreshCertList clears the rows only when it can read the table. Clearing them here makes
    // sure no rows from an earlier visit count when it cannot, and the selection then falls back
    // to -1.
    m_Rows.clear();
    RefreshCertList();
}

bool TFrameAdvancedCertManagement::OnLeavePage(int)
{
    return true;
}

// ---- Handlers ----

void TFrameAdvancedCertManagement::BtnSTACertBrowseClick(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFrameAdvancedCertManagement::OnBrowse\n");
    const std::string path = BrowseCertFile(OpenDialogSTA);
    // No file chosen: the earlier path stays in both the member and the edit.
    if (!path.empty()) {
        m_strSTACertPath = path;
        editSTACert->Text = path;
    }
    DebugLog(3, "[QnUI] <-- TFrameAdvancedCertManagement::OnBrowse\n");
}

void TFrameAdvancedCertManagement::BtnASCertBrowseClick(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFrameAdvancedCertManagement::OnBrowse\n");
    const std::string path = BrowseCertFile(OpenDialogAS);
    if (!path.empty()) {
        m_strASCertPath = path;
        editASCert->Text = path;
    }
    DebugLog(3, "[QnUI] <-- TFrameAdvancedCertManagement::OnBrowse\n");
}

void TFrameAdvancedCertManagement::BtnInstallClick(TObject *Sender)
{
    char user[QNCERT_PATH_SIZE], as[QNCERT_PATH_SIZE];
    // Both paths are copied first, but the results are used only after the checks for empty paths,
    // so a missing choice is reported before a path that is too long.
    const bool userFits = CertPathBuffer(m_strSTACertPath, user);
    const bool asFits = CertPathBuffer(m_strASCertPath, as);
    if (m_strSTACertPath.empty()) {
        ShowMessageBox(UIStr(STR_SELECT_USER_CERT), 0);
        return;
    }
    if (m_strASCertPath.empty()) {
        ShowMessageBox(UIStr(STR_SELECT_AS_CERT), 0);
        return;
    }
    // A path the library's buffer cannot hold cannot be read by it.
    if (!userFits || !asFits) {
        // If neither path fits, userFits is false and the message is the one for the user
        // certificate.
        ShowMessageBox(UIStr(userFits ? STR_MSG_INSTALL_CERT_AS_ERR : STR_MSG_INSTALL_CERT_STA_ERR), 0);
        return;
    }
    DebugLog(3, "[QnUI] Install STA cert path = %s\n", user);
    DebugLog(3, "[QnUI] Install AS cert path = %s\n", as);
    // Without the function or the form that holds the table, the handler ends with no message.
    if (!QNWLAPI.QnCertMgr_WriteUserASCert || !FormProfileEdit)
        return;
    // The library call goes through InstallCert, which hands back the result compared with the
    // table below.
    const int result = InstallCert("TFrameAdvancedCertManagement::BtnInstallClick", [&] {
        return QNWLAPI.QnCertMgr_WriteUserASCert(&FormProfileEdit->m_WAPICertTable, static_cast<const char *>(user),
                                                 static_cast<const char *>(as));
    });
    DebugLog(3, "[QnUI] Install cert result = %d\n", result);
    // A refused pair leaves the list alone. The refresh after the loop runs for results that are
    // not in the table.
    for (const Refusal &r : kPairRefusals) {
        if (r.result == result) {
            ShowMessageBox(UIStr(r.text), 0);
            return;
        }
    }
    RefreshCertList();
}

void TFrameAdvancedCertManagement::BtnUpClick(TObject *Sender)
{
    if (!QNWLAPI.QnCertMgr_MoveCert || !FormProfileEdit || m_nSelIndex < 0)
        return;
    // The last argument picks the direction: 1 here for up, 0 in BtnDownClick for down.
    QNWLAPI.QnCertMgr_MoveCert(&FormProfileEdit->m_WAPICertTable, static_cast<ULONG>(m_nSelIndex), 1);
    // The selection follows the certificate. Moving row 2 up makes it row 1, and the refresh
    // selects row 1. UpdateButtons disables Up on row 0, which keeps the index from reaching -1
    // here.
    --m_nSelIndex;
    RefreshCertList();
}

void TFrameAdvancedCertManagement::BtnDownClick(TObject *Sender)
{
    if (!QNWLAPI.QnCertMgr_MoveCert || !FormProfileEdit || m_nSelIndex < 0)
        return;
    QNWLAPI.QnCertMgr_MoveCert(&FormProfileEdit->m_WAPICertTable, static_cast<ULONG>(m_nSelIndex), 0);
    // Moving row 0 down makes it row 1. Down is disabled on the last row, and RefreshCertList
    // drops an index that runs past the end.
    ++m_nSelIndex;
    RefreshCertList();
}

void TFrameAdvancedCertManagement::BtnDeleteClick(TObject *Sender)
{
    if (!QNWLAPI.QnCertMgr_DeleteUserASCertByIndex || !FormProfileEdit || m_nSelIndex < 0)
        return;
    QNWLAPI.QnCertMgr_DeleteUserASCertByIndex(&FormProfileEdit->m_WAPICertTable, static_cast<ULONG>(m_nSelIndex));
    // The selected row is gone. Keeping its index would select the certificate that moves into its
    // place, and a second press of Delete would remove that one.
    m_nSelIndex = -1;
    RefreshCertList();
}

void TFrameAdvancedCertManagement::BtnInstallASClick(TObject *Sender)
{
    if (!FormProfileEdit || m_nSelIndex < 0)
        return;
    // The dialog finds its user certificate through this field, so it must be set before
    // ShowModal.
    FormProfileEdit->m_nCertSelIndex = m_nSelIndex;
    // ShowModal fails on a form that is already visible, hence the test.
    if (FormASManagement && !FormASManagement->Visible) {
        const TCustomForm *form = GetParentForm();
        // Noted before the dialog opens, because by the time it closes and the list is refreshed
        // the focus has moved.
        const bool fromButton = form && form->FocusedControl() == BtnInstallAS;
        FormASManagement->ShowModal();
        // The dialog works on the same table, so it is read again once ShowModal returns.
        RefreshCertList();
        // The refresh puts the focus on the list; opened from the keyboard,
        // the keyboard comes back to the button that opened the dialog.
        if (fromButton && BtnInstallAS->CanFocus())
            BtnInstallAS->SetFocus();
    }
}

void TFrameAdvancedCertManagement::lvCertManagementListSelectItem(TObject *Sender, TListItem *Item, bool Selected)
{
    // Filling the list and setting ItemIndex can raise this event. RefreshCertList does the
    // follow-up work itself, so events are ignored until it is done.
    if (m_bFilling)
        return;
    if (Selected && Item && Item->Data) {
        // The item data counts rows from 1: data 1 is index 0, and null data, excluded above,
        // cannot be confused with the first row.
        m_nSelIndex = static_cast<int>(reinterpret_cast<uintptr_t>(Item->GetData())) - 1;
        if (m_nSelIndex == -1) {
            ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
            return;
        }
        if (m_Rows.empty())
            return;
    } else if (!Selected) {
        // Losing the selection blanks the details and disables the row buttons through the two
        // calls below.
        m_nSelIndex = -1;
    }
    ShowDetails();
    UpdateButtons();
}

void TFrameAdvancedCertManagement::RefreshCertList()
{
    DebugLog(3, "[QnUI] --> TFrameAdvancedCertManagement::RefreshCertList\n");
    // Shares the selection through the profile form, where the AS dialog reads it.
    if (FormProfileEdit)
        FormProfileEdit->m_nCertSelIndex = m_nSelIndex;
    m_bFilling = true;
    if (QNWLAPI.QnCertMgr_GetCert && FormProfileEdit) {
        WAPI_CERT_TABLE &table = FormProfileEdit->m_WAPICertTable;
        // Reads the table again, so the rows reflect an install, move or delete made just before.
        QNWLAPI.QnCertMgr_GetCert(&table);
        m_Rows.clear();
        const ULONG count = UserCertCount(table);
        for (ULONG i = 0; i < count; ++i)
            m_Rows.push_back(UserCertRow(table.Entry[i]));
        DebugLog(3, "[QnUI] --> TFrameAdvancedCertManagement::FillCertList\n");
        DebugLog(3, "[QnUI] Cert num = %d\n", static_cast<int>(count));
        FillCertList(lvCertManagementList, m_Rows);
    } else {
        DebugLog(3, "[QnUI] GetCert : QNWLAPI.QnCertMgr_GetCert is NULL\n");
    }
    // Drops a selection that no longer has a row: index 3 with three rows becomes -1.
    if (m_nSelIndex >= static_cast<int>(m_Rows.size()))
        m_nSelIndex = -1;
    if (lvCertManagementList->CanFocus())
        lvCertManagementList->SetFocus();
    // Still under m_bFilling, so the handler does not run. ShowDetails and UpdateButtons are
    // called below in its place.
    lvCertManagementList->ItemIndex = m_nSelIndex;
    m_bFilling = false;
    ShowDetails();
    UpdateButtons();
    DebugLog(3, "[QnUI] <-- TFrameAdvancedCertManagement::RefreshCertList\n");
}

// ---- Helpers ----

void TFrameAdvancedCertManagement::ShowDetails()
{
    // The order must match the indices used for texts, since the last loop pairs them by position.
    TLabel *const labels[] = {lblVersion, lblType, lblValidFrom, lblValidTo, lblIssuer, lblSubject};
    // The strings start empty, so with no valid selection the loop at the end blanks the labels.
    std::string texts[6];
    if (m_nSelIndex >= 0 && QNWLAPI.QnCertMgr_GetCert && FormProfileEdit) {
        WAPI_CERT_TABLE &table = FormProfileEdit->m_WAPICertTable;
        QNWLAPI.QnCertMgr_GetCert(&table);
        // The count comes from the table just read, so an index that is now out of range leaves
        // the details blank instead of reading past the entries in use.
        if (static_cast<ULONG>(m_nSelIndex) < UserCertCount(table)) {
            const WAPI_CERT_ENTRY &e = table.Entry[m_nSelIndex];
            const WapiCertRow row = UserCertRow(e);
            // Version 3 is shown as "V3".
            texts[0] = "V" + std::to_string(e.Version);
            // Type 1 is shown as X509 and any other value as GBW.
            texts[1] = e.Type == 1 ? "X509" : "GBW";
            texts[2] = row.validFrom;
            texts[3] = row.validTo;
            texts[4] = row.issuer;
            texts[5] = row.subject;
        }
    }
    // The hint gets the same text as the label, so long issuer and subject names can be read in
    // full.
    for (size_t i = 0; i < std::size(labels); ++i) {
        labels[i]->Caption = texts[i];
        labels[i]->Hint = texts[i];
    }
}

// Derives the state of four buttons from m_nSelIndex and m_Rows, so it has to run after either of
// them changes.
void TFrameAdvancedCertManagement::UpdateButtons()
{
    const bool selected = m_nSelIndex >= 0;
    const int rows = static_cast<int>(m_Rows.size());
    BtnDelete->Enabled = selected;
    BtnInstallAS->Enabled = selected;
    // With three rows, row 0 can only go down, row 1 both ways and row 2 only up. A single row
    // cannot be moved.
    BtnUp->Enabled = selected && rows >= 2 && m_nSelIndex > 0;
    BtnDown->Enabled = selected && rows >= 2 && m_nSelIndex < rows - 1;
}
