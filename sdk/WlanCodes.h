#pragma once
// Codes of QnWLAPI.dll: results, modes, record values, call-back events,
// the window messages the library posts and the private driver requests.
#include "platform/win32/Types.h"

// ---------------------------------------------------------------------------
// Results. Other negative codes belong to single entry points.

constexpr int QNWL_ERROR_SUCCESS = 1;
constexpr int QNWL_ERROR_FAILURE = 0;
constexpr int QNWL_ERROR_BUFFER_TOO_SMALL = -10;      // the needed count was reported; call again
constexpr int QNWL_ERROR_PROFILE_MORE_THAN_ONE = -14; // QNWL_ImportProfile: the file holds several
constexpr int QNWL_ERROR_PROFILE_NOT_FOUND = -15;     // QNWL_ImportProfile: the file holds none
constexpr int QNWL_ERROR_PROFILE_EXIST = -16;         // import, duplicate-name check
constexpr int QNWL_ERROR_WIFIDIRECT_NO_IP = -31;
constexpr int QNWL_ERROR_WIFIDIRECT_SUBNETMASK_NOT_MATCH = -32;
constexpr int QNWL_ERROR_NOT_READY = -33; // wait a second and call again, at most 60 times
constexpr int QNWL_ERROR_WIFIDIRECT_SVC_OPEN_SCMGR = -35;
constexpr int QNWL_ERROR_WIFIDIRECT_SVC_OPEN_SVC = -36;
constexpr int QN_SVC_ERR_QUERY_SVC_STATUS = -37;

constexpr int QNWL_NOT_READY_RETRIES = 60;
constexpr DWORD QNWL_NOT_READY_WAIT_MS = 1000;

// QNWL_IsZeroConfig: Windows' own configuration service owns the adapter.
constexpr int QNWL_ZERO_CONFIG_OWNS_ADAPTER = 2;
// QNWL_IsSupportWiFiDirect: the Windows 8 form of Wi-Fi Direct.
constexpr int QNWL_WIFIDIRECT_WIN8 = 2;

// Windows version code thresholds (QNWL_GetWinOS).
constexpr int QNWL_WINOS_XP = 21;     // 21 to 30: the XP family
constexpr int QNWL_WINOS_VISTA = 31;  // the WLAN-API path
constexpr int QNWL_WINOS_HOSTED = 41; // hosted network
constexpr int QNWL_WINOS_WIN8 = 51;   // the Windows 8 path
// Windows edition code (QNWL_GetWinType) of the Starter edition.
constexpr int QNWL_WINTYPE_STARTER = 14;

// ---------------------------------------------------------------------------
// Operation modes (QNWL_QueryOPMode, QNWL_ReadOpMode, QNWL_SetAndWriteOPMode)

constexpr ULONG OP_MODE_STATION = 0;
constexpr ULONG OP_MODE_AP = 1;
constexpr ULONG OP_MODE_APCLIENT = 2;
constexpr ULONG OP_MODE_STA_WIFI_DIRECT = 3;

// Link states (WLAN_STATUS::status, Wi-Fi Direct link state)
constexpr ULONG QnStatus_Disconnected = 2;
constexpr ULONG QnStatus_Connected = 3;

// ---------------------------------------------------------------------------
// Profile and status record values

// Network type (WLANPROFILE::enumNetworkType, WLAN_STATUS::networkType)
constexpr LONG Ndis802_11IBSS = 0;
constexpr LONG Ndis802_11Infrastructure = 1;
constexpr LONG Quenor802_11NetworkTypeP2P = 7;

// Authentication mode: the NDIS numbering with the library's extensions.
constexpr LONG Ndis802_11AuthModeOpen = 0;
constexpr LONG Ndis802_11AuthModeShared = 1;
constexpr LONG Ndis802_11AuthModeAutoSwitch = 2;
constexpr LONG Ndis802_11AuthModeWPA = 3;
constexpr LONG Ndis802_11AuthModeWPAPSK = 4;
constexpr LONG Ndis802_11AuthModeWPANone = 5;
constexpr LONG Ndis802_11AuthModeWPA2 = 6;
constexpr LONG Ndis802_11AuthModeWPA2PSK = 7;
constexpr LONG Ndis802_11AuthModeWAPIPSK = 10;
constexpr LONG Ndis802_11AuthModeWAPICert = 11;
constexpr LONG Ndis802_11AuthModeCCKM = 13;

// Encryption status: the NDIS numbering with the library's extensions.
constexpr LONG Ndis802_11WEPEnabled = 0;
constexpr LONG Ndis802_11WEPDisabled = 1; // no encryption
constexpr LONG Ndis802_11WEPKeyAbsent = 2;
constexpr LONG Ndis802_11WEPNotSupported = 3;
constexpr LONG Ndis802_11Encryption2Enabled = 4; // TKIP
constexpr LONG Ndis802_11Encryption2KeyAbsent = 5;
constexpr LONG Ndis802_11Encryption3Enabled = 6; // AES
constexpr LONG Ndis802_11Encryption3KeyAbsent = 7;
constexpr LONG Ndis802_11EncryptionSMS4Enabled = 9; // WAPI
constexpr LONG Ndis802_11EncryptionTKIPMFP = 10;
constexpr LONG Ndis802_11EncryptionAESMFP = 11;

// EAP method (WLANPROFILE::enumAuthenProtocol)
constexpr LONG QN_EAP_PEAP = 0;
constexpr LONG QN_EAP_TLS = 1; // also with a smart card
constexpr LONG QN_EAP_TTLS = 2;
constexpr LONG QN_EAP_FAST = 3;
constexpr LONG QN_EAP_MD5 = 4;
constexpr LONG QN_EAP_LEAP = 5;

// Inner methods (enumTunnel, enumProvisioningTunnel): IANA EAP types.
constexpr LONG QN_EAP_TYPE_GTC = 6;
constexpr LONG QN_EAP_TYPE_TLS = 13;
constexpr LONG QN_EAP_TYPE_MSCHAPV2 = 26;

// How the password is obtained (WLANPROFILE::nPasswordMode)
constexpr LONG QN_PASSWORD_SOFT_TOKEN = 0;
constexpr LONG QN_PASSWORD_STATIC = 1;
constexpr LONG QN_PASSWORD_WINDOWS_LOGON = 2;
constexpr LONG QN_PASSWORD_ASK = 3;

// Power save (WLANPROFILE::enumPSMode)
constexpr LONG QN_PS_MODE_CAM = 0;
constexpr LONG QN_PS_MODE_PSM = 1;

// IE_INFO masks
constexpr ULONG IE_AUTH_WPA = 0x01;
constexpr ULONG IE_AUTH_WPA_PSK = 0x02;
constexpr ULONG IE_AUTH_WPA_NONE = 0x04;
constexpr ULONG IE_AUTH_WPA2 = 0x08;
constexpr ULONG IE_AUTH_WPA2_PSK = 0x10;
constexpr ULONG IE_AUTH_WPA2_NONE = 0x20;
constexpr ULONG IE_AUTH_WAPI_PSK = 0x40;
constexpr ULONG IE_AUTH_WAPI_CERT = 0x80;
constexpr ULONG IE_CIPHER_WEP = 0x01;
constexpr ULONG IE_CIPHER_TKIP = 0x02;
constexpr ULONG IE_CIPHER_AES = 0x04;
constexpr ULONG IE_CIPHER_SMS4 = 0x08;

// Link-state codes of WLAN_STATUS::linkState (0 to 10); 2 = hardware radio off.
constexpr ULONG QN_LINK_STATE_HW_RADIO_OFF = 2;

// ---------------------------------------------------------------------------
// Call-back (QNWL_AdapterSelect). Only the low byte of the code selects.

constexpr DWORD QS_CBS_FAST_SAVE_PAC = 2;
constexpr DWORD QS_CBS_CHANGE_PASSWORD_SUCCESS = 3;
constexpr DWORD QS_CBS_AU_STATUS_LINK_DOWN = 4;
constexpr DWORD QS_CBS_AU_STATUS_START = 5;
constexpr DWORD QS_CBS_AU_STATUS_LINK_UP = 6;
constexpr DWORD QS_CBS_AU_STATUS_AUTHENTICATING = 7;
constexpr DWORD QS_CBS_AU_STATUS_AUTHENTICATED = 14;
constexpr DWORD QS_CBS_AU_STATUS_FAST_PROVISIONING_SUCCESS = 15;
constexpr DWORD QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED = 16;
constexpr DWORD QS_CBS_AU_STATUS_AUTH_TIMEOUT = 17;
constexpr DWORD QS_CBS_CHANGE_PASSWORD_REQUEST = 20; // answers in out
constexpr DWORD QS_CBS_FAST_PAC_AID_INFO = 21;
constexpr DWORD QS_CBS_FAST_INVALID_PAC_OPAQUE = 22;
constexpr DWORD QS_CBS_FAST_LOAD_PAC = 23; // answers in out
constexpr DWORD QS_CCX_DIAG_PROFILE = 25;
constexpr DWORD QS_CCX_AIRONET_MSG_STR = 26;
constexpr DWORD QS_CBS_AU_STATUS_MEDIA_CONNECT = 29;
constexpr DWORD QS_CBS_AU_STATUS_MEDIA_DISCONNECT = 30;
constexpr DWORD QS_CBS_ICV_ERROR = 31;
constexpr DWORD QS_CBS_PORT_SECURED = 32;

// External-registrar progress (the QC_STATUS_WPS_EAP group of the call-back)
constexpr DWORD QC_STATUS_WPS_EAP_M1_RECEIVED = 201;
constexpr DWORD QC_STATUS_WPS_EAP_M2_SENT = 202;
constexpr DWORD QC_STATUS_WPS_EAP_M3_RECEIVED = 203;
constexpr DWORD QC_STATUS_WPS_EAP_M4_SENT = 204;
constexpr DWORD QC_STATUS_WPS_EAP_M5_RECEIVED = 205;
constexpr DWORD QC_STATUS_WPS_EAP_M6_SENT = 206;
constexpr DWORD QC_STATUS_WPS_EAP_M7_RECEIVED = 207;
constexpr DWORD QC_STATUS_WPS_EAP_M8_SENT = 208;
constexpr DWORD QC_STATUS_WPS_EAP_FAILED = 210;
constexpr DWORD QC_STATUS_WPS_EAP_M3_NOT_RECEIVED = 211;
constexpr DWORD QC_STATUS_WPS_EAP_M5_NOT_RECEIVED = 212;
constexpr DWORD QC_STATUS_WPS_EAP_M7_NOT_RECEIVED = 213;
constexpr DWORD QC_STATUS_WPS_EAP_DEVICE_NOT_FOUND = 214;
constexpr DWORD QC_STATUS_WPS_EAP_WSC_DONE_RECEIVED = 221;
constexpr DWORD QC_STATUS_WPS_EAP_DEVICE_FOUND = 222;
constexpr DWORD QC_STATUS_WPS_EAP_DEVICE_REMOVED = 223;
constexpr DWORD QC_STATUS_WPS_EAP_PROBREQ_RECEIVED = 224;

// The library's answer buffer for codes 20 and 23: it takes a text of up to
// 255 characters and its terminator.
constexpr size_t QNWL_CALLBACK_OUT_SIZE = 256;
// Data of QS_CBS_FAST_PAC_AID_INFO is read up to its first zero within this.
constexpr size_t QNWL_PAC_AID_SIZE = 128;

// ---------------------------------------------------------------------------
// Window messages the library posts to the window given to QNWL_Initial
// (wParam and lParam 0 unless said). The receiving window names them itself.

constexpr UINT QNWL_MSG_SCAN_FAIL = 1025;
constexpr UINT QNWL_MSG_1026 = 1026;
constexpr UINT QNWL_MSG_1027 = 1027;
constexpr UINT QNWL_MSG_INTERFACE_ARRIVAL = 1032;
constexpr UINT QNWL_MSG_UI_ENABLE = 1035; // non-zero wParam: its EAP configuration screen closed
constexpr UINT QNWL_MSG_CONNECT_REQUEST = 1036;
constexpr UINT QNWL_MSG_CONNECT_COMPLETE = 1037;

// ---------------------------------------------------------------------------
// WPS

constexpr ULONG WPS_MODE_PIN = 0x10000000;
constexpr ULONG WPS_MODE_PBC = 0x20000000;
constexpr UCHAR WPS_CONFIG_ENROLLEE = 1;
constexpr UCHAR WPS_CONFIG_REGISTRAR = 2;
constexpr UCHAR WPS_CONFIG_EXTERNAL_REGISTRAR = 3;

constexpr ULONG WPS_AUTHTYPE_OPEN = 0x0001;
constexpr ULONG WPS_AUTHTYPE_WPAPSK = 0x0002;
constexpr ULONG WPS_AUTHTYPE_SHARED = 0x0004;
constexpr ULONG WPS_AUTHTYPE_WPA = 0x0008;
constexpr ULONG WPS_AUTHTYPE_WPA2 = 0x0010;
constexpr ULONG WPS_AUTHTYPE_WPA2PSK = 0x0020;
constexpr ULONG WPS_ENCRTYPE_NONE = 0x0001;
constexpr ULONG WPS_ENCRTYPE_WEP = 0x0002;
constexpr ULONG WPS_ENCRTYPE_TKIP = 0x0004;
constexpr ULONG WPS_ENCRTYPE_AES = 0x0008;

constexpr DWORD WPS_VERSION_1 = 0x10;
constexpr DWORD WPS_VERSION_2 = 0x20;

// QNWL_QueryWPSStatus: a PIN run when the bit is set; the code below it.
constexpr ULONG WPS_STATUS_PIN_RUN = 0x10000000;
constexpr ULONG WPS_STATUS_CODE_MASK = 0x0FFFFFFF;
constexpr ULONG STATUS_WPS_NOTUSED = 0;
constexpr ULONG STATUS_WPS_IDLE = 1;
constexpr ULONG STATUS_WPS_SCAN_AP = 2;
constexpr ULONG STATUS_WPS_START_ASSOC = 3;
constexpr ULONG STATUS_WPS_LINK_UP = 4;
constexpr ULONG STATUS_WPS_EAPOL_START_SENT = 5;
constexpr ULONG STATUS_WPS_EAP_RSP_ID_SENT = 6;
constexpr ULONG STATUS_WPS_EAP_RSP_ACK_SENT = 7;
constexpr ULONG STATUS_WPS_EAP_RSP_NACK_SENT = 8;
constexpr ULONG STATUS_WPS_EAP_REQ_NACK_RECEIVED = 9;
constexpr ULONG STATUS_WPS_EAP_CONFIGURED = 15;
constexpr ULONG STATUS_WPS_EAP_REQ_START_RECEIVED = 17;
constexpr ULONG STATUS_WPS_EAP_M1_SENT = 18;
constexpr ULONG STATUS_WPS_EAP_M2_RECEIVED = 19;
constexpr ULONG STATUS_WPS_EAP_M2D_RECEIVED = 20;
constexpr ULONG STATUS_WPS_EAP_M3_SENT = 21;
constexpr ULONG STATUS_WPS_EAP_M4_RECEIVED = 22;
constexpr ULONG STATUS_WPS_EAP_M5_SENT = 23;
constexpr ULONG STATUS_WPS_EAP_M6_RECEIVED = 24;
constexpr ULONG STATUS_WPS_EAP_M7_SENT = 25;
constexpr ULONG STATUS_WPS_EAP_M8_RECEIVED = 26;
constexpr ULONG STATUS_WPS_EAP_RSP_DONE_SENT = 27;
constexpr ULONG STATUS_WPS_EAP_M1_RECEIVED = 34;
constexpr ULONG STATUS_WPS_EAP_M2_SENT = 35;
constexpr ULONG STATUS_WPS_EAP_M2D_SENT = 36;
constexpr ULONG STATUS_WPS_EAP_M3_RECEIVED = 37;
constexpr ULONG STATUS_WPS_EAP_M4_SENT = 38;
constexpr ULONG STATUS_WPS_EAP_M5_RECEIVED = 39;
constexpr ULONG STATUS_WPS_EAP_M6_SENT = 40;
constexpr ULONG STATUS_WPS_EAP_M7_RECEIVED = 41;
constexpr ULONG STATUS_WPS_EAP_M8_SENT = 42;
constexpr ULONG STATUS_WPS_EAP_REQ_DONE_RECEIVED = 43;
constexpr ULONG STATUS_WPS_EXTREG_SCAN_ENROLLEE = 44;
constexpr ULONG STATUS_WPS_EXTREG_SCAN_ONE_ENROLLEE = 45;
constexpr ULONG STATUS_WPS_PBC_TOO_MANY_AP = 257;
constexpr ULONG STATUS_WPS_PBC_NO_AP = 258;
constexpr ULONG STATUS_WPS_EAP_FAIL_RECEIVED = 259;
constexpr ULONG STATUS_WPS_EAP_NONCE_MISMATCH = 260;
constexpr ULONG STATUS_WPS_EAP_INVALID_DATA = 261;
constexpr ULONG STATUS_WPS_PASSWORD_MISMATCH = 262;
constexpr ULONG STATUS_WPS_EXTREG_PBC_NO_ENROLLEE = 266;
constexpr ULONG STATUS_WPS_EXTREG_PBC_TOO_MANY_ENROLLEE = 267;
constexpr ULONG STATUS_WPS_INVALID_SSID = 513;
constexpr ULONG STATUS_WPS_EAP_REQ_WRONG_SMI = 514;
constexpr ULONG STATUS_WPS_EAP_REQ_WRONG_VENDOR_TYPE = 515;
constexpr ULONG STATUS_WPS_EAP_FAILED = 516; // the run is over

// WPS 2.0 test-bed switches (QNWL_QueryWPS20TestBed).
constexpr ULONG WPS20_TESTBED_PROTOCOL_EXTENSIBILITY = 0x01;
constexpr ULONG WPS20_TESTBED_PROBE_REQ_TWO_IE = 0x02;
constexpr ULONG WPS20_TESTBED_DISABLE_RSN_IE = 0x04;
constexpr ULONG WPS20_TESTBED_ENABLE_WSC_IE = 0x08;
constexpr ULONG WPS20_TESTBED_EAP_WSC_FRAGMENTATION = 0x10;

// Device password IDs of an enrollee (WSC_EXTREG_ENR_INFO).
constexpr USHORT WPS_DEVICE_PASSWORD_PIN = 0x0000;
constexpr USHORT WPS_DEVICE_PASSWORD_PBC = 0x0004;
constexpr USHORT WPS_DEVICE_PASSWORD_UNKNOWN = 0xFFFF;

// ---------------------------------------------------------------------------
// Wi-Fi Direct

// Driver events (WIFIDIRECT_STATUS::WifiDirectStatus)
constexpr UCHAR WIFIDIRECTEVENT_DISCOVERY_START = 1;
constexpr UCHAR WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY = 2;
constexpr UCHAR WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE = 3;
constexpr UCHAR WIFIDIRECTEVENT_STATUS_WPS_FAIL = 4;
constexpr UCHAR WIFIDIRECTEVENT_STATUS_WPS_DONE = 5;
constexpr UCHAR WIFIDIRECTEVENT_STATUS_GROUP_UPDATE = 6;
constexpr UCHAR WIFIDIRECTEVENT_GEN_SEUDO_ADHOC_PROFILE = 7;
constexpr UCHAR WIFIDIRECTEVENT_ENABLE_DHCP_SERVER = 8;
constexpr UCHAR WIFIDIRECTEVENT_DISABLE_DHCP_SERVER = 9;
constexpr UCHAR WIFIDIRECTEVENT_DISCONNECT = 10;
constexpr UCHAR WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS = 11;
constexpr UCHAR WIFIDIRECTEVENT_PERSISTENT_CONNT_FAIL = 12;
constexpr UCHAR WIFIDIRECTEVENT_DISPLAY_PIN = 13;
constexpr UCHAR WIFIDIRECTEVENT_SWITCH_OPMODE_CONCURRENT = 14;
constexpr UCHAR WIFIDIRECTEVENT_SWITCH_OPMODE_STA = 15;
constexpr UCHAR WIFIDIRECTEVENT_NO_CROSSCONNECTION = 16;
constexpr UCHAR WIFIDIRECTEVENT_SUPPORT_CROSSCONNECTION = 17;
constexpr UCHAR WIFIDIRECTEVENT_SIGMA_IS_ON = 20;
constexpr UCHAR WIFIDIRECTEVENT_ERROR_CODE = 21;
constexpr UCHAR WIFIDIRECTEVENT_CONNECT_COMPLETE = 22;
constexpr UCHAR WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS_FOR_AUTOGO = 23;
constexpr UCHAR WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2 = 24;
constexpr UCHAR WIFIDIRECTEVENT_PROGRESS_CANCEL = 25;
constexpr UCHAR WIFIDIRECTEVENT_DISCONNECT_MANUAL = 26;

// Error codes of WIFIDIRECTEVENT_ERROR_CODE (1 to 11 name warnings)
constexpr ULONG P2P_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE = 11;
constexpr ULONG P2P_ERRCODE_STOPPR0GRESS = 15;

// Roles
constexpr ULONG WIFI_DIRECT_IS_GO = 1;
constexpr ULONG WIFI_DIRECT_IS_DEVICE = 2;
constexpr ULONG WIFI_DIRECT_IS_CLIENT = 3;

// Group entry status bits
constexpr UCHAR ENTRYSTATUS_LEGACY = 1;
constexpr UCHAR ENTRYSTATUS_GOREADY = 2;

// WIFIDIRECT_WPSE_PROFILE::ConfigMode
constexpr ULONG CONFIG_MODE_ENABLE = 1;
constexpr ULONG CONFIG_MODE_SCAN = 2;
constexpr ULONG CONFIG_MODE_CONNECT = 3;
constexpr ULONG CONFIG_MODE_DISCONNECT = 6;
constexpr ULONG CONFIG_MODE_PROVISION = 8;
constexpr ULONG CONFIG_MODE_SET_GO_WPS = 9;
constexpr ULONG CONFIG_MODE_ICS_ENABLED = 11;
constexpr ULONG CONFIG_MODE_ICS_DISABLED = 12;
constexpr ULONG CONFIG_MODE_SET_PASSPHRASE = 13;

// WPS methods (WpsMethod, and or-ed as a peer's capability)
constexpr ULONG WIFI_DIRECT_WPSE_PIN_MODE_DEFAULT = 0x10000000;
constexpr ULONG WIFI_DIRECT_WPSE_PBC_MODE = 0x20000000;
constexpr ULONG WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC = 0x40000000;
constexpr ULONG WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC = 0x80000000;

constexpr ULONG WIFIDIRECT_GO_INTENT_AUTONOMOUS = 16;

// ---------------------------------------------------------------------------
// Connection sharing (ICS_ADAPTER_INFO)

constexpr ULONG ICS_ADAPTER_TYPE_WLAQUENOR = 0;
constexpr ULONG ICS_ADAPTER_TYPE_1394 = 5;
constexpr ULONG ICS_ADAPTER_STATUS_ENABLED = 1;
constexpr ULONG ICS_ADAPTER_STATUS_WAN_CANDIDATE = 4;
constexpr ULONG ICS_ADAPTER_STATUS_ICS_LAN = 8;

// ---------------------------------------------------------------------------
// Wi-Fi Display

constexpr UCHAR CONFIG_MODE_WDP_ENABLED = 1;

// Device types (DevInfo bits 0-1)
constexpr ULONG ROLE_SOURCE = 0;
constexpr ULONG ROLE_PRIMARY_SINK = 1;
constexpr ULONG ROLE_SECONDARY_SINK = 2;
constexpr ULONG ROLE_DUAL = 3;

constexpr USHORT WDP_RTSP_PORT = 7236;

// WDP_STATUS_RECORD events
constexpr UCHAR WDPEVENT_START_WDP_CONNECTION = 1;
constexpr UCHAR WDPEVENT_DEV_SEND_FRAME = 2;
constexpr UCHAR WDPEVENT_RESET_DEFAULT = 3;
constexpr UCHAR WDPEVENT_QUERY_WDP_TABLE = 4;
constexpr UCHAR WDPEVENT_GENERATE_ACTION = 5;
constexpr UCHAR WDPEVENT_PRESET_TESTPARAMETERS = 6;
constexpr UCHAR WDPEVENT_TDLS_TEARDOWN = 7;

// SetParameter frames
constexpr signed char FRAME_CONFIG_CAPUIBCKEYBOARD = 0;
constexpr signed char FRAME_CONFIG_CAPRENEGO = 2;
constexpr signed char FRAME_CONFIG_STANDBY = 3;
constexpr signed char FRAME_CONFIG_UIBCSETTINGENABLE = 4;
constexpr signed char FRAME_CONFIG_UIBCSETTINGDISABLE = 5;
constexpr signed char FRAME_CONFIG_ROUTE_AUDIO = 6;
constexpr signed char FRAME_CONFIG_3DVIDEOPARAM = 7;
constexpr signed char FRAME_CONFIG_2DVIDEOPARAM = 8;
// RTSP frames
constexpr signed char FRAME_CONFIG_PAUSE = 0;
constexpr signed char FRAME_CONFIG_PLAY = 1;
constexpr signed char FRAME_CONFIG_TEARDOWN = 2;
constexpr signed char FRAME_CONFIG_TRIGGERPAUSE = 3;
constexpr signed char FRAME_CONFIG_TRIGGERPLAY = 4;
constexpr signed char FRAME_CONFIG_TRIGGERTEARDOWN = 5;

// Test-bed actions (WDPEVENT_GENERATE_ACTION)
constexpr UCHAR ACTION_UIBC_GEN = 0;
constexpr UCHAR ACTION_UIBC_HID = 1;
constexpr UCHAR ACTION_FRAMESKIP = 2;
constexpr UCHAR ACTION_INPUTVIDEO = 3;
constexpr UCHAR ACTION_I2CREAD = 4;
constexpr UCHAR ACTION_I2CWRITE = 5;
constexpr UCHAR ACTION_IDRREQ = 6;

constexpr UCHAR VIDEO_PROTECTED = 1;
constexpr UCHAR VIDEO_UNPROTECTED = 2;

// ---------------------------------------------------------------------------
// Private driver requests (QNWL_OIDQueryInfo, QNWL_OIDSetInfo). Set requests
// carry bit 0x00800000. Codes beginning 0x0D serve nWinOS below 31 (named
// _XP), codes beginning 0xFF the later path.

constexpr ULONG QT_OID_SET_BIT = 0x00800000;

constexpr ULONG QnOidForWinOS(int winOS, ULONG xpCode, ULONG code)
{
    return winOS < QNWL_WINOS_VISTA ? xpCode : code;
}

constexpr ULONG OID_802_11_BSSID = 0x0D010101;                  // query, 6 bytes
constexpr ULONG QT_OID_802_11_INFRASTRUCTURE_MODE = 0x0D810108; // set, 4 bytes
constexpr ULONG OID_SET_HT_PHYMODE = 0x0DF1013B;                // set, OID_SET_HT_PHYMODE_DATA
constexpr ULONG QT_OID_SET_LOCAL_IP = 0xFFF10701;               // set, 4 address bytes
constexpr ULONG SET_P2P_EVENT_READY = 0xFFF101D6;               // set, 4-byte value
constexpr ULONG SET_P2P_EVENT_READY_XP = 0x0DF101D6;
constexpr ULONG QT_OID_P2P_CONNECT_PIN = 0xFF8C004D; // set, 8 PIN bytes
constexpr ULONG QT_OID_P2P_CONNECT_PIN_XP = 0x0D8C004D;
constexpr ULONG QT_OID_802_11_DELETE_BA = 0xFF8C0027; // set, BA_DELETE_REQUEST
constexpr ULONG QT_OID_802_11_DELETE_BA_XP = 0x0DF1013A;
constexpr ULONG QT_OID_802_11_BA_PEER_LIST = 0xFF0C0029; // query, BA_PEER_LIST
constexpr ULONG QT_OID_802_11_BA_PEER_LIST_XP = 0x0D71010B;
constexpr ULONG QT_OID_HS20_SUPPORT = 0xFF710703; // query, 36322 bytes
constexpr ULONG QT_OID_HS20_SUPPORT_SIZE = 36322;
constexpr ULONG QT_OID_HS20_SIGMA_ENABLE = 0xFFF10708;      // set, 1 byte
constexpr ULONG QT_OID_HS20_SIGMA_REQUEST = 0xFFF1070B;     // set, HS20_SIGMA_REQUEST
constexpr ULONG QT_OID_HS20_SIGMA_ASSOCIATE = 0xFFF1070D;   // set, no data
constexpr ULONG QT_OID_HS20_SIGMA_HESSID = 0xFFF10710;      // set, 6 bytes
constexpr ULONG QT_OID_WDP_SESSION = 0xFFF10601;            // set, WDP_SESSION_RECORD
constexpr ULONG QT_OID_WDP_STATUS = 0xFF710604;             // query, WDP_STATUS_RECORD
constexpr ULONG QT_OID_WDP_VIDEO_ARRAY = 0xFF710606;        // query, 64 bytes
constexpr ULONG QT_OID_WDP_PEER_P2P_INTERFACE = 0xFF710607; // query, 6 bytes
constexpr ULONG QT_OID_WDP_PEER_P2P_DEVICE = 0xFF710608;    // query, 6 bytes
constexpr ULONG QT_OID_WDP_TDLS_ENABLE = 0xFFF10331;        // set, 32-bit BOOL
constexpr ULONG QT_OID_WDP_DO_TDLS = 0xFFF10332;            // set, TDLS_REQUEST

// ---------------------------------------------------------------------------
// QNWL_SetCoexMode: the coexistence test commands the driver knows, as the
// text sent, in the order the 802.11n page lists them.
inline constexpr const char *QNWL_COEX_COMMANDS[13] = {
    "40 Intolerant \"1\" in AssocReq",
    "40 Intolerant \"0\" in AssocReq",
    "Send 20/40 BSS COEX Mgmt \"40Intolerant\"",
    "Send 20/40 BSS COEX Mgmt \"20 BSS Width Request\"",
    "Send 20/40 COEX Mgmt \"Channel Report includes channel 3\"",
    "AssocReq with MCS 0~7",
    "AssocReq with MCS 8~15",
    "AssocReq with MCS 16~23",
    "AssocReq with full MCS",
    "1x1 SS",
    "2x2 SS",
    "3x3 SS",
    "20/40 COEX Scan and Report",
};
