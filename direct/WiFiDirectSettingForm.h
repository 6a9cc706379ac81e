#pragma once
// The Wi-Fi Direct settings wizard: the actions it is opened for, its page
// flow, and the connection record it fills and hands to the driver.
#include "direct/WiFiDirectSettingPages.h"
#include "direct/WiFiDirectSettingWPSFrame.h"
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <array>
#include <string>

class TComboBox;

// What the wizard was opened for (m_enumActionTpye).
enum WIFIDIRECT_SETTING_ACTION {
    ACTION_NONE = 0,
    ACTION_ENABLE = 1,
    ACTION_CONNECT = 2,
    ACTION_AUTONOMOUSGO = 3,
    ACTION_DISPLAY_PIN = 4,
    ACTION_GET_CONNECT_REQUEST = 5,
    ACTION_WPS = 6,
    ACTION_Profile_DETAIL = 7,
    ACTION_SET_GO_KEY = 8,
    ACTION_CONFIRM_ENTER_PIN = 9,
};

// The intent index of an autonomous group owner.
constexpr ULONG kAutonomousGoIntent = 16;

class TFormWiFiDirectSetting : public TFormBase {
public:
    static constexpr unsigned kAnswerTimeOutMs = 120000;

    explicit TFormWiFiDirectSetting(TComponent *AOwner);
    ~TFormWiFiDirectSetting() override;

    TQnImage *BtnWiFiDirectCancel = nullptr;
    TQnImage *BtnWiFiDirectBack = nullptr;
    TQnImage *BtnWiFiDirectNext = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TFrameWiFiDirectSettingDeviceName *FrameWiFiDirectSettingDeviceName = nullptr;
    TFrameWiFiDirectSettingWPS *FrameWiFiDirectSettingWPS = nullptr;
    TFrameWiFiDirectSettingAdvanced *FrameWiFiDirectSettingAdvanced = nullptr;
    TFrameWiFiDirectSettingAutonomousGO *FrameWiFiDirectSettingAutonomousGO = nullptr;
    TTimer *TimerPopupSettingTimeOut = nullptr;

    // Own device name chosen on the device-name page.
    std::string m_strDeviceName;
    int m_enumActionTpye = ACTION_NONE;
    // The registrar PIN kept across runs; 0: none yet (secret).
    ULONG m_ulWiFiDirectDefPin = 0;
    WIFIDIRECT_WPSE_PROFILE m_data_WIFIDIRECT_WPSE_Profile{};
    std::string m_strSSID;
    // The PIN offered on the WPS page in this run (secret).
    ULONG m_lDefPin = 0;
    std::string m_strProfileName;
    // Persistent groups were on when the run's first page was entered.
    BOOL m_bPersistAtStart = 0;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void BtnWiFiDirectNextClick(TObject *Sender);
    void BtnWiFiDirectBackClick(TObject *Sender);
    void BtnWiFiDirectCancelClick(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void TimerPopupSettingTimeOutTimer(TObject *Sender);

    // Fills a channel box: 1 with the channel of `channelText` selected, -1
    // with item 0 (or a random one) selected instead.
    int CheckCountryRegion(const std::string &channelText, TComboBox *combo, BOOL bListeningChannel, BOOL bRandom);
    // Applies the record as a connection.
    void SetWifiDirectWpseConfig();
    // The SSID for a new group.
    std::string GetOrGenerateSSID();

    // The address of the peer being connected (record bytes 1284 to 1289).
    std::array<BYTE, 6> ConnectingPeerMac() const;
    // The page in front, or null.
    TFrameBase *CurrentPage() const { return m_pCurrentPage; }

    // The page goes under the wizard's own buttons, which the pages overlap.
    void RaisePage(TFrameBase *page) override;

private:
    int m_nOpMode = 0;
    void OperatingChannelPreset(std::string &channelText);
    void ClearRecord();
    void SaveProfileDetails();
    void FinishApply();
    void NewPin(ULONG &pin);
};

extern TFormWiFiDirectSetting *FormWiFiDirectSetting;

// "%s" of the name as the record's fields hold it: the characters before the
// first zero, at most `size`.
std::string RecordText(const char *field, size_t size);
// Copies text into a record field of `size` bytes, zero-padded, and returns
// the length used (at most size).
ULONG PutRecordText(char *field, size_t size, const std::string &text);
// The 8 PIN bytes of a confirm or display PIN: 8 digits, or four 0xFF bytes
// followed by the last four characters.
void PinBytes(const std::string &pin, char out[8]);
