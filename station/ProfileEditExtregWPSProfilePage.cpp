/*
 * Lets the user pick a stored profile and turns it into the WPS credential kept in the editor.
 * Entering the page reads the stored profiles, keeps the usable ones and shows the detail of the
 * selected one; leaving it converts that selection and drops the copies. List items carry
 * positions in m_profiles, so the list and the vector have to be filled together, and Selected is
 * the one way from an item back to its profile.
 */
#include "station/ProfileEditExtregWPSProfilePage.h"

#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "station/WpsCodes.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>

using namespace profedit;

namespace {

std::string FieldText(const char *field, size_t size)
{
    // Stops at the field's end when there is no terminator.
    return std::string(field, strnlen(field, size));
}

std::string SsidText(const WLANPROFILE &p)
{
    // An SSID is counted, not terminated, and may contain zero bytes, so its length is used, held
    // to the 32 bytes an SSID can have.
    return std::string(reinterpret_cast<const char *>(p.SSID.Ssid), std::min<ULONG>(p.SSID.SsidLength, 32));
}

} // namespace

TFrameProfileEditExtregWPSProfile::TFrameProfileEditExtregWPSProfile(TFormProfileEdit *editor)
    : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditExtregWPSProfile";

    grpBoxProfDetail = new TGroupBox(this);
    grpBoxProfDetail->Name = "grpBoxProfDetail";
    grpBoxProfDetail->Parent = this;
    grpBoxProfDetail->SetBounds(12, 4, 376, 130);
    grpBoxProfDetail->Caption = UIStr(STR_PROFILE_DETAIL);

    lblProfileName = NewCaption(this, grpBoxProfDetail, "lblProfileName", 8, 20, 110, STR_PROFILE_NAME);
    lblProfileName->Alignment = taRightJustify;
    cboxProfileName = NewDropDownList(this, grpBoxProfDetail, "cboxProfileName", 124, 20, 230);
    cboxProfileName->OnChange = Method(this, &TFrameProfileEditExtregWPSProfile::cboxProfileNameChange);
    const std::pair<TLabel **, TLabel **> rows[] = {
        {&lblSsidTxt, &lblSsid}, {&lblAuthenModeTxt, &lblAuthenMode}, {&lblEncryptionTxt, &lblEncryption}};
    const char *const names[][2] = {
        {"lblSsidTxt", "lblSsid"}, {"lblAuthenModeTxt", "lblAuthenMode"}, {"lblEncryptionTxt", "lblEncryption"}};
    const TUIStrId texts[] = {STR_SSID, STR_AUTHENTICATION, STR_ENCRYPTION};
    int top = 52;
    // Each pass makes a right-aligned caption and the empty value label beside it, at tops 52, 76
    // and 100. The three arrays are read by the same index and must keep the same order.
    for (size_t i = 0; i < std::size(rows); ++i, top += 24) {
        *rows[i].first = NewCaption(this, grpBoxProfDetail, names[i][0], 8, top, 110, texts[i]);
        (*rows[i].first)->Alignment = taRightJustify;
        *rows[i].second = NewTransparentLabel(this, grpBoxProfDetail, names[i][1], 124, top + 3, 230, 15, "");
    }
}

void TFrameProfileEditExtregWPSProfile::OnEnterPage(int)
{
    FillProfileList();
    ShowProfileDetail();
}

void TFrameProfileEditExtregWPSProfile::FillProfileList()
{
    m_profiles.clear();
    const std::vector<WLANPROFILE> all = qn::ReadStoredProfiles();
    cboxProfileName->Clear();
    // The first item is the choice when the remembered name is no longer among the usable
    // profiles.
    int selected = 0;
    for (const WLANPROFILE &p : all) {
        if (!wps::UsableByExternalRegistrar(p))
            continue;
        const std::string name = FieldText(p.strProfileName, sizeof p.strProfileName);
        if (name == m_pEditor->m_strExtRegProfileName)
            selected = static_cast<int>(m_profiles.size());
        // The item's number is the position among the kept profiles. If the second of three stored
        // profiles is skipped, the other two carry 0 and 1. It must be read before push_back makes
        // the vector longer.
        ComboAddItem(cboxProfileName, name.c_str(), static_cast<int>(m_profiles.size()));
        m_profiles.push_back(p);
    }
    cboxProfileName->ItemIndex = m_profiles.empty() ? -1 : selected;
}

// Gives null when nothing is selected or the item's number lies outside m_profiles. The pointer
// goes into that vector, so it is valid only until the list is refilled or the page is left.
const WLANPROFILE *TFrameProfileEditExtregWPSProfile::Selected() const
{
    int index = -1;
    if (cboxProfileName->ItemIndex >= 0)
        ComboGetItemData(cboxProfileName, cboxProfileName->ItemIndex, &index);
    return index >= 0 && index < static_cast<int>(m_profiles.size()) ? &m_profiles[static_cast<size_t>(index)]
                                                                     : nullptr;
}

void TFrameProfileEditExtregWPSProfile::ShowProfileDetail()
{
    const WLANPROFILE *p = Selected();
    // Without a profile there is nothing to show on this page, so the user is told and the
    // editor's close handler is called.
    if (!p) {
        ShowMessageBox(UIStr(STR_WPS_MSGBOX_NO_PROF_LIST), 0);
        m_pEditor->SysBtnCloseClick(this);
        return;
    }
    lblSsid->Caption = SsidText(*p);
    switch (p->enumAuthenMode) {
    case Ndis802_11AuthModeOpen: lblAuthenMode->Caption = UIStr(STR_OPENSYSTEM); break;
    case Ndis802_11AuthModeWPAPSK: lblAuthenMode->Caption = UIStr(STR_WPAPSK); break;
    case Ndis802_11AuthModeWPA2PSK: lblAuthenMode->Caption = UIStr(STR_WPA2PSK); break;
    // Blanks the label, so the previous profile's text does not stay beside the new one.
    default: lblAuthenMode->Caption = ""; break;
    }
    switch (p->enumEncryStatus) {
    case Ndis802_11WEPEnabled: lblEncryption->Caption = UIStr(STR_WEP); break;
    case Ndis802_11WEPDisabled: lblEncryption->Caption = UIStr(STR_NONE); break;
    case Ndis802_11Encryption2Enabled: lblEncryption->Caption = UIStr(STR_TKIP); break;
    case Ndis802_11Encryption3Enabled: lblEncryption->Caption = UIStr(STR_AES); break;
    default: lblEncryption->Caption = ""; break;
    }
}

void TFrameProfileEditExtregWPSProfile::cboxProfileNameChange(TObject *Sender)
{
    // The name is remembered in the editor so that FillProfileList can select the same profile on
    // the next entry.
    if (const WLANPROFILE *p = Selected())
        m_pEditor->m_strExtRegProfileName = FieldText(p->strProfileName, sizeof p->strProfileName);
    ShowProfileDetail();
}

bool TFrameProfileEditExtregWPSProfile::OnLeavePage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    if (const WLANPROFILE *p = Selected()) {
        // Starts from an empty credential, so no key bytes of an earlier, longer choice stay
        // behind a shorter one.
        ed.m_profileWps = WPS_PROFILE{};
        ed.m_profileWps.ProfileCnt = 1;
        WPS_CREDENTIAL &c = ed.m_profileWps.Profile[0];
        c.SsidLength = std::min<ULONG>(p->SSID.SsidLength, sizeof c.SSID);
        std::memcpy(c.SSID, p->SSID.Ssid, c.SsidLength);
        c.AuthType = wps::WpsAuthOfProfile(p->enumAuthenMode);
        c.EncrType = wps::WpsEncryOfProfile(p->enumEncryStatus);
        // Holds for everything but WEP, which puts its own key number here.
        c.KeyIndex = 1;
        std::string key;
        if (c.EncrType == WPS_ENCRTYPE_WEP) {
            // WEP keys are numbered from 1 to 4 while the array starts at 0. A stored 0 is taken
            // as 1 and a 7 as 4, so the index stays inside the array.
            const int index = std::clamp<int>(p->wepDefaultKey, 1, 4);
            const char *keys[] = {p->WEPKey1, p->WEPKey2, p->WEPKey3, p->WEPKey4};
            key = FieldText(keys[index - 1], sizeof p->WEPKey1);
            c.KeyIndex = static_cast<ULONG>(index);
        } else if (c.AuthType == WPS_AUTHTYPE_WPAPSK || c.AuthType == WPS_AUTHTYPE_WPA2PSK) {
            // A 64-character key fills its field without a terminator.
            key.assign(p->chPskKey, std::clamp<LONG>(p->nPskKeyLen, 0, sizeof p->chPskKey));
        }
        // With neither WEP nor a pre-shared key the text is still empty, so the length is 0 and
        // nothing is copied.
        c.KeyLength = static_cast<ULONG>(std::min(key.size(), sizeof c.Key));
        std::memcpy(c.Key, key.data(), c.KeyLength);
        std::memcpy(c.MacAddr, p->BSSID, 6);
    }
    // Ends the life of the copies, and with them the keys they hold; Selected gives null until the
    // page is entered again.
    m_profiles.clear();
    return true;
}
