#pragma once
// The Wi-Fi Direct window: switching Wi-Fi Direct on and off, the driver's
// Wi-Fi Direct events and the device topology.
#include "core/ActionData.h"
#include "direct/WiFiDirectTopology.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/Window.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/PeerWindows.h"
#include "ui/QnImage.h"

#include <string>
#include <vector>

// Posted by the Wi-Fi Direct event thread when the driver signals an event.
constexpr UINT MSG_WIFIDIRECT_EVENET = WM_USER + 15; // 1039

class TFormWiFiDirect : public TFormBase, public IWiFiDirectWindow {
public:
    // Every progress box of a Wi-Fi Direct connection runs this long.
    static constexpr ULONG kProgressTimeOutMs = 120000;

    explicit TFormWiFiDirect(TComponent *AOwner);
    ~TFormWiFiDirect() override;

    TImage *ImgWiFiDirectOff = nullptr;
    TImage *ImgWiFiDirectOn = nullptr;
    TLabel *lblHintToEnable = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TTimer *TimerPopMsg = nullptr;
    TTimer *TimerShowProgressBar = nullptr;
    TTimer *TimerCheckICS = nullptr;
    TTimer *TimerCheckConnectStatus = nullptr;
    TTimer *TimerDisableScan = nullptr;

    // The last event record fetched from the driver.
    WIFIDIRECT_STATUS m_WiFiDirectStatus{};
    BOOL m_bEnableWiFiDirect = 0;
    int m_nDefaultIntentIndex = 0;
    int m_nSetIntentIndex = 0;
    std::string m_strVenderSSID;
    std::string m_strMyDeviceName;
    std::string m_strMyMacAddress;
    std::string m_strGroupSSID;
    // This computer's role: WIFI_DIRECT_IS_GO, _DEVICE or _CLIENT.
    ULONG m_ulMyRule = WIFI_DIRECT_IS_DEVICE;
    std::string m_strMykey;
    _DEVICE_ENTRY MyDeviceData{};
    std::vector<_WIFI_DIRECT_TOPOPOGY> m_vecTopology;
    BOOL m_bOK = 0;
    BOOL m_bEnableAutonomousGO = 0;
    std::string m_strMyWiFiDirectIPAddress = "0.0.0.0";
    BOOL m_bAutoReconnect = 1;
    // Set while the application destroys its windows at exit.
    BOOL m_bMainFormClosing = 0;
    // The same flag under its other name.
    BOOL &m_bAppClosing = m_bMainFormClosing;
    BOOL m_bMediaServerInstalled = 0;
    std::string m_strDisplayPIN;
    std::string m_strProgressMsg;
    BOOL m_bDisableScan = 0;
    int m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
    // Members of this computer's group, itself included (group-update events).
    int m_nNumOfMyGroup = 0;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void ImgWiFiDirectOffDblClick(TObject *Sender);
    void ImgWiFiDirectOnDblClick(TObject *Sender);
    void TimerShowProgressBarTimer(TObject *Sender);
    void TimerPopMsgTimer(TObject *Sender);

    // Switches Wi-Fi Direct on or off and brings the window and the tray
    // icon into line. Main thread.
    void EnableOrDisableWiFiDirect(BOOL bWiFiDirect, BOOL bReadWiFiDirectFlag, BOOL bPopDeviceNameSetting,
                                   BOOL bWriteWiFiDirectFlag);
    // Resets the Wi-Fi Direct state to "off"; non-zero also rebuilds the menus.
    void InitializeVariablesAndStatus(BOOL bRebuildMenus);
    void TurnOnWiFiDirect() override;
    // Device commands the Wi-Fi Display window uses too.
    void OnScan() override;
    void OnDisconnect() override;
    void WiFiDisplayConnectDevice(const std::string &deviceName, const std::string &deviceMac) override;
    void TimerDisableScanTimer(TObject *Sender);

    // IWiFiDirectWindow
    BOOL WiFiDirectEnabled() override { return m_bEnableWiFiDirect; }
    const WIFIDIRECT_STATUS &WiFiDirectStatus() override { return m_WiFiDirectStatus; }
    int WiFiDirectQnstatus() override { return m_WiFiDirectQnstatus; }
    int NumOfMyGroup() override { return m_nNumOfMyGroup; }
    ULONG MyRule() override { return m_ulMyRule; }
    std::string MyWiFiDirectIPAddress() override { return m_strMyWiFiDirectIPAddress; }
    void ArrangeResource();
    // Fetches the driver's event record and handles it.
    void GetWiFiDirectWpseStatus();
    void StartWiFiDirectProgress(BOOL bStartWiFiDirect, ULONG ulProgressTimeOut);
    // Queues a connection with a pseudo profile of network type 7.
    void GenerateSeudoWiFiDirectProfile();
    // Queues the connection with the WPS-done credential of m_WiFiDirectStatus.
    void ConnectWiFiDirectCredential();
    // Shows a peer's connection request as a tray balloon.
    void PopMsgAndInitSetting(const std::string &strMessage);

    void Dispatch(TMessage &Message) override;

private:
    void ShowSwitchState();
    // The Wi-Fi Display window when the adapter and the settings offer it.
    IWiFiDisplayWindow *WiFiDisplayAvailable();
    void RefreshWiFiDisplay();
};

extern TFormWiFiDirect *FormWiFiDirect;
