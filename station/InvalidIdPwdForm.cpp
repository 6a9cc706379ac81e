/*
 * Prompts after a failed connection and, on OK, has it tried again, with new credentials if the
 * old ones were rejected. FormShow chooses the message and the visible fields from the main
 * window's reason and m_pProfile's method; BtnOKClick then takes one of two paths. A Hotspot 2.0
 * entry's credentials go to m_applyToEntry alone, while a profile's go to the library and into
 * m_pProfile, which is then handed to QNWL_SetWLANProfile. The caller must fill m_pProfile, or
 * m_strHotspotEntry and m_applyToEntry, before the form is shown.
 */
#include "station/InvalidIdPwdForm.h"

#include "core/QnwlLib.h"
#include "core/Text.h"
#include "station/CredentialText.h"
#include "ui/BaseForm.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <cstring>

TFormInvalidIdPwd *FormInvalidIdPwd = nullptr;

namespace {

constexpr LONG kEapTls = 1;

// Without a main window the reason counts as a timeout, so no credentials are asked for.
int InvalidIdPwdReason()
{
    IMainWindow *main = MainWindow();
    return main ? main->InvalidIdPwdReason() : IMainWindow::INVALID_ID_TIMEOUT;
}

} // namespace

TFormInvalidIdPwd::TFormInvalidIdPwd(TComponent *AOwner) : TForm(AOwner), m_Profile(std::make_unique<WLANPROFILE>())
{
    Name = "FormInvalidIdPwd";
    // m_Profile owns the buffer; m_pProfile only lends it to callers and must not be deleted.
    m_pProfile = m_Profile.get();
    BorderStyle = bsSingle;
    Position = poDesktopCenter;
    ClientWidth = 350;
    ClientHeight = 241;
    Caption = UIStr(STR_QNUI_MESSAGE);

    lblCardNameText = NewFixedLabel(this, "lblCardNameText", 8, 12, 86, 13);
    lblCardNameText->Caption = UIStr(STR_CARD_NAME);
    lblCardName = NewFixedLabel(this, "lblCardName", 100, 12, 241, 13);
    lblProfileNameText = NewFixedLabel(this, "lblProfileNameText", 8, 34, 86, 13);
    lblProfileNameText->Caption = UIStr(STR_PROFILE_NAME);
    lblProfileName = NewFixedLabel(this, "lblProfileName", 100, 34, 241, 13);
    lblMessageText = NewFixedLabel(this, "lblMessageText", 8, 56, 86, 13);
    lblMessageText->Caption = UIStr(STR_MESSAGE);
    lblMessage = NewFixedLabel(this, "lblMessage", 100, 56, 241, 61);
    lblMessage->WordWrap = true;
    lblTunnelIDText = NewFixedLabel(this, "lblTunnelIDText", 8, 132, 86, 13);
    lblTunnelIDText->Caption = UIStr(STR_TUNNEL_AUTHEN_ID);
    lblTunnelPasswordText = NewFixedLabel(this, "lblTunnelPasswordText", 8, 160, 86, 13);
    lblTunnelPasswordText->Caption = UIStr(STR_TUNNEL_AUTHEN_PASSWORD);
    // The texts of the left column stand right-aligned against their values.
    for (TLabel *text : {lblCardNameText, lblProfileNameText, lblMessageText, lblTunnelIDText, lblTunnelPasswordText})
        text->Alignment = taRightJustify;
    editTunnelID = NewEdit(this, "editTunnelID", 100, 128, 241);
    editTunnelID->MaxLength = kMaxInput;
    // In UTF-8, 100 characters can need more than 127 bytes: 64 two-byte characters already take
    // 128, so this limit stops them at 63.
    editTunnelID->MaxBytes = kMaxInputBytes;
    editTunnelPassword = NewEdit(this, "editTunnelPassword", 100, 156, 241);
    editTunnelPassword->MaxLength = kMaxInput;
    editTunnelPassword->MaxBytes = kMaxInputBytes;
    editTunnelPassword->PasswordChar = '*';

    BtnOK = NewButton(this, "BtnOK", 137, 204, 75, 25, UIStr(STR_OK));
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormInvalidIdPwd::BtnOKClick);

    OnShow = Method(this, &TFormInvalidIdPwd::FormShow);
    // The form sees keys before the focused edit does, so Escape works while the user is typing.
    KeyPreview = true;
    OnKeyDown = Method(this, &TFormInvalidIdPwd::FormKeyDown);
}

TFormInvalidIdPwd::~TFormInvalidIdPwd()
{
    ForgetInstance(FormInvalidIdPwd, this);
}

void TFormInvalidIdPwd::FormShow(TObject *Sender)
{
    char desc[128] = {};
    QnCall(QNWLAPI.QNWL_ReadDriverDesc, desc);
    m_strCardName = std::string(qn::FieldText(desc));
    lblCardName->Caption = m_strCardName;
    // It names what it asks for: the Hotspot 2.0 entry whose link was
    // refused, else the profile the library runs.
    if (!m_strHotspotEntry.empty()) {
        m_strProfileName = m_strHotspotEntry;
    } else {
        char name[128] = {};
        QnCall(QNWLAPI.QNWL_ReadActiveProfileName, name);
        m_strProfileName = std::string(qn::FieldText(name));
    }
    lblProfileName->Caption = m_strProfileName;

    // Credentials from an earlier showing are dropped, so each prompt starts blank.
    m_strIdentity.clear();
    m_strPassword.clear();
    editTunnelID->Text = "";
    editTunnelPassword->Text = "";

    const bool entry = !m_strHotspotEntry.empty();
    // An entry's link asks for its identity and password whatever ended it.
    const int reason = entry ? static_cast<int>(IMainWindow::INVALID_ID_REJECTED) : InvalidIdPwdReason();
    // -1 stands for no method; it never equals kEapTls, so an entry is asked for its password too.
    const LONG method = entry ? -1 : m_pProfile->enumAuthenProtocol;
    if (reason == IMainWindow::INVALID_ID_REJECTED) {
        m_strMessage = UIStr(STR_INVALID_IDPW);
    } else {
        // Indexed by enumAuthenProtocol, so the order must follow its values: 0 gives
        // STR_PEAP_TIMEOUT, 1 gives STR_TLS_TIMEOUT. The range check keeps other values from
        // reading outside the table.
        static constexpr TUIStrId kTimeouts[] = {STR_PEAP_TIMEOUT,     STR_TLS_TIMEOUT, STR_TTLS_TIMEOUT,
                                                 STR_EAP_FAST_TIMEOUT, STR_MD5_TIMEOUT, STR_LEAP_TIMEOUT};
        if (method >= 0 && method < static_cast<LONG>(std::size(kTimeouts)))
            m_strMessage = UIStr(kTimeouts[method]);
    }
    lblMessage->Caption = m_strMessage;

    const bool askIdentity = reason == IMainWindow::INVALID_ID_REJECTED;
    // EAP-TLS proves the client with a certificate, so only the identity is asked for.
    const bool askPassword = askIdentity && method != kEapTls;
    lblTunnelIDText->Visible = askIdentity;
    editTunnelID->Visible = askIdentity;
    lblTunnelPasswordText->Visible = askPassword;
    editTunnelPassword->Visible = askPassword;
}

void TFormInvalidIdPwd::BtnOKClick(TObject *Sender)
{
    m_strIdentity = editTunnelID->Text;
    m_strPassword = editTunnelPassword->Text;
    if (!m_strHotspotEntry.empty()) {
        if (m_strIdentity.empty() || m_strPassword.empty()) {
            // Names the first field missing: with both empty it asks for the identity.
            ShowMessageBox(UIStr(m_strIdentity.empty() ? STR_INPUT_IDENTITY : STR_INPUT_PASSWORD), 0);
            return;
        }
        if (!CredentialsTaken(editTunnelID, editTunnelPassword))
            return;
        const std::string refused =
            m_applyToEntry ? m_applyToEntry(m_strIdentity, m_strPassword) : std::string("Hotspot 2.0 is off");
        // A refusal leaves ModalResult unset, so the prompt stays open with what was typed.
        if (!refused.empty()) {
            ShowMessageBox(refused, 0);
            return;
        }
        ModalResult = mrOk;
        return;
    }
    // After a timeout this block is skipped: no credentials were asked for, and the profile is
    // sent again with those it already holds.
    const int reason = InvalidIdPwdReason();
    if (reason == IMainWindow::INVALID_ID_REJECTED) {
        if (m_strIdentity.empty()) {
            ShowMessageBox(UIStr(STR_INPUT_IDENTITY), 0);
            return;
        }
        if (m_strPassword.empty() && m_pProfile->enumAuthenProtocol != kEapTls) {
            ShowMessageBox(UIStr(STR_INPUT_PASSWORD), 0);
            return;
        }
        if (!CredentialsTaken(editTunnelID, editTunnelPassword))
            return;
        const CredentialField identity = CredentialBuffer(m_strIdentity);
        const CredentialField password = CredentialBuffer(m_strPassword);
        QnCall(QNWLAPI.QNWL_WriteIDnPasswd, identity.data(), password.data());
        // The buffers are zero-filled past the text, so copying the whole field also wipes the
        // rest of a longer old value. The target fields must not be larger than the 128-byte
        // buffers.
        std::memcpy(m_pProfile->chID, identity.data(), sizeof m_pProfile->chID);
        std::memcpy(m_pProfile->chPassword, password.data(), sizeof m_pProfile->chPassword);
    }
    if (IMainWindow *main = MainWindow())
        main->SetReConnect(1);
    // With bProfAdvPage at 0, enumPSMode is read from the library first, so the profile set below
    // does not carry the value from the caller's copy.
    if (QNWLAPI.bProfAdvPage == 0)
        QnCall(QNWLAPI.QNWL_ReadPSMode, &m_pProfile->enumPSMode);
    QnCall(QNWLAPI.QNWL_SetWLANProfile, m_pProfile);
    ModalResult = mrOk;
}

void TFormInvalidIdPwd::FormKeyDown(TObject *Sender, WORD &Key, TShiftState Shift)
{
    if (Key != VK_ESCAPE)
        return;
    // Zeroing Key marks it handled, so the focused edit does not get it as well.
    Key = 0;
    Close();
}
