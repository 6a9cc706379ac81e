#pragma once
// The interface of the Wi-Fi Display libraries beside the executable:
// QnWDPAPI.dll (RTSP server and capability exchange of the source),
// WFDSource.dll or NetDisplayLib.dll (screen capture, H.264, MPEG-TS over
// RTP) and StreamDll.dll (the sink's RTSP client and player). Their records,
// codes, call-back types and one PFN_ type per entry point.
#include "platform/win32/Types.h"

#include <cstddef>

// A peer refused for not being the user's (QNWDP_CB_CLIENT_REFUSED,
// SINK_PEER_REFUSED): its address and port, and whose socket it is.
struct WDP_PEER_REFUSAL {
    char szAddress[64]; // "127.0.49.100:40312", zero-terminated
    LONG lUid;          // the account that holds it; -1 when none is known
    char szReason[160]; // why, in words, zero-terminated
};
static_assert(sizeof(WDP_PEER_REFUSAL) == 228);

// ---------------------------------------------------------------------------
// QnWDPAPI.dll

// The protocol library's call-back: (code, text, unused, data), on the
// library's thread. text is the client's IP for QNWDP_CB_CLIENT_CONNECTED,
// QNWDP_CB_CLIENT_CLOSED and QNWDP_CB_M7_RESPONSE.
using PFN_QNWDP_CALLBACK = void (*)(int code, const char *text, void *unused, void *data);

constexpr int QNWDP_RTSP_PORT = 7236;

// QNWDP_StartOrStopRTSPServer results
constexpr int QNWDP_OK = 0;
constexpr int QNWDP_ERROR_FAILURE = 1;
constexpr int QNWDP_ERROR_RTSP_SERVER_START_FAIL_PORT = 3;
constexpr int QNWDP_ERROR_RTSP_SERVER_STOP_TIMEOUT = 6;

// QNWDP_TriggerMethod methods
constexpr int QNWDP_TRIGGER_PAUSE = 0;
constexpr int QNWDP_TRIGGER_PLAY = 1;
constexpr int QNWDP_TRIGGER_TEARDOWN = 2;

// Call-back codes. Requests and responses are named by the session's message
// numbers: M1 OPTIONS (source), M2 OPTIONS (sink), M3 GET_PARAMETER, M4
// SET_PARAMETER, M5 trigger SETUP, M6 SETUP, M7 PLAY, M9 TEARDOWN, M10 PAUSE.
constexpr int QNWDP_CB_CLIENT_CONNECTED = 0; // text: the sink's IP
constexpr int QNWDP_CB_CLIENT_CLOSED = 1;
// A connection the server closed before a byte of a session passed: its
// other end is not a socket of the user the library runs for (another local
// account's, or one whose owner the system cannot tell). text: its IP;
// data: WDP_PEER_REFUSAL.
constexpr int QNWDP_CB_CLIENT_REFUSED = 2;
constexpr int QNWDP_CB_M1_REQUEST = 10;
constexpr int QNWDP_CB_M1_RESPONSE = 11;
constexpr int QNWDP_CB_M2_REQUEST = 12;
constexpr int QNWDP_CB_M2_RESPONSE = 13;
constexpr int QNWDP_CB_M3_REQUEST = 14;
constexpr int QNWDP_CB_M3_RESPONSE = 15; // data: int, the sink's I2C port
constexpr int QNWDP_CB_M4_REQUEST = 16;
constexpr int QNWDP_CB_M4_RESPONSE = 17;
constexpr int QNWDP_CB_M5_REQUEST = 18;
constexpr int QNWDP_CB_M5_RESPONSE = 19;
constexpr int QNWDP_CB_M6_REQUEST = 20;
constexpr int QNWDP_CB_M6_RESPONSE = 21;
constexpr int QNWDP_CB_M7_REQUEST = 22;
constexpr int QNWDP_CB_M7_RESPONSE = 23; // data: WDP_RTP_PORTS
constexpr int QNWDP_CB_M9_REQUEST = 24;
constexpr int QNWDP_CB_M9_RESPONSE = 25;
constexpr int QNWDP_CB_M10_REQUEST = 26;
constexpr int QNWDP_CB_M10_RESPONSE = 27; // data: int, non-zero = standby
constexpr int QNWDP_CB_STANDBY = 45;
constexpr int QNWDP_CB_IDR_REQUEST = 46;
constexpr int QNWDP_CB_KEEPALIVE_SENT = 48;
constexpr int QNWDP_CB_KEEPALIVE_RECEIVED = 49;
constexpr int QNWDP_CB_SINK_VIDEO_FORMAT = 52; // data: WFD_VIDEO_FORMAT_INFO
constexpr int QNWDP_CB_SINK_TYPE = 55;         // data: int, 1 primary sink
constexpr int QNWDP_CB_SET_VIDEO_FORMAT = 58;  // data: WFD_VIDEO_FORMAT_INFO

// QNWDP_DoWork codes
constexpr int WORK_SEND_STANDBY = 2;
constexpr int WORK_SET_SUPPORT_UIBC = 3;
constexpr int WORK_SET_NOTSUPPORT_UIBC = 4;
constexpr int WORK_SCREEN_SIZE_DONE = 5;
constexpr int WORK_GO_STANDBY = 7;
constexpr int WORK_SETTINGS_DONE = 8;
constexpr int WORK_SET_UIBC_PORT = 9;  // int
constexpr int WORK_FORMAT_CHANGE = 10; // WDP_TIMING
constexpr int WORK_KEEPALIVE = 11;
constexpr int WORK_UIBC_ENABLE = 12;
constexpr int WORK_UIBC_DISABLE = 13;
constexpr int WORK_SET_RTP_PORT0 = 16;         // int
constexpr int WORK_SET_RTP_PORT1 = 17;         // int
constexpr int WORK_SET_VIDEO_FORMATS = 20;     // VIDEO_FORMATS
constexpr int WORK_SET_SCREEN_WIDTH = 21;      // int
constexpr int WORK_SET_SCREEN_HEIGHT = 22;     // int
constexpr int WORK_SET_KEEPALIVE_TIMEOUT = 23; // int, seconds
constexpr int WORK_SET_UIBC_CATEGORY = 24;     // int
constexpr int WORK_SUPPORT_EDID = 25;
constexpr int WORK_NOTSUPPORT_EDID = 26;
constexpr int WORK_SET_SUPPORT_GENERIC = 27; // int

// The formats a source offers (QNWDP_DoWork WORK_SET_VIDEO_FORMATS).
struct VIDEO_FORMATS {
    UCHAR ucProfile; // bit 0 constrained baseline, bit 1 constrained high
    UCHAR ucLevel;   // bits 0-4: levels 3.1, 3.2, 4, 4.1, 4.2
    UCHAR Reserved2[2];
    ULONG ulCEASup;
    ULONG ulVESASup;
    ULONG ulHHSup;
    ULONG Reserved16;
};
static_assert(sizeof(VIDEO_FORMATS) == 20);
static_assert(offsetof(VIDEO_FORMATS, ulCEASup) == 4);
static_assert(offsetof(VIDEO_FORMATS, ulHHSup) == 12);

// A sink's formats (QNWDP_CB_SINK_VIDEO_FORMAT) or the negotiated one
// (QNWDP_CB_SET_VIDEO_FORMAT, one bit set in one mask).
struct WFD_VIDEO_FORMAT_INFO {
    UCHAR ucNative;
    UCHAR ucPreferredDisplayMode; // non-zero: the sink supports it
    UCHAR Reserved2[6];
    UCHAR ucProfile; // bitmap as in VIDEO_FORMATS
    UCHAR ucLevel;
    UCHAR Reserved10[2];
    ULONG ulCEAMask;
    ULONG ulVESAMask;
    ULONG ulHHMask;
    UCHAR Reserved24[264];
};
static_assert(sizeof(WFD_VIDEO_FORMAT_INFO) == 288);
static_assert(offsetof(WFD_VIDEO_FORMAT_INFO, ucProfile) == 8);
static_assert(offsetof(WFD_VIDEO_FORMAT_INFO, ulCEAMask) == 12);
static_assert(offsetof(WFD_VIDEO_FORMAT_INFO, ulHHMask) == 20);

// The sink's RTP ports of a QNWDP_CB_M7_RESPONSE; zero = none.
struct WDP_RTP_PORTS {
    USHORT iPort0;
    USHORT iPort1;
};
static_assert(sizeof(WDP_RTP_PORTS) == 4);

// A format change (WORK_FORMAT_CHANGE).
struct WDP_TIMING {
    char PTS[12]; // "%010u", zero-terminated
    char DTS[12];
    int iNative; // 0 CEA, 1 VESA, 2 HH
    int iBit;    // row of the new format in that table
};
static_assert(sizeof(WDP_TIMING) == 32);
static_assert(offsetof(WDP_TIMING, iNative) == 24);

// ---------------------------------------------------------------------------
// WFDSource.dll / NetDisplayLib.dll

// WFD_StartMpegtsCapture stream types: which of the sink's RTP ports is used.
constexpr int WFD_STREAM_PORT0 = 0;
constexpr int WFD_STREAM_PORT1 = 2;
constexpr int WFD_STREAM_BOTH = 3;
constexpr int WFD_STREAM_NONE = 255;

// The source's own RTP ports.
constexpr int WFD_SOURCE_RTP_PORT0 = 55650;
constexpr int WFD_SOURCE_RTP_PORT1 = 55750;

// ---------------------------------------------------------------------------
// StreamDll.dll

// The player's call-back: (code, 0, 0, data), on the player's threads.
using PFN_STREAM_CALLBACK = void (*)(int code, int reserved1, int reserved2, void *data);

constexpr int SINK_ACCEPT_TRIGGER_PAUSE = 0;
constexpr int SINK_ACCEPT_TRIGGER_PLAY = 1;
constexpr int SINK_ACCEPT_TRIGGER_TEARDOWN = 2;
constexpr int SINK_ACCEPT_M7_RESPONSE_OK = 3; // data: session id text
constexpr int SINK_ACCEPT_UIBC_PORT = 4;      // data: int
constexpr int SINK_ACCEPT_VIDEO_NATIVE = 5;
constexpr int SINK_ACCEPT_VIDEO_CODEC = 6; // data: WFD_VIDEO_LIST
constexpr int SINK_ACCEPT_UIBC_ENABLE = 7;
constexpr int SINK_ACCEPT_UIBC_DISABLE = 8;
constexpr int SINK_ACCEPT_PREFERRED_DISPLAY_MODE = 9; // data: WFD_PREFERRED_DISPLAY_MODE
constexpr int SINK_SEC_SN_COUPLED = 10;
constexpr int SINK_SEC_SN_COUPLEDTEARDOWN = 11;
constexpr int SINK_DELIVER_WATCHVARIABLE = 12; // data: the player's watch byte
constexpr int SINK_CLOSE_SOCKETNUM = 13;
constexpr int SINK_ACCEPT_UIBC_TYPE = 14; // data: int, non-zero generic
// The source's server, or a sender of media datagrams, is not the user's:
// the connection is closed before a byte of the session passed, the
// datagrams are dropped. data: WDP_PEER_REFUSAL.
constexpr int SINK_PEER_REFUSED = 15;
// The player's window on the X11 display, shown, or gone (0): what a window
// of the program that speaks of the session opens over. data: unsigned long,
// the window's id.
constexpr int SINK_PLAYER_WINDOW = 16;

// GetPlayerState
constexpr int PLAYER_NOTHING_SPECIAL = 0;
constexpr int PLAYER_OPENING = 1;
constexpr int PLAYER_BUFFERING = 2;
constexpr int PLAYER_PLAYING = 3;
constexpr int PLAYER_PAUSED = 4;
constexpr int PLAYER_STOPPED = 5;
constexpr int PLAYER_ENDED = 6;
constexpr int PLAYER_ERROR = 7;

// DoWork codes
constexpr int SINK_WORK_STANDBY = 2;
constexpr int SINK_WORK_PLAY = 3;
constexpr int SINK_WORK_IDR = 4;
constexpr int SINK_WORK_UIBC_GENERIC_ON = 5;
constexpr int SINK_WORK_UIBC_GENERIC_OFF = 6;
constexpr int SINK_WORK_PAUSE = 12;
constexpr int SINK_WORK_UIBC_HID_ON = 13;
constexpr int SINK_WORK_UIBC_HID_OFF = 14;

// The sink's RTP ports.
constexpr int SINK_RTP_PORT0 = 55050;
constexpr int SINK_RTP_PORT1 = 55150;

// The negotiated video codec (SINK_ACCEPT_VIDEO_CODEC).
struct WFD_VIDEO_LIST {
    UCHAR ucProfile;
    UCHAR ucLevel;
    UCHAR Reserved2[14];
    ULONG ulCEAMask;
    ULONG ulVESAMask;
    ULONG ulHHMask;
    UCHAR Reserved28[28];
};
static_assert(sizeof(WFD_VIDEO_LIST) == 56);
static_assert(offsetof(WFD_VIDEO_LIST, ulCEAMask) == 16);
static_assert(offsetof(WFD_VIDEO_LIST, ulHHMask) == 24);

// The source's preferred display mode (SINK_ACCEPT_PREFERRED_DISPLAY_MODE).
struct WFD_PREFERRED_DISPLAY_MODE {
    ULONG ulPixelClock;
    ULONG ulWidth; // 0: none
    UCHAR Reserved8[12];
    ULONG ulHeight;
    UCHAR Reserved24[84];
};
static_assert(sizeof(WFD_PREFERRED_DISPLAY_MODE) == 108);
static_assert(offsetof(WFD_PREFERRED_DISPLAY_MODE, ulWidth) == 4);
static_assert(offsetof(WFD_PREFERRED_DISPLAY_MODE, ulHeight) == 20);

// ---------------------------------------------------------------------------

#define QNWDP_FN(ret, name, params)  using PFN_##name = ret(*) params;
#define WFD_FN                       QNWDP_FN
#define STREAM_FN(ret, name, params) using PFN_STREAM_##name = ret(*) params;
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
