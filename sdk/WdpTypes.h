#pragma once
// Wi-Fi Display records exchanged with QnWLAPI.dll and its private requests.
#include "sdk/WlanTypes.h"

// DevInfo: the Wi-Fi Display device-information bits,
// the same in WDP_CONFIG and WDP_TABLE_ENTRY.
constexpr QnBitField WDP_DEVINFO_DeviceType{0, 2}; // ROLE_
constexpr QnBitField WDP_DEVINFO_CoupledSinkBySource{2, 1};
constexpr QnBitField WDP_DEVINFO_CoupledSinkBySink{3, 1};
constexpr QnBitField WDP_DEVINFO_SessionAvailable{4, 2};
constexpr QnBitField WDP_DEVINFO_ServiceDiscovery{6, 1};
constexpr QnBitField WDP_DEVINFO_PreferredTDLS{7, 1};
constexpr QnBitField WDP_DEVINFO_ContentProtection{8, 1};
constexpr QnBitField WDP_DEVINFO_TimeSync{9, 1};

// Capability bits (WDP_CONFIG capability byte, WDP_TABLE_ENTRY ExtCapability).
constexpr UCHAR WDP_CAP_UIBC = 0x01;
constexpr UCHAR WDP_CAP_I2C = 0x02;
constexpr UCHAR WDP_CAP_PREFERRED_DISPLAY = 0x04;
constexpr UCHAR WDP_CAP_STANDBY = 0x08;

// QNWL_ReadWDPConfig / QNWL_WriteAndSetWDPConfig, both by address.
struct WDP_CONFIG {
    UCHAR ConfigMode; // CONFIG_MODE_WDP_ENABLED
    UCHAR Reserved1;
    USHORT DevInfo;
    USHORT ControlPort;  // 7236
    UCHAR Capability;    // WDP_CAP_ bits 0-3
    UCHAR Reserved[445]; // the library's, kept as read
};
static_assert(sizeof(WDP_CONFIG) == 452);
static_assert(offsetof(WDP_CONFIG, DevInfo) == 2);
static_assert(offsetof(WDP_CONFIG, ControlPort) == 4);
static_assert(offsetof(WDP_CONFIG, Capability) == 6);

constexpr ULONG MAX_WDP_TABLE_SIZE = 30;

// The peer table has 16-bit fields at odd offsets: byte-packed.
#pragma pack(push, 1)
struct WDP_TABLE_ENTRY {
    UCHAR Reserved0;
    UCHAR MacAddr[6];
    UCHAR AssociatedBSSID[6];
    USHORT DevInfo;
    USHORT MaxThroughput; // Mbps
    UCHAR CoupledSinkStatus;
    UCHAR CoupledSinkMac[6];
    USHORT SessionCtrlPort;
    UCHAR ExtCapability; // WDP_CAP_
    UCHAR Reserved27;
    UCHAR TDLSIP[4]; // most significant byte first
    UCHAR TDLSMac[6];
};

// A ring of ClientNumber entries starting at Start; both are checked
// against MAX_WDP_TABLE_SIZE before use.
struct WDP_TABLE {
    UCHAR Start;
    UCHAR ClientNumber;
    WDP_TABLE_ENTRY Entry[MAX_WDP_TABLE_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(WDP_TABLE_ENTRY) == 38);
static_assert(offsetof(WDP_TABLE_ENTRY, MacAddr) == 1);
static_assert(offsetof(WDP_TABLE_ENTRY, AssociatedBSSID) == 7);
static_assert(offsetof(WDP_TABLE_ENTRY, DevInfo) == 13);
static_assert(offsetof(WDP_TABLE_ENTRY, MaxThroughput) == 15);
static_assert(offsetof(WDP_TABLE_ENTRY, CoupledSinkStatus) == 17);
static_assert(offsetof(WDP_TABLE_ENTRY, CoupledSinkMac) == 18);
static_assert(offsetof(WDP_TABLE_ENTRY, SessionCtrlPort) == 24);
static_assert(offsetof(WDP_TABLE_ENTRY, ExtCapability) == 26);
static_assert(offsetof(WDP_TABLE_ENTRY, TDLSIP) == 28);
static_assert(offsetof(WDP_TABLE_ENTRY, TDLSMac) == 32);
static_assert(sizeof(WDP_TABLE) == 1142);
static_assert(offsetof(WDP_TABLE, Entry) == 2);

// Data of QT_OID_WDP_SESSION (set), zero-filled before use.
struct WDP_SESSION_RECORD {
    UCHAR Command; // WDP_SESSION_SET_IDS or WDP_SESSION_TDLS_TEARDOWN
    UCHAR Reserved1[7];
    char SessionId[64];  // zero-terminated, at most 63 characters
    char SessionId2[64]; // empty when none
    UCHAR Reserved136[12];
    UCHAR PeerMac[6]; // TDLS teardown only
    UCHAR Reserved154[298];
};
static_assert(sizeof(WDP_SESSION_RECORD) == 452);
static_assert(offsetof(WDP_SESSION_RECORD, SessionId) == 8);
static_assert(offsetof(WDP_SESSION_RECORD, SessionId2) == 72);
static_assert(offsetof(WDP_SESSION_RECORD, PeerMac) == 148);
constexpr UCHAR WDP_SESSION_SET_IDS = 7;
constexpr UCHAR WDP_SESSION_TDLS_TEARDOWN = 8;

// Data of QT_OID_WDP_DO_TDLS, zero-filled, then the action fields.
struct TDLS_REQUEST {
    ULONG Reserved0;
    UCHAR PeerMac[6];
    UCHAR ActionA;
    UCHAR ActionB;
    UCHAR ActionC;
    UCHAR Reserved13;
    USHORT ActionD;
    UCHAR Reserved16[8];
};
static_assert(sizeof(TDLS_REQUEST) == 24);
static_assert(offsetof(TDLS_REQUEST, PeerMac) == 4);
static_assert(offsetof(TDLS_REQUEST, ActionA) == 10);
static_assert(offsetof(TDLS_REQUEST, ActionD) == 14);

// Test parameters of the certification test mode, 4 bytes read as one
// little-endian word.
struct TEST_PARAMETERS {
    DWORD word;
};
static_assert(sizeof(TEST_PARAMETERS) == 4);
constexpr QnBitField TEST_PARAM_WfdDevType{0, 2};
constexpr QnBitField TEST_PARAM_UIBC_Gen{2, 1};
constexpr QnBitField TEST_PARAM_UIBC_HID{3, 1};
constexpr QnBitField TEST_PARAM_UI_Input_Keyboard{4, 1};
constexpr QnBitField TEST_PARAM_UI_Input_SingleTouchMouse{5, 1};
constexpr QnBitField TEST_PARAM_UI_Input_MultiTouchMouse{6, 1};
constexpr QnBitField TEST_PARAM_UIBC_Prepare{7, 1};
constexpr QnBitField TEST_PARAM_HDCP{8, 1};
constexpr QnBitField TEST_PARAM_FrameSkip{9, 1};
constexpr QnBitField TEST_PARAM_AvChange{10, 1};
constexpr QnBitField TEST_PARAM_Standby{11, 1};
constexpr QnBitField TEST_PARAM_InputVideo{12, 2};
constexpr QnBitField TEST_PARAM_VideoFormat{14, 2};
constexpr QnBitField TEST_PARAM_I2C{16, 1};
constexpr QnBitField TEST_PARAM_VideoRecovery{17, 1};
constexpr QnBitField TEST_PARAM_PrefDisplay{18, 1};
constexpr QnBitField TEST_PARAM_ServiceDiscovery{19, 1};
constexpr QnBitField TEST_PARAM_ThreeDVideo{20, 1};
constexpr QnBitField TEST_PARAM_MultiTxStream{21, 1};
constexpr QnBitField TEST_PARAM_TimeSync{22, 1};
constexpr QnBitField TEST_PARAM_EDID{23, 1};
constexpr QnBitField TEST_PARAM_CoupledCap{24, 1};

// WDP_STATUS_RECORD: answer of QT_OID_WDP_STATUS. Byte 0 is the event
// (WDPEVENT_); the rest depends on it, so each event has its own view.
#pragma pack(push, 1)
struct WDP_STATUS_START_CONNECTION { // WDPEVENT_START_WDP_CONNECTION
    UCHAR WDPStatus;
    UCHAR Reserved1[67];
    UCHAR PeerMac[6]; // all zero: keep the known one
    UCHAR bTDLS;
    UCHAR Couple;
};
struct WDP_STATUS_SEND_FRAME { // WDPEVENT_DEV_SEND_FRAME
    UCHAR WDPStatus;
    UCHAR Reserved1[3];
    UCHAR FrameName;
    UCHAR Reserved5[13];
    signed char RtspMsgType; // FRAME_CONFIG_ (RTSP), -1 none
    UCHAR Reserved19[64];
    signed char SetParameter; // FRAME_CONFIG_ (SET_PARAMETER), -1 none
    UCHAR Reserved84[8];
    UCHAR apReNesotiateParam; // video-format index
};
struct WDP_STATUS_RESET_DEFAULT { // WDPEVENT_RESET_DEFAULT
    UCHAR WDPStatus;
    UCHAR Reserved1[3];
    USHORT DevInfo;
};
struct WDP_STATUS_GENERATE_ACTION { // WDPEVENT_GENERATE_ACTION
    UCHAR WDPStatus;
    UCHAR Reserved1[3];
    UCHAR Action; // ACTION_ of the test bed
    UCHAR Reserved5[64];
    UCHAR UIBCType;    // 1 keyboard, 2 mouse
    UCHAR UIBCPrepare; // 1 open the editor, 2 ask not to touch the cursor
    UCHAR Reserved71[5];
    UCHAR InputVideoType; // VIDEO_PROTECTED, VIDEO_UNPROTECTED
};
struct WDP_STATUS_TEST_PARAMETERS { // WDPEVENT_PRESET_TESTPARAMETERS
    UCHAR WDPStatus;
    UCHAR Reserved1[3];
    TEST_PARAMETERS Parameters;
};
struct WDP_STATUS_SESSION_ID { // read back after the session ids are set
    UCHAR WDPStatus;
    UCHAR Reserved1[4];
    char SessionId[64];
};
#pragma pack(pop)

union WDP_STATUS_RECORD {
    UCHAR WDPStatus;
    WDP_STATUS_START_CONNECTION StartConnection;
    WDP_STATUS_SEND_FRAME SendFrame;
    WDP_STATUS_RESET_DEFAULT ResetDefault;
    WDP_STATUS_GENERATE_ACTION GenerateAction;
    WDP_STATUS_TEST_PARAMETERS TestParameters;
    WDP_STATUS_SESSION_ID SessionId;
    UCHAR Data[144];
};
static_assert(sizeof(WDP_STATUS_RECORD) == 144);
static_assert(offsetof(WDP_STATUS_START_CONNECTION, PeerMac) == 68);
static_assert(offsetof(WDP_STATUS_START_CONNECTION, bTDLS) == 74);
static_assert(offsetof(WDP_STATUS_START_CONNECTION, Couple) == 75);
static_assert(offsetof(WDP_STATUS_SEND_FRAME, FrameName) == 4);
static_assert(offsetof(WDP_STATUS_SEND_FRAME, RtspMsgType) == 18);
static_assert(offsetof(WDP_STATUS_SEND_FRAME, SetParameter) == 83);
static_assert(offsetof(WDP_STATUS_SEND_FRAME, apReNesotiateParam) == 92);
static_assert(offsetof(WDP_STATUS_RESET_DEFAULT, DevInfo) == 4);
static_assert(offsetof(WDP_STATUS_GENERATE_ACTION, Action) == 4);
static_assert(offsetof(WDP_STATUS_GENERATE_ACTION, UIBCType) == 69);
static_assert(offsetof(WDP_STATUS_GENERATE_ACTION, UIBCPrepare) == 70);
static_assert(offsetof(WDP_STATUS_GENERATE_ACTION, InputVideoType) == 76);
static_assert(offsetof(WDP_STATUS_TEST_PARAMETERS, Parameters) == 4);
static_assert(offsetof(WDP_STATUS_SESSION_ID, SessionId) == 5);

// Answer of QT_OID_WDP_VIDEO_ARRAY: video-format indices, 0 ends the list.
constexpr ULONG WDP_VIDEO_ARRAY_SIZE = 64;
