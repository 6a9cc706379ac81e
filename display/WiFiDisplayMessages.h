#pragma once
// Messages of the Wi-Fi Display window. The event thread, the source and
// sink engines and the input panel post them; the window handles them.
#include "platform/win32/Window.h"

constexpr UINT MSG_WIFIDISPLAY_EVENET = WM_USER + 16;             // 1040
constexpr UINT MSG_SOURCE_RECEIVE_WPDCONNECT = WM_USER + 18;      // 1042
constexpr UINT MSG_SOURCE_SET_SESSIONID_TO_DRIVER = WM_USER + 19; // 1043
constexpr UINT MSG_SINK_SET_SESSIONID_TO_DRIVER = WM_USER + 20;   // 1044
constexpr UINT MSG_SOURCE_PLAY_STREAM = WM_USER + 21;             // 1045
constexpr UINT MSG_SOURCE_PAUSE_STREAM = WM_USER + 22;            // 1046
constexpr UINT MSG_SOURCE_STOP_STREAM = WM_USER + 23;             // 1047
constexpr UINT MSG_SOURCE_IDR = WM_USER + 24;                     // 1048
constexpr UINT MSG_SINK_ENABLE_UIBC = WM_USER + 25;               // 1049
constexpr UINT MSG_SINK_DISABLE_UIBC = WM_USER + 32;              // 1056
constexpr UINT MSG_GOIN_STANDBY = WM_USER + 48;                   // 1072
constexpr UINT MSG_SINK_RECEIVE_M7_OK = WM_USER + 49;             // 1073
constexpr UINT MSG_SINK_SEND_PAUSE = WM_USER + 50;                // 1074
constexpr UINT MSG_SINK_SEND_PLAY = WM_USER + 51;                 // 1075
constexpr UINT MSG_SINK_SEND_TEARDOWN = WM_USER + 52;             // 1076
constexpr UINT MSG_SOURCE_CREATE_UIBC_THREAD = WM_USER + 53;      // 1077
constexpr UINT MSG_SOURCE_START_SERVER = WM_USER + 54;            // 1078
constexpr UINT MSG_SOURCE_STOP_SERVER = WM_USER + 55;             // 1079
constexpr UINT MSG_SOURCE_KEEPALIVE = WM_USER + 56;               // 1080
constexpr UINT MSG_WDP_P2P_DISCONNECT = WM_USER + 57;             // 1081
constexpr UINT MSG_UIBC_GENERIC_MOUSE_MOVE = WM_USER + 64;        // 1088
constexpr UINT MSG_UIBC_GENERIC_MOUSE_DOWN = WM_USER + 65;        // 1089
constexpr UINT MSG_UIBC_GENERIC_MOUSE_UP = WM_USER + 66;          // 1090
constexpr UINT MSG_UIBC_GENERIC_KEY_DOWN = WM_USER + 67;          // 1091
constexpr UINT MSG_UIBC_GENERIC_KEY_UP = WM_USER + 68;            // 1092
constexpr UINT MSG_UIBC_ZOOM_IN = WM_USER + 69;                   // 1093
constexpr UINT MSG_UIBC_ZOOM_OUT = WM_USER + 70;                  // 1094
constexpr UINT MSG_UIBC_HID_MOUSE_MOVE = WM_USER + 72;            // 1096
constexpr UINT MSG_UIBC_HID_LEFT_BUTTON = WM_USER + 73;           // 1097
constexpr UINT MSG_UIBC_HID_RIGHT_BUTTON = WM_USER + 80;          // 1104
constexpr UINT MSG_UIBC_HID_KEY = WM_USER + 81;                   // 1105
constexpr UINT MSG_SOURCE_STANDBY_SENT = WM_USER + 82;            // 1106
// The source engine: the connection of the sink that played closed without
// a teardown (the sink went away, or stopped answering keep-alives).
constexpr UINT MSG_SOURCE_SINK_LOST = WM_USER + 83; // 1107
// A peer was refused, before a byte of the session passed, for not being
// the user's (another local account's socket, or one whose owner cannot be
// told): wParam its IPv4 address (network order), lParam the uid of its
// account, -1 when none is known.
constexpr UINT MSG_WDP_PEER_REFUSED = WM_USER + 84; // 1108
// The source engine: a connection of the session's sink closed before the
// session played (its sink left, broke off, or gave way to another).
constexpr UINT MSG_SOURCE_SINK_LEFT = WM_USER + 85; // 1109
// A server of a session could not listen: another program holds its port.
// wParam the port; the text that says who holds it is wdpnet::TakenPortText().
constexpr UINT MSG_WDP_PORT_TAKEN = WM_USER + 86; // 1110
// The desktop's screen sharing (a Wayland desktop, through its portal) for
// the source's session changed: wParam the QnShareState, lParam 1 when the
// desktop let input come back.
constexpr UINT MSG_SOURCE_SCREEN_SHARE = WM_USER + 87; // 1111
// The sink's player showed its window, or closed it: WDPSink::PlayerWindow()
// says which.
constexpr UINT MSG_SINK_PLAYER_WINDOW = WM_USER + 88; // 1112
