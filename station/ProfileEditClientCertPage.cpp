/*
 * Lists the client certificates of the user's and the machine's stores and writes the chosen one,
 * or the smart card choice, into the editor's record. FillClientCertList reads both stores into
 * m_Certs, whose order is also the row order of the combo box. m_SelectedCert is a copy of one
 * entry and shares that entry's blob pointer, so the two must be released together, as
 * ReleaseCerts does before each refill and on destruction. SelectStoredCertificate searches only
 * m_Certs, so the list has to be filled first. SaveClientCert copies the blob's bytes, which lets
 * the record outlive the list.
 */
#include "station/ProfileEditClientCertPage.h"

#include "core/DebugLog.h"
#include "core/ListRead.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>

using namespace profedit;

namespace {

// Decides which control carries the choice: radio buttons from Vista on, a check box before it.
bool Vista()
{
    return QNWLAPI.nWinOS >= QNWL_WINOS_VISTA;
}

} // namespace

// strnlen stops at the end of the array, so a field filled to all 256 characters without a zero is
// still read within its bounds.
std::string profedit::CertText(const char (&field)[256])
{
    return std::string(field, strnlen(field, sizeof field));
}

std::vector<CERT_INFO> profedit::EnumStore(const char *store, bool machine)
{
    // The two stores have separate library functions with the same call shape. If the library does
    // not provide the one needed, the result is an empty list.
    auto call = machine ? QNWLAPI.QNWL_EnumMachineCert : QNWLAPI.QNWL_EnumCert;
    std::vector<CERT_INFO> out;
    if (!call)
        return out;
    qn::ListAnswer answer;
    out = qn::ReadList<CERT_INFO>(
        machine ? "QNWL_EnumMachineCert" : "QNWL_EnumCert",
        [&](CERT_INFO *certs, ULONG &count) { return call(store, certs, &count); }, &answer);
    // Entries that arrive together with a failing result are given back to the library and not
    // listed, so a caller sees either a successful read or nothing.
    if (!out.empty() && answer.result != QNWL_ERROR_SUCCESS) {
        ULONG release = static_cast<ULONG>(out.size());
        QnCall(QNWLAPI.QNWL_FreeCertArray, out.data(), &release);
        return {};
    }
    // A blob longer than the profile's field cannot name the certificate.
    std::vector<CERT_INFO> usable, dropped;
    // Entries are sorted into two arrays because the rejected ones must still be released, while
    // the kept ones pass to the caller, who releases them with FreeCerts. An entry without a blob
    // is kept; one that states a length but has no pointer is dropped.
    for (const CERT_INFO &c : out) {
        const bool fits = c.BlobLength <= QT_BLOB_KEY_MAX && (c.BlobLength == 0 || c.pBlob);
        (fits ? usable : dropped).push_back(c);
        if (!fits)
            DebugLog(1, "[QnUI] Certificate \"%s\" left out: its key of %u bytes does not fit a profile\n",
                     CertText(c.IssuedTo).c_str(), static_cast<unsigned>(c.BlobLength));
    }
    if (!dropped.empty()) {
        ULONG release = static_cast<ULONG>(dropped.size());
        QnCall(QNWLAPI.QNWL_FreeCertArray, dropped.data(), &release);
    }
    return usable;
}

// Clearing the vector after the release keeps a second call from handing the same blobs back
// twice.
void profedit::FreeCerts(std::vector<CERT_INFO> &certs)
{
    if (!certs.empty()) {
        ULONG count = static_cast<ULONG>(certs.size());
        QnCall(QNWLAPI.QNWL_FreeCertArray, certs.data(), &count);
    }
    certs.clear();
}

// The length limit is tested before memcmp, so the comparison never reads past BlobData. Two empty
// blobs count as equal, which is why callers looking for a stored certificate first check that its
// length is above zero.
bool profedit::SameBlob(const CERT_INFO &cert, const QT_BLOB_KEY &blob)
{
    return cert.BlobLength == blob.BlobLength && cert.BlobLength <= QT_BLOB_KEY_MAX &&
           (cert.BlobLength == 0 || (cert.pBlob && std::memcmp(cert.pBlob, blob.BlobData, cert.BlobLength) == 0));
}

// A missing pointer gives length 0 whatever length the certificate states. The whole field is
// zeroed first, so no bytes of a longer, earlier blob remain behind a shorter one.
void profedit::CopyBlob(const CERT_INFO &cert, QT_BLOB_KEY &blob)
{
    blob.BlobLength = cert.pBlob ? std::min<ULONG>(cert.BlobLength, QT_BLOB_KEY_MAX) : 0;
    std::memset(blob.BlobData, 0, sizeof blob.BlobData);
    if (blob.BlobLength)
        std::memcpy(blob.BlobData, cert.pBlob, blob.BlobLength);
}

TFrameProfileEditClientCert::TFrameProfileEditClientCert(TFormProfileEdit *editor)
    : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditClientCert";

    rBtnUseClientCert = NewRadioButton(this, this, "rBtnUseClientCert", 16, 8, 180, STR_USE_CLIENT_CERT);
    rBtnUseClientCert->OnClick = Method(this, &TFrameProfileEditClientCert::rBtnUseClientCertClick);
    chBoxUseClientCert = NewCheckBox(this, this, "chBoxUseClientCert", 16, 8, 180, STR_USE_CLIENT_CERT);
    chBoxUseClientCert->OnClick = Method(this, &TFrameProfileEditClientCert::chBoxUseClientCertClick);
    rBtnUseSmartCard = NewRadioButton(this, this, "rBtnUseSmartCard", 204, 8, 180, STR_USE_SMARTCARD);
    rBtnUseSmartCard->OnClick = Method(this, &TFrameProfileEditClientCert::rBtnUseSmartCardClick);

    cBoxClientCert = NewDropDownList(this, this, "cBoxClientCert", 16, 32, 368);
    cBoxClientCert->OnChange = Method(this, &TFrameProfileEditClientCert::cBoxClientCertChange);

    // Each row holds the addresses of two label members, so one loop can create the labels and
    // store them in the class. The captions land at 60, 80, 100 and 120, with each value 3 pixels
    // lower than its caption.
    const struct {
        TLabel **caption, **value;
        const char *captionName, *valueName;
        TUIStrId text;
    } rows[] = {
        {&lblIssuedtoText, &lblIssueto, "lblIssuedtoText", "lblIssueto", STR_ISSUED_TO},
        {&lblIssuedbyText, &lblIssuedby, "lblIssuedbyText", "lblIssuedby", STR_ISSUED_BY},
        {&lblExpirationDateText, &lblExpirationDate, "lblExpirationDateText", "lblExpirationDate", STR_EXPIRATION_DATE},
        {&lblFriendlyNameText, &lblFriendlyName, "lblFriendlyNameText", "lblFriendlyName", STR_FRIENDLY_NAME},
    };
    int top = 60;
    for (const auto &row : rows) {
        *row.caption = NewCaption(this, this, row.captionName, 16, top, 110, row.text);
        (*row.caption)->Alignment = taRightJustify;
        *row.value = NewTransparentLabel(this, this, row.valueName, 134, top + 3, 250, 15);
        // Certificate texts are shown as they are, ampersands included.
        (*row.value)->ShowAccelChar = false;
        top += 20;
    }

    // The check box and the certificate radio button occupy the same place, so one kind must be
    // hidden. UseCertificate reads the kind left visible.
    if (Vista())
        chBoxUseClientCert->Visible = false;
    else
        rBtnUseClientCert->Visible = rBtnUseSmartCard->Visible = false;
}

TFrameProfileEditClientCert::~TFrameProfileEditClientCert()
{
    ReleaseCerts();
}

void TFrameProfileEditClientCert::OnEnterPage(int)
{}

bool TFrameProfileEditClientCert::OnLeavePage(int)
{
    return true;
}

void TFrameProfileEditClientCert::rBtnUseClientCertClick(TObject *Sender)
{
    UpdateClientCertControls();
}

void TFrameProfileEditClientCert::chBoxUseClientCertClick(TObject *Sender)
{
    UpdateClientCertControls();
}

void TFrameProfileEditClientCert::rBtnUseSmartCardClick(TObject *Sender)
{
    UpdateClientCertControls();
}

void TFrameProfileEditClientCert::cBoxClientCertChange(TObject *Sender)
{
    // The row indexes m_Certs directly, since the list is filled in the same order; with nothing
    // selected it is -1 and the current choice stays.
    const int row = cBoxClientCert->ItemIndex;
    if (row < 0 || row >= static_cast<int>(m_Certs.size()))
        return;
    ShowCert(m_Certs[static_cast<size_t>(row)]);
    SelectByLabels();
}

bool TFrameProfileEditClientCert::UseCertificate() const
{
    return Vista() ? rBtnUseClientCert->Checked : chBoxUseClientCert->Checked;
}

// Each call with the certificate in use reads both stores again, so the list reflects their
// present content. When it is not in use, the list is kept and only disabled.
void TFrameProfileEditClientCert::UpdateClientCertControls()
{
    const bool used = UseCertificate();
    if (used)
        FillClientCertList();
    for (TControl *c : std::initializer_list<TControl *>{cBoxClientCert, lblIssuedtoText, lblIssuedbyText,
                                                         lblExpirationDateText, lblFriendlyNameText, lblIssueto,
                                                         lblIssuedby, lblExpirationDate, lblFriendlyName})
        c->Enabled = used;
}

void TFrameProfileEditClientCert::UpdateCertControls(int storedUse, int eapType)
{
    // A stored 1 selects the certificate, and a stored 0 does so only when the EAP type is TLS.
    // Other stored values leave the button cleared.
    if (Vista())
        rBtnUseClientCert->Checked = storedUse == 1 || (storedUse == 0 && eapType == INNER_TLS);
    UpdateClientCertControls();
}

void TFrameProfileEditClientCert::FillClientCertList()
{
    // The old entries go back to the library before m_Certs is overwritten; afterwards their blob
    // pointers would be lost and could no longer be released.
    ReleaseCerts();
    std::vector<CERT_INFO> user = EnumStore("MY", false);
    std::vector<CERT_INFO> machine = EnumStore("MY", true);
    // User certificates come first and machine ones follow, so with 2 and 3 of them rows 0 and 1
    // are the user's and rows 2 to 4 the machine's.
    m_Certs = std::move(user);
    m_Certs.insert(m_Certs.end(), machine.begin(), machine.end());
    cBoxClientCert->Clear();
    for (const CERT_INFO &c : m_Certs)
        cBoxClientCert->Items->Add(CertText(c.IssuedTo));
    if (m_Certs.empty())
        return;
    cBoxClientCert->ItemIndex = 0;
    ShowCert(m_Certs.front());
    SelectByLabels();
    // The certificate the profile holds stays chosen when the list is filled
    // again, as the server page keeps its root.
    const QT_BLOB_KEY &held = m_pEditor->m_WpaInfo.UserCert;
    // A profile without a blob skips the search, as it would otherwise match a listed certificate
    // that has no blob either; the first row then stays chosen.
    if (held.BlobLength > 0)
        for (size_t i = 0; i < m_Certs.size(); ++i)
            if (SameBlob(m_Certs[i], held)) {
                cBoxClientCert->ItemIndex = static_cast<int>(i);
                ShowCert(m_Certs[i]);
                m_SelectedCert = m_Certs[i];
                break;
            }
}

void TFrameProfileEditClientCert::SelectStoredCertificate(const QT_BLOB_KEY &blob)
{
    // Cleared before the search, so that when nothing matches the labels are emptied and a later
    // save stores no blob.
    m_SelectedCert = {};
    for (size_t i = 0; i < m_Certs.size(); ++i) {
        if (blob.BlobLength > 0 && SameBlob(m_Certs[i], blob)) {
            m_SelectedCert = m_Certs[i];
            cBoxClientCert->ItemIndex = static_cast<int>(i);
            break;
        }
    }
    ShowCert(m_SelectedCert);
}

void TFrameProfileEditClientCert::ResetChoice()
{
    m_SelectedCert = {};
    rBtnUseClientCert->Checked = false;
    chBoxUseClientCert->Checked = false;
    cBoxClientCert->ItemIndex = -1;
    ShowCert(m_SelectedCert);
    rBtnUseSmartCard->Checked = false;
}

void TFrameProfileEditClientCert::SaveClientCert()
{
    // When the library answers that WPA is not supported, the editor's record keeps the
    // certificate settings it had.
    if (!QnCall(QNWLAPI.QNWL_IsWpaCapable))
        return;
    _WPA_INFO &w = m_pEditor->m_WpaInfo;
    w.bClientCert = UseCertificate() ? 1 : 0;
    w.bClientCertInSmartCard = rBtnUseSmartCard->Checked ? 1 : 0;
    // The blob is stored even when no certificate is to be used; bClientCert alone tells whether
    // it applies.
    CopyBlob(m_SelectedCert, w.UserCert);
}

void TFrameProfileEditClientCert::ReleaseCerts()
{
    FreeCerts(m_Certs);
    // The copy's blob belonged to the released array.
    m_SelectedCert.pBlob = nullptr;
    // With the pointer and length both cleared, a save made before a new choice writes an empty
    // blob and does not read released memory.
    m_SelectedCert.BlobLength = 0;
}

void TFrameProfileEditClientCert::ShowCert(const CERT_INFO &cert)
{
    lblIssueto->Caption = CertText(cert.IssuedTo);
    lblIssuedby->Caption = CertText(cert.IssuedBy);
    lblExpirationDate->Caption = CertText(cert.ExpirationDate);
    lblFriendlyName->Caption = CertText(cert.FriendlyName);
}

// Finds the entry whose four texts equal those on the labels, so ShowCert must have run for the
// wanted certificate first. If no entry matches, m_SelectedCert is left as it was.
void TFrameProfileEditClientCert::SelectByLabels()
{
    for (const CERT_INFO &c : m_Certs)
        if (CertText(c.IssuedTo) == lblIssueto->Caption && CertText(c.IssuedBy) == lblIssuedby->Caption &&
            CertText(c.ExpirationDate) == lblExpirationDate->Caption &&
            CertText(c.FriendlyName) == lblFriendlyName->Caption) {
            m_SelectedCert = c;
            return;
        }
}
