/*
 * Builds the authentication and encryption lists from the Windows level, the library's capability
 * answers, the settings and the editor's network type, and carries the two choices to and from the
 * editor. FillAuthenticationList fills the first list and then calls cboxAuthenticationChange,
 * which rebuilds the second from whatever the first now shows. A user's pick stays in the lists
 * until SaveSecurity copies it to the editor. Leaving the page can also clear the
 * persistent-connection choices held by the sign-on page.
 */
#include "station/ProfileEditSecurityPage.h"

#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditSSOPage.h"
#include "ui/ResourceForm.h"

using namespace profedit;

TFrameProfileEditSecurity::TFrameProfileEditSecurity(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditSecurity";

    lblAuthenModeTxt = NewCaption(this, this, "lblAuthenModeTxt", 16, 24, 110, STR_AUTHENTICATION);
    lblAuthenModeTxt->Alignment = taRightJustify;
    cboxAuthentication = NewDropDownList(this, this, "cboxAuthentication", 134, 24, 180);
    cboxAuthentication->DropDownCount = 10;
    cboxAuthentication->OnChange = Method(this, &TFrameProfileEditSecurity::cboxAuthenticationChange);

    lblEncryptionTxt = NewCaption(this, this, "lblEncryptionTxt", 16, 24 + 34, 110, STR_ENCRYPTION);
    lblEncryptionTxt->Alignment = taRightJustify;
    cboxEncryption = NewDropDownList(this, this, "cboxEncryption", 134, 24 + 34, 180);
}

void TFrameProfileEditSecurity::OnEnterPage(int)
{
    // A stored authentication the list does not offer stays unchosen, as the
    // list's fill left it, rather than turning into the first one offered.
    SelectCode(cboxAuthentication, m_pEditor->m_nAuthMode);
}

// Judges the lists as they stand, not the saved codes, and matters only when persistent connection
// is switched on. Open with WEP, for example, clears the sign-on page's choices when
// bPersistOpenWEP is 0, while WPA2 matches none of the tests and leaves them alone. The result is
// true on both paths, so this page never refuses to be left.
bool TFrameProfileEditSecurity::OnLeavePage(int)
{
    if (QNWLAPI.bPersistentConnect != 1)
        return true;
    const int auth = SelectedCode(cboxAuthentication, AUTH_OPEN);
    const int encry = SelectedCode(cboxEncryption, ENC_NONE);
    bool clear = auth == AUTH_WPANONE || auth == AUTH_WAPIPSK || auth == AUTH_WAPICERT;
    if (auth == AUTH_OPEN && encry == ENC_NONE)
        clear = clear || !QNWLAPI.bPersistOpenNone;
    else if (auth == AUTH_OPEN && encry == ENC_WEP)
        clear = clear || !QNWLAPI.bPersistOpenWEP;
    else if (auth == AUTH_SHARED)
        clear = clear || !QNWLAPI.bPersistSharedWEP;
    else if (auth == AUTH_WPAPSK)
        clear = clear || !QNWLAPI.bPersistWPA_PSK;
    else if (auth == AUTH_WPA2PSK)
        clear = clear || !QNWLAPI.bPersistWPA2_PSK;
    if (clear)
        m_pEditor->FrameProfileEditSSO->ClearPersistentChoices();
    return true;
}

// The branches exclude one another: no WPA capability first, then Vista and later, then earlier
// systems, the last two split by network type. The codes are gathered in display order before the
// list is touched.
void TFrameProfileEditSecurity::FillAuthenticationList()
{
    const int winOS = QNWLAPI.nWinOS;
    const bool infrastructure = m_pEditor->m_nNetworkType != 0;
    const bool wapi = QNWLAPI.bSupportWAPI == 1 && IsAdapterTypeAtLeast4() && !m_pEditor->m_strSSID.empty();
    std::vector<int> codes{AUTH_OPEN};
    if (!QnCall(QNWLAPI.QNWL_IsWpaCapable)) {
        if (winOS < QNWL_WINOS_WIN8)
            codes.push_back(AUTH_SHARED);
    } else if (winOS >= QNWL_WINOS_VISTA && infrastructure) {
        if (winOS < QNWL_WINOS_WIN8)
            codes.push_back(AUTH_SHARED);
        codes.insert(codes.end(), {AUTH_WPA, AUTH_WPAPSK, AUTH_WPA2, AUTH_WPA2PSK, AUTH_8021X, AUTH_CCKM});
        if (wapi)
            codes.insert(codes.end(), {AUTH_WAPIPSK, AUTH_WAPICERT});
    } else if (winOS >= QNWL_WINOS_VISTA) {
        if (QnCall(QNWLAPI.QNWL_WlanIsAdhocSupportWPA2AES) == 1)
            codes.push_back(AUTH_WPA2PSK);
    } else if (infrastructure) {
        codes.insert(codes.end(), {AUTH_SHARED, AUTH_WPA, AUTH_WPAPSK});
        if (winOS >= 11)
            codes.insert(codes.end(), {AUTH_WPA2, AUTH_WPA2PSK});
        codes.push_back(AUTH_8021X);
        if (wapi)
            codes.insert(codes.end(), {AUTH_WAPIPSK, AUTH_WAPICERT});
    } else {
        codes.push_back(AUTH_WPANONE);
        // When the setting withholds WPA2-PSK from an ad hoc network, a profile stored with it is
        // turned back to Open in the editor itself. This fill can therefore change profile state,
        // and must do so before the selection below reads m_nAuthMode.
        if (QNWLAPI.bWPA2PSKForAdhocXP == 1)
            codes.push_back(AUTH_WPA2PSK);
        else if (m_pEditor->m_nAuthMode == AUTH_WPA2PSK)
            m_pEditor->m_nAuthMode = AUTH_OPEN;
        if (wapi)
            codes.push_back(AUTH_WAPIPSK);
    }
    // kAuthCodes supplies the texts, so a code with no row there is left out of the list. The
    // order shown is that of codes, not of the table.
    cboxAuthentication->Clear();
    for (int code : codes)
        for (const AuthCode &a : kAuthCodes)
            if (a.editor == code)
                AddCode(cboxAuthentication, {a.editor, a.text});
    SelectCode(cboxAuthentication, m_pEditor->m_nAuthMode);
    // Called directly so that the encryption list is rebuilt for the authentication just selected.
    cboxAuthenticationChange(cboxAuthentication);
}

void TFrameProfileEditSecurity::cboxAuthenticationChange(TObject *Sender)
{
    const int auth = SelectedCode(cboxAuthentication, AUTH_OPEN);
    const bool adHoc = m_pEditor->m_nSecurityNetworkType == 0;
    const bool vista = QNWLAPI.nWinOS >= QNWL_WINOS_VISTA;
    const bool mfp = IsAdapterTypeAtLeast4() != 0;
    // Both prohibitions apply only to ad hoc networks before Vista; elsewhere the two settings
    // have no effect here.
    const bool noWep = !vista && adHoc && QNWLAPI.bProhibitWEPonHT;
    const bool noTkip = !vista && adHoc && QNWLAPI.bProhibitTKIPonHT;
    std::vector<int> codes;
    switch (auth) {
    case AUTH_OPEN:
        codes.push_back(ENC_NONE);
        if (!noWep)
            codes.push_back(ENC_WEP);
        break;
    case AUTH_SHARED:
    case AUTH_8021X:
        if (auth == AUTH_8021X || !noWep)
            codes.push_back(ENC_WEP);
        break;
    case AUTH_WPA:
    case AUTH_WPAPSK:
    case AUTH_WPA2PSK:
    case AUTH_WPANONE:
    case AUTH_WPA2:
        // From Vista on, TKIP depends only on the network not being ad hoc. Before Vista it is
        // dropped when noTkip holds or for ad hoc WPA2-PSK. Ad hoc WPA2-PSK thus gets AES alone on
        // either side, while ad hoc WPA-None before Vista gets both unless bProhibitTKIPonHT is
        // set.
        if (vista ? !adHoc : !(noTkip || (adHoc && auth == AUTH_WPA2PSK)))
            codes.push_back(ENC_TKIP);
        codes.push_back(ENC_AES);
        if (auth == AUTH_WPA2 && mfp)
            codes.insert(codes.end(), {ENC_TKIP_MFP, ENC_AES_MFP});
        break;
    case AUTH_WAPIPSK:
    case AUTH_WAPICERT: codes.push_back(ENC_SMS4); break;
    case AUTH_CCKM:
        if (vista) {
            if (!adHoc)
                codes.insert(codes.end(), {ENC_WEP, ENC_TKIP});
            codes.push_back(ENC_AES);
        }
        break;
    default: break;
    }
    cboxEncryption->Clear();
    for (int code : codes)
        if (const CodeText *c = FindCode(kEncryCodes, code))
            AddCode(cboxEncryption, *c);
    SelectCodeOrFirst(cboxEncryption, m_pEditor->m_nEncryption);
}

void TFrameProfileEditSecurity::SaveSecurity()
{
    m_pEditor->m_nAuthMode = SelectedCode(cboxAuthentication, AUTH_OPEN);
    m_pEditor->m_nEncryption = SelectedCode(cboxEncryption, ENC_NONE);
}
