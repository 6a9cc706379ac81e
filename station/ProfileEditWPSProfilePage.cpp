/*
 * Lets the user edit the credential that a registrar run gives out. Entering the page fills the
 * lists from Profile[0] and the WPS version, shows the editor's SSID and BSSID, and passes the key
 * on to the key page. The encryption list depends on the chosen authentication, so it is refilled
 * after every change of that choice. Leaving puts SSID and both types into the credential, while
 * SaveWpsProfile translates the types into the editor's own codes.
 */
#include "station/ProfileEditWPSProfilePage.h"

#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditKeyPage.h"
#include "station/WpsCodes.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace profedit;

TFrameProfileEditWPSProfile::TFrameProfileEditWPSProfile(TFormProfileEdit *editor)
    : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditWPSProfile";

    lblSSIDText = NewCaption(this, this, "lblSSIDText", 16, 8, 110, STR_SSID);
    lblSSIDText->Alignment = taRightJustify;
    editSSID = NewPageEdit(this, this, "editSSID", 134, 8, 230);
    // One limit counts characters and the other bytes; a name with multibyte characters can reach
    // the 32-byte SSID field's end well before 32 characters.
    editSSID->MaxLength = 32;
    editSSID->MaxBytes = sizeof(NDIS_802_11_SSID::Ssid);
    lblBSSIDText = NewCaption(this, this, "lblBSSIDText", 16, 38, 110, STR_BSSID);
    lblBSSIDText->Alignment = taRightJustify;
    lblBSSID = NewTransparentLabel(this, this, "lblBSSID", 134, 41, 230, 15, "");
    lblAuthenText = NewCaption(this, this, "lblAuthenText", 16, 68, 110, STR_AUTHENTICATION);
    lblAuthenText->Alignment = taRightJustify;
    cboxAuthentication = NewDropDownList(this, this, "cboxAuthentication", 134, 68, 180);
    cboxAuthentication->OnChange = Method(this, &TFrameProfileEditWPSProfile::cboxAuthenticationChange);
    lblEncryptText = NewCaption(this, this, "lblEncryptText", 16, 98, 110, STR_ENCRYPTION);
    lblEncryptText->Alignment = taRightJustify;
    cboxEncryption = NewDropDownList(this, this, "cboxEncryption", 134, 98, 180);
    cboxEncryption->OnChange = Method(this, &TFrameProfileEditWPSProfile::cboxEncryptionChange);
}

bool TFrameProfileEditWPSProfile::LegacySecurityOffered() const
{
    return m_pEditor->m_dwWPSVersion < WPS_VERSION_2 || QNWLAPI.bWPS2_SecurityAll;
}

void TFrameProfileEditWPSProfile::OnEnterPage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    const WPS_CREDENTIAL &c = ed.m_profileWps.Profile[0];
    cboxAuthentication->Clear();
    ComboAddItem(cboxAuthentication, UIStr(STR_OPENSYSTEM).c_str(), WPS_AUTHTYPE_OPEN);
    if (LegacySecurityOffered())
        ComboAddItem(cboxAuthentication, UIStr(STR_WPAPSK).c_str(), WPS_AUTHTYPE_WPAPSK);
    ComboAddItem(cboxAuthentication, UIStr(STR_WPA2PSK).c_str(), WPS_AUTHTYPE_WPA2PSK);
    // The types are bit flags, so the mixed mode is one item carrying both bits, and a credential
    // with both set finds it by plain comparison.
    if (ed.m_dwWPSVersion > WPS_VERSION_1)
        ComboAddItem(cboxAuthentication, UIStr(STR_WPAWPA2PSK).c_str(), WPS_AUTHTYPE_WPAPSK | WPS_AUTHTYPE_WPA2PSK);
    // WPA2-PSK is the fallback and the credential's type replaces it if listed. A WPA-PSK
    // credential under WPS 2 without the legacy types thus shows as WPA2-PSK. The authentication
    // must be settled before the encryption list is filled from it.
    cboxAuthentication->ItemIndex = ComboFindItemData(cboxAuthentication, WPS_AUTHTYPE_WPA2PSK);
    if (const int at = ComboFindItemData(cboxAuthentication, static_cast<int>(c.AuthType)); at >= 0)
        cboxAuthentication->ItemIndex = at;
    FillEncryptionList(static_cast<ULONG>(SelectedCode(cboxAuthentication, WPS_AUTHTYPE_WPA2PSK)));
    cboxEncryption->ItemIndex = ComboFindItemData(cboxEncryption, WPS_ENCRTYPE_AES);
    if (const int at = ComboFindItemData(cboxEncryption, static_cast<int>(c.EncrType)); at >= 0)
        cboxEncryption->ItemIndex = at;

    editSSID->Text = ed.m_strSSID;
    char bssid[24];
    std::snprintf(bssid, sizeof bssid, "%02X-%02X-%02X-%02X-%02X-%02X", ed.m_WPSBssid[0], ed.m_WPSBssid[1],
                  ed.m_WPSBssid[2], ed.m_WPSBssid[3], ed.m_WPSBssid[4], ed.m_WPSBssid[5]);
    lblBSSID->Caption = bssid;
    // The key is not edited here; it is loaded into the editor and the key page's controls now.
    // The length is capped at the array's size.
    ed.m_strPSK.assign(c.Key, std::min<ULONG>(c.KeyLength, sizeof c.Key));
    ed.FrameProfileEditKey->FillPskKeyControls();
}

// Leaves the list without a selection, and empty for an unknown type, so callers choose a row
// afterwards. For WPA2-PSK under WPS 2 without the legacy types it offers AES and TKIP/AES, but
// not TKIP alone.
void TFrameProfileEditWPSProfile::FillEncryptionList(ULONG authType)
{
    cboxEncryption->Clear();
    switch (authType) {
    case WPS_AUTHTYPE_OPEN:
        ComboAddItem(cboxEncryption, UIStr(STR_NONE).c_str(), WPS_ENCRTYPE_NONE);
        if (LegacySecurityOffered())
            ComboAddItem(cboxEncryption, UIStr(STR_WEP).c_str(), WPS_ENCRTYPE_WEP);
        break;
    case WPS_AUTHTYPE_SHARED: ComboAddItem(cboxEncryption, UIStr(STR_WEP).c_str(), WPS_ENCRTYPE_WEP); break;
    case WPS_AUTHTYPE_WPAPSK:
    case WPS_AUTHTYPE_WPA2PSK:
    case WPS_AUTHTYPE_WPAPSK | WPS_AUTHTYPE_WPA2PSK:
        if (LegacySecurityOffered())
            ComboAddItem(cboxEncryption, UIStr(STR_TKIP).c_str(), WPS_ENCRTYPE_TKIP);
        ComboAddItem(cboxEncryption, UIStr(STR_AES).c_str(), WPS_ENCRTYPE_AES);
        if (m_pEditor->m_dwWPSVersion > WPS_VERSION_1)
            ComboAddItem(cboxEncryption, UIStr(STR_TKIP_AES).c_str(), WPS_ENCRTYPE_TKIP | WPS_ENCRTYPE_AES);
        break;
    default: break;
    }
}

void TFrameProfileEditWPSProfile::cboxAuthenticationChange(TObject *Sender)
{
    FillEncryptionList(static_cast<ULONG>(SelectedCode(cboxAuthentication, 0)));
    // The old choice may not exist for the new authentication, so the first row is taken, or -1
    // for an empty list.
    cboxEncryption->ItemIndex = cboxEncryption->Items->Count > 0 ? 0 : -1;
}

// Nothing depends on the encryption choice while the page is open; it is read on leaving and
// saving.
void TFrameProfileEditWPSProfile::cboxEncryptionChange(TObject *Sender)
{}

bool TFrameProfileEditWPSProfile::OnLeavePage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    WPS_CREDENTIAL &c = ed.m_profileWps.Profile[0];
    c.AuthType = static_cast<ULONG>(SelectedCode(cboxAuthentication, 0));
    c.EncrType = static_cast<ULONG>(SelectedCode(cboxEncryption, 0));
    // Cut to the field's size in bytes, so the copy below cannot overrun it.
    const std::string ssid = std::string(editSSID->Text).substr(0, sizeof c.SSID);
    // Cleared first so that a shorter name leaves no tail: "Home" over "ExRegNW334455" would
    // otherwise keep "gNW334455" behind it.
    std::memset(c.SSID, 0, sizeof c.SSID);
    std::memcpy(c.SSID, ssid.data(), ssid.size());
    c.SsidLength = static_cast<ULONG>(ssid.size());
    ed.m_strSSID = ssid;
    return true;
}

// Takes the types straight from the lists. The credential's encryption type is stored by
// OnLeavePage, not here; this sets the editor's code for it.
void TFrameProfileEditWPSProfile::SaveWpsProfile()
{
    TFormProfileEdit &ed = *m_pEditor;
    const ULONG auth = static_cast<ULONG>(SelectedCode(cboxAuthentication, 0));
    ed.m_profileWps.Profile[0].AuthType = auth;
    ed.m_nAuthMode = wps::RegistrarEditorAuth(auth);
    ed.m_nEncryption = wps::RegistrarEditorEncry(static_cast<ULONG>(SelectedCode(cboxEncryption, 0)));
}
