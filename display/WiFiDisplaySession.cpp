// The Wi-Fi Display window's message map and session control.
#include "display/WiFiDisplayForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "display/WDPSocket.h"
#include "display/WDPTable.h"
#include "display/WDPUIBCForm.h"
#include "platform/win32/DesktopShare.h"
#include "platform/win32/Time.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxDialog.h"
#include "ui/MessageHelpers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The sink's input back-channel event types.
constexpr int kUIBCButtonDown = 0;
constexpr int kUIBCButtonUp = 1;
constexpr int kUIBCMove = 2;
constexpr int kUIBCKeyDown = 3;
constexpr int kUIBCKeyUp = 4;
constexpr int kUIBCZoom = 5;
constexpr int kUIBCHidKeyboard = 10;
constexpr int kUIBCHidMouse = 11;
constexpr int kHidLeftButton = 128;
constexpr int kHidRightButton = 32;

// A text of the window with its "%s" filled.
std::string WithText(const char *format, const std::string &text)
{
    std::string out(format);
    const size_t at = out.find("%s");
    return at == std::string::npos ? out : out.replace(at, 2, text);
}

int Coordinate(WPARAM value)
{
    return static_cast<int>(static_cast<intptr_t>(value));
}

} // namespace

void TFormWiFiDisplay::ShowStatus(const std::string &text)
{
    labStatus->Caption = text;
}

void TFormWiFiDisplay::KeepBoxOverPlayer()
{
    // Where the user looks while the sink plays: its picture.
    if (FormMessageBox && !rbSource->Checked)
        FormMessageBox->KeepOverNativeWindow(m_Sink.PlayerWindow());
}

void TFormWiFiDisplay::ShowScreenShare(int state, BOOL input)
{
    const QnShareAnswer now = QnDesktopShareState();
    const std::string why = static_cast<int>(now.state) == state ? now.why : std::string();
    const char *text = nullptr;
    int level = 1;
    switch (static_cast<QnShareState>(state)) {
    case QnShareState::Asking:
        text = kScreenAskingStatus;
        level = 3;
        break;
    case QnShareState::Shared:
        // Input was offered to the sink: it cannot come back without the
        // desktop's keyboard and pointer.
        text = m_Source.UIBCOffered() && !input ? kScreenNoInputStatus : kScreenSharedStatus;
        level = text == kScreenSharedStatus ? 3 : 2;
        break;
    case QnShareState::Refused: text = kScreenRefusedStatus; break;
    case QnShareState::NoPortal: text = kScreenNoPortalStatus; break;
    case QnShareState::Failed: text = kScreenFailedStatus; break;
    case QnShareState::Ended: text = kScreenEndedStatus; break;
    case QnShareState::NotSent: text = kScreenNotSentStatus; break;
    case QnShareState::None: return;
    }
    if (!text)
        return;
    ShowStatus(text);
    DebugLog(level, "[QnUI][WDP] screen sharing: %s%s%s%s\n", text, why.empty() ? "" : " (", why.c_str(),
             why.empty() ? "" : ")");
}

int TFormWiFiDisplay::Role()
{
    return static_cast<int>(QnGetBits(m_WDPConfig.DevInfo, WDP_DEVINFO_DeviceType));
}

int TFormWiFiDisplay::SinkRole() const
{
    return static_cast<int>(QnGetBits(m_WDPConfig.DevInfo, WDP_DEVINFO_DeviceType));
}

void TFormWiFiDisplay::Dispatch(TMessage &Message)
{
    const WPARAM wParam = Message.WParam;
    const LPARAM lParam = Message.LParam;
    switch (Message.Msg) {
    case MSG_WIFIDISPLAY_EVENET: {
        WDP_STATUS_RECORD status{};
        ULONG returned = 0;
        const int result = QnCall(QNWLAPI.QNWL_OIDQueryInfo, QT_OID_WDP_STATUS, static_cast<void *>(&status),
                                  static_cast<ULONG>(sizeof status), &returned);
        DebugLog(3, "[QnUI][WDP] QT_OID_WDP_STATUS = %d\n", result);
        m_Sigma.DoWDPSigmaEvent(status);
        break;
    }
    case MSG_SOURCE_RECEIVE_WPDCONNECT:
        ShowStatus("Receive WPD Connect");
        m_Source.StartSession();
        break;
    case MSG_SOURCE_SET_SESSIONID_TO_DRIVER: {
        char id[16];
        std::snprintf(id, sizeof id, "%08d", m_Source.GetSessionID(1));
        SetSessionIDToDriver(id, nullptr);
        break;
    }
    case MSG_SINK_SET_SESSIONID_TO_DRIVER: SetSessionIDToDriver(m_Sink.SessionID(), nullptr); break;
    case MSG_SOURCE_PLAY_STREAM: {
        ShowStatus("Start Capture");
        BOOL cursor = FALSE;
        if (QNWLAPI.nWinOS < 51)
            cursor = std::atoi(ReadINIStr(IniKeys::CaptureCursor).c_str()) != 0;
        else
            cursor = CheckCaptureCursor->Checked;
        m_Source.StartCapture(1, cursor);
        EnableWDPPlayControlButton(1);
        break;
    }
    case MSG_SOURCE_PAUSE_STREAM:
        ShowStatus("Stop Capture Screen");
        m_Source.StopCapture();
        break;
    case MSG_SOURCE_STOP_STREAM:
        ShowStatus("Stop RTSP Server");
        m_Source.StopRTSPServer();
        break;
    case MSG_SOURCE_IDR:
        ShowStatus("Send IDR");
        m_Source.SendIDR();
        break;
    case MSG_SINK_ENABLE_UIBC:
        if (m_Sink.SnUIBC() == TRUE)
            SetUIBCPanelVisable(1);
        break;
    case MSG_SINK_DISABLE_UIBC:
        m_Sink.CloseUIBCSocket();
        SetUIBCPanelVisable(0);
        break;
    case MSG_GOIN_STANDBY:
        ShowStatus("Go In Standby Mode");
        m_Source.GoInStandbyMode();
        break;
    case MSG_SINK_RECEIVE_M7_OK:
        // What a refusal before it said is over: the status says what is.
        m_strSinkRefusal.clear();
        ShowStatus(m_Sink.GetPlayerStateText());
        EnableWDPPlayControlButton(1);
        // The player played: from now on every tick without it playing
        // counts, however soon its source goes.
        if (TimerRTSPRetry->Enabled) {
            m_bSinkPlayed = TRUE;
            m_iSinkRetryTicks = 0;
        }
        break;
    case MSG_SINK_SEND_PAUSE: m_Sink.RTSPPause(); break;
    case MSG_SINK_SEND_PLAY: m_Sink.RTSPPlay(); break;
    case MSG_SINK_SEND_TEARDOWN:
        m_Sink.Stop();
        // The source ended the session: it ends here as well, and nothing
        // starts the player again.
        if (!rbSource->Checked && m_iNowConnectType != NOT_CONNECT)
            EndSessionAsTeardown();
        break;
    case MSG_SOURCE_CREATE_UIBC_THREAD:
        ShowStatus("Create Receive UIBC Thread");
        m_Source.CreateReceiveUIBCDataThread();
        break;
    case MSG_SOURCE_START_SERVER: ShowStatus("Start RTSP Server"); break;
    case MSG_SOURCE_STOP_SERVER:
        ShowStatus(m_bSinkWentAway ? kSinkGoneStatus : "Stop RTSP Server");
        m_bSinkWentAway = FALSE;
        // Stopped by the user, by the sink's teardown or by a silent sink:
        // either way the source's session is over.
        if (rbSource->Checked && !m_Source.IsServerStarted())
            EndSession();
        break;
    case MSG_SOURCE_KEEPALIVE: IsEnableKeepaliveTimer(wParam == 1); break;
    case MSG_WDP_P2P_DISCONNECT: SetStatusDisconnect(CONNECT_TYPE_P2P); break;
    case MSG_UIBC_GENERIC_MOUSE_MOVE:
    case MSG_UIBC_GENERIC_MOUSE_DOWN:
    case MSG_UIBC_GENERIC_MOUSE_UP: {
        int sourceWidth = 0;
        int sourceHeight = 0;
        m_Sink.GetSourceResolution(sourceWidth, sourceHeight);
        const int panelWidth = WDPUIBCControlPanelForm ? WDPUIBCControlPanelForm->ClientWidth : 0;
        const int panelHeight = WDPUIBCControlPanelForm ? WDPUIBCControlPanelForm->ClientHeight : 0;
        if (panelWidth <= 0 || panelHeight <= 0)
            break;
        const int x = static_cast<int>(static_cast<double>(Coordinate(wParam)) / panelWidth * sourceWidth);
        const int y = static_cast<int>(static_cast<double>(lParam) / panelHeight * sourceHeight);
        const int type = Message.Msg == MSG_UIBC_GENERIC_MOUSE_MOVE   ? kUIBCMove
                         : Message.Msg == MSG_UIBC_GENERIC_MOUSE_DOWN ? kUIBCButtonDown
                                                                      : kUIBCButtonUp;
        m_Sink.SendMouseMoveUIBC(type, x, y, 0, 0);
        break;
    }
    case MSG_UIBC_GENERIC_KEY_DOWN:
        m_Sink.SendMouseMoveUIBC(kUIBCKeyDown, 0, 0, Coordinate(wParam), static_cast<int>(lParam));
        break;
    case MSG_UIBC_GENERIC_KEY_UP:
        m_Sink.SendMouseMoveUIBC(kUIBCKeyUp, 0, 0, Coordinate(wParam), static_cast<int>(lParam));
        break;
    case MSG_UIBC_ZOOM_IN:
        ++m_iZoomLevel;
        m_Sink.SendMouseMoveUIBC(kUIBCZoom, Coordinate(wParam), static_cast<int>(lParam), m_iZoomLevel, 0);
        break;
    case MSG_UIBC_ZOOM_OUT:
        if (m_iZoomLevel > 0)
            --m_iZoomLevel;
        m_Sink.SendMouseMoveUIBC(kUIBCZoom, 0, 0, m_iZoomLevel, 0);
        break;
    case MSG_UIBC_HID_MOUSE_MOVE:
        m_Sink.SendMouseMoveUIBC(kUIBCHidMouse, Coordinate(wParam), static_cast<int>(lParam), 0, 0);
        break;
    case MSG_UIBC_HID_LEFT_BUTTON:
        m_Sink.SendMouseMoveUIBC(kUIBCHidMouse, Coordinate(wParam), static_cast<int>(lParam), kHidLeftButton, 0);
        break;
    case MSG_UIBC_HID_RIGHT_BUTTON:
        m_Sink.SendMouseMoveUIBC(kUIBCHidMouse, Coordinate(wParam), static_cast<int>(lParam), kHidRightButton, 0);
        break;
    case MSG_UIBC_HID_KEY:
        m_Sink.SendMouseMoveUIBC(kUIBCHidKeyboard, Coordinate(wParam), static_cast<int>(lParam), 0, 0);
        break;
    case MSG_SOURCE_STANDBY_SENT: ShowStatus("Stop Send Standby"); break;
    case MSG_SOURCE_SINK_LEFT:
        // The server waits for the sink again; a session that played meanwhile says its own.
        if (rbSource->Checked && m_Source.IsServerStarted() && m_Source.PrimarySinkIP().empty())
            ShowStatus(kSinkLeftStatus);
        break;
    case MSG_WDP_PEER_REFUSED: {
        in_addr peer{};
        peer.s_addr = static_cast<in_addr_t>(wParam);
        char address[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer, address, sizeof address);
        char text[128];
        std::snprintf(text, sizeof text, lParam >= 0 ? kPeerRefusedStatus : kPeerRefusedUnknownStatus, address);
        // A stray peer beside the session that plays is said in the log: the
        // status goes on saying what the session does.
        const bool plays = rbSource->Checked ? BtnWDPPause->Enabled : m_Sink.IsPlayingOrPaused();
        if (!plays)
            ShowStatus(text);
        // A source refused, not a stray sender beside the one that plays.
        if (!rbSource->Checked && !m_Sink.IsPlayingOrPaused())
            m_strSinkRefusal = text;
        break;
    }
    case MSG_WDP_PORT_TAKEN: {
        // The session goes on: its status stays what the session does, and
        // a box says which port is held and by whose socket, once.
        const int port = static_cast<int>(wParam);
        const std::string taken = wdpnet::TakenPortText();
        if (taken.empty() || taken == m_strPortTakenSaid)
            break;
        m_strPortTakenSaid = taken;
        KeepBoxOverPlayer();
        ShowMessageBox(WithText(port == WDPSource::kUIBCPort ? kBackChannelTakenMessage : kI2CTakenMessage, taken), 0);
        break;
    }
    case MSG_SINK_PLAYER_WINDOW:
        // A box the sink's session shows went under the player's window
        // that came after it: it is brought over it.
        if (FormMessageBox && FormMessageBox->Visible)
            KeepBoxOverPlayer();
        break;
    case MSG_SOURCE_SCREEN_SHARE:
        // A late word of a session that is over says nothing of this one.
        if (rbSource->Checked && m_Source.IsServerStarted())
            ShowScreenShare(static_cast<int>(wParam), lParam != 0);
        break;
    case MSG_SOURCE_SINK_LOST:
        // Over already when the sink's teardown or the user's Stop came first.
        if (rbSource->Checked && m_Source.IsServerStarted())
            EndSessionUnannounced(TRUE, TRUE);
        break;
    default: TFormBase::Dispatch(Message); break;
    }
}

BOOL TFormWiFiDisplay::SetStatusConnect(int connectType, const std::string &tdlsMac)
{
    ReadWDPConfigFromDriver();
    if (m_WDPConfig.ConfigMode == 0 && !m_bIsWDPSigma)
        return FALSE;
    if (m_bIsWDPSigma) {
        m_iNowConnectType = connectType;
        return TRUE;
    }
    const auto markPeer = [this]() -> BOOL {
        for (int i = 0; i < lvWDPList->Items->Count; ++i) {
            TListItem *item = lvWDPList->Items->Item[i];
            const auto *row = static_cast<const _WDP_SURVEY_INFO_EX *>(item->GetData());
            if (!row)
                return FALSE;
            if (row->DevMacAddr == m_strWDPConnectedMac) {
                item->ImageIndex = kImgConnected;
                return TRUE;
            }
        }
        return FALSE;
    };
    if (m_iNowConnectType == NOT_CONNECT) {
        m_iNowConnectType = connectType;
        if (connectType == CONNECT_TYPE_P2P) {
            GetConnectedDeviceP2PDevMacAddress();
        } else if (connectType == CONNECT_TYPE_TDLS) {
            m_strWDPConnectedMac = tdlsMac;
        } else {
            m_iNowConnectType = NOT_CONNECT;
            return FALSE;
        }
        if (!markPeer())
            return FALSE;
        EnableSettingWDPRoleType(0);
        BtnWDPTeardown->Enabled = true;
        return TRUE;
    }
    if (m_strWDPConnectedMac.empty() || m_strWDPConnectedMac == "0.0.0.0")
        return FALSE;
    return markPeer();
}

BOOL TFormWiFiDisplay::SetStatusDisconnect(int disconnectType)
{
    if (m_iNowConnectType == NOT_CONNECT || disconnectType != m_iNowConnectType)
        return FALSE;
    if (m_iNowConnectType == CONNECT_TYPE_TDLS)
        return FALSE;
    IWiFiDirectWindow *direct = WiFiDirectWindow();
    const int members = direct ? direct->NumOfMyGroup() : 0;
    if (members == 1) {
        ResetAllParameter();
        return FALSE;
    }
    if (members <= 0)
        return FALSE;
    // The group list of the last event: its count bounded by the record.
    const WIFIDIRECT_GROUP &group = direct->WiFiDirectStatus().Group;
    const size_t room = sizeof group.GroupEntry / sizeof group.GroupEntry[0];
    const size_t count = std::min<size_t>(static_cast<size_t>(members), room);
    for (size_t i = 0; i < count; ++i) {
        if (wdp::MacText(reinterpret_cast<const UCHAR *>(group.GroupEntry[i].chMacAddr)) == m_strWDPConnectedMac)
            return TRUE;
    }
    ResetAllParameter();
    return TRUE;
}

BOOL TFormWiFiDisplay::StartWDPConnect()
{
    m_strSinkRefusal.clear();
    m_strPortTakenSaid.clear();
    if (rbSource->Checked) {
        // The peer's address, where the device table gave it: a connection
        // from elsewhere cannot take its place.
        m_Source.SetExpectedSink(m_strWDPConnectedIP);
        if (!m_Source.StartRTSPServer() && !m_Source.IsServerStarted()) {
            // No sink can reach a server that is not there (its port is
            // most likely another program's): say so, and take no session.
            m_Source.SetExpectedSink("");
            ShowStatus(kServerFailedStatus);
            EndSession();
            const std::string taken = m_Source.ServerPortTaken();
            ShowMessageBox(taken.empty() ? kServerFailedMessage : WithText(kServerPortTakenMessage, taken), 0);
        }
    } else {
        EnableConnectRTSPServerTimer(1);
    }
    return TRUE;
}

void TFormWiFiDisplay::EndSessionThreads()
{
    m_Sink.EndThreads();
    m_Source.EndThreads();
}

void TFormWiFiDisplay::EndSession()
{
    ResetAllParameter();
    for (int i = 0; i < lvWDPList->Items->Count; ++i)
        lvWDPList->Items->Item[i]->ImageIndex = kImgPeer;
}

void TFormWiFiDisplay::LeaveSessionLink()
{
    SetUIBCPanelVisable(0);
    if (SetStatusDisconnect(m_iNowConnectType)) {
        if (IWiFiDirectWindow *direct = WiFiDirectWindow())
            direct->OnDisconnect();
    }
}

void TFormWiFiDisplay::EndSessionAsTeardown()
{
    BtnWDPTeardownClick(nullptr);
    EndSession();
}

void TFormWiFiDisplay::EndSessionUnannounced(BOOL linkStays, BOOL peerLeft)
{
    // No teardown to send: nobody would read it.
    const bool source = rbSource->Checked;
    if (source) {
        m_Source.StopCapture();
        m_bSinkWentAway = m_Source.StopRTSPServer() && peerLeft;
    } else {
        EnableRTSPRetryTimer(0);
        m_Sink.Stop();
    }
    if (linkStays)
        LeaveSessionLink();
    EndSession();
    DebugLog(2, "[QnUI][WDP] %s: session ended\n",
             linkStays ? (source ? "the sink went away" : "the source went away") : "the session's link is gone");
    // A source refused is what the sink's session ended on.
    if (peerLeft)
        ShowStatus(source ? kSinkGoneStatus : m_strSinkRefusal.empty() ? kSourceGoneStatus : m_strSinkRefusal);
}

BOOL TFormWiFiDisplay::SessionRuns()
{
    return m_iNowConnectType != NOT_CONNECT || m_Source.IsServerStarted() || TimerConnectRTSPServer->Enabled ||
           TimerRTSPRetry->Enabled || m_Sink.IsPlayingOrPaused();
}

BOOL TFormWiFiDisplay::SessionPeerStillThere()
{
    if (m_bIsWDPSigma || m_strWDPConnectedMac.empty())
        return TRUE;
    if (m_iNowConnectType == CONNECT_TYPE_TDLS) {
        // A device out of range leaves the table; a link torn down by a
        // rescan leaves it listed.
        if (wdp::CheckTable(m_WDPTable) == wdp::TableState::Bad)
            return TRUE;
        return FindDeviceByDevMac(m_strWDPConnectedMac, nullptr);
    }
    if (m_iNowConnectType == CONNECT_TYPE_P2P) {
        IWiFiDirectWindow *direct = WiFiDirectWindow();
        if (!direct || direct->WiFiDirectStatus().WifiDirectStatus != WIFIDIRECTEVENT_STATUS_GROUP_UPDATE)
            return TRUE;
        const WIFIDIRECT_GROUP &group = direct->WiFiDirectStatus().Group;
        const size_t count = std::min<size_t>(group.chGroupCount, std::size(group.GroupEntry));
        for (size_t i = 0; i < count; ++i)
            if (wdp::MacMatches(reinterpret_cast<const UCHAR *>(group.GroupEntry[i].chMacAddr), m_strWDPConnectedMac))
                return TRUE;
        return FALSE;
    }
    return TRUE;
}

void TFormWiFiDisplay::WiFiDirectLinkGone(BOOL switchedOff)
{
    if (m_bIsWDPSigma)
        return;
    if (switchedOff ? !SessionRuns() : m_iNowConnectType != CONNECT_TYPE_P2P)
        return;
    DebugLog(2, "[QnUI][WDP] %s: the session ends\n",
             switchedOff ? "Wi-Fi Direct is switched off" : "the Wi-Fi Direct group ended");
    EndSessionUnannounced(FALSE, !switchedOff);
}

void TFormWiFiDisplay::ResetAllParameter()
{
    std::memset(m_ucP2PInterfaceMac, 0, sizeof m_ucP2PInterfaceMac);
    std::memset(m_ucP2PDeviceMac, 0, sizeof m_ucP2PDeviceMac);
    m_strWDPConnectedMac.clear();
    m_strWDPConnectedIP.clear();
    m_strP2PInterfaceMac.clear();
    m_iWDPConnectedPort = 0;
    EnableConnectRTSPServerTimer(0);
    TimerRTSPRetry->Enabled = false;
    m_bSinkPlayed = FALSE;
    m_iSinkRetryTicks = 0;
    m_bSinkRetryShown = FALSE;
    if (!rbSource->Checked) {
        m_Sink.SinkSetDefault();
    } else if (m_Source.IsServerStarted()) {
        // A session reset in the source role stops serving as one in a sink
        // role stops the player: no capture runs for a session nobody has.
        m_Source.StopCapture();
        m_Source.StopRTSPServer();
    }
    EnableSettingWDPRoleType(1);
    m_iNowConnectType = NOT_CONNECT;
    SetUIBCPanelVisable(0);
    IsEnableKeepaliveTimer(0);
}

void TFormWiFiDisplay::EnableSettingWDPRoleType(BOOL isEnable)
{
    rbSource->Enabled = isEnable;
    rbPSink->Enabled = isEnable;
    rbSSink->Enabled = isEnable;
    if (isEnable)
        EnableWDPPlayControlButton(0);
}

void TFormWiFiDisplay::EnableWDPPlayControlButton(BOOL isEnable)
{
    BtnWDPPlay->Enabled = isEnable;
    BtnWDPPause->Enabled = isEnable;
    BtnWDPTeardown->Enabled = isEnable;
}

BOOL TFormWiFiDisplay::EnableConnectRTSPServerTimer(BOOL isEnable)
{
    TimerConnectRTSPServer->Enabled = isEnable;
    return TRUE;
}

void TFormWiFiDisplay::EnableRTSPRetryTimer(BOOL isEnable)
{
    TimerRTSPRetry->Enabled = isEnable;
    m_bSinkPlayed = FALSE;
    m_iSinkRetryTicks = 0;
    m_bSinkRetryShown = isEnable;
    ShowStatus(isEnable ? "Sink Retry Connecting" : "Sink Stop Retry Connecting");
}

void TFormWiFiDisplay::IsEnableKeepaliveTimer(BOOL isEnable)
{
    TimerKeepalive->Enabled = isEnable;
    TimerKeepalive->Interval = kKeepaliveMs;
}

void TFormWiFiDisplay::SetUIBCPanelVisable(BOOL visible)
{
    BtnOCP->Visible = visible;
    const bool zoom = !visible ? false : m_Sink.GenericCategory() != 0;
    BtnZoomIn->Visible = zoom;
    BtnZoomOut->Visible = zoom;
    BtnCancelZoomMode->Visible = zoom;
    if (!visible && WDPUIBCControlPanelForm && WDPUIBCControlPanelForm->Visible)
        WDPUIBCControlPanelForm->Close();
}

void TFormWiFiDisplay::SetSessionIDToDriver(const std::string &id, const std::string *id2)
{
    WDP_SESSION_RECORD record{};
    record.Command = WDP_SESSION_SET_IDS;
    std::strncpy(record.SessionId, id.c_str(), sizeof record.SessionId - 1);
    if (id2)
        std::strncpy(record.SessionId2, id2->c_str(), sizeof record.SessionId2 - 1);
    const int set = QnCall(QNWLAPI.QNWL_OIDSetInfo, QT_OID_WDP_SESSION, static_cast<const void *>(&record),
                           static_cast<ULONG>(sizeof record));
    WDP_STATUS_RECORD status{};
    ULONG returned = 0;
    const int query = QnCall(QNWLAPI.QNWL_OIDQueryInfo, QT_OID_WDP_STATUS, static_cast<void *>(&status),
                             static_cast<ULONG>(sizeof status), &returned);
    const std::string readBack(status.SessionId.SessionId,
                               strnlen(status.SessionId.SessionId, sizeof status.SessionId.SessionId));
    DebugLog(3, "[QnUI][WDP] session id %s: set %d, query %d, driver has \"%s\"\n", id.c_str(), set, query,
             readBack.c_str());
}

void TFormWiFiDisplay::BtnWDPPlayClick(TObject *Sender)
{
    if (rbSource->Checked)
        m_Source.TriggerPlay();
    else
        m_Sink.RTSPPlay();
}

void TFormWiFiDisplay::BtnWDPPauseClick(TObject *Sender)
{
    if (rbSource->Checked)
        m_Source.TriggerPause();
    else
        m_Sink.RTSPPause();
}

void TFormWiFiDisplay::BtnWDPTeardownClick(TObject *Sender)
{
    if (rbSource->Checked) {
        m_Source.StopCapture();
        m_Source.TriggerTeardown();
        m_Source.StopRTSPServer();
    } else {
        m_Sink.Stop();
        // A stopped player is not started again.
        TimerRTSPRetry->Enabled = false;
    }
    LeaveSessionLink();
    // A TDLS session has no group to leave: stopping it ends it, whether its
    // link still stands (it stays the driver's until a rescan) or went down.
    if (m_iNowConnectType == CONNECT_TYPE_TDLS)
        EndSession();
}

void TFormWiFiDisplay::TimerConnectRTSPServerRun(TObject *Sender)
{
    if (m_iNowConnectType == CONNECT_TYPE_P2P) {
        IWiFiDirectWindow *direct = WiFiDirectWindow();
        const std::string ownIP = direct ? direct->MyWiFiDirectIPAddress() : std::string();
        if (ownIP.empty() || ownIP == "0.0.0.0")
            return;
        if (m_iWDPConnectedPort > 0)
            return;
        m_strWDPConnectedIP = GetWDPOppositeIP();
        if (m_strWDPConnectedIP.empty())
            return;
        if (ownIP.compare(0, 4, m_strWDPConnectedIP, 0, 4) != 0)
            return;
        if (m_iWDPConnectedPort < 1)
            m_iWDPConnectedPort = FindOppositeRTSPPort();
        if (m_iWDPConnectedPort > 0 &&
            m_Sink.ConnectRTSPServer(m_strWDPConnectedIP.c_str(), m_iWDPConnectedPort, SinkRole()) == 1) {
            EnableConnectRTSPServerTimer(0);
            EnableRTSPRetryTimer(1);
        }
    } else if (m_iNowConnectType == CONNECT_TYPE_TDLS) {
        m_iWDPConnectedPort = FindOppositeRTSPPort();
        m_strWDPConnectedIP = FindIPByTDLSMacInWDPTable(m_strWDPConnectedMac);
        if (m_strWDPConnectedIP.empty() || m_strWDPConnectedIP == "0.0.0.0") {
            DebugLog(2, "[QnUI][WDP] no TDLS address for %s yet\n", m_strWDPConnectedMac.c_str());
            return;
        }
        if (m_Sink.ConnectRTSPServer(m_strWDPConnectedIP.c_str(), m_iWDPConnectedPort, SinkRole()) == 1) {
            EnableConnectRTSPServerTimer(0);
            EnableRTSPRetryTimer(1);
        }
    }
}

void TFormWiFiDisplay::TimerRTSPRereyRun(TObject *Sender)
{
    // The timer goes on looking at the player once it plays. What the player
    // reached decides, not what starting it answered (a start returns at
    // once whether or not a source answers): once it played in this session,
    // every tick without it playing counts, however its source went; before
    // that, a tick counts when a start failed. After kSinkRetryTicks of them
    // the session is given up; until then the player is started again.
    if (m_Sink.IsPlayingOrPaused()) {
        m_bSinkPlayed = TRUE;
        m_iSinkRetryTicks = 0;
    } else if (m_bSinkPlayed || m_Sink.IsPlayerDown()) {
        if (++m_iSinkRetryTicks >= kSinkRetryTicks) {
            EndSessionUnannounced(TRUE, TRUE);
            return;
        }
        if (!m_bSinkRetryShown)
            ShowStatus("Sink Retry Connecting");
        m_bSinkRetryShown = TRUE;
    }
    // A player that plays (or is paused) is not started again: the status
    // says what it does for as long as it does, not that the retry stopped.
    if (m_Sink.ConnectRTSPServer(m_strWDPConnectedIP.c_str(), m_iWDPConnectedPort, SinkRole()) == 0) {
        ShowStatus(m_Sink.GetPlayerStateText());
        m_bSinkRetryShown = FALSE;
    }
}

void TFormWiFiDisplay::TimerStatusRun(TObject *Sender)
{
    if (!rbSource->Checked)
        ShowStatus(m_strSinkRefusal.empty() ? m_Sink.GetPlayerStateText() : m_strSinkRefusal);
}

void TFormWiFiDisplay::OnTimerKeepalive(TObject *Sender)
{
    m_Source.SendKeepalive();
}

void TFormWiFiDisplay::TimerCheckIfWDPSogmaRun(TObject *Sender)
{
    TimerCheckIfWDPSigmaStart->Enabled = false;
    m_Sigma.TimerCheckIfWDPSogmaRun();
}

void TFormWiFiDisplay::OnBtnOpenControlPanel(TObject *Sender)
{
    TWDPUIBCControlPanelForm *panel = WDPUIBCControlPanelForm;
    if (!panel)
        return;
    int width = 0;
    int height = 0;
    m_Sink.GetSourceResolution(width, height);
    panel->Show();
    panel->ClientWidth = width / 4;
    panel->ClientHeight = height / 4;
    panel->m_bGeneric = m_Sink.GenericCategory() != 0;
    panel->m_hPostHandle = Handle;
}

void TFormWiFiDisplay::OnZoomInClick(TObject *Sender)
{
    if (WDPUIBCControlPanelForm)
        WDPUIBCControlPanelForm->m_iZoomMode = TWDPUIBCControlPanelForm::kZoomIn;
}

void TFormWiFiDisplay::OnZoomOutClick(TObject *Sender)
{
    if (WDPUIBCControlPanelForm)
        WDPUIBCControlPanelForm->m_iZoomMode = TWDPUIBCControlPanelForm::kZoomOut;
}

void TFormWiFiDisplay::OnCancelZoomModeClick(TObject *Sender)
{
    if (WDPUIBCControlPanelForm)
        WDPUIBCControlPanelForm->m_iZoomMode = TWDPUIBCControlPanelForm::kPress;
}

void TFormWiFiDisplay::BtnCaptureCursorClick(TObject *Sender)
{
    m_Source.SetCaptureCursor(CheckCaptureCursor->Checked);
}

void TFormWiFiDisplay::SnTest(TObject *Sender)
{
    const std::string ip = editIPPath->Text;
    m_Sink.ConnectRTSPServer(ip.c_str(), WDP_RTSP_PORT, 1);
}

void TFormWiFiDisplay::SoTest(TObject *Sender)
{
    m_Sink.SnUIBC();
    m_Source.StartRTSPServer();
}

void TFormWiFiDisplay::Test(TObject *Sender)
{
    QnCall(QNWLAPI.QNWL_CleanPort2DhcpIPAddress);
}

// ---- What the certification test mode asks of the window ----

void TFormWiFiDisplay::WriteTestConfig(UCHAR configMode, USHORT devInfo)
{
    m_WDPConfig.ConfigMode = configMode;
    m_WDPConfig.DevInfo = devInfo;
    // The role on screen follows; its radio's handler writes it back.
    SetUIDeviceType(static_cast<int>(QnGetBits(devInfo, WDP_DEVINFO_DeviceType)));
    SetWDPConfigToDriver(1);
}

void TFormWiFiDisplay::SetWDPEventHandleToDriver()
{
    if (IMainWindow *main = MainWindow())
        main->SetWDPEventHandleToDriver();
}

void TFormWiFiDisplay::ForgetPeerAddress()
{
    m_iWDPConnectedPort = 0;
    m_strWDPConnectedIP.clear();
}

void TFormWiFiDisplay::StopSessionTimers()
{
    TimerConnectRTSPServer->Enabled = false;
    TimerRTSPRetry->Enabled = false;
    TimerKeepalive->Enabled = false;
}

void TFormWiFiDisplay::OpenTextEditor()
{
    // No editor is started on the operator's behalf here.
    DebugLog(2, "[QnUI][WDP][Sigma] open a text editor to type into\n");
}

void TFormWiFiDisplay::AskOperator(const std::string &text, const std::string &caption)
{
    DebugLog(3, "[QnUI][WDP][Sigma] %s: %s\n", caption.c_str(), text.c_str());
    ShowMessageBox(text, 1);
}

void TFormWiFiDisplay::Pause(DWORD ms)
{
    Sleep(ms);
}

void TFormWiFiDisplay::TurnOnWiFiDirect()
{
    if (IWiFiDirectWindow *direct = WiFiDirectWindow())
        direct->TurnOnWiFiDirect();
}

void TFormWiFiDisplay::ShowWiFiDisplayButton()
{
    // The main window shows its button from the driver's support check.
    DebugLog(3, "[QnUI][WDP] DebugButton: the Wi-Fi Display button stays as the support check left it\n");
}
