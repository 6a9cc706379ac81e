#include "direct/ExtendedAPIdPwdForm.h"

#include "core/QnwlLib.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cctype>
#include <cstring>

TFormExtendedAPIdPwd *FormExtendedAPIdPwd = nullptr;

namespace {

constexpr size_t kMaxSsid = 32;
constexpr size_t kMinPassphrase = 8;
constexpr size_t kMaxPassphrase = 63;
constexpr size_t kHexKey = 64;

// A WPA2 key: 8 to 63 printable characters, or 64 hexadecimal digits.
bool IsValidPsk(const std::string &key)
{
    if (key.size() == kHexKey)
        return std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (key.size() < kMinPassphrase || key.size() > kMaxPassphrase)
        return false;
    return std::all_of(key.begin(), key.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

} // namespace

TFormExtendedAPIdPwd::TFormExtendedAPIdPwd(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormExtendedAPIdPwd";
    BorderStyle = bsDialog;
    Position = poDesktopCenter;
    ClientWidth = 320;
    ClientHeight = 120;
    Caption = UIStr(STR_QNUI_MESSAGE);

    lblSSIDText = NewLabel(this, "lblSSIDText", 16, 20, 90, 13);
    lblSSIDText->Caption = UIStr(STR_SSID);
    editSSID = NewEdit(this, "editSSID", 110, 16, 194);
    editSSID->MaxLength = static_cast<int>(kMaxSsid);
    lblPSKKeyText = NewLabel(this, "lblPSKKeyText", 16, 50, 90, 13);
    editPSKKey = NewEdit(this, "editPSKKey", 110, 46, 194);
    editPSKKey->MaxLength = static_cast<int>(kHexKey);
    editPSKKey->PasswordChar = '*';

    BtnOK = NewButton(this, "BtnOK", 148, 84, 75, 25, UIStr(STR_OK));
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormExtendedAPIdPwd::BtnOKClick);
    BtnCancel = NewButton(this, "BtnCancel", 229, 84, 75, 25, UIStr(STR_CANCEL));
    BtnCancel->OnClick = Method(this, &TFormExtendedAPIdPwd::BtnCancelClick);

    OnShow = Method(this, &TFormExtendedAPIdPwd::FormShow);
}

TFormExtendedAPIdPwd::~TFormExtendedAPIdPwd()
{
    ForgetInstance(FormExtendedAPIdPwd, this);
}

void TFormExtendedAPIdPwd::SetExtAPConfig(SOFTAP_CONFIG Config)
{
    m_ExtAPConfig = Config;
}

void TFormExtendedAPIdPwd::FormShow(TObject *Sender)
{
    const size_t ssidLength = std::min<size_t>(m_ExtAPConfig.SsidLength, sizeof m_ExtAPConfig.Ssid);
    editSSID->Text = std::string(m_ExtAPConfig.Ssid, ssidLength);
    const size_t keyLength = std::min<size_t>(m_ExtAPConfig.KeyLength, sizeof m_ExtAPConfig.Key);
    editPSKKey->Text = std::string(m_ExtAPConfig.Key, keyLength);
}

void TFormExtendedAPIdPwd::BtnOKClick(TObject *Sender)
{
    const std::string ssid = editSSID->Text;
    const std::string key = editPSKKey->Text;
    if (ssid.empty() || ssid.size() > kMaxSsid) {
        ShowMessageBox(UIStr(STR_SSID), 0);
        return;
    }
    if (!IsValidPsk(key)) {
        ShowMessageBox(UIStr(STR_WPAPSK), 0);
        return;
    }
    std::memset(m_ExtAPConfig.Ssid, 0, sizeof m_ExtAPConfig.Ssid);
    std::memcpy(m_ExtAPConfig.Ssid, ssid.data(), ssid.size());
    m_ExtAPConfig.SsidLength = static_cast<ULONG>(ssid.size());
    std::memset(m_ExtAPConfig.Key, 0, sizeof m_ExtAPConfig.Key);
    std::memcpy(m_ExtAPConfig.Key, key.data(), key.size());
    m_ExtAPConfig.KeyLength = static_cast<ULONG>(key.size());
    QnCall(QNWLAPI.QNWL_WriteExtAPConfig, m_ExtAPConfig);
    ModalResult = mrOk;
}

void TFormExtendedAPIdPwd::BtnCancelClick(TObject *Sender)
{
    ModalResult = mrCancel;
}
