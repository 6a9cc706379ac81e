/*
 * Three pages of the Wi-Fi Direct settings wizard and the helpers they share with the WPS page.
 * Each page fills its controls from the wizard in OnEnterPage; OnLeavePage checks them, returns
 * false to refuse, and otherwise stores the result. The advanced and autonomous owner pages write
 * into the wizard's one WIFIDIRECT_WPSE_PROFILE record, while the device name page sets only
 * m_strDeviceName, which StoreProfileAndChannel later copies into that record. The device name
 * therefore has to be settled before a page that ends in StoreProfileAndChannel is left.
 */
#include "direct/WiFiDirectSettingPages.h"

#include "core/DebugLog.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/WiFiDirectSettingForm.h"
#include "platform/vcl/IniFiles.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Paths.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <cstdlib>
#include <cstring>

namespace {

TLabel *PageLabel(TFrameBase *page, const char *name, int left, int top, int width)
{
    return NewTransparentLabel(page, page, name, left, top, width, 16);
}

TComboBox *NewChannelBox(TWinControl *page, const char *name, int left, int top)
{
    auto *combo = new TComboBox(page);
    combo->Name = name;
    combo->Parent = page;
    combo->SetBounds(left, top, 80, 22);
    combo->Style = csDropDownList;
    return combo;
}

} // namespace

// The number comes from the data attached to the item, not from its caption. ItemIndex is negative
// when nothing is selected, so it is tested before the lookup; a failed lookup gives the same
// empty text.
std::string SelectedChannelText(TComboBox *combo)
{
    int channel = 0;
    if (combo->ItemIndex < 0 || !ComboGetItemData(combo, combo->ItemIndex, &channel))
        return {};
    return std::to_string(channel);
}

// The autonomous owner page and the WPS page both end their OnLeavePage here. On a refusal the
// caller's profileName already holds the rejected text, but the channel and the record are
// untouched.
bool StoreProfileAndChannel(TEdit *editProfileName, TComboBox *channels, std::string &profileName, std::string &channel)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    WIFIDIRECT_WPSE_PROFILE &R = wizard.m_data_WIFIDIRECT_WPSE_Profile;
    profileName = editProfileName->Text;
    // size() counts bytes, not characters: 32 bytes pass and 33 are refused, so a name in a
    // multibyte encoding reaches the limit with fewer characters.
    if (profileName.empty() || profileName.size() > 32) {
        ShowMessageBox(UIStr(STR_PROFILENAMELENGTH), 0);
        return false;
    }
    channel = SelectedChannelText(channels);
    wizard.CheckCountryRegion(channel, channels, FALSE, FALSE);
    // atoi turns an empty text into 0, so a box without a selection stores channel 0.
    R.ulOperatingChannel = static_cast<ULONG>(std::atoi(channel.c_str()));
    PutRecordText(R.ProfileName, sizeof R.ProfileName, profileName);
    // The device name is not on the calling page: it is what the device name page left in the
    // wizard. PutRecordText's result is kept as the length that goes with the bytes.
    R.DeviceNameLength = PutRecordText(R.DeviceName, sizeof R.DeviceName, wizard.m_strDeviceName);
    return true;
}

// The INI file is opened anew for each control. A missing key hands the text "1,0,0" to
// ApplySkinPlacement, so that call gets a value in the usual form either way.
void PlaceFromSkin(TControl *control, const char *section, const char *key)
{
    const std::string value = TIniFile(QnExeDir() + "QnSkin.ini").ReadString(section, key, "1,0,0");
    ApplySkinPlacement(control, value);
}

// ---------------------------------------------------------------------------
// Device name

TFrameWiFiDirectSettingDeviceName::TFrameWiFiDirectSettingDeviceName(TComponent *AOwner) : TFrameBase(AOwner)
{
    // The order of the two items is a contract with OnEnterPage and OnLeavePage: index 0 is the
    // computer's name, index 1 the typed one. The second item has no caption because the edit box,
    // placed inside the group's rectangle, stands for it.
    rGrpDeviceName = new TRadioGroup(this);
    rGrpDeviceName->Name = "rGrpDeviceName";
    rGrpDeviceName->Parent = this;
    rGrpDeviceName->SetBounds(20, 10, 360, 120);
    editDeviceName = NewEdit(this, "editDeviceName", 60, 92, 300);
    // Two separate limits: 15 for MaxLength and kMaxName, 32, for the bytes. OnLeavePage tests the
    // byte length only.
    editDeviceName->MaxLength = 15;
    editDeviceName->MaxBytes = static_cast<int>(kMaxName);
    // Zeroed so that the name reads as empty if the call writes nothing. size passes the buffer's
    // capacity in.
    char name[256] = {};
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    m_strComputerName = name;
    rGrpDeviceName->Caption = UIStr(STR_ENTER_DEVICE_NAME);
    rGrpDeviceName->Items->Add(UIStr(STR_COM_NAME) + " " + m_strComputerName);
    rGrpDeviceName->Items->Add("");
}

// A wizard name that is set and differs from the computer's selects the typed choice. An equal or
// empty name selects the first item and leaves the edit's text alone.
void TFrameWiFiDirectSettingDeviceName::OnEnterPage(int)
{
    const std::string &name = FormWiFiDirectSetting->m_strDeviceName;
    if (name != m_strComputerName && !name.empty()) {
        editDeviceName->Text = name;
        rGrpDeviceName->ItemIndex = 1;
    } else {
        rGrpDeviceName->ItemIndex = 0;
    }
    // The focus is set only while the group is really on screen; a page can be entered before it
    // shows.
    if (rGrpDeviceName->Showing())
        rGrpDeviceName->SetFocus();
}

// Only item 1 reads the edit box; any other state, no selection included, takes the computer's
// name. If the user types exactly the computer's name it is stored, and the next OnEnterPage shows
// it as the first choice.
bool TFrameWiFiDirectSettingDeviceName::OnLeavePage(int)
{
    if (rGrpDeviceName->ItemIndex == 1) {
        const std::string name = editDeviceName->Text;
        if (name.empty() || name.size() > kMaxName) {
            ShowMessageBox(UIStr(STR_DEVICE_NAME_LENGTH), 0);
            return false;
        }
        FormWiFiDirectSetting->m_strDeviceName = name;
    } else {
        FormWiFiDirectSetting->m_strDeviceName = m_strComputerName;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Advanced

TFrameWiFiDirectSettingAdvanced::TFrameWiFiDirectSettingAdvanced(TComponent *AOwner) : TFrameBase(AOwner)
{
    lblSSIDText = PageLabel(this, "lblSSIDText", 20, 20, 150);
    editSSID = NewEdit(this, "editSSID", 180, 16, 180);
    // One limit counts for MaxLength, the other for bytes: the second is tied to the record's Ssid
    // array, so it follows if that array changes size.
    editSSID->MaxLength = 32;
    editSSID->MaxBytes = sizeof(WIFIDIRECT_WPSE_PROFILE::Ssid);
    lblIntentIndexText = PageLabel(this, "lblIntentIndexText", 20, 55, 150);
    editIntentIndex = NewEdit(this, "editIntentIndex", 180, 51, 180);
    editIntentIndex->MaxLength = 32;
    lblListeningChannelText = PageLabel(this, "lblListeningChannelText", 20, 90, 150);
    cboxListeningChannel = NewChannelBox(this, "cboxListeningChannel", 180, 86);
    lblSSIDText->Caption = UIStr(STR_SSID);
    lblIntentIndexText->Caption = UIStr(STR_INTENT_INDEX);
    lblListeningChannelText->Caption = UIStr(STR_LINTENING_CHANNEL);
    // These placements are read from the WPS page's section of the skin, not from one of this
    // page's own. A change of that section name has to be made on each page that uses it.
    const char *const section = "WiFiDirectSettingWPSFrame";
    PlaceFromSkin(lblSSIDText, section, "lblSSIDTextPos");
    PlaceFromSkin(editSSID, section, "editSSIDPos");
    PlaceFromSkin(lblIntentIndexText, section, "lblIntentIndexTextPos");
    PlaceFromSkin(editIntentIndex, section, "editIntentIndexPos");
    PlaceFromSkin(lblListeningChannelText, section, "lblListeningChannelTextPos");
    PlaceFromSkin(cboxListeningChannel, section, "cboxListeningChannelPos");
}

void TFrameWiFiDirectSettingAdvanced::OnEnterPage(int)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    // The controls are unlocked first because an earlier visit under another action may have left
    // them disabled or read-only.
    editIntentIndex->ReadOnly = false;
    editIntentIndex->Enabled = true;
    cboxListeningChannel->Enabled = true;
    editSSID->Text = wizard.m_strSSID;
    switch (wizard.m_enumActionTpye) {
    // The field holds words here instead of a number, which is why OnLeavePage does not parse it
    // for this action.
    case ACTION_AUTONOMOUSGO:
        editIntentIndex->Text = "Autonomous GO index";
        editIntentIndex->Enabled = false;
        break;
    case ACTION_Profile_DETAIL:
        // The intent value that marks an autonomous owner is shown in words; another value, such
        // as 7, is shown as "7". In this action the page only displays a profile, so both fields
        // are locked.
        editIntentIndex->Text = m_nIntentIndex == static_cast<int>(kAutonomousGoIntent)
                                    ? std::string("Autonomous GO index")
                                    : std::to_string(m_nIntentIndex);
        editIntentIndex->ReadOnly = true;
        cboxListeningChannel->Enabled = false;
        break;
    default: editIntentIndex->Text = std::to_string(m_nIntentIndex); break;
    }
    wizard.CheckCountryRegion(m_strListenChannel, cboxListeningChannel, TRUE, !QNWLAPI.bSupportAdvanceSettings);
}

// The checks come before the first write to the record, so a refusal leaves the record as it was.
// m_strListenChannel is the exception among the page's members: it is taken before the intent is
// checked.
bool TFrameWiFiDirectSettingAdvanced::OnLeavePage(int)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    WIFIDIRECT_WPSE_PROFILE &R = wizard.m_data_WIFIDIRECT_WPSE_Profile;
    const std::string ssid = editSSID->Text;
    if (ssid.empty()) {
        ShowMessageBox(UIStr(STR_ADHOCINPUTSSID), 0);
        return false;
    }
    m_strListenChannel = SelectedChannelText(cboxListeningChannel);
    wizard.CheckCountryRegion(m_strListenChannel, cboxListeningChannel, TRUE, FALSE);
    // The intent has three sources: the fixed owner value for an autonomous group, the unchanged
    // m_nIntentIndex for a displayed profile, and the typed number for the other actions.
    if (wizard.m_enumActionTpye == ACTION_AUTONOMOUSGO) {
        m_nIntentIndex = static_cast<int>(kAutonomousGoIntent);
    } else if (wizard.m_enumActionTpye != ACTION_Profile_DETAIL) {
        const std::string text = editIntentIndex->Text;
        char *end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        // The end pointer catches trailing text. "7" is accepted, "7x" stops at the x and is
        // refused, "16" fails the range, and an empty text needs its own test because strtol would
        // return 0 with end at the terminator.
        if (text.empty() || *end != '\0' || value < 0 || value > 15) {
            ShowMessageBox(UIStr(STR_MSG_INTENTINDEXINVALID), 0);
            return false;
        }
        m_nIntentIndex = static_cast<int>(value);
    }
    m_strSSIDText = ssid;
    R.SsidLength = PutRecordText(reinterpret_cast<char *>(R.Ssid), sizeof R.Ssid, ssid);
    // The listening channel stays 0 in the record unless the library reports support for advanced
    // settings, whatever the box shows.
    R.ulListenChannel = 0;
    if (QNWLAPI.bSupportAdvanceSettings)
        R.ulListenChannel = static_cast<ULONG>(std::atoi(m_strListenChannel.c_str()));
    R.GoIntentIdx = static_cast<ULONG>(m_nIntentIndex);
    return true;
}

// ---------------------------------------------------------------------------
// Autonomous group owner

TFrameWiFiDirectSettingAutonomousGO::TFrameWiFiDirectSettingAutonomousGO(TComponent *AOwner) : TFrameBase(AOwner)
{
    grpBoxAutoGO = new TGroupBox(this);
    grpBoxAutoGO->Name = "grpBoxAutoGO";
    grpBoxAutoGO->Parent = this;
    // The group ends above the wizard's buttons at the page's bottom.
    grpBoxAutoGO->SetBounds(10, 4, 380, 136);
    // The page owns these labels but the group box is their parent, so left and top count from the
    // group's corner, not the page's.
    const auto label = [this](const char *name, int left, int top, int width) {
        return NewTransparentLabel(this, grpBoxAutoGO, name, left, top, width, 16);
    };
    lblSecurityText = label("lblSecurityText", 12, 20, 150);
    lblSecurity = label("lblSecurity", 170, 20, 180);
    lblPreshedKeyText = label("lblPreshedKeyText", 12, 46, 150);
    editlPreshedKey = NewEdit(grpBoxAutoGO, "editlPreshedKey", 170, 42, 195);
    // A WPA2 key is a passphrase of at most 63 characters or 64 hexadecimal digits, so 64 holds
    // the longest form. CheckKey decides whether the text is acceptable.
    editlPreshedKey->MaxLength = 64;
    editlPreshedKey->MaxBytes = sizeof(WIFIDIRECT_WPSE_PROFILE::Key);
    lblOperatingChannelText = label("lblOperatingChannelText", 12, 74, 150);
    cboxOperatingChannel = NewChannelBox(grpBoxAutoGO, "cboxOperatingChannel", 170, 70);
    lblProfileNameText = label("lblProfileNameText", 12, 102, 150);
    editProfileName = NewEdit(grpBoxAutoGO, "editProfileName", 170, 98, 195);
    editProfileName->MaxLength = 32;
    editProfileName->MaxBytes = 32;
    // The user cannot edit this name. OnEnterPage fills it from the wizard, and
    // StoreProfileAndChannel reads it back on leaving.
    editProfileName->ReadOnly = true;
    ApplyCaptions();
}

// Runs from the constructor and again on each entry, so captions and placement are read afresh
// whenever the page is shown.
void TFrameWiFiDirectSettingAutonomousGO::ApplyCaptions()
{
    grpBoxAutoGO->Caption = UIStr(STR_WIFIDIRECT_CONFIG_AUTOGO);
    lblSecurityText->Caption = UIStr(STR_WIFIDIRECT_SECURITY_TYPE);
    lblPreshedKeyText->Caption = UIStr(STR_WPAPSKKEY);
    lblProfileNameText->Caption = UIStr(STR_PROFILE_NAME);
    lblOperatingChannelText->Caption = UIStr(STR_OPERATING_CHANNEL);
    lblSecurity->Caption = "WPA2PSK AES";
    const char *const page = "WiFiDirectSettingAutonomousGO";
    PlaceFromSkin(grpBoxAutoGO, page, "grpBoxAutoGOPos");
    PlaceFromSkin(lblSecurityText, page, "lblSecurityTextPos");
    PlaceFromSkin(lblSecurity, page, "lblSecurityPos");
    PlaceFromSkin(lblPreshedKeyText, page, "lblPreshedKeyTextPos");
    PlaceFromSkin(editlPreshedKey, page, "editlPreshedKeyPos");
    // The profile name and operating channel take the placement keys of the WPS page, so one skin
    // entry places them on both pages.
    const char *const wps = "WiFiDirectSettingWPSFrame";
    PlaceFromSkin(lblProfileNameText, wps, "lblProfileNameTextPos");
    PlaceFromSkin(editProfileName, wps, "editProfileNamePos");
    PlaceFromSkin(lblOperatingChannelText, wps, "lblOperatingChannelTextPos");
    PlaceFromSkin(cboxOperatingChannel, wps, "cboxOperatingChannelPos");
}

void TFrameWiFiDirectSettingAutonomousGO::OnEnterPage(int)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    ApplyCaptions();
    editlPreshedKey->Text = m_strKey;
    const int action = wizard.m_enumActionTpye;
    // The key is locked in two cases: when a profile is only displayed, and when the owner's key
    // is to be set while the driver reads back the combined station and Wi-Fi Direct mode.
    editlPreshedKey->ReadOnly =
        (action == ACTION_SET_GO_KEY && QnCall(QNWLAPI.QNWL_ReadOpMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) ||
        action == ACTION_Profile_DETAIL;
    // Starts at 0, so persistence counts as off if the query writes nothing.
    BOOL persist = 0;
    QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist);
    m_bPersist = persist;
    // The name is hidden here whatever the persist state, unlike on the WPS page. It still has to
    // be filled, because StoreProfileAndChannel refuses an empty name on leaving.
    lblProfileNameText->Visible = false;
    editProfileName->Visible = false;
    editProfileName->Text = wizard.m_strProfileName;
    wizard.CheckCountryRegion(m_strOperatingChannel, cboxOperatingChannel, FALSE, FALSE);
    cboxOperatingChannel->Enabled = action != ACTION_Profile_DETAIL;
}

// The typed text goes into m_strKey before it is tested, so a refused key stays there and
// OnEnterPage would show it again. The message points at the edit box and carries
// KeyCharacterNote's addition about the key.
BOOL TFrameWiFiDirectSettingAutonomousGO::CheckKey()
{
    m_strKey = editlPreshedKey->Text;
    if (!qn::IsWpaPassPhrase(m_strKey)) {
        ShowMessageAbout(editlPreshedKey, UIStr(STR_MSGWPA2PSKKEYINVALID) + qn::KeyCharacterNote(m_strKey));
        return FALSE;
    }
    return TRUE;
}

bool TFrameWiFiDirectSettingAutonomousGO::OnLeavePage(int)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    WIFIDIRECT_WPSE_PROFILE &R = wizard.m_data_WIFIDIRECT_WPSE_Profile;
    const int action = wizard.m_enumActionTpye;
    // Only these two actions read and check the edit box. Under the others m_strKey keeps the
    // value it had, and that value goes into the record.
    if ((action == ACTION_AUTONOMOUSGO || action == ACTION_SET_GO_KEY) && !CheckKey())
        return false;
    R.KeyLength = PutRecordText(R.Key, sizeof R.Key, m_strKey);
    // The key is already in the record at this point: if the profile name is refused, the page
    // stays open with the new key stored.
    return StoreProfileAndChannel(editProfileName, cboxOperatingChannel, m_strProfileNameText, m_strOperatingChannel);
}
