// The profile editor's walk: Next and Back through the pages for each kind
// of security, the checks that keep a page, and the three ends of a walk
// (the profile stored, the settings handed to the site survey, or WPS).
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "station/CredentialText.h"
#include "station/ProfileEdit8021XPage.h"
#include "station/ProfileEditAdvancedPage.h"
#include "station/ProfileEditClientCertPage.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditEAPFastPage.h"
#include "station/ProfileEditExtregWPSProfilePage.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditKeyPage.h"
#include "station/ProfileEditSSOPage.h"
#include "station/ProfileEditSecurityPage.h"
#include "station/ProfileEditServerCertPage.h"
#include "station/ProfileEditWAPICertPage.h"
#include "station/ProfileEditWPSPinPage.h"
#include "station/ProfileEditWPSProfilePage.h"
#include "station/ProfileEditWirelessPage.h"
#include "station/SiteSurveyForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

using namespace profedit;

namespace {

// The first is compared with nWinType and the second with nWinOS. These are separate numberings,
// so the two constants cannot be exchanged.
constexpr int kWin7Starter = 14;
constexpr int kXpX64 = 24;

bool Vista()
{
    return QNWLAPI.nWinOS >= QNWL_WINOS_VISTA;
}

// The message, with the focus on the field it is about.
void Refuse(const std::string &message, TWinControl *field = nullptr)
{
    ShowMessageAbout(field, message);
}

void Refuse(TUIStrId message, TWinControl *field = nullptr)
{
    Refuse(UIStr(message), field);
}

// One part of a "year/month/day" text: at most `digits` characters up to the
// next "/" or the end, read as a number from its leading digits (0 when
// there are none); the text moves past the part and its "/".
int DatePart(std::string_view &text, size_t digits)
{
    // Without a further "/" find gives npos, which min turns into the length of the text.
    const size_t end = std::min(text.find('/'), text.size());
    const std::string_view part = text.substr(0, std::min(end, digits));
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    // The whole part is skipped even when only its first characters were read. "2031/07/15" read
    // with 4 digits gives 2031 and leaves "07/15"; after the last part the text is empty and
    // further calls give 0.
    text.remove_prefix(std::min(end + 1, text.size()));
    return value;
}

} // namespace

// Returns the message to show, or an empty text when the name can be used.
std::string profedit::ProfileNameFault(const std::string &name)
{
    const size_t at = qn::FindProfileNameFault(name);
    if (at == std::string::npos)
        return {};
    std::string why = "A profile name cannot hold " + qn::DescribeCharacter(name, at);
    if (name[at] == '\\')
        why += ": the profile store separates names with it";
    return why + ". Please enter the name without that character.";
}

std::string profedit::ProfileNotStoredText(const std::string &name)
{
    return "The profile \"" + name + "\" was not stored: the wireless LAN library refused it.";
}

// Compares year, then month, then day, each deciding as soon as it differs. The expiry day itself
// still counts as valid: "2031/07/15" is not expired on the 15th and is on the 16th. An empty or
// unreadable text reads as year 0 and so counts as expired.
bool profedit::CertificateExpired(const std::string &expiration, const std::tm &today)
{
    std::string_view text = expiration;
    const int year = DatePart(text, 4);
    const int month = DatePart(text, 2);
    const int day = DatePart(text, 2);
    // std::tm counts years from 1900 and months from 0.
    const int thisYear = today.tm_year + 1900, thisMonth = today.tm_mon + 1;
    if (year != thisYear)
        return year < thisYear;
    if (month != thisMonth)
        return month < thisMonth;
    return day < today.tm_mday;
}

// Neither editing nor creating means the walk began in the site survey. Its settings then go back
// there through HandOver and no profile is stored.
bool TFormProfileEdit::FromSiteSurvey() const
{
    return m_bEditProfile == 0 && m_bNewProfile == 0;
}

// Windows 7 Starter is left out of the general rule for Vista and later and depends on its own
// support flag, as does the x64 edition of XP.
bool TFormProfileEdit::PersistentAllowed() const
{
    const int os = QNWLAPI.nWinOS, type = QNWLAPI.nWinType;
    return os == QNWL_WINOS_XP || (os >= QNWL_WINOS_VISTA && type != kWin7Starter) ||
           (os == kXpX64 && QNWLAPI.bSupportPersistentForXPX64 == 1) ||
           (type == kWin7Starter && QNWLAPI.bSupportPersistentForWin7Starter == 1);
}

// Decides whether a key-based walk passes through the SSO page. NextFromKey and BackFromAdvanced
// both ask it, so forward and back agree on whether that page belongs to the walk. Each kind of
// security has its own flag, and MD5 is listed because its walk also goes through the key page.
bool TFormProfileEdit::KeyPersistentWanted() const
{
    if (!PersistentAllowed() || m_nNetworkType != 1 || QNWLAPI.bPersistentConnect != 1)
        return false;
    return (m_nAuthMode == AUTH_OPEN && m_nEncryption == ENC_WEP && QNWLAPI.bPersistOpenWEP == 1) ||
           (m_nAuthMode == AUTH_SHARED && m_nEncryption == ENC_WEP && QNWLAPI.bPersistSharedWEP == 1) ||
           (m_nAuthMode == AUTH_WPAPSK && QNWLAPI.bPersistWPA_PSK == 1) ||
           (m_nAuthMode == AUTH_WPA2PSK && QNWLAPI.bPersistWPA2_PSK == 1) ||
           (m_nEAPMethodSel == EAP_MD5 && QNWLAPI.bPersistMD5 == 1);
}

bool TFormProfileEdit::OpenPersistentWanted() const
{
    return PersistentAllowed() && m_nNetworkType == 1 && QNWLAPI.bPersistentConnect == 1 &&
           QNWLAPI.bPersistOpenNone == 1;
}

bool TFormProfileEdit::Dot1xPersistentWanted() const
{
    if (!PersistentAllowed() || QNWLAPI.bPersistentConnect != 1)
        return false;
    // Indexed by the selected EAP method, so the order has to follow the values of the method
    // codes. A method outside the array gives false.
    const BOOL flags[] = {QNWLAPI.bPersistPEAP,     QNWLAPI.bPersistTLS_SmartCard, QNWLAPI.bPersistTTLS,
                          QNWLAPI.bPersistEAP_FAST, QNWLAPI.bPersistMD5,           QNWLAPI.bPersistLEAP};
    return m_nEAPMethodSel >= 0 && m_nEAPMethodSel < static_cast<int>(std::size(flags)) && flags[m_nEAPMethodSel] == 1;
}

bool TFormProfileEdit::Go(TFrameBase *page)
{
    // A page that does not exist counts as a failed change. Callers can use the result to leave
    // the Back and Next buttons alone when the page stays.
    return page && ShowPage(m_pCurrentPage, page);
}

// Ends the choice of security: with the advanced page switched off the profile is saved at once,
// otherwise that page comes first. A failed save leaves the editor open.
void TFormProfileEdit::Finish()
{
    if (!QNWLAPI.bProfAdvPage) {
        if (SaveProfileAndClose())
            Close();
        return;
    }
    if (Go(FrameProfileEditAdvanced))
        BtnProfileBack->Enabled = true;
}

void TFormProfileEdit::HandOver()
{
    // The survey window may not exist; the editor closes either way.
    if (FormSiteSurvey)
        FormSiteSurvey->SecurityConnection();
    Close();
}

// ---------------------------------------------------------------------------
// Next

void TFormProfileEdit::BtnProfileNextClick(TObject *Sender)
{
    // One handler runs for the page shown at the click. The handlers change the current page
    // themselves, so the decision rests on this copy.
    TFrameBase *page = m_pCurrentPage;
    if (page == FrameProfileEditWireless)
        NextFromWireless();
    else if (page == FrameProfileEditSecurity)
        NextFromSecurity();
    else if (page == FrameProfileEditKey)
        NextFromKey();
    else if (page == FrameProfileEdit8021X)
        NextFrom8021X();
    else if (page == FrameProfileEditClientCert)
        NextFromClientCert();
    else if (page == FrameProfileEditServerCert)
        NextFromServerCert();
    else if (page == FrameProfileEditEAPFast)
        NextFromEapFast();
    else if (page == FrameProfileEditWAPICert)
        NextFromWapiCert();
    else if (page == FrameProfileEditSSO)
        NextFromSso();
    else if (page == FrameProfileEditAdvanced)
        NextFromAdvanced();
    else if (page == FrameProfileEditWPS)
        NextFromWps();
    else if (page == FrameProfileEditWPSPin)
        NextFromWpsPin();
    else if (page == FrameProfileEditWPSProfile)
        NextFromWpsProfile();
    else if (page == FrameProfileEditExtregWPSProfile)
        GoToWpsConnect();
    else if (page == FrameProfileEditWPSConnect)
        SaveWpsCredentialsAsProfiles();
}

void TFormProfileEdit::NextFromWireless()
{
    // Saved first because the checks read the editor's fields and not the controls.
    FrameProfileEditWireless->SaveWireless();
    if (!CheckWirelessPage())
        return;
    // A new profile has no earlier name, so the original name follows the one just entered.
    if (m_bNewProfile)
        m_strOrigProfileName = m_strProfileName;
    FillAuthenticationList();
    if (Go(FrameProfileEditSecurity))
        BtnProfileBack->Enabled = true;
}

void TFormProfileEdit::NextFromSecurity()
{
    FrameProfileEditSecurity->SaveSecurity();
    // Open without encryption needs neither keys nor credentials, so the walk skips those pages.
    // What remains is handing over, the SSO page or the end.
    if (m_nAuthMode == AUTH_OPEN && m_nEncryption == ENC_NONE) {
        if (FromSiteSurvey())
            HandOver();
        else if (OpenPersistentWanted()) {
            if (Go(FrameProfileEditSSO))
                BtnProfileBack->Enabled = true;
        } else
            Finish();
        return;
    }
    // The authentication mode decides which secret is asked for next: EAP credentials, a WAPI
    // certificate or a key.
    TFrameBase *next = UsesEap(m_nAuthMode)           ? static_cast<TFrameBase *>(FrameProfileEdit8021X)
                       : m_nAuthMode == AUTH_WAPICERT ? static_cast<TFrameBase *>(FrameProfileEditWAPICert)
                                                      : static_cast<TFrameBase *>(FrameProfileEditKey);
    if (Go(next))
        BtnProfileBack->Enabled = true;
}

void TFormProfileEdit::NextFromKey()
{
    if (!FrameProfileEditKey->SaveKeys())
        return;
    // Tested first, since a registrar's profile goes on to the WPS connection however the editor
    // was opened. The key page serves both walks, and this flag is what tells them apart.
    if (m_bRegistrarProfile == 1)
        Go(FrameProfileEditWPSConnect);
    else if (FromSiteSurvey())
        HandOver();
    else if (KeyPersistentWanted()) {
        if (Go(FrameProfileEditSSO))
            BtnProfileBack->Enabled = true;
    } else
        Finish();
}

void TFormProfileEdit::NextFrom8021X()
{
    // The method and tunnel used below are read from the editor's fields, so the page must be
    // saved before anything is decided.
    FrameProfileEdit8021X->Save8021X();
    if (!CheckCredentialCharacters())
        return;
    if (UsesEap(m_nAuthMode) && m_nSecurityNetworkType == 1 && !Check8021XCredentials())
        return;
    const bool win7Starter = QNWLAPI.nWinType == kWin7Starter;
    switch (m_nEAPMethodSel) {
    case EAP_PEAP:
        // TLS inside PEAP proves the user by certificate, so the client certificate page comes
        // first; other inner methods need only the server's.
        Go(m_nPEAPTunnelSel == INNER_TLS ? static_cast<TFrameBase *>(FrameProfileEditClientCert)
                                         : FrameProfileEditServerCert);
        break;
    case EAP_TLS:
    case EAP_TTLS: Go(FrameProfileEditClientCert); break;
    case EAP_FAST:
        // The EAP-FAST page belongs to the walk only before Vista. From Vista on this handler
        // makes the decision that NextFromEapFast makes there, and BackFromSso relies on the same
        // split.
        if (!Vista())
            Go(FrameProfileEditEAPFast);
        else if (FromSiteSurvey())
            HandOver();
        else if (QNWLAPI.bPersistentConnect != 1)
            Go(FrameProfileEditSSO);
        else if (QNWLAPI.bPersistEAP_FAST == 1 && ((QNWLAPI.nWinOS <= 44 && !win7Starter) ||
                                                   (win7Starter && QNWLAPI.bSupportPersistentForWin7Starter == 1)))
            Go(FrameProfileEditSSO);
        else
            Finish();
        break;
    case EAP_MD5:
        // EAP-MD5 derives no encryption keys, so the user has to enter a static WEP key. The flag
        // is set before the key page is shown.
        m_bStaticWepKey = 1;
        Go(FrameProfileEditKey);
        break;
    case EAP_LEAP:
        // LEAP uses no certificates, so the walk goes from here straight to its last steps.
        if (FromSiteSurvey())
            HandOver();
        else if (QNWLAPI.bPersistentConnect != 1 || (PersistentAllowed() && QNWLAPI.bPersistLEAP == 1))
            Go(FrameProfileEditSSO);
        else
            Finish();
        break;
    default: break;
    }
}

void TFormProfileEdit::NextFromClientCert()
{
    FrameProfileEditClientCert->SaveClientCert();
    // On failure the page stays. For other authentication modes or network types the certificate
    // is not checked.
    if (UsesEap(m_nAuthMode) && m_nSecurityNetworkType == 1 && !CheckClientCertificate())
        return;
    Go(FrameProfileEditServerCert);
}

void TFormProfileEdit::NextFromServerCert()
{
    FrameProfileEditServerCert->SaveServerCert();
    const bool win7Starter = QNWLAPI.nWinType == kWin7Starter;
    if (FromSiteSurvey())
        HandOver();
    else if (QNWLAPI.bPersistentConnect == 1) {
        // With persistent connections on, the chosen method's own flag decides about the SSO page.
        // Without them the branch below goes by the Windows version, and EAP-FAST gets the SSO
        // page on any of them.
        if (Dot1xPersistentWanted())
            Go(FrameProfileEditSSO);
        else
            Finish();
    } else if ((Vista() && !win7Starter) || (win7Starter && QNWLAPI.bSupportPersistentForWin7Starter == 1) ||
               m_nEAPMethodSel == EAP_FAST)
        Go(FrameProfileEditSSO);
    else
        Finish();
}

void TFormProfileEdit::NextFromEapFast()
{
    // Saved before leaving because the profile takes its PAC entries from the page's table at this
    // moment.
    FrameProfileEditEAPFast->SaveEapFast();
    // Position 1 in the provisioning list is TLS. Either use of TLS needs a client certificate, so
    // that page is put in before the walk ends.
    if (m_nPEAPTunnelSel == INNER_TLS || m_nProvTunnelSel == 1)
        Go(FrameProfileEditClientCert);
    else if (FromSiteSurvey())
        HandOver();
    else if (QNWLAPI.bPersistentConnect == 1) {
        if (PersistentAllowed() && QNWLAPI.bPersistEAP_FAST == 1)
            Go(FrameProfileEditSSO);
        else
            Finish();
    } else
        Go(FrameProfileEditSSO);
}

void TFormProfileEdit::NextFromWapiCert()
{
    // With no certificate in the table there is nothing to choose, so the page is kept.
    if (m_WAPICertTable.Count == 0) {
        Refuse(STR_NO_USER_CERT);
        return;
    }
    // This walk does not pass through the SSO page, which is why BackFromAdvanced returns straight
    // to the WAPI page.
    if (FromSiteSurvey())
        HandOver();
    else if (QNWLAPI.bProfAdvPage)
        Go(FrameProfileEditAdvanced);
    else if (SaveProfileAndClose())
        Close();
}

void TFormProfileEdit::NextFromSso()
{
    if (FromSiteSurvey())
        HandOver();
    else if (QNWLAPI.bProfAdvPage)
        Go(FrameProfileEditAdvanced);
    else if (SaveProfileAndClose())
        Close();
}

void TFormProfileEdit::NextFromAdvanced()
{
    if (m_strChannel.empty()) {
        Refuse(STR_SYSCONFIG_NO_CHANN_4_ADHOC);
        return;
    }
    // Saving ends the walk without a change of page, so the page's leave step is called by hand to
    // take over its values first.
    FrameProfileEditAdvanced->OnLeavePage(0);
    if (SaveProfileAndClose())
        Close();
}

void TFormProfileEdit::NextFromWps()
{
    TFrameProfileEditWPSConnect &connect = *FrameProfileEditWPSConnect;
    // Both ways of connecting are offered afresh, and finishing is barred until then. This happens
    // before the branch because the PIN walk ends on the same connect page.
    connect.BtnPIN->Enabled = true;
    connect.BtnPBC->Enabled = true;
    connect.BtnFinish->Enabled = false;
    // The PIN page comes first in mode 1 and for an external registrar. The registrar flag is
    // cleared so that an earlier walk does not steer this one.
    if (m_nWPSMode == 1 || FrameProfileEditWPS->chBoxExternalRegistrar->Checked) {
        m_bRegistrarProfile = 0;
        if (Go(FrameProfileEditWPSPin))
            BtnProfileBack->Enabled = true;
        return;
    }
    if (Go(FrameProfileEditWPSConnect)) {
        FocusIfPossible(connect.BtnPBC);
        BtnProfileBack->Enabled = true;
        // The connect page is the end of the way forward, so Next is switched off; stepping back
        // from it switches Next on again.
        BtnProfileNext->Enabled = false;
    }
}

void TFormProfileEdit::NextFromWpsPin()
{
    if (!FrameProfileEditWPSPin->CheckEditPinCode()) {
        DebugLog(3, "[QnUI] CheckEditPinCode() return FALSE\n");
        return;
    }
    // Configuring a station is tested before the registrar's own profile and wins when both are
    // set. With neither there is no further page to fill in, and the connect page follows at once.
    TFrameBase *next = m_bConfigSTA               ? static_cast<TFrameBase *>(FrameProfileEditExtregWPSProfile)
                       : m_bRegistrarProfile == 1 ? static_cast<TFrameBase *>(FrameProfileEditWPSProfile)
                                                  : nullptr;
    if (!next) {
        GoToWpsConnect();
        return;
    }
    if (Go(next)) {
        BtnProfileBack->Enabled = true;
        BtnProfileNext->Enabled = true;
    }
}

void TFormProfileEdit::NextFromWpsProfile()
{
    FrameProfileEditWPSProfile->SaveWpsProfile();
    // There is no key to enter for an open network, so after the notice the key page is skipped.
    if (m_nAuthMode == AUTH_OPEN && m_nEncryption == ENC_NONE) {
        ShowMessageBox(UIStr(STR_WPS_REGISTRAR_OPENNONE), 0);
        GoToWpsConnect();
        return;
    }
    if (Go(FrameProfileEditKey))
        BtnProfileBack->Enabled = true;
}

void TFormProfileEdit::GoToWpsConnect()
{
    if (Go(FrameProfileEditWPSConnect)) {
        BtnProfileBack->Enabled = true;
        BtnProfileNext->Enabled = false;
    }
}

// ---------------------------------------------------------------------------
// Back

void TFormProfileEdit::BtnProfileBackClick(TObject *Sender)
{
    TFrameBase *page = m_pCurrentPage;
    // A walk from the site survey starts at the security page, so Back is switched off on
    // returning there. Otherwise the wireless page still lies before it.
    const bool survey = FromSiteSurvey();
    if (page == FrameProfileEditSecurity) {
        if (Go(FrameProfileEditWireless))
            BtnProfileBack->Enabled = false;
    } else if (page == FrameProfileEditKey) {
        // The key page has two predecessors, and the registrar flag tells which walk led here.
        if (m_bRegistrarProfile == 1) {
            if (Go(FrameProfileEditWPSProfile)) {
                BtnProfileBack->Enabled = false;
                BtnProfileNext->Enabled = true;
            }
        } else if (Go(FrameProfileEditSecurity))
            BtnProfileBack->Enabled = !survey;
    } else if (page == FrameProfileEdit8021X) {
        if (Go(FrameProfileEditSecurity))
            BtnProfileBack->Enabled = !survey;
    } else if (page == FrameProfileEditClientCert) {
        // Mirrors the way forward: only before Vista does EAP-FAST have a page of its own between
        // the 802.1X and client certificate pages.
        Go(!Vista() && m_nEAPMethodSel == EAP_FAST ? static_cast<TFrameBase *>(FrameProfileEditEAPFast)
                                                   : FrameProfileEdit8021X);
    } else if (page == FrameProfileEditServerCert) {
        // PEAP with an inner method other than TLS came here straight from the 802.1X page, so the
        // client certificate page is skipped going back too.
        Go(m_nEAPMethodSel == EAP_PEAP && m_nPEAPTunnelSel != INNER_TLS
               ? static_cast<TFrameBase *>(FrameProfileEdit8021X)
               : FrameProfileEditClientCert);
    } else if (page == FrameProfileEditEAPFast) {
        Go(FrameProfileEdit8021X);
    } else if (page == FrameProfileEditWAPICert) {
        Go(FrameProfileEditSecurity);
    } else if (page == FrameProfileEditSSO) {
        BackFromSso();
    } else if (page == FrameProfileEditAdvanced) {
        BackFromAdvanced();
    } else if (page == FrameProfileEditWPSConnect) {
        // Mode 2 reached the connect page directly from the WPS page. Mode 1 came through the PIN
        // page, or through the profile page when a station is configured.
        if (m_nWPSMode == 2) {
            if (Go(FrameProfileEditWPS)) {
                BtnProfileNext->Enabled = true;
                BtnProfileBack->Enabled = false;
            }
        } else if (m_nWPSMode == 1) {
            if (Go(m_bConfigSTA == 0 ? static_cast<TFrameBase *>(FrameProfileEditWPSPin)
                                     : FrameProfileEditExtregWPSProfile))
                BtnProfileNext->Enabled = true;
            m_bRegistrarProfile = 0;
        }
    } else if (page && (page == FrameProfileEditWPSPin)) {
        if (Go(FrameProfileEditWPS)) {
            BtnProfileNext->Enabled = true;
            BtnProfileBack->Enabled = false;
        }
    } else if (page && (page == FrameProfileEditWPSProfile || page == FrameProfileEditExtregWPSProfile)) {
        if (Go(FrameProfileEditWPSPin)) {
            // Cleared so that the choice on the PIN page is made anew and an old flag does not
            // send the next step to the registrar's profile.
            m_bRegistrarProfile = 0;
            BtnProfileNext->Enabled = true;
            BtnProfileBack->Enabled = true;
        }
    }
}

// No history of visited pages is kept, so the page before SSO is worked out again from the
// settings. A change to the way forward into SSO therefore has to be repeated here. The server
// certificate page is the default, as the EAP methods that use certificates come from it.
void TFormProfileEdit::BackFromSso()
{
    const int method = m_nEAPMethodSel;
    TFrameBase *to = FrameProfileEditServerCert;
    if (QNWLAPI.bPersistentConnect == 1) {
        // Plain key security can only be on the SSO page when persistent connections are on, so
        // the security and key pages are considered in this branch alone.
        if (m_nAuthMode == AUTH_OPEN && m_nEncryption == ENC_NONE)
            to = FrameProfileEditSecurity;
        else if (((m_nAuthMode == AUTH_OPEN || m_nAuthMode == AUTH_SHARED) && m_nEncryption == ENC_WEP) ||
                 m_nAuthMode == AUTH_WPAPSK || m_nAuthMode == AUTH_WPA2PSK || method == EAP_MD5)
            to = FrameProfileEditKey;
        else if (method == EAP_FAST)
            to = Vista() ? FrameProfileEdit8021X
                 : (m_nPEAPTunnelSel == INNER_TLS || m_nProvTunnelSel == 1)
                     ? static_cast<TFrameBase *>(FrameProfileEditServerCert)
                     : FrameProfileEditEAPFast;
        else if (method == EAP_LEAP)
            to = FrameProfileEdit8021X;
    } else if (Vista()) {
        // From Vista on both methods leave the 802.1X page without passing any certificate page.
        if (method == EAP_FAST || method == EAP_LEAP)
            to = FrameProfileEdit8021X;
    } else if (method == EAP_FAST) {
        to = FrameProfileEditEAPFast;
    } else if (method == EAP_LEAP) {
        to = FrameProfileEdit8021X;
    }
    Go(to);
}

// Works out the page before the advanced one, asking the same questions as the way forward: if SSO
// was wanted for this security it is the previous page, otherwise the last page that asked for a
// secret.
void TFormProfileEdit::BackFromAdvanced()
{
    TFrameBase *to = nullptr;
    if (m_nAuthMode == AUTH_OPEN && m_nEncryption == ENC_NONE) {
        to = OpenPersistentWanted() ? static_cast<TFrameBase *>(FrameProfileEditSSO) : FrameProfileEditSecurity;
    } else if (m_nAuthMode == AUTH_WAPICERT) {
        to = FrameProfileEditWAPICert;
    } else if (UsesEap(m_nAuthMode)) {
        if (Dot1xPersistentWanted())
            to = FrameProfileEditSSO;
        else if (m_nEAPMethodSel == EAP_PEAP || m_nEAPMethodSel == EAP_TLS || m_nEAPMethodSel == EAP_TTLS)
            to = FrameProfileEditServerCert;
        else if (m_nEAPMethodSel == EAP_LEAP)
            to = FrameProfileEdit8021X;
        else if (m_nEAPMethodSel == EAP_MD5)
            to = FrameProfileEditKey;
        else
            to = FrameProfileEditSSO;
    } else {
        to = KeyPersistentWanted() ? static_cast<TFrameBase *>(FrameProfileEditSSO) : FrameProfileEditKey;
    }
    Go(to);
}

// ---------------------------------------------------------------------------
// Checks

bool TFormProfileEdit::ProfileNameTaken(const std::string &name) const
{
    char buffer[128] = {};
    // The copy goes into a zeroed buffer and spares its last byte, so the library gets a
    // terminated text.
    std::memcpy(buffer, name.data(), std::min<size_t>(name.size(), sizeof buffer - 1));
    return QnCall(QNWLAPI.QNWL_CheckDuplicatedProfileName, static_cast<const char *>(buffer)) ==
           QNWL_ERROR_PROFILE_EXIST;
}

// Shows the first fault found, with the focus on its field, and returns false to keep the page.
// The checks on the text come first and the library is asked about duplicates only for a name that
// passed them.
bool TFormProfileEdit::CheckWirelessPage()
{
    const std::string &name = m_strProfileName;
    if (name.empty()) {
        Refuse(STR_INPUTPROFILENAME, FrameProfileEditWireless->editProfileName);
        return false;
    }
    if (const std::string why = ProfileNameFault(name); !why.empty()) {
        Refuse(why, FrameProfileEditWireless->editProfileName);
        return false;
    }
    // The cast matters: where char is signed, the bytes of a non-English letter are negative and
    // would pass for blanks.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; })) {
        Refuse(STR_PURESPACE_PROFILENAME, FrameProfileEditWireless->editProfileName);
        return false;
    }
    // Characters, not bytes: a name is UTF-8.
    const auto characters =
        std::count_if(name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    // Bytes of the form 10xxxxxx continue a character and were not counted, so a two-byte letter
    // such as C3 A9 counts once. 32 characters are accepted, 33 refused.
    if (characters > 32) {
        Refuse(STR_PROFILENAMELENGTH, FrameProfileEditWireless->editProfileName);
        return false;
    }
    if (ProfileNameNumberTooLarge(name, UIStr(STR_PROF))) {
        Refuse(STR_PROFILENAME_INVALIDINT, FrameProfileEditWireless->editProfileName);
        return false;
    }
    // An edited profile that keeps its name is in the store already, so the search for duplicates
    // applies only to new and renamed ones.
    const bool renamed = m_bEditProfile && name != m_strOrigProfileName;
    if (Vista()) {
        if (m_strSSID.empty()) {
            Refuse(STR_ADHOCINPUTSSID, FrameProfileEditWireless->cboxSSID);
            // From Vista on an SSID is required in every case; before it, only for network type 0
            // or when the editor was opened from the survey.
            return false;
        }
    } else if ((m_nNetworkType == 0 || m_bFromSiteSurvey == 1) && m_strSSID.empty()) {
        Refuse(STR_ADHOCINPUTSSID, FrameProfileEditWireless->cboxSSID);
        return false;
    }
    if ((m_bNewProfile || renamed) && ProfileNameTaken(name)) {
        Refuse(STR_DUPLIPROF, FrameProfileEditWireless->editProfileName);
        return false;
    }
    if (!Vista() && m_bNewProfile && m_strProfileID.empty()) {
        Refuse(STR_PROF_IDREQUIRED);
        return false;
    }
    return true;
}

// Looks at the digits right after the prefix and stops at the first other character. With the
// prefix "PROF", "prof4294967294" passes and "prof4294967295" is too large. Only the name is
// raised to capitals, so the prefix has to be given in capitals to match.
bool profedit::ProfileNameNumberTooLarge(const std::string &name, const std::string &prefix)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (prefix.empty() || upper.compare(0, prefix.size(), prefix) != 0)
        return false;
    unsigned long long value = 0;
    for (size_t i = prefix.size(); i < upper.size() && upper[i] >= '0' && upper[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(upper[i] - '0');
        // Returning here also keeps the sum from overflowing: a value below this limit times ten
        // still fits 64 bits, however many digits follow.
        if (value >= 4294967295ull)
            return true;
    }
    return false;
}

bool TFormProfileEdit::CheckCredentialCharacters()
{
    const TFrameProfileEdit8021X &page = *FrameProfileEdit8021X;
    return CredentialsTaken(page.editAuthenID, page.editAuthenPassword);
}

// Refuses when an identity or password the method needs is missing. Before Vista it tests each
// method directly; from Vista on it first works out what is needed and keeps that in the editor,
// where CheckClientCertificate reads the certificate part.
bool TFormProfileEdit::Check8021XCredentials()
{
    const TFrameProfileEdit8021X &page = *FrameProfileEdit8021X;
    const bool userIdentity = page.cBoxAuthenID->ItemIndex == 0;
    const bool noIdentity = page.editAuthenID->GetText().empty();
    const bool noPassword = page.editAuthenPassword->GetText().empty();
    const int method = m_nEAPMethodSel, mode = m_nPasswordModeSel;
    if (!Vista()) {
        // A soft token is excused from the identity here and in the later branch as well.
        if (userIdentity && noIdentity && mode != PWD_SOFT_TOKEN) {
            Refuse(STR_IDREQUIRED, page.editAuthenID);
            return false;
        }
        // With TLS inside, the certificate replaces the password, so none is asked for. The same
        // holds for password modes other than the static one.
        if ((method == EAP_PEAP || method == EAP_FAST) && noPassword && m_nPEAPTunnelSel != INNER_TLS &&
            m_WpaInfo.nIDModeIndex == ID_USER && mode == PWD_STATIC) {
            Refuse(STR_PWDREQUIRED, page.editAuthenPassword);
            return false;
        }
        if ((method == EAP_TTLS || method == EAP_LEAP) && userIdentity && noPassword) {
            Refuse(STR_PWDREQUIRED, page.editAuthenPassword);
            return false;
        }
        if (method == EAP_MD5 && noPassword) {
            Refuse(STR_CHECKRULE4, page.editAuthenPassword);
            return false;
        }
        return true;
    }
    // Cleared on each check, so needs of a method chosen earlier do not remain. Methods not named
    // below, such as TTLS, demand nothing here.
    m_bNeedIdentity = m_bNeedPassword = m_bNeedCertificate = 0;
    const bool certificateMethod = method == EAP_TLS || (method == EAP_PEAP && m_nPEAPTunnelSel == INNER_TLS);
    if (method == EAP_PEAP && m_nPEAPTunnelSel == INNER_MSCHAPV2) {
        m_bNeedIdentity = m_bNeedPassword = 1;
    } else if (certificateMethod) {
        m_bNeedIdentity = userIdentity && noIdentity && mode != PWD_SOFT_TOKEN;
        m_bNeedCertificate = 1;
    } else if ((method == EAP_PEAP && m_nPEAPTunnelSel == INNER_GTC) || method == EAP_LEAP) {
        // GTC and LEAP need both values only with a static password; in other modes neither is
        // demanded.
        m_bNeedIdentity = m_bNeedPassword = mode == PWD_STATIC;
    }
    if (m_bNeedIdentity && noIdentity && mode != PWD_SOFT_TOKEN) {
        Refuse(STR_IDREQUIRED, page.editAuthenID);
        return false;
    }
    if (m_bNeedPassword && noPassword) {
        Refuse(STR_PWDREQUIRED, page.editAuthenPassword);
        return false;
    }
    return true;
}

bool TFormProfileEdit::CheckClientCertificate()
{
    const TFrameProfileEditClientCert &page = *FrameProfileEditClientCert;
    // A length of 0 means that no certificate has been picked.
    const bool chosen = page.m_SelectedCert.BlobLength != 0;
    if (!Vista()) {
        if (page.chBoxUseClientCert->Checked && !chosen) {
            Refuse(STR_CHECKRULE5, page.cBoxClientCert);
            return false;
        }
        return true;
    }
    if (!page.rBtnUseClientCert->Checked)
        return true;
    // The need was set by Check8021XCredentials, so that check must have run for the current
    // method before this one.
    if (m_bNeedCertificate && !chosen) {
        Refuse(STR_CHECKRULE5, page.cBoxClientCert);
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    // The expiry date is compared by calendar day, so today is taken in local time.
    localtime_r(&now, &today);
    if (CertificateExpired(CertText(page.m_SelectedCert.ExpirationDate), today)) {
        Refuse(STR_ERROR_CERT_INVALID_EXPDATE, page.cBoxClientCert);
        return false;
    }
    return true;
}
