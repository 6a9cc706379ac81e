/*
 * Builds the page for an access point's settings, checks what is typed and starts the access point
 * on Apply. CheckValues copies the edits into string members and BuildConfig makes the record from
 * those members alone, so CheckValues must pass before the record is saved or used. OnEnterPage
 * reloads the stored record through RestoreSettings, which replaces unsaved edits when the read
 * succeeds. The adapter to share travels apart from the record, in the state behind
 * extap::Sharing(), and sharing is switched on a thread only after the setup call has succeeded.
 */
#include "direct/ExtendedAPConfigFrame.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/ExtendedAPForm.h"
#include "direct/ExtendedAPSharing.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr size_t kMaxSsid = 32;
constexpr size_t kMaxKey = 64;
constexpr int kMinClients = 1;
constexpr int kMaxClients = 8;
constexpr int kCaptionWidth = 110;
constexpr int kFieldLeft = 125;

template <class TControlKind>
TControlKind *Place(TWinControl *parent, const char *name, int left, int top, int width, int height)
{
    auto *control = new TControlKind(parent);
    control->Name = name;
    control->Parent = parent;
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel *CaptionLabel(TWinControl *parent, const char *name, int top, TUIStrId text)
{
    // The caption sits 3 lower than the row's top. lblIPAddress, itself a label, is placed at 115
    // in the row at 112 for the same reason.
    return NewTransparentLabel(parent, parent, name, 10, top + 3, kCaptionWidth, 15, UIStr(text));
}

TComboBox *DropDownList(TWinControl *parent, const char *name, int left, int top, int width)
{
    auto *list = Place<TComboBox>(parent, name, left, top, width, 21);
    list->Style = csDropDownList;
    return list;
}

// The whole text as a decimal integer, nothing else.
std::optional<int> ParseInt(const std::string &text)
{
    // Nine characters, sign included, reach at most 999999999, so the sum below cannot overflow an
    // int.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    // A sign alone leaves no digits and is refused by the next test.
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

// Fills a counted field: a text as long as the field leaves no zero byte after it, so readers must
// go by `length`, as RestoreSettings does. A longer text is cut at a byte, without regard to
// characters; SsidRefusal keeps long names from getting this far.
void CopyField(char *field, size_t size, const std::string &text, ULONG &length)
{
    const size_t n = std::min(text.size(), size);
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
    length = static_cast<ULONG>(n);
}

} // namespace

namespace extap {

std::string IpText(const SOFTAP_CONFIG &config)
{
    char text[20];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", config.IpAddress[0], config.IpAddress[1], config.IpAddress[2],
                  config.IpAddress[3]);
    return text;
}

std::string SsidRefusal(const std::string &ssid)
{
    // A name longer than the record holds would be cut, perhaps inside a character.
    if (ssid.empty() || ssid.size() > kMaxSsid)
        return UIStr(STR_ADHOCINPUTSSID);
    return {};
}

std::string PskRefusal(const std::string &key)
{
    // The note is empty when only the length is wrong: "short" gets the plain message, while a key
    // with a tab in it is also told about the tab.
    if (!qn::IsWpaPassPhrase(key))
        return UIStr(STR_MSGWPA2PSKKEYINVALID) + qn::KeyCharacterNote(key);
    return {};
}

} // namespace extap

TFrameExtendedAPConfig::TFrameExtendedAPConfig(TFormExtendedAP *form) : TFrameBase(form), m_pForm(form)
{
    Name = "FrameExtendedAPConfig";

    lblSSIDText = CaptionLabel(this, "lblSSIDText", 8, STR_SSID);
    editSSID = Place<TEdit>(this, "editSSID", kFieldLeft, 8, 160, 21);
    editSSID->MaxLength = static_cast<int>(kMaxSsid);
    // The limit that counts is in bytes: 17 letters of two bytes each are 34 bytes, which
    // SsidRefusal turns down although they are fewer than 32 characters.
    editSSID->MaxBytes = static_cast<int>(kMaxSsid);

    lblPSKKeyText = CaptionLabel(this, "lblPSKKeyText", 34, STR_KEY_MATERIAL);
    editPSKKey = Place<TEdit>(this, "editPSKKey", kFieldLeft, 34, 160, 21);
    editPSKKey->MaxLength = static_cast<int>(kMaxKey);
    editPSKKey->MaxBytes = static_cast<int>(kMaxKey);
    editPSKKey->PasswordChar = '*';
    chboxShowPassword = Place<TCheckBox>(this, "chboxShowPassword", 292, 36, 100, 17);
    chboxShowPassword->Caption = UIStr(STR_SHOWPASSWORD);
    chboxShowPassword->OnClick = Method(this, &TFrameExtendedAPConfig::chboxShowPasswordClick);

    lblClientNumberText = CaptionLabel(this, "lblClientNumberText", 60, STR_CLIENT_NUM);
    editClientNumber = Place<TEdit>(this, "editClientNumber", kFieldLeft, 60, 40, 21);
    // Two digits still let 0 and 9 to 99 through; CheckValues holds the range of 1 to 8.
    editClientNumber->MaxLength = 2;
    editClientNumber->OnKeyPress = [](TObject *, char &key) {
        // Digits only; control characters (backspace) pass.
        if (static_cast<unsigned char>(key) >= 0x20 && (key < '0' || key > '9'))
            key = 0;
    };

    lblICS = CaptionLabel(this, "lblICS", 86, STR_ICS);
    cBoxWAN = DropDownList(this, "cBoxWAN", kFieldLeft, 86, 265);

    lblIPAddressText = CaptionLabel(this, "lblIPAddressText", 112, STR_IP);
    lblIPAddress = NewTransparentLabel(this, this, "lblIPAddress", kFieldLeft, 115, 160, 15);

    BtnApply = NewButton(this, "BtnApply", 315, 138, 75, 25, UIStr(STR_APPLY));
    BtnApply->OnClick = Method(this, &TFrameExtendedAPConfig::BtnApplyClick);
    BtnApply->Default = true;

    lblAuthenticationText = CaptionLabel(this, "lblAuthenticationText", 138, STR_AUTHENTICATION);
    cBoxAuthentication = DropDownList(this, "cBoxAuthentication", kFieldLeft, 138, 100);
    // The object slot carries a plain number cast to a pointer, not an object, so it must never be
    // dereferenced or deleted.
    cBoxAuthentication->Items->AddObject(UIStr(STR_WPA2PSK), reinterpret_cast<TObject *>(std::intptr_t{6}));
    cBoxAuthentication->ItemIndex = 0;
    lblEncryptionText = CaptionLabel(this, "lblEncryptionText", 138, STR_ENCRYPTION);
    cBoxEncryption = DropDownList(this, "cBoxEncryption", kFieldLeft, 138, 100);
    cBoxEncryption->Items->AddObject(UIStr(STR_AES), reinterpret_cast<TObject *>(std::intptr_t{3}));
    cBoxEncryption->ItemIndex = 0;
    // Both lists stand at the same place, each with one preselected item, and are kept out of
    // sight. BuildConfig takes nothing from them.
    for (TControl *hidden :
         {static_cast<TControl *>(lblAuthenticationText), static_cast<TControl *>(cBoxAuthentication),
          static_cast<TControl *>(lblEncryptionText), static_cast<TControl *>(cBoxEncryption)})
        hidden->Visible = false;
}

void TFrameExtendedAPConfig::OnEnterPage(int)
{
    chboxShowPassword->Visible = QNWLAPI.bShowPassword != 0;
    // The flag is tested along with the box, because a hidden box can still be checked: with
    // bShowPassword off the key is masked whatever the box says.
    editPSKKey->PasswordChar = QNWLAPI.bShowPassword && chboxShowPassword->Checked ? 0 : '*';
    // This changes only what is seen: RestoreSettings still fills the edit and CheckValues still
    // reads it when the field is hidden.
    const bool clients = QNWLAPI.bMaxClientNumber != 0;
    lblClientNumberText->Visible = clients;
    editClientNumber->Visible = clients;
    RestoreSettings();
    if (m_pForm && m_pForm->TimerExtAPIPAddress)
        m_pForm->TimerExtAPIPAddress->Enabled = true;
}

bool TFrameExtendedAPConfig::OnLeavePage(int)
{
    return true;
}

void TFrameExtendedAPConfig::chboxShowPasswordClick(TObject *)
{
    editPSKKey->PasswordChar = QNWLAPI.bShowPassword && chboxShowPassword->Checked ? 0 : '*';
}

void TFrameExtendedAPConfig::RestoreSettings()
{
    SOFTAP_CONFIG config{};
    if (QnCall(QNWLAPI.QNWL_ReadExtAPConfig, &config) == QNWL_ERROR_SUCCESS) {
        // The stored length gives the end of the text, since a full field need not hold a zero
        // byte; the minimum keeps a length larger than the field from reading past it.
        m_strSSID.assign(config.Ssid, std::min<size_t>(config.SsidLength, sizeof config.Ssid));
        editSSID->Text = m_strSSID;
        m_strPSK.assign(config.Key, std::min<size_t>(config.KeyLength, sizeof config.Key));
        editPSKKey->Text = m_strPSK;
        // No control shows this option. It is kept as text so that BuildConfig can write back what
        // was read.
        m_strSoftAPOption = std::to_string(config.SoftAPOption);
        m_strMaxClient = std::to_string(config.MaxClientNumber);
        editClientNumber->Text = m_strMaxClient;
        m_strIPAddress = extap::IpText(config);
        lblIPAddress->Caption = m_strIPAddress;
    } else {
        DebugLog(1, "[QnUI] TFrameExtendedAPConfig::RestoreSettings: QNWL_ReadExtAPConfig failed\n");
    }
    // Runs after a failed read too. The remembered position is compared with the present Count, as
    // the list may have become shorter since the choice was made.
    extap::GetAdapters(this, 2);
    if (m_nCurAdapter < cBoxWAN->Items->Count)
        cBoxWAN->ItemIndex = m_nCurAdapter;
}

// Stops at the first refusal, in the order client number, SSID, key. Members checked before it
// have already taken their new text, so a false result must keep the caller from using
// BuildConfig.
bool TFrameExtendedAPConfig::CheckValues()
{
    m_strMaxClient = editClientNumber->Text;
    if (m_strMaxClient.empty()) {
        // An empty field means the maximum, and the 8 is put into the edit so that the user sees
        // what is applied.
        m_strMaxClient = "8";
        editClientNumber->Text = m_strMaxClient;
    }
    const std::optional<int> clients = ParseInt(m_strMaxClient);
    if (!clients) {
        DebugLog(1, "[QnUI] TFrameExtendedAPConfig::CheckValues: the client number is no number\n");
        return false;
    }
    if (*clients < kMinClients || *clients > kMaxClients) {
        ShowMessageBox(UIStr(STR_EXTAP_INVALID_MAXCLIENT), 0);
        return false;
    }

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

SOFTAP_CONFIG TFrameExtendedAPConfig::BuildConfig() const
{
    // The record starts zeroed, and members that are not set below, such as IpAddress, stay zero.
    SOFTAP_CONFIG config{};
    CopyField(config.Ssid, sizeof config.Ssid, m_strSSID, config.SsidLength);
    CopyField(config.Key, sizeof config.Key, m_strPSK, config.KeyLength);
    const std::optional<int> option = ParseInt(m_strSoftAPOption);
    config.SoftAPOption = option ? static_cast<ULONG>(*option) : 0;
    const std::optional<int> clients = ParseInt(m_strMaxClient);
    config.MaxClientNumber = clients ? static_cast<ULONG>(*clients) : 8;
    return config;
}

// The result is only logged, so BtnApplyClick goes on to the setup call even when the write fails.
void TFrameExtendedAPConfig::SaveSettings()
{
    const SOFTAP_CONFIG config = BuildConfig();
    const int rc = QnCall(QNWLAPI.QNWL_WriteExtAPConfig, config);
    DebugLog(3, "[QnUI] TFrameExtendedAPConfig::SaveSettings: QNWL_WriteExtAPConfig return %d\n", rc);
}

void TFrameExtendedAPConfig::BtnApplyClick(TObject *)
{
    extap::SharingState &sharing = extap::Sharing();
    // Cleared first, so that with nothing selected no adapter from an earlier Apply is shared.
    sharing.wanAdapter.reset();
    const int item = cBoxWAN->ItemIndex;
    if (item >= 0 && item < cBoxWAN->Items->Count) {
        m_nCurAdapter = item;
        // The item's object slot holds an index into sharing.adapters. A negative number becomes a
        // very large size_t and fails the bounds test as well.
        const auto index = static_cast<size_t>(reinterpret_cast<std::intptr_t>(cBoxWAN->Items->GetObject(item)));
        if (index < sharing.adapters.size())
            sharing.wanAdapter = sharing.adapters[index];
    }

    if (!CheckValues()) {
        DebugLog(3, "[QnUI] TFrameExtendedAPConfig::BtnApplyClick: CheckValues failed\n");
        return;
    }
    SaveSettings();
    // Built before the form's close handler runs, so the setup call gets the values just checked,
    // whatever closing does to the page.
    const SOFTAP_CONFIG config = BuildConfig();
    if (m_pForm)
        m_pForm->SysBtnCloseClick(this);
    const int rc = QnCall(QNWLAPI.QNWL_HostedNetworkSetup, config);
    DebugLog(3, "[QnUI] TFrameExtendedAPConfig::BtnApplyClick: QNWL_HostedNetworkSetup return %d\n", rc);
    if (rc != QNWL_ERROR_SUCCESS)
        return;
    extap::AccessPointStarted();
    // Without an adapter to share there is nothing to switch sharing to.
    if (!sharing.wanAdapter) {
        DebugLog(1, "[QnUI] TFrameExtendedAPConfig::BtnApplyClick: no adapter to share\n");
        return;
    }
    // The adapter is already the one being shared, so a repeated Apply renews the access point
    // without starting another thread.
    if (sharing.curWanAdapter && extap::SameAdapter(*sharing.curWanAdapter, *sharing.wanAdapter))
        return;
    sharing.curWanAdapter = sharing.wanAdapter;
    // Disabled before the thread starts, so a second Apply cannot overlap it. Only a failed start
    // enables the button again here, since then no thread is running.
    BtnApply->Enabled = false;
    if (!extap::StartEnableICSThread(*sharing.curWanAdapter, sharing.lanAdapter,
                                     m_pForm ? m_pForm->GetHandle() : HWND{}, TFormExtendedAP::MSG_EXTAP_ICS_DONE))
        BtnApply->Enabled = true;
}
