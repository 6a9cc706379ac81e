/*
 * Runs a Wi-Fi Direct settings wizard in which one action code, m_enumActionTpye, decides which
 * pages appear and what happens at the end. The action has to be set before the form is shown,
 * because FormShow uses it to clear or load the shared connection record, preset the pages and
 * pick the first one. Next leaves the page in front through ShowPage and, after the last page,
 * writes the device name, sends a PIN, saves a profile or passes the record to the QNWLAPI
 * library. Results reach the main form through FormWiFiDirect, whose m_bOK is 0 on opening and on
 * cancel. Small helpers convert between fixed-size record fields and strings.
 */
#include "direct/WiFiDirectSettingForm.h"

#include "common/Utf.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/PinProtect.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "platform/win32/Files.h"
#include "ui/MessageHelpers.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TFormWiFiDirectSetting *FormWiFiDirectSetting = nullptr;

namespace {

// The alphabet of generated SSIDs (without a lower-case t, as stored groups have it).
constexpr const char *kSsidAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrsuvwxyz0123456789";

// Decides for ACTION_WPS whether the PIN field is copied into the record that is sent; for other
// methods that field stays zero.
bool IsPinMethod(ULONG method)
{
    return method == WIFI_DIRECT_WPSE_PIN_MODE_DEFAULT || method == WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC ||
           method == WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC;
}

// Leading zeros are lost in the number: "00123456" becomes 123456. An empty field gives 0, which
// m_ulWiFiDirectDefPin uses to mean that no PIN is kept yet.
ULONG PinNumber(const char *pin, size_t size)
{
    return static_cast<ULONG>(std::strtoul(RecordText(pin, size).c_str(), nullptr, 10));
}

} // namespace

std::string RecordText(const char *field, size_t size)
{
    // strnlen stops at the field's size, so a field filled to its last byte, with no terminating
    // zero, is still read within bounds.
    return std::string(field, strnlen(field, size));
}

ULONG PutRecordText(char *field, size_t size, const std::string &text)
{
    std::memset(field, 0, size);
    // A text of `size` bytes or more fills the field and leaves no terminating zero, so readers
    // need the returned length or a bounded read such as RecordText. The cut is made by bytes and
    // takes no account of multi-byte characters.
    const size_t length = std::min(text.size(), size);
    std::memcpy(field, text.data(), length);
    return static_cast<ULONG>(length);
}

void PinBytes(const std::string &pin, char out[8])
{
    // A longer PIN is cut to its first eight bytes. The output has no terminating zero, so it has
    // to be passed on with its length.
    if (pin.size() >= 8) {
        std::memcpy(out, pin.data(), 8);
        return;
    }
    // Shorter PINs are right-aligned behind the filler: "1234" gives FF FF FF FF 31 32 33 34, and
    // an empty PIN gives eight FF bytes.
    std::memset(out, 0xFF, 8);
    std::memcpy(out + 8 - pin.size(), pin.data(), pin.size());
}

// Builds the four pages hidden, then the buttons and the timer, and hooks up the handlers. Nothing
// here depends on the action; that part is left to FormShow, so one form object can be opened
// again for different actions.
TFormWiFiDirectSetting::TFormWiFiDirectSetting(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectSetting";
    ClientWidth = 400;
    ClientHeight = 218;

    FrameWiFiDirectSettingDeviceName = PlacePage(new TFrameWiFiDirectSettingDeviceName(this), 172);
    FrameWiFiDirectSettingWPS = PlacePage(new TFrameWiFiDirectSettingWPS(this), 172);
    FrameWiFiDirectSettingAdvanced = PlacePage(new TFrameWiFiDirectSettingAdvanced(this), 172);
    FrameWiFiDirectSettingAutonomousGO = PlacePage(new TFrameWiFiDirectSettingAutonomousGO(this), 172);
    FrameWiFiDirectSettingDeviceName->Name = "FrameWiFiDirectSettingDeviceName";
    FrameWiFiDirectSettingWPS->Name = "FrameWiFiDirectSettingWPS";
    FrameWiFiDirectSettingAdvanced->Name = "FrameWiFiDirectSettingAdvanced";
    FrameWiFiDirectSettingAutonomousGO->Name = "FrameWiFiDirectSettingAutonomousGO";
    for (TFrameBase *page : {static_cast<TFrameBase *>(FrameWiFiDirectSettingDeviceName),
                             static_cast<TFrameBase *>(FrameWiFiDirectSettingWPS),
                             static_cast<TFrameBase *>(FrameWiFiDirectSettingAdvanced),
                             static_cast<TFrameBase *>(FrameWiFiDirectSettingAutonomousGO)})
        page->Visible = false;

    BtnWiFiDirectCancel = NewImageButton(this, "BtnWiFiDirectCancel", 300, 188, 24, 26, gsPushButton);
    BtnWiFiDirectBack = NewImageButton(this, "BtnWiFiDirectBack", 326, 188, 24, 26, gsPushButton);
    BtnWiFiDirectNext = NewImageButton(this, "BtnWiFiDirectNext", 352, 188, 24, 26, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectSetting::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);
    BtnWiFiDirectCancel->OnClick = Method(this, &TFormWiFiDirectSetting::BtnWiFiDirectCancelClick);
    BtnWiFiDirectBack->OnClick = Method(this, &TFormWiFiDirectSetting::BtnWiFiDirectBackClick);
    BtnWiFiDirectNext->OnClick = Method(this, &TFormWiFiDirectSetting::BtnWiFiDirectNextClick);
    BtnWiFiDirectNext->Default = true;
    BtnWiFiDirectCancel->Cancel = true;

    // FormShow stops this timer on each opening and starts it only for the two actions that answer
    // a peer.
    TimerPopupSettingTimeOut = NewTimer(this, "TimerPopupSettingTimeOut", kAnswerTimeOutMs,
                                        Method(this, &TFormWiFiDirectSetting::TimerPopupSettingTimeOutTimer));

    OnCreate = Method(this, &TFormWiFiDirectSetting::FormCreate);
    OnShow = Method(this, &TFormWiFiDirectSetting::FormShow);
}

TFormWiFiDirectSetting::~TFormWiFiDirectSetting()
{
    // The handler set in FormCreate captures this form, so it has to go before the form does, or
    // the progress box would call into a destroyed object. The comparison keeps a form that is not
    // the current instance from removing the current one's handler.
    if (FormProgressMsg && FormWiFiDirectSetting == this)
        FormProgressMsg->m_fnPeerMac = nullptr;
    ForgetInstance(FormWiFiDirectSetting, this);
}

void TFormWiFiDirectSetting::FormCreate(TObject *Sender)
{
    // Without the resource form the buttons get no pictures here, but hints, positions and the
    // peer handler are still set up.
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgWiFiDirectSettingForm, SysBtnClose, r.ImgBtnWiFiDirectSettingFromClose_Normal,
                        r.ImgBtnWiFiDirectSettingFromClose_Down);
        SetImagePictures(BtnWiFiDirectNext, r.ImgBtnWiFiDirectSettingNext_Normal, r.ImgBtnWiFiDirectSettingNext_Down,
                         r.ImgBtnWiFiDirectSettingNext_Disabled);
        SetImagePictures(BtnWiFiDirectBack, r.ImgBtnWiFiDirectSettingBack_Normal, r.ImgBtnWiFiDirectSettingBack_Down,
                         r.ImgBtnWiFiDirectSettingBack_Disabled);
        SetImagePictures(BtnWiFiDirectCancel, r.ImgBtnWiFiDirectSettingCancel_Normal,
                         r.ImgBtnWiFiDirectSettingCancel_Down, r.ImgBtnWiFiDirectSettingCancel_Disabled);
    }
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnWiFiDirectNext->Hint = UIStr(STR_BtnHintNext);
    BtnWiFiDirectBack->Hint = UIStr(STR_BtnHintBack);
    BtnWiFiDirectCancel->Hint = UIStr(STR_BtnHintCancel);
    const char *const section = "WiFiDirectSettingForm";
    PlaceFromSkin(BtnWiFiDirectCancel, section, "WiFiDirectSetting_BtnCancelPos");
    PlaceFromSkin(BtnWiFiDirectBack, section, "WiFiDirectSetting_BtnBackPos");
    PlaceFromSkin(BtnWiFiDirectNext, section, "WiFiDirectSetting_BtnNextPos");
    PlaceFromSkin(SysBtnClose, section, "SysBtnClosePos");
    lblCaptionText->Caption = UIStr(STR_WIFIDIRECT_SETTINGS);
    TFormBase::FormCreate(Sender);

    // The progress box's Cancel disconnects the peer this record names.
    if (FormProgressMsg)
        FormProgressMsg->m_fnPeerMac = [this] { return ConnectingPeerMac(); };
}

std::array<BYTE, 6> TFormWiFiDirectSetting::ConnectingPeerMac() const
{
    // Copies the first peer slot at the time of the call, so the caller sees the record as it is
    // then. After ClearRecord, and until a peer is filled in, the address is all zeros.
    std::array<BYTE, 6> mac{};
    std::memcpy(mac.data(), m_data_WIFIDIRECT_WPSE_Profile.PeerMac[0], mac.size());
    return mac;
}

void TFormWiFiDirectSetting::ClearRecord()
{
    // Zeroes lengths and counts along with the data, so nothing from an earlier opening is sent
    // with the next action. ACTION_ENABLE is the one handled action in FormShow that does not call
    // this.
    m_data_WIFIDIRECT_WPSE_Profile = WIFIDIRECT_WPSE_PROFILE{};
}

void TFormWiFiDirectSetting::NewPin(ULONG &pin)
{
    // The PIN length follows what the library reports: eight digits where it supports them,
    // otherwise four.
    if (QNWLAPI.bSupport8DigitPin)
        GenerateWPSPin8(&pin);
    else
        GenerateWPSPin4(&pin);
}

void TFormWiFiDirectSetting::OperatingChannelPreset(std::string &channelText)
{
    // The text is emptied first, so each early return below means "no preset" and a channel from
    // an earlier opening cannot remain.
    channelText.clear();
    // Uses the mode FormShow has just queried, so FormShow must set m_nOpMode before it calls
    // this.
    if (m_nOpMode != static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
        return;
    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{1, 1, 1, 1, 1}});
    // A channel is offered only while the station link is up and reports a nonzero frequency; the
    // preset is then the channel of that link.
    if (status.status != static_cast<ULONG>(QnStatus_Connected) || status.phyConfig.DSConfig == 0)
        return;
    const int channel = QnCall(QNWLAPI.QNWL_FrequencyToChannel, status.phyConfig.DSConfig);
    if (channel != -1)
        channelText = std::to_string(channel);
}

void TFormWiFiDirectSetting::FormShow(TObject *Sender)
{
    // Resets what an earlier opening may have left: button states, the main form's result and
    // displayed PIN, and the timer. The switch below then prepares the record and pages for the
    // action, and the first page is shown last, when its values are in place.
    BtnWiFiDirectBack->Enabled = false;
    BtnWiFiDirectNext->Enabled = true;
    BtnWiFiDirectCancel->Enabled = true;
    if (FormWiFiDirect) {
        FormWiFiDirect->m_bOK = 0;
        FormWiFiDirect->m_strDisplayPIN.clear();
    }
    TimerPopupSettingTimeOut->Enabled = false;
    m_nOpMode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    BOOL persist = 0;
    QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist);
    // Fixed for the whole run: SaveProfileDetails tests this copy and does not ask the library
    // again.
    m_bPersistAtStart = persist;

    TFrameWiFiDirectSettingWPS &wps = *FrameWiFiDirectSettingWPS;
    TFrameWiFiDirectSettingAdvanced &advanced = *FrameWiFiDirectSettingAdvanced;
    TFrameWiFiDirectSettingAutonomousGO &autoGo = *FrameWiFiDirectSettingAutonomousGO;
    WIFIDIRECT_WPSE_PROFILE &R = m_data_WIFIDIRECT_WPSE_Profile;
    // A copy of the entry selected in the main form, or a blank entry when that form does not
    // exist; the cases below can then read it without a null check.
    const _DEVICE_ENTRY peer = FormWiFiDirect ? FormWiFiDirect->m_SeleteDeviceEntry : _DEVICE_ENTRY{};
    const auto peerCapability = [&] {
        return QnCall(QNWLAPI.QNWL_ConvertWpsConfigMethodToWpsCapabilityMap, static_cast<ULONG>(peer.ConfigMethod),
                      0UL);
    };
    // A peer's name may hold what the store cannot key a profile by.
    const auto profileFor = [](const std::string &prefix, const std::string &name) {
        return qn::StorableProfileName(prefix + name, 32);
    };
    // A positive value in the settings file is used as a fixed PIN; 0, the default, or a negative
    // value means there is none.
    const int useDefault = ReadINIInt("WiFiDirect", "UseDefaultRegPIN", 0);
    TFrameBase *first = nullptr;

    switch (m_enumActionTpye) {
    case ACTION_ENABLE:
        // The PIN chosen here stays in m_ulWiFiDirectDefPin, and ACTION_DISPLAY_PIN and ACTION_WPS
        // prefer it over generating another.
        if (useDefault > 0)
            m_ulWiFiDirectDefPin = static_cast<ULONG>(useDefault);
        else
            NewPin(m_ulWiFiDirectDefPin);
        first = FrameWiFiDirectSettingDeviceName;
        break;
    case ACTION_GET_CONNECT_REQUEST:
    case ACTION_CONFIRM_ENTER_PIN:
    case ACTION_CONNECT:
        // A connection the user starts has no time limit here. The two actions that answer a peer
        // get kAnswerTimeOutMs, 120000 ms or two minutes.
        if (m_enumActionTpye != ACTION_CONNECT) {
            TimerPopupSettingTimeOut->Interval = kAnswerTimeOutMs;
            TimerPopupSettingTimeOut->Enabled = true;
        }
        ClearRecord();
        m_strProfileName = profileFor("Profile-", WiFiDirectDeviceName(peer));
        wps.m_strProfileNameText = m_strProfileName;
        R.ConfigMode = CONFIG_MODE_CONNECT;
        m_strSSID = GetOrGenerateSSID();
        PutRecordText(R.PeerName[0], sizeof R.PeerName[0], WiFiDirectDeviceName(peer));
        R.PeerNameCount = 1;
        // ConnectingPeerMac and SetWifiDirectWpseConfig both read the peer's address from this
        // slot, so it must be filled before either is used.
        std::memcpy(R.PeerMac[0], peer.chMacAddr, sizeof R.PeerMac[0]);
        R.PeerMacCount = 1;
        wps.m_WpsCapability = peerCapability();
        wps.m_WiFiDirectFlags = peer.WiFiDirectFlags;
        NewPin(m_lDefPin);
        wps.m_ulPin = m_lDefPin;
        if (FormWiFiDirect) {
            const int set = FormWiFiDirect->m_nSetIntentIndex;
            // The intent of the last run is offered again unless it is 0 or 16. 16 marks an
            // autonomous group owner, so after such a run an ordinary connection starts from the
            // default index instead.
            advanced.m_nIntentIndex = set != 0 && set != 16 ? set : FormWiFiDirect->m_nDefaultIntentIndex;
        }
        advanced.m_strListenChannel.clear();
        OperatingChannelPreset(wps.m_strOperatingChannel);
        first = FrameWiFiDirectSettingWPS;
        break;
    case ACTION_AUTONOMOUSGO: {
        ClearRecord();
        R.ConfigMode = CONFIG_MODE_CONNECT;
        m_strProfileName =
            profileFor("AutoGO", FormWiFiDirect ? WiFiDirectDeviceName(FormWiFiDirect->MyDeviceData) : std::string());
        wps.m_strProfileNameText = m_strProfileName;
        m_strSSID = GetOrGenerateSSID();
        DEFAULT_WPA_PSK psk{};
        QnCall(QNWLAPI.QNWL_ReadWiFiDirectDefaultWPAPSK, &psk);
        // The length reported by the library is capped at the field's size, so an oversized value
        // cannot make the copy read past the key.
        autoGo.m_strKey.assign(psk.Key, std::min<size_t>(psk.KeyLength, sizeof psk.Key));
        advanced.m_nIntentIndex = static_cast<int>(kAutonomousGoIntent);
        advanced.m_strListenChannel.clear();
        OperatingChannelPreset(autoGo.m_strOperatingChannel);
        // The key and channel of the group the user set up last are offered again.
        if (WIFIDIRECT_WPSE_PROFILE last{}; extap::AutonomousGroupSetUp(last)) {
            // Eight characters is the shortest WPA passphrase. A recorded length outside 8 to the
            // field's size leaves the default key read above in place.
            if (last.KeyLength >= 8 && last.KeyLength <= sizeof last.Key)
                autoGo.m_strKey.assign(last.Key, last.KeyLength);
            // The channel of a live station link wins over the recorded one, and a recorded 0
            // counts as no channel.
            if (autoGo.m_strOperatingChannel.empty() && last.ulOperatingChannel != 0)
                autoGo.m_strOperatingChannel = std::to_string(last.ulOperatingChannel);
        }
        first = FrameWiFiDirectSettingAutonomousGO;
        break;
    }
    case ACTION_DISPLAY_PIN:
        ClearRecord();
        // Method and capability are both fixed to the registrar PIN, as there is no peer whose
        // abilities could offer a choice.
        R.WpsMethod = WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC;
        wps.m_WpsCapability = WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC;
        // Order of preference: the PIN already kept, then the one from the settings file, then a
        // new one. A kept PIN of 12345670 is thus shown again on each opening.
        if (m_ulWiFiDirectDefPin != 0)
            m_lDefPin = m_ulWiFiDirectDefPin;
        else if (useDefault > 0)
            m_lDefPin = static_cast<ULONG>(useDefault);
        else
            NewPin(m_lDefPin);
        wps.m_ulPin = m_lDefPin;
        first = FrameWiFiDirectSettingWPS;
        break;
    case ACTION_WPS:
        ClearRecord();
        m_strProfileName = profileFor("Profile-", WiFiDirectDeviceName(peer));
        wps.m_strProfileNameText = m_strProfileName;
        // Unlike ACTION_DISPLAY_PIN, this case goes straight from the kept PIN to a new one and
        // does not look at the settings file value.
        if (m_ulWiFiDirectDefPin != 0)
            m_lDefPin = m_ulWiFiDirectDefPin;
        else
            NewPin(m_lDefPin);
        wps.m_ulPin = m_lDefPin;
        wps.m_WpsCapability = peerCapability();
        first = FrameWiFiDirectSettingWPS;
        break;
    case ACTION_Profile_DETAIL: {
        ClearRecord();
        char name[128] = {};
        qn::CopyToField(name, sizeof name, m_strProfileName);
        // The read that fills the record is an argument of this log call, so removing the line
        // would leave every value below taken from a cleared record.
        DebugLog(3, "[QnUI] profile details: QNWL_ReadWifiDirectWpseProfile(%s) return %d\n", name,
                 QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfile, &R, name));
        wps.m_strProfileNameText = m_strProfileName;
        m_strSSID.assign(reinterpret_cast<const char *>(R.Ssid), std::min<size_t>(R.SsidLength, sizeof R.Ssid));
        wps.m_WiFiDirectFlags = 0;
        m_lDefPin = PinNumber(R.PIN, sizeof R.PIN);
        wps.m_ulPin = m_lDefPin;
        autoGo.m_strKey.assign(R.Key, std::min<size_t>(R.KeyLength, sizeof R.Key));
        advanced.m_nIntentIndex = static_cast<int>(R.GoIntentIdx);
        advanced.m_strListenChannel = std::to_string(R.ulListenChannel);
        const std::string operating = std::to_string(R.ulOperatingChannel);
        m_strDeviceName = std::string(R.DeviceName, std::min<size_t>(R.DeviceNameLength, sizeof R.DeviceName));
        // The stored intent picks the page: 16 means the profile describes an autonomous group, so
        // its channel goes to that page; any other value opens the WPS page. Next and Back rely on
        // the same split.
        if (R.GoIntentIdx == kAutonomousGoIntent) {
            autoGo.m_strOperatingChannel = operating;
            first = FrameWiFiDirectSettingAutonomousGO;
        } else {
            wps.m_strOperatingChannel = operating;
            first = FrameWiFiDirectSettingWPS;
        }
        break;
    }
    case ACTION_SET_GO_KEY: {
        // Only the key is prepared here; the SSID is filled in when Next is clicked.
        ClearRecord();
        DEFAULT_WPA_PSK psk{};
        QnCall(QNWLAPI.QNWL_ReadWiFiDirectDefaultWPAPSK, &psk);
        autoGo.m_strKey.assign(psk.Key, std::min<size_t>(psk.KeyLength, sizeof psk.Key));
        first = FrameWiFiDirectSettingAutonomousGO;
        break;
    }
    default: DebugLog(1, "[QnUI] TFormWiFiDirectSetting::FormShow: action %d\n", m_enumActionTpye); break;
    }
    // The page left over from the last opening is hidden and forgotten first, so ShowPage starts
    // with no page to leave.
    if (m_pCurrentPage)
        m_pCurrentPage->Visible = false;
    m_pCurrentPage = nullptr;
    if (first)
        ShowPage(nullptr, first);
    // A displayed PIN offers no steps, so all three wizard buttons are off; SysBtnClose is not
    // touched and remains as the way out.
    if (m_enumActionTpye == ACTION_DISPLAY_PIN) {
        BtnWiFiDirectBack->Enabled = false;
        BtnWiFiDirectNext->Enabled = false;
        BtnWiFiDirectCancel->Enabled = false;
    }
    BtnWiFiDirectBack->Enabled = false;
}

void TFormWiFiDirectSetting::FinishApply()
{
    // The PIN text held by the WPS page is dropped before closing, so it does not carry over to
    // the next opening.
    FrameWiFiDirectSettingWPS->m_strTempPinCode.clear();
    Close();
}

void TFormWiFiDirectSetting::BtnWiFiDirectNextClick(TObject *Sender)
{
    // Each action first checks which page is in front, and a click that does not fit the action
    // does nothing. Where ShowPage returns false, the handler returns at once: nothing is applied
    // and the window stays open.
    TFrameBase *page = m_pCurrentPage;
    TFrameBase *wps = FrameWiFiDirectSettingWPS;
    TFrameBase *advanced = FrameWiFiDirectSettingAdvanced;
    TFrameBase *autoGo = FrameWiFiDirectSettingAutonomousGO;
    WIFIDIRECT_WPSE_PROFILE &R = m_data_WIFIDIRECT_WPSE_Profile;
    // Common last step for the actions that use the advanced page. `detail` selects saving a
    // stored profile; otherwise the record is applied as a connection.
    const auto leaveAdvancedAndApply = [&](bool detail) {
        advanced->Visible = false;
        if (!ShowPage(advanced, nullptr))
            return;
        if (detail)
            SaveProfileDetails();
        else
            SetWifiDirectWpseConfig();
        FinishApply();
    };
    // From the first page to the advanced page; without the advanced settings
    // (or for an entered PIN) it is passed through unseen.
    const auto throughAdvanced = [&](TFrameBase *from, bool skip, bool detail) {
        if (!ShowPage(from, advanced))
            return;
        if (skip) {
            leaveAdvancedAndApply(detail);
            return;
        }
        // Reached only when the user stays on the advanced page, the one page Back can leave.
        BtnWiFiDirectBack->Enabled = true;
    };

    switch (m_enumActionTpye) {
    case ACTION_ENABLE: {
        if (page != FrameWiFiDirectSettingDeviceName || !ShowPage(page, nullptr))
            return;
        char name[64] = {};
        qn::CopyToField(name, sizeof name, m_strDeviceName);
        // The name goes to the library first; the main form's copy of the own entry is then
        // updated to match, so both hold the new name.
        QnCall(QNWLAPI.QNWL_WriteWiFiDirectDeviceName, name);
        if (FormWiFiDirect) {
            _DEVICE_ENTRY &mine = FormWiFiDirect->MyDeviceData;
            mine.ulStringLen = PutRecordText(mine.chDeviceName, sizeof mine.chDeviceName, m_strDeviceName);
            FormWiFiDirect->m_bOK = 1;
        }
        Close();
        return;
    }
    case ACTION_CONNECT:
    case ACTION_GET_CONNECT_REQUEST:
        if (page == wps) {
            // Here the user types the PIN of the other device, so the advanced page is skipped
            // even where the library supports it. A request coming from a peer does not take this
            // shortcut.
            const bool enterPin =
                m_enumActionTpye == ACTION_CONNECT && R.WpsMethod == WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC;
            throughAdvanced(wps, enterPin || !QNWLAPI.bSupportAdvanceSettings, false);
        } else if (page == advanced) {
            leaveAdvancedAndApply(false);
        }
        return;
    case ACTION_CONFIRM_ENTER_PIN: {
        if (page != wps || !ShowPage(page, nullptr))
            return;
        // The PIN travels as exactly eight raw bytes without a terminator, and the identifier it
        // is sent under depends on the Windows generation.
        char bytes[8];
        PinBytes(RecordText(R.PIN, sizeof R.PIN), bytes);
        const ULONG oid = QNWLAPI.nWinOS >= QNWL_WINOS_VISTA ? QT_OID_P2P_CONNECT_PIN : QT_OID_P2P_CONNECT_PIN_XP;
        DebugLog(3, "[QnUI] confirm PIN: QNWL_OIDSetInfo return %d\n",
                 QnCall(QNWLAPI.QNWL_OIDSetInfo, oid, static_cast<const void *>(bytes), 8UL));
        Close();
        return;
    }
    case ACTION_AUTONOMOUSGO:
        if (page == autoGo)
            throughAdvanced(autoGo, !QNWLAPI.bSupportAdvanceSettings, false);
        else if (page == advanced)
            leaveAdvancedAndApply(false);
        return;
    case ACTION_DISPLAY_PIN: FinishApply(); return;
    case ACTION_WPS: {
        if (page != wps || !ShowPage(page, nullptr))
            return;
        // A fresh record is sent instead of R, so it carries just the mode, the method and, for
        // PIN methods, the PIN; the peer, SSID and key fields stay zero.
        WIFIDIRECT_WPSE_PROFILE record{};
        record.ConfigMode = CONFIG_MODE_SET_GO_WPS;
        record.WpsMethod = R.WpsMethod;
        if (IsPinMethod(R.WpsMethod))
            std::memcpy(record.PIN, R.PIN, sizeof record.PIN);
        const int r = QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &record);
        DebugLog(3, "[QnUI] group WPS: QNWL_SetWifiDirectWpseConfig(9) return %d\n", r);
        if (FormWiFiDirect) {
            // The PIN becomes the kept and displayed one only if the library accepted it and it is
            // a registrar PIN. A refused PIN must not replace the one in use.
            if (r == QNWL_ERROR_SUCCESS && R.WpsMethod == WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC) {
                m_ulWiFiDirectDefPin = PinNumber(R.PIN, sizeof R.PIN);
                FormWiFiDirect->m_strDisplayPIN = PinDisplayText(m_ulWiFiDirectDefPin);
            }
            FormWiFiDirect->ShowMyInfo();
            FormWiFiDirect->m_strConnectMac.clear();
            FormWiFiDirect->m_nPopWiFiDirectSettingWindows = 0;
            FormWiFiDirect->m_bOK = 1;
        }
        FinishApply();
        return;
    }
    case ACTION_Profile_DETAIL:
        if (page == autoGo || page == wps)
            throughAdvanced(page, !QNWLAPI.bSupportAdvanceSettings, true);
        else if (page == advanced)
            leaveAdvancedAndApply(true);
        return;
    case ACTION_SET_GO_KEY: {
        if (page != autoGo || !ShowPage(page, nullptr))
            return;
        R.ConfigMode = CONFIG_MODE_SET_PASSPHRASE;
        R.SsidLength = 0;
        std::memset(R.Ssid, 0, sizeof R.Ssid);
        // The new key has to name its group: the SSID the main form remembers from the last
        // applied connection is used, or a stored or generated one if it has none.
        std::string ssid = FormWiFiDirect ? FormWiFiDirect->m_strGroupSSID : std::string();
        if (ssid.empty()) {
            m_strSSID = GetOrGenerateSSID();
            ssid = m_strSSID;
        }
        R.SsidLength = PutRecordText(reinterpret_cast<char *>(R.Ssid), sizeof R.Ssid, ssid);
        const int r = QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &R);
        DebugLog(3, "[QnUI] group key: QNWL_SetWifiDirectWpseConfig(13) return %d\n", r);
        // The group the user started comes back with the key it has now.
        if (WIFIDIRECT_WPSE_PROFILE group{};
            r == QNWL_ERROR_SUCCESS && extap::AutonomousGroupOn() && extap::AutonomousGroupSetUp(group)) {
            // Only the key and its length are replaced in the recorded group. Its SSID, channel
            // and other settings stay, and a refused key never gets this far.
            std::memcpy(group.Key, R.Key, sizeof group.Key);
            group.KeyLength = R.KeyLength;
            extap::AutonomousGroupStarted(group);
        }
        Close();
        return;
    }
    default: return;
    }
}

void TFormWiFiDirectSetting::BtnWiFiDirectBackClick(TObject *Sender)
{
    if (m_pCurrentPage == FrameWiFiDirectSettingAdvanced) {
        const int a = m_enumActionTpye;
        // A profile with intent 16 was entered through the autonomous page, so Back has to return
        // there and not to the WPS page.
        const bool detail16 =
            a == ACTION_Profile_DETAIL && m_data_WIFIDIRECT_WPSE_Profile.GoIntentIdx == kAutonomousGoIntent;
        if (a == ACTION_CONNECT || a == ACTION_GET_CONNECT_REQUEST || (a == ACTION_Profile_DETAIL && !detail16))
            ShowPage(FrameWiFiDirectSettingAdvanced, FrameWiFiDirectSettingWPS);
        else if (a == ACTION_AUTONOMOUSGO || detail16)
            ShowPage(FrameWiFiDirectSettingAdvanced, FrameWiFiDirectSettingAutonomousGO);
        else
            DebugLog(1, "[QnUI] Back Click in Advanced page : m_enumActionTpye = %d\n", a);
    }
    // The wizard is at most two pages deep, so after one step back there is nowhere further to go.
    BtnWiFiDirectBack->Enabled = false;
}

void TFormWiFiDirectSetting::BtnWiFiDirectCancelClick(TObject *Sender)
{
    SysBtnCloseClick(Sender);
}

void TFormWiFiDirectSetting::SysBtnCloseClick(TObject *Sender)
{
    // Cancel comes through here as well. The result is set to 0, the timer is stopped so that it
    // cannot fire after closing, and the page's PIN text is dropped.
    if (FormWiFiDirect)
        FormWiFiDirect->m_bOK = 0;
    TimerPopupSettingTimeOut->Enabled = false;
    FrameWiFiDirectSettingWPS->m_strTempPinCode.clear();
    Close();
}

void TFormWiFiDirectSetting::TimerPopupSettingTimeOutTimer(TObject *Sender)
{
    // Disabled first, so the timer fires once per opening.
    TimerPopupSettingTimeOut->Enabled = false;
    const BOOL ok = FormWiFiDirect ? FormWiFiDirect->m_bOK : 0;
    // Only an unanswered connection request closes the window. For ACTION_CONFIRM_ENTER_PIN the
    // timeout is just logged.
    if (!ok && m_enumActionTpye == ACTION_GET_CONNECT_REQUEST) {
        FrameWiFiDirectSettingWPS->m_strTempPinCode.clear();
        Close();
        return;
    }
    DebugLog(3, "[QnUI] TimerPopupSettingTimeOutTimer:: m_enumActionTpye = %d\n", m_enumActionTpye);
}

// Asks the library which channels the current wireless mode allows and fills the box with those
// that suit the purpose. With 1, 6, 11, 14 and 36 available, a listening box gets 1, 6, 11 and an
// operating box gets 1, 6, 11, 36; asking for 36 in the latter selects item 3 and returns 1.
int TFormWiFiDirectSetting::CheckCountryRegion(const std::string &channelText, TComboBox *combo, BOOL bListeningChannel,
                                               BOOL bRandom)
{
    LONG phy = 0;
    QnCall(QNWLAPI.QNWL_QueryWirelessMode, &phy);
    LONG adhoc = 0;
    QnCall(QNWLAPI.QNWL_ConvertPhyModeToAdHocMode, phy, &adhoc);
    UCHAR channels[64] = {};
    ULONG count = 0;
    QnCall(QNWLAPI.QNWL_GetAvailableChannels, 0UL, phy, adhoc, channels, &count, 1UL);
    // Keeps the loop inside the 64-byte buffer whatever count comes back.
    count = std::min<ULONG>(count, sizeof channels);
    combo->Items->Clear();
    // An empty text becomes -1, which no unsigned channel number can match, so the fallback
    // selection is used.
    const int wanted = channelText.empty() ? -1 : std::atoi(channelText.c_str());
    int found = -1;
    for (ULONG i = 0; i < count; ++i) {
        const int c = channels[i];
        // Channels 1, 6 and 11 are the Wi-Fi Direct social channels, where devices listen for each
        // other. The operating list instead drops five particular channels.
        if (bListeningChannel ? (c != 1 && c != 6 && c != 11) : (c == 14 || c == 34 || c == 38 || c == 42 || c == 46))
            continue;
        ComboAddItem(combo, std::to_string(c).c_str(), c);
        // The position is taken from the box and not from i, because skipped channels shift the
        // two apart. The first match is kept if a channel is listed twice.
        if (c == wanted && found < 0)
            found = combo->Items->Count - 1;
    }
    if (found >= 0) {
        combo->ItemIndex = found;
        return 1;
    }
    // With nothing to select, returning here avoids an upper bound of -1 for the random pick and
    // an index into an empty box.
    if (combo->Items->Count == 0)
        return -1;
    if (bRandom) {
        BYTE pick = 0;
        GenerateRandomBytesInRange(&pick, 1, 0, combo->Items->Count - 1);
        combo->ItemIndex = pick;
    } else {
        combo->ItemIndex = 0;
    }
    // An item is selected by now, but -1 still tells the caller that it is not the channel asked
    // for.
    return -1;
}

std::string TFormWiFiDirectSetting::GetOrGenerateSSID()
{
    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    GO_SSID stored{};
    QnCall(QNWLAPI.QNWL_ReadWiFiDirectGOssid, &stored);
    // The stored length is capped at the field's size. An empty result counts as nothing stored.
    const std::string ssid(stored.Ssid, std::min<size_t>(stored.SsidLength, sizeof stored.Ssid));
    // The stored SSID is reused only in these two modes and only if it holds more than the bare
    // "DIRECT-" prefix. An autonomous group gets a new one each time.
    if ((mode == 0 || mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) && !ssid.empty() && ssid != "DIRECT-" &&
        m_enumActionTpye != ACTION_AUTONOMOUSGO)
        return ssid;
    BYTE two[2] = {'x', 'x'};
    GenerateRandomChars(two, 2, "%s", kSsidAlphabet);
    // Wi-Fi Direct group SSIDs start with "DIRECT-" and two random characters. That takes 9 bytes,
    // so up to 23 bytes of suffix fit the 32 an SSID may have; the return below cuts the rest.
    std::string generated = std::string("DIRECT-") + static_cast<char>(two[0]) + static_cast<char>(two[1]);
    if (FormWiFiDirect && !FormWiFiDirect->m_strVenderSSID.empty())
        generated += FormWiFiDirect->m_strVenderSSID;
    return std::string(qn::Utf8Head(generated, 32));
}

void TFormWiFiDirectSetting::SetWifiDirectWpseConfig()
{
    WIFIDIRECT_WPSE_PROFILE &R = m_data_WIFIDIRECT_WPSE_Profile;
    TFormWiFiDirect *direct = FormWiFiDirect;
    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    // The current connection is kept in three cases: station and Wi-Fi Direct run side by side,
    // the own entry is flagged as a ready group owner, or the group counts more than one.
    // Otherwise the link is dropped before the record is sent.
    const bool goReady = direct && (direct->MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY);
    const bool grouped = direct && direct->m_nNumOfMyGroup > 1;
    if (mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT) || goReady || grouped) {
        DebugLog(3, "[QnUI] SetWifiDirectWpseConfig: Don't Disconnect\n");
    } else if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        QnCall(QNWLAPI.QNWL_WlanDisconnect);
        QnCall(QNWLAPI.QNWL_WlanDeleteAllWindowsProfiles);
    } else {
        QnCall(QNWLAPI.QNWL_SetAuthMode, 0);
        QnCall(QNWLAPI.QNWL_Disconnect);
    }
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, FALSE);
    QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, TRUE);
    if (direct) {
        // Only the address survives in the selected entry. A name needed later must be read before
        // this point, as FormShow does when it fills the record.
        direct->m_SeleteDeviceEntry = _DEVICE_ENTRY{};
        std::memcpy(direct->m_SeleteDeviceEntry.chMacAddr, R.PeerMac[0], 6);
    }
    R.ConfigMode = CONFIG_MODE_CONNECT;
    const int r = QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &R);
    // The PIN is logged as one star per character, so the log shows its length but not its digits.
    DebugLog(3, "[QnUI] SetWifiDirectWpseConfig: method 0x%x, PIN %s, intent %u: return %d\n",
             static_cast<unsigned>(R.WpsMethod), std::string(strnlen(R.PIN, sizeof R.PIN), '*').c_str(),
             static_cast<unsigned>(R.GoIntentIdx), r);
    FrameWiFiDirectSettingWPS->m_strTempPinCode.clear();
    if (!direct)
        return;
    // Any other method, or a refusal, clears the displayed PIN so that an old one is not shown for
    // this connection. The kept PIN is not changed then.
    if (r == QNWL_ERROR_SUCCESS && R.WpsMethod == WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC) {
        m_ulWiFiDirectDefPin = PinNumber(R.PIN, sizeof R.PIN);
        direct->m_strDisplayPIN = PinDisplayText(m_ulWiFiDirectDefPin);
    } else {
        direct->m_strDisplayPIN.clear();
    }
    // For a PIN typed by the user the progress starts at once and the method ends here with m_bOK
    // at 0. The remembered group SSID and intent keep their earlier values.
    if (m_enumActionTpye == ACTION_CONNECT && R.WpsMethod == WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC) {
        direct->m_strMykey.clear();
        direct->m_strConnectMac.clear();
        direct->StartWiFiDirectProgress(FALSE, 0);
        direct->m_bOK = 0;
        return;
    }
    // ACTION_SET_GO_KEY later reads this SSID to know which group the new key belongs to.
    direct->m_strGroupSSID.assign(reinterpret_cast<const char *>(R.Ssid),
                                  std::min<size_t>(R.SsidLength, sizeof R.Ssid));
    // FormShow offers this intent again on the next connection, except for 0 and 16.
    if (m_enumActionTpye == ACTION_CONNECT || m_enumActionTpye == ACTION_AUTONOMOUSGO ||
        m_enumActionTpye == ACTION_GET_CONNECT_REQUEST)
        direct->m_nSetIntentIndex = static_cast<int>(R.GoIntentIdx);
    if (m_enumActionTpye == ACTION_GET_CONNECT_REQUEST && R.WpsMethod == WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC) {
        // The entered PIN is kept only in protected form.
        const std::string sealed = ProtectForUser(RecordText(R.PIN, sizeof R.PIN));
        // An empty result means the PIN could not be protected. It is then not written at all,
        // rather than stored as plain text, and the user is told.
        if (!sealed.empty()) {
            WriteINIStr("WiFiDirect", "LatestPIN", sealed.c_str(), "ini", "QnUISettings.ini");
        } else {
            const QnFileError e = QnLastFileError();
            DebugLog(1, "[QnUI] The entered PIN was not recorded: %s %s\n", e.path.c_str(), e.reason.c_str());
            QnTellFileProblem(
                "The entered PIN was not recorded" +
                (e.path.empty() ? std::string(".") : ": " + e.path + " cannot be used (" + e.reason + ")."));
        }
    }
    direct->m_strMykey.clear();
    direct->ShowMyInfo();
    direct->m_strConnectMac.clear();
    direct->StartWiFiDirectProgress(FALSE, 0);
    // Marks the run as completed; the timeout handler closes the window only while this is 0.
    direct->m_bOK = 1;
}

void TFormWiFiDirectSetting::SaveProfileDetails()
{
    WIFIDIRECT_WPSE_PROFILE &R = m_data_WIFIDIRECT_WPSE_Profile;
    // Tests the state recorded by FormShow; the wizard still closes afterwards, through
    // FinishApply.
    if (!m_bPersistAtStart) {
        DebugLog(3, "[QnUI] profile details: persistent groups are off, nothing saved\n");
        return;
    }
    char active[128] = {};
    // The active name is read before anything is written or deleted, so the comparison further
    // down sees the state from before the save.
    QnCall(QNWLAPI.QNWL_ReadActiveWifiDirectWpseProfileName, active);
    // The old entry goes only once the new one is stored, so that a refused
    // write loses nothing.
    if (QnCall(QNWLAPI.QNWL_WriteWifiDirectWpseProfile, R.ProfileName, &R) != QNWL_ERROR_SUCCESS) {
        const std::string name(qn::FieldText(R.ProfileName));
        DebugLog(1, "[QnUI] profile details: QNWL_WriteWifiDirectWpseProfile(%s) refused\n", name.c_str());
        ShowMessageBox("The profile \"" + name + "\" was not stored: the wireless LAN library refused it.", 0);
        return;
    }
    // Two names are in play: m_strProfileName, under which the profile was opened, and
    // R.ProfileName, under which it is saved. If "Home" is saved as "Office", "Office" is written
    // and then "Home" is deleted; with equal names the write replaced the entry, and deleting it
    // would lose the profile.
    if (m_strProfileName != qn::FieldText(R.ProfileName)) {
        char old[128] = {};
        qn::CopyToField(old, sizeof old, m_strProfileName);
        QnCall(QNWLAPI.QNWL_DeleteWifiDirectWpseProfile, old);
    }
    // If the opened profile was the active one, the active name follows it to the new name and
    // does not point at a deleted entry.
    if (m_strProfileName == RecordText(active, sizeof active))
        QnCall(QNWLAPI.QNWL_WriteActiveWifiDirectWpseProfileName, R.ProfileName);
    if (FormWiFiDirectProfile)
        FormWiFiDirectProfile->RefreshProfileList();
}

void TFormWiFiDirectSetting::RaisePage(TFrameBase *page)
{
    // The base call has to come first: the buttons are raised after the page and so end up above
    // it. In the other order the page could cover them.
    TFormBase::RaisePage(page);
    for (TControl *button : {static_cast<TControl *>(BtnWiFiDirectCancel), static_cast<TControl *>(BtnWiFiDirectBack),
                             static_cast<TControl *>(BtnWiFiDirectNext)})
        button->BringToFront();
}
