/*
 * Runs the page on which a WPS PIN is shown or typed and the station takes the enrollee or
 * registrar role. Entering it rebuilds the role list, draws a PIN and has ShowRole set the
 * controls for the editor's current mode. Mode, PIN, credential, BSSID and security codes live in
 * the editor, while the page keeps the PIN it drew so that a return to enrollee can bring it back.
 * Choosing registrar builds a credential, copies its details into the editor and then writes back;
 * the copy reads what the build stored, so that order must hold.
 */
#include "station/ProfileEditWPSPinPage.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/WpsPin.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSPage.h"
#include "station/WpsCodes.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace profedit;

namespace {

// Both the item data of the role list and the values it puts into m_nConfigMode. ShowRole and
// OnWpsDetail treat any nonzero mode as registrar.
constexpr int kEnrollee = 0;
constexpr int kRegistrar = 1;

} // namespace

TFrameProfileEditWPSPin::TFrameProfileEditWPSPin(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditWPSPin";

    lblPinCodeText = NewCaption(this, this, "lblPinCodeText", 16, 12, 110, STR_PIN_CODE);
    lblPinCodeText->Alignment = taRightJustify;
    editPinCode = NewPageEdit(this, this, "editPinCode", 134, 12, 100);
    editPinCode->MaxLength = 8;
    editPinCode->OnKeyPress = [](TObject *, char &key) {
        // Digits only (and the editing keys).
        if (key >= ' ' && (key < '0' || key > '9'))
            key = 0;
    };
    BtnRenew = NewImageButton(this, "BtnRenew", 242, 9, 24, 26, gsPushButton);
    BtnRenew->Hint = UIStr(STR_WPS_RENEW);
    BtnRenew->ShowHint = true;
    BtnRenew->OnClick = Method(this, &TFrameProfileEditWPSPin::BtnRenewClick);
    BtnRenew4 = NewImageButton(this, "BtnRenew4", 270, 9, 24, 26, gsPushButton);
    BtnRenew4->Hint = UIStr(STR_WPS_RENEW4);
    BtnRenew4->ShowHint = true;
    BtnRenew4->OnClick = Method(this, &TFrameProfileEditWPSPin::BtnRenew4Click);
    // The page opens where Enter goes on with the PIN shown, never where it
    // would draw another one after the user typed this one into the router.
    BtnRenew->NeverFirstFocus = true;
    BtnRenew4->NeverFirstFocus = true;

    lblConfigModeText = NewCaption(this, this, "lblConfigModeText", 16, 44, 110, STR_CONFIG_MODE);
    lblConfigModeText->Alignment = taRightJustify;
    cBoxConfigMode = NewDropDownList(this, this, "cBoxConfigMode", 134, 44, 130);
    cBoxConfigMode->OnChange = Method(this, &TFrameProfileEditWPSPin::cBoxConfigModeChange);
    BtnSetWPSProfile = NewButton(this, "BtnSetWPSProfile", 274, 43, 110, 23, UIStr(STR_WPS_PROFILE));
    BtnSetWPSProfile->OnClick = Method(this, &TFrameProfileEditWPSPin::BtnSetWPSProfileClick);

    rBtnConfigAP = NewRadioButton(this, this, "rBtnConfigAP", 134, 78, 250, STR_WPS_CONFIG_AP);
    rBtnConfigAP->OnClick = Method(this, &TFrameProfileEditWPSPin::rBtnConfigAPClick);
    rBtnConfigSTA = NewRadioButton(this, this, "rBtnConfigSTA", 134, 102, 250, STR_WPS_CONFIG_STA);
    rBtnConfigSTA->OnClick = Method(this, &TFrameProfileEditWPSPin::rBtnConfigSTAClick);

    // Reads m_bAutoSelect through the editor, so that member must be set before the page is built.
    // OnEnterPage fills the list again because the choice may have changed since.
    FillConfigModeList();
    const bool external = QNWLAPI.bExternalRegistrar == 1;
    rBtnConfigAP->Visible = external;
    rBtnConfigSTA->Visible = external;
}

void TFrameProfileEditWPSPin::SetPictures()
{
    if (!FormResource)
        return;
    const TFormResource &r = *FormResource;
    SetImagePictures(BtnRenew, r.ImgBtnRenew_Normal, r.ImgBtnRenew_Down, r.ImgBtnRenew_Disabled);
    SetImagePictures(BtnRenew4, r.ImgBtnRenew4_Normal, r.ImgBtnRenew4_Down, r.ImgBtnRenew4_Disabled);
}

// With the automatic choice on, enrollee is the sole item and a search for registrar finds
// nothing. Clearing also drops the selection, so the caller has to set ItemIndex afterwards.
void TFrameProfileEditWPSPin::FillConfigModeList()
{
    cBoxConfigMode->Clear();
    ComboAddItem(cBoxConfigMode, UIStr(STR_ENROLLEE).c_str(), kEnrollee);
    if (!m_pEditor->m_bAutoSelect)
        ComboAddItem(cBoxConfigMode, UIStr(STR_REGISTRAR).c_str(), kRegistrar);
}

// Pads with leading zeros to 4 digits, or to 8 when the PIN has more than 4: "123" shows as
// "0123", "12345" as "00012345", and an empty PIN as "0000". The min keeps the unsigned
// subtraction from wrapping if the string is longer than the width.
void TFrameProfileEditWPSPin::ShowPin()
{
    const std::string &pin = m_pEditor->m_strPinCode;
    const size_t width = pin.size() > 4 ? 8 : 4;
    editPinCode->Text = std::string(width - std::min(width, pin.size()), '0') + pin;
}

// A registrar types the other side's PIN, so the box opens in PIN mode and the renew buttons go
// dead; an enrollee shows its own PIN, so it is the reverse. The enrollee branch also hides the
// two radio buttons, and the registrar branch does not show them again: cBoxConfigModeChange does
// that.
void TFrameProfileEditWPSPin::ShowRole(int configMode)
{
    TFormProfileEdit &ed = *m_pEditor;
    if (configMode != kEnrollee) {
        editPinCode->Enabled = ed.m_nWPSMode == 1;
        editPinCode->ReadOnly = false;
        BtnRenew->Enabled = false;
        BtnRenew4->Enabled = false;
        BtnSetWPSProfile->Enabled = !ed.m_bConfigSTA;
        rBtnConfigAP->Enabled = true;
    } else {
        editPinCode->Enabled = false;
        editPinCode->ReadOnly = true;
        BtnRenew->Enabled = true;
        BtnRenew4->Enabled = true;
        BtnSetWPSProfile->Enabled = false;
        for (TRadioButton *b : {rBtnConfigAP, rBtnConfigSTA}) {
            b->Visible = false;
            b->Enabled = false;
        }
    }
}

void TFrameProfileEditWPSPin::OnEnterPage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    m_bHasExtRegProfile = 0;
    for (const WLANPROFILE &p : qn::ReadStoredProfiles())
        if (wps::UsableByExternalRegistrar(p))
            m_bHasExtRegProfile = 1;

    FillConfigModeList();
    // Mode 2 has no item of its own and is shown as registrar, row 1. A mode missing from the list
    // gives a negative index, which max turns into row 0.
    if (ed.m_bAutoSelect)
        cBoxConfigMode->ItemIndex = 0;
    else
        cBoxConfigMode->ItemIndex =
            ed.m_nConfigMode == 2 ? 1 : std::max(0, ComboFindItemData(cBoxConfigMode, ed.m_nConfigMode));

    // Drawn for a registrar too, although it is not used at once: switching to enrollee later
    // takes the PIN from here. In registrar mode m_strPinCode is left alone, so a typed PIN
    // survives coming back to the page.
    m_strPagePin = QNWLAPI.bSupport8DigitPin ? qn::WpsPin::Generate8() : qn::WpsPin::Generate4();

    if (ed.m_nConfigMode != 0) {
        ShowRole(kRegistrar);
        rBtnConfigSTA->Enabled = m_bHasExtRegProfile && ed.m_bEnableConfigSTA;
        if (!m_bHasExtRegProfile)
            ed.m_bConfigSTA = 0;
    } else {
        ed.m_strPinCode = m_strPagePin;
        ShowRole(kEnrollee);
    }
    if (!IsAdapterTypeAtLeast4()) {
        rBtnConfigAP->Visible = false;
        rBtnConfigSTA->Visible = false;
    }
    if (ed.m_bConfigSTA) {
        rBtnConfigSTA->Checked = true;
        BtnSetWPSProfile->Enabled = false;
    } else if (ed.m_nConfigMode != 0) {
        rBtnConfigAP->Checked = true;
        BtnSetWPSProfile->Enabled = true;
    }

    // The external registrar's switch on the method page fixes the role: the list is locked on
    // registrar and the access point choice is disabled, leaving the station choice.
    if (ed.FrameProfileEditWPS->chBoxExternalRegistrar->Checked) {
        cBoxConfigMode->ItemIndex = ComboFindItemData(cBoxConfigMode, kRegistrar);
        // Called directly so that mode, credential and controls follow the role just set. It must
        // come before the lines below, since ShowRole enables rBtnConfigAP again and they turn it
        // off.
        cBoxConfigModeChange(this);
        cBoxConfigMode->Enabled = false;
        rBtnConfigAP->Enabled = false;
        rBtnConfigAP->Checked = false;
        rBtnConfigSTA->Enabled = m_bHasExtRegProfile && ed.m_bEnableConfigSTA;
        rBtnConfigSTA->Checked = true;
    } else {
        cBoxConfigMode->Enabled = true;
        rBtnConfigAP->Enabled = true;
        rBtnConfigAP->Checked = true;
        rBtnConfigSTA->Enabled = false;
    }

    // The 4-digit button needs WPS 2 as well as the driver library's support; the 8-digit one
    // depends on support alone.
    BtnRenew4->Visible = ed.m_dwWPSVersion >= WPS_VERSION_2 && QNWLAPI.bSupport4DigitPin;
    BtnRenew->Visible = QNWLAPI.bSupport8DigitPin != 0;
    ShowPin();
}

bool TFrameProfileEditWPSPin::OnLeavePage(int)
{
    m_pEditor->WriteBackWpsProfiletoRegistry();
    return true;
}

void TFrameProfileEditWPSPin::BtnRenewClick(TObject *Sender)
{
    // Stored in both places: the editor's copy is the PIN in use, and the page's copy is what
    // cBoxConfigModeChange restores after a spell as registrar.
    m_pEditor->m_strPinCode = m_strPagePin = qn::WpsPin::Generate8();
    ShowPin();
    m_pEditor->WriteBackWpsProfiletoRegistry();
}

void TFrameProfileEditWPSPin::BtnRenew4Click(TObject *Sender)
{
    m_pEditor->m_strPinCode = m_strPagePin = qn::WpsPin::Generate4();
    ShowPin();
    m_pEditor->WriteBackWpsProfiletoRegistry();
}

void TFrameProfileEditWPSPin::cBoxConfigModeChange(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    ULONG hardware = 0, software = 0;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hardware, &software);
    int role = kEnrollee;
    ComboGetItemData(cBoxConfigMode, cBoxConfigMode->ItemIndex, &role);
    // Must be set before OnWpsDetail runs below, which returns at once while the mode is 0.
    ed.m_nConfigMode = role;
    if (role == kRegistrar) {
        DebugLog(3, "[QnUI] Select config mode as registrar\n");
        ShowRole(kRegistrar);
        if (QNWLAPI.bExternalRegistrar) {
            rBtnConfigAP->Visible = true;
            rBtnConfigSTA->Visible = true;
        }
        rBtnConfigSTA->Enabled =
            m_bHasExtRegProfile && ed.FrameProfileEditWPS->chBoxExternalRegistrar->Checked && ed.m_bEnableConfigSTA;
        // Each selection of registrar replaces the credential, so an SSID or key from an earlier
        // one is lost. OnWpsDetail then carries the new values to the editor before they are
        // written back.
        GenerateRegistrarProfile();
        OnWpsDetail();
        ed.WriteBackWpsProfiletoRegistry();
    } else {
        DebugLog(3, "[QnUI] Select config mode as enrollee\n");
        // A PIN typed as registrar may still be in m_strPinCode, so the page's own is put back
        // before it is shown and saved.
        ed.m_strPinCode = m_strPagePin;
        ShowRole(kEnrollee);
        ShowPin();
        ed.WriteBackWpsProfiletoRegistry();
        QnCall(QNWLAPI.QNWL_StopExtregWPS);
        ed.m_bIsExtregRunning = 0;
    }
    DebugLog(3, "[QnUI] <-- CPageWPSDlg::OnSelchangeConfigMode\n");
}

void TFrameProfileEditWPSPin::rBtnConfigAPClick(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    if (rBtnConfigAP->Checked) {
        ed.m_bConfigSTA = 0;
        BtnSetWPSProfile->Enabled = ed.m_nConfigMode != 0;
    } else {
        ed.m_bConfigSTA = 1;
        BtnSetWPSProfile->Enabled = false;
    }
}

void TFrameProfileEditWPSPin::rBtnConfigSTAClick(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    ed.m_bConfigSTA = rBtnConfigSTA->Checked ? 1 : 0;
    BtnSetWPSProfile->Enabled = !rBtnConfigSTA->Checked;
}

void TFrameProfileEditWPSPin::BtnSetWPSProfileClick(TObject *Sender)
{
    OnWpsDetail();
    // The flag is set before the Next handler is called, so that the handler already sees it.
    m_pEditor->m_bRegistrarProfile = 1;
    m_pEditor->BtnProfileNextClick(this);
}

// On a wrong length or checksum the user gets a message and the editor keeps its former PIN. The
// WPS version goes into the check along with the text.
bool TFrameProfileEditWPSPin::CheckEditPinCode()
{
    const std::string text = editPinCode->Text;
    switch (qn::WpsPin::Validate(text, m_pEditor->m_dwWPSVersion)) {
    case qn::WpsPin::Check::WrongLength: ShowMessageBox(UIStr(STR_INVALID_PIN), 0); return false;
    case qn::WpsPin::Check::WrongChecksum: ShowMessageBox(UIStr(STR_ERROR_PIN), 0); return false;
    case qn::WpsPin::Check::Ok: break;
    }
    m_pEditor->m_strPinCode = text;
    m_pEditor->WriteBackWpsProfiletoRegistry();
    return true;
}

void TFrameProfileEditWPSPin::GenerateRegistrarProfile()
{
    DebugLog(3, "[QnUI] --> TFrameProfileEditWPSPin::GenerateRegistrarProfile\n");
    TFormProfileEdit &ed = *m_pEditor;
    BYTE mac[6] = {};
    QnCall(QNWLAPI.QNWL_QueryCurrAddress, mac);
    // Starts from an empty structure, so nothing of the former credential remains in the fields
    // not set below.
    ed.m_profileWps = WPS_PROFILE{};
    ed.m_profileWps.ProfileCnt = 1;
    WPS_CREDENTIAL &c = ed.m_profileWps.Profile[0];
    // The last three MAC bytes make the name differ between adapters: 00-11-22-33-44-55 gives
    // "ExRegNW334455". That is 13 characters and a terminator, within the 16 bytes.
    char ssid[16];
    std::snprintf(ssid, sizeof ssid, "ExRegNW%02X%02X%02X", mac[3], mac[4], mac[5]);
    c.SsidLength = static_cast<ULONG>(std::strlen(ssid));
    std::memcpy(c.SSID, ssid, c.SsidLength);
    c.AuthType = WPS_AUTHTYPE_WPA2PSK;
    c.EncrType = WPS_ENCRTYPE_AES;
    c.KeyIndex = 1;
    // 64 hex digits are the form in which WPA takes a raw 256-bit key, as opposed to a passphrase
    // of 8 to 63 characters.
    c.KeyLength = 64;
    // A fresh key each time, from the system's strong random source.
    BYTE random[32];
    GenerateRandomBytes(random, sizeof random);
    // Each byte fills two key positions, high digit first: 0x0A at i = 1 puts '0' in Key[2] and
    // 'A' in Key[3]. The terminator in hex[2] is not copied; KeyLength marks the end.
    for (size_t i = 0; i < sizeof random; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", random[i]);
        c.Key[2 * i] = hex[0];
        c.Key[2 * i + 1] = hex[1];
    }
    std::memset(random, 0, sizeof random);
    // OnWpsDetail copies this address back to m_WPSBssid, so leaving it zero would wipe the access
    // point chosen earlier.
    std::memcpy(c.MacAddr, ed.m_WPSBssid, 6);
}

void TFrameProfileEditWPSPin::OnWpsDetail()
{
    TFormProfileEdit &ed = *m_pEditor;
    if (ed.m_nConfigMode == 0)
        return;
    DebugLog(3, "[QnUI] --> FrameProfileEditWPSPin::OnWpsDetail\n");
    const WPS_CREDENTIAL &c = ed.m_profileWps.Profile[0];
    const wps::DetailCode &auth = wps::AuthDetail(c.AuthType);
    const wps::DetailCode &encry = wps::EncryDetail(c.EncrType);
    // SSID and key are counted fields without a promised terminator, so they are copied by length,
    // and the length is capped at the array's size to keep a too large count from reading past it.
    m_strDetailSsid.assign(reinterpret_cast<const char *>(c.SSID), std::min<ULONG>(c.SsidLength, sizeof c.SSID));
    m_strDetailAuth = auth.text;
    m_nDetailAuth = auth.editor;
    m_strDetailEncry = encry.text;
    m_nDetailEncry = encry.editor;
    m_ulDetailKeyLength = std::min<ULONG>(c.KeyLength, sizeof c.Key);
    m_ulDetailKeyIndex = c.KeyIndex;
    ed.m_strSSID = m_strDetailSsid;
    ed.m_nAuthMode = m_nDetailAuth;
    ed.m_nEncryption = m_nDetailEncry;
    ed.m_strPSK.assign(c.Key, m_ulDetailKeyLength);
    std::memcpy(ed.m_WPSBssid, c.MacAddr, 6);
}
