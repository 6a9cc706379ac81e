#pragma once
// What the Wi-Fi Direct and Wi-Fi Display windows ask of each other. Each
// window implements its interface and registers itself while it lives, so
// neither folder includes the other's windows:
//
//     if (IWiFiDisplayWindow *display = WiFiDisplayWindow())
//         display->GetUpdateDiscovery();
//
// Main thread only. A test of one window registers a recorder of its own.
#include "platform/win32/Types.h"
#include "sdk/QnWLAPI.h"

#include <string>

// The Wi-Fi Display window, as the Wi-Fi Direct window reaches it.
class IWiFiDisplayWindow {
public:
    // Connection types (GetNowConnectType, SetStatusConnect, SetStatusDisconnect).
    static constexpr int NOT_CONNECT = -1;
    static constexpr int CONNECT_TYPE_P2P = 0;
    static constexpr int CONNECT_TYPE_TDLS = 1;

    virtual void ReadWDPConfigFromDriver() = 0;
    virtual void SetWDPConfigToDriver(BOOL isEnable) = 0;
    virtual BOOL QueryWDPTable() = 0;
    // After a Wi-Fi Direct discovery or group-update event.
    virtual void GetUpdateDiscovery() = 0;
    virtual BOOL SetStatusConnect(int connectType, const std::string &tdlsMac) = 0;
    virtual BOOL SetStatusDisconnect(int disconnectType) = 0;
    virtual BOOL StartWDPConnect() = 0;
    // Connect chose a peer already in this computer's Wi-Fi Direct group:
    // the session starts over that link, or the user is told why it cannot.
    virtual void StartSessionInGroup(const std::string &deviceName, const std::string &deviceMac) = 0;
    // The Wi-Fi Direct link that Connect asked for is up: the session starts
    // over it, or the user is told why it cannot, the group left first when
    // it was formed for this link (`groupFormedForIt`).
    virtual void StartSessionOverNewLink(const std::string &deviceName, const std::string &deviceMac,
                                         BOOL groupFormedForIt) = 0;
    // The Wi-Fi Direct link is gone: the group ended (`switchedOff` FALSE),
    // which ends a session over it, or Wi-Fi Direct is being switched off,
    // which ends any session, as the Wi-Fi Display warning tells the user.
    virtual void WiFiDirectLinkGone(BOOL switchedOff) = 0;
    virtual int GetNowConnectType() = 0;
    // The certification test mode runs.
    virtual BOOL IsWDPSigma() = 0;

protected:
    ~IWiFiDisplayWindow() = default;
};

// The Wi-Fi Direct window, as the Wi-Fi Display window reaches it.
class IWiFiDirectWindow {
public:
    virtual BOOL WiFiDirectEnabled() = 0;
    // The last driver event record: its code in byte 0, from byte 4 on the
    // discovery or group list.
    virtual const WIFIDIRECT_STATUS &WiFiDirectStatus() = 0;
    // 3 while a Wi-Fi Direct link stands.
    virtual int WiFiDirectQnstatus() = 0;
    // Members of this computer's group, itself included.
    virtual int NumOfMyGroup() = 0;
    // WIFI_DIRECT_IS_GO (1) when this computer owns the group.
    virtual ULONG MyRule() = 0;
    virtual std::string MyWiFiDirectIPAddress() = 0;
    virtual void TurnOnWiFiDirect() = 0;
    virtual void OnScan() = 0;
    virtual void OnDisconnect() = 0;
    // Connects the peer of the device address "%02X:%02X:%02X:%02X:%02X:%02X".
    virtual void WiFiDisplayConnectDevice(const std::string &deviceName, const std::string &deviceMac) = 0;

protected:
    ~IWiFiDirectWindow() = default;
};

// The registered windows, or null while there is none.
IWiFiDisplayWindow *WiFiDisplayWindow();
void SetWiFiDisplayWindow(IWiFiDisplayWindow *window);
IWiFiDirectWindow *WiFiDirectWindow();
void SetWiFiDirectWindow(IWiFiDirectWindow *window);
