/*
 * Keeps a profile's single sign-on choices in check boxes and radio buttons and converts them to
 * and from one byte of flags. LoadSsoBits sets the controls from a stored byte and SsoBits builds
 * the byte from them, so the controls themselves are the state, even when hidden or disabled. Two
 * settings, the Windows generation and the persistent-only mode, decide which panel shows and what
 * the flags mean. Page entry and clicks on the two enabling boxes lead either to UpdateSsoControls
 * or, in persistent-only mode, to ShowPersistentOnly, which also reads the editor's authentication
 * settings.
 */
#include "station/ProfileEditSSOPage.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "ui/ResourceForm.h"

using namespace profedit;

namespace {

// Asked again at each use, so layout and flags follow the current setting; the captions picked in
// the constructor are set once.
bool PersistentOnly()
{
    return QNWLAPI.bPersistentConnect == 1;
}

bool Vista()
{
    return QNWLAPI.nWinOS >= QNWL_WINOS_VISTA;
}

} // namespace

TFrameProfileEditSSO::TFrameProfileEditSSO(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditSSO";

    chBoxEnableSSO = NewCheckBox(this, this, "chBoxEnableSSO", 16, 6, 360, STR_ENABLE_SSO);
    chBoxEnableSSO->OnClick = Method(this, &TFrameProfileEditSSO::chBoxEnableSSOClick);

    // The height of 24 covers just the first box, and 90 also the radio rows at 24, 45 and 66.
    panelSSOforXP = NewPagePanel(this, this, "panelSSOforXP", 0, 28, 400, PersistentOnly() ? 24 : 90);
    chBoxEnablePersistentConnection =
        NewCheckBox(this, panelSSOforXP, "chBoxEnablePersistentConnection", 16, 2, 360,
                    PersistentOnly() ? STR_PROF_SSO_ENABLE_PRE_LOGON : STR_SSO_ENABLE_PERSISTENT_CONNECTION);
    chBoxEnablePersistentConnection->OnClick =
        Method(this, &TFrameProfileEditSSO::chBoxEnablePersistentConnectionClick);
    rBtnUseIDPWDinWinlogon =
        NewRadioButton(this, panelSSOforXP, "rBtnUseIDPWDinWinlogon", 32, 24, 352, STR_SSO_USE_ID_PASSWORD_IN_WINLOGON);
    rBtnUseIDPWDinProfile =
        NewRadioButton(this, panelSSOforXP, "rBtnUseIDPWDinProfile", 32, 45, 352, STR_SSO_USE_ID_PASSWORD_IN_PROFILE);
    rBtnPromptIDPWD =
        NewRadioButton(this, panelSSOforXP, "rBtnPromptIDPWD", 32, 66, 352, STR_SSO_PROMPT_ID_PASSWORD_DIALOG);

    // Occupies the same place as the XP panel, so the two must not be visible together.
    panelSSOforVista = NewPagePanel(this, this, "panelSSOforVista", 0, 28, 400, 90);
    chBoxAllowMachineAuth =
        NewCheckBox(this, panelSSOforVista, "chBoxAllowMachineAuth", 16, 2, 360, STR_PROF_SSO_ALLOW_MACHINE);
    lblAuthenticationType = NewTransparentLabel(this, panelSSOforVista, "lblAuthenticationType", 16, 25, 360, 15,
                                                UIStr(STR_PROF_SSO_LOGON_TYPE));
    rBtnPreLogon = NewRadioButton(this, panelSSOforVista, "rBtnPreLogon", 32, 45, 352, STR_PROF_SSO_PRE_LOGON);
    rBtnPostLogon = NewRadioButton(this, panelSSOforVista, "rBtnPostLogon", 32, 66, 352, STR_PROF_SSO_POST_LOGON);

    // Below the persistent-connection box, which is all the panel shows then.
    lblRecommendMsg = NewTransparentLabel(this, this, "lblRecommendMsg", 16, 56, 368, 30,
                                          PersistentOnly() ? UIStr(STR_SSO_RECOMMEND_MSG) : std::string());
    lblRecommendMsg->WordWrap = true;
    lblRecommendMsg->Visible = PersistentOnly();
    panelWarnMsg = NewPagePanel(this, this, "panelWarnMsg", 16, 92, 368, 44);
    lblWarnMsg = NewTransparentLabel(this, panelWarnMsg, "lblWarnMsg", 0, 0, 368, 44);
    lblWarnMsg->WordWrap = true;

    // Starting choices until a profile is loaded. Which controls are enabled is settled later, on
    // page entry or by a click.
    rBtnUseIDPWDinProfile->Checked = true;
    rBtnPreLogon->Checked = true;
    const bool xp = !Vista() || PersistentOnly();
    panelSSOforXP->Visible = xp;
    panelSSOforVista->Visible = !xp;
    ShowPanelRows();
}

void TFrameProfileEditSSO::ShowPanelRows()
{
    // The persistent-connection page shows the panel's first box only: the
    // rows below it are hidden, not left for the panel's edge to cut.
    panelSSOforXP->Height = PersistentOnly() ? 24 : 90;
    for (TControl *c :
         std::initializer_list<TControl *>{rBtnUseIDPWDinWinlogon, rBtnUseIDPWDinProfile, rBtnPromptIDPWD})
        c->Visible = !PersistentOnly();
}

void TFrameProfileEditSSO::OnEnterPage(int)
{
    // Worked out on each entry because other pages can change the authentication mode or the
    // client certificate, on which the persistent-only state depends.
    const bool xp = !Vista() || PersistentOnly();
    panelSSOforXP->Visible = xp;
    panelSSOforVista->Visible = !xp;
    ShowPanelRows();
    if (PersistentOnly())
        ShowPersistentOnly();
    else
        UpdateSsoControls();
}

bool TFrameProfileEditSSO::OnLeavePage(int)
{
    return true;
}

void TFrameProfileEditSSO::chBoxEnableSSOClick(TObject *Sender)
{
    if (PersistentOnly())
        ShowPersistentOnly();
    else
        UpdateSsoControls();
}

void TFrameProfileEditSSO::chBoxEnablePersistentConnectionClick(TObject *Sender)
{
    chBoxEnableSSOClick(Sender);
}

void TFrameProfileEditSSO::UpdateSsoControls()
{
    // Clears what ShowPersistentOnly may have left, as this mode shows no warning.
    lblWarnMsg->Caption = "";
    panelWarnMsg->Visible = false;
    const bool on = chBoxEnableSSO->Checked;
    if (Vista()) {
        for (TControl *c : std::initializer_list<TControl *>{chBoxAllowMachineAuth, lblAuthenticationType, rBtnPreLogon,
                                                             rBtnPostLogon})
            c->Enabled = on;
        return;
    }
    // Disabling a control does not uncheck it, so the earlier choice returns when single sign-on
    // is enabled again, and SsoBits still reads it meanwhile.
    chBoxEnablePersistentConnection->Enabled = on;
    if (!on) {
        for (TControl *c :
             std::initializer_list<TControl *>{rBtnUseIDPWDinWinlogon, rBtnUseIDPWDinProfile, rBtnPromptIDPWD})
            c->Enabled = false;
    } else if (chBoxEnablePersistentConnection->Checked) {
        // A persistent connection needs the profile's own credentials.
        rBtnUseIDPWDinWinlogon->Enabled = false;
        rBtnPromptIDPWD->Enabled = false;
        rBtnUseIDPWDinProfile->Enabled = true;
        rBtnUseIDPWDinProfile->Checked = true;
    } else {
        for (TControl *c :
             std::initializer_list<TControl *>{rBtnUseIDPWDinWinlogon, rBtnUseIDPWDinProfile, rBtnPromptIDPWD})
            c->Enabled = true;
    }
}

void TFrameProfileEditSSO::ShowPersistentOnly()
{
    // Checking the boxes below runs their handlers, which come back here.
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    const TFormProfileEdit &ed = *m_pEditor;
    // The box is hidden but still used: its checked state follows the persistent-connection box
    // below, and SsoBits takes the result from it.
    chBoxEnableSSO->Visible = false;
    for (TControl *c :
         std::initializer_list<TControl *>{rBtnUseIDPWDinWinlogon, rBtnUseIDPWDinProfile, rBtnPromptIDPWD})
        c->Visible = false;
    chBoxEnablePersistentConnection->Enabled = true;
    lblWarnMsg->Caption = "";
    panelWarnMsg->Visible = true;
    // Open authentication counts as key-based only with WEP; an open network without encryption
    // does not.
    const bool keyBased = (ed.m_nAuthMode == AUTH_OPEN && ed.m_nEncryption == ENC_WEP) ||
                          ed.m_nAuthMode == AUTH_SHARED || ed.m_nAuthMode == AUTH_WPAPSK ||
                          ed.m_nAuthMode == AUTH_WPA2PSK;
    if (Vista() && keyBased) {
        // Such a profile always connects persistently.
        chBoxEnablePersistentConnection->Enabled = false;
        chBoxEnablePersistentConnection->Checked = true;
        chBoxEnableSSO->Checked = true;
        chBoxAllowMachineAuth->Checked = true;
    } else if (!Vista() && ed.m_WpaInfo.bClientCert == 1 &&
               !QnCall(QNWLAPI.QNWL_IsExportablePrivateKey, &ed.m_WpaInfo.UserCert)) {
        // The persistent box is disabled but keeps its check mark. The saved flags are still 0,
        // because in this mode SsoBits looks at the hidden single sign-on box.
        chBoxEnablePersistentConnection->Enabled = false;
        chBoxEnableSSO->Checked = false;
        chBoxAllowMachineAuth->Checked = false;
        lblWarnMsg->Caption = UIStr(STR_SSO_NON_EXPORTABLE_PRIVATE_KEY);
    } else if (chBoxEnablePersistentConnection->Checked) {
        rBtnUseIDPWDinProfile->Checked = true;
        chBoxEnableSSO->Checked = true;
        chBoxAllowMachineAuth->Checked = true;
    } else {
        chBoxEnableSSO->Checked = false;
        chBoxAllowMachineAuth->Checked = false;
    }
    // Each path past the guard has to reach this reset; a return in between would make the page
    // ignore later clicks.
    m_bUpdating = false;
}

void TFrameProfileEditSSO::ClearPersistentChoices()
{
    chBoxEnableSSO->Checked = false;
    chBoxAllowMachineAuth->Checked = false;
    // Cleared last on purpose of order: in persistent-only mode, the handler run by the first
    // assignment checks the other boxes again while this one is still checked. Clearing it runs
    // the handler once more, which then unchecks them, except for a key-based profile on Vista,
    // where it checks them all again.
    chBoxEnablePersistentConnection->Checked = false;
}

// Unlike ClearPersistentChoices, this also resets the radio buttons. The credential source becomes
// Winlogon, not the profile source the constructor starts with.
void TFrameProfileEditSSO::ResetChoices()
{
    chBoxEnableSSO->Checked = false;
    chBoxAllowMachineAuth->Checked = false;
    rBtnPreLogon->Checked = true;
    chBoxEnablePersistentConnection->Checked = false;
    rBtnUseIDPWDinWinlogon->Checked = true;
}

unsigned char TFrameProfileEditSSO::SsoBits() const
{
    const bool sso = chBoxEnableSSO->Checked;
    DWORD bits = sso ? PROF_SSO_USE_SSO : 0;
    // Here the single sign-on box decides everything. When checked, Vista adds the machine flag,
    // and older systems add the persistent flag with credential source 1, the profile's own;
    // unchecked gives 0.
    if (PersistentOnly()) {
        if (Vista())
            bits |= sso ? PROF_SSO_ALLOW_MACHINE : 0;
        else if (sso)
            bits = QnSetBits(bits | PROF_SSO_PERSISTENT, PROF_SSO_CredentialSource, 1);
    } else if (Vista()) {
        bits |= chBoxAllowMachineAuth->Checked ? PROF_SSO_ALLOW_MACHINE : 0;
        // Pre-logon has no flag of its own: it is the absence of PROF_SSO_LOGON.
        bits |= rBtnPostLogon->Checked ? PROF_SSO_LOGON : 0;
    } else {
        bits |= chBoxEnablePersistentConnection->Checked ? PROF_SSO_PERSISTENT : 0;
        // Prompt is 2, profile 1, and Winlogon or no selection 0; LoadSsoBits must use the same
        // numbers.
        const DWORD source = rBtnPromptIDPWD->Checked ? 2 : rBtnUseIDPWDinProfile->Checked ? 1 : 0;
        bits = QnSetBits(bits, PROF_SSO_CredentialSource, source);
    }
    // The result is one byte, so the flags and the credential source must lie within the low eight
    // bits.
    return static_cast<unsigned char>(bits);
}

void TFrameProfileEditSSO::LoadSsoBits(unsigned char bits)
{
    const bool sso = (bits & PROF_SSO_USE_SSO) != 0;
    chBoxEnableSSO->Checked = sso;
    if (PersistentOnly()) {
        if (sso && Vista())
            chBoxAllowMachineAuth->Checked = true;
        else if (!sso)
            chBoxAllowMachineAuth->Checked = false;
        // The persistent box follows the single sign-on flag, not PROF_SSO_PERSISTENT, which
        // SsoBits does not set on Vista.
        chBoxEnablePersistentConnection->Checked = sso;
        if (!Vista())
            rBtnUseIDPWDinProfile->Checked = true;
        return;
    }
    if (Vista()) {
        chBoxAllowMachineAuth->Checked = (bits & PROF_SSO_ALLOW_MACHINE) != 0;
        if (bits & PROF_SSO_LOGON)
            rBtnPostLogon->Checked = true;
        else
            rBtnPreLogon->Checked = true;
        return;
    }
    chBoxEnablePersistentConnection->Checked = (bits & PROF_SSO_PERSISTENT) != 0;
    // Comes after the persistent box, whose handler may check the profile button itself, so the
    // stored source stands until UpdateSsoControls next runs. A value other than 1 or 2 shows as
    // Winlogon and is saved as 0.
    switch (QnGetBits(bits, PROF_SSO_CredentialSource)) {
    case 1: rBtnUseIDPWDinProfile->Checked = true; break;
    case 2: rBtnPromptIDPWD->Checked = true; break;
    default: rBtnUseIDPWDinWinlogon->Checked = true; break;
    }
}
