#pragma once
// Shown after the authenticator rejected the identity or authentication
// timed out; for a rejected identity it takes new credentials and reconnects.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"

#include <functional>
#include <memory>
#include <string>

class TFormInvalidIdPwd : public TForm {
public:
    static constexpr int kMaxInput = 100;
    // What the record's 128-byte fields keep besides their terminator.
    static constexpr int kMaxInputBytes = 127;

    explicit TFormInvalidIdPwd(TComponent *AOwner);
    ~TFormInvalidIdPwd() override;

    TLabel *lblCardNameText = nullptr;
    TLabel *lblProfileNameText = nullptr;
    TLabel *lblMessageText = nullptr;
    TLabel *lblCardName = nullptr;
    TLabel *lblProfileName = nullptr;
    TLabel *lblMessage = nullptr;
    TLabel *lblTunnelIDText = nullptr;
    TLabel *lblTunnelPasswordText = nullptr;
    TEdit *editTunnelID = nullptr;
    TEdit *editTunnelPassword = nullptr;
    TButton *BtnOK = nullptr;

    std::string m_strCardName;
    std::string m_strProfileName;
    std::string m_strMessage;
    std::string m_strIdentity;
    std::string m_strPassword;
    // The dialog's own profile buffer, never null; filled by the caller.
    WLANPROFILE *m_pProfile = nullptr;
    // The link refused was a Hotspot 2.0 entry's, not the profile's: the
    // prompt names the entry, and OK hands what was typed to
    // m_applyToEntry, which answers why it cannot take it (empty: taken).
    // Both are cleared when the prompt closes.
    std::string m_strHotspotEntry;
    std::function<std::string(const std::string &identity, const std::string &password)> m_applyToEntry;

    void FormShow(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    // Escape ends the prompt as closing it does: nothing is sent.
    void FormKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);

private:
    std::unique_ptr<WLANPROFILE> m_Profile;
};

extern TFormInvalidIdPwd *FormInvalidIdPwd;
