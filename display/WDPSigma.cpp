/*
 * Carries out the test events reported by the driver, by steering the window, the source and the
 * sink. DoWDPSigmaEvent picks the event and passes frames to the RTSP and SET_PARAMETER handlers,
 * actions to DoWDPSigmaAction and presets to DoPresetTestParameter. The window's role decides
 * which side acts: 0 is the source, 1 and 2 are the sink roles. The handlers share
 * m_TestParameters: a preset fills it, the SET_PARAMETER handler reads its back-channel bits, and
 * a reset clears it, so a preset has to arrive after the reset and before the frames that depend
 * on it.
 */
#include "display/WDPSigma.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "display/UIBCPacket.h"
#include "display/WDPI2C.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr int CONNECT_TYPE_P2P = 0;
constexpr int CONNECT_TYPE_TDLS = 1;

// Null leaves the status line alone. The reset event is not listed because its case shows a text
// of its own, with the device type.
const char *EventName(UCHAR event)
{
    switch (event) {
    case WDPEVENT_START_WDP_CONNECTION: return "WDPEVENT_START_WDP_CONNECTION";
    case WDPEVENT_DEV_SEND_FRAME: return "WDPEVENT_DEV_SEND_FRAME";
    case WDPEVENT_QUERY_WDP_TABLE: return "WDPEVENT_QUERY_WDP_TABLE";
    case WDPEVENT_GENERATE_ACTION: return "WDPEVENT_GENERATE_ACTION";
    case WDPEVENT_PRESET_TESTPARAMETERS: return "WDPEVENT_PRESET_TESTPARAMETERS";
    case WDPEVENT_TDLS_TEARDOWN: return "WDPEVENT_TDLS_TEARDOWN";
    default: return nullptr;
    }
}

// Standby and the RTSP messages go by this test, whereas the back-channel and action branches
// treat every role other than 0 as the sink. A new role value would therefore be a sink in some
// places and not in others.
bool IsSinkRole(int role)
{
    return role == 1 || role == 2;
}

} // namespace

void WDPSigma::DoWDPSigmaEvent(WDP_STATUS_RECORD status)
{
    const UCHAR event = status.WDPStatus;
    DebugLog(3, "[QnUI][WDP][Sigma] WDPStatus=%u\n", event);
    // The driver asks for a table refresh on its own as well, whenever a
    // link comes or goes: outside test mode that is no news for the status
    // line, which keeps what the session last said (a failed server start).
    const bool ownRefresh = event == WDPEVENT_QUERY_WDP_TABLE && !m_bIsWDPSigma;
    if (const char *name = EventName(event); name && !ownRefresh)
        m_window.ShowStatus(name);
    switch (event) {
    case WDPEVENT_START_WDP_CONNECTION: {
        const WDP_STATUS_START_CONNECTION &e = status.StartConnection;
        m_chTDLS = e.bTDLS;
        DebugLog(3, "[QnUI][WDP][Sigma] Couple=%u\n", e.Couple);
        // An address of six zero bytes stands for none; the window then keeps the peer it has.
        if (std::any_of(std::begin(e.PeerMac), std::end(e.PeerMac), [](UCHAR b) { return b != 0; })) {
            // Six pairs of digits, five colons and the terminator make exactly 18.
            char mac[18];
            std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", e.PeerMac[0], e.PeerMac[1], e.PeerMac[2],
                          e.PeerMac[3], e.PeerMac[4], e.PeerMac[5]);
            m_window.SetConnectedMac(mac);
        }
        // 1 connects over TDLS and hands the peer's address on; 0 connects over P2P, where the
        // table is queried first and no address is passed. Other values start nothing, though the
        // peer's address has been set by then.
        if (m_chTDLS == 1) {
            char mac[18] = {};
            if (std::any_of(std::begin(e.PeerMac), std::end(e.PeerMac), [](UCHAR b) { return b != 0; }))
                std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", e.PeerMac[0], e.PeerMac[1],
                              e.PeerMac[2], e.PeerMac[3], e.PeerMac[4], e.PeerMac[5]);
            m_window.SetStatusConnect(CONNECT_TYPE_TDLS, mac);
            m_window.StartWDPConnect();
        } else if (m_chTDLS == 0) {
            m_window.QueryWDPTable();
            m_window.SetStatusConnect(CONNECT_TYPE_P2P, "");
            m_window.StartWDPConnect();
        }
        break;
    }
    case WDPEVENT_DEV_SEND_FRAME: {
        const WDP_STATUS_SEND_FRAME &e = status.SendFrame;
        // One frame event can carry both an RTSP message and a parameter, so both handlers run,
        // the message first. Each of them merely logs a value that is not for it. Frame name 2 is
        // accepted without any action.
        if (e.FrameName == 1) {
            DoWDPSigmaRTSPEvent(e.RtspMsgType);
            DoWDPSigmaSetParameterEvent(e.SetParameter, e.apReNesotiateParam);
        } else if (e.FrameName != 2)
            DebugLog(2, "[QnUI][WDP][Sigma] FrameName=%u\n", e.FrameName);
        break;
    }
    case WDPEVENT_RESET_DEFAULT: {
        const USHORT devInfo = status.ResetDefault.DevInfo;
        char text[64];
        std::snprintf(text, sizeof text, "WDPEVENT_RESET_DEFAULT\nDevType=%u",
                      static_cast<unsigned>(QnGetBits(devInfo, WDP_DEVINFO_DeviceType)));
        m_window.ShowStatus(text);
        // The running session is torn down before the lists, the parameters and both sides go back
        // to their defaults, so the teardown still works on the state the session had.
        m_window.BtnWDPTeardownClick();
        std::memset(m_VideoList, 0, sizeof m_VideoList);
        m_TestParameters = TEST_PARAMETERS{};
        m_chTDLS = 0;
        // A reset is what switches test mode on. From then on the driver's table refreshes appear
        // in the status line too, which ownRefresh held back before.
        m_bIsWDPSigma = TRUE;
        m_window.WriteTestConfig(CONFIG_MODE_WDP_ENABLED, devInfo);
        m_window.SetWDPEventHandleToDriver();
        m_Source.SourceSetDefault();
        m_Sink.SinkSetDefault();
        m_window.ForgetPeerAddress();
        QnCall(QNWLAPI.QNWL_WlanDeleteAllWindowsProfiles);
        m_window.StopSessionTimers();
        // This entry point may be null in the loaded library, so it is tested before the call and
        // its absence is logged.
        if (QNWLAPI.QNWL_CleanPort2DhcpIPAddress)
            QNWLAPI.QNWL_CleanPort2DhcpIPAddress();
        else
            DebugLog(1, "[QnUI][WDP][Sigma] QNWL_CleanPort2DhcpIPAddress missing\n");
        break;
    }
    case WDPEVENT_QUERY_WDP_TABLE: m_window.GetUpdateDiscovery(); break;
    case WDPEVENT_GENERATE_ACTION: {
        const WDP_STATUS_GENERATE_ACTION &e = status.GenerateAction;
        DoWDPSigmaAction(e.Action, e.UIBCType, e.UIBCPrepare, e.InputVideoType);
        break;
    }
    case WDPEVENT_PRESET_TESTPARAMETERS: DoPresetTestParameter(status.TestParameters.Parameters); break;
    case WDPEVENT_TDLS_TEARDOWN:
        // Both sides are stopped without asking for the role.
        m_Sink.Stop();
        m_Source.StopRTSPServer();
        break;
    default: break;
    }
}

// The meaning of the first two values depends on the last preset: with UIBC_Gen set they switch
// generic input, else with UIBC_HID set the HID input, and with neither they do nothing. If both
// bits are set, generic wins.
void WDPSigma::DoWDPSigmaSetParameterEvent(int setParameter, BYTE apReNesotiateParam)
{
    const DWORD p = m_TestParameters.word;
    const bool gen = QnGetBits(p, TEST_PARAM_UIBC_Gen) != 0;
    const bool hid = QnGetBits(p, TEST_PARAM_UIBC_HID) != 0;
    DebugLog(3, "[QnUI][WDP][Sigma] SetParameter=%d UIBC_Gen=%d UIBC_HID=%d\n", setParameter, gen, hid);
    const int role = m_window.Role();
    switch (setParameter) {
    case FRAME_CONFIG_CAPUIBCKEYBOARD:
    case 1:
        if (gen) {
            // 0 switches off and 1 switches on; the HID branch below follows the same rule.
            if (role != 0)
                m_Sink.SnDoWork(setParameter == 0 ? SINK_WORK_UIBC_GENERIC_OFF : SINK_WORK_UIBC_GENERIC_ON);
            else {
                // As the source, a generic request becomes I2C work instead: step 2 for either
                // value, and step 4 after it when the value is 1. The HID branch has nothing for
                // the source.
                m_Source.SigmaI2C(2);
                if (setParameter == 1)
                    m_Source.SigmaI2C(4);
            }
        } else if (hid) {
            if (role != 0)
                m_Sink.SnDoWork(setParameter == 0 ? SINK_WORK_UIBC_HID_OFF : SINK_WORK_UIBC_HID_ON);
        }
        break;
    case FRAME_CONFIG_CAPRENEGO:
        if (role == 0)
            m_Source.SigmaAVFormatChange(apReNesotiateParam);
        else
            DebugLog(2, "[QnUI][WDP][Sigma] format change in a sink role\n");
        break;
    case FRAME_CONFIG_STANDBY:
        if (IsSinkRole(role))
            m_Sink.SnStandby();
        else if (role == 0)
            m_Source.SoStandby();
        else
            DebugLog(2, "[QnUI][WDP][Sigma] standby in role %d\n", role);
        break;
    case FRAME_CONFIG_UIBCSETTINGENABLE:
    case FRAME_CONFIG_UIBCSETTINGDISABLE:
        if (role != 0)
            DebugLog(2, "[QnUI][WDP][Sigma] back-channel setting in a sink role\n");
        else if (setParameter == FRAME_CONFIG_UIBCSETTINGENABLE)
            m_Source.SoUIBCEnable();
        else
            m_Source.SoUIBCDisable();
        break;
    case FRAME_CONFIG_ROUTE_AUDIO:
    case FRAME_CONFIG_3DVIDEOPARAM:
    case FRAME_CONFIG_2DVIDEOPARAM: DebugLog(3, "[QnUI][WDP][Sigma] SetParameter %d\n", setParameter); break;
    // The usual case for a frame event that carries just an RTSP message, since DoWDPSigmaEvent
    // calls this handler for those too. Hence the higher log level.
    case -1: DebugLog(4, "[QnUI][WDP][Sigma] no SET_PARAMETER frame\n"); break;
    default: DebugLog(2, "[QnUI][WDP][Sigma] SetParameter %d undefined\n", setParameter); break;
    }
}

// Pause, play and teardown are carried out by a sink, the three triggers by the source. A message
// that is acted on returns at once, so reaching the end means that it did not fit the role or is
// unknown, and the log says so.
void WDPSigma::DoWDPSigmaRTSPEvent(int rtspMsgType)
{
    const int role = m_window.Role();
    const bool sink = IsSinkRole(role);
    switch (rtspMsgType) {
    case FRAME_CONFIG_PAUSE:
        if (sink)
            return m_Sink.RTSPPause();
        break;
    case FRAME_CONFIG_PLAY:
        if (sink)
            return m_Sink.RTSPPlay();
        break;
    case FRAME_CONFIG_TEARDOWN:
        if (sink)
            return m_Sink.Stop();
        break;
    case FRAME_CONFIG_TRIGGERPAUSE:
        if (role == 0)
            return m_Source.TriggerPause();
        break;
    case FRAME_CONFIG_TRIGGERPLAY:
        if (role == 0)
            return m_Source.TriggerPlay();
        break;
    case FRAME_CONFIG_TRIGGERTEARDOWN:
        if (role == 0)
            return m_Source.TriggerTeardown();
        break;
    default: break;
    }
    DebugLog(3, "[QnUI][WDP][Sigma] RtspMsgType %d in role %d: nothing\n", rtspMsgType, role);
}

// The same action number means different work on each side. The source prepares the desktop or
// sends requests and returns from its own block; everything below that block belongs to the sink,
// which generates the input.
void WDPSigma::DoWDPSigmaAction(int action, int uibcType, int uibcPrepare, int inputVideoType)
{
    const int role = m_window.Role();
    if (role == 0) {
        switch (action) {
        case ACTION_UIBC_GEN:
            if (uibcPrepare == 1)
                m_window.OpenTextEditor();
            else if (uibcPrepare == 2)
                m_window.AskOperator("Please don't move cursor and watch cursor", "Warning!");
            break;
        case ACTION_UIBC_HID:
            if (uibcPrepare == 1)
                m_window.OpenTextEditor();
            break;
        case ACTION_FRAMESKIP: m_Source.SigmaFrameskip(5); break;
        case ACTION_INPUTVIDEO:
            // The two known kinds of input video differ from an unknown one in the log entry
            // alone; no video is switched.
            if (inputVideoType == VIDEO_PROTECTED || inputVideoType == VIDEO_UNPROTECTED)
                DebugLog(2, "[QnUI][WDP][Sigma] input video %d not supported\n", inputVideoType);
            else
                DebugLog(1, "[QnUI][WDP][Sigma] input video %d unknown\n", inputVideoType);
            break;
        // 128 bytes is one EDID block. A sink that answers with AnswerI2CRequest sends 130 bytes
        // for it: status, count and zeros.
        case ACTION_I2CREAD: m_Source.SendReadRequest(i2c::kEdidAddress, 128); break;
        case ACTION_I2CWRITE: m_Source.SendWriteRequest(i2c::kEdidAddress); break;
        case ACTION_IDRREQ: DebugLog(3, "[QnUI][WDP][Sigma] IDR request as source\n"); break;
        default: DebugLog(2, "[QnUI][WDP][Sigma] action %d unknown\n", action); break;
        }
        return;
    }
    switch (action) {
    case ACTION_UIBC_GEN:
        if (uibcType == 2) {
            // The pointer goes straight down: the first coordinate stays at 20 while the second
            // runs from 20 to 9920 in steps of 100. A receiver that knows its picture size skips
            // the positions below the picture, see ToScreen.
            for (int i = 0; i < 100; ++i) {
                m_Sink.SendMouseMoveUIBC(uibc::GENERIC_MOVE, 20, 20 + 100 * i, 0, 0);
                m_window.Pause(100);
            }
        } else if (uibcType == 1) {
            // Covers the digits 0 to 9 (48 to 57), the codes 58 to 64 between them and the
            // letters, and A to I (65 to 73). Each down is followed by its up before the pause, so
            // no key stays held between two codes.
            for (int code = 48; code <= 73; ++code) {
                m_Sink.SendMouseMoveUIBC(uibc::GENERIC_KEY_DOWN, 0, 0, code, 0);
                m_Sink.SendMouseMoveUIBC(uibc::GENERIC_KEY_UP, 0, 0, code, 0);
                m_window.Pause(10);
            }
        } else
            DebugLog(2, "[QnUI][WDP][Sigma] UIBCType %d\n", uibcType);
        break;
    case ACTION_UIBC_HID:
        if (uibcType == 2) {
            m_Sink.SendMouseMoveUIBC(uibc::HID_MOUSE, 10, 10, 0, 0);
            m_window.Pause(100);
        } else if (uibcType == 1) {
            // A HID report describes which keys are down, so every one of the 66 codes is followed
            // by a report with code 0, which says that none is. Without it, a receiver that tracks
            // state would take the key as still held.
            for (int code = 65; code <= 130; ++code) {
                m_Sink.SendMouseMoveUIBC(uibc::HID_KEYBOARD, 0, code, 0, 0);
                m_window.Pause(10);
                m_Sink.SendMouseMoveUIBC(uibc::HID_KEYBOARD, 0, 0, 0, 0);
            }
        } else
            DebugLog(2, "[QnUI][WDP][Sigma] UIBCType %d\n", uibcType);
        break;
    case ACTION_IDRREQ: m_Sink.RTSPIDRRequest(); break;
    default: DebugLog(3, "[QnUI][WDP][Sigma] action %d in a sink role\n", action); break;
    }
}

// Keeps the whole word for DoWDPSigmaSetParameterEvent and acts at once on three of its fields:
// the device type, the EDID support and the video format.
void WDPSigma::DoPresetTestParameter(TEST_PARAMETERS parameters)
{
    m_TestParameters = parameters;
    const DWORD p = parameters.word;
    m_window.SetUIDeviceType(static_cast<int>(QnGetBits(p, TEST_PARAM_WfdDevType)));
    // Serves the log below and nothing else: a field added or left out here changes no behaviour.
    static constexpr std::pair<const char *, QnBitField> kBits[] = {
        {"WfdDevType", TEST_PARAM_WfdDevType},
        {"UIBC_Gen", TEST_PARAM_UIBC_Gen},
        {"UIBC_HID", TEST_PARAM_UIBC_HID},
        {"UI_Input_Keyboard", TEST_PARAM_UI_Input_Keyboard},
        {"UI_Input_SingleTouchMouse", TEST_PARAM_UI_Input_SingleTouchMouse},
        {"UI_Input_MultiTouchMouse", TEST_PARAM_UI_Input_MultiTouchMouse},
        {"UIBC_Prepare", TEST_PARAM_UIBC_Prepare},
        {"HDCP", TEST_PARAM_HDCP},
        {"FrameSkip", TEST_PARAM_FrameSkip},
        {"AvChange", TEST_PARAM_AvChange},
        {"Standby", TEST_PARAM_Standby},
        {"InputVideo", TEST_PARAM_InputVideo},
        {"VideoFormat", TEST_PARAM_VideoFormat},
        {"I2C", TEST_PARAM_I2C},
        {"VideoRecovery", TEST_PARAM_VideoRecovery},
        {"PrefDisplay", TEST_PARAM_PrefDisplay},
        {"ServiceDiscovery", TEST_PARAM_ServiceDiscovery},
        {"ThreeDVideo", TEST_PARAM_ThreeDVideo},
        {"MultiTxStream", TEST_PARAM_MultiTxStream},
        {"TimeSync", TEST_PARAM_TimeSync},
        {"EDID", TEST_PARAM_EDID},
        {"CoupledCap", TEST_PARAM_CoupledCap},
    };
    for (const auto &[name, field] : kBits)
        DebugLog(3, "[QnUI][WDP][Sigma] %s=%u\n", name, static_cast<unsigned>(QnGetBits(p, field)));
    // The source is told in both cases, so a preset without the EDID bit also takes back the
    // support that an earlier one announced.
    m_Source.SendQNWDP_DoWork(nullptr, QnGetBits(p, TEST_PARAM_EDID) ? WORK_SUPPORT_EDID : WORK_NOTSUPPORT_EDID,
                              nullptr);
    // Format 2 has the driver's list read now; 0 keeps what is there. 3 is logged as an error and
    // does not stop the preset, whose other fields are already applied.
    switch (QnGetBits(p, TEST_PARAM_VideoFormat)) {
    case 2: QueryVideoarray(); break;
    case 3: DebugLog(1, "[QnUI][WDP][Sigma] VIDEOFORMATS error\n"); break;
    case 0: DebugLog(3, "[QnUI][WDP][Sigma] video formats stay as they are\n"); break;
    default: break;
    }
}

// Translates format numbers into one bit each: 2 to 19 become CEA bits 0 to 17, 20 to 50 VESA bits
// 0 to 30, and 51 to 82 HH bits 0 to 31. The list 2, 5, 20, 51, 0 gives 0x9, 0x1 and 0x1. Numbers
// outside these ranges set no bit, and a repeated number changes nothing.
void WDPSigma::VideoListMasks(const BYTE (&list)[WDP_VIDEO_ARRAY_SIZE], ULONG &cea, ULONG &vesa, ULONG &hh)
{
    cea = vesa = hh = 0;
    for (BYTE entry : list) {
        // Zero ends the list: entries behind it are not looked at, and a full array needs no
        // terminator. The log loop in QueryVideoarray stops by the same rule.
        if (entry == 0)
            break;
        if (entry >= 2 && entry <= 19)
            cea |= 1u << (entry - 2);
        else if (entry >= 20 && entry <= 50)
            vesa |= 1u << (entry - 20);
        else if (entry >= 51 && entry <= 82)
            hh |= 1u << (entry - 51);
    }
}

// Has the driver fill m_VideoList, which then holds the raw numbers until the next query or a
// reset. The masks are worked out for the log and not kept.
void WDPSigma::QueryVideoarray()
{
    ULONG returned = 0;
    const int result = QnCall(QNWLAPI.QNWL_OIDQueryInfo, QT_OID_WDP_VIDEO_ARRAY, static_cast<void *>(m_VideoList),
                              static_cast<ULONG>(sizeof m_VideoList), &returned);
    DebugLog(3, "[QnUI][WDP][Sigma] QT_OID_WDP_VIDEO_ARRAY = %d\n", result);
    for (size_t i = 0; i < WDP_VIDEO_ARRAY_SIZE; ++i) {
        DebugLog(3, "[QnUI][WDP][Sigma] video list[%u]=%u\n", static_cast<unsigned>(i), m_VideoList[i]);
        if (m_VideoList[i] == 0)
            break;
    }
    ULONG cea = 0, vesa = 0, hh = 0;
    VideoListMasks(m_VideoList, cea, vesa, hh);
    DebugLog(3, "[QnUI][WDP][Sigma] ulCEASup=0x%X ulVESASup=0x%X ulHHSup=0x%X\n", cea, vesa, hh);
}

// Reads two settings that act independently of each other. Test mode itself, m_bIsWDPSigma, is not
// set here: this just gets the driver's events flowing, and the reset event among them switches
// the mode on.
void WDPSigma::TimerCheckIfWDPSogmaRun()
{
    // Text that does not begin with a number gives 0 and counts as off; any other number counts as
    // on, negative ones too.
    const int sigma = std::atoi(ReadINIStr(IniKeys::WDPSigma).c_str());
    DebugLog(3, "[QnUI][WDP][Sigma] WDPSigma=%d\n", sigma);
    if (sigma) {
        m_window.TurnOnWiFiDirect();
        m_window.SetWDPEventHandleToDriver();
    }
    const int debugButton = std::atoi(ReadINIStr(IniKeys::DebugButton).c_str());
    DebugLog(3, "[QnUI][WDP][Sigma] DebugButton=%d\n", debugButton);
    if (debugButton)
        m_window.ShowWiFiDisplayButton();
}
