// The main window: its components, creation, showing and destruction.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/WiFiDirectForm.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/Notify.h"
#include "platform/win32/Paths.h"
#include "shell/LinkInfoForm.h"
#include "shell/StoreProblems.h"
#include "shell/SystemLocale.h"
#include "ui/ResourceForm.h"

#include <cstring>

TFormMain *FormMain = nullptr;
BOOL m_bMinimizeToTray = 0;
// Allocated in the form's constructor, then freed and set back to null in its destructor, so it is
// usable only while the main form exists.
WLANPROFILE *m_pRegProfData = nullptr;
char szPacFile[260] = {};
char szPacAID[128] = {};

namespace {

// Filled by FormCreate and given back in FormDestroy, which also clears it.
HDEVNOTIFY m_hDevNotify = nullptr;

// GUID_NDIS_LAN_CLASS {AD498944-762F-11D0-8DCB-00C04FC3358C}
constexpr GUID kGuidNdisLanClass{0xAD498944, 0x762F, 0x11D0, {0x8D, 0xCB, 0x00, 0xC0, 0x4F, 0xC3, 0x35, 0x8C}};

// Font colour of the status labels (red 198, green 200, blue 39).
constexpr TColor kLabelColor = static_cast<TColor>(0x27C8C6);

// Hardware ID that FormCreate hands to QNWL_DevEnable to switch this adapter on.
constexpr const char *kWiFiDirectVirtualAdapter = "{5D624F94-8850-40C3-A3FA-A4FD2080BAF3}\\VWIFIMP_WFD";

// The main window's buttons show their hints and a hand pointer.
TQnImage *NewMainButton(TFormMain *form, const char *name, int left, int top, int width, int height)
{
    TQnImage *b = NewImageButton(form, name, left, top, width, height, gsPushButton);
    b->ShowHint = true;
    b->Cursor = crHandPoint;
    return b;
}

// Unlike NewMainButton, gives a plain picture without button states or the hand pointer; a picture
// that can be clicked needs its cursor set by the caller.
TImage *NewImage(TFormMain *form, const char *name, int left, int top, int width, int height)
{
    auto *i = Place<TImage>(form, form, name, left, top, width, height);
    i->ShowHint = true;
    return i;
}

// The height is fixed at 15 and the rows in BuildComponents are 16 apart (40, 56, 72, 88, 104), so
// a taller label would overlap the next row.
TLabel *NewStatusLabel(TFormMain *form, const char *name, int left, int top, int width)
{
    TLabel *l = NewFixedLabel(form, name, left, top, width, 15);
    l->Transparent = true;
    l->Font->Name = "Tahoma";
    return l;
}

} // namespace

// Builds the window and its data without calling the wireless library; that waits for FormCreate,
// which is hooked up at the end. The components must exist before the skin, colours and captions
// are applied to them.
TFormMain::TFormMain(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormMain";
    Caption = "Quenor WLAN Utility";
    ClientWidth = 400;
    ClientHeight = 162;
    Position = poDesktopCenter;
    // Paired with the destructor, which takes the registration back if it still points to this
    // form.
    SetMainWindow(this);
    StartMainThreadQueue();
    BuildComponents();

    // A skin may bring its own background; the built-in one is taken at creation.
    const std::string skin = QnExeDir() + "QnSkin.ini";
    // A missing file or key gives an empty string, and the background is then left for FormCreate
    // to fill.
    const std::string background = TIniFile(skin).ReadString("MainForm", "ImgBackground", "");
    if (!background.empty()) {
        // The test looks for two dots anywhere in the value, so "..\x.bmp" is refused and so is a
        // plain name such as "a..b.bmp".
        if (background.find("..") != std::string::npos) {
            DebugLog(1, "[QnUI] Skin background outside the program's folder ignored\n");
        } else {
            // A picture that can't be loaded must not stop the program from starting: the error is
            // logged and construction goes on.
            try {
                ImgBackground->Picture->LoadFromFile(QnExeDir() + background);
            } catch (const std::exception &e) {
                DebugLog(1, "[QnUI] Skin background not loaded: %s\n", e.what());
            }
        }
    }

    Application->OnMinimize = Method(this, &TFormMain::OnAppMinimize);

    for (TLabel *l : {lblSSID, lblIPAddress, lblIPMask, lblChannel, lblTxRate, lblSSIDText, lblTxRateText,
                      lblChannelText, lblIPAddressText, lblIPMaskText})
        l->Font->Color = kLabelColor;

    lblSSIDText->Caption = UIStr(STR_SSID);
    lblTxRateText->Caption = UIStr(STR_TX_RATE);
    lblChannelText->Caption = UIStr(STR_CHANNEL);
    lblIPAddressText->Caption = UIStr(STR_IP);
    lblIPMaskText->Caption = UIStr(STR_MASK);
    // The values stay blank until a link is reported; the captions beside them are already in
    // place.
    for (TLabel *l : {lblSSID, lblIPAddress, lblIPMask, lblChannel, lblTxRate})
        l->Caption = "";
    ID_TRAY_LAUNCH->Caption = UIStr(STR_TRAY_LAUNCH);
    ID_TRAY_EXIT->Caption = UIStr(STR_TRAY_EXIT);

    m_strWirelessMode = UIStr(STR_24GHZ);
    // The braces zero both structures, so a reader finds empty fields before a profile is loaded.
    // The form owns both and frees them in its destructor.
    m_pProfData = new WLANPROFILE{};
    m_pRegProfData = new WLANPROFILE{};

    // Of the three link pictures stacked in one place, this leaves the disconnected one showing.
    // Hiding the closed key lets the open one below it show, so the window starts as not linked
    // and not encrypted.
    ImgKeyEnable->Visible = false;
    ImgLinkQuality->Visible = false;
    ImgLinkQualityDiabled->Visible = false;

    OnCreate = Method(this, &TFormMain::FormCreate);
    OnShow = Method(this, &TFormMain::FormShow);
    OnDestroy = Method(this, &TFormMain::FormDestroy);
}

// Threads and timers are stopped before the profiles are freed, since their work may still use
// them. EndStartUpThreads, StopMainTimers and DeleteTrayIcon are also called by FormDestroy, so
// they must bear being called twice.
TFormMain::~TFormMain()
{
    // Windows placed after this one (a test's next program) must not dock to it.
    if (TFormBase::MainForm() == this)
        TFormBase::SetMainForm(nullptr);
    StopStoreProblemReports();
    EndStartUpThreads();
    StopMainTimers();
    DeleteTrayIcon();
    m_pActionDataList.Clear();
    delete m_pProfData;
    // Cleared so that WorkingProfile gives null from here on instead of a freed address.
    m_pProfData = nullptr;
    delete m_pRegProfData;
    m_pRegProfData = nullptr;
    if (FormWiFiDirect)
        FormWiFiDirect->m_bAppClosing = 1;
    // Started in the constructor and stopped after the start-up threads have ended, because they
    // may hand work to the main thread until then.
    StopMainThreadQueue();
    if (MainWindow() == this)
        SetMainWindow(nullptr);
    ForgetInstance(FormMain, this);
}

HWND TFormMain::WindowHandle()
{
    return Handle;
}

// Gives out the form's own object, not a copy: changes made through the pointer change the working
// profile. The caller must not free it or keep it beyond the form's life.
WLANPROFILE *TFormMain::WorkingProfile()
{
    return m_pProfData;
}

void TFormMain::SetReConnect(BOOL reconnect)
{
    m_bReConnect = reconnect;
}

void TFormMain::SetRotateProfile(BOOL rotate)
{
    m_bRotateProfile = rotate;
}

void TFormMain::StopRetryTimer()
{
    TimerRetryOn->Enabled = false;
}

std::string TFormMain::WirelessMode()
{
    return m_strWirelessMode;
}

int TFormMain::PhyMode()
{
    return m_enumPhyMode;
}

int TFormMain::InvalidIdPwdReason()
{
    return m_nInvalidIdPwdReason;
}

void TFormMain::SetEnableWiFiDirectAfterInit(BOOL enable)
{
    m_bEnableWiFiDirectAfterInit = enable;
}

// Creates the controls, menu and timers with the form as owner, then connects the handlers. Later
// code uses these pointers without null checks, so each control has to be created here before
// anything else touches it.
void TFormMain::BuildComponents()
{
    SysBtnClose = NewMainButton(this, "SysBtnClose", 375, 8, 15, 15);
    SysBtnHelp = NewMainButton(this, "SysBtnHelp", 350, 8, 15, 15);
    ImgPartition = NewImage(this, "ImgPartition", 365, 8, 10, 15);

    // The nine feature buttons are 25 wide and 30 apart, from 20 to 260. These are starting
    // places: PlaceButtons later moves those in its table to where the resource form has them,
    // while BtnWiFiDisplay and BtnHotSpot are not in that table.
    BtnLinkInfo = NewMainButton(this, "BtnLinkInfo", 20, 126, 25, 25);
    BtnProfile = NewMainButton(this, "BtnProfile", 50, 126, 25, 25);
    BtnSiteSurvey = NewMainButton(this, "BtnSiteSurvey", 80, 126, 25, 25);
    BtnAdvanced = NewMainButton(this, "BtnAdvanced", 110, 126, 25, 25);
    BtnWiFiDirect = NewMainButton(this, "BtnWiFiDirect", 140, 126, 25, 25);
    BtnWiFiDisplay = NewMainButton(this, "BtnWiFiDisplay", 170, 126, 25, 25);
    BtnExtendedAP = NewMainButton(this, "BtnExtendedAP", 200, 126, 25, 25);
    BtnHotSpot = NewMainButton(this, "BtnHotSpot", 230, 126, 25, 25);
    BtnAbout = NewMainButton(this, "BtnAbout", 260, 126, 25, 25);

    // This picture and the next two lie on the same spot, so one at a time should be visible.
    ImgLinkQualityDiabled = NewImage(this, "ImgLinkQualityDiabled", 260, 46, 30, 26);
    ImgLinkQuality = NewMainButton(this, "ImgLinkQuality", 260, 46, 30, 26);
    ImgLinkQuality->ImageStyle = gsButton;
    // Undoes the hand pointer from NewMainButton, as no click handler is attached to the link
    // pictures here.
    ImgLinkQuality->Cursor = crDefault;
    ImgLinkQualityDisconnected = NewMainButton(this, "ImgLinkQualityDisconnected", 260, 46, 30, 26);
    ImgLinkQualityDisconnected->ImageStyle = gsButton;
    ImgLinkQualityDisconnected->Cursor = crDefault;
    // The two radio faces share one place. The on face is a plain picture, so it gets its hand
    // pointer by hand.
    ImgRadioOn = NewImage(this, "ImgRadioOn", 300, 46, 30, 26);
    ImgRadioOn->Cursor = crHandPoint;
    ImgRadioOff = NewMainButton(this, "ImgRadioOff", 300, 46, 30, 26);
    ImgRadioOff->ImageStyle = gsButton;
    // The closed key covers the open one, which is never hidden, while the
    // link is encrypted.
    ImgKeyDisabled = NewImage(this, "ImgKeyDisabled", 340, 46, 30, 26);
    ImgKeyEnable = NewImage(this, "ImgKeyEnable", 340, 46, 30, 26);

    lblSSIDText = NewStatusLabel(this, "lblSSIDText", 20, 40, 85);
    lblTxRateText = NewStatusLabel(this, "lblTxRateText", 20, 56, 85);
    lblChannelText = NewStatusLabel(this, "lblChannelText", 20, 72, 85);
    lblIPAddressText = NewStatusLabel(this, "lblIPAddressText", 20, 88, 85);
    lblIPMaskText = NewStatusLabel(this, "lblIPMaskText", 20, 104, 85);
    lblSSID = NewStatusLabel(this, "lblSSID", 110, 40, 145);
    // A name too wide for the label is cut; the hint keeps it whole.
    lblSSID->ShowHint = true;
    lblTxRate = NewStatusLabel(this, "lblTxRate", 110, 56, 145);
    lblChannel = NewStatusLabel(this, "lblChannel", 110, 72, 145);
    lblIPAddress = NewStatusLabel(this, "lblIPAddress", 110, 88, 145);
    lblIPMask = NewStatusLabel(this, "lblIPMask", 110, 104, 145);
    for (TLabel *l : {lblSSIDText, lblTxRateText, lblChannelText, lblIPAddressText, lblIPMaskText})
        l->Font->Style = TFontStyles{fsBold};

    // The captions of the launch and exit items are set in the constructor. The item between them
    // has "-" as its caption, which the VCL draws as a separator line.
    TrayPopMenu = new TPopupMenu(this);
    TrayPopMenu->Name = "TrayPopMenu";
    ID_TRAY_LAUNCH = new TMenuItem(this);
    ID_TRAY_LAUNCH->Name = "ID_TRAY_LAUNCH";
    ID_TRAY_LAUNCH->OnClick = Method(this, &TFormMain::OnTrayLaunch);
    N3 = new TMenuItem(this);
    N3->Name = "N3";
    N3->Caption = "-";
    ID_TRAY_EXIT = new TMenuItem(this);
    ID_TRAY_EXIT->Name = "ID_TRAY_EXIT";
    ID_TRAY_EXIT->OnClick = Method(this, &TFormMain::OnTrayExit);
    TrayPopMenu->Items->Add(ID_TRAY_LAUNCH);
    TrayPopMenu->Items->Add(N3);
    TrayPopMenu->Items->Add(ID_TRAY_EXIT);

    // Intervals are in milliseconds. A timer given nullptr has no handler yet and would do nothing
    // on its tick until one is assigned. Code that needs a timer enables it itself, as FormCreate
    // does with TimerSessionID and FormShow with TimerCheckWiFiDirect.
    TimerRadioStatus = NewTimer(this, "TimerRadioStatus", 1000, Method(this, &TFormMain::TimerRadioStatusTimer));
    TimerCheckInitAfterResume = NewTimer(this, "TimerCheckInitAfterResume", 2000, nullptr);
    TimerDetectICVError = NewTimer(this, "TimerDetectICVError", 10000, nullptr);
    TimerResumeConnect = NewTimer(this, "TimerResumeConnect", 1000, nullptr);
    TimerReconnect = NewTimer(this, "TimerReconnect", 4000, Method(this, &TFormMain::TimerReconnectTimer));
    TimerRescan = NewTimer(this, "TimerRescan", 1000, Method(this, &TFormMain::TimerRescanTimer));
    TimerSessionID = NewTimer(this, "TimerSessionID", 2000, Method(this, &TFormMain::TimerSessionIDTimer));
    TimerSignalQuality = NewTimer(this, "TimerSignalQuality", 1000, Method(this, &TFormMain::TimerSignalQualityTimer));
    TimerRetryOn = NewTimer(this, "TimerRetryOn", 1000, nullptr);
    TimerCheckIniDebugMode =
        NewTimer(this, "TimerCheckIniDebugMode", 8000, Method(this, &TFormMain::TimerCheckIniDebugModeTimer));
    TimerScanTable = NewTimer(this, "TimerScanTable", 1000, Method(this, &TFormMain::TimerScanTableTimer));
    TimerCheckWPACap = NewTimer(this, "TimerCheckWPACap", 1000, Method(this, &TFormMain::TimerCheckWPACapTimer));
    TimerGetTScanTblUSB11 =
        NewTimer(this, "TimerGetTScanTblUSB11", 1000, Method(this, &TFormMain::TimerGetTScanTblUSB11Timer));
    TimerCheckWiFiDirect =
        NewTimer(this, "TimerCheckWiFiDirect", 1000, Method(this, &TFormMain::TimerShoworHideWiFiDirectLabelTimer));
    TimerCheckCard = NewTimer(this, "TimerCheckCard", 2000, Method(this, &TFormMain::TimerCheckCardTimer));
    WiFiDirectWakeUpControlTimer = NewTimer(this, "WiFiDirectWakeUpControlTimer", 5000,
                                            Method(this, &TFormMain::TimerWiFiDirectWakeUpControlTimer));

    SysBtnClose->OnClick = Method(this, &TFormMain::SysBtnCloseClick);
    SysBtnHelp->OnClick = Method(this, &TFormMain::SysBtnHelpClick);
    BtnProfile->OnClick = Method(this, &TFormMain::BtnProfileClick);
    BtnSiteSurvey->OnClick = Method(this, &TFormMain::BtnSiteSurveyClick);
    BtnWiFiDirect->OnClick = Method(this, &TFormMain::BtnWiFiDirectClick);
    BtnLinkInfo->OnClick = Method(this, &TFormMain::BtnLinkInfoClick);
    BtnAdvanced->OnClick = Method(this, &TFormMain::BtnAdvancedClick);
    BtnExtendedAP->OnClick = Method(this, &TFormMain::BtnExtendedAPClick);
    BtnAbout->OnClick = Method(this, &TFormMain::BtnAboutClick);
    BtnWiFiDisplay->OnClick = Method(this, &TFormMain::BtnWiFiDisplayClick);
    BtnHotSpot->OnClick = Method(this, &TFormMain::BtnHotSpotClick);
    ImgRadioOff->OnClick = Method(this, &TFormMain::ImgRadioOffClick);
    ImgRadioOn->OnClick = Method(this, &TFormMain::ImgRadioOnClick);
    // The radio picture is pressed from the keyboard as the button it stands
    // in for; the title band's buttons are passed by, as a title bar's.
    ImgRadioOn->TabStop = true;
    // The switch turns the radio off, ending the link, or on, storing it so,
    // at once: never where the window opens or a focus is handed. Its press
    // keeps the focus on the switch, on the face shown in its place.
    ImgRadioOn->NeverFirstFocus = true;
    ImgRadioOff->NeverFirstFocus = true;
    SysBtnClose->TabStop = false;
    SysBtnHelp->TabStop = false;
    // The main window drags its docked windows along.
    for (TControl *c : {static_cast<TControl *>(ImgBackground), static_cast<TControl *>(lblCaptionText)}) {
        // The caption label lies over the background and takes the mouse there, so it needs the
        // same handlers for a drag to start on it.
        c->OnMouseDown = Method(this, &TFormMain::ImgBackgroundMouseDown);
        c->OnMouseMove = Method(this, &TFormMain::ImgBackgroundMouseMove);
    }
}

// Brings the program up in a fixed order: window and background first, then the device
// notification, the library, the first look at the adapters, the tray icon and the timers.
void TFormMain::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMain::FormCreate()\n");
    // Fills in the built-in background only when the constructor loaded none from a skin, so a
    // skin's picture is kept.
    if (FormResource && ImgBackground->Picture->Graphic == nullptr)
        ImgBackground->Picture->Assign(FormResource->ImgMainFormBG->Picture);
    TFormBase::FormCreate(Sender);
    TFormBase::SetMainForm(this);
    // Needs the final background, since the label colour is judged against it; it must stay below
    // the assignment above.
    KeepStatusLabelsReadable();
    StartStoreProblemReports(this);

    // Without the notification the program still starts; the failure is just logged.
    if (!DoRegisterDeviceInterfaceToHwnd(kGuidNdisLanClass, Handle, &m_hDevNotify))
        DebugLog(3, "[QnUI] --> TFormMain::FormCreate() DoRegisterDeviceInterfaceToHwnd Failure\n");

    Caption = UIStr(STR_QUENOR_CONFIG_TITLE);
    if (lblCaptionText)
        lblCaptionText->Caption = UIStr(STR_QUENOR_MAINPAGE_TITLE);

    // Comes before the other library calls in this method and is matched by QNWL_DeInitial at the
    // end of FormDestroy.
    QnCall(QNWLAPI.QNWL_Initial, "Quenor", Handle);

    // The buffers outlive the form, so a second main form in the same process would otherwise find
    // the first one's text in them.
    std::memset(szPacFile, 0, sizeof szPacFile);
    std::memset(szPacAID, 0, sizeof szPacAID);

    // Windows notifies about later arrivals and removals, not about what is already plugged in, so
    // the first check is started by hand.
    OnDeviceChange(0);

    if (QNWLAPI.nWinOS >= 51) {
        // The structure is zeroed and only the hardware ID is filled in, so that ID is all the
        // library has to find the adapter by.
        ADAPTER_INFO virtualAdapter{};
        qn::CopyToField(virtualAdapter.HardwareID, kWiFiDirectVirtualAdapter);
        QnCall(QNWLAPI.QNWL_DevEnable, &virtualAdapter, TRUE);
    }
    if (QNWLAPI.nWinOS >= 41 && QnCall(QNWLAPI.QNWL_IsHostedNetworkAvailable) == 0)
        QnCall(QNWLAPI.QNWL_SetAllowOrDisallowHostedNetwork, TRUE);
    // FormDestroy unregisters under the same range, 21 to 30 with both ends included. Change the
    // two together, or a registration is left behind or one is removed that was never made.
    if (QNWLAPI.nWinOS >= 21 && QNWLAPI.nWinOS <= 30)
        WTSRegisterSessionNotification(Handle, NOTIFY_FOR_THIS_SESSION);

    SetTrayIcon();

    if (QNWLAPI.nWinOS >= 21) {
        m_pfnGetActiveConsoleSessionId = &WTSGetActiveConsoleSessionId;
        // Both ids are read from the console session one after the other, so they normally start
        // out equal; TimerSessionID then ticks every two seconds to follow the session.
        m_dwOwnSessionId = m_pfnGetActiveConsoleSessionId();
        m_dwActiveSessionId = m_pfnGetActiveConsoleSessionId();
        DebugLog(3, "[QnUI] call SetTimer(), TIMER_SESSION_ID, 2sec\n");
        TimerSessionID->Enabled = true;
    }

    ShoworHideSTAButton();

    DebugLog(3, "[QnUI] call SetTimer(), TIMER_CHECKINI_DEBUGMODE, 8sec\n");
    TimerCheckIniDebugMode->Enabled = true;
    DebugLog(3, "[QnUI] <-- TFormMain::FormCreate\n");
}

// Looks for the help file of the system's country first and falls back to the USA one. With the
// name "Help" and the country "DEU" it tries Help_DEU.chm, then Help_USA.chm, both in the
// program's folder.
bool TFormMain::HelpFileExists() const
{
    const std::string name = ReadINIStr(IniKeys::HelpFile);
    const std::string folder = QnExeDir();
    const std::string local = folder + name + "_" + SystemCountryAbbreviation() + ".chm";
    if (QnFileExists(local.c_str()))
        return true;
    const std::string usa = folder + name + "_USA.chm";
    return QnFileExists(usa.c_str());
}

// Moves each listed control to the place of its picture on the resource form and shows or hides it
// by its switch in the settings. Without the resource form the controls stay where BuildComponents
// put them.
void TFormMain::PlaceButtons()
{
    if (!FormResource)
        return;
    TFormResource *r = FormResource;
    // Settings key, control, and the picture whose place it takes.
    const struct {
        const char *key;
        TImage *control;
        const TImage *picture;
    } kPlacements[] = {
        {"LinkInfo", BtnLinkInfo, r->ImgBtnLinkInfo_Normal},
        {"Profile", BtnProfile, r->ImgBtnProfile_Normal},
        {"SiteSurvey", BtnSiteSurvey, r->ImgBtnSiteSurvey_Normal},
        {"Advanced", BtnAdvanced, r->ImgBtnAdvanced_Normal},
        {"About", BtnAbout, r->ImgBtnAbout_Normal},
        {"WiFiDirect", BtnWiFiDirect, r->ImgBtnWiFiDirect_Normal},
        {"ExtendedAP", BtnExtendedAP, r->ImgBtnExtendedAP_Normal},
        {"Partition", ImgPartition, r->ImgMainFormPartition},
        {"Help", SysBtnHelp, r->ImgBtnMainFormHelp_Normal},
        {"Close", SysBtnClose, r->ImgBtnMainFormClose_Normal},
    };
    // A key missing from the settings counts as kMainMenuDefault.
    const auto switchedOn = [](const char *key) {
        return ReadINIBool(IniKeys::kMainMenuSection, key, IniKeys::kMainMenuDefault) != 0;
    };
    // Worked out once, as the help button and the partition both depend on it and the file check
    // goes to the disk. The button needs its switch on and a help file present.
    const bool helpShown = switchedOn("Help") && HelpFileExists();
    for (const auto &p : kPlacements) {
        TImage *control = p.control;
        const TImage *picture = p.picture;
        bool visible = switchedOn(p.key);
        if (control == SysBtnHelp)
            visible = helpShown;
        // The partition divides the help button from the close button: beside
        // one of them alone it is a seam on the band.
        if (control == ImgPartition)
            visible = visible && helpShown && switchedOn("Close");
        // Sets the visibility along with the place, so it overrides any earlier Visible value of
        // the listed controls.
        SetImagePos(control, picture->Left, visible, picture->Top);
    }
}

// The VCL raises this each time the window is shown, not just the first time, so every step here
// must bear being repeated. It loads pictures and hints, places the buttons, then decides from the
// adapter's state which feature buttons appear.
void TFormMain::FormShow(TObject *)
{
    DebugLog(3, "[QnUI] TFormMain::FormShow\n");
    if (FormResource) {
        TFormResource *r = FormResource;
        SysBtnClose->Image0 = r->ImgBtnMainFormClose_Normal;
        SysBtnClose->Image1 = r->ImgBtnMainFormClose_Down;
        SysBtnHelp->Image0 = r->ImgBtnMainFormHelp_Normal;
        SysBtnHelp->Image1 = r->ImgBtnMainFormHelp_Down;
        ImgPartition->Picture->Assign(r->ImgMainFormPartition->Picture);
        const struct {
            TQnImage *button;
            TImage *normal, *down, *disabled;
        } kButtons[] = {
            {BtnLinkInfo, r->ImgBtnLinkInfo_Normal, r->ImgBtnLinkInfo_Down, r->ImgBtnLinkInfo_Disabled},
            {BtnProfile, r->ImgBtnProfile_Normal, r->ImgBtnProfile_Down, r->ImgBtnProfile_Disabled},
            {BtnWiFiDirect, r->ImgBtnWiFiDirect_Normal, r->ImgBtnWiFiDirect_Down, r->ImgBtnWiFiDirect_Disabled},
            {BtnWiFiDisplay, r->ImgBtnWiFiDisplay_Normal, r->ImgBtnWiFiDisplay_Down, r->ImgBtnWiFiDisplay_Disabled},
            {BtnSiteSurvey, r->ImgBtnSiteSurvey_Normal, r->ImgBtnSiteSurvey_Down, r->ImgBtnSiteSurvey_Disabled},
            {BtnAdvanced, r->ImgBtnAdvanced_Normal, r->ImgBtnAdvanced_Down, r->ImgBtnAdvanced_Disabled},
            {BtnAbout, r->ImgBtnAbout_Normal, r->ImgBtnAbout_Down, r->ImgBtnAbout_Disabled},
            {BtnExtendedAP, r->ImgBtnExtendedAP_Normal, r->ImgBtnExtendedAP_Down, r->ImgBtnExtendedAP_Disabled},
            {BtnHotSpot, r->ImgBtnHotSpot_Normal, r->ImgBtnHotSpot_Down, r->ImgBtnHotSpot_Disabled},
        };
        // Slots 0, 1 and 3 hold the normal, pressed and disabled pictures; slot 2 is not set here.
        // The index is chosen last from Enabled, so a button disabled before the window was shown
        // gets its disabled picture at once.
        for (const auto &b : kButtons) {
            b.button->Image0 = b.normal;
            b.button->Image1 = b.down;
            b.button->Image3 = b.disabled;
            b.button->SetImageIndex(b.button->Enabled ? QNIMAGE_NORMAL : QNIMAGE_DISABLED);
        }
        ImgRadioOff->Image0 = r->ImgMainFormRadioOff;
        ImgRadioOff->SetImageIndex(QNIMAGE_NORMAL);
        ImgRadioOn->Picture->Assign(r->ImgMainFormRadioOn->Picture);
        ImgLinkQuality->Image0 = r->ImgMainFormLinkQuality;
        ImgLinkQuality->SetImageIndex(QNIMAGE_NORMAL);
        ImgLinkQualityDiabled->Picture->Assign(r->ImgMainFormLinkQualityDisabled->Picture);
        ImgLinkQualityDisconnected->Image0 = r->ImgMainFormLinkQualityDisconnected;
        ImgLinkQualityDisconnected->SetImageIndex(QNIMAGE_NORMAL);
        ImgKeyEnable->Picture->Assign(r->ImgMainFormKeyEnabled->Picture);
        ImgKeyDisabled->Picture->Assign(r->ImgMainFormKeyDisabled->Picture);
    }

    // The hints are crossed: the off face has the text for on and the on face the text for off, as
    // a press switches to the other state.
    ImgRadioOff->Hint = UIStr(STR_RADIOON);
    ImgRadioOn->Hint = UIStr(STR_RADIOOFF);
    ImgLinkQuality->Hint = "";
    ImgLinkQualityDiabled->Hint = "";
    ImgLinkQualityDisconnected->Hint = "";
    // Each lock says what it shows: the closed one stands for an encrypted link.
    ImgKeyEnable->Hint = UIStr(STR_DECRYPTION);
    ImgKeyDisabled->Hint = UIStr(STR_NODECRYPTION);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    SysBtnHelp->Hint = UIStr(STR_BtnHintHelp);
    BtnLinkInfo->Hint = UIStr(STR_BtnHintLinkInfo);
    BtnProfile->Hint = UIStr(STR_BtnHintProfile);
    BtnWiFiDirect->Hint = UIStr(STR_BtnHintWiFiDirect);
    BtnSiteSurvey->Hint = UIStr(STR_BtnHintSiteSurvey);
    BtnAdvanced->Hint = UIStr(STR_BtnHintAdvanced);
    BtnAbout->Hint = UIStr(STR_BtnHintAbout);
    BtnExtendedAP->Hint = UIStr(STR_BtnHintExtendedAP);
    BtnWiFiDisplay->Hint = UIStr(STR_WDP_WIFI_DISPLAY);
    BtnHotSpot->Hint = UIStr(STR_HotSpot_MAINHINT);

    // Has to run before the checks below, because they set the Wi-Fi Direct button's visibility
    // again and must have the last word.
    PlaceButtons();

    // The link window may not have been created, so the pointer is tested first.
    if (FormLinkInfo)
        FormLinkInfo->TimerLinkInfo->Enabled = true;
    ShoworHideSTAButton();
    TimerCheckWiFiDirect->Enabled = true;

    if (QNWLAPI.bSupportWiFiDirect == 1 && !m_bHideWiFiDirect) {
        // This answer is only logged; the decision below uses the mode worked out from the text in
        // m_strWirelessMode.
        LONG wirelessMode = 0;
        QnCall(QNWLAPI.QNWL_QueryWirelessMode, &wirelessMode);
        DebugLog(3, "[QnUI] TFormMain::FormShow  call QNWL_QueryWirelessMode enumWirelessMode= %d\n", wirelessMode);
        const int phyMode = WirelessModeToPhyMode(m_strWirelessMode);
        LONG regions = 0, aBand = 0, bgBand = 0;
        QnCall(QNWLAPI.QNWL_QueryCountryRegion, &regions, &aBand, &bgBand);
        // Drops bit 7 and keeps the lower seven: 0x84 gives 4, which hides the buttons, just as a
        // plain 4 does. If the query fills nothing in, the region stays 0 and doesn't rule Wi-Fi
        // Direct out.
        const LONG region24 = regions & 0x7F;
        if (phyMode == 2 || phyMode == 8 || region24 == 4) {
            BtnWiFiDirect->Visible = false;
            BtnWiFiDisplay->Visible = false;
            SwitchOffWiFiDirectRuledOut();
        } else {
            BtnWiFiDirect->Visible = true;
            BtnWiFiDisplay->Visible = true;
            const int opMode = QnCall(QNWLAPI.QNWL_QueryOPMode);
            // Both start at 1, so a query that leaves them alone counts as radio on. Hardware 1
            // with software 0 counts as off and disables the button.
            ULONG hw = 1, sw = 1;
            QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
            DebugLog(4, "[QnUI] HW Radio State = %d, SW Radio State = %d\n", hw, sw);
            const bool radioOn = hw != 0 && sw != 0;
            const bool enable = radioOn && (opMode == 0 || opMode == 3);
            BtnWiFiDirect->Enabled = enable;
            DebugLog(3,
                     enable ? "[QnUI] bRadioStatus  = %d; ulOpMode = %d ---> BtnWiFiDirect->Enabled = TRUE\n"
                            : "[QnUI] bRadioStatus  = %d; ulOpMode = %d ---> BtnWiFiDirect->Enabled = FALSE\n",
                     radioOn ? 1 : 0, opMode);
        }
    } else {
        BtnWiFiDirect->Visible = false;
        BtnWiFiDisplay->Visible = false;
    }

    // Either a 0 from the library call or a 0 in the support flag is enough to hide the button,
    // whatever the block above decided. The hotspot button then takes its place, so no gap is left
    // in the row.
    if (QnCall(QNWLAPI.QNWL_IsSupportWiFiDisplay) == 0 || QNWLAPI.bSupportWiFiDisplay == 0) {
        BtnWiFiDisplay->Visible = false;
        BtnHotSpot->Left = BtnWiFiDisplay->Left;
    }

    // The conditions are tested in order and stop at the first that fails, so the setting is read
    // only when the DLL is there and the system is recent enough. The driver is asked after all
    // three hold.
    bool hotSpot = QnFileExists(ExecutableFolderFile("HS20.dll").c_str()) && QNWLAPI.nWinOS >= 41 &&
                   ReadINIInt(IniKeys::Hotspot20) != 0;
    if (hotSpot) {
        // Only the result of the query matters: success means the driver knows the feature. The
        // returned bytes are not looked at.
        std::vector<BYTE> buffer(QT_OID_HS20_SUPPORT_SIZE, 0);
        ULONG returned = 0;
        hotSpot = QnCall(QNWLAPI.QNWL_OIDQueryInfo, QT_OID_HS20_SUPPORT, buffer.data(),
                         static_cast<ULONG>(buffer.size()), &returned) == QNWL_ERROR_SUCCESS;
    }
    BtnHotSpot->Visible = hotSpot;
}

// Takes the program down in roughly the reverse order of FormCreate. Timers and threads stop
// first, then the wireless features are switched off while the library still answers, and the
// library is closed after that.
void TFormMain::FormDestroy(TObject *)
{
    DebugLog(3, "[QnUI] TFormMain::FormDestroy\n");
    // Stopped before anything else so that no tick starts new work on an adapter that is being
    // shut down.
    StopMainTimers();
    // First: the start-up's thread calls the library, and starts the Wi-Fi
    // Direct event thread, which must not come after that is told to end.
    EndStartUpThreads();

    // Starts at 0, so if the flag can't be read the DHCP server is left alone.
    BOOL wifiDirect = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    // The autonomous group the user started comes back at the next start,
    // with the DHCP server the user had.
    if (wifiDirect && QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT) &&
        !extap::AutonomousGroupOn()) {
        DebugLog(3, "[QNUI] TFormMain::FormDestory : bWiFiDirect = TRUE --> QNWL_DisableDhcpServer()\n");
        QnCall(QNWLAPI.QNWL_DisableDhcpServer);
    }
    QnCall(QNWLAPI.QNWL_DisableWifiDirect);
    // The operation mode is asked for again instead of being kept from above, as the calls in
    // between may have changed it. The same holds for the station check further down.
    if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
        QnCall(QNWLAPI.QNWL_StopWifiDirectGO);

    DeleteTrayIcon();
    if (QNWLAPI.nWinOS >= 31)
        TimerSessionID->Enabled = false;
    if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STATION))
        QnCall(QNWLAPI.QNWL_BackupStationSetting);
    if (QNWLAPI.nWinOS < 31)
        QnCall(QNWLAPI.QNWL_Release);

    // The Wi-Fi Direct and Wi-Fi Display event threads are told to end and then given a short time
    // to do so. This has to come before QNWL_DeInitial, which would otherwise close the library
    // while they still run.
    CreateEventAndStartThread(1);
    StopWiFiDisplayEventThread();
    WaitForEventThreadsToEnd();

    DebugLog(3, "[QnUI] TFormMain::FormDestroy ---> QNWL_DeInitial\n");
    // The last library call of the program's run; nothing below may use QNWLAPI functions any
    // more, though the nWinOS value is still read.
    QnCall(QNWLAPI.QNWL_DeInitial);

    if (!UnregisterDeviceNotification(m_hDevNotify))
        DebugLog(3, "[QnUI] TFormMain::FormDestroy ---> UnregisterDeviceNotification\n");
    m_hDevNotify = nullptr;
    // Same range as the registration in FormCreate, and done here while the window handle still
    // exists.
    if (QNWLAPI.nWinOS >= 21 && QNWLAPI.nWinOS <= 30)
        WTSUnRegisterSessionNotification(Handle);
}
