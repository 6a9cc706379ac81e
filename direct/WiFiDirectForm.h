#pragma once
// The Wi-Fi Direct window and the holder of the program's Wi-Fi Direct state:
// switching it on and off, the driver's events, the topology of peers and
// groups, the device commands, persistent groups and the link's address.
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

#include <array>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Posted by the Wi-Fi Direct event thread when the driver signals an event.
constexpr UINT MSG_WIFIDIRECT_EVENET = WM_USER + 15; // 1039

class TFormWiFiDirect : public TFormBase, public IWiFiDirectWindow {
public:
    // Every progress box of a Wi-Fi Direct connection runs this long.
    static constexpr ULONG kProgressTimeOutMs = 120000;
    // Ring positions of the topology view, and the sub-group's two.
    static constexpr int kRing = 5;
    static constexpr int kSub = 2;

    explicit TFormWiFiDirect(TComponent *AOwner);
    ~TFormWiFiDirect() override;

    TImage *ImgWiFiDirectOff = nullptr;
    TImage *ImgWiFiDirectOn = nullptr;
    TLabel *lblHintToEnable = nullptr;
    // The ring (ImgDevice0 .. 4) and the sub-group at position 2 (ImgDevice2_0, 2_1).
    std::array<TImage *, kRing> ImgDevice{};
    std::array<TLabel *, kRing> lblDevice{};
    std::array<TImage *, kRing> ImgConnectDevice{};
    std::array<TImage *, kRing> ImgDeviceGO{};
    std::array<TImage *, kSub> ImgDeviceSub{};
    std::array<TLabel *, kSub> lblDeviceSub{};
    std::array<TImage *, kSub> ImgConnectDeviceSub{};
    TImage *ImgIm_GO = nullptr;
    TQnImage *BtnRotationClockwise = nullptr;
    TQnImage *BtnRotationCounter = nullptr;
    TQnImage *BtnRotationClockwise_sub = nullptr;
    TQnImage *BtnRotationCounter_sub = nullptr;
    TGroupBox *grpBoxDeivceInfo = nullptr;
    TLabel *lblSSIDText = nullptr;
    TLabel *lblSSID = nullptr;
    TLabel *lblMACAddressText = nullptr;
    TLabel *lblMACAddress = nullptr;
    TLabel *lblPresharedKeyText = nullptr;
    TLabel *lblPreSharedKey = nullptr;
    TLabel *lblDeviceNum = nullptr;
    TQnImage *BtnWPSConnect = nullptr;
    TQnImage *BtnSetGOKey = nullptr;
    TPopupMenu *MyPopupMenu = nullptr;
    TPopupMenu *DevicePopupMenu = nullptr;
    TPopupMenu *DisconnectPopupMenu = nullptr;
    TPopupMenu *EmptyPopupMenu = nullptr;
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
    // The intent the wizard last applied; 0 or 16: the default applies.
    int m_nSetIntentIndex = 0;
    std::string m_strVenderSSID;
    std::string m_strMyDeviceName;
    // "%02X-%02X-%02X-%02X-%02X-%02X"
    std::string m_strMyMacAddress;
    std::string m_strGroupSSID;
    // This computer's role: WIFI_DIRECT_IS_GO, _DEVICE or _CLIENT.
    ULONG m_ulMyRule = WIFI_DIRECT_IS_DEVICE;
    // The group's passphrase (secret).
    std::string m_strMykey;
    _DEVICE_ENTRY MyDeviceData{};
    std::vector<_WIFI_DIRECT_TOPOPOGY> m_vecTopology;
    int m_nVecTopologySize = 0;
    int m_nIndexInVecForDevice0 = 0;
    int m_nIndexInVecForDevice2_0 = 0;
    _DEVICE_ENTRY m_SeleteDeviceEntry{};
    // The device a device's menu opened for: its choice acts on it, whatever
    // the window chose meanwhile.
    _DEVICE_ENTRY m_MenuDeviceEntry{};
    _DEVICE_ENTRY m_SeleteDeviceEntryForConnect{};
    // The peer whose connection request is being answered, "%02X-..." form.
    std::string m_strConnectMac;
    BOOL m_bPopWiFiDirectSettingWindows = 0;
    int m_nPopWiFiDirectSettingWindows = 0;
    int m_nWheelEvent = 3;
    int m_nWheelEventSubGroup = 3;
    // The settings wizard's last modal run ended with the action carried out.
    BOOL m_bOK = 0;
    int m_nMouseDownX = 0;
    int m_nMouseDownY = 0;
    BOOL m_bEnableICSEvent = 0;
    BOOL m_bEnableAutonomousGO = 0;
    // The driver ended the user's autonomous group; it waits for the radio.
    BOOL m_bAutonomousGroupDropped = 0;
    std::string m_strMyWiFiDirectIPAddress = "0.0.0.0";
    BOOL m_bShowRotationButtons = 0;
    // Members of this computer's group, itself included.
    int m_nNumOfMyGroup = 0;
    // Keep fetching the group address although the link is not reported up.
    BOOL m_bPollGroupAddress = 0;
    BOOL m_bAutoReconnect = 1;
    std::array<UCHAR, 6> m_szLastActiveMacAddr{};
    // Set while the application destroys its windows at exit.
    BOOL m_bMainFormClosing = 0;
    // The same flag under its other name.
    BOOL &m_bAppClosing = m_bMainFormClosing;
    BOOL m_bMediaServerInstalled = 0;
    // PIN (secret) and text of the progress box.
    std::string m_strDisplayPIN;
    std::string m_strProgressMsg;
    BOOL m_bDisableScan = 0;
    int m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
    std::string m_strDeviceNum;

    // ---- window, switching on and off ----
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void ImgWiFiDirectOffDblClick(TObject *Sender);
    void ImgWiFiDirectOnDblClick(TObject *Sender);
    void ImgWiFiDirectOnClick(TObject *Sender);
    void ImgWiFiDirectOnMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Switches Wi-Fi Direct on or off and brings the window, the tray icon
    // and the other Wi-Fi Direct windows into line. bWriteWiFiDirectFlag
    // marks the user's own choice: only then are the switch and media
    // sharing stored. Main thread.
    void EnableOrDisableWiFiDirect(BOOL bWiFiDirect, BOOL bReadWiFiDirectFlag, BOOL bPopDeviceNameSetting,
                                   BOOL bWriteWiFiDirectFlag);
    // Resets the Wi-Fi Direct state to "off"; non-zero also rebuilds the menus.
    void InitializeVariablesAndStatus(BOOL bRebuildMenus);
    void TurnOnWiFiDirect() override;
    // Starts Wi-Fi Direct unless a station link is up; on the given Windows
    // versions the zero-configuration service is stopped first.
    void SwitchOn(std::initializer_list<int> stopZeroConfigOn);
    void ArrangeResource();
    // The message of a Wi-Fi Direct error code; the peer being connected is
    // disconnected for every code.
    void ShowWiFiDirectWarning(ULONG code);
    // The adapter went away, or its radio, and with it every group and peer
    // it saw: the window forgets them, a connection under way ends. Wi-Fi
    // Direct stays switched as it was.
    void AdapterGone();
    // Wi-Fi Direct is on in the driver again: the autonomous group the user
    // started, and which the radio, the adapter, a sleep or the end of the
    // program took off the air, goes back on it as the user set it up. What
    // the driver refuses is said in a balloon. Main thread.
    void BringAutonomousGroupBack();
    // The driver ended the autonomous group the user started, and the user
    // did not: the radio went, perhaps on again before the radio poll saw it.
    // It comes back as soon as the radio can carry it.
    void AutonomousGroupDropped();
    // The radio poll, while the radio is on: the group the driver ended
    // waits no longer.
    void BringDroppedGroupBack();
    static constexpr const char *kGroupNotBackMessage =
        "The autonomous Wi-Fi Direct group you started could not be put back on the air: the adapter refused its "
        "settings. Open Wi-Fi Direct to start it again.";

    // ---- driver events ----
    void Dispatch(TMessage &Message) override;
    // Fetches the driver's event record and handles it.
    void GetWiFiDirectWpseStatus();

    // ---- topology ----
    void UpdateTopologyData();
    void UpdateTopology();
    void UpdateTopologySubGroup(int row);
    void HideAllDevices();
    void HideSubGroupDevices();
    static TPicture *GetDevicePicture(const UCHAR *type, bool owner);
    void ShowDeviceInfo();
    void ShowMyInfo();
    // This computer's menu as things stand: also as it opens, however it
    // was opened, so that what it offers is what its items do.
    void BuildMyPopupMenu();
    void RotateRing(bool clockwise);
    void RotateSubGroup(bool clockwise);
    void BtnRotationClockwiseClick(TObject *Sender);
    void BtnRotationCounterClick(TObject *Sender);
    void BtnRotationClockwise_subClick(TObject *Sender);
    void BtnRotationCounter_subClick(TObject *Sender);
    // Ring position 0..4, or kRing + 0 / kRing + 1 for the sub-group.
    void DeviceMouseDown(int position, TMouseButton Button, int X, int Y);
    // A device picture took the keyboard focus: its device is the one chosen,
    // as a press on it chooses it.
    void DeviceFocused(int position);
    // The arrow keys move the focus from device to device, turning the ring
    // at its ends; Ctrl+Tab as every window.
    bool ShortCut(WORD Key, TShiftState Shift) override;
    void DeviceMouseUp(int position, int X, int Y);
    void DeviceClick(int position);
    void DeviceDblClick(int position);
    // A wheel step at a screen point; 120 or -120 a notch.
    void FormMouseWheel(int delta, int screenX, int screenY);
    void BtnWPSConnectClick(TObject *Sender);
    void BtnSetGOKeyClick(TObject *Sender);

    // ---- what the Wi-Fi Display window reads and asks ----
    BOOL WiFiDirectEnabled() override { return m_bEnableWiFiDirect; }
    const WIFIDIRECT_STATUS &WiFiDirectStatus() override { return m_WiFiDirectStatus; }
    int WiFiDirectQnstatus() override { return m_WiFiDirectQnstatus; }
    int NumOfMyGroup() override { return m_nNumOfMyGroup; }
    ULONG MyRule() override { return m_ulMyRule; }
    std::string MyWiFiDirectIPAddress() override { return m_strMyWiFiDirectIPAddress; }
    void OnScan() override { OnScan(nullptr); }
    void OnDisconnect() override { OnDisconnect(nullptr); }

    // ---- device commands ----
    void OnScan(TObject *Sender);
    void OnAutonomousGO(TObject *Sender);
    void OnDisconnect(TObject *Sender);
    void OnP2PPersistEnableDisable(TObject *Sender);
    void OnProvision(TObject *Sender);
    void OnConnectDevice(TObject *Sender);
    void OnDisconnectDevice(TObject *Sender);
    // The Wi-Fi Display window's connect: deviceMac "%02X:%02X:..". A peer
    // in this computer's group gets its session over that group; one that
    // cannot be connected is said, with why ("%s": the device).
    void WiFiDisplayConnectDevice(const std::string &deviceName, const std::string &deviceMac) override;
    static constexpr const char *kNotFoundMessage =
        "%s was not found by the last Wi-Fi Direct scan. Rescan, then connect again.";
    static constexpr const char *kInAnotherGroupMessage =
        "%s is a member of another Wi-Fi Direct group. It can be connected once it has left that group.";
    static constexpr const char *kOwnsAGroupMessage =
        "%s runs a Wi-Fi Direct group of its own, and this computer is already in a group. "
        "Leave this computer's group, then connect again.";
    static constexpr const char *kNotWiFiDirectMessage = "%s is not a Wi-Fi Direct device.";
    void OnMediaSharing(TObject *Sender);
    void OnOpenProfile(TObject *Sender);
    void TriggerWPS();
    // Queues the connection with the WPS-done credential of m_WiFiDirectStatus.
    void ConnectWiFiDirectCredential();
    // Queues a connection with a pseudo profile of network type 7.
    void GenerateSeudoWiFiDirectProfile();
    // A peer's connection request: the balloon, then the wizard.
    void PopMsgAndInitSetting();
    void OnPopupConnectSetting();
    void OnDisplayPIN();
    void StartWiFiDirectProgress(BOOL bStartWiFiDirect, ULONG ulProgressTimeOut);
    void TimerShowProgressBarTimer(TObject *Sender);
    void TimerPopMsgTimer(TObject *Sender);
    void TimerDisableScanTimer(TObject *Sender);
    void TimerCheckICSTimer(TObject *Sender);

    // ---- persistent groups ----
    std::string GetWiFiDirectPersistProfileByMac(const UCHAR *mac);
    void UpdatePersistForDisconnect(const UCHAR *mac);
    void DeletePersistProfileOnFail();
    void GetActiveProfileMacAddr();
    BOOL CheckOKForAutoReconnect();
    void CheckAndAutoReconnectWithPersist(const UCHAR *mac);

    // ---- addressing ----
    void TimerCheckConnectStatusTimer(TObject *Sender);
    void GetAndSetMyIP();

    // Whether a connect command may go to the device.
    bool Connectable(const _DEVICE_ENTRY &device) const;
    // The entry drawn at a view position, or null.
    const _DEVICE_ENTRY *EntryAt(int position) const;
    // The device pictures shown, in the order the arrow keys walk them.
    std::vector<TImage *> ShownDevices() const;

private:
    void ForgetTopologyPlaces();
    void BuildTopologyControls();
    // Tab's way through the drawing of the devices, once they are placed.
    void OrderTabStops();
    void ShowSwitchState();
    void DisconnectSteps();
    void ErrorSteps();
    void ConnectCompleteSteps();
    void RefreshWiFiDisplay();
    // The Wi-Fi Display window learns that the group ended, or that Wi-Fi
    // Direct is being switched off (`switchedOff`).
    void TellWiFiDisplayLinkGone(BOOL switchedOff);
    // The Wi-Fi Display window when the adapter and the settings offer it.
    IWiFiDisplayWindow *WiFiDisplayAvailable();
    // Opens the wizard for an action beside this window, modally.
    void RunWizard(int action);
    void SendConnectRecord(const _DEVICE_ENTRY &device);
    // TRUE when the driver was asked for the link.
    BOOL ConnectSelected(const std::string &warningName);
    bool SubGroupPointer(int x, int y) const;
    // Redrawing the ring hides its pictures a moment and may draw a device
    // at another place: the focus on a device goes with that device, and
    // the devices the focus passes meanwhile are not chosen. A device no
    // longer drawn leaves the focus on the window, on no device; the very
    // next redraw gives it back to that device when it draws it again (a
    // group update followed by the devices still found), no later one: a
    // redraw never puts the focus on a device the user did not choose.
    class KeepDeviceFocus {
    public:
        explicit KeepDeviceFocus(TFormWiFiDirect &window);
        ~KeepDeviceFocus();

    private:
        TFormWiFiDirect &m_window;
        bool m_kept = false;
        // Kept for the device of the redraw before.
        bool m_again = false;
        std::array<UCHAR, 6> m_mac{};
    };
    int m_nRedrawing = 0;
    // The device whose picture had the focus until the last redraw.
    std::optional<std::array<UCHAR, 6>> m_focusAwaited;
    // The picture of a view position (as EntryAt counts them).
    TImage *DevicePicture(int position) const;
    // The topology's places from its first device, the ring and this
    // computer's information drawn again.
    void ShowTopology();
    // Drops the devices found before this scan that it has not found again.
    void ForgetUnconfirmedPeers();
    // A discovery this window asked for has begun: its first group update
    // keeps the devices found before, until the scan finds them again or
    // the scan's time is up, so that the ring and a focus on it do not
    // vanish while the same devices are found again one by one.
    bool m_bDiscoveryStarting = false;
    // The device each view position draws, by its address.
    std::array<std::array<UCHAR, 6>, kRing + kSub> m_drawnPeer{};
    std::vector<std::array<UCHAR, 6>> m_vecUnconfirmed;

    std::mutex m_infoLock;
    // The link the Wi-Fi Display window's Connect asked for, until it is up
    // or the attempt ends: the peer, and whether this computer was in no
    // group then, so that the group exists for this link.
    struct WiFiDisplayLinkRequest {
        std::string deviceName;
        std::string deviceMac;
        BOOL groupFormedForIt = FALSE;
    } m_WiFiDisplayRequest;
};

extern TFormWiFiDirect *FormWiFiDirect;

// "%02X-%02X-%02X-%02X-%02X-%02X", or with another separator (the Wi-Fi
// Display window writes ':').
std::string WiFiDirectMacText(const UCHAR *mac, char separator = '-');
// A device's name as the driver's entry holds it (not zero-terminated).
std::string WiFiDirectDeviceName(const _DEVICE_ENTRY &d);
// Every "%s" (any case) of the text replaced.
std::string ReplaceEveryS(std::string text, const std::string &with);
// The text of a device's label: at most 8 characters, then "..", and fewer
// where the label is too narrow for them.
std::string ShortDeviceLabel(const TLabel *label, const std::string &name);
// The display form of a PIN number: "%08d" for 5 to 8 digits, else "%04d".
std::string PinDisplayText(ULONG pin);
