#pragma once
// The tunnel identity and password prompt that the main window shows while
// a connection is being made.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"

#include <memory>
#include <string>

class TFormPeapIdPwd : public TForm {
public:
    static constexpr int kMaxInput = 100;
    // What the record's 128-byte fields keep besides their terminator.
    static constexpr int kMaxInputBytes = 127;

    explicit TFormPeapIdPwd(TComponent *AOwner);
    ~TFormPeapIdPwd() override;

    TLabel *lblDescription = nullptr;
    TLabel *lblTunnelIDText = nullptr;
    TLabel *lblTunnelPasswordText = nullptr;
    TEdit *editTunnelID = nullptr;
    TEdit *editTunnelPassword = nullptr;
    TButton *BtnOK = nullptr;

    std::string m_strIdentity;
    std::string m_strPassword;
    // The dialog's own profile buffer; the caller copies its working profile in.
    WLANPROFILE *m_pProfile = nullptr;

    void FormShow(TObject *Sender);
    void BtnOKClick(TObject *Sender);
    // Escape ends the prompt as closing it does: nothing is sent.
    void FormKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);

private:
    std::unique_ptr<WLANPROFILE> m_Profile;
};

extern TFormPeapIdPwd *FormPeapIdPwd;
