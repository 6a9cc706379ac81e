/*
 * Runs the editor page where the EAP method, its tunnel, the identity source and the password are
 * chosen. The choices live in the editor, m_pEditor, and the controls are rebuilt from them:
 * cBoxEAPMethodChange and cBoxTunnelAuthenChange store what is selected and call MethodLayout,
 * which resets the page through CommonState and then sets up what the method uses. Layouts also
 * set boxes on the client and server certificate pages, so those pages must exist before these
 * handlers run. OnEnterPage and Fill8021XPage load the page, and Save8021X copies it into
 * m_WpaInfo.
 */
#include "station/ProfileEdit8021XPage.h"

#include "core/QnwlLib.h"
#include "platform/win32/Environment.h"
#include "station/ProfileEditClientCertPage.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditSSOPage.h"
#include "station/ProfileEditServerCertPage.h"
#include "ui/ResourceForm.h"

using namespace profedit;

namespace {

// From Vista on, the methods, password modes and certificate controls differ, so the lists and
// layouts branch on this.
bool Vista()
{
    return QNWLAPI.nWinOS >= QNWL_WINOS_VISTA;
}

// "host/<computer>.<DNS domain>", the machine's identity on older systems.
std::string MachineIdentity()
{
    char computer[256] = {};
    DWORD size = sizeof computer;
    GetComputerNameA(computer, &size);
    char domain[256] = {};
    ExpandEnvironmentStringsA("%USERDNSDOMAIN%", domain, sizeof domain);
    // Computer LAB1 in the domain CORP.LOCAL gives "host/LAB1.CORP.LOCAL".
    return std::string("host/") + computer + "." + domain;
}

} // namespace

TFrameProfileEdit8021X::TFrameProfileEdit8021X(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEdit8021X";

    // The rows end above the editor's buttons, at the page's 140 pixels.
    lblEAPMethodTxt = NewCaption(this, this, "lblEAPMethodTxt", 8, 4, 126, STR_EAP_METHOD);
    cBoxEAPMethod = NewDropDownList(this, this, "cBoxEAPMethod", 140, 4, 170);
    cBoxEAPMethod->OnChange = Method(this, &TFrameProfileEdit8021X::cBoxEAPMethodChange);
    lblTunnelAuthenTxt = NewCaption(this, this, "lblTunnelAuthenTxt", 8, 4 + 24, 126, STR_TUNNEL_AUTHEN);
    cBoxTunnelAuthen = NewDropDownList(this, this, "cBoxTunnelAuthen", 140, 4 + 24, 170);
    cBoxTunnelAuthen->OnChange = Method(this, &TFrameProfileEdit8021X::cBoxTunnelAuthenChange);
    chBoxSessionResumption =
        NewCheckBox(this, this, "chBoxSessionResumption", 140, 4 + 48, 200, STR_SESSION_RESUMPTION);
    chBoxSessionResumption->Checked = true;
    chBoxSessionResumption->OnClick = Method(this, &TFrameProfileEdit8021X::chBoxSessionResumptionClick);

    lblAuthenIDTxt = NewCaption(this, this, "lblAuthenIDTxt", 8, 4 + 68, 126, STR_TUNNEL_AUTHEN_ID);
    cBoxAuthenID = NewDropDownList(this, this, "cBoxAuthenID", 140, 4 + 68, 120);
    cBoxAuthenID->OnChange = Method(this, &TFrameProfileEdit8021X::cBoxAuthenIDChange);
    editAuthenID = NewPageEdit(this, this, "editAuthenID", 264, 4 + 68, 128);
    editAuthenID->MaxLength = 100;
    // The record keeps each in 127 bytes and a terminator.
    editAuthenID->MaxBytes = sizeof(WLANPROFILE::chID) - 1;

    lblAuthenPasswordTxt = NewCaption(this, this, "lblAuthenPasswordTxt", 8, 4 + 92, 126, STR_TUNNEL_AUTHEN_PASSWORD);
    editAuthenPassword = NewPageEdit(this, this, "editAuthenPassword", 264, 4 + 92, 128);
    editAuthenPassword->MaxLength = 100;
    editAuthenPassword->MaxBytes = sizeof(WLANPROFILE::chPassword) - 1;
    editAuthenPassword->PasswordChar = '*';
    cBoxPasswordMode = NewDropDownList(this, this, "cBoxPasswordMode", 140, 4 + 92, 120);
    // Shown only by ShowPasswordModes and the LEAP layout; cBoxAuthenIDChange reads Visible to
    // tell whether a password mode applies.
    cBoxPasswordMode->Visible = false;
    cBoxPasswordMode->OnChange = Method(this, &TFrameProfileEdit8021X::cBoxPasswordModeChange);

    chBoxShowPassword = NewCheckBox(this, this, "chBoxShowPassword", 140, 4 + 116, 150, STR_SHOWPASSWORD);
    chBoxShowPassword->OnClick = Method(this, &TFrameProfileEdit8021X::chBoxShowPasswordClick);
    // Never shown: the stored value is carried through.
    chBoxCacheUserInfo = NewCheckBox(this, this, "chBoxCacheUserInfo", 8, 4 + 144, 280, STR_CACHE_USER_INFO);
    chBoxCacheUserInfo->Checked = true;
    chBoxCacheUserInfo->Visible = false;
    chBoxCacheUserInfo->OnClick = Method(this, &TFrameProfileEdit8021X::chBoxCacheUserInfoClick);
    lblDomainNameTxt = NewTransparentLabel(this, this, "lblDomainNameTxt", 8, 4 + 147, 126, 15);
    lblDomainNameTxt->Visible = false;
    editDomainName = NewPageEdit(this, this, "editDomainName", 140, 4 + 144, 120);
    editDomainName->Visible = false;
    editDomainName->MaxBytes = sizeof(WLANPROFILE::chDomainName) - 1;

    for (TLabel *l : {lblEAPMethodTxt, lblTunnelAuthenTxt, lblAuthenIDTxt, lblAuthenPasswordTxt})
        l->Alignment = taRightJustify;
}

void TFrameProfileEdit8021X::OnEnterPage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    const bool vista = Vista();
    // The system and the encryption decide the methods: EAP_MD5 is offered only before Vista and
    // with WEP, EAP_TTLS only before Vista, and EAP_FAST only before Windows 8.
    cBoxEAPMethod->Clear();
    if (!vista && ed.m_nEncryption == ENC_WEP)
        AddCodes(cBoxEAPMethod, kEapMethods, {EAP_PEAP, EAP_TLS, EAP_TTLS, EAP_FAST, EAP_MD5, EAP_LEAP});
    else if (!vista)
        AddCodes(cBoxEAPMethod, kEapMethods, {EAP_PEAP, EAP_TLS, EAP_TTLS, EAP_FAST, EAP_LEAP});
    else if (QNWLAPI.nWinOS < QNWL_WINOS_WIN8)
        AddCodes(cBoxEAPMethod, kEapMethods, {EAP_PEAP, EAP_TLS, EAP_FAST, EAP_LEAP});
    else
        AddCodes(cBoxEAPMethod, kEapMethods, {EAP_PEAP, EAP_TLS, EAP_LEAP});
    // A stored method that the list lacks, such as EAP_TTLS from Vista on, cannot stay selected;
    // the handler called at the end stores what the box then shows.
    SelectCodeOrFirst(cBoxEAPMethod, ed.m_nEAPMethodSel);

    cBoxAuthenID->Clear();
    AddCodes(cBoxAuthenID, kIdentitySources);
    SelectCodeOrFirst(cBoxAuthenID, ed.m_WpaInfo.nIDModeIndex);

    cBoxPasswordMode->Clear();
    if (!vista)
        AddCodes(cBoxPasswordMode, kPasswordModes, {PWD_STATIC, PWD_SOFT_TOKEN});
    else if (ed.m_nEAPMethodSel == EAP_LEAP)
        AddCodes(cBoxPasswordMode, kPasswordModes, {PWD_STATIC, PWD_WINDOWS, PWD_PROMPT});
    else
        AddCodes(cBoxPasswordMode, kPasswordModes, {PWD_STATIC, PWD_SOFT_TOKEN, PWD_WINDOWS, PWD_PROMPT});
    SelectCodeOrFirst(cBoxPasswordMode, ed.m_nPasswordModeSel);

    chBoxShowPassword->Visible = QNWLAPI.bShowPassword != 0;
    chBoxSessionResumption->Checked = ed.m_nSessionResumptionSel == 1;
    editAuthenPassword->PasswordChar = chBoxShowPassword->Checked ? 0 : '*';
    // Runs last, when the lists are filled: it stores the selected method, lays the page out, and
    // does the same for the tunnel.
    cBoxEAPMethodChange(cBoxEAPMethod);
}

// Leaving is never refused. With persistent connection on, a method whose own persistence flag is
// off has the SSO page's persistent choices cleared.
bool TFrameProfileEdit8021X::OnLeavePage(int)
{
    if (QNWLAPI.bPersistentConnect != 1)
        return true;
    // Indexed by m_nEAPMethodSel, so the order must follow the method codes; a code outside the
    // table clears nothing.
    const BOOL flags[] = {QNWLAPI.bPersistPEAP,     QNWLAPI.bPersistTLS_SmartCard, QNWLAPI.bPersistTTLS,
                          QNWLAPI.bPersistEAP_FAST, QNWLAPI.bPersistMD5,           QNWLAPI.bPersistLEAP};
    const int method = m_pEditor->m_nEAPMethodSel;
    if (method >= 0 && method < static_cast<int>(std::size(flags)) && !flags[method])
        m_pEditor->FrameProfileEditSSO->ClearPersistentChoices();
    return true;
}

void TFrameProfileEdit8021X::cBoxEAPMethodChange(TObject *Sender)
{
    cBoxTunnelAuthen->Clear();
    m_pEditor->m_nEAPMethodSel = SelectedCode(cBoxEAPMethod, EAP_PEAP);
    // The layout must come before the tunnel handler: it fills the tunnel list and selects the
    // stored tunnel, which the handler then reads back. The other way round, the handler would
    // read the list just emptied and the stored tunnel would be lost.
    MethodLayout(m_pEditor->m_nEAPMethodSel);
    cBoxTunnelAuthenChange(cBoxTunnelAuthen);
}

// Stores the tunnel and lays the page out again for it. PEAP and FAST share m_nPEAPTunnelSel while
// TTLS has its own field, so going from PEAP to TTLS and back keeps both choices.
void TFrameProfileEdit8021X::cBoxTunnelAuthenChange(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    const int method = ed.m_nEAPMethodSel = SelectedCode(cBoxEAPMethod, EAP_PEAP);
    if (method == EAP_PEAP || method == EAP_FAST)
        ed.m_nPEAPTunnelSel = SelectedCode(cBoxTunnelAuthen, INNER_MSCHAPV2);
    else if (method == EAP_TTLS)
        ed.m_nTTLSTunnelSel = SelectedCode(cBoxTunnelAuthen, TTLS_CHAP);
    // The client certificate flag survives only for TLS, TTLS or an inner TLS tunnel. PEAP with
    // INNER_GTC sets it to 0, and a change to TTLS after that starts with the certificate
    // unticked, since its layout reads this flag.
    const bool certificate = method == EAP_TLS || method == EAP_TTLS ||
                             ((method == EAP_PEAP || method == EAP_FAST) && ed.m_nPEAPTunnelSel == INNER_TLS);
    if (!certificate)
        ed.m_WpaInfo.bClientCert = 0;
    // The selection had to be stored first, because the layout clears the tunnel list and selects
    // again from the editor.
    if (method == EAP_PEAP || method == EAP_TTLS || method == EAP_FAST)
        MethodLayout(method);
}

// Opens the fields that the mode needs: both for PWD_STATIC, the identity alone for
// PWD_SOFT_TOKEN, neither for the others. A field that closes is emptied, so text typed under
// another mode is not saved.
void TFrameProfileEdit8021X::cBoxPasswordModeChange(TObject *Sender)
{
    const int mode = m_pEditor->m_nPasswordModeSel = SelectedCode(cBoxPasswordMode, PWD_STATIC);
    // An identity source other than the user overrides the mode: both fields close, but only the
    // identity is emptied.
    if (SelectedCode(cBoxAuthenID, ID_USER) != ID_USER) {
        SetIdentityEnabled(false, true);
        SetPasswordEnabled(false, false);
        return;
    }
    switch (mode) {
    case PWD_SOFT_TOKEN:
        SetIdentityEnabled(true, false);
        SetPasswordEnabled(false, true);
        break;
    case PWD_STATIC:
        SetIdentityEnabled(true, false);
        SetPasswordEnabled(true, false);
        break;
    default:
        SetIdentityEnabled(false, true);
        SetPasswordEnabled(false, true);
        break;
    }
}

// Stores the identity source and sets the fields for it. With ID_USER the fields follow the
// password mode while its list is visible, and the method otherwise.
void TFrameProfileEdit8021X::cBoxAuthenIDChange(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    const int source = ed.m_WpaInfo.nIDModeIndex = SelectedCode(cBoxAuthenID, ID_USER);
    const int method = ed.m_nEAPMethodSel;
    if (source != ID_USER) {
        SetIdentityEnabled(false, false);
        // Before Vista the machine's identity is shown and a password can still be typed; from
        // Vista on both fields are blank and closed.
        if (!Vista()) {
            editAuthenID->Text = MachineIdentity();
            SetPasswordEnabled(true, false);
        } else {
            editAuthenID->Text = "";
            SetPasswordEnabled(false, false);
        }
        editAuthenPassword->Text = "";
        if (cBoxPasswordMode->Visible) {
            cBoxPasswordMode->Enabled = false;
            // Only the box goes back to its first mode. m_nPasswordModeSel is not assigned here,
            // so a return to ID_USER can select the earlier mode again.
            cBoxPasswordMode->ItemIndex = cBoxPasswordMode->Items->Count > 0 ? 0 : -1;
        }
        return;
    }
    if (cBoxPasswordMode->Visible) {
        cBoxPasswordMode->Enabled = true;
        SelectCode(cBoxPasswordMode, ed.m_nPasswordModeSel);
        switch (ed.m_nPasswordModeSel) {
        case PWD_STATIC:
            SetIdentityEnabled(true, false);
            SetPasswordEnabled(true, false);
            break;
        case PWD_SOFT_TOKEN:
            SetIdentityEnabled(true, false);
            SetPasswordEnabled(false, true);
            break;
        case PWD_WINDOWS:
        case PWD_PROMPT:
            SetIdentityEnabled(false, true);
            SetPasswordEnabled(false, true);
            break;
        default: break;
        }
        return;
    }
    SetIdentityEnabled(true, false);
    // m_nPEAPTunnelSel is tested whatever the method, so an INNER_TLS chosen under PEAP also
    // closes the password for TTLS and LEAP; their layouts open it again after this call.
    if (ed.m_nPEAPTunnelSel == INNER_TLS)
        SetPasswordEnabled(false, false);
    else if (method == EAP_PEAP || method == EAP_TTLS || method == EAP_LEAP || (method == EAP_FAST && !Vista()))
        SetPasswordEnabled(true, false);
    else if (method == EAP_FAST) {
        SetIdentityEnabled(false, false);
        SetPasswordEnabled(false, false);
    } else
        SetPasswordEnabled(false, false);
}

void TFrameProfileEdit8021X::chBoxShowPasswordClick(TObject *Sender)
{
    // The password is readable only when the library's setting allows it and the box is ticked.
    editAuthenPassword->PasswordChar = QNWLAPI.bShowPassword && chBoxShowPassword->Checked ? 0 : '*';
}

void TFrameProfileEdit8021X::chBoxSessionResumptionClick(TObject *Sender)
{
    m_pEditor->m_nSessionResumptionSel = chBoxSessionResumption->Checked ? 1 : 0;
}

void TFrameProfileEdit8021X::chBoxCacheUserInfoClick(TObject *Sender)
{
    m_pEditor->m_bCacheUserInfo = chBoxCacheUserInfo->Checked ? 1 : 0;
}

// Loads the page from the editor's stored choices. The layout has to fill the tunnel list before a
// tunnel can be selected in it, and the method box has to be set before the tunnel handler, which
// reads the method back from that box.
void TFrameProfileEdit8021X::Fill8021XPage()
{
    TFormProfileEdit &ed = *m_pEditor;
    cBoxTunnelAuthen->Clear();
    MethodLayout(ed.m_nEAPMethodSel);
    SelectCodeOrFirst(cBoxEAPMethod, ed.m_nEAPMethodSel);
    SelectCode(cBoxTunnelAuthen, ed.m_nEAPMethodSel == EAP_TTLS ? ed.m_nTTLSTunnelSel : ed.m_nPEAPTunnelSel);
    cBoxTunnelAuthenChange(cBoxTunnelAuthen);
    // Comes last, since each layout clears the mode list and may fill it again.
    SelectCodeOrFirst(cBoxPasswordMode, ed.m_nPasswordModeSel);
}

// Reads the controls into the editor's selections, then copies those to m_WpaInfo. The tunnel of
// EAP_FAST is not read here; it stays as cBoxTunnelAuthenChange stored it.
void TFrameProfileEdit8021X::Save8021X()
{
    TFormProfileEdit &ed = *m_pEditor;
    ed.m_nEAPMethodSel = SelectedCode(cBoxEAPMethod, EAP_PEAP);
    if (ed.m_nEAPMethodSel == EAP_PEAP)
        ed.m_nPEAPTunnelSel = SelectedCode(cBoxTunnelAuthen, INNER_MSCHAPV2);
    else if (ed.m_nEAPMethodSel == EAP_TTLS)
        ed.m_nTTLSTunnelSel = SelectedCode(cBoxTunnelAuthen, TTLS_CHAP);
    ed.m_nPasswordModeSel = SelectedCode(cBoxPasswordMode, PWD_STATIC);
    // Without WPA support the profile keeps what it was opened with.
    if (!QnCall(QNWLAPI.QNWL_IsWpaCapable))
        return;
    _WPA_INFO &w = ed.m_WpaInfo;
    w.nEAPMethod = ed.m_nEAPMethodSel;
    w.nTunnel = ed.m_nPEAPTunnelSel;
    w.nTTLSTunnel = ed.m_nTTLSTunnelSel;
    w.nSessionResumption = ed.m_nSessionResumptionSel;
    w.bCacheUserInfo = ed.m_bCacheUserInfo;
    w.nIDModeIndex = SelectedCode(cBoxAuthenID, ID_USER);
    // The text is taken even from a disabled edit, which is why the handlers empty a field whose
    // text is not to be kept.
    w.strIdentity = editAuthenID->Text;
    w.strPassword = editAuthenPassword->Text;
    w.nPasswordMode = ed.m_nPasswordModeSel;
}

// The common start of each layout: an empty tunnel list, the identity source set to ID_USER and
// locked, both fields open with their text kept, no password modes, and both certificate choices
// off. A layout must set again whatever its method needs beyond this.
void TFrameProfileEdit8021X::CommonState()
{
    lblTunnelAuthenTxt->Enabled = true;
    cBoxTunnelAuthen->Enabled = true;
    cBoxTunnelAuthen->Clear();
    SelectCode(cBoxAuthenID, ID_USER);
    cBoxAuthenID->Enabled = false;
    SetIdentityEnabled(true, false);
    lblAuthenPasswordTxt->Caption = UIStr(STR_TUNNEL_AUTHEN_PASSWORD);
    SetPasswordEnabled(true, false);
    cBoxPasswordMode->Visible = false;
    cBoxPasswordMode->Enabled = true;
    cBoxPasswordMode->Clear();
    SetUseClientCert(false, true);
    m_pEditor->FrameProfileEditServerCert->chBoxEnableServerCert->Checked = false;
}

// Builds the page for one method on top of CommonState. The stored tunnel selections must be
// current, because the tunnel list is selected from them. An unknown code gets the common state
// alone.
void TFrameProfileEdit8021X::MethodLayout(int method)
{
    TFormProfileEdit &ed = *m_pEditor;
    const bool vista = Vista();
    CommonState();
    switch (method) {
    case EAP_PEAP:
        AddCodes(cBoxTunnelAuthen, kPeapInner);
        // Every inner method checks the server as stored, so walking past
        // this page never turns the check off.
        m_pEditor->FrameProfileEditServerCert->chBoxEnableServerCert->Checked = ed.m_WpaInfo.bServerCert != 0;
        InnerLayout();
        cBoxAuthenIDChange(cBoxAuthenID);
        break;
    case EAP_TLS:
        // TLS needs a client certificate, so the choice is ticked; before Vista it is also locked.
        SetUseClientCert(true, vista);
        m_pEditor->FrameProfileEditServerCert->chBoxEnableServerCert->Checked = ed.m_WpaInfo.bServerCert != 0;
        lblTunnelAuthenTxt->Enabled = false;
        cBoxTunnelAuthen->Enabled = false;
        SetPasswordEnabled(false, true);
        cBoxAuthenIDChange(cBoxAuthenID);
        break;
    case EAP_TTLS:
        AddCodes(cBoxTunnelAuthen, kTtlsInner);
        cBoxAuthenIDChange(cBoxAuthenID);
        // Must follow the identity source handler, which may have closed the password.
        SetPasswordEnabled(true, false);
        if (!SelectCode(cBoxTunnelAuthen, ed.m_nTTLSTunnelSel))
            SelectCode(cBoxTunnelAuthen, TTLS_CHAP);
        // Under TTLS the client certificate is optional, so the tick follows the stored flag and
        // can be changed before Vista.
        SetUseClientCert(ed.m_WpaInfo.bClientCert != 0, !vista);
        m_pEditor->FrameProfileEditServerCert->chBoxEnableServerCert->Checked = ed.m_WpaInfo.bServerCert != 0;
        break;
    case EAP_FAST:
        if (!vista) {
            AddCodes(cBoxTunnelAuthen, kPeapInner);
            // The only layout that lets the identity source be changed. The stored source is
            // selected again after CommonState reset the box, and before the handler below writes
            // the box's value back to nIDModeIndex.
            cBoxAuthenID->Enabled = true;
            SelectCodeOrFirst(cBoxAuthenID, ed.m_WpaInfo.nIDModeIndex);
            InnerLayout();
            cBoxAuthenIDChange(cBoxAuthenID);
        } else {
            // From Vista on, the tunnel, identity and password of EAP_FAST are all closed here,
            // with the text kept.
            lblTunnelAuthenTxt->Enabled = false;
            cBoxTunnelAuthen->Enabled = false;
            lblAuthenIDTxt->Enabled = false;
            cBoxAuthenID->Enabled = false;
            SetIdentityEnabled(false, false);
            SetPasswordEnabled(false, false);
        }
        break;
    case EAP_MD5:
        // No tunnel to choose; the identity and password stay open as CommonState left them.
        lblTunnelAuthenTxt->Enabled = false;
        cBoxTunnelAuthen->Enabled = false;
        break;
    case EAP_LEAP:
        lblTunnelAuthenTxt->Enabled = false;
        cBoxTunnelAuthen->Enabled = false;
        cBoxAuthenIDChange(cBoxAuthenID);
        SetPasswordEnabled(true, false);
        if (vista) {
            lblAuthenPasswordTxt->Caption = UIStr(STR_TUNNEL_AUTHEN_PASSWORD_MODE);
            // Filled and shown after the identity source handler, which therefore set the fields
            // by method and not by password mode.
            AddCodes(cBoxPasswordMode, kPasswordModes, {PWD_STATIC, PWD_WINDOWS, PWD_PROMPT});
            SelectCodeOrFirst(cBoxPasswordMode, ed.m_nPasswordModeSel);
            cBoxPasswordMode->Visible = true;
        }
        break;
    default: break;
    }
}

// Selects the stored inner method for PEAP and FAST and sets the password modes and certificates
// for it. The tunnel list must already be filled; both callers then run cBoxAuthenIDChange, which
// has the last word on the two fields.
void TFrameProfileEdit8021X::InnerLayout()
{
    TFormProfileEdit &ed = *m_pEditor;
    switch (ed.m_nPEAPTunnelSel) {
    case INNER_GTC:
        SelectCode(cBoxTunnelAuthen, INNER_GTC);
        lblAuthenPasswordTxt->Caption = UIStr(STR_TUNNEL_AUTHEN_PASSWORD_MODE);
        // Before Vista only PWD_STATIC is offered, so another stored mode gives way when the
        // handler below stores what the box shows.
        if (Vista())
            ShowPasswordModes({PWD_STATIC, PWD_SOFT_TOKEN, PWD_WINDOWS, PWD_PROMPT});
        else
            ShowPasswordModes({PWD_STATIC});
        cBoxPasswordModeChange(cBoxPasswordMode);
        break;
    case INNER_TLS:
        SelectCode(cBoxTunnelAuthen, INNER_TLS);
        // CommonState has emptied the mode list, so the index becomes -1 and the handler is left
        // with its PWD_STATIC default.
        cBoxPasswordMode->ItemIndex = cBoxPasswordMode->Items->Count > 0 ? 0 : -1;
        cBoxPasswordModeChange(cBoxPasswordMode);
        // Must follow the mode handler, which opens the password for PWD_STATIC; with inner TLS
        // the certificate takes its place.
        SetPasswordEnabled(false, true);
        SetUseClientCert(true, Vista());
        m_pEditor->FrameProfileEditServerCert->chBoxEnableServerCert->Checked = ed.m_WpaInfo.bServerCert != 0;
        break;
    case INNER_MSCHAPV2:
        SelectCode(cBoxTunnelAuthen, INNER_MSCHAPV2);
        cBoxPasswordMode->ItemIndex = cBoxPasswordMode->Items->Count > 0 ? 0 : -1;
        cBoxPasswordModeChange(cBoxPasswordMode);
        break;
    // A stored code that is none of the three selects the first inner method in the list, or
    // nothing if the list is empty.
    default: cBoxTunnelAuthen->ItemIndex = cBoxTunnelAuthen->Items->Count > 0 ? 0 : -1; break;
    }
}

// Does not clear the list itself, so it relies on CommonState having emptied it.
void TFrameProfileEdit8021X::ShowPasswordModes(std::initializer_list<int> modes)
{
    AddCodes(cBoxPasswordMode, kPasswordModes, modes);
    SelectCodeOrFirst(cBoxPasswordMode, m_pEditor->m_nPasswordModeSel);
    cBoxPasswordMode->Visible = true;
}

// Closing the field without emptying it leaves the old text in view and in what Save8021X reads.
void TFrameProfileEdit8021X::SetPasswordEnabled(bool enabled, bool empty)
{
    lblAuthenPasswordTxt->Enabled = enabled;
    editAuthenPassword->Enabled = enabled;
    if (empty)
        editAuthenPassword->Text = "";
}

void TFrameProfileEdit8021X::SetIdentityEnabled(bool enabled, bool empty)
{
    lblAuthenIDTxt->Enabled = enabled;
    editAuthenID->Enabled = enabled;
    if (empty)
        editAuthenID->Text = "";
}

// From Vista on the choice is a radio button and `enabled` has no effect; clearing it selects no
// other button. Before Vista it is a check box that can also be locked.
void TFrameProfileEdit8021X::SetUseClientCert(bool checked, bool enabled)
{
    TFrameProfileEditClientCert *page = m_pEditor->FrameProfileEditClientCert;
    if (Vista()) {
        page->rBtnUseClientCert->Checked = checked;
    } else {
        page->chBoxUseClientCert->Checked = checked;
        page->chBoxUseClientCert->Enabled = enabled;
    }
}
