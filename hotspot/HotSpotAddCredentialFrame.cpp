/*
 * Edits one Hotspot 2.0 credential of type TTLS, certificate or SIM. The rows of the three types
 * share the same space, and PlaceRows shows the set that fits the chosen type. LoadRecord copies a
 * stored record into the controls, Missing names the first entry that is lacking, and BuildRecord
 * turns the controls back into a record; adding and submitting are passed to shared helpers
 * together with this frame. The certificate choice depends on one shared order: an item's index in
 * the combo box is also its index for CertAt, which counts through the user certificates and then
 * the machine ones.
 */
#include "hotspot/HotSpotAddCredentialFrame.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "hotspot/HotSpotControls.h"
#include "hotspot/HotSpotEntryEdit.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "hotspot/HotSpotRecords.h"
#include "station/ProfileEditClientCertPage.h"
#include "ui/ResourceForm.h"

using namespace hs20ui;

namespace {

constexpr EntryLog kLog = {"[QnUI] --> HotSpotAddCredential: HS20_Add_Credential: ",
                           "[QnUI] --> HotSpotAddCredential: AddCredential HS20_Set_Weight: ",
                           "[QnUI] --> HotSpotAddCredential: HS20_Modify_Credential: "};

// Tops of the shared rows; labels sit 3 lower, so the user name label is at 73. User name, IMSI
// and the certificate choice can each take the row at 70.
constexpr int kUserRow = 70;
constexpr int kPasswordRow = 100;
constexpr int kRootCaRow = 150;

} // namespace

TFrameHotSpotAddCredential::TFrameHotSpotAddCredential(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameHotSpotAddCredential";
    lblProfName = NewCaption(this, this, "lblProfName", 20, 13, 125, UIStr(STR_HotSpot_HSPROFNAME));
    editProfName = NewTextEdit(this, this, "editProfName", 150, 10, 220, 64);
    lblType = NewCaption(this, this, "lblType", 20, 43, 125, UIStr(STR_HotSpot_TYPE));
    // The item order must follow the HS20_CRED_ values, because the item index is used directly as
    // the credential type.
    cBoxCredentialType = NewChoice(this, this, "cBoxCredentialType", 150, 40, 220,
                                   {UIStr(STR_HotSpot_TTLS), UIStr(STR_HotSpot_CERT), UIStr(STR_HotSpot_SIM)});
    cBoxCredentialType->OnChange = Method(this, &TFrameHotSpotAddCredential::cBoxCredentialTypeChange);
    lblUserName = NewCaption(this, this, "lblUserName", 20, kUserRow + 3, 125, UIStr(STR_HotSpot_USERNAME));
    editUserName = NewTextEdit(this, this, "editUserName", 150, kUserRow, 220, 32);
    lblPassword = NewCaption(this, this, "lblPassword", 20, kPasswordRow + 3, 125, UIStr(STR_HotSpot_PASSWORD));
    editPassword = NewTextEdit(this, this, "editPassword", 150, kPasswordRow, 220, 32, true);
    lblRootCa = NewCaption(this, this, "lblRootCa", 20, kRootCaRow + 3, 125, UIStr(STR_HotSpot_ROOTCA));
    cBoxClientCert = NewChoice(this, this, "cBoxClientCert", 150, kRootCaRow, 220, {});
    lblRealm = NewCaption(this, this, "lblRealm", 20, kRootCaRow + 3, 125, UIStr(STR_HotSpot_REALM));
    editRealm = NewTextEdit(this, this, "editRealm", 150, kRootCaRow, 220, 64);
    lblIMSI = NewCaption(this, this, "lblIMSI", 20, kUserRow + 3, 125, UIStr(STR_HotSpot_IMSI));
    editIMSI = NewTextEdit(this, this, "editIMSI", 150, kUserRow, 220, 32);
    lblMNC = NewCaption(this, this, "lblMNC", 20, kPasswordRow + 3, 125, UIStr(STR_HotSpot_MNC));
    editMNC = NewTextEdit(this, this, "editMNC", 150, kPasswordRow, 60, 3);
    lblMCC = NewCaption(this, this, "lblMCC", 20, 133, 125, UIStr(STR_HotSpot_MCC));
    editMCC = NewTextEdit(this, this, "editMCC", 150, 130, 60, 3);
    BtnAddCredential = NewPush(this, this, "BtnAddCredential", 290, 290, 80, UIStr(STR_HotSpot_BTNADD));
    BtnSubmitCredential = NewPush(this, this, "BtnSubmitCredential", 200, 290, 80, UIStr(STR_HotSpot_BTNSUBMIT));
    BtnCancelModify = NewPush(this, this, "BtnCancelModify", 290, 290, 80, UIStr(STR_HotSpot_BTNCANCEL));
    BtnAddCredential->OnClick = Method(this, &TFrameHotSpotAddCredential::BtnAddCredentialClick);
    BtnSubmitCredential->OnClick = Method(this, &TFrameHotSpotAddCredential::BtnSubmitCredentialClick);
    BtnCancelModify->OnClick = Method(this, &TFrameHotSpotAddCredential::BtnCancelModifyClick);
    // Add, or Submit while an entry is modified: whichever shows.
    BtnAddCredential->Default = true;
    BtnSubmitCredential->Default = true;
    BtnCancelModify->Cancel = true;
    ShowEntryButtons(BtnAddCredential, BtnSubmitCredential, BtnCancelModify, false);
    PlaceRows(HS20_CRED_TTLS);
    // The certificate list is filled when the page is entered (and by Modify):
    // a list filled now would be refilled before anybody saw or read it, and
    // reading the stores costs the start their parsing.
}

TFrameHotSpotAddCredential::~TFrameHotSpotAddCredential()
{
    ReleaseCerts();
}

void TFrameHotSpotAddCredential::OnEnterPage(int)
{
    // Reads the stores again on each entry, so certificates installed since the last visit are
    // listed.
    FillCertList();
}

bool TFrameHotSpotAddCredential::OnLeavePage(int)
{
    // The type, its cached copy and the visible rows are reset together, since all three must
    // agree.
    cBoxCredentialType->ItemIndex = 0;
    m_nCredentialType = HS20_CRED_TTLS;
    for (TEdit *edit : {editUserName, editPassword, editRealm, editIMSI, editMNC, editMCC})
        edit->Text = "";
    PlaceRows(HS20_CRED_TTLS);
    ShowEntryButtons(BtnAddCredential, BtnSubmitCredential, BtnCancelModify, false);
    return true;
}

void TFrameHotSpotAddCredential::cBoxCredentialTypeChange(TObject *Sender)
{
    // With nothing selected the index is -1, which becomes 0, the TTLS type.
    m_nCredentialType = std::max(0, cBoxCredentialType->GetItemIndex());
    PlaceRows(m_nCredentialType);
}

void TFrameHotSpotAddCredential::BtnAddCredentialClick(TObject *Sender)
{
    AddEntry(*this, HS20_ENTRY_CREDENTIAL, QNWLAPI.HS20_Add_Credential, kLog);
}

void TFrameHotSpotAddCredential::BtnSubmitCredentialClick(TObject *Sender)
{
    SubmitEntry(*this, QNWLAPI.HS20_Modify_Credential, kLog);
}

void TFrameHotSpotAddCredential::BtnCancelModifyClick(TObject *Sender)
{
    CancelEntryModify();
}

// Fills only the fields that belong to the record's type and leaves the others as they are. The
// buttons are switched separately, by BeginModify.
void TFrameHotSpotAddCredential::LoadRecord(const HS20_CREDENTIAL &record)
{
    editProfName->Text = hs20::FieldString(record.Name);
    // A stored type above the SIM value is treated as TTLS, which keeps the combo box index within
    // its three items.
    const int type = record.CredenType <= HS20_CRED_SIM ? record.CredenType : HS20_CRED_TTLS;
    if (type == HS20_CRED_SIM) {
        editIMSI->Text = hs20::FieldString(record.IMSI);
        editMCC->Text = hs20::FieldString(record.MCC);
        editMNC->Text = hs20::FieldString(record.MNC);
        DebugLog(3, "[QnUI] --> TFrameHotSpotMain: IMSI: %s", editIMSI->GetText().c_str());
        DebugLog(3, "[QnUI] --> TFrameHotSpotMain: MCC: %s", editMCC->GetText().c_str());
        DebugLog(3, "[QnUI] --> TFrameHotSpotMain: MNC: %s", editMNC->GetText().c_str());
    } else {
        editUserName->Text = hs20::FieldString(record.UserName);
        editPassword->Text = hs20::FieldString(record.Password);
        // The list must be filled before the search below, as it is still empty if the page has
        // not been entered yet.
        FillCertList();
        const std::string wanted = hs20::FieldString(record.RootCa);
        // CertAt returns null past the last certificate, which ends the loop. An empty stored
        // identifier skips the search, so it cannot match a certificate whose own identifier came
        // out empty.
        for (int item = 0; !wanted.empty() && CertAt(item); ++item)
            if (hs20::CertIdentifier(*CertAt(item)) == wanted)
                cBoxClientCert->ItemIndex = item; // the last match wins
        editRealm->Text = hs20::FieldString(record.Realm);
    }
    m_nCredentialType = type;
    cBoxCredentialType->ItemIndex = type;
}

void TFrameHotSpotAddCredential::BeginModify()
{
    ShowEntryButtons(BtnAddCredential, BtnSubmitCredential, BtnCancelModify, true);
}

// Copies every text field whatever the type, so text in hidden rows goes into the record too.
HS20_CREDENTIAL TFrameHotSpotAddCredential::BuildRecord() const
{
    // Zeroed first, so a field that is not set below, such as RootCa without a chosen certificate,
    // stays zero.
    HS20_CREDENTIAL c{};
    // The clamp turns an index of -1 into 0, so no selection is stored as TTLS, matching the
    // change handler.
    c.CredenType = static_cast<UCHAR>(std::clamp(cBoxCredentialType->GetItemIndex(), 0, int(HS20_CRED_SIM)));
    c.UserNameLen = hs20::PutText(c.UserName, editUserName->GetText());
    c.PasswordLen = hs20::PutText(c.Password, editPassword->GetText());
    hs20::PutText(c.Realm, editRealm->GetText());
    hs20::PutText(c.IMSI, editIMSI->GetText());
    hs20::PutText(c.MNC, editMNC->GetText());
    hs20::PutText(c.MCC, editMCC->GetText());
    hs20::PutText(c.Name, editProfName->GetText());
    if (const CERT_INFO *cert = CertAt(cBoxClientCert->ItemIndex)) {
        const std::string id = hs20::CertIdentifier(*cert);
        if (id.empty())
            DebugLog(1, "[QnUI] HotSpotAddCredential: the certificate's identifier does not fit\n");
        hs20::PutText(c.RootCa, id);
    }
    return c;
}

// Returns the first gap found, with the control it concerns; an empty reason means the entry is
// complete. The name is checked first, then control characters, then what the type requires.
EntryGap TFrameHotSpotAddCredential::Missing() const
{
    if (Blank(editProfName->Text))
        return {"The credential needs a name.", editProfName};
    // Hidden rows are checked as well, because BuildRecord copies them all.
    if (EntryGap gap = ControlCharacterGap({{lblProfName, editProfName},
                                            {lblUserName, editUserName},
                                            {lblPassword, editPassword},
                                            {lblRealm, editRealm},
                                            {lblIMSI, editIMSI},
                                            {lblMNC, editMNC},
                                            {lblMCC, editMCC}});
        !gap.reason.empty())
        return gap;
    const int type = std::clamp(cBoxCredentialType->GetItemIndex(), 0, int(HS20_CRED_SIM));
    const std::string kind = UIStr(type == HS20_CRED_SIM    ? STR_HotSpot_SIM
                                   : type == HS20_CRED_CERT ? STR_HotSpot_CERT
                                                            : STR_HotSpot_TTLS);
    // Captures kind by reference, which is fine as the lambda is used only inside this method.
    // Passing "a realm" gives "A ... credential needs a realm." with the type's display text in
    // the gap.
    const auto needs = [&kind](const std::string &what, TWinControl *field) {
        return EntryGap{"A " + kind + " credential needs " + what + ".", field};
    };
    switch (type) {
    case HS20_CRED_SIM:
        if (Blank(editIMSI->Text))
            return needs("its IMSI", editIMSI);
        if (Blank(editMNC->Text))
            return needs("its MNC (mobile network code)", editMNC);
        if (Blank(editMCC->Text))
            return needs("its MCC (mobile country code)", editMCC);
        // Returns before the realm check below, since a SIM credential shows no realm row.
        return {};
    case HS20_CRED_CERT:
        // No selection gives -1, for which CertAt returns null. The item count then tells an
        // unmade choice from an empty list.
        if (!CertAt(cBoxClientCert->ItemIndex))
            return needs(cBoxClientCert->Items->Count > 0 ? "a client certificate"
                                                          : "a client certificate, and none is installed",
                         cBoxClientCert);
        break;
    default:
        if (Blank(editUserName->Text))
            return needs("a user name", editUserName);
        // Tested for being empty and not with Blank, so a password made only of spaces is
        // accepted.
        if (std::string(editPassword->Text).empty())
            return needs("a password", editPassword);
        break;
    }
    // Reached by the TTLS and certificate types, which both need a realm.
    if (Blank(editRealm->Text))
        return needs("a realm", editRealm);
    return {};
}

void TFrameHotSpotAddCredential::FillCertList()
{
    // Modify selects the entry's certificate before the page comes to the
    // front and refills the list: the choice survives the refill.
    const CERT_INFO *chosen = CertAt(cBoxClientCert->ItemIndex);
    // The identifier is copied out before the release, because chosen points into the lists that
    // are about to be freed and replaced.
    const std::string keep = chosen ? hs20::CertIdentifier(*chosen) : std::string();
    ReleaseCerts();
    // "MY" is the Windows personal certificate store, read once for the user and once for the
    // machine.
    m_UserCerts = profedit::EnumStore("MY", false);
    m_MachineCerts = profedit::EnumStore("MY", true);
    cBoxClientCert->Items->Clear();
    // Items are added in CertAt order without skipping any, which keeps each combo box index valid
    // as a CertAt index.
    for (int item = 0; CertAt(item); ++item)
        cBoxClientCert->Items->Add(profedit::CertText(CertAt(item)->IssuedTo));
    // Preselects the first certificate, or -1 when there is none; the loop below then restores the
    // earlier choice if it is still installed. If items 1 and 3 both match, 3 is selected, as in
    // LoadRecord.
    cBoxClientCert->ItemIndex = cBoxClientCert->Items->Count > 0 ? 0 : -1;
    for (int item = 0; !keep.empty() && CertAt(item); ++item)
        if (hs20::CertIdentifier(*CertAt(item)) == keep)
            cBoxClientCert->ItemIndex = item;
}

// Run before each refill and on destruction. Pointers obtained from CertAt must not be used
// afterwards.
void TFrameHotSpotAddCredential::ReleaseCerts()
{
    profedit::FreeCerts(m_UserCerts);
    profedit::FreeCerts(m_MachineCerts);
}

// Maps a combo box index to a certificate, or to null when it is out of range. With 2 user and 3
// machine certificates, item 1 is the second user one, item 3 is the second machine one (3 - 2 =
// 1), and item 5 gives null.
const CERT_INFO *TFrameHotSpotAddCredential::CertAt(int item) const
{
    // Must come before the cast, which would turn -1 into a huge unsigned number.
    if (item < 0)
        return nullptr;
    const size_t i = static_cast<size_t>(item);
    if (i < m_UserCerts.size())
        return &m_UserCerts[i];
    // The subtraction cannot wrap, because i is at least the user count here.
    if (i - m_UserCerts.size() < m_MachineCerts.size())
        return &m_MachineCerts[i - m_UserCerts.size()];
    return nullptr;
}

// TTLS shows user name at 70, password at 100 and realm at 150. The certificate type moves the
// certificate choice to 70 and the realm to 100, so no gap is left by the hidden rows. SIM shows
// IMSI, MNC and MCC at the positions fixed in the constructor.
void TFrameHotSpotAddCredential::PlaceRows(int type)
{
    const bool sim = type == HS20_CRED_SIM;
    const bool cert = type == HS20_CRED_CERT;
    ShowRow(lblUserName, editUserName, !sim && !cert);
    ShowRow(lblPassword, editPassword, !sim && !cert);
    ShowRow(lblRootCa, cBoxClientCert, cert);
    ShowRow(lblRealm, editRealm, !sim);
    PlaceRow(lblRootCa, cBoxClientCert, cert ? kUserRow : kRootCaRow);
    PlaceRow(lblRealm, editRealm, cert ? kPasswordRow : kRootCaRow);
    ShowRow(lblIMSI, editIMSI, sim);
    ShowRow(lblMNC, editMNC, sim);
    ShowRow(lblMCC, editMCC, sim);
}
