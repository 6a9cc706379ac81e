// The Wi-Fi Direct window: creation, switching on and off, the warnings and
// the driver's events. The topology is WiFiDirectTopology.cpp, the device
// commands, persistent groups and addressing WiFiDirectCommands.cpp.
#include "direct/WiFiDirectForm.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/MenuHelpers.h"
#include "core/NetLookups.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Paths.h"
#include "ui/LabelFit.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>

// Builds the Wi-Fi Direct window, switches Wi-Fi Direct on and off in the driver, and reacts to
// the driver's event messages. The constructor creates the controls, and FormCreate then fills in
// pictures, places and texts through ArrangeResource, which ends by resetting the window's state.
// Switching goes through EnableOrDisableWiFiDirect, and its result, m_bEnableWiFiDirect, decides
// what the menus, the scan on show and the switch pictures do. Events enter at Dispatch;
// GetWiFiDirectWpseStatus copies the driver's record into m_WiFiDirectStatus, and the step methods
// work from that copy before the driver is told that the next event may come.
TFormWiFiDirect *FormWiFiDirect = nullptr;

namespace {

constexpr TColor kHintColor = static_cast<TColor>(0x6F5300);
constexpr TColor kDeviceLabelColor = static_cast<TColor>(0x7F5F00);

// The picture starts hidden, so whoever creates one has to show it when its state calls for it;
// the constructor does this for the switch's off picture only.
TImage *NewPicture(TFormWiFiDirect *owner, const std::string &name, int left, int top, int width, int height)
{
    auto *image = Place<TImage>(owner, owner, name.c_str(), left, top, width, height);
    image->Visible = false;
    return image;
}

// Every "%s", in any case, becomes a line break.
std::string HintWithBreaks(const std::string &text)
{
    return ReplaceEveryS(text, "\n");
}

// Every "%d" replaced.
std::string ReplaceEveryD(std::string text, const std::string &with)
{
    // The search goes on behind the inserted text, so a replacement that itself holds "%d" is not
    // replaced again and the loop ends. With "0", "Devices: %d" becomes "Devices: 0".
    for (size_t at = 0; (at = text.find("%d", at)) != std::string::npos; at += with.size())
        text.replace(at, 2, with);
    return text;
}

} // namespace

// mac must point at six bytes. Six pairs of hex digits and five separators make 17 characters,
// which with the terminator fill the buffer of 18 exactly: with ':' the bytes 0A 1B 2C 3D 4E 5F
// give "0A:1B:2C:3D:4E:5F".
std::string WiFiDirectMacText(const UCHAR *mac, char separator)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X%c%02X%c%02X%c%02X%c%02X%c%02X", mac[0], separator, mac[1], separator, mac[2],
                  separator, mac[3], separator, mac[4], separator, mac[5]);
    return text;
}

// The name is taken by its length, not up to a terminator, and the length is capped at the size of
// the array, so a larger ulStringLen cannot make this read past the field.
std::string WiFiDirectDeviceName(const _DEVICE_ENTRY &d)
{
    return std::string(d.chDeviceName, std::min<size_t>(d.ulStringLen, sizeof d.chDeviceName));
}

// Takes "%s" and "%S" alike and leaves a '%' followed by something else in place: "50% of %s" with
// "A" gives "50% of A". The search resumes behind the inserted text, so a name that contains "%s"
// is shown as it is and not expanded again.
std::string ReplaceEveryS(std::string text, const std::string &with)
{
    for (size_t at = 0; (at = text.find('%', at)) != std::string::npos;) {
        if (at + 1 < text.size() && (text[at + 1] == 's' || text[at + 1] == 'S')) {
            text.replace(at, 2, with);
            at += with.size();
        } else {
            ++at;
        }
    }
    return text;
}

std::string ShortDeviceLabel(const TLabel *label, const std::string &name)
{
    return FitOnOneLine(label, name, 8);
}

// A PIN held as a number has lost its leading zeros, and this puts them back by the count of
// digits left. One to four digits are padded to four, so 42 gives "0042" and 0 gives "0000"; five
// to eight are padded to eight, so 1234567 gives "01234567". Longer numbers are printed in full,
// since the width is only a minimum.
std::string PinDisplayText(ULONG pin)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(pin));
    const size_t n = std::strlen(digits);
    char text[16];
    std::snprintf(text, sizeof text, n >= 5 && n <= 8 ? "%08u" : "%04u", static_cast<unsigned>(pin));
    return text;
}

// Only creates and connects the controls. Pictures, hints and the skin's places follow in
// FormCreate, so the bounds given here are what remains where the skin places nothing.
TFormWiFiDirect::TFormWiFiDirect(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirect";
    ClientWidth = 400;
    ClientHeight = 380;

    // Both pictures stand at the same spot and act as one switch: showing one has to go with
    // hiding the other.
    ImgWiFiDirectOff = NewPicture(this, "ImgWiFiDirectOff", 30, 205, 30, 26);
    ImgWiFiDirectOn = NewPicture(this, "ImgWiFiDirectOn", 30, 205, 30, 26);
    for (TImage *image : {ImgWiFiDirectOff, ImgWiFiDirectOn}) {
        image->AutoSize = true;
        image->Cursor = crHandPoint;
    }
    ImgWiFiDirectOff->Visible = true;
    ImgWiFiDirectOff->OnDblClick = Method(this, &TFormWiFiDirect::ImgWiFiDirectOffDblClick);
    ImgWiFiDirectOn->OnDblClick = Method(this, &TFormWiFiDirect::ImgWiFiDirectOnDblClick);
    ImgWiFiDirectOn->OnClick = Method(this, &TFormWiFiDirect::ImgWiFiDirectOnClick);
    ImgWiFiDirectOn->OnMouseDown = Method(this, &TFormWiFiDirect::ImgWiFiDirectOnMouseDown);
    // The switch takes the focus: Enter and Space do what its double click
    // does, the Menu key opens this computer's menu, and the focus shows
    // this computer's information as a press does.
    ImgWiFiDirectOff->TabStop = true;
    ImgWiFiDirectOn->TabStop = true;
    // Enter on the switch, on, offers to end every connection: never where
    // the window opens or a focus is handed.
    ImgWiFiDirectOn->NeverFirstFocus = true;
    ImgWiFiDirectOn->OnEnter = [this](TObject *) {
        // While m_nRedrawing is nonzero, a focus that lands on the switch leaves the shown
        // information as it is, so only a focus change outside that time selects this computer.
        if (!m_nRedrawing)
            ShowMyInfo();
    };
    // Beside the switch that stands for this computer, not over it.
    ImgIm_GO = NewPicture(this, "ImgIm_GO", 64, 201, 35, 35);

    lblHintToEnable = NewFixedLabel(this, "lblHintToEnable", 100, 160, 280, 40);
    lblHintToEnable->WordWrap = true;
    lblHintToEnable->Transparent = true;

    // ArrangeResource writes to the device pictures, lines, labels and rotation buttons without
    // checking for null, and nothing else in this constructor creates them, so this call must stay
    // ahead of the form's creation event.
    BuildTopologyControls();

    grpBoxDeivceInfo = new TGroupBox(this);
    grpBoxDeivceInfo->Name = "grpBoxDeivceInfo";
    grpBoxDeivceInfo->Parent = this;
    // It ends above the window's lower corners.
    grpBoxDeivceInfo->SetBounds(10, 262, 380, 104);
    const auto infoLabel = [this](const char *name, int left, int top, int width) {
        return NewTransparentLabel(this, grpBoxDeivceInfo, name, left, top, width, 16);
    };
    lblSSIDText = infoLabel("lblSSIDText", 10, 20, 110);
    lblSSID = infoLabel("lblSSID", 125, 20, 240);
    lblMACAddressText = infoLabel("lblMACAddressText", 10, 40, 110);
    lblMACAddress = infoLabel("lblMACAddress", 125, 40, 240);
    lblPresharedKeyText = infoLabel("lblPresharedKeyText", 10, 60, 110);
    lblPreSharedKey = infoLabel("lblPreSharedKey", 125, 60, 240);
    lblDeviceNum = infoLabel("lblDeviceNum", 10, 82, 250);
    BtnWPSConnect = NewImageButton(grpBoxDeivceInfo, "BtnWPSConnect", 320, 78, 22, 22, gsPushButton);
    BtnSetGOKey = NewImageButton(grpBoxDeivceInfo, "BtnSetGOKey", 348, 78, 22, 22, gsPushButton);
    BtnWPSConnect->OnClick = Method(this, &TFormWiFiDirect::BtnWPSConnectClick);
    BtnSetGOKey->OnClick = Method(this, &TFormWiFiDirect::BtnSetGOKeyClick);

    MyPopupMenu = new TPopupMenu(this);
    MyPopupMenu->Name = "MyPopupMenu";
    // The menu is built anew whenever it opens, so its items match the state at that moment. While
    // Wi-Fi Direct is off it stays as InitializeVariablesAndStatus left it, which is empty.
    MyPopupMenu->OnPopup = [this](TObject *) {
        if (m_bEnableWiFiDirect)
            BuildMyPopupMenu();
    };
    DevicePopupMenu = new TPopupMenu(this);
    DevicePopupMenu->Name = "DevicePopupMenu";
    DisconnectPopupMenu = new TPopupMenu(this);
    DisconnectPopupMenu->Name = "DisconnectPopupMenu";
    // Opening the menu keeps a copy of the chosen device. ForgetTopologyPlaces can blank
    // m_SeleteDeviceEntry while the menu is still open; the menu items restore the choice from
    // this copy before they act.
    for (TPopupMenu *menu : {DevicePopupMenu, DisconnectPopupMenu})
        menu->OnPopup = [this](TObject *) { m_MenuDeviceEntry = m_SeleteDeviceEntry; };
    EmptyPopupMenu = new TPopupMenu(this);
    EmptyPopupMenu->Name = "EmptyPopupMenu";

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirect::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);

    TimerPopMsg = NewTimer(this, "TimerPopMsg", 1000, Method(this, &TFormWiFiDirect::TimerPopMsgTimer));
    TimerShowProgressBar =
        NewTimer(this, "TimerShowProgressBar", 1000, Method(this, &TFormWiFiDirect::TimerShowProgressBarTimer));
    TimerCheckICS = NewTimer(this, "TimerCheckICS", 1000, Method(this, &TFormWiFiDirect::TimerCheckICSTimer));
    TimerCheckConnectStatus =
        NewTimer(this, "TimerCheckConnectStatus", 1000, Method(this, &TFormWiFiDirect::TimerCheckConnectStatusTimer));
    // Its Enabled state is also read as a flag: when discovery starts, GetWiFiDirectWpseStatus
    // takes a running timer to mean that the scan is one of this window's own.
    TimerDisableScan = NewTimer(this, "TimerDisableScan", 5000, Method(this, &TFormWiFiDirect::TimerDisableScanTimer));

    m_vecTopology.clear();
    // Set here and not in InitializeVariablesAndStatus, so switching off and on does not arm it
    // again. A discovery update replaces it with the answer of CheckOKForAutoReconnect, and once
    // it is zero those updates no longer ask.
    m_bAutoReconnect = 1;

    OnCreate = Method(this, &TFormWiFiDirect::FormCreate);
    OnShow = Method(this, &TFormWiFiDirect::FormShow);
    // Registered last, so that code asking for the Wi-Fi Direct window finds it only once its
    // controls and handlers exist.
    SetWiFiDirectWindow(this);
}

TFormWiFiDirect::~TFormWiFiDirect()
{
    // Another instance may have registered itself since; only this window's own registration is
    // taken back.
    if (WiFiDirectWindow() == this)
        SetWiFiDirectWindow(nullptr);
    ForgetInstance(FormWiFiDirect, this);
}

void TFormWiFiDirect::FormCreate(TObject *Sender)
{
    if (QNWLAPI.bWiFiDirectStandAlone)
        Position = poDesktopCenter;
    // Without the resource form the window still works, with no skin pictures: ArrangeResource
    // makes the same check before it copies any.
    if (FormResource) {
        SetSkinPictures(FormResource->ImgWiFiDirectFormBG, SysBtnClose, FormResource->ImgBtnWiFiDirectFormClose_Normal,
                        FormResource->ImgBtnWiFiDirectFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    ArrangeResource();
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    lblCaptionText->Caption = UIStr(STR_BtnHintWiFiDirect);
}

// Applies the skin and the texts and then resets the window. The reset at the end clears
// m_bEnableWiFiDirect without telling the driver, so calling this while Wi-Fi Direct is on leaves
// the window showing it as off until EnableOrDisableWiFiDirect runs again.
void TFormWiFiDirect::ArrangeResource()
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgWiFiDirectOff->Picture->Assign(r.ImgWiFiDirectOff->Picture);
        ImgWiFiDirectOn->Picture->Assign(r.ImgWiFiDirectOn->Picture);
        for (TImage *image : ImgDevice)
            image->Picture->Assign(r.ImgDeviceUnknown->Picture);
        for (TImage *image : ImgDeviceSub)
            image->Picture->Assign(r.ImgDeviceUnknown->Picture);
        // The order counts: line k is drawn for ImgConnectDevice[k], and the list must have kRing
        // entries to match the loop below.
        TImage *const lines[kRing] = {r.ImgConnectLine0, r.ImgConnectLine1, r.ImgConnectLine2, r.ImgConnectLine3,
                                      r.ImgConnectLine4};
        for (int k = 0; k < kRing; ++k)
            ImgConnectDevice[k]->Picture->Assign(lines[k]->Picture);
        ImgConnectDeviceSub[0]->Picture->Assign(r.ImgConnectLine2_0->Picture);
        ImgConnectDeviceSub[1]->Picture->Assign(r.ImgConnectLine2_1->Picture);
        for (TImage *badge : ImgDeviceGO)
            badge->Picture->Assign(r.ImgWIFiDirectGO->Picture);
        ImgIm_GO->Picture->Assign(r.ImgWIFiDirectGO->Picture);
        SetImagePictures(BtnWPSConnect, r.ImgBtnWPSConnect_Normal, r.ImgBtnWPSConnect_Down,
                         r.ImgBtnWPSConnect_Disabled);
        SetImagePictures(BtnSetGOKey, r.ImgBtnWPSConnect_Normal, r.ImgBtnWPSConnect_Down, r.ImgBtnWPSConnect_Disabled);
        SetImagePictures(BtnRotationClockwise, r.ImgBtnRotationClockwise_Normal, r.ImgBtnRotationClockwise_Down);
        SetImagePictures(BtnRotationClockwise_sub, r.ImgBtnRotationClockwise_Normal, r.ImgBtnRotationClockwise_Down);
        SetImagePictures(BtnRotationCounter, r.ImgBtnRotationCounterwise_Normal, r.ImgBtnRotationCounterwise_Down);
        SetImagePictures(BtnRotationCounter_sub, r.ImgBtnRotationCounterwise_Normal, r.ImgBtnRotationCounterwise_Down);
    }
    ImgWiFiDirectOff->Hint = HintWithBreaks(UIStr(STR_WIFIDIRECT_ON));
    ImgWiFiDirectOn->Hint = HintWithBreaks(UIStr(STR_WIFIDIRECT_OFF));
    BtnWPSConnect->Hint = UIStr(STR_WPS_BTN_HINT);
    BtnSetGOKey->Hint = UIStr(STR_WIFIDIRECT_KEY);
    BtnRotationClockwise->Hint = "Turn the devices clockwise";
    BtnRotationCounter->Hint = "Turn the devices counter-clockwise";
    BtnRotationClockwise_sub->Hint = "Turn the group's members clockwise";
    BtnRotationCounter_sub->Hint = "Turn the group's members counter-clockwise";
    lblHintToEnable->Font->Color = kHintColor;
    for (TLabel *label : lblDevice)
        label->Font->Color = kDeviceLabelColor;
    for (TLabel *label : lblDeviceSub)
        label->Font->Color = kDeviceLabelColor;

    const char *const section = "WiFiDirectForm";
    PlaceFromSkin(lblHintToEnable, section, "lblHintToEnablePos");
    PlaceFromSkin(ImgWiFiDirectOff, section, "ImgWiFiDirectOffPos");
    // The on picture deliberately uses the off picture's key, so the switch does not move when it
    // changes state.
    PlaceFromSkin(ImgWiFiDirectOn, section, "ImgWiFiDirectOffPos");
    // This list and the pictures below run in parallel: entry 3, "ImgDevice2_0Pos", places
    // ImgDeviceSub[0]. The loop takes its length from this list, so an entry added to one needs
    // its partner at the same index in the other.
    const char *const devices[] = {"ImgDevice0Pos",   "ImgDevice1Pos", "ImgDevice2Pos", "ImgDevice2_0Pos",
                                   "ImgDevice2_1Pos", "ImgDevice3Pos", "ImgDevice4Pos"};
    TImage *const pictures[] = {ImgDevice[0],    ImgDevice[1], ImgDevice[2], ImgDeviceSub[0],
                                ImgDeviceSub[1], ImgDevice[3], ImgDevice[4]};
    for (size_t i = 0; i < std::size(devices); ++i)
        PlaceFromSkin(pictures[i], section, devices[i]);
    PlaceFromSkin(grpBoxDeivceInfo, section, "grpBoxDeivceInfoPos");
    PlaceFromSkin(lblSSIDText, section, "lblSSIDTextPos");
    PlaceFromSkin(lblSSID, section, "lblSSIDPos");
    PlaceFromSkin(lblMACAddressText, section, "lblMACAddressTextPos");
    PlaceFromSkin(lblMACAddress, section, "lblMACAddressPos");
    PlaceFromSkin(lblPresharedKeyText, section, "lblPresharedKeyTextPos");
    PlaceFromSkin(lblPreSharedKey, section, "lblPreSharedKeyPos");
    PlaceFromSkin(BtnWPSConnect, section, "BtnWPSConnectPos");
    PlaceFromSkin(BtnSetGOKey, section, "BtnSetGOKeyPos");
    // The rotation buttons stay hidden unless the skin shows them.
    for (TQnImage *button :
         {BtnRotationClockwise, BtnRotationCounter, BtnRotationClockwise_sub, BtnRotationCounter_sub})
        button->Visible = false;
    PlaceFromSkin(BtnRotationClockwise, section, "BtnRotationClockwisePos");
    PlaceFromSkin(BtnRotationCounter, section, "BtnRotationCounterPos");
    PlaceFromSkin(BtnRotationClockwise_sub, section, "BtnRotationClockwise_subPos");
    PlaceFromSkin(BtnRotationCounter_sub, section, "BtnRotationCounter_subPos");
    // Both clockwise buttons must have been shown by the skin for this to be set; the
    // counter-clockwise ones are not asked. It has to be read after the four placements above,
    // since the buttons were hidden just before them.
    m_bShowRotationButtons = BtnRotationClockwise->Visible && BtnRotationClockwise_sub->Visible;
    // The tab order is worked out from Top and Left, so it can only be set once the skin has
    // placed the pictures.
    OrderTabStops();
    InitializeVariablesAndStatus(TRUE);
}

void TFormWiFiDirect::OrderTabStops()
{
    // The drawing lies along an arc, not in rows: a rotation button beside a
    // taller picture would make a row with it and come before it. Tab reads
    // the drawing from the top down, pictures level with each other from the
    // left; then the switch, which stands for this computer, right before
    // its information and the buttons there, which choosing a device hides.
    std::vector<TControl *> drawing(std::begin(ImgDevice), std::end(ImgDevice));
    drawing.insert(drawing.end(), std::begin(ImgDeviceSub), std::end(ImgDeviceSub));
    drawing.insert(drawing.end(),
                   {BtnRotationClockwise, BtnRotationCounter, BtnRotationClockwise_sub, BtnRotationCounter_sub});
    // Sorted by Top first and by Left only where Top is equal: controls at (Left 200, Top 40),
    // (90, 40) and (10, 70) are visited as 90, 200, 10. Controls at the very same spot keep the
    // order in which they were listed, because the sort is stable.
    std::stable_sort(drawing.begin(), drawing.end(), [](const TControl *a, const TControl *b) {
        return a->Top != b->Top ? a->Top < b->Top : a->Left < b->Left;
    });
    int order = 0;
    for (TControl *c : drawing)
        c->TabOrder = order++;
    // The two switch pictures share one number, the one after the drawing's last, because only one
    // of them is visible at a time.
    ImgWiFiDirectOff->TabOrder = order;
    ImgWiFiDirectOn->TabOrder = order;
}

void TFormWiFiDirect::FormShow(TObject *Sender)
{
    // Opening the window starts a scan only if Wi-Fi Direct is on and scanning is not barred by
    // m_bDisableScan; otherwise it opens with the state it had.
    if (!m_bDisableScan && m_bEnableWiFiDirect)
        OnScan(nullptr);
}

// Derives the switch pictures and the hint from m_bEnableWiFiDirect alone, so it has to be called
// after that flag changes. It neither moves the focus nor talks to the driver;
// EnableOrDisableWiFiDirect does both.
void TFormWiFiDirect::ShowSwitchState()
{
    ImgWiFiDirectOn->Visible = m_bEnableWiFiDirect != 0;
    ImgWiFiDirectOff->Visible = m_bEnableWiFiDirect == 0;
    lblHintToEnable->Visible = m_bEnableWiFiDirect == 0;
}

void TFormWiFiDirect::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

void TFormWiFiDirect::ImgWiFiDirectOnClick(TObject *Sender)
{
    ShowMyInfo();
}

void TFormWiFiDirect::ImgWiFiDirectOnMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A left press is served by the click handler. The right one is handled here so that the
    // information shown is this computer's when its menu opens.
    if (Button == mbRight)
        ShowMyInfo();
}

void TFormWiFiDirect::ImgWiFiDirectOffDblClick(TObject *Sender)
{
    // The list names the nWinOS values on which SwitchOn first stops the zero configuration
    // service. A double click includes 24, which TurnOnWiFiDirect leaves out.
    SwitchOn({QNWL_WINOS_XP, 24});
}

void TFormWiFiDirect::TurnOnWiFiDirect()
{
    SwitchOn({QNWL_WINOS_XP});
}

// Refuses while an ad hoc connection is up, then stops the zero configuration service where the
// list asks for it, and finally takes one of two ways: through the main window on newer systems,
// or straight to EnableOrDisableWiFiDirect.
void TFormWiFiDirect::SwitchOn(std::initializer_list<int> stopZeroConfigOn)
{
    WLAN_STATUS status{};
    WLAN_STATUS_SELECT select{{1, 1, 1, 1, 1}};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, select);
    // This check comes before any service is stopped or progress is shown, so a refusal leaves the
    // switch as it was. Code 9 is raised here without a driver event; its text uses nothing from
    // the event record.
    if (status.networkType == 0 && status.status == static_cast<ULONG>(QnStatus_Connected)) {
        ShowWiFiDirectWarning(9);
        return;
    }
    IMainWindow *main = MainWindow();
    if (main && std::find(stopZeroConfigOn.begin(), stopZeroConfigOn.end(), QNWLAPI.nWinOS) != stopZeroConfigOn.end())
        main->StopZeroConfigService(TRUE);
    // Here the main window carries the switching on. It is told the purpose first, then the
    // progress starts, and only then does InitWiFidirect begin; this method returns without
    // calling EnableOrDisableWiFiDirect itself. Without a main window the direct way below is used
    // on these systems too.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED && main) {
        main->SetEnableWiFiDirectAfterInit(1);
        StartWiFiDirectProgress(TRUE, kProgressTimeOutMs);
        main->InitWiFidirect(1);
        return;
    }
    // The third TRUE asks for the device name even if one is stored, so Wi-Fi Direct comes on only
    // if m_bOK is set while the settings window is open.
    EnableOrDisableWiFiDirect(TRUE, TRUE, TRUE, TRUE);
}

// Ends everything that uses the link before the link itself: shared internet access, the
// connection, the Wi-Fi Display session, then Wi-Fi Direct. An answer other than 1 to the question
// changes nothing.
void TFormWiFiDirect::ImgWiFiDirectOnDblClick(TObject *Sender)
{
    if (ShowMessageBox(UIStr(STR_WIFIDIRECT_OFF_MSG), 1) != 1)
        return;
    if (QnCall(QNWLAPI.QNWL_IsEnableICS))
        QnCall(QNWLAPI.QNWL_DisableICS);
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA && m_WiFiDirectQnstatus == static_cast<int>(QnStatus_Connected)) {
        QnCall(QNWLAPI.QNWL_WlanDisconnectEx, 1);
        m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
    }
    IMainWindow *main = MainWindow();
    if (main && QNWLAPI.nWinOS == 21 && QNWLAPI.bWiFiDirectStandAlone == 1)
        main->StartZeroConfigService(FALSE);
    if (IWiFiDisplayWindow *display = WiFiDisplayWindow()) {
        display->SetStatusDisconnect(display->GetNowConnectType());
        display->SetWDPConfigToDriver(FALSE);
    }
    // Cleared before the driver is switched off. The disconnect event reads this flag to decide
    // whether a dropped group is to be remembered, and a group the user ended must not count as
    // dropped.
    m_bEnableAutonomousGO = 0;
    extap::AutonomousGroupEnded();
    // With both the first and the second argument FALSE the stored control is not read, so its
    // enable bit cannot turn this into switching on. The last one stores the off state, since it
    // is the user's own choice.
    EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
    if (QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED) {
        QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
        if (main)
            main->CreateEventAndStartThread(1);
    }
}

// The topology's places and the chosen device, which a new topology reads again.
void TFormWiFiDirect::ForgetTopologyPlaces()
{
    // m_vecTopology itself is not emptied here; AdapterGone does that on its own before calling
    // this.
    m_nVecTopologySize = 0;
    m_nIndexInVecForDevice0 = 0;
    m_nIndexInVecForDevice2_0 = 0;
    m_SeleteDeviceEntry = _DEVICE_ENTRY{};
    m_bDiscoveryStarting = false;
    m_vecUnconfirmed.clear();
    m_focusAwaited.reset();
}

// Puts the window back to its off state and texts. It changes nothing in the driver and leaves
// m_strGroupSSID and m_bAutoReconnect alone; EnableOrDisableWiFiDirect clears the group's name
// itself after calling this.
void TFormWiFiDirect::InitializeVariablesAndStatus(BOOL bRebuildMenus)
{
    ForgetTopologyPlaces();
    m_nDefaultIntentIndex = 0;
    m_nSetIntentIndex = 0;
    m_strVenderSSID.clear();
    m_strMyDeviceName.clear();
    m_strMykey.clear();
    m_strConnectMac.clear();
    m_bEnableWiFiDirect = 0;
    m_ulMyRule = WIFI_DIRECT_IS_DEVICE;
    m_bPopWiFiDirectSettingWindows = 0;
    m_nPopWiFiDirectSettingWindows = 0;
    m_nWheelEvent = 3;
    m_nWheelEventSubGroup = 3;
    m_bOK = 0;
    m_nMouseDownX = 0;
    m_nMouseDownY = 0;
    m_bEnableICSEvent = 0;
    MyDeviceData = _DEVICE_ENTRY{};
    MyDeviceData.nRule = WIFI_DIRECT_IS_DEVICE;
    m_WiFiDirectStatus = WIFIDIRECT_STATUS{};
    m_bEnableAutonomousGO = 0;
    m_bAutonomousGroupDropped = 0;
    m_strMyWiFiDirectIPAddress = "0.0.0.0";
    m_nNumOfMyGroup = 0;
    m_strDisplayPIN.clear();
    m_strProgressMsg.clear();
    m_WiFiDisplayRequest = {};

    lblHintToEnable->Caption = HintWithBreaks(UIStr(STR_WIFIDIRECT_DISABLE_TEXT));
    for (TLabel *label : lblDevice)
        label->Caption = "";
    for (TLabel *label : lblDeviceSub)
        label->Caption = "";
    grpBoxDeivceInfo->Caption = UIStr(STR_WIFIDIRECT_MYDEVICEINFO);
    lblSSIDText->Caption = UIStr(STR_SSID);
    lblMACAddressText->Caption = UIStr(STR_MAC_ADDRESS);
    lblPresharedKeyText->Caption = UIStr(STR_WIFIDIRECT_KEY);
    lblSSID->Caption = "";
    lblMACAddress->Caption = "";
    lblPreSharedKey->Caption = "";
    m_strDeviceNum = ReplaceEveryD(UIStr(STR_WIFIDIRECT_DEVICENUM), "0");
    lblDeviceNum->Caption = m_strDeviceNum;

    m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
    // Only the on picture is hidden. The off picture and the hint are not shown here, so the
    // caller must have made them visible, as the constructor does for the picture and
    // EnableOrDisableWiFiDirect does for both.
    ImgWiFiDirectOn->Visible = false;
    HideAllDevices();
    HideSubGroupDevices();
    ImgIm_GO->Visible = false;
    BtnWPSConnect->Visible = false;
    BtnSetGOKey->Visible = false;

    // The menus are emptied before they are filled, so repeated resets do not add the same items
    // twice.
    if (bRebuildMenus) {
        ClearPopupMenu(MyPopupMenu);
        ImgWiFiDirectOn->PopupMenu = MyPopupMenu;
        ClearPopupMenu(DevicePopupMenu);
        // A device's menu acts on the device it opened for.
        const auto forMenuDevice = [this](void (TFormWiFiDirect::*handler)(TObject *)) {
            // Wraps a handler for use as a menu item. A menu can still be open when Wi-Fi Direct
            // goes off, and then the item does nothing; otherwise the device copied when the menu
            // opened becomes the chosen one again before the handler runs.
            return [this, handler](TObject *sender) {
                if (!m_bEnableWiFiDirect)
                    return;
                m_SeleteDeviceEntry = m_MenuDeviceEntry;
                (this->*handler)(sender);
            };
        };
        AddPopupMenuItem(DevicePopupMenu, 0, UIStr(STR_WIFIDIRECT_CONNECT).c_str(),
                         forMenuDevice(&TFormWiFiDirect::OnConnectDevice), this);
        if (QNWLAPI.bSupportAdvanceSettings)
            AddPopupMenuItem(DevicePopupMenu, 1, UIStr(STR_WIFIDIRECT_PROVISION).c_str(),
                             forMenuDevice(&TFormWiFiDirect::OnProvision), this);
        for (TImage *image : ImgDevice)
            image->PopupMenu = DevicePopupMenu;
        for (TImage *image : ImgDeviceSub)
            image->PopupMenu = DevicePopupMenu;
        ClearPopupMenu(DisconnectPopupMenu);
        // Filled here but attached to no picture in this method: after a reset the device pictures
        // carry DevicePopupMenu, which offers to connect.
        AddPopupMenuItem(DisconnectPopupMenu, 0, UIStr(STR_WIFIDIRECT_DISCONNECT).c_str(),
                         forMenuDevice(&TFormWiFiDirect::OnDisconnectDevice), this);
    }
}

// Decides between on and off, carries it out in the driver, and brings the window into line.
// bWiFiDirect asks for on, bReadWiFiDirectFlag lets the stored switch decide as well,
// bPopDeviceNameSetting forces the question for the device name, and bWriteWiFiDirectFlag stores
// the result. Switching on can still end as off when no name is confirmed, so callers must look at
// m_bEnableWiFiDirect afterwards.
void TFormWiFiDirect::EnableOrDisableWiFiDirect(BOOL bWiFiDirect, BOOL bReadWiFiDirectFlag, BOOL bPopDeviceNameSetting,
                                                BOOL bWriteWiFiDirectFlag)
{
    DebugLog(3, "[QnUI] --> EnableOrDisableWiFiDirect(%d, %d, %d, %d)\n", bWiFiDirect, bReadWiFiDirectFlag,
             bPopDeviceNameSetting, bWriteWiFiDirectFlag);
    WIFIDIRECT_CONTROL control{};
    if (bReadWiFiDirectFlag) {
        const int r = QnCall(QNWLAPI.QNWL_ReadWifiDirectControl, &control);
        // If the stored control cannot be read, the result is off even when the caller asked for
        // on, and the emptied record keeps a half-filled one from setting the enable bit.
        if (r != QNWL_ERROR_SUCCESS) {
            DebugLog(1, "[QnUI] EnableOrDisableWiFiDirect: QNWL_ReadWifiDirectControl return %d\n", r);
            bWiFiDirect = FALSE;
            control = WIFIDIRECT_CONTROL{};
        }
    }
    // Either source is enough: FALSE with a stored enable bit gives on, so (FALSE, TRUE, ...)
    // follows the stored switch. When the control was not read its flags are zero, and bWiFiDirect
    // alone decides.
    const bool on = bWiFiDirect || QnGetBits(control.Flags, WIFIDIRECT_CONTROL_Enable);

    if (on) {
        char name[64] = {};
        QnCall(QNWLAPI.QNWL_ReadWiFiDirectDeviceName, name);
        m_strMyDeviceName = std::string(qn::FieldText(name));
        // The field is cleared first so that no tail of a longer earlier name remains, and the
        // length is taken from what CopyToField returned rather than from the text, which may be
        // longer than the field.
        const auto putName = [this](const std::string &text) {
            std::memset(MyDeviceData.chDeviceName, 0, sizeof MyDeviceData.chDeviceName);
            MyDeviceData.ulStringLen =
                static_cast<ULONG>(qn::CopyToField(MyDeviceData.chDeviceName, sizeof MyDeviceData.chDeviceName, text));
        };
        putName(m_strMyDeviceName);
        // m_bOK carries the verdict on the name: the three ways below set it or leave it at zero,
        // and further down it decides whether the driver is switched on.
        m_bOK = 0;
        if (!m_strMyDeviceName.empty() && !bPopDeviceNameSetting) {
            m_bOK = 1;
        } else if (bWiFiDirect && !bReadWiFiDirectFlag && !bPopDeviceNameSetting) {
            // Switching on with no stored name, and without permission to ask for one, takes the
            // computer's name and stores it, so the next switch on finds a name. The buffer starts
            // zeroed, so if the name cannot be read the result is an empty string.
            char computer[64] = {};
            DWORD size = sizeof computer;
            GetComputerNameA(computer, &size);
            m_strMyDeviceName = std::string(qn::FieldText(computer));
            if (FormWiFiDirectSetting)
                FormWiFiDirectSetting->m_strDeviceName = m_strMyDeviceName;
            char stored[64] = {};
            qn::CopyToField(stored, sizeof stored, m_strMyDeviceName);
            QnCall(QNWLAPI.QNWL_WriteWiFiDirectDeviceName, stored);
            putName(m_strMyDeviceName);
            m_bOK = 1;
        } else {
            // Wi-Fi Direct counts as off while the settings window is open. ShowModal returns only
            // when that window closes, and what was done there is seen through m_bOK afterwards.
            // If the window is missing or already showing, nobody is asked, m_bOK stays zero and
            // the switch ends as off.
            m_bEnableWiFiDirect = 0;
            if (FormWiFiDirectSetting && !FormWiFiDirectSetting->Visible) {
                FormWiFiDirectSetting->m_strDeviceName = m_strMyDeviceName;
                FormWiFiDirectSetting->m_enumActionTpye = ACTION_ENABLE;
                FormWiFiDirectSetting->Left = Left + Width / 2;
                FormWiFiDirectSetting->Top = Top + Height / 4;
                FormWiFiDirectSetting->ShowModal();
            } else {
                DebugLog(1, "[QnUI] EnableOrDisableWiFiDirect: the settings window is already showing\n");
            }
        }

        UCHAR mac[6] = {};
        const int support = QnCall(QNWLAPI.QNWL_IsSupportWiFiDirect);
        if (support == 2)
            QnCall(QNWLAPI.QNWL_QueryMacAddrsForWin8P2P, mac);
        else
            QnCall(QNWLAPI.QNWL_QueryMacAddrs, mac);
        // Flips the lowest bit of the last byte, which never carries into the next one: an address
        // ending in 2A becomes 2B, and 2B becomes 2A. This applies only in the combined station
        // and Wi-Fi Direct mode with a support level below 2.
        if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT) && support < 2)
            mac[5] = (mac[5] & 1) ? static_cast<UCHAR>(mac[5] - 1) : static_cast<UCHAR>(mac[5] + 1);
        m_strMyMacAddress = WiFiDirectMacText(mac);

        if (m_bOK) {
            m_bEnableWiFiDirect = 1;
            if (IWiFiDisplayWindow *display = WiFiDisplayWindow()) {
                display->ReadWDPConfigFromDriver();
                WDP_CONFIG wdp{};
                // Enabled is sent back to the driver as TRUE and 0 as FALSE; with another mode, or
                // when the read fails, the driver's setting is left untouched.
                if (QnCall(QNWLAPI.QNWL_ReadWDPConfig, &wdp) == QNWL_ERROR_SUCCESS &&
                    (wdp.ConfigMode == CONFIG_MODE_WDP_ENABLED || wdp.ConfigMode == 0))
                    display->SetWDPConfigToDriver(wdp.ConfigMode == CONFIG_MODE_WDP_ENABLED);
            }
            WIFIDIRECT_WPSE_PROFILE config{};
            config.ConfigMode = CONFIG_MODE_ENABLE;
            // Copies as many bytes as the driver record's field holds, so chDeviceName must be at
            // least that long. The length is capped at the same size to keep the two in step.
            std::memcpy(config.DeviceName, MyDeviceData.chDeviceName, sizeof config.DeviceName);
            config.DeviceNameLength = std::min<ULONG>(MyDeviceData.ulStringLen, sizeof config.DeviceName);
            const int r = QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &config);
            DebugLog(3, "[QnUI] QNWL_SetWifiDirectWpseConfig(CONFIG_MODE_ENABLE) return %d\n", r);
            // On from the stored switch, it is stored already.
            if (bWriteWiFiDirectFlag)
                QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, TRUE);
            // Read again after enabling, because the first read is skipped when the caller did not
            // ask for the stored switch. If this read fails, Wi-Fi Direct stays on with the
            // intent, methods and vendor name it had before.
            WIFIDIRECT_CONTROL again{};
            const int read = QnCall(QNWLAPI.QNWL_ReadWifiDirectControl, &again);
            if (read == QNWL_ERROR_SUCCESS) {
                m_nDefaultIntentIndex = static_cast<int>(QnGetBits(again.Flags, WIFIDIRECT_CONTROL_Intent));
                MyDeviceData.ConfigMethod =
                    static_cast<USHORT>(QnGetBits(again.Methods, WIFIDIRECT_CONTROL_ConfigMethod));
                const size_t length = std::min<size_t>(again.VendorSsidLength, sizeof again.VendorSsid);
                m_strVenderSSID.assign(again.VendorSsid, length);
            } else {
                DebugLog(1, "[QnUI] EnableOrDisableWiFiDirect: QNWL_ReadWifiDirectControl return %d\n", read);
            }
        } else {
            // No name was confirmed. Control falls through to the off half at the end of the
            // method, which resets the window just as a real switch off does.
            m_bEnableWiFiDirect = 0;
        }
    } else {
        // The Wi-Fi Display session is told while the driver still has Wi-Fi Direct enabled; the
        // disabling call comes last in this branch but for the storing.
        TellWiFiDisplayLinkGone(TRUE);
        m_bEnableWiFiDirect = 0;
        TimerCheckICS->Enabled = false;
        StartWiFiDirectProgress(FALSE, 0);
        const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
        BOOL storedOn = 0;
        QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &storedOn);
        // The group's sharing is stopped only if the stored switch was on and the adapter is not
        // in the combined mode. The flag must be read before it is overwritten with FALSE below.
        if (storedOn && mode != static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
            extap::StopGroupSharing();
        DebugLog(3, "[QnUI] QNWL_DisableWifiDirect return %d\n", QnCall(QNWLAPI.QNWL_DisableWifiDirect));
        // When the caller does not ask for it, the stored switch keeps its value, so a later call
        // that reads it can turn Wi-Fi Direct on again after a temporary off.
        if (bWriteWiFiDirectFlag)
            QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, FALSE);
    }

    IMainWindow *main = MainWindow();
    if (m_bEnableWiFiDirect) {
        // Goes back to the configured value, which undoes a 1 that WIFIDIRECTEVENT_SIGMA_IS_ON set
        // during an earlier session.
        QNWLAPI.bWiFiDirectSigmaTest = QNWLAPI.bWiFiDirectSigmaTestIni;
        const std::string server = QnExeDir() + "QnMediaServer.exe";
        std::error_code ec;
        const int service = GetServiceStatus(QNWLAPI.strMediaServerName.c_str());
        // Two conditions must hold: the program file lies beside this one, and the service status
        // is none of the three listed codes. Passing ec makes a file system error count as not
        // installed instead of throwing.
        m_bMediaServerInstalled =
            std::filesystem::is_regular_file(server, ec) && service != -35 && service != -36 && service != -37;
        // Asked before the pictures change, because a hidden control cannot keep the focus.
        // Someone who used the keyboard on the off picture then goes on at the on picture; the off
        // half below does the same the other way round.
        const bool switchFocused = FocusedControl() == ImgWiFiDirectOff;
        ImgWiFiDirectOn->Visible = true;
        ImgWiFiDirectOff->Visible = false;
        lblHintToEnable->Visible = false;
        if (switchFocused && ImgWiFiDirectOn->CanFocus())
            ImgWiFiDirectOn->SetFocus();
        if (main)
            main->ModifyTrayIcon(IMainWindow::TRAY_TYPE_WIFIDIRECT, IMainWindow::TRAY_NORMAL);
        ShowMyInfo();
        BringAutonomousGroupBack();
        return;
    }
    const bool switchFocused = FocusedControl() == ImgWiFiDirectOn;
    ImgWiFiDirectOff->Visible = true;
    lblHintToEnable->Visible = true;
    ImgWiFiDirectOn->Visible = false;
    if (switchFocused && ImgWiFiDirectOff->CanFocus())
        ImgWiFiDirectOff->SetFocus();
    if (main)
        main->ModifyTrayIcon(IMainWindow::TRAY_TYPE_WIFIDIRECT, IMainWindow::TRAY_LOST);
    StartWiFiDirectProgress(FALSE, 0);
    // This also empties the device name and m_bOK, so the next switch on reads the name from the
    // driver afresh.
    InitializeVariablesAndStatus(TRUE);
    // Off in the driver, this computer is in no group.
    m_strGroupSSID.clear();
    m_strMykey.clear();
    // Media sharing goes with the user's own switch, not with a radio, a
    // sleep or a mode that takes Wi-Fi Direct away for a while.
    if (bWriteWiFiDirectFlag) {
        DebugLog(3, "[QnUI] QNWL_StopMediaServer return %d\n", QnCall(QNWLAPI.QNWL_StopMediaServer));
        DebugLog(3, "[QnUI] QNWL_SetMediaServerStartupType(FALSE) return %d\n",
                 QnCall(QNWLAPI.QNWL_SetMediaServerStartupType, FALSE));
    }
    if (FormWiFiDirectSetting && FormWiFiDirectSetting->Visible)
        FormWiFiDirectSetting->Close();
    // While the main window is closing, these two windows are left alone; the settings window
    // above is closed in either case.
    if (!m_bMainFormClosing) {
        if (FormWiFiDirectProfile && FormWiFiDirectProfile->Visible)
            FormWiFiDirectProfile->Close();
        if (FormWiFiDirectMediaSharing && FormWiFiDirectMediaSharing->Visible)
            FormWiFiDirectMediaSharing->Close();
    }
}

// Chooses the text, drops the peer being connected, and then shows the message. Only the missing
// persistent group leads further: with the user's consent the stored profile is deleted and the
// connection set up again. Numbers and methods in the texts come from m_WiFiDirectStatus.Error, so
// for codes that use them the event record must already be in place.
void TFormWiFiDirect::ShowWiFiDirectWarning(ULONG code)
{
    const WIFIDIRECT_ERROR &error = m_WiFiDirectStatus.Error;
    std::string text;
    std::string profileName;
    const auto number = [&] { return std::to_string(error.Number); };
    switch (code) {
    case 1: text = UIStr(STR_MSG_ERRCODE_BOTHINTENT15); break;
    case 2: text = ReplaceEveryS(UIStr(STR_MSG_ERRCODE_CHANNELDISMATCH), number()); break;
    case 3: text = UIStr(STR_MSG_ERRCODE_WPSNACK); break;
    case 4: text = UIStr(STR_MSG_ERRCODE_CANTFIND); break;
    case 5: {
        const ULONG map =
            QnCall(QNWLAPI.QNWL_ConvertWpsConfigMethodToWpsCapabilityMap, static_cast<ULONG>(error.ConfigMethod), 0UL);
        std::string method;
        // A device may offer several methods, and the first match in this order is named: push
        // button, registrar PIN, user PIN. If none fits, the raw value is shown in hex, so 256
        // would read "0x100".
        if (map & WIFI_DIRECT_WPSE_PBC_MODE) {
            method = UIStr(STR_PBC);
        } else if (map & WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC) {
            method = UIStr(STR_WPS_TYPE_REGPIN);
        } else if (map & WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC) {
            method = UIStr(STR_WPS_TYPE_USERPIN);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(error.ConfigMethod));
            method = hex;
        }
        text = ReplaceEveryS(UIStr(STR_MSG_ERRCODE_NOCONFIGMETHOD), method);
        break;
    }
    case 6: text = UIStr(STR_MSG_ERRCODE_ERRCODE_REACHLIMIT); break;
    case 7: text = UIStr(STR_MSG_ERRCODE_ERRCODE_REJECTBYUSER); break;
    case 8: text = ReplaceEveryS(UIStr(STR_MSG_ERRCODE_CHANNELCONFLICT), number()); break;
    case 9: text = UIStr(STR_MSG_ERRCODE_ADHOCON); break;
    case 10: text = ReplaceEveryS(UIStr(STR_MSG_ERRCODE_PHYMODECONFLICT), number()); break;
    case P2P_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE: {
        // Kept beyond the switch, because the same name is needed to delete the profile once the
        // user agrees.
        profileName = GetWiFiDirectPersistProfileByMac(m_SeleteDeviceEntryForConnect.chMacAddr);
        std::string peerName;
        if (FormWiFiDirectSetting) {
            WIFIDIRECT_WPSE_PROFILE &record = FormWiFiDirectSetting->m_data_WIFIDIRECT_WPSE_Profile;
            // This is the settings window's own record, emptied so that a failed read leaves no
            // earlier peer's data in it. If the read succeeds, the record stays filled for the new
            // attempt at the end of the method.
            record = WIFIDIRECT_WPSE_PROFILE{};
            char name[128] = {};
            qn::CopyToField(name, sizeof name, profileName);
            if (QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfile, &record, name) == QNWL_ERROR_SUCCESS)
                peerName = RecordText(record.PeerName[0], sizeof record.PeerName[0]);
        }
        text = ReplaceEveryS(UIStr(STR_MSG_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE), peerName);
        break;
    }
    default: {
        char generic[64];
        std::snprintf(generic, sizeof generic, "Wi-Fi Direct Error Code : 0x%x", static_cast<unsigned>(code));
        text = generic;
        break;
    }
    }

    // Happens for every code and before the message is shown, so the attempt is not left standing
    // while the user reads. It needs the settings window, which knows the peer's address.
    if (FormWiFiDirectSetting)
        QnCall(QNWLAPI.QNWL_DisConnectWifiDirectPerDevice, FormWiFiDirectSetting->ConnectingPeerMac().data());

    if (code != P2P_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE) {
        ShowMessageBox(text, 0);
        return;
    }
    // Refusing keeps the stored profile. Without the settings window there is nothing to set up a
    // new connection with, so the method ends here as well.
    if (ShowMessageBox(text, 1) != 1 || !FormWiFiDirectSetting)
        return;
    char name[128] = {};
    qn::CopyToField(name, sizeof name, profileName);
    QnCall(QNWLAPI.QNWL_DeleteWifiDirectWpseProfile, name);
    if (FormWiFiDirectProfile)
        FormWiFiDirectProfile->RefreshProfileList();
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    WIFIDIRECT_WPSE_PROFILE &record = wizard.m_data_WIFIDIRECT_WPSE_Profile;
    TFrameWiFiDirectSettingWPS &page = *wizard.FrameWiFiDirectSettingWPS;
    record.WpsMethod = page.m_ulWPSType;
    std::memset(record.PIN, 0, sizeof record.PIN);
    // The page's number is turned back into digits with leading zeros, 42 into "0042", and the
    // record takes its PIN from that text, so what is shown and what is sent agree. The record's
    // field was zeroed first, and the copy is capped at its size.
    page.editPinCode->Text = PinDisplayText(page.m_ulPin);
    const std::string pin = page.editPinCode->Text;
    std::memcpy(record.PIN, pin.data(), std::min(pin.size(), sizeof record.PIN));
    wizard.SetWifiDirectWpseConfig();
    m_strProgressMsg = UIStr(STR_WIFIDIRECT_CONNECT_WAIT);
    StartWiFiDirectProgress(TRUE, kProgressTimeOutMs);
}

// ---------------------------------------------------------------------------
// The adapter went away

void TFormWiFiDirect::AdapterGone()
{
    DebugLog(3, "[QnUI] --> TFormWiFiDirect::AdapterGone\n");
    // Drops everything tied to the adapter's link and group but does not switch Wi-Fi Direct off:
    // m_bEnableWiFiDirect and the stored switch keep their values, and a window that is on is
    // redrawn without devices at the end.
    StartWiFiDirectProgress(FALSE, 0);
    m_vecTopology.clear();
    ForgetTopologyPlaces();
    m_nNumOfMyGroup = 0;
    m_bPollGroupAddress = 0;
    m_WiFiDisplayRequest = {};
    m_strGroupSSID.clear();
    m_strMykey.clear();
    m_ulMyRule = WIFI_DIRECT_IS_DEVICE;
    // This computer keeps its name and methods; its place in a group is gone.
    MyDeviceData.nRule = WIFI_DIRECT_IS_DEVICE;
    MyDeviceData.EntryStatus = 0;
    MyDeviceData.bConnectToMe = 0;
    std::memset(MyDeviceData.IpAddrs, 0, sizeof MyDeviceData.IpAddrs);
    m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
    m_strMyWiFiDirectIPAddress = "0.0.0.0";
    m_bEnableAutonomousGO = 0;
    // Back with the radio or the adapter, through the card's Wi-Fi Direct check.
    m_bAutonomousGroupDropped = 0;
    if (m_bEnableWiFiDirect) {
        UpdateTopology();
        ShowMyInfo();
    }
}

// ---------------------------------------------------------------------------
// Driver events

void TFormWiFiDirect::Dispatch(TMessage &Message)
{
    if (Message.Msg != MSG_WIFIDIRECT_EVENET) {
        TFormBase::Dispatch(Message);
        return;
    }
    // The event is dealt with completely before the driver hears that the window is ready. Some
    // steps open a message box or a window, and the report waits until they return.
    GetWiFiDirectWpseStatus();
    DebugLog(3, "[QnUI] bWiFiDirectSigmaTest = %d\n", QNWLAPI.bWiFiDirectSigmaTest);
    const ULONG ready = 1;
    const ULONG oid = QNWLAPI.nWinOS >= QNWL_WINOS_VISTA ? SET_P2P_EVENT_READY : SET_P2P_EVENT_READY_XP;
    // Sent even if the status could not be read or the event is unknown, because
    // GetWiFiDirectWpseStatus simply returns in those cases. A new early exit in this method would
    // skip the report.
    const int r = QnCall(QNWLAPI.QNWL_OIDSetInfo, oid, &ready, static_cast<ULONG>(sizeof ready));
    DebugLog(3, "[QnUI] SET_P2P_EVENT_READY return %d\n", r);
}

// Gives the Wi-Fi Display window only if it exists, the driver supports it and the program's
// setting allows it; otherwise null, which the callers take as nothing to do.
IWiFiDisplayWindow *TFormWiFiDirect::WiFiDisplayAvailable()
{
    IWiFiDisplayWindow *display = WiFiDisplayWindow();
    if (!display || !QnCall(QNWLAPI.QNWL_IsSupportWiFiDisplay) || !QNWLAPI.bSupportWiFiDisplay)
        return nullptr;
    return display;
}

void TFormWiFiDirect::RefreshWiFiDisplay()
{
    if (IWiFiDisplayWindow *display = WiFiDisplayAvailable())
        display->GetUpdateDiscovery();
}

// switchedOff is TRUE from the switch and FALSE from the disconnect events. It asks for the window
// directly and not through WiFiDisplayAvailable, so an existing window hears of the loss even
// where support is now reported as missing.
void TFormWiFiDirect::TellWiFiDisplayLinkGone(BOOL switchedOff)
{
    // A Wi-Fi Display session over the group ends with it; switching Wi-Fi
    // Direct off ends any, as the Wi-Fi Display warning tells the user.
    if (IWiFiDisplayWindow *display = WiFiDisplayWindow())
        display->WiFiDirectLinkGone(switchedOff);
}

void TFormWiFiDirect::GetWiFiDirectWpseStatus()
{
    WIFIDIRECT_STATUS record{};
    const int r = QnCall(QNWLAPI.QNWL_QueryWifiDirectStatus, &record);
    // A failed read leaves m_WiFiDirectStatus with the previous event, so nothing may act on it
    // and the method stops here.
    if (r != QNWL_ERROR_SUCCESS) {
        DebugLog(3, "[QnUI] >>NO status << (QNWL_QueryWifiDirectStatus return %d)\n", r);
        return;
    }
    m_WiFiDirectStatus = record;
    const UCHAR event = record.WifiDirectStatus;
    const auto logged = [](const char *name) { DebugLog(3, "[QnUI] >>%s<<\n", name); };
    switch (event) {
    case WIFIDIRECTEVENT_DISCOVERY_START:
        logged("WIFIDIRECTEVENT_DISCOVERY_START");
        // A scan of this window's: its time bounds how long the devices
        // found before wait to be found again.
        m_bDiscoveryStarting = TimerDisableScan->Enabled;
        break;
    case WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY:
        logged("WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY");
        if (QNWLAPI.bSupportP2PAutoReconnect) {
            // Asked again on each discovery update only while the answer has been yes; the first
            // no ends the asking.
            if (m_bAutoReconnect)
                m_bAutoReconnect = CheckOKForAutoReconnect();
        } else {
            m_bAutoReconnect = 0;
        }
        UpdateTopologyData();
        RefreshWiFiDisplay();
        break;
    case WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE:
        logged("WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE");
        TriggerWPS();
        break;
    case WIFIDIRECTEVENT_STATUS_WPS_FAIL: logged("WIFIDIRECTEVENT_STATUS_WPS_FAIL"); break;
    case WIFIDIRECTEVENT_STATUS_WPS_DONE: {
        logged("WIFIDIRECTEVENT_STATUS_WPS_DONE");
        ConnectWiFiDirectCredential();
        const WIFIDIRECT_WPS_DONE_CONTENT &content = m_WiFiDirectStatus.WpsDone.WpsDoneContent;
        m_ulMyRule = content.rule;
        MyDeviceData.nRule = content.rule;
        const size_t length = std::min<size_t>(content.KeyLength, sizeof content.Key);
        m_strMykey.assign(content.Key, length);
        // The log gets one star per character and never the key itself: a key of eight characters
        // appears as "******** (8)".
        DebugLog(3, "[QnUI] WPS done: key %s (%u)\n", std::string(length, '*').c_str(), static_cast<unsigned>(length));
        ShowMyInfo();
        break;
    }
    case WIFIDIRECTEVENT_STATUS_GROUP_UPDATE:
        logged("WIFIDIRECTEVENT_STATUS_GROUP_UPDATE");
        UpdateTopologyData();
        RefreshWiFiDisplay();
        break;
    case WIFIDIRECTEVENT_GEN_SEUDO_ADHOC_PROFILE:
        logged("WIFIDIRECTEVENT_GEN_SEUDO_ADHOC_PROFILE");
        GenerateSeudoWiFiDirectProfile();
        break;
    case WIFIDIRECTEVENT_ENABLE_DHCP_SERVER:
        logged("WIFIDIRECTEVENT_ENABLE_DHCP_SERVER");
        StartEnableDHCPThread();
        break;
    case WIFIDIRECTEVENT_DISABLE_DHCP_SERVER:
        logged("WIFIDIRECTEVENT_DISABLE_DHCP_SERVER");
        // Kept for the autonomous group the user started, which comes back
        // with it when the driver ended it.
        extap::StopGroupSharing();
        break;
    case WIFIDIRECTEVENT_DISCONNECT: {
        logged("WIFIDIRECTEVENT_DISCONNECT");
        // Must be read before DisconnectSteps, which clears m_bEnableAutonomousGO on Vista and
        // later. Read afterwards it would be zero there, and the user's group would not be
        // remembered as dropped.
        const BOOL ownedAutonomousGroup = m_bEnableAutonomousGO;
        TellWiFiDisplayLinkGone(FALSE);
        DisconnectSteps();
        if (ownedAutonomousGroup)
            AutonomousGroupDropped();
        break;
    }
    case WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS:
        logged("WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS");
        PopMsgAndInitSetting();
        break;
    case WIFIDIRECTEVENT_PERSISTENT_CONNT_FAIL:
        logged("WIFIDIRECTEVENT_PERSISTENT_CONNT_FAIL");
        DeletePersistProfileOnFail();
        break;
    case WIFIDIRECTEVENT_DISPLAY_PIN:
        logged("WIFIDIRECTEVENT_DISPLAY_PIN");
        OnDisplayPIN();
        break;
    case WIFIDIRECTEVENT_SWITCH_OPMODE_CONCURRENT:
    case WIFIDIRECTEVENT_SWITCH_OPMODE_STA:
        logged(event == WIFIDIRECTEVENT_SWITCH_OPMODE_STA ? "WIFIDIRECTEVENT_SWITCH_OPMODE_STA"
                                                          : "WIFIDIRECTEVENT_SWITCH_OPMODE_CONCURRENT");
        if (IMainWindow *main = MainWindow())
            main->ActionForSigma(event);
        break;
    case WIFIDIRECTEVENT_NO_CROSSCONNECTION:
    case WIFIDIRECTEVENT_SUPPORT_CROSSCONNECTION:
        logged(event == WIFIDIRECTEVENT_NO_CROSSCONNECTION ? "WIFIDIRECTEVENT_NO_CROSSCONNECTION"
                                                           : "WIFIDIRECTEVENT_SUPPORT_CROSSCONNECTION");
        StartEnableDHCPThread();
        break;
    case WIFIDIRECTEVENT_SIGMA_IS_ON:
        logged("WIFIDIRECTEVENT_SIGMA_IS_ON");
        // Holds until Wi-Fi Direct is next switched on. Meanwhile DisconnectSteps acts even
        // without the stored switch, and ErrorSteps shows no warnings.
        QNWLAPI.bWiFiDirectSigmaTest = 1;
        break;
    case WIFIDIRECTEVENT_ERROR_CODE:
        logged("WIFIDIRECTEVENT_ERROR_CODE");
        ErrorSteps();
        break;
    case WIFIDIRECTEVENT_CONNECT_COMPLETE:
        logged("WIFIDIRECTEVENT_CONNECT_COMPLETE");
        ConnectCompleteSteps();
        break;
    case WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS_FOR_AUTOGO:
        logged("WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS_FOR_AUTOGO");
        PopMsgAndInitSetting();
        break;
    case WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2:
        logged("WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2");
        PopMsgAndInitSetting();
        break;
    case WIFIDIRECTEVENT_PROGRESS_CANCEL:
        if (FormProgressMsg)
            FormProgressMsg->BtnProgCancelClick(nullptr);
        break;
    case WIFIDIRECTEVENT_DISCONNECT_MANUAL:
        logged("WIFIDIRECTEVENT_DISCONNECT_MANUAL");
        // The stored profile is updated from the peer named in this event before the link is taken
        // down. Unlike the plain disconnect, this one does not go on to AutonomousGroupDropped.
        UpdatePersistForDisconnect(m_WiFiDirectStatus.ManualDisconnect.PeerMac);
        TellWiFiDisplayLinkGone(FALSE);
        DisconnectSteps();
        break;
    default: DebugLog(3, "[QnUI] >>Unknown status << (%u)\n", event); break;
    }
}

void TFormWiFiDirect::DisconnectSteps()
{
    BOOL flag = 0;
    const int r = QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
    // Goes on if the stored switch was read and is on, or if the sigma test runs. A failed read
    // counts as off, so outside the test it ends here.
    if (!(r == QNWL_ERROR_SUCCESS && flag) && !QNWLAPI.bWiFiDirectSigmaTest) {
        DebugLog(3, "[QnUI] Disconnect event: Wi-Fi Direct flag %d (%d), nothing to do\n", flag, r);
        return;
    }
    StartWiFiDirectProgress(FALSE, 0);
    // Only the Vista and later branch records the lost connection and forgets the autonomous
    // group; the older one sends its two commands and leaves both fields as they are.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        DebugLog(3, "[QnUI] Disconnect event: operation mode %d\n", QnCall(QNWLAPI.QNWL_QueryOPMode));
        QnCall(QNWLAPI.QNWL_WlanDisconnectEx, 1);
        m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
        m_bEnableAutonomousGO = 0;
    } else {
        QnCall(QNWLAPI.QNWL_SetAuthMode, 0);
        QnCall(QNWLAPI.QNWL_Disconnect);
    }
}

void TFormWiFiDirect::ErrorSteps()
{
    BOOL flag = 0;
    const int r = QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
    // The test counts the other way round from DisconnectSteps: here the sigma test silences the
    // event, even with the stored switch on, so no message box holds up a test run.
    if (r != QNWL_ERROR_SUCCESS || !flag || QNWLAPI.bWiFiDirectSigmaTest) {
        DebugLog(3, "[QnUI] Error event: Wi-Fi Direct flag %d (%d), sigma %d: not shown\n", flag, r,
                 QNWLAPI.bWiFiDirectSigmaTest);
        return;
    }
    StartWiFiDirectProgress(FALSE, 0);
    // The connection Wi-Fi Display asked for has failed. Were the request kept, the next link to
    // complete, perhaps to another device, would be taken for it.
    m_WiFiDisplayRequest = {};
    const ULONG code = m_WiFiDirectStatus.Error.ErrorCode;
    // This code only ends the progress, which has been done above, so the user sees no warning.
    if (code == P2P_ERRCODE_STOPPR0GRESS) {
        DebugLog(3, "[QnUI] Error event: P2P_ERRCODE_STOPPR0GRESS\n");
        return;
    }
    ShowWiFiDirectWarning(code);
}

void TFormWiFiDirect::ConnectCompleteSteps()
{
    m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Connected);
    if (FormProgressMsg)
        FormProgressMsg->m_bSuccess = 1;
    // Only a window that displays a PIN is closed, since the PIN has served its purpose once the
    // link is up; a settings window opened for another action stays.
    if (FormWiFiDirectSetting && FormWiFiDirectSetting->Visible &&
        FormWiFiDirectSetting->m_enumActionTpye == ACTION_DISPLAY_PIN)
        FormWiFiDirectSetting->Close();
    // Taken and emptied in one step, before the display is looked for, so a request serves one
    // completed link at most, even if no Wi-Fi Display window is available.
    const WiFiDisplayLinkRequest asked = std::exchange(m_WiFiDisplayRequest, {});
    if (IWiFiDisplayWindow *display = WiFiDisplayAvailable()) {
        // The link Wi-Fi Display's Connect asked for: its session starts, or
        // the user hears why not.
        if (!asked.deviceMac.empty() && !display->IsWDPSigma()) {
            display->StartSessionOverNewLink(asked.deviceName, asked.deviceMac, asked.groupFormedForIt);
            return;
        }
        if (!display->IsWDPSigma())
            display->QueryWDPTable();
        // The connected state is reported during a sigma test too, because that call stands first
        // in the condition. The session then starts only if the call returns nonzero and no test
        // is running.
        if (display->SetStatusConnect(IWiFiDisplayWindow::CONNECT_TYPE_P2P, "") && !display->IsWDPSigma())
            display->StartWDPConnect();
    }
}
