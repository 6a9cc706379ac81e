// The main window's message dispatch and the application's restore and minimize.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "direct/WiFiDirectForm.h"
#include "platform/vcl/Gdi.h"
#include "station/ProfileEditForm.h"
#include "ui/ProgressMsgForm.h"

namespace {

// Routes the main window's messages to their handlers and brings the application back from the
// tray or the task bar. Dispatch is the entry: a message with a case of its own ends there, and
// the others go on to TFormBase::Dispatch. MSG_UI_SHOW and a double click on the tray icon both
// lead to OnTrayLaunch. When a connection completes, the address renewal thread starts only in
// role 2, and only if the Wi-Fi Direct flag was read as set or bWiFiDirectSigmaTest is on.
void OnConnectComplete()
{
    DebugLog(3, "[QnUI] >>MSG_CONNECT_COMPLETE<<\n");
    BOOL wifiDirect = 0;
    const int r = QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    if ((r == QNWL_ERROR_SUCCESS && wifiDirect) || QNWLAPI.bWiFiDirectSigmaTest) {
        // With no Wi-Fi Direct window the role counts as 0, so no renewal starts.
        const ULONG role = FormWiFiDirect ? FormWiFiDirect->m_ulMyRule : 0;
        if (role == 2) {
            StartRenewIPAddrThread();
        } else {
            DebugLog(3, "[QnUI] TFormMain::Don't RenewIPAddrThread <--- FormWiFiDirect->m_ulMyRule = %d\n", role);
        }
    } else {
        DebugLog(3, "[QnUI] QNWL_ReadWifiDirectFlag() = %d, bWiFiDirect = %d, bWiFiDirectSigmaTest = %d\n", r,
                 wifiDirect, QNWLAPI.bWiFiDirectSigmaTest);
    }
}

} // namespace

void TFormMain::Dispatch(TMessage &Message)
{
    DebugLog(3, "((PMessage)Message)->Msg = 0x%x\n", Message.Msg);
    switch (Message.Msg) {
    case MSG_SCAN_FAIL: OnScanFail(); break;
    // Taken here without action, so the base class does not get these two either.
    case MSG_LIBRARY_1026:
    case MSG_LIBRARY_1027: break;
    case MSG_INTERFACE_ARRIVAL: OnInterfaceArrival(); break;
    case MSG_UI_ENABLE: OnEnableRequest(Message.WParam); break;
    case MSG_CONNECT_REQUEST: OnConnectRequest(); break;
    case MSG_CONNECT_COMPLETE: OnConnectComplete(); break;
    case MSG_TRAY_EXIT: OnReceiveTrayExitMsg(); break;
    case MSG_DISABLE_CONFIG_STA:
        if (FormProfileEdit)
            FormProfileEdit->m_bEnableConfigSTA = 0;
        break;
    case MSG_UI_SHOW:
        DebugLog(3, "[QnUI] >>MSG_UI_SHOW<<\n");
        OnTrayLaunch(nullptr);
        break;
    case MSG_CHANGE_PASSWORD_REQUEST: OnChangePasswordRequest(); break;
    case MSG_IDENTITY_REJECTED: OnIdentityFailure(); break;
    case MSG_TRAY_ICON: OnTrayIconMessage(Message); break;
    case MSG_MEDIA_CONNECT: OnNdisStatusMediaConnectMessage(); break;
    case WM_POWERBROADCAST:
        DebugLog(3, ">>WM_POWERBROADCAST<<\n");
        if (Message.WParam == PBT_APMRESUMESUSPEND)
            DebugLog(3, ">>PBT_APMRESUMESUSPEND<<\n");
        else if (Message.WParam == PBT_APMRESUMEAUTOMATIC)
            DebugLog(3, ">>PBT_APMRESUMEAUTOMATIC<<\n");
        else
            DebugLog(3, "WParam = 0x%x\n", static_cast<unsigned>(Message.WParam));
        break;
    default: TFormBase::Dispatch(Message); break;
    }
}

void TFormMain::OnTrayIconMessage(TMessage &Message)
{
    // The tray icon's callback carries the mouse message in LParam.
    switch (static_cast<UINT>(Message.LParam)) {
    case WM_LBUTTONDBLCLK:
        DebugLog(3, "%s WM_LBUTTONDBLCLK\n", GetName().c_str());
        OnTrayLaunch(nullptr);
        break;
    case WM_RBUTTONUP:
        ShowPopMenu();
        // Posting an empty message after a tray icon's menu is the usual Windows practice that
        // lets the menu close properly when the user clicks elsewhere.
        PostMessageA(Handle, WM_NULL, 0, 0);
        break;
    default: break;
    }
}

void TFormMain::OnAppRestore(TObject *Sender)
{
    if (m_bMinimizeToTray) {
        // Back from the task bar as from the tray: shown anew, so the show handler lays it out.
        if (WindowState == wsMinimized) {
            Hide();
            WindowState = wsNormal;
        }
        ShowWindow(Application->Handle, SW_SHOW);
        if (QNWLAPI.bWiFiDirectStandAlone) {
            // Stand-alone Wi-Fi Direct keeps the main window hidden and goes on through the
            // button's handler, as if the button had been clicked.
            Application->ShowMainForm = false;
            Hide();
            BtnWiFiDirectClick(nullptr);
        } else {
            Application->ShowMainForm = true;
            Show();
        }
        SetForegroundWindow(Handle);
        Application->BringToFront();
        // Raised last, so that a visible progress window ends up above the main window just
        // brought forward.
        if (FormProgressMsg && FormProgressMsg->Visible)
            FormProgressMsg->BringToFront();
    }
    DebugLog(3, "%s::OnAppRestore %p\n", GetName().c_str(), static_cast<void *>(Sender));
}

void TFormMain::OnAppMinimize(TObject *Sender)
{
    if (m_bMinimizeToTray)
        DebugLog(3, "%s::OnAppMinimize %p\n", GetName().c_str(), static_cast<void *>(Sender));
}

void TFormMain::OnReceiveTrayExitMsg()
{
    DebugLog(3, "[QnUI] OnReceiveTrayExitMsg()\n");
    OnTrayExit(this);
}

void TFormMain::OnEnableRequest(WPARAM wParam)
{
    // Zero only disables the window and does not hide it; other values enable it and show it too.
    if (wParam == 0) {
        Enabled = false;
        return;
    }
    Enabled = true;
    Show();
}
