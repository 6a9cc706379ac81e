/*
 * Fills a certificate list from the table QnCertMgr delivers and keeps the chosen entry in the
 * profile as two identities, the user's and the AS's. Each list item carries its index into the
 * editor's m_WAPICertTable, so list and table must come from the same FillWapiCertList call.
 * SelectedEntry turns the selected item back into a table entry, and both ShowCertInfo and
 * SaveWapiCert start from it, which is why they run after the selection is settled. On entry the
 * path runs the other way: SelectStoredCert searches the table for the stored identities.
 */
#include "station/ProfileEditWAPICertPage.h"

#include "core/DebugLog.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "platform/vcl/Forms.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "ui/MainWindow.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace profedit;

namespace {

constexpr CodeText kSelectModes[] = {{0, STR_AUTO}, {1, STR_MANUAL}};

// The table's own count is capped at WAPI_CERT_MAX_USER, so that loops and index checks built on
// it stay inside the Entry array.
ULONG EntryCount(const WAPI_CERT_TABLE &table)
{
    return std::min<ULONG>(table.Count, WAPI_CERT_MAX_USER);
}

// The fixed-size fields may fill their array without a terminator, so the scan stops at size.
std::string FieldText(const char *field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Lengths are compared before bytes, so a shared prefix is not a match: 4 bytes never equal 6. The
// byte count is limited to the buffer even if a stored Length exceeds it. Two empty identities
// count as equal.
bool SameIdentity(const WAPI_IDENTITY_BUFFER &a, const WAPI_IDENTITY_BUFFER &b)
{
    const size_t n = std::min<size_t>(a.Length, sizeof a.Identity);
    return a.Length == b.Length && std::memcmp(a.Identity, b.Identity, n) == 0;
}

// An identity from the library, its length bounded by the buffer.
WAPI_IDENTITY_BUFFER GetIdentity(DWORD kind, ULONG key1, ULONG key2)
{
    // Zeroed first, so a call that fills in nothing yields an empty identity.
    WAPI_IDENTITY_BUFFER id{};
    QnCall(QNWLAPI.QnCertMgr_GetIdentity, kind, key1, key2, &id);
    id.Length = std::min<USHORT>(id.Length, sizeof id.Identity);
    return id;
}

} // namespace

std::string profedit::WapiSerialText(const unsigned char *serial, unsigned long length)
{
    // The cap comes before the look at the last byte, so for a longer serial it is the 32nd byte
    // that is tested. Only one zero is dropped: 01 ab 00 gives "01ab", and 01 00 00 gives "0100".
    length = std::min<unsigned long>(length, 32);
    if (length > 0 && serial[length - 1] == 0)
        --length;
    std::string text;
    char hex[3];
    for (unsigned long i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", serial[i]);
        text += hex;
    }
    return text;
}

TFrameProfileEditWAPICert::TFrameProfileEditWAPICert(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditWAPICert";

    lblSelectModeText = NewCaption(this, this, "lblSelectModeText", 16, 8, 110, STR_SELECTCERTMODE);
    cbBoxSelectMode = NewDropDownList(this, this, "cbBoxSelectMode", 134, 8, 120);
    cbBoxSelectMode->OnChange = Method(this, &TFrameProfileEditWAPICert::cbBoxSelectModeChange);
    lblWAPICertificateText = NewCaption(this, this, "lblWAPICertificateText", 16, 34, 110, STR_WAPI_CERT);
    cbBooxWAPICert = NewDropDownList(this, this, "cbBooxWAPICert", 134, 34, 180);
    cbBooxWAPICert->OnChange = Method(this, &TFrameProfileEditWAPICert::cbBooxWAPICertChange);
    cbBooxWAPICert->OnDropDown = Method(this, &TFrameProfileEditWAPICert::cbBoxWAPICertDropDown);
    lblSelectModeText->Alignment = taRightJustify;
    lblWAPICertificateText->Alignment = taRightJustify;

    BtnWAPICertCenter = NewImageButton(this, "BtnWAPICertCenter", 326, 6, 60, 48, gsPushButton);
    BtnWAPICertCenter->Hint = UIStr(STR_CERTMANAGENT);
    BtnWAPICertCenter->ShowHint = true;
    BtnWAPICertCenter->OnClick = Method(this, &TFrameProfileEditWAPICert::BtnWAPICertCenterClick);

    grpBoxCertInfo = new TGroupBox(this);
    grpBoxCertInfo->Name = "grpBoxCertInfo";
    grpBoxCertInfo->Parent = this;
    grpBoxCertInfo->SetBounds(16, 62, 280, 78);
    grpBoxCertInfo->Caption = UIStr(STR_CERTIFICATE_INFO);
    // Each row names the two label members to fill, so one loop creates all three caption and
    // value pairs, at tops 18, 37 and 56 inside the group box.
    const struct {
        TLabel **caption, **value;
        const char *captionName, *valueName;
        TUIStrId text;
    } rows[] = {
        {&lblSerialNumberText, &lblSerialNumber, "lblSerialNumberText", "lblSerialNumber", STR_SERIAL_NUMBER},
        {&lblIssuerText, &lblIssuer, "lblIssuerText", "lblIssuer", STR_ISSUER},
        {&lblValidPeriodText, &lblValidPeriod, "lblValidPeriodText", "lblValidPeriod", STR_VALID_PERIOD},
    };
    int top = 18;
    for (const auto &row : rows) {
        *row.caption = NewTransparentLabel(this, grpBoxCertInfo, row.captionName, 8, top, 90, 15, UIStr(row.text));
        *row.value = NewTransparentLabel(this, grpBoxCertInfo, row.valueName, 100, top, 174, 15);
        (*row.value)->ShowAccelChar = false;
        (*row.value)->ShowHint = true;
        top += 19;
    }
}

void TFrameProfileEditWAPICert::SetPictures()
{
    if (FormResource)
        SetImagePictures(BtnWAPICertCenter, FormResource->ImgBtnProfEditWAPICertManager_Normal,
                         FormResource->ImgBtnProfEditWAPICertManager_Down);
}

// The stored mode decides what SelectStoredCert does, and the details are shown only once it has
// selected an item. Entering does not call SaveWapiCert, so the profile's identities stay as they
// were.
void TFrameProfileEditWAPICert::OnEnterPage(int)
{
    const int mode = m_pEditor->m_nWAPICertSelectMode;
    DebugLog(3, "[QnUI] Cert Manual Select in profile is %d\n", mode);
    cbBoxSelectMode->Clear();
    AddCodes(cbBoxSelectMode, kSelectModes);
    SelectCodeOrFirst(cbBoxSelectMode, mode != 0 ? 1 : 0);
    SelectStoredCert();
    ShowCertInfo();
}

bool TFrameProfileEditWAPICert::OnLeavePage(int)
{
    return true;
}

// Refreshes the editor's table and the list together. Without the library function the list is
// left empty. Otherwise the first item ends up selected, and callers that want another selection
// must set it afterwards.
void TFrameProfileEditWAPICert::FillWapiCertList()
{
    cbBooxWAPICert->Clear();
    if (!QNWLAPI.QnCertMgr_GetCert)
        return;
    QNWLAPI.QnCertMgr_GetCert(&m_pEditor->m_WAPICertTable);
    const WAPI_CERT_TABLE &table = m_pEditor->m_WAPICertTable;
    for (ULONG i = 0; i < EntryCount(table); ++i)
        ComboAddItem(cbBooxWAPICert, FieldText(table.Entry[i].Subject, sizeof table.Entry[i].Subject).c_str(),
                     static_cast<int>(i));
    cbBooxWAPICert->ItemIndex = cbBooxWAPICert->Items->Count > 0 ? 0 : -1;
}

// In automatic mode the list stays disabled with nothing selected. In manual mode an entry must
// match on both identities: if entries 1 and 2 share the stored user identity but only entry 2 has
// the stored AS identity, entry 2 is selected. An empty stored user identity skips the search, and
// a search without a match falls back to the first item.
void TFrameProfileEditWAPICert::SelectStoredCert()
{
    TFormProfileEdit &ed = *m_pEditor;
    FillWapiCertList();
    cbBooxWAPICert->Enabled = false;
    cbBooxWAPICert->ItemIndex = -1;
    if (ed.m_nWAPICertSelectMode == 0)
        return;
    cbBooxWAPICert->Enabled = true;
    if (!QNWLAPI.QnCertMgr_GetIdentity) {
        DebugLog(3, "[QnUI] GetCert : QNWLAPI.QnCertMgr_GetCert is NULL\n");
        return;
    }
    const WAPI_CERT_TABLE &table = ed.m_WAPICertTable;
    for (ULONG i = 0; i < EntryCount(table) && ed.m_UserCertIdentity.Length > 0; ++i) {
        const WAPI_CERT_ENTRY &e = table.Entry[i];
        if (!SameIdentity(GetIdentity(QNCERT_IDENTITY_USER, e.UserIdentityKey1, e.UserIdentityKey2),
                          ed.m_UserCertIdentity))
            continue;
        if (SameIdentity(GetIdentity(QNCERT_IDENTITY_AS, e.ASIdentityKey, 0), ed.m_ASCertIdentity)) {
            SelectCode(cbBooxWAPICert, static_cast<int>(i));
            return;
        }
    }
    cbBooxWAPICert->ItemIndex = cbBooxWAPICert->Items->Count > 0 ? 0 : -1;
}

void TFrameProfileEditWAPICert::ShowCertInfo()
{
    const WAPI_CERT_ENTRY *e = SelectedEntry();
    if (!e) {
        lblSerialNumber->Caption = "";
        lblIssuer->Caption = "";
        lblValidPeriod->Caption = "";
    } else {
        lblSerialNumber->Caption = WapiSerialText(e->Serial, e->SerialLength);
        lblIssuer->Caption = FieldText(e->Issuer, sizeof e->Issuer);
        lblValidPeriod->Caption =
            FieldText(e->ValidFrom, sizeof e->ValidFrom) + " - " + FieldText(e->ValidTo, sizeof e->ValidTo);
    }
    // The hint repeats the full text, as a long issuer may not fit the label's width.
    for (TLabel *l : {lblSerialNumber, lblIssuer, lblValidPeriod})
        l->Hint = l->Caption;
}

void TFrameProfileEditWAPICert::SaveWapiCert()
{
    TFormProfileEdit &ed = *m_pEditor;
    // Cleared before anything else, so automatic mode or an empty selection leaves the profile
    // with no identities instead of the previous ones.
    ed.m_UserCertIdentity = {};
    ed.m_ASCertIdentity = {};
    const WAPI_CERT_ENTRY *e = SelectedEntry();
    if (ed.m_nWAPICertSelectMode == 0 || !e)
        return;
    if (QNWLAPI.QnCertMgr_GetIdentity) {
        ed.m_UserCertIdentity = GetIdentity(QNCERT_IDENTITY_USER, e->UserIdentityKey1, e->UserIdentityKey2);
        ed.m_ASCertIdentity = GetIdentity(QNCERT_IDENTITY_AS, e->ASIdentityKey, 0);
    }
    DebugLog(3, "[QnUI] User ID length = %d\n", ed.m_UserCertIdentity.Length);
    DebugLog(3, "[QnUI] AS ID length = %d\n", ed.m_ASCertIdentity.Length);
}

// The mode goes into the editor first because SaveWapiCert reads it there. Changing to manual
// selects the first certificate, not the stored one, and the save at the end replaces the stored
// identities at once.
void TFrameProfileEditWAPICert::cbBoxSelectModeChange(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    ed.m_nWAPICertSelectMode = SelectedCode(cbBoxSelectMode, 0);
    FillWapiCertList();
    if (ed.m_nWAPICertSelectMode != 0) {
        cbBooxWAPICert->Enabled = true;
        cbBooxWAPICert->ItemIndex = cbBooxWAPICert->Items->Count > 0 ? 0 : -1;
    } else {
        cbBooxWAPICert->Enabled = false;
        cbBooxWAPICert->ItemIndex = -1;
    }
    ShowCertInfo();
    SaveWapiCert();
}

void TFrameProfileEditWAPICert::cbBooxWAPICertChange(TObject *Sender)
{
    DebugLog(3, "[QnUI] Cert num = %d\n", static_cast<int>(EntryCount(m_pEditor->m_WAPICertTable)));
    ShowCertInfo();
    SaveWapiCert();
}

// Reads the table again each time the list opens. The refill selects the first item, so the
// earlier position is put back if it still exists: position 3 with three items left becomes -1,
// and -1 stays -1.
void TFrameProfileEditWAPICert::cbBoxWAPICertDropDown(TObject *Sender)
{
    const int remembered = cbBooxWAPICert->ItemIndex;
    FillWapiCertList();
    cbBooxWAPICert->ItemIndex = remembered < cbBooxWAPICert->Items->Count ? remembered : -1;
}

void TFrameProfileEditWAPICert::BtnWAPICertCenterClick(TObject *Sender)
{
    // The advanced window is reached by name: this subsystem does not build on it.
    auto *advanced = dynamic_cast<TCustomForm *>(Application->FindComponent("FormAdvanced"));
    // The window is enabled before the main window's handler runs, and the tab is clicked only
    // after it. If the window is not found, only the main window's handler is called.
    if (advanced && !advanced->Enabled)
        advanced->Enabled = true;
    if (IMainWindow *main = MainWindow())
        main->BtnAdvancedClick(Sender);
    if (advanced)
        if (auto *tab = dynamic_cast<TControl *>(advanced->FindComponent("TabBtnCertCenter")))
            tab->Click();
}

// The pointer leads into the editor's table, whose contents the next FillWapiCertList may replace,
// so it should be used at once and not kept. The upper bound is checked again because the index
// comes from item data.
const WAPI_CERT_ENTRY *TFrameProfileEditWAPICert::SelectedEntry() const
{
    const int index = SelectedCode(cbBooxWAPICert, -1);
    if (index < 0 || index >= static_cast<int>(EntryCount(m_pEditor->m_WAPICertTable)))
        return nullptr;
    return &m_pEditor->m_WAPICertTable.Entry[index];
}
