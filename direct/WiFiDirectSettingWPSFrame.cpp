/*
 * The wizard's WPS page: push button or one of three PIN methods, with the PIN, the operating
 * channel and the profile name. OnEnterPage offers the methods found in m_WpsCapability and checks
 * one; the radio handlers then set m_ulWPSType and the state of the PIN controls. OnLeavePage
 * checks the PIN, writes method and PIN into the wizard's shared record and ends in
 * StoreProfileAndChannel. When the action is to display a PIN, the page also sends it to the
 * driver at once through SendDisplayPin, on entry and on each renewal, without waiting for the
 * page to be left.
 */
#include "direct/WiFiDirectSettingWPSFrame.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The radios share the page as their parent, which under VCL's rules makes them one exclusive set:
// checking one clears the others. A radio moved into another container would leave that set.
TRadioButton *NewRadio(TFrameBase *page, const char *name, int left, int top, int width = 170)
{
    auto *radio = new TRadioButton(page);
    radio->Name = name;
    radio->Parent = page;
    radio->SetBounds(left, top, width, 20);
    return radio;
}

} // namespace

TFrameWiFiDirectSettingWPS::TFrameWiFiDirectSettingWPS(TComponent *AOwner) : TFrameBase(AOwner)
{
    // The wizard's buttons take the page's last 30 pixels: the rows end
    // above them, the operating channel beside the method's title.
    lblWPSMethodText = NewTransparentLabel(this, this, "lblWPSMethodText", 20, 6, 160, 16);
    lblOperatingChannelText = NewTransparentLabel(this, this, "lblOperatingChannelText", 194, 6, 110, 16);
    cboxOperatingChannel = new TComboBox(this);
    cboxOperatingChannel->Name = "cboxOperatingChannel";
    cboxOperatingChannel->Parent = this;
    cboxOperatingChannel->SetBounds(306, 2, 80, 22);
    cboxOperatingChannel->Style = csDropDownList;
    rBtnPBC = NewRadio(this, "rBtnPBC", 30, 28);
    // The rows below the first have the page's width to themselves.
    rBtnPIN_RegSpec = NewRadio(this, "rBtnPIN_RegSpec", 30, 48, 300);
    rBtnPIN_UserSpec = NewRadio(this, "rBtnPIN_UserSpec", 30, 68, 300);
    rBtnPIN_Default = NewRadio(this, "rBtnPIN_Default", 210, 28);
    lblPinCodeText = NewTransparentLabel(this, this, "lblPinCodeText", 20, 96, 100, 16);
    editPinCode = NewEdit(this, "editPinCode", 130, 92, 120);
    // Eight digits is the longest WPS PIN; the shorter form has four.
    editPinCode->MaxLength = 8;
    // The size of their pictures.
    BtnRenew = NewImageButton(this, "BtnRenew", 256, 90, 24, 26, gsPushButton);
    BtnRenew4 = NewImageButton(this, "BtnRenew4", 282, 90, 24, 26, gsPushButton);
    lblProfileNameText = NewTransparentLabel(this, this, "lblProfileNameText", 20, 124, 100, 16);
    editProfileName = NewEdit(this, "editProfileName", 130, 120, 164);
    editProfileName->MaxLength = 32;
    editProfileName->MaxBytes = 32;
    // Filled from the wizard on entry and read back by StoreProfileAndChannel, so the user sees
    // the name but does not change it.
    editProfileName->ReadOnly = true;

    rBtnPBC->OnClick = Method(this, &TFrameWiFiDirectSettingWPS::rBtnPBCClick);
    rBtnPIN_Default->OnClick = Method(this, &TFrameWiFiDirectSettingWPS::rBtnPIN_DefaultClick);
    rBtnPIN_UserSpec->OnClick = Method(this, &TFrameWiFiDirectSettingWPS::rBtnPIN_UserSpecClick);
    rBtnPIN_RegSpec->OnClick = Method(this, &TFrameWiFiDirectSettingWPS::rBtnPIN_RegSpecClick);
    BtnRenew->OnClick = Method(this, &TFrameWiFiDirectSettingWPS::BtnRenewClick);
    BtnRenew4->OnClick = Method(this, &TFrameWiFiDirectSettingWPS::BtnRenew4Click);
    // Setting key to 0 swallows the keystroke. Control characters below 0x20, such as Backspace,
    // pass so that editing still works. Pasted text does not come through key presses, so
    // CheckEditPinCode tests for digits again.
    editPinCode->OnKeyPress = [](TObject *, char &key) {
        if (key >= 0x20 && (key < '0' || key > '9'))
            key = 0;
    };

    // The pictures belong to the resource form, which may not exist; the buttons then stay without
    // them.
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetImagePictures(BtnRenew, r.ImgBtnRenew_Normal, r.ImgBtnRenew_Down, r.ImgBtnRenew_Disabled);
        SetImagePictures(BtnRenew4, r.ImgBtnRenew4_Normal, r.ImgBtnRenew4_Down, r.ImgBtnRenew4_Disabled);
    }
    lblWPSMethodText->Caption = UIStr(STR_WPS_TYPE);
    rBtnPBC->Caption = UIStr(STR_PBC);
    rBtnPIN_Default->Caption = UIStr(STR_WPS_TYPE_PIN);
    rBtnPIN_UserSpec->Caption = UIStr(STR_WPS_TYPE_USERPIN);
    rBtnPIN_RegSpec->Caption = UIStr(STR_WPS_TYPE_REGPIN);
    lblPinCodeText->Caption = UIStr(STR_PIN_CODE);
    BtnRenew->Hint = UIStr(STR_WPS_RENEW);
    BtnRenew4->Hint = UIStr(STR_WPS_RENEW4);
    lblProfileNameText->Caption = UIStr(STR_PROFILE_NAME);
    lblOperatingChannelText->Caption = UIStr(STR_OPERATING_CHANNEL);
    const char *const section = "WiFiDirectSettingWPSFrame";
    // Placement runs last, over the bounds set above. The profile name and channel keys here are
    // also read by the autonomous owner page, so a change in the skin moves them on both.
    const std::pair<TControl *, const char *> placed[] = {
        {lblWPSMethodText, "lblWPSMethodTextPos"},
        {rBtnPBC, "rBtnPBCPos"},
        {rBtnPIN_Default, "rBtnPIN_DefaultPos"},
        {rBtnPIN_UserSpec, "rBtnPIN_UserSpecPos"},
        {rBtnPIN_RegSpec, "rBtnPIN_RegSpecPos"},
        {lblPinCodeText, "lblPinCodeTextPos"},
        {editPinCode, "editPinCodePos"},
        {BtnRenew, "BtnRenewPos"},
        {BtnRenew4, "BtnRenew4Pos"},
        {lblProfileNameText, "lblProfileNameTextPos"},
        {editProfileName, "editProfileNamePos"},
        {lblOperatingChannelText, "lblOperatingChannelTextPos"},
        {cboxOperatingChannel, "cboxOperatingChannelPos"},
    };
    for (const auto &[control, key] : placed)
        PlaceFromSkin(control, section, key);
}

// Both renew buttons share one enabled state; which of them is visible is settled in OnEnterPage.
// The PIN text is left alone, so each handler sets it after this call.
void TFrameWiFiDirectSettingWPS::SetPinControls(bool enabled, bool readOnly, bool renew)
{
    lblPinCodeText->Enabled = enabled;
    editPinCode->Enabled = enabled;
    editPinCode->ReadOnly = readOnly;
    BtnRenew->Enabled = renew;
    BtnRenew4->Enabled = renew;
}

// Push button needs no PIN: the field is disabled and emptied, and OnLeavePage skips the PIN check
// for it.
void TFrameWiFiDirectSettingWPS::rBtnPBCClick(TObject *Sender)
{
    m_ulWPSType = WIFI_DIRECT_WPSE_PBC_MODE;
    SetPinControls(false, false, false);
    editPinCode->Text = "";
}

// The PIN may be typed or generated here. This is the one method whose check digit OnLeavePage has
// verified.
void TFrameWiFiDirectSettingWPS::rBtnPIN_DefaultClick(TObject *Sender)
{
    m_ulWPSType = WIFI_DIRECT_WPSE_PIN_MODE_DEFAULT;
    SetPinControls(true, false, true);
    editPinCode->Text = "";
}

// The user types the PIN the other side shows, so there is nothing to generate and the renew
// buttons are off. The starting text depends on the action: the stored PIN for a displayed
// profile, empty for a connection, and otherwise the text kept when the page was last left.
void TFrameWiFiDirectSettingWPS::rBtnPIN_UserSpecClick(TObject *Sender)
{
    m_ulWPSType = WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC;
    SetPinControls(true, false, false);
    const int action = FormWiFiDirectSetting ? FormWiFiDirectSetting->m_enumActionTpye : ACTION_NONE;
    if (action == ACTION_Profile_DETAIL) {
        m_strTempPinCode = PinDisplayText(m_ulPin);
        editPinCode->Text = m_strTempPinCode;
    } else if (action == ACTION_CONNECT) {
        editPinCode->Text = "";
    } else {
        editPinCode->Text = m_strTempPinCode;
    }
}

// This side supplies the PIN, so the field is read-only and changes only through the renew
// buttons.
void TFrameWiFiDirectSettingWPS::rBtnPIN_RegSpecClick(TObject *Sender)
{
    m_ulWPSType = WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC;
    SetPinControls(true, true, true);
    editPinCode->Text = PinDisplayText(m_ulPin);
}

// Uses a zeroed record of its own, so the wizard's record is not disturbed. The number has lost
// its leading zeros, and its digit count picks the form: 1234567 has seven digits and goes out as
// "01234567", while 123 goes out as "0123". fourDigitForm forces the short form.
void TFrameWiFiDirectSettingWPS::SendDisplayPin(ULONG pin, bool fourDigitForm)
{
    WIFIDIRECT_WPSE_PROFILE record{};
    record.ConfigMode = CONFIG_MODE_SET_GO_WPS;
    record.WpsMethod = WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(pin));
    const size_t n = std::strlen(digits);
    char text[16];
    if (!fourDigitForm && n >= 5 && n <= 8) {
        std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(pin));
        // Exactly eight characters are copied, without the terminator.
        std::memcpy(record.PIN, text, 8);
    } else {
        // The remainder keeps the text to four digits whatever the value.
        std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(pin % 10000));
        PinBytes(text, record.PIN);
    }
    DebugLog(3, "[QnUI] display PIN: QNWL_SetWifiDirectWpseConfig(9) return %d\n",
             QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &record));
}

// The order matters: everything is switched off first, then checking a radio runs its handler,
// which switches on what the method needs, and last the locks for a displayed profile go over
// that.
void TFrameWiFiDirectSettingWPS::OnEnterPage(int)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    const int action = wizard.m_enumActionTpye;
    for (TRadioButton *radio : {rBtnPBC, rBtnPIN_Default, rBtnPIN_UserSpec, rBtnPIN_RegSpec}) {
        // Cleared first so that the later Checked = true is a change. VCL runs OnClick on such a
        // change, and that handler is what sets m_ulWPSType, even when the method is the same as
        // on the last visit.
        radio->Checked = false;
        radio->Enabled = false;
    }
    // This method is not among the offers below, so it stays hidden and disabled on each visit.
    rBtnPIN_Default->Visible = false;
    editPinCode->Enabled = false;
    BtnRenew->Enabled = false;
    BtnRenew4->Enabled = false;
    BtnRenew4->Visible = QNWLAPI.bSupport4DigitPin != 0;
    BtnRenew->Visible = QNWLAPI.bSupport8DigitPin != 0;
    // The PIN is masked only when this bit stands alone in the capability. With a second bit set,
    // the equality fails and the PIN shows in plain digits.
    editPinCode->PasswordChar = m_WpsCapability == WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC ? '*' : '\0';

    // The order is a priority, lowest first: each match takes the check from the one before. A
    // peer offering both the registrar PIN and push button ends with push button selected, and
    // both radios enabled.
    const std::pair<ULONG, TRadioButton *> offers[] = {
        {WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC, rBtnPIN_RegSpec},
        {WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC, rBtnPIN_UserSpec},
        {WIFI_DIRECT_WPSE_PBC_MODE, rBtnPBC},
    };
    bool any = false;
    for (const auto &[bit, radio] : offers) {
        if (!(m_WpsCapability & bit))
            continue;
        any = true;
        radio->Enabled = true;
        radio->Checked = true;
        if (radio->Showing())
            radio->SetFocus();
    }
    // With none of the three bits set, push button is offered as the fallback, so that one method
    // is always selectable.
    if (!any) {
        rBtnPBC->Enabled = true;
        rBtnPBC->Checked = true;
        if (rBtnPBC->Showing())
            rBtnPBC->SetFocus();
    }
    // The PIN goes to the driver on entry, and the wizard keeps the same value.
    if (action == ACTION_DISPLAY_PIN) {
        SendDisplayPin(m_ulPin, false);
        wizard.m_ulWiFiDirectDefPin = m_ulPin;
    }
    // Comes after the radios were checked, because their handlers may have enabled the renew
    // buttons. Only Enabled is cleared, so the selected method can still be seen.
    if (action == ACTION_Profile_DETAIL) {
        editPinCode->ReadOnly = true;
        for (TControl *c :
             std::initializer_list<TControl *>{rBtnPIN_Default, rBtnPIN_UserSpec, rBtnPIN_RegSpec, BtnRenew, BtnRenew4})
            c->Enabled = false;
    }
    BOOL persist = 0;
    QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist);
    m_bPersist = persist;
    // The profile name matters to the user only while persistent groups are on. It is filled in
    // either case, since leaving the page reads it.
    lblProfileNameText->Visible = persist != 0;
    editProfileName->Visible = persist != 0;
    editProfileName->Text = wizard.m_strProfileName;
    wizard.CheckCountryRegion(m_strOperatingChannel, cboxOperatingChannel, FALSE, FALSE);
    cboxOperatingChannel->Enabled = action != ACTION_Profile_DETAIL;
}

// The library's WPS version decides which lengths count: below 0x20 eight digits only, from 0x20
// also four. 0x10 is assumed when the function is absent, fails or reports 0, which leaves the
// stricter rule.
std::string TFrameWiFiDirectSettingWPS::CheckEditPinCode(const std::string &pin, BOOL bDefault)
{
    ULONG version = 0x10;
    if (QNWLAPI.QNWL_QueryWPSVersion) {
        ULONG reported = 0;
        if (QNWLAPI.QNWL_QueryWPSVersion(&reported) && reported != 0)
            version = reported;
        else
            DebugLog(1, "[QnUI] QNWL_QueryWPSVersion() return FALSE\n");
    }
    // An empty PIN passes this test, since it holds no wrong character; the length test refuses
    // it.
    const bool digits = pin.find_first_not_of("0123456789") == std::string::npos;
    const bool length = version < 0x20 ? pin.size() == 8 : (pin.size() == 4 || pin.size() == 8);
    if (!length || !digits)
        return "Invaild Pin Code";
    // The last of eight digits is a checksum over the first seven: 12345670 splits into 1234567
    // and the check digit 0. Four-digit PINs carry none, and the caller asks for this test only
    // with rBtnPIN_Default.
    if (bDefault && pin.size() != 4) {
        const ULONG value = static_cast<ULONG>(std::strtoul(pin.c_str(), nullptr, 10));
        if (value % 10 != ComputeWPSPinChecksum(value / 10))
            return "Pin Code error";
    }
    return {};
}

// Returns false to keep the page open. Method and PIN are written before StoreProfileAndChannel
// runs, so they are already in the record if the profile name is then refused.
bool TFrameWiFiDirectSettingWPS::OnLeavePage(int)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    WIFIDIRECT_WPSE_PROFILE &R = wizard.m_data_WIFIDIRECT_WPSE_Profile;
    const std::string pin = editPinCode->Text;
    const bool pinMethod = rBtnPIN_Default->Checked || rBtnPIN_UserSpec->Checked || rBtnPIN_RegSpec->Checked;
    // An empty PIN is allowed for the user-specified method: only the method is stored, and the
    // record's PIN bytes stay as they were.
    if (pin.empty() && rBtnPIN_UserSpec->Checked) {
        R.WpsMethod = m_ulWPSType;
    } else {
        if (pinMethod) {
            const std::string problem = CheckEditPinCode(pin, rBtnPIN_Default->Checked);
            if (!problem.empty()) {
                ShowMessageBox(problem, 0);
                return false;
            }
        } else if (!rBtnPBC->Checked) {
            // With no method selected the page stays open without a message.
            return false;
        }
        R.WpsMethod = m_ulWPSType;
        // Cleared first because a four-digit PIN fills only the first four bytes; digits of an
        // earlier eight-digit PIN would otherwise remain behind it.
        std::memset(R.PIN, 0, sizeof R.PIN);
        if (pinMethod) {
            // Kept so that rBtnPIN_UserSpecClick can put the text back on a later visit.
            m_strTempPinCode = pin;
            std::memcpy(R.PIN, pin.data(), std::min(pin.size(), sizeof R.PIN));
            // Only this method updates the numeric PIN that SendDisplayPin and PinDisplayText work
            // from. Base 10 is given so that a leading zero is not read as octal: "01234567"
            // becomes 1234567.
            if (rBtnPIN_RegSpec->Checked)
                m_ulPin = static_cast<ULONG>(std::strtoul(pin.c_str(), nullptr, 10));
        }
    }
    return StoreProfileAndChannel(editProfileName, cboxOperatingChannel, m_strProfileNameText, m_strOperatingChannel);
}

// Padding restores the leading zeros the number cannot hold: 1234567 shows as "01234567". Under
// the display action the new PIN is sent at once and kept here and in the wizard; under the others
// it counts only when the page is left.
void TFrameWiFiDirectSettingWPS::BtnRenewClick(TObject *Sender)
{
    ULONG pin = 0;
    GenerateWPSPin8(&pin);
    char text[16];
    std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(pin));
    editPinCode->Text = text;
    if (FormWiFiDirectSetting && FormWiFiDirectSetting->m_enumActionTpye == ACTION_DISPLAY_PIN) {
        SendDisplayPin(pin, false);
        m_ulPin = pin;
        FormWiFiDirectSetting->m_ulWiFiDirectDefPin = pin;
    }
}

// The four-digit counterpart: 42 shows as "0042". It passes true to SendDisplayPin so that the
// short form is sent.
void TFrameWiFiDirectSettingWPS::BtnRenew4Click(TObject *Sender)
{
    ULONG pin = 0;
    GenerateWPSPin4(&pin);
    char text[16];
    std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(pin));
    editPinCode->Text = text;
    if (FormWiFiDirectSetting && FormWiFiDirectSetting->m_enumActionTpye == ACTION_DISPLAY_PIN) {
        SendDisplayPin(pin, true);
        m_ulPin = pin;
        FormWiFiDirectSetting->m_ulWiFiDirectDefPin = pin;
    }
}
