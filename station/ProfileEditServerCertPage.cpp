/*
 * Lets the user pick a trusted root from the ROOT store and writes the choice into the editor's
 * m_WpaInfo. Entering the page with the box checked, or checking it, enumerates the store again
 * and looks for the root the profile already holds. m_Roots owns the enumerated certificates, and
 * m_SelectedRoot is a copy of one of them, so ReleaseRoots drops both together. Leaving the page
 * stores nothing; SaveServerCert has to be called for that.
 */
#include "station/ProfileEditServerCertPage.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditClientCertPage.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "ui/ResourceForm.h"

using namespace profedit;

TFrameProfileEditServerCert::TFrameProfileEditServerCert(TFormProfileEdit *editor)
    : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditServerCert";

    chBoxEnableServerCert = NewCheckBox(this, this, "chBoxEnableServerCert", 16, 8, 300, STR_ENABLE_SERVER_CERT);
    chBoxEnableServerCert->OnClick = Method(this, &TFrameProfileEditServerCert::chBoxEnableServerCertClick);
    cBoxServerCert = NewDropDownList(this, this, "cBoxServerCert", 16, 32, 368);
    cBoxServerCert->OnChange = Method(this, &TFrameProfileEditServerCert::cBoxServerCertChange);
    chBoxIntermidiateCert = NewCheckBox(this, this, "chBoxIntermidiateCert", 16, 60, 300, STR_INTERMIDIATE_CERT);
    lblServerNameTxt = NewCaption(this, this, "lblServerNameTxt", 16, 80, 200, STR_SERVER_NAME);
    rBtnServerName = NewRadioButton(this, this, "rBtnServerName", 32, 100, 330, STR_MATCH_SERVER_NAME);
    rBtnDomainName = NewRadioButton(this, this, "rBtnDomainName", 32, 120, 330, STR_MATCH_DOMAIN_NAME);
    editServerName = NewPageEdit(this, this, "editServerName", 134, 80, 200);
    editServerName->Visible = false;
    // One byte less than the profile field, leaving room for its terminator.
    editServerName->MaxBytes = sizeof(WLANPROFILE::chServerName) - 1;
}

TFrameProfileEditServerCert::~TFrameProfileEditServerCert()
{
    ReleaseRoots();
}

void TFrameProfileEditServerCert::OnEnterPage(int)
{
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        chBoxIntermidiateCert->Visible = false;
        rBtnServerName->Visible = false;
        rBtnDomainName->Visible = false;
    }
    // Run by hand so that the list and the enabled states follow the box even when nobody has
    // clicked it.
    chBoxEnableServerCertClick(chBoxEnableServerCert);
}

bool TFrameProfileEditServerCert::OnLeavePage(int)
{
    return true;
}

void TFrameProfileEditServerCert::chBoxEnableServerCertClick(TObject *Sender)
{
    const bool enabled = chBoxEnableServerCert->Checked;
    if (enabled)
        FillCaList();
    else
        cBoxServerCert->ItemIndex = -1;
    chBoxIntermidiateCert->Enabled = enabled;
    lblServerNameTxt->Enabled = enabled;
    cBoxServerCert->Enabled = enabled;
}

void TFrameProfileEditServerCert::cBoxServerCertChange(TObject *Sender)
{
    // Cleared first, so the any-CA row, which stands for no particular root, leaves the selection
    // empty.
    m_SelectedRoot = {};
    const std::string text = cBoxServerCert->Text;
    for (const CERT_INFO &c : m_Roots)
        if (CertText(c.IssuedTo) == text) {
            m_SelectedRoot = c;
            return;
        }
}

void TFrameProfileEditServerCert::FillCaList()
{
    // The old certificates must be freed before m_Roots is overwritten, or nothing would be left
    // to free them through.
    ReleaseRoots();
    m_Roots = EnumStore("ROOT", false);
    cBoxServerCert->Clear();
    cBoxServerCert->Items->Add(kAnyTrustedCA);
    for (const CERT_INFO &c : m_Roots)
        cBoxServerCert->Items->Add(CertText(c.IssuedTo));
    cBoxServerCert->ItemIndex = 0;
    const QT_BLOB_KEY &stored = m_pEditor->m_WpaInfo.CACert;
    if (stored.BlobLength == 0)
        return;
    for (size_t i = 0; i < m_Roots.size(); ++i)
        if (SameBlob(m_Roots[i], stored)) {
            // The any-CA row takes item 0, so root i sits at item i + 1: a match at m_Roots[2]
            // selects item 3.
            cBoxServerCert->ItemIndex = static_cast<int>(i) + 1;
            m_SelectedRoot = m_Roots[i];
        }
}

void TFrameProfileEditServerCert::ResetChoice()
{
    m_SelectedRoot = {};
    chBoxEnableServerCert->Checked = false;
    chBoxIntermidiateCert->Checked = false;
}

void TFrameProfileEditServerCert::SaveServerCert()
{
    _WPA_INFO &w = m_pEditor->m_WpaInfo;
    w.bServerCert = chBoxEnableServerCert->Checked ? 1 : 0;
    w.bIntermediateCert = chBoxIntermidiateCert->Checked ? 1 : 0;
    // Any state other than the domain button being checked is stored as 0.
    w.nServerNameRule = rBtnDomainName->Checked ? 1 : 0;
    CopyBlob(m_SelectedRoot, w.CACert);
}

void TFrameProfileEditServerCert::ReleaseRoots()
{
    FreeCerts(m_Roots);
    // Cleared with the list so that the copy does not outlive the certificates it came from.
    m_SelectedRoot = {};
}
