/*
 * Takes a tunnel identity and password from the user and hands them to the library. The caller
 * fills m_pProfile, m_strIdentity and m_strPassword first; FormShow picks the wording from the
 * profile's method and offers the stored values for editing. BtnOKClick checks both, puts them
 * into m_pProfile and writes them with QNWL_WriteIDnPasswd, so the members hold the accepted
 * values once ModalResult is mrOk.
 */
#include "station/PeapIdPwdForm.h"

#include "core/QnwlLib.h"
#include "station/CredentialText.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <cstring>

TFormPeapIdPwd *FormPeapIdPwd = nullptr;

namespace {

// The enumAuthenProtocol values for which this prompt has its own wording and lets the identity be
// edited.
constexpr LONG kEapPeap = 0;
constexpr LONG kEapFast = 3;

} // namespace

TFormPeapIdPwd::TFormPeapIdPwd(TComponent *AOwner) : TForm(AOwner), m_Profile(std::make_unique<WLANPROFILE>())
{
    Name = "FormPeapIdPwd";
    m_pProfile = m_Profile.get();
    BorderStyle = bsDialog;
    Position = poDesktopCenter;
    ClientWidth = 312;
    ClientHeight = 143;
    Caption = UIStr(STR_QNUI_MESSAGE);

    lblDescription = NewFixedLabel(this, "lblDescription", 16, 12, 265, 40);
    lblDescription->WordWrap = true;
    lblTunnelIDText = NewFixedLabel(this, "lblTunnelIDText", 8, 62, 120, 13);
    lblTunnelIDText->Alignment = taRightJustify;
    lblTunnelIDText->Caption = UIStr(STR_TUNNEL_AUTHEN_ID);
    lblTunnelPasswordText = NewFixedLabel(this, "lblTunnelPasswordText", 8, 88, 120, 13);
    lblTunnelPasswordText->Alignment = taRightJustify;
    lblTunnelPasswordText->Caption = UIStr(STR_TUNNEL_AUTHEN_PASSWORD);
    editTunnelID = NewEdit(this, "editTunnelID", 136, 58, 160);
    editTunnelID->MaxLength = kMaxInput;
    // Bytes are limited as well as characters: 43 three-byte UTF-8 characters need 129 bytes and
    // are too many, though far fewer than 100.
    editTunnelID->MaxBytes = kMaxInputBytes;
    editTunnelPassword = NewEdit(this, "editTunnelPassword", 136, 84, 160);
    editTunnelPassword->MaxLength = kMaxInput;
    editTunnelPassword->MaxBytes = kMaxInputBytes;
    editTunnelPassword->PasswordChar = '*';

    BtnOK = NewButton(this, "BtnOK", 118, 112, 75, 25, UIStr(STR_OK));
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormPeapIdPwd::BtnOKClick);

    OnShow = Method(this, &TFormPeapIdPwd::FormShow);
    KeyPreview = true;
    OnKeyDown = Method(this, &TFormPeapIdPwd::FormKeyDown);
}

TFormPeapIdPwd::~TFormPeapIdPwd()
{
    ForgetInstance(FormPeapIdPwd, this);
}

void TFormPeapIdPwd::FormShow(TObject *Sender)
{
    const LONG method = m_pProfile->enumAuthenProtocol;
    // Methods other than the two tested below get the general wording for a new password.
    TUIStrId caption = STR_ENTER_NEW_PASSWORD;
    TUIStrId description = STR_ENTER_NEW_PASSWORD_DESCRIPTION;
    if (method == kEapPeap) {
        caption = STR_PEAP_ONE_TIME;
        description = STR_PEAP_DESCRIPTION;
    } else if (method == kEapFast) {
        caption = STR_EAP_FAST_ONE_TIME;
        description = STR_EAP_FAST_DESCRIPTION;
    }
    Caption = UIStr(caption);
    lblDescription->Caption = UIStr(description);
    lblTunnelIDText->Caption = UIStr(STR_TUNNEL_IDENTITY);
    lblTunnelPasswordText->Caption = UIStr(STR_TUNNEL_PASSWORD);
    editTunnelID->Text = m_strIdentity;
    // Under other methods the identity is shown but fixed. BtnOKClick still reads it, so
    // m_strIdentity must not be empty if OK is to be accepted.
    editTunnelID->Enabled = method == kEapPeap || method == kEapFast;
    editTunnelPassword->Text = m_strPassword;
}

void TFormPeapIdPwd::BtnOKClick(TObject *Sender)
{
    // Both members are overwritten before the checks, so they hold the typed text even when OK is
    // turned down.
    m_strIdentity = editTunnelID->Text;
    m_strPassword = editTunnelPassword->Text;
    if (m_strIdentity.empty()) {
        ShowMessageBox(UIStr(STR_INPUT_IDENTITY), 0);
        return;
    }
    if (m_strPassword.empty()) {
        ShowMessageBox(UIStr(STR_INPUT_PASSWORD), 0);
        return;
    }
    // An identity the user cannot change here is not held against them.
    if (!CredentialsTaken(editTunnelID->Enabled ? editTunnelID : nullptr, editTunnelPassword))
        return;
    // The copies below read a whole field's worth of bytes; a short std::string would be read past
    // its end, so both go through 128-byte buffers.
    const CredentialField identity = CredentialBuffer(m_strIdentity);
    const CredentialField password = CredentialBuffer(m_strPassword);
    // With nIDModeIndex at 1 the profile keeps its own chID, while the library call below still
    // receives the identity from the edit.
    if (m_pProfile->nIDModeIndex != 1)
        std::memcpy(m_pProfile->chID, identity.data(), sizeof m_pProfile->chID);
    std::memcpy(m_pProfile->chPassword, password.data(), sizeof m_pProfile->chPassword);
    QnCall(QNWLAPI.QNWL_WriteIDnPasswd, identity.data(), password.data());
    SSO_SETTING scratch{};
    QnCall(QNWLAPI.QNWL_ReadSSOStatus, &scratch);
    ModalResult = mrOk;
}

void TFormPeapIdPwd::FormKeyDown(TObject *Sender, WORD &Key, TShiftState Shift)
{
    if (Key != VK_ESCAPE)
        return;
    // Handled here, so the edit that has the focus does not see the key.
    Key = 0;
    Close();
}
