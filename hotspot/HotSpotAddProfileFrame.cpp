/*
 * Shows one page that both creates and edits a profile record, switching its rows between
 * enterprise and pre-shared-key input. The type list drives which rows show, and the fields become
 * a record only when Add or Submit is pressed. Both buttons hand the page to the shared entry
 * templates, which ask Missing() first, then BuildRecord(), then set the weight and call the
 * library. For a modification LoadRecord() fills the fields and BeginModify() swaps the buttons.
 * Leaving the page returns it to an empty enterprise entry in add mode.
 */
#include "hotspot/HotSpotAddProfileFrame.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "hotspot/HotSpotControls.h"
#include "hotspot/HotSpotEntryEdit.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "hotspot/HotSpotRecords.h"
#include "ui/ResourceForm.h"

using namespace hs20ui;

namespace {

constexpr EntryLog kLog = {
    "[QnUI] --> HotSpotAddProfile: HS20_Add_Profile: ", "[QnUI] --> HotSpotMain: AddSetting HS20_Set_Weight: ",
    "[QnUI] --> HotSpotAddCredential: HS20_Modify_Profile: "};

// The lists' items and what the record carries for them.
constexpr const char *kKeyMgmt[] = {"WPA2", "WPA"};
// The order must match the items of the encryption list, because LoadRecord() and BuildRecord()
// convert between text and item by position alone.
constexpr const char *kEncryption[] = {"AES", "TKIP"};

// Anything but the first value selects item 1, so with kEncryption "AES" gives 0, while "TKIP", an
// empty text or an unknown one gives 1.
int ItemOf(const std::string &text, const char *const (&values)[2])
{
    return text == values[0] ? 0 : 1;
}

} // namespace

// Builds the rows by hand, each edit three pixels above its caption's top. The byte limits passed
// to the edits cap what can be typed into each record field. The page starts in the state
// OnLeavePage() restores: enterprise, with Add showing.
TFrameHotSpotAddProfile::TFrameHotSpotAddProfile(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameHotSpotAddProfile";
    lblProfName = NewCaption(this, this, "lblProfName", 20, 13, 125, UIStr(STR_HotSpot_PROFNAME));
    editProfName = NewTextEdit(this, this, "editProfName", 150, 10, 220, 64);
    lblTypeTxt = NewCaption(this, this, "lblTypeTxt", 20, 43, 125, UIStr(STR_HotSpot_TYPE));
    cBoxProfileType =
        NewChoice(this, this, "cBoxProfileType", 150, 40, 220, {UIStr(STR_HotSpot_Enterprise), UIStr(STR_HotSpot_PSK)});
    cBoxProfileType->OnChange = Method(this, &TFrameHotSpotAddProfile::cBoxProfileTypeChange);
    lblSSIDTxt = NewCaption(this, this, "lblSSIDTxt", 20, 73, 125, UIStr(STR_HotSpot_SSID));
    editSSID = NewTextEdit(this, this, "editSSID", 150, 70, 220, 32);
    lblKeyMgmtTypeTxt = NewCaption(this, this, "lblKeyMgmtTypeTxt", 20, 103, 125, UIStr(STR_HotSpot_AUTH));
    cBoxKeyMgmtType =
        NewChoice(this, this, "cBoxKeyMgmtType", 150, 100, 220, {UIStr(STR_HotSpot_WPA2), UIStr(STR_HotSpot_WPA)});
    lblEncrypyTypeTxt = NewCaption(this, this, "lblEncrypyTypeTxt", 20, 133, 125, UIStr(STR_HotSpot_ENCR));
    cBoxEncrypyType =
        NewChoice(this, this, "cBoxEncrypyType", 150, 130, 220, {UIStr(STR_HotSpot_AES_CCMP), UIStr(STR_HotSpot_TKIP)});
    lblUserNameTxt = NewCaption(this, this, "lblUserNameTxt", 20, 163, 125, UIStr(STR_HotSpot_USERNAME));
    editUserName = NewTextEdit(this, this, "editUserName", 150, 160, 220, 32);
    lblPasswordTxt = NewCaption(this, this, "lblPasswordTxt", 20, 193, 125, UIStr(STR_HotSpot_PASSWORD));
    editPassword = NewTextEdit(this, this, "editPassword", 150, 190, 220, 32, true);
    // The pass phrase row takes the same place as the user name row (caption 163, edit 160), so
    // the two must not be visible together; cBoxProfileTypeChange() keeps them exclusive.
    lblPassPhraseTxt = NewCaption(this, this, "lblPassPhraseTxt", 20, 163, 125, UIStr(STR_HotSpot_PASSPHRASE));
    editPassPhrase = NewTextEdit(this, this, "editPassPhrase", 150, 160, 220, 32, true);
    lblRootCaTxt = NewCaption(this, this, "lblRootCaTxt", 20, 223, 125, UIStr(STR_HotSpot_ROOTCA));
    editRootCa = NewTextEdit(this, this, "editRootCa", 150, 220, 220, 64);
    BtnAddProfile = NewPush(this, this, "BtnAddProfile", 290, 290, 80, UIStr(STR_HotSpot_BTNADD));
    BtnSubmitProfile = NewPush(this, this, "BtnSubmitProfile", 200, 290, 80, UIStr(STR_HotSpot_BTNSUBMIT));
    // Cancel sits exactly where Add does, which works because ShowEntryButtons() shows one or the
    // other.
    BtnCancelModify = NewPush(this, this, "BtnCancelModify", 290, 290, 80, UIStr(STR_HotSpot_BTNCANCEL));
    BtnAddProfile->OnClick = Method(this, &TFrameHotSpotAddProfile::BtnAddProfileClick);
    BtnSubmitProfile->OnClick = Method(this, &TFrameHotSpotAddProfile::BtnSubmitProfileClick);
    BtnCancelModify->OnClick = Method(this, &TFrameHotSpotAddProfile::BtnCancelModifyClick);
    // Add, or Submit while an entry is modified: whichever shows.
    BtnAddProfile->Default = true;
    BtnSubmitProfile->Default = true;
    BtnCancelModify->Cancel = true;
    ShowEntryButtons(BtnAddProfile, BtnSubmitProfile, BtnCancelModify, false);
    // The root CA is kept, never shown.
    ShowRow(lblRootCaTxt, editRootCa, false);
    ShowRow(lblPassPhraseTxt, editPassPhrase, false);
}

void TFrameHotSpotAddProfile::OnEnterPage(int)
{}

bool TFrameHotSpotAddProfile::OnLeavePage(int)
{
    // The profile name is not cleared here: the window's tab handler writes a fresh default name
    // on opening the page to add, and LoadRecord() writes the stored one.
    for (TEdit *edit : {editSSID, editRootCa, editPassword, editUserName, editPassPhrase})
        edit->Text = "";
    for (TComboBox *box : {cBoxProfileType, cBoxKeyMgmtType, cBoxEncrypyType})
        box->ItemIndex = 0;
    // Called directly so that the rows and m_nProfileType follow the reset list, whether or not
    // assigning ItemIndex raises OnChange.
    cBoxProfileTypeChange(this);
    ShowEntryButtons(BtnAddProfile, BtnSubmitProfile, BtnCancelModify, false);
    return true;
}

void TFrameHotSpotAddProfile::cBoxProfileTypeChange(TObject *Sender)
{
    // Only item 1 means PSK; item 0 and an empty selection (-1) both count as enterprise.
    m_nProfileType = cBoxProfileType->ItemIndex == 1 ? 1 : 0;
    const bool psk = m_nProfileType == 1;
    ShowRow(lblUserNameTxt, editUserName, !psk);
    ShowRow(lblPasswordTxt, editPassword, !psk);
    ShowRow(lblPassPhraseTxt, editPassPhrase, psk);
}

void TFrameHotSpotAddProfile::BtnAddProfileClick(TObject *Sender)
{
    // The new row goes last and its weight falls by 10 for each row already there: with 3 rows it
    // gets 100 - 10 * 3 = 70. A full table or a gap from Missing() leaves the page open with its
    // input; a failed library call still returns to the table.
    AddEntry(*this, HS20_ENTRY_PROFILE, QNWLAPI.HS20_Add_Profile, kLog);
}

void TFrameHotSpotAddProfile::BtnSubmitProfileClick(TObject *Sender)
{
    // The row comes from the main page's m_nModifyRow and keeps its weight, so row 2 is written
    // with 100 - 10 * 2 = 80. If that row no longer exists, nothing is written and the table
    // simply comes back.
    SubmitEntry(*this, QNWLAPI.HS20_Modify_Profile, kLog);
}

void TFrameHotSpotAddProfile::BtnCancelModifyClick(TObject *Sender)
{
    CancelEntryModify();
}

// Fills only the fields of the record's own type; the other type's edits keep what they held.
void TFrameHotSpotAddProfile::LoadRecord(const HS20_PROFILE &record)
{
    editProfName->Text = hs20::FieldString(record.Name);
    editSSID->Text = hs20::FieldString(record.Ssid);
    if (record.IsPSK == 1) {
        editPassPhrase->Text = hs20::FieldString(record.PassPhrase);
    } else {
        editUserName->Text = hs20::FieldString(record.UserName);
        editPassword->Text = hs20::FieldString(record.Password);
        // Kept in the hidden edit so that BuildRecord() can write it back on Submit; without this,
        // modifying an enterprise profile would drop its root CA.
        editRootCa->Text = hs20::FieldString(record.RootCa);
    }
    cBoxProfileType->ItemIndex = record.IsPSK == 1 ? 1 : 0;
    cBoxEncrypyType->ItemIndex = ItemOf(hs20::FieldString(record.EncpType), kEncryption);
    cBoxKeyMgmtType->ItemIndex = ItemOf(hs20::FieldString(record.KeyMgmtType), kKeyMgmt);
}

void TFrameHotSpotAddProfile::BeginModify()
{
    ShowEntryButtons(BtnAddProfile, BtnSubmitProfile, BtnCancelModify, true);
}

// Reports the first gap only, with the control to focus, so the order of the tests decides what
// the user is told first. It reads the list itself rather than m_nProfileType, as BuildRecord()
// does, so the two agree on the type.
EntryGap TFrameHotSpotAddProfile::Missing() const
{
    if (Blank(editProfName->Text))
        return {"The profile needs a name.", editProfName};
    if (Blank(editSSID->Text))
        return {"The profile needs the SSID of its network.", editSSID};
    if (cBoxProfileType->ItemIndex == 1) {
        // What WPA takes as a pass phrase: 8 printable ASCII characters at
        // least (the record holds no more than 32).
        const std::string phrase = editPassPhrase->Text;
        // The size counts bytes, which equals characters once the text is known to be ASCII. Seven
        // letters are refused, eight pass, and eight with an accented one among them are refused
        // by the second test.
        if (phrase.size() < 8 || qn::FindNonPrintableAscii(phrase) != std::string::npos)
            return {"A " + UIStr(STR_HotSpot_PSK) +
                        " profile needs a pass phrase of 8 or more printable ASCII characters." +
                        qn::KeyCharacterNote(phrase),
                    editPassPhrase};
    }
    // Hidden edits are skipped by the helper, so a PSK profile with its enterprise rows hidden is
    // checked here for name and SSID only. The initializer keeps the gap in scope for the
    // condition after it.
    if (EntryGap gap = ControlCharacterGap({{lblProfName, editProfName},
                                            {lblSSIDTxt, editSSID},
                                            {lblUserNameTxt, editUserName},
                                            {lblPasswordTxt, editPassword}});
        !gap.reason.empty())
        return gap;
    if (cBoxProfileType->ItemIndex == 1)
        return {};
    const std::string kind = UIStr(STR_HotSpot_Enterprise);
    if (Blank(editUserName->Text))
        return {"An " + kind + " profile needs a user name.", editUserName};
    // Tested for empty rather than Blank(), because spaces can be a real password; a user name of
    // spaces is refused above.
    if (std::string(editPassword->Text).empty())
        return {"An " + kind + " profile needs a password.", editPassword};
    return {};
}

HS20_PROFILE TFrameHotSpotAddProfile::BuildRecord() const
{
    // Zeroing everything first leaves Prefer and Weight at 0; AddEntry() then sets the weight, and
    // SubmitEntry() sets both from the row.
    HS20_PROFILE p{};
    p.IsPresent = 1;
    p.IsPSK = cBoxProfileType->ItemIndex == 1 ? 1 : 0;
    // The length fields take what PutText() returns, so text and length are set together; a field
    // added with a length must do the same.
    p.SsidLen = hs20::PutText(p.Ssid, editSSID->GetText());
    p.UserNameLen = hs20::PutText(p.UserName, editUserName->GetText());
    p.PasswordLen = hs20::PutText(p.Password, editPassword->GetText());
    p.PassPhraseLen = hs20::PutText(p.PassPhrase, editPassPhrase->GetText());
    hs20::PutText(p.RootCa, editRootCa->GetText());
    hs20::PutText(p.Name, editProfName->GetText());
    // The record stores the fixed text, not the list's translated caption, so it does not depend
    // on the interface language. The comparison also keeps the index within the two-item array
    // when nothing is selected.
    hs20::PutText(p.KeyMgmtType, kKeyMgmt[cBoxKeyMgmtType->ItemIndex == 1 ? 1 : 0]);
    hs20::PutText(p.EncpType, kEncryption[cBoxEncrypyType->ItemIndex == 1 ? 1 : 0]);
    return p;
}
