#pragma once
// What the subsystem windows (station, Wi-Fi Direct, Wi-Fi Display, advanced,
// Hotspot 2.0) may ask of the main window, which implements this interface.
//
// How a window gets it: MainWindow() returns the main window once it exists
// and null before and after (the other windows are created before the main
// window), so every use checks:
//
//     if (IMainWindow *main = MainWindow())
//         main->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(&profile));
//
// The main window registers itself with SetMainWindow when it is built; a
// test of a subsystem window registers a recorder of its own instead. Main
// thread only, unless a member says otherwise.
#include "core/ActionData.h"
#include "platform/win32/Types.h"
#include "sdk/QnWLAPI.h"

#include <cstdint>
#include <string>

class TObject;
struct NOTIFYICONDATAA;

class IMainWindow {
public:
    // Sent by the station windows with wParam 0 before they open the system's
    // EAP configuration screen: the utility's windows are disabled meanwhile.
    static constexpr UINT MSG_UI_ENABLE = 1035;

    // Tray icon types and states of ModifyTrayIcon.
    static constexpr int TRAY_TYPE_STATION = 0;
    static constexpr int TRAY_TYPE_WIFIDIRECT = 1;
    static constexpr int TRAY_NOEXIST = 0;
    static constexpr int TRAY_LOST = 1;
    static constexpr int TRAY_WEAK = 2;
    static constexpr int TRAY_NORMAL = 3;
    static constexpr int TRAY_GOOD = 4;
    static constexpr int TRAY_WEPERROR = 5;

    // Reasons of the identity-failure dialog.
    static constexpr int INVALID_ID_TIMEOUT = 0;
    static constexpr int INVALID_ID_REJECTED = 1;

    // The window handle messages to the main window go to.
    virtual HWND WindowHandle() = 0;

    // ---- Connection queue and the working profile ----
    // Queues a request (ACTION_RESCAN, ACTION_PROFILE with a WLANPROFILE*,
    // ACTION_SSID, ACTION_BSSID, ACTION_WIFIDIRECT_CREDENTIAL with a
    // WIFIDIRECT_WPS_DONE*); the queue copies the data before this returns.
    // TRUE only when the queue ran at once.
    virtual BOOL InsertAction(ULONG nType, std::uintptr_t ulData) = 0;
    virtual BOOL InsertRescanAction() = 0;
    // The profile being connected, owned by the main window; never null
    // while the main window exists.
    virtual WLANPROFILE *WorkingProfile() = 0;
    // Zero-fills the target and copies the source into it; nothing when both
    // are the same record or either is null.
    virtual void CopyProfileData(WLANPROFILE *target, const WLANPROFILE *source) = 0;
    // Whether a lost link is connected again.
    virtual void SetReConnect(BOOL reconnect) = 0;
    virtual void SetRotateProfile(BOOL rotate) = 0;
    // The connection retry timer; the WPS start sequences stop it.
    virtual void StopRetryTimer() = 0;
    // Selects the adapter again when the library lost its WPA capability.
    virtual void TimerCheckWPACapTimer(TObject *Sender) = 0;
    // The current wireless-mode text (one of STR_24GHZ, STR_5GHZ,
    // STR_24GHZ5GHZ) and its PHY mode.
    virtual std::string WirelessMode() = 0;
    virtual int PhyMode() = 0;

    // ---- Credential prompts ----
    // Why the identity-failure dialog shows: INVALID_ID_REJECTED or
    // INVALID_ID_TIMEOUT (other values: no failure pending).
    virtual int InvalidIdPwdReason() = 0;

    // ---- Tray icon ----
    // nType TRAY_TYPE_*, nIcon TRAY_*; nothing changes when the icon already
    // is the one asked for.
    virtual int ModifyTrayIcon(int nType, int nIcon) = 0;
    // A balloon with the record's szInfoTitle and szInfo.
    virtual BOOL PopUpMsgTrayIcon(NOTIFYICONDATAA *data) = 0;

    // ---- Configuration service and operation modes ----
    virtual void StartZeroConfigService(BOOL bWindowsManaged) = 0;
    virtual BOOL StopZeroConfigService(BOOL bDemandStart) = 0;
    // The test-bed switch of a Wi-Fi Direct driver event (14 concurrent, 15 station).
    virtual void ActionForSigma(int eventCode) = 0;
    virtual void OnTraySwitchAPClientMode(TObject *Sender) = 0;

    // ---- Wi-Fi Direct and Wi-Fi Display ----
    virtual void InitWiFidirect(BOOL bEnable) = 0;
    // Switches Wi-Fi Direct on or off through the Wi-Fi Direct window; a
    // station connection switches it off first with (FALSE, FALSE, FALSE,
    // TRUE).
    virtual void EnableOrDisableWiFiDirect(BOOL bWiFiDirect, BOOL bReadWiFiDirectFlag, BOOL bPopDeviceNameSetting,
                                           BOOL bWriteWiFiDirectFlag) = 0;
    virtual void SetEnableWiFiDirectAfterInit(BOOL enable) = 0;
    // 0 starts the Wi-Fi Direct event thread, 1 stops it, 2 starts the Wi-Fi
    // Display one.
    virtual DWORD CreateEventAndStartThread(int type) = 0;
    // Hands the Wi-Fi Display event to the driver again; -1 when there is none.
    virtual int SetWDPEventHandleToDriver() = 0;

    // ---- Windows placed beside the main window ----
    virtual void BtnAdvancedClick(TObject *Sender) = 0;
    virtual void BtnExtendedAPClick(TObject *Sender) = 0;
    virtual void BtnWiFiDisplayClick(TObject *Sender) = 0;

protected:
    ~IMainWindow() = default;
};

// The main window, or null while there is none.
IMainWindow *MainWindow();
// The main window registers itself, and null when it goes.
void SetMainWindow(IMainWindow *main);
