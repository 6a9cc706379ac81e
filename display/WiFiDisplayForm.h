#pragma once
// The Wi-Fi Display window: the peers the driver found over Wi-Fi Direct,
// this computer's role, the configuration written to the driver, and the
// session engines with the messages their call-backs post.
//
// Units: WiFiDisplayForm.cpp (building, configuration, device list, pop-up
// menu), WiFiDisplaySession.cpp (message map, session state, timers,
// buttons, input back channel), WiFiDisplayConnect.cpp (role check,
// Wi-Fi Direct and TDLS paths, peer addresses).
#include "display/WDPSigma.h"
#include "display/WDPSink.h"
#include "display/WDPSource.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/Window.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/PeerWindows.h"
#include "ui/QnImage.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TImageList;

// One row of the device list.
struct _WDP_SURVEY_INFO_EX {
    std::string DeviceName;
    std::string DeviceType;
    std::string DevMacAddr;
};

class TFormWiFiDisplay : public TFormBase, public IWiFiDisplayWindow, private IWDPSigmaWindow {
public:
    // Pictures of ImageWDPList.
    static constexpr int kImgConnected = 0;
    static constexpr int kImgPeer = 2;
    // Sort keys of m_nSortingIndex.
    static constexpr int kSortByName = 1;
    static constexpr int kSortByType = 2;
    static constexpr int kSortByMac = 3;
    static constexpr int kKeepaliveMs = 55000;
    // Ticks of the sink's retry timer without the player playing, since it
    // last played (or, before it ever played, ticks after a start that
    // failed), before the session is given up.
    static constexpr int kSinkRetryTicks = 4;
    // What the user is told when the source's RTSP server does not start.
    static constexpr const char *kServerFailedStatus = "Start RTSP Server Failed";
    static constexpr const char *kServerFailedMessage =
        "The Wi-Fi Display server could not start. Another program may be using port 7236.";
    // The same when the kernel told who holds the port ("%s": who, as
    // QnTakenPortText says it).
    static constexpr const char *kServerPortTakenMessage = "The Wi-Fi Display server could not start: %s.";
    // What the user is told when a server of a running session cannot listen
    // ("%s": which port, and who holds it): the session goes on without it.
    static constexpr const char *kBackChannelTakenMessage =
        "The sink's input cannot reach this computer: %s. The session goes on without it.";
    static constexpr const char *kI2CTakenMessage =
        "The source cannot read this display's data: %s. The session goes on without it.";
    // What the user is told when the peer of a session went away.
    static constexpr const char *kSinkGoneStatus = "Sink Went Away";
    static constexpr const char *kSourceGoneStatus = "Source Went Away";
    // What the user is told when the session's sink closed its connection
    // before the session played: the server waits for it again.
    static constexpr const char *kSinkLeftStatus = "Sink Left Before Playing, Waiting";
    // What the user is told when a peer was refused for not being the
    // user's ("%s": its address): another local account's, or one whose
    // owner cannot be told.
    static constexpr const char *kPeerRefusedStatus = "Refused %s: Another Account's";
    static constexpr const char *kPeerRefusedUnknownStatus = "Refused %s: Not Yours";
    // What the user is told of the desktop's screen sharing, on a Wayland
    // desktop, where its own dialog asks the user first.
    static constexpr const char *kScreenAskingStatus = "Waiting For The Desktop To Share The Screen";
    static constexpr const char *kScreenSharedStatus = "Sharing The Screen";
    static constexpr const char *kScreenNoInputStatus = "Sharing The Screen, Input Cannot Come Back";
    static constexpr const char *kScreenRefusedStatus = "Screen Not Shared: Refused On The Desktop";
    static constexpr const char *kScreenNoPortalStatus = "Screen Not Shared: The Desktop Cannot Share It";
    static constexpr const char *kScreenFailedStatus = "Screen Not Shared: The Desktop's Portal Failed";
    static constexpr const char *kScreenEndedStatus = "The Desktop Stopped Sharing The Screen";
    static constexpr const char *kScreenNotSentStatus = "Screen Shared, But It Cannot Be Sent From Here";
    // What the user is told when Connect finds the peer in this computer's
    // Wi-Fi Direct group, or links it over Wi-Fi Direct or TDLS, but no
    // session can start over it ("%s": the peer).
    static constexpr const char *kDisplayOffMessage =
        "Wi-Fi Display is off. Choose this computer's role to switch it on, then connect again.";
    static constexpr const char *kGroupLinksElsewhereMessage =
        "%s is in this computer's Wi-Fi Direct group, but the group does not link this computer with it. "
        "Leave the group, then connect again.";
    static constexpr const char *kNotListedMessage = "%s is no longer listed. Rescan, then connect again.";

    explicit TFormWiFiDisplay(TComponent *AOwner);
    ~TFormWiFiDisplay() override;

    // ---- Components ----
    TLabel *lblWindowText = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TQnImage *BtnWDPRescan = nullptr;
    TQnImage *BtnWDPPlay = nullptr;
    TQnImage *BtnWDPPause = nullptr;
    TQnImage *BtnWDPTeardown = nullptr;
    TLabel *labStatus = nullptr;
    TListView *lvWDPList = nullptr;
    TImageList *ImageWDPList = nullptr;
    TGroupBox *GroupBox1 = nullptr;
    TRadioButton *rbSource = nullptr;
    TRadioButton *rbPSink = nullptr;
    TRadioButton *rbSSink = nullptr;
    TButton *BtnOCP = nullptr;
    TButton *BtnZoomIn = nullptr;
    TButton *BtnZoomOut = nullptr;
    TButton *BtnCancelZoomMode = nullptr;
    TCheckBox *CheckCaptureCursor = nullptr;
    TButton *TestSnBut = nullptr;
    TButton *TestSoBut = nullptr;
    TButton *TestBut = nullptr;
    TEdit *editIPPath = nullptr;
    TPopupMenu *SortByPopupMenu = nullptr;
    TMenuItem *ID_TRAY_DEVICENAME = nullptr;
    TMenuItem *ID_TRAY_DEVICETYPE = nullptr;
    TMenuItem *ID_TRAY_DEVICEMAC = nullptr;
    TMenuItem *ID_TRAY_DEVINFO = nullptr;
    TMenuItem *ID_TRAY_CONNECT = nullptr;
    TMenuItem *ID_TRAY_TDLS_CONNECT = nullptr;
    TMenuItem *ID_TRAY_DISABLE_WIFIDISPLAY = nullptr;
    TTimer *TimerConnectRTSPServer = nullptr;
    TTimer *TimerRTSPRetry = nullptr;
    TTimer *TimerStatus = nullptr;
    TTimer *TimerKeepalive = nullptr;
    TTimer *TimerCheckIfWDPSigmaStart = nullptr;

    // ---- State ----
    WDP_TABLE_ENTRY m_SelectedEntry{};
    _WDP_SURVEY_INFO_EX m_SelectedDevice;
    int m_iNowConnectType = NOT_CONNECT;
    int m_iZoomLevel = 0;
    BOOL m_bDisplayStatus = 1;
    UCHAR m_ucP2PInterfaceMac[6] = {};
    UCHAR m_ucP2PDeviceMac[6] = {};
    std::string m_strP2PInterfaceMac;
    std::string m_strWDPConnectedIP;
    std::string m_strWDPConnectedMac;
    int m_iWDPConnectedPort = 0;
    WDPSource m_Source;
    WDPSink m_Sink;
    std::vector<std::unique_ptr<_WDP_SURVEY_INFO_EX>> m_DeviceRows;
    UCHAR m_P2PGroupCopy[1804] = {};
    UCHAR m_P2PDiscoveryCopy[1684] = {};
    // Names the copies gave, by device address: a discovery record names only
    // the peers it found, so a device found earlier keeps its name.
    std::map<std::string, std::string> m_KnownDeviceNames;
    int m_iUseTDLS = 0;
    int m_nSortingIndex = kSortByName;
    UCHAR m_ucTDLSPeerMac[6] = {};
    WDP_TABLE m_WDPTable{};
    WDP_CONFIG m_WDPConfig{};
    // The sink's player played in this session; ticks since it stopped playing.
    BOOL m_bSinkPlayed = FALSE;
    int m_iSinkRetryTicks = 0;
    // The status says the player is being started again.
    BOOL m_bSinkRetryShown = FALSE;
    // The server stopped because the sink went away: its stop message says so.
    BOOL m_bSinkWentAway = FALSE;
    // A sink's session refused its source (or its media): the status says so
    // until the player plays or a new session starts, rather than the
    // player's state.
    std::string m_strSinkRefusal;
    // The taken port last said in a box in this session: said once.
    std::string m_strPortTakenSaid;
    // The list was emptied with the adapter or the radio: it is filled again
    // when the window is next shown.
    BOOL m_bListEmptiedByReset = FALSE;
    // The certification test mode: its flag, parameters, video list and m_chTDLS.
    WDPSigma m_Sigma;
    BOOL &m_bIsWDPSigma = m_Sigma.m_bIsWDPSigma;

    // ---- Window, configuration, device list ----
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void ReadWDPConfigFromDriver() override;
    void SetWDPConfigToDriver(BOOL isEnable) override;
    BOOL QueryWDPTable() override;
    void GetUpdateDiscovery() override;
    void RefreshWDPDeviceList();
    void SetUIDeviceType(int deviceType) override;
    void ShowConfigRole();
    BOOL GetP2PDevName(const UCHAR *deviceMac, char *buffer, size_t bufferSize);
    BOOL FindDeviceByDevMac(const std::string &mac, WDP_TABLE_ENTRY *entry);
    int FindPCBitByMac(const std::string &mac);
    std::string FindBSSIDByDeviceMacInWDPTable(const std::string &mac);
    std::string FindTDLSMacByDeviceMacInWDPTable(const std::string &mac);
    // Also ends a session the engines still run: the window is not left
    // idle over a capture or a player nobody can stop any more.
    void ResetWDPUIStatus();
    int GetNowConnectType() override { return m_iNowConnectType; }
    BOOL IsWDPSigma() override { return m_bIsWDPSigma; }
    void SysBtnCloseClick(TObject *Sender);
    void BtnWDPRescanClick(TObject *Sender);
    void OnRBSourceClick(TObject *Sender);
    void OnRBPSinkClick(TObject *Sender);
    void OnRBSSinkClick(TObject *Sender);
    void OnSortByDeviceName(TObject *Sender);
    void OnSortByDeviceType(TObject *Sender);
    void OnSortByDeviceMac(TObject *Sender);
    void OnSortPopupMenu(TObject *Sender);
    void OnSortPopupMenuChange(TObject *Sender);
    void OnSoreMenuDisableWiFiDisplay(TObject *Sender);
    void OnDevInfoClick(TObject *Sender);
    void WDPListOnMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // ---- Message map and session control ----
    void Dispatch(TMessage &Message) override;
    BOOL SetStatusConnect(int connectType, const std::string &tdlsMac) override;
    BOOL SetStatusDisconnect(int disconnectType) override;
    BOOL StartWDPConnect() override;
    void StartSessionInGroup(const std::string &deviceName, const std::string &deviceMac) override;
    void StartSessionOverNewLink(const std::string &deviceName, const std::string &deviceMac,
                                 BOOL groupFormedForIt) override;
    void WiFiDirectLinkGone(BOOL switchedOff) override;
    void ResetAllParameter();
    void EnableSettingWDPRoleType(BOOL isEnable);
    void EnableWDPPlayControlButton(BOOL isEnable);
    BOOL EnableConnectRTSPServerTimer(BOOL isEnable);
    void EnableRTSPRetryTimer(BOOL isEnable);
    void IsEnableKeepaliveTimer(BOOL isEnable);
    void SetUIBCPanelVisable(BOOL visible);
    void SetSessionIDToDriver(const std::string &id, const std::string *id2);
    void BtnWDPPlayClick(TObject *Sender);
    void BtnWDPPauseClick(TObject *Sender);
    void BtnWDPTeardownClick(TObject *Sender);
    void TimerConnectRTSPServerRun(TObject *Sender);
    void TimerRTSPRereyRun(TObject *Sender);
    void TimerStatusRun(TObject *Sender);
    void OnTimerKeepalive(TObject *Sender);
    void TimerCheckIfWDPSogmaRun(TObject *Sender);
    void OnBtnOpenControlPanel(TObject *Sender);
    void OnZoomInClick(TObject *Sender);
    void OnZoomOutClick(TObject *Sender);
    void OnCancelZoomModeClick(TObject *Sender);
    void BtnCaptureCursorClick(TObject *Sender);
    void SnTest(TObject *Sender);
    void SoTest(TObject *Sender);
    void Test(TObject *Sender);
    // The status line (shown only with [WiFiDisplaySo] DisplayStatus on).
    void ShowStatus(const std::string &text) override;
    // What the desktop answered when the source's capture asked for its
    // screen (a QnShareState), and whether input can come back.
    void ShowScreenShare(int state, BOOL input);
    // In a sink role the message box is kept over the player's window.
    void KeepBoxOverPlayer();
    // The sink role number of DevInfo bits 0-1.
    int Role() override;

    // ---- Connection paths and peer addresses ----
    BOOL IsDeviceCorrect(const _WDP_SURVEY_INFO_EX &device);
    void OnSortDeviceConnect(TObject *Sender);
    void OnTDLSConnectClick(TObject *Sender);
    void SetEnableTDLSToDriver(BOOL enable);
    BOOL DoTDLS(int type, const std::string &mac);
    void TDLSTunnedel(const UCHAR *mac);
    void TDLSTeardownAll();
    std::string GetWDPOppositeIP();
    std::string GetClientIPFromDHCPServer();
    void SendUDPToOne();
    void GetConnectedDeviceP2Pinterface();
    void GetConnectedDeviceP2PDevMacAddress();
    int FindOppositeRTSPPort();
    std::string FindIPByTDLSMacInWDPTable(const std::string &mac);
    // A session's threads end without the window's own end: for a process
    // that ends from inside a loop (the display's connection broke), whose
    // windows are let go.
    void EndSessionThreads();

private:
    void ClearDeviceRows();
    // Reads the driver's peer table into the list, ending a session whose
    // peer the table lost; FALSE when the table could not be read.
    BOOL ShowDriverTable();
    void AddDeviceRow(int index, const _WDP_SURVEY_INFO_EX &row);
    void SortBy(int index, TMenuItem *checked);
    void StopSessionAfterLoss();
    // Back to idle after a session: no peer recorded or marked, the role
    // radios enabled, the session buttons off.
    void EndSession();
    // The session ends as Stop ends it, and the window is idle at once.
    void EndSessionAsTeardown();
    // After a session's stop: the back-channel panel hidden, the Wi-Fi
    // Direct group left where the session had one.
    void LeaveSessionLink();
    // The session ends as a teardown would, with none sent: the peer went
    // away (its link stays and is left), or the link the session ran on is
    // gone (the peer out of range or out of the group, Wi-Fi Direct off, the
    // radio off or the adapter gone). `peerLeft`: the status says the peer
    // went away.
    void EndSessionUnannounced(BOOL linkStays, BOOL peerLeft);
    // A session is recorded, or an engine still serves or plays one.
    BOOL SessionRuns();
    // Before a Connect: Wi-Fi Display on in the driver, in the role the
    // radios show, when it is off.
    void SwitchOnToConnect();
    // The session starts over the Wi-Fi Direct group that links this
    // computer with the peer, or the user is told why it cannot; the group
    // is left first when `leaveGroup` says it was formed for this session.
    void StartSessionOverGroup(const std::string &deviceName, const std::string &deviceMac, BOOL leaveGroup);
    // Connect found no session to start: the user is told why ("%s" in
    // `why` becomes the peer's name, or its address when it has none).
    void TellNoSession(const char *why, const std::string &deviceName, const std::string &deviceMac);
    // The session's peer as the driver's tables now have it: still listed
    // (TDLS) or still in this computer's group (Wi-Fi Direct, after a group
    // update). FALSE only when the tables say it is gone.
    BOOL SessionPeerStillThere();
    // The sink role number passed to the sink engine.
    int SinkRole() const;

    // IWDPSigmaWindow: what the test mode asks of this window.
    void SetConnectedMac(const std::string &mac) override { m_strWDPConnectedMac = mac; }
    void BtnWDPTeardownClick() override { BtnWDPTeardownClick(nullptr); }
    void WriteTestConfig(UCHAR configMode, USHORT devInfo) override;
    void SetWDPEventHandleToDriver() override;
    void ForgetPeerAddress() override;
    void StopSessionTimers() override;
    void OpenTextEditor() override;
    void AskOperator(const std::string &text, const std::string &caption) override;
    void Pause(DWORD ms) override;
    void TurnOnWiFiDirect() override;
    void ShowWiFiDisplayButton() override;
};

extern TFormWiFiDisplay *FormWiFiDisplay;
