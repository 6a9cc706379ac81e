/*
 * Shows, collects and checks the keys of the profile being edited: four WEP keys with a format
 * each, or one pre-shared key. FillWepKeyControls and FillPskKeyControls copy the editor's fields
 * into the controls, and OnEnterPage shows the panel that suits the editor's encryption. While the
 * user edits, the handlers keep m_nWepFormat and the length limits in step with the lists.
 * SaveKeys then copies everything back to the editor and lets CheckKeySetting judge it. That check
 * reads the editor's fields, not the controls, so it counts only after the copy.
 */
#include "station/ProfileEditKeyPage.h"

#include "core/QnwlLib.h"
#include "core/Text.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cctype>

using namespace profedit;

namespace {

// A WEP key of 13 bytes is 26 hex digits or 13 characters. The short kind, 5 bytes, is 10 digits
// or 5 characters and fits under the same limits.
constexpr int kWepHexMax = 26;
constexpr int kWepAsciiMax = 13;
constexpr int kPskMax = 64;

} // namespace

// Empty text passes, so callers test the length first.
bool profedit::IsHexText(const std::string &text)
{
    // The cast matters: isxdigit is undefined for a negative char, which a byte above 127 may be.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

TFrameProfileEditKey::TFrameProfileEditKey(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditKey";

    PanelWEP = NewPagePanel(this, this, "PanelWEP", 0, 0, 400, 104);
    lblDefaultTxKeyText = NewCaption(this, PanelWEP, "lblDefaultTxKeyText", 16, 12, 110, STR_DEFAULTKEY);
    cboxDefaultTxKey = NewDropDownList(this, PanelWEP, "cboxDefaultTxKey", 134, 12, 120);
    cboxDefaultTxKey->OnChange = Method(this, &TFrameProfileEditKey::cboxDefaultTxKeyChange);
    lblWEPKeyFormatText = NewCaption(this, PanelWEP, "lblWEPKeyFormatText", 16, 12 + 28, 110, STR_KEYFORMAT);
    cboxWEPKeyFormat = NewDropDownList(this, PanelWEP, "cboxWEPKeyFormat", 134, 12 + 28, 120);
    cboxWEPKeyFormat->OnChange = Method(this, &TFrameProfileEditKey::cboxWEPKeyFormatChange);
    lblWEPKeyText = NewCaption(this, PanelWEP, "lblWEPKeyText", 16, 12 + 56, 110, STR_WEPKEY);
    editWEPKey1 = NewPageEdit(this, PanelWEP, "editWEPKey1", 134, 12 + 56, 230);
    editWEPKey2 = NewPageEdit(this, PanelWEP, "editWEPKey2", 134, 12 + 56, 230);
    editWEPKey3 = NewPageEdit(this, PanelWEP, "editWEPKey3", 134, 12 + 56, 230);
    editWEPKey4 = NewPageEdit(this, PanelWEP, "editWEPKey4", 134, 12 + 56, 230);

    PanelPSK = NewPagePanel(this, this, "PanelPSK", 0, 0, 400, 104);
    lblPSKeyText = NewCaption(this, PanelPSK, "lblPSKeyText", 16, 12, 110, STR_WPAPSKKEY);
    editPSKey = NewPageEdit(this, PanelPSK, "editPSKey", 134, 12, 230);
    lblPSKKeyFormatText = NewCaption(this, PanelPSK, "lblPSKKeyFormatText", 16, 12 + 28, 110, STR_KEYFORMAT);
    cBoxPSKKeyFormat = NewDropDownList(this, PanelPSK, "cBoxPSKKeyFormat", 134, 12 + 28, 160);
    cBoxPSKKeyFormat->OnChange = Method(this, &TFrameProfileEditKey::cBoxPSKKeyFormatChange);

    for (TLabel *l : {lblDefaultTxKeyText, lblWEPKeyFormatText, lblWEPKeyText, lblPSKeyText, lblPSKKeyFormatText})
        l->Alignment = taRightJustify;
    for (TEdit *e : {editWEPKey1, editWEPKey2, editWEPKey3, editWEPKey4, editPSKey}) {
        e->PasswordChar = '*';
        e->Text = "";
    }
    for (int key = 1; key <= 4; ++key)
        SetWepMaxLength(key);
    editPSKey->MaxLength = kPskMax;
    // The record's fields: a WEP key with its terminator, the pre-shared key
    // without one.
    for (TEdit *e : {editWEPKey1, editWEPKey2, editWEPKey3, editWEPKey4})
        e->MaxBytes = sizeof(WLANPROFILE::WEPKey1) - 1;
    editPSKey->MaxBytes = sizeof(WLANPROFILE::chPskKey);

    chboxShowPassword = NewCheckBox(this, this, "chboxShowPassword", 134, 112, 200, STR_SHOWPASSWORD);
    chboxShowPassword->OnClick = Method(this, &TFrameProfileEditKey::chboxShowPasswordClick);
}

// Both panels are hidden first, so an encryption without a key leaves neither showing. The
// handlers are then called by hand to bring the mask, the visible WEP field and its limit in line
// with the lists.
void TFrameProfileEditKey::OnEnterPage(int)
{
    PanelWEP->Visible = false;
    PanelPSK->Visible = false;
    switch (m_pEditor->m_nEncryption) {
    case ENC_WEP:
        PanelWEP->Visible = true;
        // The fields keep what was typed in them; the keys offered follow
        // the network's kind, which may have changed meanwhile.
        FillWepLists(SelectedCode(cboxDefaultTxKey, m_pEditor->m_nWepDefaultKey));
        break;
    case ENC_TKIP:
    case ENC_AES:
    case ENC_TKIP_MFP:
    case ENC_AES_MFP:
    case ENC_SMS4: {
        // Only a WAPI key comes in two formats.
        const bool formats = m_pEditor->m_nEncryption == ENC_SMS4;
        PanelPSK->Visible = true;
        lblPSKKeyFormatText->Visible = formats;
        cBoxPSKKeyFormat->Visible = formats;
        break;
    }
    default: break;
    }
    chboxShowPassword->Visible = QNWLAPI.bShowPassword != 0;
    chboxShowPasswordClick(chboxShowPassword);
    // The order counts: this call puts the selected key's own format into the format list, and the
    // next one stores what that list shows for the selected key. The other way round, a format
    // shown for another key could be stored for this one.
    cboxDefaultTxKeyChange(cboxDefaultTxKey);
    cboxWEPKeyFormatChange(cboxWEPKeyFormat);
}

// Leaving is not held up here; a bad key is refused by SaveKeys.
bool TFrameProfileEditKey::OnLeavePage(int)
{
    return true;
}

void TFrameProfileEditKey::cboxDefaultTxKeyChange(TObject *Sender)
{
    // OnEnterPage calls this for pre-shared keys too, when the list may have no selection.
    if (cboxDefaultTxKey->ItemIndex < 0)
        return;
    int key = SelectedCode(cboxDefaultTxKey, 1);
    if (key < 1 || key > 4)
        key = 1;
    ShowWepKey(key);
}

// The format belongs to the key now selected, not to the page. With key 3 selected and format 1
// chosen, m_nWepFormat[2] becomes 1 and the third field's limit becomes 13.
void TFrameProfileEditKey::cboxWEPKeyFormatChange(TObject *Sender)
{
    const int format = SelectedCode(cboxWEPKeyFormat, -1);
    if (format != 0 && format != 1)
        return;
    const int key = std::clamp(SelectedCode(cboxDefaultTxKey, 1), 1, 4);
    m_nWepFormat[key - 1] = format;
    SetWepMaxLength(key);
}

void TFrameProfileEditKey::cBoxPSKKeyFormatChange(TObject *Sender)
{
    editPSKey->MaxLength = kPskMax;
}

void TFrameProfileEditKey::chboxShowPasswordClick(TObject *Sender)
{
    // Both the library's setting and the box are needed, so a box left checked reveals nothing
    // once the setting is off.
    const char mask = QNWLAPI.bShowPassword && chboxShowPassword->Checked ? 0 : '*';
    for (TEdit *e : {editWEPKey1, editWEPKey2, editWEPKey3, editWEPKey4, editPSKey})
        e->PasswordChar = mask;
}

void TFrameProfileEditKey::FillWepKeyControls()
{
    TFormProfileEdit &ed = *m_pEditor;
    for (int key = 1; key <= 4; ++key) {
        WepKeyEdit(key)->Text = ed.m_strWepKey[key - 1];
        m_nWepFormat[key - 1] = ed.m_nWepKeyType[key - 1];
        SetWepMaxLength(key);
    }
    FillWepLists(ed.m_nWepDefaultKey);
}

// Rebuilds both lists and shows the given key, or key 1 when it is out of range. The format list
// has to be filled before ShowWepKey selects in it.
void TFrameProfileEditKey::FillWepLists(int key)
{
    TFormProfileEdit &ed = *m_pEditor;
    cboxWEPKeyFormat->Clear();
    AddCodes(cboxWEPKeyFormat, kWepKeyFormats);
    cboxDefaultTxKey->Clear();
    // From Vista on, an ad hoc network is offered only key 1. If key 3 was selected before, both
    // the selection and the editor's default go back to 1.
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA || ed.m_nNetworkType != 0) {
        AddCodes(cboxDefaultTxKey, kDefaultKeys);
    } else {
        AddCode(cboxDefaultTxKey, kDefaultKeys[0]);
        ed.m_nWepDefaultKey = 1;
        key = 1;
    }
    if (key < 1 || key > 4)
        key = 1;
    SelectCode(cboxDefaultTxKey, key);
    ShowWepKey(key);
}

void TFrameProfileEditKey::FillPskKeyControls()
{
    editPSKey->Text = m_pEditor->m_strPSK;
    cBoxPSKKeyFormat->Clear();
    AddCodes(cBoxPSKKeyFormat, kPskKeyFormats);
    SelectCode(cBoxPSKKeyFormat, m_pEditor->m_nPskKeyType);
    editPSKey->MaxLength = kPskMax;
}

// The editor's fields are overwritten even when the result is false; a refusal does not restore
// the earlier values.
bool TFrameProfileEditKey::SaveKeys()
{
    TFormProfileEdit &ed = *m_pEditor;
    for (int key = 1; key <= 4; ++key)
        ed.m_strWepKey[key - 1] = WepKeyEdit(key)->Text;
    ed.m_strPSK = editPSKey->Text;
    // Only a WAPI key has a choice of format; for the others a choice left in the hidden list must
    // not count.
    ed.m_nPskKeyType = ed.m_nAuthMode == AUTH_WAPIPSK ? SelectedCode(cBoxPSKKeyFormat, 1) : 1;
    ed.m_nWepDefaultKey = SelectedCode(cboxDefaultTxKey, 1);
    // Each key with the format chosen for it.
    for (int key = 1; key <= 4; ++key)
        ed.m_nWepKeyType[key - 1] = m_nWepFormat[key - 1];
    if (!CheckKeySetting())
        return false;
    if (ed.m_nAuthMode >= AUTH_WPA && ed.m_nAuthMode <= AUTH_WAPIPSK)
        ed.m_strPSK = editPSKey->Text;
    return true;
}

// Judges only the key the authentication uses, and returns true when it uses none. Of the WEP keys
// just the default one is tested, so the other three may be empty.
bool TFrameProfileEditKey::CheckKeySetting()
{
    TFormProfileEdit &ed = *m_pEditor;
    const int auth = ed.m_nAuthMode;
    // The message, and what in the key no key can hold (a pasted line break
    // cannot be seen in the field).
    auto refuse = [this](TUIStrId message, const std::string &key) {
        ShowMessageAbout(editPSKey, UIStr(message) + qn::KeyCharacterNote(key));
        return false;
    };
    if (auth == AUTH_WPAPSK || auth == AUTH_WPA2PSK || auth == AUTH_WPANONE) {
        const TUIStrId message = auth == AUTH_WPAPSK    ? STR_MSGPSKKEYINVALID
                                 : auth == AUTH_WPA2PSK ? STR_MSGWPA2PSKKEYINVALID
                                                        : STR_MSGWPANONEKEYINVALID;
        const std::string &key = ed.m_strPSK;
        if (!qn::IsWpaPassPhrase(key))
            return refuse(message, key);
        return true;
    }
    if (auth == AUTH_WAPIPSK) {
        const std::string &key = ed.m_strPSK;
        if (key.size() <= 7)
            return refuse(STR_MSGWAPIPSKKEYINVALID, key);
        // Any type but 1 is hex, two digits to a byte. Eight digits pass as 4 bytes, nine get the
        // message about the odd count, and seven were already refused as too short.
        if (ed.m_nPskKeyType != 1) {
            if (key.size() % 2 != 0)
                return refuse(STR_MSGHEXWAPIPSKKEYINVALID, key);
            if (!IsHexText(key))
                return refuse(STR_MSGWAPIPSKKEYINVALID, key);
        } else if (qn::FindNonPrintableAscii(key) != std::string::npos) {
            return refuse(STR_MSGWAPIPSKKEYINVALID, key);
        }
        return true;
    }
    // Shared authentication implies WEP whatever the encryption says; open needs WEP chosen, and
    // 802.1X also needs the static key switched on.
    const bool wep = auth == AUTH_SHARED || (auth == AUTH_OPEN && ed.m_nEncryption == ENC_WEP) ||
                     (auth == AUTH_8021X && ed.m_nEncryption == ENC_WEP && ed.m_bStaticWepKey);
    if (!wep)
        return true;
    const int index = ed.m_nWepDefaultKey >= 1 && ed.m_nWepDefaultKey <= 4 ? ed.m_nWepDefaultKey : 1;
    const std::string &key = ed.m_strWepKey[index - 1];
    TEdit *edit = WepKeyEdit(index);
    // Type 0 is hex. The field's limit alone is not enough: 12 digits fit under 26 but make
    // neither a 5-byte nor a 13-byte key.
    if (ed.m_nWepKeyType[index - 1] == 0) {
        if ((key.size() == 10 || key.size() == 26) && IsHexText(key))
            return true;
        ShowMessageAbout(edit, UIStr(STR_MSGHEXWEPKEYINVALID));
        edit->MaxLength = kWepHexMax;
        return false;
    }
    if ((key.size() == 5 || key.size() == 13) && qn::FindNonPrintableAscii(key) == std::string::npos)
        return true;
    ShowMessageAbout(edit, UIStr(STR_MSGASCIIWEPKEYINVALID) + qn::KeyCharacterNote(key));
    edit->MaxLength = kWepAsciiMax;
    return false;
}

// Empties only the fields; the editor's keys and the formats stay as they are until SaveKeys runs.
void TFrameProfileEditKey::ClearKeys()
{
    for (TEdit *e : {editWEPKey1, editWEPKey2, editWEPKey3, editWEPKey4, editPSKey})
        e->Text = "";
}

TEdit *TFrameProfileEditKey::WepKeyEdit(int key) const
{
    switch (key) {
    case 2: return editWEPKey2;
    case 3: return editWEPKey3;
    case 4: return editWEPKey4;
    default: return editWEPKey1;
    }
}

// The key must be 1 to 4, since it indexes m_nWepFormat; both callers see to that.
void TFrameProfileEditKey::ShowWepKey(int key)
{
    // The four lie in one place: those behind would still take Tab and the
    // keys typed, out of sight.
    for (int k = 1; k <= 4; ++k)
        WepKeyEdit(k)->Visible = k == key;
    SelectCode(cboxWEPKeyFormat, m_nWepFormat[key - 1] == 1 ? 1 : 0);
}

// Reads m_nWepFormat, so the format has to be stored before this is called.
void TFrameProfileEditKey::SetWepMaxLength(int key)
{
    WepKeyEdit(key)->MaxLength = m_nWepFormat[key - 1] == 1 ? kWepAsciiMax : kWepHexMax;
}
