#pragma once
// The main window: link status, feature buttons, and the adapter manager
// behind them (tray icon, message dispatch, action queue, library call-back,
// device changes, timers).
#include "core/ActionQueue.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/MainWindow.h"
#include "ui/QnImage.h"
#include "ui/ShellNotify.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

constexpr ULONG actionTypeRescan = ACTION_RESCAN;
constexpr ULONG actionTypeProfile = ACTION_PROFILE;

class TFormMain : public TFormBase, public IMainWindow {
public:
    // User messages the main window receives.
    static constexpr UINT MSG_SCAN_FAIL = 1025;
    static constexpr UINT MSG_LIBRARY_1026 = 1026;
    static constexpr UINT MSG_LIBRARY_1027 = 1027;
    static constexpr UINT MSG_INTERFACE_ARRIVAL = 1032;
    static constexpr UINT MSG_CONNECT_REQUEST = 1036;
    static constexpr UINT MSG_CONNECT_COMPLETE = 1037;
    static constexpr UINT MSG_TRAY_EXIT = 1038;
    static constexpr UINT MSG_DISABLE_CONFIG_STA = 1039;
    static constexpr UINT MSG_UI_SHOW = 1040;
    static constexpr UINT MSG_CHANGE_PASSWORD_REQUEST = 1043;
    static constexpr UINT MSG_IDENTITY_REJECTED = 1044;
    static constexpr UINT MSG_TRAY_ICON = 1124;
    static constexpr UINT MSG_ICV_ERROR = 32769;
    static constexpr UINT MSG_MEDIA_CONNECT = 32771;
    // MSG_UI_ENABLE and the tray icon's states and types: IMainWindow.
    static constexpr UINT TRAY_ICON_ID = 4;

    explicit TFormMain(TComponent *AOwner);
    ~TFormMain() override;

    TQnImage *SysBtnClose = nullptr;
    TQnImage *SysBtnHelp = nullptr;
    TQnImage *BtnAdvanced = nullptr;
    TQnImage *BtnAbout = nullptr;
    TQnImage *BtnWiFiDirect = nullptr;
    TQnImage *BtnSiteSurvey = nullptr;
    TQnImage *BtnProfile = nullptr;
    TQnImage *BtnLinkInfo = nullptr;
    TQnImage *BtnExtendedAP = nullptr;
    TQnImage *BtnWiFiDisplay = nullptr;
    TQnImage *BtnHotSpot = nullptr;
    TQnImage *ImgLinkQuality = nullptr;
    TQnImage *ImgRadioOff = nullptr;
    TQnImage *ImgLinkQualityDisconnected = nullptr;
    TImage *ImgPartition = nullptr;
    TImage *ImgLinkQualityDiabled = nullptr;
    TImage *ImgKeyEnable = nullptr;
    TImage *ImgKeyDisabled = nullptr;
    TImage *ImgRadioOn = nullptr;
    TLabel *lblSSID = nullptr;
    TLabel *lblIPAddress = nullptr;
    TLabel *lblIPMask = nullptr;
    TLabel *lblChannel = nullptr;
    TLabel *lblTxRate = nullptr;
    TLabel *lblSSIDText = nullptr;
    TLabel *lblTxRateText = nullptr;
    TLabel *lblChannelText = nullptr;
    TLabel *lblIPAddressText = nullptr;
    TLabel *lblIPMaskText = nullptr;
    TPopupMenu *TrayPopMenu = nullptr;
    TMenuItem *ID_TRAY_LAUNCH = nullptr;
    TMenuItem *N3 = nullptr;
    TMenuItem *ID_TRAY_EXIT = nullptr;
    TTimer *TimerRadioStatus = nullptr;
    TTimer *TimerCheckInitAfterResume = nullptr;
    TTimer *TimerDetectICVError = nullptr;
    TTimer *TimerResumeConnect = nullptr;
    TTimer *TimerReconnect = nullptr;
    TTimer *TimerRescan = nullptr;
    TTimer *TimerSessionID = nullptr;
    TTimer *TimerSignalQuality = nullptr;
    TTimer *TimerRetryOn = nullptr;
    TTimer *TimerCheckIniDebugMode = nullptr;
    TTimer *TimerScanTable = nullptr;
    TTimer *TimerCheckWPACap = nullptr;
    TTimer *TimerGetTScanTblUSB11 = nullptr;
    TTimer *TimerCheckWiFiDirect = nullptr;
    TTimer *TimerCheckCard = nullptr;
    TTimer *WiFiDirectWakeUpControlTimer = nullptr;

    int m_nDragX = 0, m_nDragY = 0, m_nDragTop = 0, m_nDragLeft = 0;
    // Counted by the Wi-Fi Direct start-up thread and the main thread alike.
    std::atomic<int> m_nCountWaitInit{0};
    // The Wi-Fi Direct start-up thread works on this form: the form going asks
    // it to stop waiting for the library and waits for it to end.
    void EndStartUpThreads();
    bool StartUpCancelled() const { return m_bStartUpCancelled.load(); }
    void StartUpThreadEnded();
    std::atomic<bool> m_bStartUpCancelled{false};
    std::mutex m_startUpMutex;
    std::condition_variable m_startUpEnded;
    int m_nStartUpThreads = 0;
    BOOL m_bSelectingAdapter = 0;
    BOOL m_bHideAPButton = 1;
    BOOL m_bIsHardwareRadioOff = 1, m_bIsSoftwareRadioOff = 1;
    BOOL m_bRadio = 0;
    DWORD m_dwOwnSessionId = 0, m_dwActiveSessionId = 0;
    BOOL m_bSessionLock = 0;
    int m_nRadioClickOpMode = 0;
    HMODULE m_hKernel32 = nullptr;
    DWORD (*m_pfnGetActiveConsoleSessionId)() = nullptr;
    // The connection action queue.
    ActionQueue m_pActionDataList;
    NOTIFYICONDATAA m_NotifyIconData{};
    int m_nSignalTicksUnchanged = 0;
    int m_nNowIcon = 0, m_nNowIconType = 0;
    BOOL m_bDeviceExist = 0, m_bPreStatusDeviceExist = 0;
    // Hotspot 2.0 went off with the adapter: it comes back on with it.
    bool m_bHotSpotBackWithAdapter = false;
    // From the machine's sleep until the wake-up has looked at the card.
    bool m_bAsleep = false;
    BOOL m_bReConnect = 1;
    BOOL m_bRotateProfile = 1;
    int m_nInvalidIdPwdReason = 3;
    int m_nIdentityRetryCount = 0;
    WLANPROFILE *m_pProfData = nullptr;
    // Read by the Wi-Fi Direct start-up thread.
    std::atomic<BOOL> m_bHideWiFiDirect{0};
    // Changed on the main thread only; the start-up thread gets a copy.
    BOOL m_bEnableWiFiDirectAfterInit = 0;
    // How many times the Wi-Fi Direct start-up check ran, on the main thread.
    unsigned m_nWiFiDirectChecks = 0;
    std::string m_strWirelessMode;
    std::string m_strDriverVersion;
    int m_nDriverMajorVersion = -1;
    int m_nChannelMode = 0, m_enumPhyMode = 0;

    // What the other windows ask of the main window besides the above.
    HWND WindowHandle() override;
    WLANPROFILE *WorkingProfile() override;
    void SetReConnect(BOOL reconnect) override;
    void SetRotateProfile(BOOL rotate) override;
    void StopRetryTimer() override;
    std::string WirelessMode() override;
    int PhyMode() override;
    int InvalidIdPwdReason() override;
    void SetEnableWiFiDirectAfterInit(BOOL enable) override;

    // Life of the window.
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);

    // Adapter detection, selection and card initialisation.
    int DetectAdapter();
    void InitCard(BOOL bUnused);
    void CheckAndInitWiFiDirect();
    void CheckAndInitWiFiDisplay();
    void CreateWDPEvent(BOOL isCreate);
    int SetWDPEventHandleToDriver() override;
    void InitCard_SetOidFromReg(BOOL bSetAdvance, BOOL bConnect);

    // Connection action queue.
    BOOL InsertAction(ULONG nType, std::uintptr_t ulData) override;
    BOOL InsertRescanAction() override;
    void CopyProfileData(WLANPROFILE *target, const WLANPROFILE *source) override;
    void ActionExec();
    void ConnectPreviousProfileSetting();
    void OnConnectRequest();

    // Credential prompts and the answers to the library's call-back, on the
    // main thread (qsCallBackFunc hands them over in the order it was called).
    int AskPeapIdPassword();
    int CheckSSOAndAskIdPassword();
    int ShowInvalidIdPwd();
    // The prompt for a Hotspot 2.0 entry whose link was refused: it names
    // the entry, and what is typed changes the entry.
    void AskHotspotEntryLogin(const std::string &entry);
    void OnIdentityFailure();
    int OnChangePasswordRequest();
    // Gives the call-back, under its lock, what it answers the library with at
    // once; after every change of the working profile's credentials.
    void ShareCallbackAnswers();

    // Device, power and session.
    void WndProc(TMessage &Message) override;
    void OnDeviceChange(int unused);
    void TimerSessionIDTimer(TObject *Sender);
    void TimerCheckWPACapTimer(TObject *Sender) override;

    // Radio, configuration service and timers.
    void CheckRadioStatus();
    void ActionTurnOnOffRadio(BOOL on);
    void ImgRadioOffClick(TObject *Sender);
    void ImgRadioOnClick(TObject *Sender);
    void StartZeroConfigService(BOOL bWindowsManaged) override;
    BOOL StopZeroConfigService(BOOL bDemandStart) override;
    void StopMainTimers();
    void UpdateSignalIcon();
    void OnScanFail();
    void OnInterfaceArrival();
    void OnEnableRequest(WPARAM wParam);
    void OnReceiveTrayExitMsg();
    void OnNdisStatusMediaConnectMessage();
    BOOL GetScanListForUSB11();
    void TimerRadioStatusTimer(TObject *Sender);
    void TimerSignalQualityTimer(TObject *Sender);
    void TimerReconnectTimer(TObject *Sender);
    void TimerRescanTimer(TObject *Sender);
    void TimerScanTableTimer(TObject *Sender);
    void TimerCheckIniDebugModeTimer(TObject *Sender);
    void TimerGetTScanTblUSB11Timer(TObject *Sender);

    // Tray icon and balloons.
    BOOL SetTrayIcon();
    int ModifyTrayIcon(int nType, int nIcon) override;
    BOOL PopUpMsgTrayIcon(NOTIFYICONDATAA *data) override;
    BOOL DeleteTrayIcon();
    HICON GetTrayIconHandle(int state);
    std::string GetTrayTipText(int state);
    // On a desktop without a notification area, at start: says so once, keeps
    // the main window in the task bar (minimised unless it was shown) and lets
    // the desktop's own close request end the program.
    void KeepReachableWithoutTray(bool mainShown);

    // Message dispatch.
    void Dispatch(TMessage &Message) override;
    void OnTrayIconMessage(TMessage &Message);
    void OnAppRestore(TObject *Sender);
    void OnAppMinimize(TObject *Sender);

    // Tray menu and exit.
    void ShowPopMenu();
    void OnTrayLaunch(TObject *Sender);
    void OnTrayAbout(TObject *Sender);
    void OnTrayHelp(TObject *Sender);
    void OnTrayExit(TObject *Sender);

    // Operation-mode switches.
    void OnTraySwitchApMode(TObject *Sender);
    void OnTraySwitchAPClientMode(TObject *Sender) override;
    void OnTraySwitchSTAMode(TObject *Sender);
    void OnTraySwitchWiFiDirectConcurrentMode(TObject *Sender);
    void OnTraySwitchZeroConfig(TObject *Sender);
    void OnTraySwitchQnconfig(TObject *Sender);
    void RelaunchSelf();
    void ActionForSigma(int eventCode) override;

    // Wi-Fi Direct and Wi-Fi Display event threads.
    BOOL CreateMyDACL(SECURITY_ATTRIBUTES *attributes);
    DWORD CreateEventAndStartThread(int type) override;
    void InitWiFidirect(BOOL bEnable) override;
    void EnableOrDisableWiFiDirect(BOOL bWiFiDirect, BOOL bReadWiFiDirectFlag, BOOL bPopDeviceNameSetting,
                                   BOOL bWriteWiFiDirectFlag) override;
    void TimerShoworHideWiFiDirectLabelTimer(TObject *Sender);
    // Where the wireless mode or the region rules Wi-Fi Direct out: off
    // while it runs, the user's stored switch left as it is.
    void SwitchOffWiFiDirectRuledOut();
    void TimerWiFiDirectWakeUpControlTimer(TObject *Sender);
    void TimerCheckCardTimer(TObject *Sender);
    // Ends the Wi-Fi Display event thread; only at shut-down.
    void StopWiFiDisplayEventThread();
    // Lets stopped event threads end, for a short while: at exit nothing of
    // the process may go while they still run.
    void WaitForEventThreadsToEnd();
    // Tells the start-up and event threads to end and lets the start-up ones
    // end, without the window's own end: when the process ends from inside a
    // loop (the display's connection broke), the windows are let go.
    void EndThreads();

    // Controls and layout.
    void BtnProfileClick(TObject *Sender);
    void BtnSiteSurveyClick(TObject *Sender);
    void BtnWiFiDirectClick(TObject *Sender);
    void BtnLinkInfoClick(TObject *Sender);
    void BtnAdvancedClick(TObject *Sender) override;
    void BtnExtendedAPClick(TObject *Sender) override;
    void BtnAboutClick(TObject *Sender);
    void BtnWiFiDisplayClick(TObject *Sender) override;
    void BtnHotSpotClick(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void SysBtnHelpClick(TObject *Sender);
    // The main window's own drag: docked windows move along with it.
    void ImgBackgroundMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImgBackgroundMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    int IsDockedForm(TCustomForm *form, int top, int left, int height, int width);
    void GetChannelMode();
    void ReadDriverVersion();
    std::string GetFileVersionText(const std::string &path);
    int WirelessModeToPhyMode(const std::string &text);

    // Feature buttons.
    void ShoworHideSTAButton();

private:
    // QNWL_IsZeroConfig's answer, asked once per run; -1 until asked.
    int m_nZeroConfig = -1;

    void BuildComponents();
    // The status labels keep their colour unless the skin's background makes
    // it unreadable; then a darker shade of it is taken.
    void KeepStatusLabelsReadable();
    void PlaceButtons();
    bool HelpFileExists() const;
    void AddTrayMenuItems(bool apConfig, bool supportApMode);
    int ReconcileOpMode();
    void RemovalCleanUp();
    void ArrivalWork();
    void AbsenceWork();
    void OnPowerBroadcast(WPARAM event);
    // The relaunch tool's first command form, naming the program it starts
    // (empty: this program again).
    void StartRelaunchTool(const std::string &program);
    void OnSessionBack();
    void OnSessionAway();
    // The library released the adapter (with the radio, or for another
    // session): it is selected again, so that it answers as after a start.
    void SelectAdapterAgain();
    // The driver took off the air what the user had on it, though the radio
    // poll saw no change (the switch went off and on between two polls).
    void BringBackWhatTheDriverDropped();
    void StartInitWiFidirectThread(BOOL enable);
    bool WiFiDisplayEventExists() const;
    HANDLE WiFiDisplayEvent() const;
    // Runs on the main thread: now when called there, else handed over.
    void OnMainThread(std::function<void()> work);
};

extern TFormMain *FormMain;

// Process-wide: closing or minimizing hides everything to the tray.
extern BOOL m_bMinimizeToTray;
// The stored profile read back at card initialisation (5984 bytes).
extern WLANPROFILE *m_pRegProfData;
// Text buffers of the library call-back.
extern char szPacFile[260];
extern char szPacAID[128];

// TRUE only when the Windows WLAN service runs.
BOOL IsWlanSvcRunning();

// The status call-back given to QNWL_AdapterSelect; runs on the library's thread.
void qsCallBackFunc(DWORD code, void *data, char *out);
