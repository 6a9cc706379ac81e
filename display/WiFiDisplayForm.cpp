/*
 * Builds and runs the window that lists Wi-Fi Display peers, sets this machine's role and offers
 * actions on a chosen peer. The constructor makes the controls, FormCreate adds what needs the
 * window handle, and FormShow refills a list that ResetWDPUIStatus emptied. Peers come from the
 * driver: ShowDriverTable reads them into m_WDPTable, checks the running session against them and
 * has RefreshWDPDeviceList build the rows, with names looked up in the Wi-Fi Direct records that
 * GetUpdateDiscovery copied first. The role lives in m_WDPConfig, which the radio handlers change
 * and SetWDPConfigToDriver writes.
 */
#include "display/WiFiDisplayForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "display/WDPTable.h"
#include "display/WFADispDevDetailInfoForm.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

TFormWiFiDisplay *FormWiFiDisplay = nullptr;

namespace {

constexpr int kListImages = 3;
// The device list's columns: its picture, name, role and address.
constexpr int kMacColumn = 3;

// Pictures take their index from the order in which they are added, and AddDeviceRow later picks
// one by index (kImgPeer), so the loop must go through the files in number order. A picture that
// can't be read is logged and left out, and the form still opens.
void LoadListPictures(TImageList *list)
{
    for (int i = 0; i < kListImages; ++i) {
        TPicture picture;
        try {
            const std::vector<uint8_t> bytes = ReadFileBytes(":/skin/ImageWDPList_" + std::to_string(i));
            picture.LoadFromData(TGraphicKind::Png, bytes.data(), bytes.size());
            list->Add(picture.Graphic);
        } catch (const std::exception &e) {
            DebugLog(1, "[QnUI][WDP] ImageWDPList_%d: %s\n", i, e.what());
        }
    }
}

// The owner frees the radio, while the parent decides where it shows and which radios exclude each
// other. All three roles therefore need the same parent, GroupBox1, for one choice to clear the
// others.
TRadioButton *NewRadio(TComponent *owner, TWinControl *parent, const char *name, int left, const char *caption)
{
    auto *radio = new TRadioButton(owner);
    radio->Name = name;
    radio->Parent = parent;
    radio->SetBounds(left, 20, 110, 20);
    radio->Caption = caption;
    return radio;
}

TMenuItem *NewItem(TComponent *owner, TPopupMenu *menu, const char *name, const String &caption, TNotifyEvent onClick)
{
    auto *item = new TMenuItem(owner);
    item->Name = name;
    item->Caption = caption;
    item->OnClick = std::move(onClick);
    menu->Items->Add(item);
    return item;
}

// The case-blind key a row is sorted by; ASCII letters only are folded.
std::string SortKey(const _WDP_SURVEY_INFO_EX &row, int index)
{
    // An index that is neither name nor type falls through to the address. RefreshWDPDeviceList
    // checks the range of the index before it asks for a key, so a bad one doesn't end up here as
    // an address sort.
    const std::string &text = index == TFormWiFiDisplay::kSortByName   ? row.DeviceName
                              : index == TFormWiFiDisplay::kSortByType ? row.DeviceType
                                                                       : row.DevMacAddr;
    return wdp::UpperText(text);
}

} // namespace

// Creates the controls in code, then applies the settings, and only at the end registers the
// window and binds FormCreate and FormShow. That order matters: the settings part touches labels,
// test buttons and menu items that must exist by then.
TFormWiFiDisplay::TFormWiFiDisplay(TComponent *AOwner)
    : TFormBase(AOwner), m_Sigma(*static_cast<IWDPSigmaWindow *>(this), m_Source, m_Sink)
{
    Name = "FormWiFiDisplay";
    lblWindowText = lblCaptionText;

    ImageWDPList = new TImageList(this);
    ImageWDPList->Name = "ImageWDPList";
    LoadListPictures(ImageWDPList);

    SortByPopupMenu = new TPopupMenu(this);
    SortByPopupMenu->Name = "SortByPopupMenu";
    SortByPopupMenu->OnPopup = Method(this, &TFormWiFiDisplay::OnSortPopupMenu);
    SortByPopupMenu->OnClose = Method(this, &TFormWiFiDisplay::OnSortPopupMenuChange);
    ID_TRAY_DEVICENAME = NewItem(this, SortByPopupMenu, "ID_TRAY_DEVICENAME", UIStr(STR_SORTED_BY_DEVICENAME),
                                 Method(this, &TFormWiFiDisplay::OnSortByDeviceName));
    ID_TRAY_DEVICETYPE = NewItem(this, SortByPopupMenu, "ID_TRAY_DEVICETYPE", UIStr(STR_SORTED_BY_DEVICETYPE),
                                 Method(this, &TFormWiFiDisplay::OnSortByDeviceType));
    ID_TRAY_DEVICEMAC = NewItem(this, SortByPopupMenu, "ID_TRAY_DEVICEMAC", UIStr(STR_SORTED_BY_MACADDR),
                                Method(this, &TFormWiFiDisplay::OnSortByDeviceMac));
    ID_TRAY_DEVINFO = NewItem(this, SortByPopupMenu, "ID_TRAY_DEVINFO", UIStr(STR_DEV_INFO),
                              Method(this, &TFormWiFiDisplay::OnDevInfoClick));
    ID_TRAY_CONNECT = NewItem(this, SortByPopupMenu, "ID_TRAY_CONNECT", UIStr(STR_BtnHintConnect),
                              Method(this, &TFormWiFiDisplay::OnSortDeviceConnect));
    ID_TRAY_TDLS_CONNECT = NewItem(this, SortByPopupMenu, "ID_TRAY_TDLS_CONNECT", "TDLS Connect",
                                   Method(this, &TFormWiFiDisplay::OnTDLSConnectClick));
    ID_TRAY_DISABLE_WIFIDISPLAY =
        NewItem(this, SortByPopupMenu, "ID_TRAY_DISABLE_WIFIDISPLAY", UIStr(STR_DISABLE_WIFIDISPLAY),
                Method(this, &TFormWiFiDisplay::OnSoreMenuDisableWiFiDisplay));
    ID_TRAY_DEVICENAME->Checked = true;
    // Hidden only as a start value: OnSortPopupMenu decides afresh which items show each time the
    // menu opens.
    ID_TRAY_DISABLE_WIFIDISPLAY->Visible = false;

    lvWDPList = NewReportList(this, "lvWDPList", 16, 40, 368, 150, {20, 115, 105, 110});
    lvWDPList->ShowColumnHeaders = false;
    lvWDPList->Color = kSkinBackgroundColor;
    lvWDPList->SmallImages = ImageWDPList;
    lvWDPList->PopupMenu = SortByPopupMenu;
    const TUIStrId captions[] = {STR_WDP_DEVICENAME, STR_WDP_DEVICETYPE, STR_MAC};
    // Column 0 holds the picture and gets no caption, so captions[0] goes to column 1, captions[1]
    // to column 2 and captions[2] to column 3. The second test keeps the loop inside the columns
    // the list really has.
    for (int i = 0; i < 3 && i + 1 < lvWDPList->Columns->Count; ++i)
        lvWDPList->Columns->Items[i + 1]->Caption = UIStr(captions[i]);
    lvWDPList->OnMouseDown = Method(this, &TFormWiFiDisplay::WDPListOnMouseDown);

    BtnWDPRescan = NewImageButton(this, "BtnWDPRescan", 16, 196, 24, 26, gsPushButton);
    BtnWDPRescan->OnClick = Method(this, &TFormWiFiDisplay::BtnWDPRescanClick);
    BtnWDPPlay = NewImageButton(this, "BtnWDPPlay", 300, 196, 25, 25, gsPushButton);
    BtnWDPPlay->OnClick = Method(this, &TFormWiFiDisplay::BtnWDPPlayClick);
    BtnWDPPause = NewImageButton(this, "BtnWDPPause", 328, 196, 25, 25, gsPushButton);
    BtnWDPPause->OnClick = Method(this, &TFormWiFiDisplay::BtnWDPPauseClick);
    BtnWDPTeardown = NewImageButton(this, "BtnWDPTeardown", 356, 196, 25, 25, gsPushButton);
    // BtnWDPTeardownClick is overloaded, so the cast is needed to pick the version that takes the
    // sender.
    BtnWDPTeardown->OnClick =
        Method(this, static_cast<void (TFormWiFiDisplay::*)(TObject *)>(&TFormWiFiDisplay::BtnWDPTeardownClick));
    BtnWDPTeardown->NeverFirstFocus = true;
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDisplay::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Parent = this;
    GroupBox1->SetBounds(16, 230, 368, 52);
    GroupBox1->Caption = "Wi-Fi Display Role";
    rbSource = NewRadio(this, GroupBox1, "rbSource", 12, "Source");
    rbPSink = NewRadio(this, GroupBox1, "rbPSink", 130, "P-Sink");
    rbSSink = NewRadio(this, GroupBox1, "rbSSink", 248, "S-Sink");

    // Two lines high: the test bed's reset says so on two.
    labStatus = NewFixedLabel(this, "labStatus", 16, 286, 368, 28);
    labStatus->Transparent = true;
    labStatus->Visible = false;

    BtnOCP = NewButton(this, "BtnOCP", 16, 314, 130, 25, UIStr(STR_OPEN_UIBC_CONTROLPANEL));
    BtnOCP->OnClick = Method(this, &TFormWiFiDisplay::OnBtnOpenControlPanel);
    BtnZoomIn = NewButton(this, "BtnZoomIn", 152, 314, 26, 25, "+");
    BtnZoomIn->OnClick = Method(this, &TFormWiFiDisplay::OnZoomInClick);
    BtnZoomOut = NewButton(this, "BtnZoomOut", 180, 314, 26, 25, "-");
    BtnZoomOut->OnClick = Method(this, &TFormWiFiDisplay::OnZoomOutClick);
    BtnCancelZoomMode = NewButton(this, "BtnCancelZoomMode", 208, 314, 26, 25, "C");
    BtnCancelZoomMode->OnClick = Method(this, &TFormWiFiDisplay::OnCancelZoomModeClick);
    // The casts give the braced list one common element type. Without them the pointers are of
    // different classes and the loop would not compile.
    for (TControl *c : {static_cast<TControl *>(BtnOCP), static_cast<TControl *>(BtnZoomIn),
                        static_cast<TControl *>(BtnZoomOut), static_cast<TControl *>(BtnCancelZoomMode)})
        c->Visible = false;
    CheckCaptureCursor = new TCheckBox(this);
    CheckCaptureCursor->Name = "CheckCaptureCursor";
    CheckCaptureCursor->Parent = this;
    CheckCaptureCursor->SetBounds(244, 318, 140, 18);
    CheckCaptureCursor->Caption = "Capture Cursor";
    CheckCaptureCursor->Visible = false;

    TestSnBut = NewButton(this, "TestSnBut", 16, 346, 34, 24, "Sn");
    TestSnBut->OnClick = Method(this, &TFormWiFiDisplay::SnTest);
    TestSoBut = NewButton(this, "TestSoBut", 54, 346, 34, 24, "So");
    TestSoBut->OnClick = Method(this, &TFormWiFiDisplay::SoTest);
    TestBut = NewButton(this, "TestBut", 92, 346, 44, 24, "Test");
    TestBut->OnClick = Method(this, &TFormWiFiDisplay::Test);
    editIPPath = NewEdit(this, "editIPPath", 142, 347, 160);
    for (TControl *c : {static_cast<TControl *>(TestSnBut), static_cast<TControl *>(TestSoBut),
                        static_cast<TControl *>(TestBut), static_cast<TControl *>(editIPPath)})
        c->Visible = false;

    TimerConnectRTSPServer =
        NewTimer(this, "TimerConnectRTSPServer", 8000, Method(this, &TFormWiFiDisplay::TimerConnectRTSPServerRun));
    TimerRTSPRetry = NewTimer(this, "TimerRTSPRetry", 8000, Method(this, &TFormWiFiDisplay::TimerRTSPRereyRun));
    TimerStatus = NewTimer(this, "TimerStatus", 3000, Method(this, &TFormWiFiDisplay::TimerStatusRun));
    TimerKeepalive = NewTimer(this, "TimerKeepalive", kKeepaliveMs, Method(this, &TFormWiFiDisplay::OnTimerKeepalive));
    TimerCheckIfWDPSigmaStart =
        NewTimer(this, "TimerCheckIfWDPSigmaStart", 5000, Method(this, &TFormWiFiDisplay::TimerCheckIfWDPSogmaRun));
    // This timer is switched on for every start, whereas TimerStatus is switched on further down
    // only when the debug setting is 1.
    TimerCheckIfWDPSigmaStart->Enabled = true;

    // Radios checked by code run the same handlers as a click; they are bound
    // after the start value so building writes nothing to the driver.
    rbSource->Checked = true;
    rbSource->OnClick = Method(this, &TFormWiFiDisplay::OnRBSourceClick);
    rbPSink->OnClick = Method(this, &TFormWiFiDisplay::OnRBPSinkClick);
    rbSSink->OnClick = Method(this, &TFormWiFiDisplay::OnRBSSinkClick);

    lblWindowText->Caption = UIStr(STR_WDP_WIFI_DISPLAY);

    // atoi turns an empty or non-numeric setting into 0, so TDLS stays off unless the setting
    // holds a non-zero number. The driver is told in both cases, so it doesn't keep a choice from
    // an earlier run. With TDLS off, OnSortPopupMenu returns before it could show the hidden menu
    // item again.
    m_iUseTDLS = std::atoi(ReadINIStr(IniKeys::TDLS).c_str());
    if (m_iUseTDLS) {
        SetEnableTDLSToDriver(1);
    } else {
        SetEnableTDLSToDriver(0);
        ID_TRAY_TDLS_CONNECT->Visible = false;
    }
    ResetAllParameter();
    m_bDisplayStatus = std::atoi(ReadINIStr(IniKeys::DisplayStatus).c_str()) != 0;
    labStatus->Caption = "";
    labStatus->Visible = m_bDisplayStatus;
    // The debug setting overrides the display setting for the status label: with DisplayStatus at
    // 0 and this value at 1, labStatus still ends up visible, because this block runs last.
    if (ReadINIInt(IniKeys::DebugButtonInt) == 1) {
        TimerStatus->Enabled = true;
        for (TControl *c : {static_cast<TControl *>(labStatus), static_cast<TControl *>(TestSoBut),
                            static_cast<TControl *>(TestSnBut), static_cast<TControl *>(TestBut),
                            static_cast<TControl *>(editIPPath)})
            c->Visible = true;
    }

    // Registered only now that every control exists, since code that fetches the window through
    // WiFiDisplayWindow() may use them at once.
    SetWiFiDisplayWindow(this);
    OnCreate = Method(this, &TFormWiFiDisplay::FormCreate);
    OnShow = Method(this, &TFormWiFiDisplay::FormShow);
}

TFormWiFiDisplay::~TFormWiFiDisplay()
{
    // Withdraws the registration only if it is still this form's own, so that destroying an old
    // form doesn't unregister a newer one.
    if (WiFiDisplayWindow() == this)
        SetWiFiDisplayWindow(nullptr);
    ForgetInstance(FormWiFiDisplay, this);
}

// Finishes the set-up that needs a window: m_Source and m_Sink get the handle they post their
// messages to. Without FormResource the buttons get no pictures, but the rest of the set-up still
// runs.
void TFormWiFiDisplay::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgSiteSurveyFormBG, SysBtnClose, r.ImgBtnSiteSurveyFormClose_Normal,
                        r.ImgBtnSiteSurveyFormClose_Down);
        SetImagePictures(BtnWDPRescan, r.ImgBtnSiteSurveyRescan_Normal, r.ImgBtnSiteSurveyRescan_Down,
                         r.ImgBtnSiteSurveyRescan_Disabled);
        SetImagePictures(BtnWDPPlay, r.ImgBtnPlay_Normal, r.ImgBtnPlay_Down, r.ImgBtnPlay_Disabled);
        SetImagePictures(BtnWDPPause, r.ImgBtnPause_Normal, r.ImgBtnPause_Down, r.ImgBtnPause_Disabled);
        SetImagePictures(BtnWDPTeardown, r.ImgBtnStop_Normal, r.ImgBtnStop_Down, r.ImgBtnStop_Disabled);
    }
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnWDPRescan->Hint = UIStr(STR_BtnHintRescan);
    lvWDPList->Items->Clear();
    ShowConfigRole();
    m_Source.SetPostWindow(Handle);
    m_Sink.SetPostWindow(Handle);
    EnableWDPPlayControlButton(0);
    // Sockets need no start-up here.
    DebugLog(4, "[QnUI][WDP] sockets ready\n");
    // The sink gets the address of the member, not its text, so this string has to live as long as
    // the sink uses it.
    m_Sink.SetPeerIP(&m_strWDPConnectedIP);
    if (QNWLAPI.nWinOS >= 51)
        CheckCaptureCursor->Visible = true;
    BtnWDPPlay->Hint = UIStr(STR_HINT_PLAY);
    BtnWDPPause->Hint = UIStr(STR_HINT_PAUSE);
    BtnWDPTeardown->Hint = UIStr(STR_HINT_STOP);
}

void TFormWiFiDisplay::FormShow(TObject *Sender)
{
    // Opened again after the adapter or the radio came back: the list shows
    // the devices the driver lists now, and a Wi-Fi Direct scan brings back
    // those the driver lists only once found. Until the driver answers, each
    // opening tries again.
    if (!m_bListEmptiedByReset || !ShowDriverTable())
        return;
    // Cleared once the driver has answered and before the scan is tried. If Wi-Fi Direct is off at
    // that moment, later openings don't repeat the attempt; the user's rescan button does that
    // job.
    m_bListEmptiedByReset = FALSE;
    IWiFiDirectWindow *direct = WiFiDirectWindow();
    if (direct && direct->WiFiDirectEnabled())
        direct->OnScan();
    else
        DebugLog(3, "[QnUI][WDP] Wi-Fi Direct is off: the list shows the driver's table only\n");
}

// The result is only logged. Callers get no sign of a failure and go on with whatever m_WDPConfig
// holds afterwards.
void TFormWiFiDisplay::ReadWDPConfigFromDriver()
{
    const int result = QnCall(QNWLAPI.QNWL_ReadWDPConfig, &m_WDPConfig);
    DebugLog(3, "[QnUI][WDP] QNWL_ReadWDPConfig = %d: ConfigMode = %d, DevInfo = 0x%X, ControlPort = %d\n", result,
             m_WDPConfig.ConfigMode, m_WDPConfig.DevInfo, m_WDPConfig.ControlPort);
}

// Writes the whole of m_WDPConfig, not just the on/off mode. The device type bits are left as they
// are, so a caller that changes the role must put it into DevInfo first, as the radio handlers do.
// Disabling writes mode 0 but still sends the port, flags and capabilities.
void TFormWiFiDisplay::SetWDPConfigToDriver(BOOL isEnable)
{
    m_WDPConfig.ConfigMode = isEnable ? CONFIG_MODE_WDP_ENABLED : 0;
    m_WDPConfig.ControlPort = WDP_RTSP_PORT;
    // DevInfo is a 16-bit field; the bits are changed in a DWORD and narrowed once at the end.
    DWORD devInfo = m_WDPConfig.DevInfo;
    devInfo = QnSetBits(devInfo, WDP_DEVINFO_CoupledSinkBySource, 0);
    devInfo = QnSetBits(devInfo, WDP_DEVINFO_CoupledSinkBySink, 0);
    devInfo = QnSetBits(devInfo, WDP_DEVINFO_ServiceDiscovery, 0);
    devInfo = QnSetBits(devInfo, WDP_DEVINFO_ContentProtection, 0);
    devInfo = QnSetBits(devInfo, WDP_DEVINFO_TimeSync, 0);
    devInfo = QnSetBits(devInfo, WDP_DEVINFO_SessionAvailable, 1);
    // Any non-zero setting is reduced to 1 before it goes into the bit field.
    devInfo = QnSetBits(devInfo, WDP_DEVINFO_PreferredTDLS, m_iUseTDLS ? 1 : 0);
    m_WDPConfig.DevInfo = static_cast<USHORT>(devInfo);
    // Capabilities are added with OR, so bits that came from the driver's own configuration stay
    // set.
    m_WDPConfig.Capability |= WDP_CAP_UIBC | WDP_CAP_I2C | WDP_CAP_PREFERRED_DISPLAY | WDP_CAP_STANDBY;
    if (!QNWLAPI.QNWL_WriteAndSetWDPConfig) {
        DebugLog(1, "[QnUI][WDP] QNWL_WriteAndSetWDPConfig=NULL\n");
        return;
    }
    const int result = QNWLAPI.QNWL_WriteAndSetWDPConfig(&m_WDPConfig, 1);
    DebugLog(3, "[QnUI][WDP] QNWL_WriteAndSetWDPConfig = %d: ConfigMode = %d, DevInfo = 0x%X\n", result,
             m_WDPConfig.ConfigMode, m_WDPConfig.DevInfo);
}

BOOL TFormWiFiDisplay::QueryWDPTable()
{
    // Cleared before the call so that, if it fails, no peers from the previous read are left to be
    // taken for current ones. A cleared table has ClientNumber 0, which counts as no peers.
    std::memset(&m_WDPTable, 0, sizeof m_WDPTable);
    return QnCall(QNWLAPI.QNWL_GetWDPTable, &m_WDPTable) == QNWL_ERROR_SUCCESS;
}

// Keeps the names that came with the latest Wi-Fi Direct event, then redraws the list. The copy
// must come first, because the redraw looks up each peer's name in it through GetP2PDevName.
void TFormWiFiDisplay::GetUpdateDiscovery()
{
    IWiFiDirectWindow *direct = WiFiDirectWindow();
    if (direct) {
        const WIFIDIRECT_STATUS &status = direct->WiFiDirectStatus();
        const BYTE *record = reinterpret_cast<const BYTE *>(&status);
        // The status record has two layouts, told apart by WifiDirectStatus, so each goes into its
        // own copy. Both start 4 bytes into the record. For another status neither copy changes,
        // and the names from earlier events remain usable.
        if (status.WifiDirectStatus == WIFIDIRECTEVENT_STATUS_GROUP_UPDATE) {
            std::memcpy(m_P2PGroupCopy, record + 4, sizeof m_P2PGroupCopy);
        } else if (status.WifiDirectStatus == WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY) {
            std::memcpy(m_P2PDiscoveryCopy, record + 4, sizeof m_P2PDiscoveryCopy);
        }
    }
    ShowDriverTable();
}

// FALSE means just one thing, that the driver gave no table, and FormShow takes it as a reason to
// try again at the next opening. An empty table or one that fails the check still counts as an
// answer and gives TRUE.
BOOL TFormWiFiDisplay::ShowDriverTable()
{
    if (!QueryWDPTable()) {
        DebugLog(1, "[QnUI][WDP] the peer table: QNWL_GetWDPTable failed\n");
        return FALSE;
    }
    // A peer out of range leaves the table, one that left the group leaves
    // the group's record: the session over that link ends at once, as it
    // would by the keep-alive's time-out on a radio.
    if (!SessionPeerStillThere())
        EndSessionUnannounced(FALSE, TRUE);
    ReadWDPConfigFromDriver();
    // The driver's role wins over the one shown. With display off (another mode) the radios keep
    // their state.
    if (m_WDPConfig.ConfigMode == CONFIG_MODE_WDP_ENABLED)
        SetUIDeviceType(static_cast<int>(QnGetBits(m_WDPConfig.DevInfo, WDP_DEVINFO_DeviceType)));
    if (m_WDPTable.ClientNumber != 0) {
        if (wdp::CheckTable(m_WDPTable) == wdp::TableState::Bad) {
            DebugLog(1, "[QnUI][WDP] MAX_WDP_TABLE_SIZE=%lu: ClientNumber=%d Start=%d\n",
                     static_cast<unsigned long>(MAX_WDP_TABLE_SIZE), m_WDPTable.ClientNumber, m_WDPTable.Start);
            // Nothing is drawn from a table whose counts don't hold together; the rows already
            // shown stay.
            return TRUE;
        }
        RefreshWDPDeviceList();
        return TRUE;
    }
    DebugLog(2, "[QnUI][WDP] the peer table is empty\n");
    lvWDPList->Items->Clear();
    // With no peers left, a recorded Wi-Fi Direct peer can't be connected any more, so the session
    // values, the controls and, for a source, the RTSP server are reset. A TDLS connection is not
    // touched by this branch.
    if (!m_strWDPConnectedMac.empty() && m_iNowConnectType == CONNECT_TYPE_P2P) {
        ResetAllParameter();
        SetUIBCPanelVisable(0);
        EnableWDPPlayControlButton(0);
        if (rbSource->Checked)
            m_Source.StopRTSPServer();
    }
    return TRUE;
}

// The list goes first because its items hold bare pointers into m_DeviceRows. Freed the other way
// round, the items would for a moment point at deleted records.
void TFormWiFiDisplay::ClearDeviceRows()
{
    lvWDPList->Items->Clear();
    m_DeviceRows.clear();
}

// A negative index appends the row; any other inserts it before the row now at that index. The
// item only borrows the record through Data, and m_DeviceRows owns it.
void TFormWiFiDisplay::AddDeviceRow(int index, const _WDP_SURVEY_INFO_EX &row)
{
    TListItem *item = index < 0 ? lvWDPList->Items->Add() : lvWDPList->Items->Insert(index);
    item->Caption = "";
    item->ImageIndex = kImgPeer;
    item->SubItems->Add(row.DeviceName);
    item->SubItems->Add(row.DeviceType);
    item->SubItems->Add(row.DevMacAddr);
    // Each record has its own heap block, so its address stays the same when m_DeviceRows grows.
    // Records stored directly in the container could move and leave the Data pointers of earlier
    // items dangling.
    m_DeviceRows.push_back(std::make_unique<_WDP_SURVEY_INFO_EX>(row));
    item->Data = m_DeviceRows.back().get();
}

// Rebuilds the rows from m_WDPTable as last read, without asking the driver, then brings the
// session controls in line with the connection. The rows are placed by insertion: each peer is put
// at its sorted position among those already there.
void TFormWiFiDisplay::RefreshWDPDeviceList()
{
    bool sortError = false;
    {
        // The device the user chose stays chosen in the new rows, by its
        // address, whatever refreshed them (a discovery, a sort, the
        // driver's table read again): its menu offers to connect it.
        const TKeepChosenRow keep(lvWDPList, kMacColumn);
        ClearDeviceRows();
        wdp::FindEntry(m_WDPTable, [&](const WDP_TABLE_ENTRY &e) {
            _WDP_SURVEY_INFO_EX row;
            char name[32] = {};
            GetP2PDevName(e.MacAddr, name, sizeof name);
            // A 32-character name fills the buffer with no terminator, so its length is found with
            // a bound and not with a plain string assignment.
            row.DeviceName.assign(name, strnlen(name, sizeof name));
            row.DeviceType = wdp::RoleText(static_cast<int>(QnGetBits(e.DevInfo, WDP_DEVINFO_DeviceType)));
            row.DevMacAddr = wdp::MacText(e.MacAddr);
            if (lvWDPList->Items->Count == 0) {
                AddDeviceRow(-1, row);
                return false;
            }
            // Returning true stops the walk through the table. The flag then keeps the code below
            // from changing the session on the strength of a half-built list.
            if (m_nSortingIndex < kSortByName || m_nSortingIndex > kSortByMac) {
                DebugLog(1, "[QnUI][WDP] m_nSortingIndex= %d Error\n", m_nSortingIndex);
                sortError = true;
                return true;
            }
            const std::string key = SortKey(row, m_nSortingIndex);
            int at = -1;
            // Finds the first row whose key is not smaller than the new one. With ANNA and TOM
            // listed, MIA passes ANNA, stops at TOM and is inserted at index 1; ZOE finds no such
            // row, keeps -1 and is appended. Equal keys also stop the search, so of two peers of
            // the same type the later one in the table is shown first.
            for (int i = 0; i < lvWDPList->Items->Count; ++i) {
                const auto *other = static_cast<const _WDP_SURVEY_INFO_EX *>(lvWDPList->Items->Item[i]->GetData());
                if (other && SortKey(*other, m_nSortingIndex) >= key) {
                    at = i;
                    break;
                }
            }
            AddDeviceRow(at, row);
            return false;
        });
    }
    // In Sigma mode the rows are refreshed, but the connection state is left alone.
    if (sortError || m_bIsWDPSigma)
        return;
    IWiFiDirectWindow *direct = WiFiDirectWindow();
    const bool p2pConnected = direct && direct->WiFiDirectQnstatus() == static_cast<int>(QnStatus_Connected);
    // Our own record of the connection, m_iNowConnectType, is compared with the Wi-Fi Direct
    // state. Both must say P2P for it to count as connected. If only our record says so, the link
    // was lost, and the session is stopped here unless SetStatusDisconnect returns true. TDLS goes
    // by our record alone.
    if (p2pConnected && m_iNowConnectType == CONNECT_TYPE_P2P) {
        SetStatusConnect(CONNECT_TYPE_P2P, "");
    } else if (m_iNowConnectType == CONNECT_TYPE_TDLS) {
        SetStatusConnect(CONNECT_TYPE_TDLS, m_strWDPConnectedMac);
    } else if (m_iNowConnectType == CONNECT_TYPE_P2P) {
        if (!SetStatusDisconnect(CONNECT_TYPE_P2P))
            StopSessionAfterLoss();
    } else {
        DebugLog(3, "[QnUI][WDP] Status not connect\n");
        StopSessionAfterLoss();
    }
}

void TFormWiFiDisplay::StopSessionAfterLoss()
{
    SetUIBCPanelVisable(0);
    EnableWDPPlayControlButton(0);
    // Only a source has an RTSP server to stop, and this method also runs at refreshes with
    // nothing connected, hence the check that it was started.
    if (rbSource->Checked && m_Source.IsServerStarted())
        m_Source.StopRTSPServer();
}

// Checking a radio by code can run its OnClick, which writes the role to the driver with display
// enabled. Callers therefore come here only when the mode is already enabled.
void TFormWiFiDisplay::SetUIDeviceType(int deviceType)
{
    switch (deviceType) {
    case ROLE_SOURCE: rbSource->Checked = true; break;
    case ROLE_PRIMARY_SINK: rbPSink->Checked = true; break;
    case ROLE_SECONDARY_SINK: rbSSink->Checked = true; break;
    // A dual role has no radio of its own, so the present choice stays and nothing is logged.
    case ROLE_DUAL: break;
    default: DebugLog(1, "[QnUI][WDP] SetUIDeviceType: unknown type %d\n", deviceType); break;
    }
}

void TFormWiFiDisplay::ShowConfigRole()
{
    if (m_WDPConfig.ConfigMode != CONFIG_MODE_WDP_ENABLED)
        return;
    SetUIDeviceType(static_cast<int>(QnGetBits(m_WDPConfig.DevInfo, WDP_DEVINFO_DeviceType)));
}

// Looks for the peer in the group copy, then in the discovery copy, then among the names
// remembered from earlier lookups. TRUE means the address is known, not that a name was written:
// an entry whose name is too long leaves the buffer untouched. The name gets no terminator, so the
// caller must zero the buffer beforehand and read it with a bound, as RefreshWDPDeviceList does.
BOOL TFormWiFiDisplay::GetP2PDevName(const UCHAR *deviceMac, char *buffer, size_t bufferSize)
{
    // Both copies are the driver's lists: counts and name lengths are bounded
    // by the copies' sizes before use.
    const auto search = [&](const UCHAR *copy, size_t copySize, size_t entrySize, size_t macAt, size_t nameAt,
                            size_t lengthAt) -> BOOL {
        // The first 4 bytes are a header with the count in byte 0, and the entries follow. For
        // example, a 100-byte copy with 40-byte entries has room for (100 - 4) / 40 = 2, so a
        // count of 5 is cut to 2 and the last byte read lies before offset 84.
        const size_t room = (copySize - 4) / entrySize;
        const size_t count = std::min<size_t>(copy[0], room);
        for (size_t i = 0; i < count; ++i) {
            const UCHAR *e = copy + 4 + i * entrySize;
            if (std::memcmp(e + macAt, deviceMac, 6) != 0)
                continue;
            ULONG length = 0;
            // Copied byte by byte because the entry sits in a plain byte array and the field may
            // not be aligned for a direct read.
            std::memcpy(&length, e + lengthAt, sizeof length);
            // The name must fit both the caller's buffer and its own field, whose size is taken as
            // the distance from the name to the length that follows it.
            if (length <= bufferSize && length <= lengthAt - nameAt)
                std::memcpy(buffer, e + nameAt, length);
            return TRUE;
        }
        return FALSE;
    };
    // The key is the six raw bytes of the address. The explicit length matters, since an address
    // may contain zero bytes that would otherwise cut the key short.
    const std::string key(reinterpret_cast<const char *>(deviceMac), 6);
    if (search(m_P2PGroupCopy, sizeof m_P2PGroupCopy, sizeof(WIFIDIRECT_GROUP_ENTRY),
               offsetof(WIFIDIRECT_GROUP_ENTRY, chMacAddr), offsetof(WIFIDIRECT_GROUP_ENTRY, chDeviceName),
               offsetof(WIFIDIRECT_GROUP_ENTRY, ulDeviceNameLength)) ||
        search(m_P2PDiscoveryCopy, sizeof m_P2PDiscoveryCopy, sizeof(WIFIDIRECT_DISCOVERY_ENTRY),
               offsetof(WIFIDIRECT_DISCOVERY_ENTRY, chMacAddr), offsetof(WIFIDIRECT_DISCOVERY_ENTRY, chDeviceName),
               offsetof(WIFIDIRECT_DISCOVERY_ENTRY, ulDeviceNameLength))) {
        const std::string name(buffer, strnlen(buffer, bufferSize));
        // An empty name doesn't overwrite one learned earlier.
        if (!name.empty())
            m_KnownDeviceNames[key] = name;
        return TRUE;
    }
    // The driver's table can list a peer that neither copy holds at the moment; its name from an
    // earlier lookup is used then.
    const auto known = m_KnownDeviceNames.find(key);
    if (known == m_KnownDeviceNames.end())
        return FALSE;
    if (known->second.size() <= bufferSize)
        std::memcpy(buffer, known->second.data(), known->second.size());
    return TRUE;
}

namespace {

// Logs and nothing more: the lookups that call it go on to search whatever the state of the table.
void LogTableState(const WDP_TABLE &table)
{
    switch (wdp::CheckTable(table)) {
    case wdp::TableState::Bad:
        DebugLog(1, "[QnUI][WDP] bad peer table: ClientNumber=%d Start=%d\n", table.ClientNumber, table.Start);
        break;
    case wdp::TableState::Empty: DebugLog(2, "[QnUI][WDP] the peer table is empty\n"); break;
    case wdp::TableState::Valid: break;
    }
}

} // namespace

// Searches m_WDPTable as last read, so the result is only as fresh as the latest QueryWDPTable.
// Pass null for entry to ask merely whether the peer exists. Without a match, entry is not
// written.
BOOL TFormWiFiDisplay::FindDeviceByDevMac(const std::string &mac, WDP_TABLE_ENTRY *entry)
{
    LogTableState(m_WDPTable);
    return wdp::FindEntry(m_WDPTable, [&](const WDP_TABLE_ENTRY &e) {
        if (!wdp::MacMatches(e.MacAddr, mac))
            return false;
        if (entry)
            *entry = e;
        return true;
    });
}

// Returns the peer's preferred-TDLS bit, or -1 if the address isn't in the table, so a test for
// non-zero would take a missing peer for a set bit. The text is compared exactly and must have the
// form that wdp::MacText gives, as the addresses in the rows do.
int TFormWiFiDisplay::FindPCBitByMac(const std::string &mac)
{
    LogTableState(m_WDPTable);
    int bit = -1;
    wdp::FindEntry(m_WDPTable, [&](const WDP_TABLE_ENTRY &e) {
        if (wdp::MacText(e.MacAddr) != mac)
            return false;
        bit = static_cast<int>(QnGetBits(e.DevInfo, WDP_DEVINFO_PreferredTDLS));
        return true;
    });
    return bit;
}

// An empty string means that the peer isn't in the table.
std::string TFormWiFiDisplay::FindBSSIDByDeviceMacInWDPTable(const std::string &mac)
{
    WDP_TABLE_ENTRY e{};
    return FindDeviceByDevMac(mac, &e) ? wdp::MacText(e.AssociatedBSSID) : std::string();
}

std::string TFormWiFiDisplay::FindTDLSMacByDeviceMacInWDPTable(const std::string &mac)
{
    WDP_TABLE_ENTRY e{};
    return FindDeviceByDevMac(mac, &e) ? wdp::MacText(e.TDLSMac) : std::string();
}

void TFormWiFiDisplay::ResetWDPUIStatus()
{
    // The main window resets the window when the radio or the adapter goes,
    // shown or not: a session on them goes too.
    if (SessionRuns()) {
        DebugLog(2, "[QnUI][WDP] reset: the running session ends\n");
        EndSessionUnannounced(FALSE, FALSE);
    }
    EnableSettingWDPRoleType(1);
    EnableWDPPlayControlButton(0);
    m_iNowConnectType = NOT_CONNECT;
    // Only the items go here. Their records stay in m_DeviceRows, with no item pointing at them,
    // until the next ClearDeviceRows.
    lvWDPList->Items->Clear();
    // Nothing refills the list by itself when the adapter or the radio is
    // back: the driver's events come only with a Wi-Fi Direct scan.
    m_bListEmptiedByReset = TRUE;
}

void TFormWiFiDisplay::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

// Works through the conditions for a scan in order: Wi-Fi Direct switched on, the window reporting
// it enabled, and display mode enabled in the driver. If one of the first two fails, the method
// returns with the list empty. The scan itself only starts here; the rows return when the table is
// next read.
void TFormWiFiDisplay::BtnWDPRescanClick(TObject *Sender)
{
    lvWDPList->Items->Clear();
    WIFIDIRECT_CONTROL control{};
    const int result = QnCall(QNWLAPI.QNWL_ReadWifiDirectControl, &control);
    if (result != QNWL_ERROR_SUCCESS) {
        DebugLog(1, "[QnUI][WDP] QNWL_ReadWifiDirectControl = %d\n", result);
        return;
    }
    IWiFiDirectWindow *direct = WiFiDirectWindow();
    // Bit 0 of the first byte is taken as the Wi-Fi Direct switch. If it is clear the user is
    // asked first, and any answer other than 1 ends the rescan.
    if ((reinterpret_cast<const BYTE *>(&control)[0] & 1) == 0) {
        if (ShowMessageBox(UIStr(STR_WDP_ENABLEP2PFIRST), 0) != 1)
            return;
        if (direct)
            direct->TurnOnWiFiDirect();
    }
    // Asked again because switching on may not have taken effect yet; the user can then press
    // rescan once more. This is also the check that protects the OnScan call below from a null
    // window.
    if (!direct || !direct->WiFiDirectEnabled()) {
        DebugLog(3, "[QnUI][WDP] Wi-Fi Direct is not on yet\n");
        return;
    }
    ReadWDPConfigFromDriver();
    // Mode 0 is what the menu's disable item writes, so a rescan turns Wi-Fi Display back on after
    // it.
    if (m_WDPConfig.ConfigMode == 0)
        SetWDPConfigToDriver(1);
    ShowConfigRole();
    direct->OnScan();
    if (m_iUseTDLS)
        TDLSTeardownAll();
}

// Puts the role into DevInfo before the write, since SetWDPConfigToDriver sends those bits
// unchanged. The two sink handlers work the same way. All three write with display enabled, so
// choosing a role also ends a disabled state.
void TFormWiFiDisplay::OnRBSourceClick(TObject *Sender)
{
    m_WDPConfig.DevInfo = static_cast<USHORT>(QnSetBits(m_WDPConfig.DevInfo, WDP_DEVINFO_DeviceType, ROLE_SOURCE));
    SetWDPConfigToDriver(1);
}

void TFormWiFiDisplay::OnRBPSinkClick(TObject *Sender)
{
    m_WDPConfig.DevInfo =
        static_cast<USHORT>(QnSetBits(m_WDPConfig.DevInfo, WDP_DEVINFO_DeviceType, ROLE_PRIMARY_SINK));
    SetWDPConfigToDriver(1);
}

void TFormWiFiDisplay::OnRBSSinkClick(TObject *Sender)
{
    m_WDPConfig.DevInfo =
        static_cast<USHORT>(QnSetBits(m_WDPConfig.DevInfo, WDP_DEVINFO_DeviceType, ROLE_SECONDARY_SINK));
    SetWDPConfigToDriver(1);
}

// Leaves exactly one of the three sort items checked. The index must be stored before the refresh,
// which reads it to place the rows.
void TFormWiFiDisplay::SortBy(int index, TMenuItem *checked)
{
    for (TMenuItem *item : {ID_TRAY_DEVICENAME, ID_TRAY_DEVICETYPE, ID_TRAY_DEVICEMAC})
        item->Checked = item == checked;
    m_nSortingIndex = index;
    RefreshWDPDeviceList();
}

void TFormWiFiDisplay::OnSortByDeviceName(TObject *Sender)
{
    SortBy(kSortByName, ID_TRAY_DEVICENAME);
}

void TFormWiFiDisplay::OnSortByDeviceType(TObject *Sender)
{
    SortBy(kSortByType, ID_TRAY_DEVICETYPE);
}

void TFormWiFiDisplay::OnSortByDeviceMac(TObject *Sender)
{
    SortBy(kSortByMac, ID_TRAY_DEVICEMAC);
}

// Decides at each opening what the menu offers. The items that depend on a state are hidden first,
// so each early return leaves them hidden. For a chosen peer it also stores m_SelectedEntry and
// m_SelectedDevice for the click handlers that run afterwards.
void TFormWiFiDisplay::OnSortPopupMenu(TObject *Sender)
{
    ID_TRAY_TDLS_CONNECT->Visible = false;
    ID_TRAY_CONNECT->Visible = false;
    ID_TRAY_DISABLE_WIFIDISPLAY->Visible = false;
    ID_TRAY_DEVINFO->Visible = true;
    ReadWDPConfigFromDriver();
    // Disabling is offered only while nothing is connected, so it can't be chosen in the middle of
    // a session.
    if (m_WDPConfig.ConfigMode == CONFIG_MODE_WDP_ENABLED && m_iNowConnectType == NOT_CONNECT)
        ID_TRAY_DISABLE_WIFIDISPLAY->Visible = true;
    if (m_iNowConnectType == CONNECT_TYPE_P2P || m_iNowConnectType == CONNECT_TYPE_TDLS) {
        DebugLog(3, "[QnUI][WDP] Connecting\n");
        return;
    }
    TListItem *selected = lvWDPList->Selected;
    const auto *row = selected ? static_cast<const _WDP_SURVEY_INFO_EX *>(selected->GetData()) : nullptr;
    if (!row) {
        DebugLog(3, "[QnUI][WDP] OnSortPopupMenu: no device chosen\n");
        return;
    }
    ID_TRAY_CONNECT->Visible = true;
    FindDeviceByDevMac(row->DevMacAddr, &m_SelectedEntry);
    m_SelectedDevice = *row;
    // A TDLS link joins two stations of the same access point. The item therefore needs three
    // things: TDLS on in our settings, the peer's preferred-TDLS bit equal to 1, and the same
    // BSSID on both sides. The -1 for an unknown peer fails the second test.
    if (!m_iUseTDLS || FindPCBitByMac(row->DevMacAddr) != 1)
        return;
    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{1, 1, 1, 1, 1}});
    // Our own BSSID is read from byte 44 of the status record, so this line depends on the layout
    // of WLAN_STATUS. Both addresses go through wdp::MacText, which makes a plain string
    // comparison enough.
    const std::string ownBssid = wdp::MacText(reinterpret_cast<const UCHAR *>(&status) + 44);
    if (FindBSSIDByDeviceMacInWDPTable(row->DevMacAddr) == ownBssid)
        ID_TRAY_TDLS_CONNECT->Visible = true;
}

void TFormWiFiDisplay::OnSortPopupMenuChange(TObject *Sender)
{
    DebugLog(4, "[QnUI][WDP] OnSortPopupMenuChange\n");
}

void TFormWiFiDisplay::OnSoreMenuDisableWiFiDisplay(TObject *Sender)
{
    SetWDPConfigToDriver(0);
}

// Shows the entry that OnSortPopupMenu stored when the menu opened, not the row selected at the
// time of the click. The detail form may not exist, in which case the click does nothing.
void TFormWiFiDisplay::OnDevInfoClick(TObject *Sender)
{
    if (!FormWFADispDevDetailInfo)
        return;
    FormWFADispDevDetailInfo->Show();
    FormWFADispDevDetailInfo->UpdateDetailInfoForm(m_SelectedEntry);
}

void TFormWiFiDisplay::WDPListOnMouseDown(TObject *, TMouseButton, TShiftState, int, int)
{}
