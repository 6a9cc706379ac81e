// The main window's tray icon, its balloons, the tray menu and the exit.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "platform/vcl/Gdi.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Time.h"
#include "shell/WinMain.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// One row of icon and tooltips for a tray state. The picture is a pointer to a member, not an
// object, so the table can be constant although FormResource is created at run time;
// GetTrayIconHandle joins the two.
struct TrayState {
    TImage *TFormResource::*picture;
    TUIStrId station;
    TUIStrId wifiDirect;
};

// Indexed by state; the Lost row also stands for unknown states (with no tooltip).
constexpr TrayState kTrayStates[] = {
    {&TFormResource::ImgTrayIconNoExist, STR_QUENOR_NOTEXIST, STR_QUENOR_P2P_NOTEXIST},
    {&TFormResource::ImgTrayIconLost, STR_QUENOR_LOST, STR_QUENOR_P2P_LOST},
    {&TFormResource::ImgTrayIconWeak, STR_QUENOR_WEAK, STR_QUENOR_P2P_GOOD},
    {&TFormResource::ImgTrayIconNormal, STR_QUENOR_NORMAL, STR_QUENOR_P2P_NORMAL},
    {&TFormResource::ImgTrayIconGood, STR_QUENOR_GOOD, STR_QUENOR_P2P_GOOD},
    {&TFormResource::ImgTrayIconWepError, STR_QUENOR_WEP_ERROR, STR_QUENOR_WEP_ERROR},
};

bool KnownState(int state)
{
    return state >= 0 && state < static_cast<int>(std::size(kTrayStates));
}

// The fixed items stay whatever their captions: a language file may leave a
// conditional item's caption empty or equal to a fixed one.
void DeleteMenuItem(TPopupMenu *menu, const std::string &caption, std::initializer_list<const TMenuItem *> fixed)
{
    TMenuItem *items = menu->Items;
    for (int i = 0; i < items->Count; ++i) {
        const TMenuItem *item = items->Items[i];
        if (item->Caption != caption)
            continue;
        if (std::find(fixed.begin(), fixed.end(), item) != fixed.end())
            continue;
        // Ends here because deleting shifts the later indexes; one call removes at most one item.
        items->Delete(i);
        return;
    }
}

// Must cover every caption AddTrayMenuItems can add: an item missing here would stay in the menu
// and be added once more on each opening.
constexpr TUIStrId kConditionalItems[] = {
    STR_TRAY_ABOUT,           STR_TRAY_HELP,
    STR_TRAY_SWITCH_AP_MODE,  STR_TRAY_SWITCH_APCLIENT_MODE,
    STR_TRAY_SWITCH_STA_MODE, STR_TRAY_SWITCH_ZEROCONFIG,
    STR_TRAY_SWITCH_QNCONFIG,
};

// Accepts only a bare file name, so the lookup stays in the program's own directory: tool becomes
// tool.exe beside the program, while dir/tool or ..tool is refused.
bool SoftAPToolExists()
{
    const std::string name(qn::FieldText(QNWLAPI.szSoftAP_UIName));
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    // A pipe in its place is never waited on.
    return QnCanReadFile(QnNativePath(QnExeDir() + name + ".exe"));
}

bool SupportsApMode()
{
    LONG model = 0;
    return QnCall(QNWLAPI.QNWL_GetCurrentDeviceModel, &model) != 0 && model >= 2 && model <= 8;
}

} // namespace

// An unknown state gets the lost icon. Null while the resource form or its picture is missing; the
// callers then hand the shell a null icon handle.
HICON TFormMain::GetTrayIconHandle(int state)
{
    if (!FormResource)
        return nullptr;
    const TrayState &s = kTrayStates[KnownState(state) ? state : TRAY_LOST];
    TImage *picture = FormResource->*s.picture;
    return picture ? picture->Picture->Icon()->GetHandle() : nullptr;
}

// Reads m_nNowIconType, so the type must be stored before this is called, as ModifyTrayIcon does.
// An unknown state gives an empty text, and so does a lost Wi-Fi Direct unless the settings hold 1
// for it.
std::string TFormMain::GetTrayTipText(int state)
{
    if (!KnownState(state))
        return {};
    std::string text;
    if (m_nNowIconType == TRAY_TYPE_WIFIDIRECT) {
        if (state == TRAY_LOST && ReadINIStr(IniKeys::TraySupportWiFiDirect) != "1")
            return {};
        text = UIStr(kTrayStates[state].wifiDirect);
    } else {
        text = UIStr(kTrayStates[state].station);
    }
    if (state >= TRAY_WEAK && state <= TRAY_GOOD && FormHotSpot && FormHotSpot->FrameHotSpotMain &&
        FormHotSpot->FrameHotSpotMain->m_bHS20Enabled) {
        TFrameHotSpotMain *page = FormHotSpot->FrameHotSpotMain;
        if (page->IsConnectedHS20(text)) {
            DebugLog(4, "[QnUI]IsConnectedHS20 : TRUE \n");
            // ClearConnectedInfo does its work inside this log call's argument: taking out the log
            // line would take out the clearing too.
            DebugLog(4, page->ClearConnectedInfo() ? "[QnUI]ClearConnectedInfo : TRUE "
                                                   : "[QnUI]ClearConnectedInfo : FALSE ");
        } else {
            DebugLog(4, "[QnUI]IsConnectedHS20 : FALSE \n");
        }
    }
    return text;
}

// Adds the icon in its start state, lost or no adapter, whatever was shown before, and records
// that state so that ModifyTrayIcon compares against it. The tooltip comes straight from the
// table, so the setting tested in GetTrayTipText plays no part.
BOOL TFormMain::SetTrayIcon()
{
    DebugLog(3, "[QnUI] TFormMain::SetTrayIcon\n");
    const int state = m_bDeviceExist ? TRAY_LOST : TRAY_NOEXIST;
    const int type = QNWLAPI.bWiFiDirectStandAlone ? TRAY_TYPE_WIFIDIRECT : TRAY_TYPE_STATION;
    const std::string tip =
        UIStr(type == TRAY_TYPE_WIFIDIRECT ? kTrayStates[state].wifiDirect : kTrayStates[state].station);
    m_nNowIcon = state;
    m_nNowIconType = type;

    m_NotifyIconData.cbSize = NOTIFYICONDATAA_V3_SIZE;
    m_NotifyIconData.hWnd = Handle;
    m_NotifyIconData.hIcon = GetTrayIconHandle(state);
    m_NotifyIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_NotifyIconData.uCallbackMessage = MSG_TRAY_ICON;
    // The shell knows the icon by window and ID together; later changes and the removal must carry
    // the same pair.
    m_NotifyIconData.uID = TRAY_ICON_ID;
    qn::CopyToField(m_NotifyIconData.szTip, tip);
    if (Shell_NotifyIconA(NIM_ADD, &m_NotifyIconData))
        return TRUE;
    // The device check at creation may have shown the icon already (a failed
    // change adds it): the shell's icon takes the state stored here, or the
    // next unchanged request would leave it showing another one.
    const BOOL modified = Shell_NotifyIconA(NIM_MODIFY, &m_NotifyIconData);
    DebugLog(3, "[QnUI] SetTrayIcon: the icon exists, Shell_NotifyIcon(NIM_MODIFY) = %d\n", modified);
    return modified;
}

int TFormMain::ModifyTrayIcon(int nType, int nIcon)
{
    if (!IsMainThread()) {
        // The Wi-Fi Direct start-up thread shows its state too; the icon is the main thread's.
        OnMainThread([this, nType, nIcon] { ModifyTrayIcon(nType, nIcon); });
        // Returned without waiting for the outcome, which this thread never learns.
        return 1;
    }
    DebugLog(3, "[QnUI] ModifyTrayIcon\n");
    DebugLog(3, "[QnUI] nType = %d, nIcon = %d, m_nNowIconType = %d, m_nNowIcon = %d\n", nType, nIcon, m_nNowIconType,
             m_nNowIcon);
    // Station and Wi-Fi Direct share one icon. A Wi-Fi Direct state cannot replace a station icon
    // above lost, nor can a lost station replace a Wi-Fi Direct icon above lost. With the station
    // at good, a Wi-Fi Direct request returns 0 and changes nothing. The comparisons need lost to
    // be numbered below the states with a signal.
    if (nType != m_nNowIconType) {
        if (nType == TRAY_TYPE_WIFIDIRECT && m_nNowIcon > TRAY_LOST)
            return 0;
        if (nType == TRAY_TYPE_STATION && nIcon == TRAY_LOST && m_nNowIcon > TRAY_LOST)
            return 0;
    }
    // Repeated requests end here, so UpdateSignalIcon can ask on each tick without a shell call.
    if (nType == m_nNowIconType && nIcon == m_nNowIcon)
        return 1;

    DebugLog(3, "[QnUI] ModifyTrayIcon: type %d -> %d, state %d -> %d\n", m_nNowIconType, nType, m_nNowIcon, nIcon);
    // Stored before the tooltip is made, because GetTrayTipText picks its text by m_nNowIconType.
    m_nNowIconType = nType;
    m_nNowIcon = nIcon;
    const std::string tip = GetTrayTipText(nIcon);
    m_NotifyIconData.cbSize = NOTIFYICONDATAA_V3_SIZE;
    m_NotifyIconData.hWnd = Handle;
    m_NotifyIconData.uID = TRAY_ICON_ID;
    m_NotifyIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_NotifyIconData.uCallbackMessage = MSG_TRAY_ICON;
    m_NotifyIconData.hIcon = GetTrayIconHandle(nIcon);
    qn::CopyToField(m_NotifyIconData.szTip, tip);
    const BOOL result = Shell_NotifyIconA(NIM_MODIFY, &m_NotifyIconData);
    DebugLog(3, "[QnUI] Shell_NotifyIcon(NIM_MODIFY) = %d\n", result);
    if (result)
        return result;
    // The icon is taken away and added anew. SetTrayIcon puts the recorded state back to its start
    // value, so a later request for a state with a signal is not dropped as unchanged.
    DeleteTrayIcon();
    const BOOL added = SetTrayIcon();
    DebugLog(3, "[QnUI] SetTrayIcon returns %d\n", added);
    return added;
}

// The caller supplies the balloon's own text; the rest is filled in here from the current icon,
// over whatever flags the caller set. Without an adapter no balloon is shown and 0 is returned.
BOOL TFormMain::PopUpMsgTrayIcon(NOTIFYICONDATAA *data)
{
    if (!data || m_nNowIcon == TRAY_NOEXIST)
        return 0;
    data->hIcon = m_NotifyIconData.hIcon;
    data->cbSize = m_NotifyIconData.cbSize;
    data->hWnd = m_NotifyIconData.hWnd;
    data->uID = m_NotifyIconData.uID;
    data->uCallbackMessage = m_NotifyIconData.uCallbackMessage;
    // NIF_INFO goes into the caller's copy only; m_NotifyIconData keeps its flags, so later icon
    // changes carry no balloon.
    data->uFlags = m_NotifyIconData.uFlags | NIF_INFO;
    data->dwInfoFlags = NIIF_INFO;
    qn::CopyToField(data->szTip, qn::FieldText(m_NotifyIconData.szTip));
    BOOL result = Shell_NotifyIconA(NIM_MODIFY, data);
    DebugLog(4, "[QnUI]PopUpMsgTrayIcon : Shell_NotifyIcon(NIM_MODIFY) = %d; GetLastError = 0x%x\n", result,
             GetLastError());
    if (result)
        return result;
    // The icon is registered again without the balloon, so the result returned from here on tells
    // whether the icon is back.
    result = Shell_NotifyIconA(NIM_DELETE, &m_NotifyIconData);
    DebugLog(4, "[QnUI]PopUpMsgTrayIcon : Shell_NotifyIcon(NIM_MODIFY) = %d; GetLastError = 0x%x\n", result,
             GetLastError());
    result = Shell_NotifyIconA(NIM_ADD, &m_NotifyIconData);
    DebugLog(4, "[QnUI]PopUpMsgTrayIcon : Shell_NotifyIcon(NIM_MODIFY) = %d; GetLastError = 0x%x\n", result,
             GetLastError());
    return result;
}

BOOL TFormMain::DeleteTrayIcon()
{
    return Shell_NotifyIconA(NIM_DELETE, &m_NotifyIconData);
}

// The stored mode wins: when the running mode differs, it is switched, and the result is read back
// rather than assumed, as the switch may not take. Building the menu can therefore change the
// operating mode.
int TFormMain::ReconcileOpMode()
{
    int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    const int stored = QnCall(QNWLAPI.QNWL_ReadOpMode);
    if (mode != stored) {
        QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, static_cast<ULONG>(stored));
        mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    }
    return mode;
}

// Builds the conditional part of the menu from the system numbers, the adapter, the administrator
// rights and the mode. Expects ShowPopMenu to have removed the old items first.
void TFormMain::AddTrayMenuItems(bool apConfig, bool supportApMode)
{
    // Starts behind the first item and moves on by what AddPopupMenuItem returns.
    int position = 1;
    auto add = [&](TUIStrId caption, void (TFormMain::*handler)(TObject *)) {
        position += AddPopupMenuItem(TrayPopMenu, position, UIStr(caption).c_str(), Method(this, handler), this);
    };
    const bool apCondition = apConfig && supportApMode && m_bDeviceExist;
    const int winOS = QNWLAPI.nWinOS;
    const int winType = QNWLAPI.nWinType;

    if (winOS >= 41 && (winType == 14 || winType == 31))
        return;
    if (m_bDeviceExist && QNWLAPI.bWiFiDirectStandAlone == 1) {
        add(STR_TRAY_ABOUT, &TFormMain::OnTrayAbout);
        add(STR_TRAY_HELP, &TFormMain::OnTrayHelp);
        return;
    }
    if (winOS >= 41) {
        // Nothing is offered without an adapter or administrator rights; the check comes before
        // ReconcileOpMode, which may write the mode.
        if (!m_bDeviceExist || QnCall(QNWLAPI.QNWL_DetectUserAdmin) == 0)
            return;
        const int mode = ReconcileOpMode();
        if (mode == static_cast<int>(OP_MODE_STATION) || mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
            if (QnCall(QNWLAPI.QNWL_IsSupportAPMode) == 1)
                add(STR_TRAY_SWITCH_APCLIENT_MODE, &TFormMain::OnTraySwitchAPClientMode);
            if (apCondition)
                add(STR_TRAY_SWITCH_AP_MODE, &TFormMain::OnTraySwitchApMode);
        } else if (mode == static_cast<int>(OP_MODE_APCLIENT)) {
            add(STR_TRAY_SWITCH_STA_MODE, &TFormMain::OnTraySwitchSTAMode);
        }
        return;
    }
    if (winOS >= 31) {
        if (!m_bDeviceExist || QnCall(QNWLAPI.QNWL_DetectUserAdmin) == 0)
            return;
        const int mode = ReconcileOpMode();
        if (mode == static_cast<int>(OP_MODE_STATION) || mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
            const BOOL vistaSoftAP = QnCall(QNWLAPI.QNWL_IsSupportVistaSoftAP);
            DebugLog(3,
                     "[QnUI]TFormMain::ShowPopMenu bApConfig = %d, bSupportApMode = %d, m_bDeviceExist = %d, "
                     "bIsSupportVistaSoftAP = %d\n",
                     apConfig ? 1 : 0, supportApMode ? 1 : 0, m_bDeviceExist, vistaSoftAP);
            if (apCondition)
                add(STR_TRAY_SWITCH_AP_MODE, &TFormMain::OnTraySwitchApMode);
        }
        return;
    }
    DebugLog(3, "[QnUI]TFormMain::ShowPopMenu XP\n");
    const BOOL admin = QnCall(QNWLAPI.QNWL_DetectUserAdmin);
    const int zeroConfig = QnCall(QNWLAPI.QNWL_IsZeroConfig);
    DebugLog(3,
             "[QnUI]TFormMain::ShowPopMenu QNWL_DetectUserAdmin = %d, QNWL_IsZeroConfig = %d, m_bDeviceExist = "
             "%d\n",
             admin, zeroConfig, m_bDeviceExist);
    if (!admin)
        return;
    // With result 2 the menu offers the way to STR_TRAY_SWITCH_QNCONFIG, with other results the
    // way to zero configuration from 21 on; below 21 only the access point entry is left.
    if (zeroConfig == 2) {
        if (apCondition) {
            add(STR_TRAY_SWITCH_QNCONFIG, &TFormMain::OnTraySwitchQnconfig);
            add(STR_TRAY_SWITCH_AP_MODE, &TFormMain::OnTraySwitchApMode);
        }
    } else if (winOS >= 21) {
        if (apCondition) {
            add(STR_TRAY_SWITCH_ZEROCONFIG, &TFormMain::OnTraySwitchZeroConfig);
            add(STR_TRAY_SWITCH_AP_MODE, &TFormMain::OnTraySwitchApMode);
        }
    } else if (apCondition && QnCall(QNWLAPI.QNWL_DetectUserAdmin)) {
        add(STR_TRAY_SWITCH_AP_MODE, &TFormMain::OnTraySwitchApMode);
    }
}

void TFormMain::ShowPopMenu()
{
    const bool apConfig = SoftAPToolExists();
    const bool supportApMode = SupportsApMode();
    // Removed and built afresh at each opening, as the adapter, mode and rights may have changed
    // since the last.
    for (TUIStrId caption : kConditionalItems)
        DeleteMenuItem(TrayPopMenu, UIStr(caption), {ID_TRAY_LAUNCH, N3, ID_TRAY_EXIT});
    DebugLog(3, "[QnUI]TFormMain::ShowPopMenu ( QNWL_GetWinType = %d)\n", QNWLAPI.nWinType);
    AddTrayMenuItems(apConfig, supportApMode);

    const TPoint p = Mouse->CursorPos;
    // Windows needs the owner window in front before the popup, or the menu would stay open when
    // the user clicks elsewhere.
    SetForegroundWindow(Handle);
    TrayPopMenu->Popup(p.X, p.Y);
}

void TFormMain::OnTrayLaunch(TObject *Sender)
{
    // The adapter is asked for again here, since it may have gone while the menu was open.
    if (!QnCall(QNWLAPI.QNWL_IsDeviceExist, &QNWLAPI.selectedAdapter))
        return;
    Application->Restore();
    OnAppRestore(Sender);
}

void TFormMain::OnTrayAbout(TObject *Sender)
{
    if (QnCall(QNWLAPI.QNWL_IsDeviceExist, &QNWLAPI.selectedAdapter))
        BtnAboutClick(Sender);
}

void TFormMain::OnTrayHelp(TObject *Sender)
{
    if (QnCall(QNWLAPI.QNWL_IsDeviceExist, &QNWLAPI.selectedAdapter))
        SysBtnHelpClick(Sender);
}

void TFormMain::OnTrayExit(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMain::OnTrayExit\n");
    // Before anything goes: a start from now on waits for this one to end.
    DropTheTitle();
    // No box may hold the exit up: entries that cannot be saved now are said
    // on standard error and in the log.
    if (FormHotSpot && FormHotSpot->FrameHotSpotMain && FormHotSpot->FrameHotSpotMain->m_bHS20Enabled)
        FormHotSpot->FrameHotSpotMain->SwitchOffForExit();

    const std::string helpTitle = ReadINIStr(IniKeys::HelpFile);
    if (!helpTitle.empty()) {
        // Posted closes take effect later, so the window is looked up again after 250 ms. Fifteen
        // tries for a title limit the pauses to 3.75 seconds, or 7.5 for both titles.
        for (const std::string &title : {helpTitle, std::string("HTML Help")}) {
            for (int i = 0; i < 15; ++i) {
                HWND h = FindWindowA(nullptr, title.c_str());
                if (!h)
                    break;
                DebugLog(3, "[QnUI] PostMessage to close help file, window title is \"%s\"\n", title.c_str());
                PostMessageA(h, WM_CLOSE, 0, 0);
                Sleep(250);
            }
        }
    }

    // Removed while the window still exists; an icon left behind could stay in the notification
    // area after the program ends.
    DeleteTrayIcon();
    StopMainTimers();
    Application->Terminate();
    DebugLog(3, "[QnUI] <-- TFormMain::OnTrayExit\n");
}

void TFormMain::KeepReachableWithoutTray(bool mainShown)
{
    DebugLog(3, "[QnUI] No notification area: the main window stays on the screen%s\n",
             mainShown ? "" : ", also when started with -s");
    // The tray menu's Exit is out of reach; the task bar's close takes its place.
    OnClose = [this](TObject *, TCloseAction &action) {
        // caNone keeps the form itself from acting on the close; OnTrayExit does the whole
        // shutdown instead.
        action = caNone;
        OnTrayExit(this);
    };
    // Minimised, it could be where nothing on the screen shows it (a window
    // manager without a task bar): it is shown as when started without -s.
    if (!mainShown) {
        WindowState = wsNormal;
        Show();
    }
    ShowMessageBox(UIStr(STR_QUENOR_CONFIG_TITLE) +
                       " cannot wait in the notification area: this desktop has none. Its window stays on the screen "
                       "instead. Under a window manager the close button minimises it to the task bar, and closing it "
                       "from the task bar ends the program; without a window manager the close button leaves it where "
                       "it is, and Ctrl-C in the terminal that started it, or SIGTERM, ends the program.",
                   0);
}
