/*
 * Prompts for a network name and key, checks them and writes them into the stored access point
 * record. The caller hands over a record with SetExtAPConfig first, because the OK button replaces
 * only the name, the key and the client limit and writes the rest back as received. Each showing
 * proposes a fresh name from the MAC address.
 */
#include "direct/ExtendedAPIdPwdForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "direct/ExtendedAPConfigFrame.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

TFormExtendedAPIdPwd *FormExtendedAPIdPwd = nullptr;

namespace {

constexpr int kMaxSsid = 32;
constexpr int kMaxKey = 64;

// Zeroes the field first so that no tail of a longer old text remains. A text that fills the field
// leaves no terminator, so readers must go by length: "SoftAP-3C" gives 9.
void PutField(char *field, size_t size, const std::string &text, ULONG &length)
{
    const size_t n = std::min(text.size(), size);
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
    length = static_cast<ULONG>(n);
}

} // namespace

// Uses the last MAC byte plus one, wrapping at 256: 3B gives "SoftAP-3C" and FF gives "SoftAP-00".
std::string DefaultSoftApSsid(const UCHAR mac[6])
{
    char text[16];
    std::snprintf(text, sizeof text, "SoftAP-%02X", static_cast<unsigned>((mac[5] + 1) % 256));
    return text;
}

TFormExtendedAPIdPwd::TFormExtendedAPIdPwd(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormExtendedAPIdPwd";
    BorderStyle = bsDialog;
    Position = poDesktopCenter;
    ClientWidth = 340;
    ClientHeight = 150;
    Caption = UIStr(STR_QNUI_MESSAGE);

    lblDescriptionText = NewFixedLabel(this, "lblDescriptionText", 16, 12, 308, 30);
    lblDescriptionText->WordWrap = true;
    lblDescriptionText->Caption = UIStr(STR_EXTAP_DEFAULTVALUE);
    lblSSIDText = NewLabel(this, "lblSSIDText", 16, 54, 90, 13);
    lblSSIDText->Caption = UIStr(STR_SSID);
    editSSID = NewEdit(this, "editSSID", 110, 50, 214);
    editSSID->MaxLength = kMaxSsid;
    // The record counts bytes and one character can take several, so a limit on characters alone
    // would not be enough.
    editSSID->MaxBytes = kMaxSsid;
    lblPSKKeyText = NewLabel(this, "lblPSKKeyText", 16, 84, 90, 13);
    lblPSKKeyText->Caption = UIStr(STR_KEY_MATERIAL);
    editPSKKey = NewEdit(this, "editPSKKey", 110, 80, 214);
    editPSKKey->MaxLength = kMaxKey;
    editPSKKey->MaxBytes = kMaxKey;
    editPSKKey->PasswordChar = '*';

    BtnOK = NewButton(this, "BtnOK", 249, 114, 75, 25, UIStr(STR_OK));
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormExtendedAPIdPwd::BtnOKClick);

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

void TFormExtendedAPIdPwd::FormShow(TObject *)
{
    // If the query fails and leaves the array untouched, the zeros yield "SoftAP-01".
    UCHAR mac[6] = {};
    if (QnCall(QNWLAPI.QNWL_QueryMacAddrs, mac) != QNWL_ERROR_SUCCESS)
        DebugLog(1, "[QnUI] TFormExtendedAPIdPwd::FormShow: QNWL_QueryMacAddrs failed\n");
    m_strSSID = DefaultSoftApSsid(mac);
    editSSID->Text = m_strSSID;
}

// Stops at the first refusal, so after a refused name m_strPSK still holds its earlier value.
bool TFormExtendedAPIdPwd::CheckValues()
{
    m_strSSID = editSSID->Text;
    if (const std::string refusal = extap::SsidRefusal(m_strSSID); !refusal.empty()) {
        ShowMessageAbout(editSSID, refusal);
        return false;
    }
    m_strPSK = editPSKKey->Text;
    if (const std::string refusal = extap::PskRefusal(m_strPSK); !refusal.empty()) {
        ShowMessageAbout(editPSKKey, refusal);
        return false;
    }
    return true;
}

void TFormExtendedAPIdPwd::BtnOKClick(TObject *)
{
    // Returning without a ModalResult keeps the dialog open for another try.
    if (!CheckValues())
        return;
    PutField(m_ExtAPConfig.Ssid, sizeof m_ExtAPConfig.Ssid, m_strSSID, m_ExtAPConfig.SsidLength);
    PutField(m_ExtAPConfig.Key, sizeof m_ExtAPConfig.Key, m_strPSK, m_ExtAPConfig.KeyLength);
    // Replaces whatever limit the caller's record carried.
    m_ExtAPConfig.MaxClientNumber = 8;
    const int rc = QnCall(QNWLAPI.QNWL_WriteExtAPConfig, m_ExtAPConfig);
    DebugLog(3, "[QnUI] TFormExtendedAPIdPwd::BtnOKClick: QNWL_WriteExtAPConfig return %d\n", rc);
    ModalResult = mrOk;
}
