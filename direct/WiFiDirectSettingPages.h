#pragma once
// Pages of the Wi-Fi Direct settings wizard: device name, advanced (SSID,
// intent, listening channel) and autonomous group owner (key, operating
// channel). The WPS page is WiFiDirectSettingWPSFrame.h.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

#include <string>

class TFrameWiFiDirectSettingDeviceName : public TFrameBase {
public:
    // The longest device name the page takes.
    static constexpr size_t kMaxName = 32;

    explicit TFrameWiFiDirectSettingDeviceName(TComponent *AOwner);

    TRadioGroup *rGrpDeviceName = nullptr;
    TEdit *editDeviceName = nullptr;
    std::string m_strComputerName;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
};

class TFrameWiFiDirectSettingAdvanced : public TFrameBase {
public:
    explicit TFrameWiFiDirectSettingAdvanced(TComponent *AOwner);

    TLabel *lblSSIDText = nullptr;
    TEdit *editSSID = nullptr;
    TLabel *lblIntentIndexText = nullptr;
    TEdit *editIntentIndex = nullptr;
    TLabel *lblListeningChannelText = nullptr;
    TComboBox *cboxListeningChannel = nullptr;

    // 0..15, or 16 for an autonomous group owner.
    int m_nIntentIndex = 0;
    std::string m_strListenChannel;
    std::string m_strSSIDText;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
};

class TFrameWiFiDirectSettingAutonomousGO : public TFrameBase {
public:
    explicit TFrameWiFiDirectSettingAutonomousGO(TComponent *AOwner);

    TGroupBox *grpBoxAutoGO = nullptr;
    TLabel *lblSecurityText = nullptr;
    TLabel *lblSecurity = nullptr;
    TLabel *lblPreshedKeyText = nullptr;
    TEdit *editlPreshedKey = nullptr;
    TLabel *lblOperatingChannelText = nullptr;
    TComboBox *cboxOperatingChannel = nullptr;
    TLabel *lblProfileNameText = nullptr;
    TEdit *editProfileName = nullptr;

    // The group key (secret).
    std::string m_strKey;
    std::string m_strProfileNameText;
    std::string m_strOperatingChannel;
    BOOL m_bPersist = 0;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    BOOL CheckKey();

private:
    void ApplyCaptions();
};

// The selected item's channel in decimal, or empty.
std::string SelectedChannelText(TComboBox *combo);
// Takes the page's profile name (1 to 32 bytes, else the user is told and
// nothing is stored) and channel into the wizard's profile record.
bool StoreProfileAndChannel(TEdit *editProfileName, TComboBox *channels, std::string &profileName,
                            std::string &channel);
// Reads a QnSkin.ini placement "v,x,y" of a section onto a control.
void PlaceFromSkin(TControl *control, const char *section, const char *key);
