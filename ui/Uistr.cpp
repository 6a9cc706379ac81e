#include "ui/Uistr.h"

#include "platform/win32/Ini.h"
#include "platform/win32/Paths.h"

#include <cstdlib>

namespace {

struct UIStrEntry {
    const char *key;
    const char *def;
};

// Load order, keys spelled as the language files spell them.
constexpr UIStrEntry kEntries[CUISTR::kTextCount] = {
    {"STR_QUENOR_CONFIG_TITLE", ""},
    {"STR_QUENOR_MAINPAGE_TITLE", ""},
    {"STR_BtnHintClose", ""},
    {"STR_BtnHintHelp", ""},
    {"STR_BtnHintLinkInfo", ""},
    {"STR_BtnHintProfile", ""},
    {"STR_BtnHintSiteSurvey", ""},
    {"STR_BtnHintAdvanced", ""},
    {"STR_BtnHintAbout", ""},
    {"STR_BtnHintExtendedAP", ""},
    {"STR_WDP_WIFI_DISPLAY", ""},
    {"STR_QUENOR_LOST", ""},
    {"STR_QUENOR_NOTEXIST", ""},
    {"STR_QUENOR_WEAK", ""},
    {"STR_QUENOR_NORMAL", ""},
    {"STR_QUENOR_GOOD", ""},
    {"STR_QUENOR_HOTSPOT", ""},
    {"STR_QUENOR_WEP_ERROR", ""},
    {"STR_QUENOR_P2P_LOST", ""},
    {"STR_QUENOR_P2P_NOTEXIST", ""},
    {"STR_QUENOR_P2P_NORMAL", ""},
    {"STR_QUENOR_P2P_GOOD", ""},
    {"STR_INVAILDRADIOOFF", ""},
    {"STR_TURNON_AUTOCONFIG", ""},
    {"STR_UI_LOCKED", ""},
    {"STR_HIDDEN_TEXT", ""},
    {"STR_QNUI_MESSAGE", ""},
    {"STR_TRAY_LAUNCH", ""},
    {"STR_TRAY_EXIT", ""},
    {"STR_TRAY_ABOUT", ""},
    {"STR_TRAY_HELP", ""},
    {"STR_TRAY_SWITCH_AP_MODE", ""},
    {"STR_TRAY_SWITCH_DIAGNOSTIC_MODE", ""},
    {"STR_TRAY_SWITCH_ZEROCONFIG", ""},
    {"STR_TRAY_SWITCH_QNCONFIG", ""},
    {"STR_TRAY_SWITCH_STA_MODE", ""},
    {"STR_TRAY_SWITCH_APCLIENT_MODE", ""},
    {"STR_HOST_NETSTART_FAIL", ""},
    {"STR_SWITCH_RADIO_FAIL", ""},
    {"STR_SSID", ""},
    {"STR_TX_RATE", ""},
    {"STR_CHANNEL", ""},
    {"STR_IP", ""},
    {"STR_MASK", ""},
    {"STR_WIRELESS_MODE", ""},
    {"STR_SIGNAL_STRENGTH", ""},
    {"STR_DECRYPTION", ""},
    {"STR_NODECRYPTION", ""},
    {"STR_BtnHintAdd", ""},
    {"STR_BtnHintDelete", ""},
    {"STR_BtnHintEdit", ""},
    {"STR_BtnHintImport", ""},
    {"STR_BtnHintExport", ""},
    {"STR_BtnHintActivate", ""},
    {"STR_BtnHintWPS", ""},
    {"STR_BtnHintNext", ""},
    {"STR_BtnHintBack", ""},
    {"STR_BtnHintCancel", ""},
    {"STR_PROFILE_LIST", ""},
    {"STR_PROFILE_NAME", ""},
    {"STR_DELCURRENTPROF", ""},
    {"STR_IM_EXPORT_NO_PROFILE", ""},
    {"STR_IM_EXPORT_PROFILE_MORE_THAN_ONE", ""},
    {"STR_IM_EXPORT_PROFILE_EXIST", ""},
    {"STR_IM_EXPORT_SAVE_ANOTHER_FILENAME_REQUIRE", ""},
    {"STR_IM_EXPORT_SAVE_DEFAULT_FILTER_PROF", ""},
    {"STR_PROF", ""},
    {"STR_PROF_DEFAULT", ""},
    {"STR_ADHOC", ""},
    {"STR_ADHOC_NETWORK", ""},
    {"STR_INFRA_NETWORK", ""},
    {"STR_INVALIDRTSTHRE", ""},
    {"STR_INVALIDFRAGTHRE", ""},
    {"STR_INPUTPROFILENAME", ""},
    {"STR_PROFILENAMELENGTH", ""},
    {"STR_ADHOCINPUTSSID", ""},
    {"STR_DUPLIPROF", ""},
    {"STR_PROF_IDREQUIRED", ""},
    {"STR_PROF_IDLIMITED", ""},
    {"STR_DUPLIPROFID", ""},
    {"STR_PROF_IDOVERFLOW", ""},
    {"STR_OPENSYSTEM", ""},
    {"STR_SHARED", ""},
    {"STR_WPA", ""},
    {"STR_WPAPSK", ""},
    {"STR_WPA2", ""},
    {"STR_WPA2PSK", ""},
    {"STR_8021X", ""},
    {"STR_WPANONE", ""},
    {"STR_CCKM", ""},
    {"STR_WAPIPSK", ""},
    {"STR_WAPICA", ""},
    {"STR_NONE", ""},
    {"STR_WEP", ""},
    {"STR_TKIP", ""},
    {"STR_AES", ""},
    {"STR_TKIP_MFP", ""},
    {"STR_AES_MFP", ""},
    {"STR_SMS4", ""},
    {"STR_WPAPSKKEY", ""},
    {"STR_HEXA", ""},
    {"STR_ASCII", ""},
    {"STR_PSK_HEXA", ""},
    {"STR_PSK_ASCII", ""},
    {"STR_WEPKEY", ""},
    {"STR_KEY1", ""},
    {"STR_KEY2", ""},
    {"STR_KEY3", ""},
    {"STR_KEY4", ""},
    {"STR_SHOWPASSWORD", ""},
    {"STR_KEYFORMAT", ""},
    {"STR_DEFAULTKEY", ""},
    {"STR_MSGPSKKEYINVALID", ""},
    {"STR_MSGWPA2PSKKEYINVALID", ""},
    {"STR_MSGWPANONEKEYINVALID", ""},
    {"STR_MSGWAPIPSKKEYINVALID", ""},
    {"STR_MSGHEXWAPIPSKKEYINVALID", ""},
    {"STR_MSGHEXWEPKEYINVALID", ""},
    {"STR_MSGASCIIWEPKEYINVALID", ""},
    {"STR_POWER_SAVE_MODE", ""},
    {"STR_CAM", ""},
    {"STR_PSM", ""},
    {"STR_RTS_THRESHOLD", ""},
    {"STR_FRAG_THRESHOLD", ""},
    {"STR_AUTO", ""},
    {"STR_100PERCENT", ""},
    {"STR_75PERCENT", ""},
    {"STR_50PERCENT", ""},
    {"STR_25PERCENT", ""},
    {"STR_10PERCENT", ""},
    {"STR_LOWEST", ""},
    {"STR_PREAMBLE", ""},
    {"STR_LONGPREAMBLE", ""},
    {"STR_SYSCONFIG_NO_CHANN_4_ADHOC", ""},
    {"STR_PROF_DIAGNOSTIC", ""},
    {"STR_PROFILE_INFORMATION", ""},
    {"STR_PROFILE_MAX_ITEM", ""},
    {"STR_PROFILENAME_INVALIDINT", ""},
    {"STR_PURESPACE_PROFILENAME", ""},
    {"STR_WPAWPA2PSK", ""},
    {"STR_TKIP_AES", ""},
    {"STR_8021X_EAP_PEAP", ""},
    {"STR_8021X_EAP_TLS_SMART_CARD", ""},
    {"STR_8021X_EAP_TTLS", ""},
    {"STR_8021X_EAP_EAP_FAST", ""},
    {"STR_8021X_EAP_MD5", ""},
    {"STR_8021X_EAP_LEAP", ""},
    {"STR_EAP_METHOD", ""},
    {"STR_TUNNEL_AUTHEN", ""},
    {"STR_TUNNEL_AUTHEN_ID", ""},
    {"STR_TUNNEL_AUTHEN_PASSWORD", ""},
    {"STR_TUNNEL_AUTHEN_PASSWORD_MODE", ""},
    {"STR_DOMAIN_NAME", ""},
    {"STR_SESSION_RESUMPTION", ""},
    {"STR_SOFT_TOKEN", ""},
    {"STR_STAIC_PASSWORD", ""},
    {"STR_EAP_MSCHAP_V2", ""},
    {"STR_EAP_TLS_SMART_CARD", ""},
    {"STR_GENERIC_TOKEN_CARD", ""},
    {"STR_CHAP", ""},
    {"STR_MS_CHAP", ""},
    {"STR_MS_CHAP_V2", ""},
    {"STR_PAP", ""},
    {"STR_EAP_MD5", ""},
    {"STR_AUTH_ID", ""},
    {"STR_MACHINE_ID", ""},
    {"STR_RADIO_WINDOWS_PASSWORD", ""},
    {"STR_RADIO_PROMPT_PASSWORD", ""},
    {"STR_CACHE_USER_INFO", ""},
    {"STR_IDREQUIRED", ""},
    {"STR_PWDREQUIRED", ""},
    {"STR_TUNNELIDREQUIRED", ""},
    {"STR_TUNNELPWDREQUIRED", ""},
    {"STR_USE_CLIENT_CERT", ""},
    {"STR_USE_SMARTCARD", ""},
    {"STR_ISSUED_TO", ""},
    {"STR_ISSUED_BY", ""},
    {"STR_EXPIRATION_DATE", ""},
    {"STR_FRIENDLY_NAME", ""},
    {"STR_ENABLE_SERVER_CERT", ""},
    {"STR_INTERMIDIATE_CERT", ""},
    {"STR_SERVER_NAME", ""},
    {"STR_MATCH_SERVER_NAME", ""},
    {"STR_MATCH_DOMAIN_NAME", ""},
    {"STR_CHECKRULE3", ""},
    {"STR_CHECKRULE4", ""},
    {"STR_CHECKRULE5", ""},
    {"STR_CHECKRULE6", ""},
    {"STR_CHECKRULE7", ""},
    {"STR_CHECKRULE8", ""},
    {"STR_CHECKRULE9", ""},
    {"STR_PROVISION_MODE", ""},
    {"STR_USE_PAC", ""},
    {"STR_PROVISIONING_TUNNEL", ""},
    {"STR_IMPORT", ""},
    {"STR_REMOVE", ""},
    {"STR_PAC_LIST_MAX_ITEM", ""},
    {"STR_ERROR_CERT_INVALID_EXPDATE", ""},
    {"STR_SERVER_NAME_REQUIRED", ""},
    {"STR_ENABLE_SSO", ""},
    {"STR_SSO_ENABLE_PERSISTENT_CONNECTION", ""},
    {"STR_SSO_USE_ID_PASSWORD_IN_WINLOGON", ""},
    {"STR_SSO_USE_ID_PASSWORD_IN_PROFILE", ""},
    {"STR_SSO_PROMPT_ID_PASSWORD_DIALOG", ""},
    {"STR_PROF_SSO_ALLOW_MACHINE", ""},
    {"STR_PROF_SSO_LOGON_TYPE", ""},
    {"STR_PROF_SSO_PRE_LOGON", ""},
    {"STR_PROF_SSO_POST_LOGON", ""},
    {"STR_PROF_SSO_ENABLE_PRE_LOGON", ""},
    {"STR_SSO_RECOMMEND_MSG", ""},
    {"STR_SSO_NON_EXPORTABLE_PRIVATE_KEY", ""},
    {"STR_PIN", ""},
    {"STR_PBC", ""},
    {"STR_WPS_ASSOCIATE_IE", ""},
    {"STR_WPS_PROBE_IE", ""},
    {"STR_WPS_AUTO_SELECT", ""},
    {"STR_PIN_CODE", ""},
    {"STR_CONFIG_MODE", ""},
    {"STR_WPS_RENEW", ""},
    {"STR_START_PIN", ""},
    {"STR_START_PBC", ""},
    {"STR_ENROLLEE", ""},
    {"STR_REGISTRAR", ""},
    {"STR_RESCANNING", ""},
    {"STR_INVALID_PIN", ""},
    {"STR_ERROR_PIN", ""},
    {"STR_FINISH", ""},
    {"STR_WPS_PROFILE", ""},
    {"STR_BSSID", ""},
    {"STR_WPS_AP_CONFIGURED", ""},
    {"STR_NO_WPS_AP", ""},
    {"STR_WPS_REGISTRAR_OPENNONE", ""},
    {"STR_WPS_CONFIG_AP", ""},
    {"STR_WPS_CONFIG_STA", ""},
    {"STR_WPS_UPNP_DISCOVERY_DISABLED_VISTA", ""},
    {"STR_WPS_UPNP_DISCOVERY_DISABLED_XP", ""},
    {"STR_WPS_ERROR_UUID_EMPTY", ""},
    {"STR_WPS_STATUS_PIN", ""},
    {"STR_WPS_STATUS_PBC", ""},
    {"STR_WPS_STATUS_NOT_USED", ""},
    {"STR_WPS_STATUS_WPS_IDLE", ""},
    {"STR_WPS_STATUS_EAP_REQ_NACK_RECEIVED", ""},
    {"STR_WPS_STATUS_SCAN_AP", ""},
    {"STR_WPS_STATUS_START_ASSOC", ""},
    {"STR_WPS_STATUS_LINK_UP", ""},
    {"STR_WPS_STATUS_EAPOL_START_SENT", ""},
    {"STR_WPS_STATUS_EAP_RSP_ID_SENT", ""},
    {"STR_WPS_STATUS_EAP_REQ_START_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M1_SENT", ""},
    {"STR_WPS_STATUS_EAP_M1_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M2_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M2_SENT", ""},
    {"STR_WPS_STATUS_EAP_M3_SENT", ""},
    {"STR_WPS_STATUS_EAP_M3_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M4_SENT", ""},
    {"STR_WPS_STATUS_EAP_M4_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M5_SENT", ""},
    {"STR_WPS_STATUS_EAP_M5_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M6_SENT", ""},
    {"STR_WPS_STATUS_EAP_M6_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M7_SENT", ""},
    {"STR_WPS_STATUS_EAP_M7_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M8_SENT", ""},
    {"STR_WPS_STATUS_EAP_M8_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M2D_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M2D_SENT", ""},
    {"STR_WPS_STATUS_EAP_RSP_ACK_SENT", ""},
    {"STR_WPS_STATUS_EAP_RSP_DONE_SENT", ""},
    {"STR_WPS_STATUS_EAP_REQ_DONE_RECEIVED", ""},
    {"STR_WPS_STATUS_GET_PROFILE", ""},
    {"STR_WPS_STATUS_INVALID_SSID", ""},
    {"STR_WPS_STATUS_EAP_REQ_WRONG_SMI", ""},
    {"STR_WPS_STATUS_EAP_REQ_WRONG_VENDOR_TYPE", ""},
    {"STR_WPS_STATUS_EAP_FAILED", ""},
    {"STR_WPS_STATUS_PBC_TOO_MANY_AP", ""},
    {"STR_WPS_STATUS_PBC_NO_AP", ""},
    {"STR_WPS_STATUS_EAP_FAIL_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_NONCE_MISMATCH", ""},
    {"STR_WPS_STATUS_EAP_INVALID_DATA", ""},
    {"STR_WPS_STATUS_PASSWORD_MISMATCH", ""},
    {"STR_WPS_STATUS_EAP_CONFIGURED", ""},
    {"STR_WPS_STATUS_EAP_M3_NOT_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M5_NOT_RECEIVED", ""},
    {"STR_WPS_STATUS_EAP_M7_NOT_RECEIVED", ""},
    {"STR_WPS_STATUS_UPNP_DEVICE_NOT_FOUND", ""},
    {"STR_WPS_STATUS_UPNP_DEVICE_FOUND", ""},
    {"STR_WPS_STATUS_UPNP_M1_RECEIVED", ""},
    {"STR_WPS_STATUS_UPNP_M2_SENT_OK", ""},
    {"STR_WPS_STATUS_UPNP_M3_RECEIVED", ""},
    {"STR_WPS_STATUS_UPNP_M4_SENT_OK", ""},
    {"STR_WPS_STATUS_UPNP_M5_RECEIVED", ""},
    {"STR_WPS_STATUS_UPNP_M6_SENT_OK", ""},
    {"STR_WPS_STATUS_UPNP_M7_RECEIVED", ""},
    {"STR_WPS_STATUS_UPNP_M8_SENT_OK", ""},
    {"STR_WPS_STATUS_EXTREG_CONFIG_STA_FAIL", ""},
    {"STR_WPS_STATUS_UPNP_NACK_SENT_OK", ""},
    {"STR_WPS_STATUS_EXTREG_SCAN_ONE_ENROLLEE", ""},
    {"STR_WPS_STATUS_EXTREG_SCAN_ENROLLEE", ""},
    {"STR_WPS_STATUS_EXTREG_PBC_TOO_MANY_ENROLLEE", ""},
    {"STR_WPS_STATUS_EXTREG_PBC_NO_ENROLLEE", ""},
    {"STR_WPS2_SECURITY_NOT_ACCEPT", ""},
    {"STR_WPS_STATUS_GET_PROFILE_DISCARD", ""},
    {"STR_WPS_VERSION", ""},
    {"STR_WPS_METHOD", ""},
    {"STR_WPS_APLIST", ""},
    {"STR_PROFILE_DETAIL", ""},
    {"STR_WPS_RENEW4", ""},
    {"STR_WPS_STATUS_EXTREG_CONFIGSTA_OK", ""},
    {"STR_WPS_STATUS_UPNP_DEVICE_REMOVED", ""},
    {"STR_WPS_STATUS_UPNP_PROBREQ_RECEIVED", ""},
    {"STR_WPS_MSGBOX_CONFIGAP_OPEN_CONNECT", ""},
    {"STR_WPS_MSGBOX_CONFIGAP_RECONFIGURE", ""},
    {"STR_WPS_MSGBOX_CONFIGAP_PROF_OPEN", ""},
    {"STR_WPS_MSGBOX_CONFIGAP_UNCONFIGURED_PROF_OPEN", ""},
    {"STR_WPS_MSGBOX_NO_PROF_LIST  ", ""},
    {"STR_USER_CERT", ""},
    {"STR_BROWSE", ""},
    {"STR_ERROR_LOAD_CER", ""},
    {"STR_ERROR_SETUP_CER", ""},
    {"STR_NO_USER_CERT", ""},
    {"STR_AS_CERT", ""},
    {"STR_NO_AS_CERT", ""},
    {"STR_SELECTCERTMODE", ""},
    {"STR_WAPI_CERT", ""},
    {"STR_CERTMANAGENT", ""},
    {"STR_CERTIFICATE_INFO", ""},
    {"STR_SERIAL_NUMBER", ""},
    {"STR_ISSUER", ""},
    {"STR_SUBJECT", ""},
    {"STR_VALID_PERIOD", ""},
    {"STR_MANUAL", ""},
    {"STR_VERSION_INFO", ""},
    {"STR_SERIAL_NUM", ""},
    {"STR_SELECT_USER_CERT", ""},
    {"STR_SELECT_AS_CERT", ""},
    {"STR_MSG_INSTALL_CERT_STA_ERR", ""},
    {"STR_MSG_INSTALL_CERT_AS_ERR", ""},
    {"STR_MSG_INSTALL_CERT_AS_ISSUER_SUBJECT", ""},
    {"STR_MSG_INSTALL_CERT_STA_AS_NOT_MATCH", ""},
    {"STR_MSG_INSTALL_CERT_EXIST", ""},
    {"STR_MSG_INSTALL_CERT_MAX_SIZE", ""},
    {"STR_MSG_PROFILE_SAVE_NO_CERT", ""},
    {"STR_MSG_INSTALL_CERT_AS_ISSUER_SUBJECT2", ""},
    {"STR_TITLE_PSK", ""},
    {"STR_PSK_KEY_TYPE", ""},
    {"STR_PSK_KEY", ""},
    {"STR_MSG_KEY_LENGTH_LESS_64", ""},
    {"STR_MSG_KEY_LENGTH_MULTI_2", ""},
    {"STR_MSG_KEY_LENGTH_LARGER_8", ""},
    {"STR_MSG_KEY_LENGTH_NULL", ""},
    {"STR_TITLE_80211R", ""},
    {"STR_MSG_KEY_LENGTH_BETWEEN_8_64", ""},
    {"STR_BtnHintRescan", ""},
    {"STR_BtnHintConnect", ""},
    {"STR_BtnHintAddToProfile", ""},
    {"STR_NOSELECTEDITEM", ""},
    {"STR_NOPROFSELECTED", ""},
    {"STR_SORTED_BY_SSID", ""},
    {"STR_SORTED_BY_CHANNEL", ""},
    {"STR_SORTED_BY_SIGNAL", ""},
    {"STR_AP_INFORMATION", ""},
    {"STR_SITESUR_SCAN_WAIT", ""},
    {"STR_BtnHintVersion", ""},
    {"STR_BtnHintLicense", ""},
    {"STR_EEPROM", ""},
    {"STR_DRIVER", ""},
    {"STR_FIRMWARE", ""},
    {"STR_MAC", ""},
    {"STR_DATE", ""},
    {"STR_UTILITY", ""},
    {"STR_DLL", ""},
    {"STR_COPYRIGHT", ""},
    {"STR_COPYRIGHT2", ""},
    {"STR_VERSION", ""},
    {"STR_BtnHintWireless", ""},
    {"STR_BtnHintThroughput", ""},
    {"STR_BtnHintStatistic", ""},
    {"STR_LINK_STATUS", ""},
    {"STR_AP_STATUS", ""},
    {"STR_EXTRA_INFO", ""},
    {"STR_AUTHENTICATION", ""},
    {"STR_ENCRYPTION", ""},
    {"STR_NETWORK_TYPE", ""},
    {"STR_GENERAL_LINK_UP", ""},
    {"STR_GENERAL_LINK_DOWN", ""},
    {"STR_HW_RADIO_OFF", ""},
    {"STR_SW_RADIO_OFF", ""},
    {"STR_AUTH_FAIL", ""},
    {"STR_AUTH_FAIL_KEYS", ""},
    {"STR_ASSOC_FAIL", ""},
    {"STR_EAP_MIC_FAILURE", ""},
    {"STR_EAP_4WAY_TIMEOUT", ""},
    {"STR_EAP_GROUP_KEY_TIMEOUT", ""},
    {"STR_EAP_SUCCESS", ""},
    {"STR_WEPERROR", ""},
    {"STR_TX_POWER", ""},
    {"STR_RADIOOFF", ""},
    {"STR_RADIOON", ""},
    {"STR_DRIVER_NOTOK", ""},
    {"STR_AUTOCONFIG_DISABLE", ""},
    {"STR_PROCESSING_CONNECTION", ""},
    {"STR_DISCONNECTED", ""},
    {"STR_IBSS", ""},
    {"STR_INFRA", ""},
    {"STR_CENTRAL_CHANNEL", ""},
    {"STR_HT", ""},
    {"STR_NA", ""},
    {"STR_SNR0", ""},
    {"STR_SNR1", ""},
    {"STR_TRANSMIT", ""},
    {"STR_RECEIVE", ""},
    {"STR_LINK_SPEED", ""},
    {"STR_TX_THROUGHPUT", ""},
    {"STR_RX_THROUGHPUT", ""},
    {"STR_LINK_STRENGTH", ""},
    {"STR_STRENGTH1", ""},
    {"STR_STRENGTH2", ""},
    {"STR_STRENGTH3", ""},
    {"STR_TX_TRANSMIT", ""},
    {"STR_TXOK", ""},
    {"STR_TXOKRETRY", ""},
    {"STR_TXOKALLRETRY", ""},
    {"STR_RX_RECEIVE", ""},
    {"STR_RXOK", ""},
    {"STR_RXCRC", ""},
    {"STR_RXDROP", ""},
    {"STR_RXDUPLI", ""},
    {"STR_RESETCOUNTER", ""},
    {"STR_BtnHintWMM", ""},
    {"STR_BtnHintCCX", ""},
    {"STR_BtnHntCertCenter", ""},
    {"STR_BtnHintTest", ""},
    {"STR_24GHZ", ""},
    {"STR_5GHZ", ""},
    {"STR_24GHZ5GHZ", ""},
    {"STR_ENABLE_TX_BURST", ""},
    {"STR_ENABLE_TCP_WINDOW_SIZE", ""},
    {"STR_FAST_ROAMING", ""},
    {"STR_DBM", ""},
    {"STR_SHOW_AUTH_STATUS", ""},
    {"STR_BGPROTECTION", ""},
    {"STR_ENABLE11NMODE", ""},
    {"STR_ON", ""},
    {"STR_OFF", ""},
    {"STR_1MBPS", ""},
    {"STR_2MBPS", ""},
    {"STR_55MBPS", ""},
    {"STR_11MBPS", ""},
    {"STR_6MBPS", ""},
    {"STR_9MBPS", ""},
    {"STR_12MBPS", ""},
    {"STR_18MBPS", ""},
    {"STR_24MBPS", ""},
    {"STR_36MBPS", ""},
    {"STR_48MBPS", ""},
    {"STR_54MBPS", ""},
    {"STR_INVALID_DBM", ""},
    {"STR_HT_PHYSICAL_MODE", ""},
    {"STR_HT_MODE", ""},
    {"STR_BW", ""},
    {"STR_GI", ""},
    {"STR_STBC", ""},
    {"STR_MCS", ""},
    {"STR_MM", ""},
    {"STR_GF", ""},
    {"STR_BW20", ""},
    {"STR_LONG", ""},
    {"STR_NOT_AVAIL_GI_STBC_GF", ""},
    {"STR_COUNTRY_REGION", ""},
    {"STR_WMM_SETTINGS_STATUS", ""},
    {"STR_WMM", ""},
    {"STR_POWER_SAVE", ""},
    {"STR_DLS", ""},
    {"STR_WMM_ENABLE", ""},
    {"STR_POWER_SAVE_ENABLE", ""},
    {"STR_DLS_ENABLE", ""},
    {"STR_AC_BK", ""},
    {"STR_AC_BE", ""},
    {"STR_AC_VI", ""},
    {"STR_AC_VO", ""},
    {"STR_MAC_ADDRESS", ""},
    {"STR_TIMEOUT", ""},
    {"STR_SECOND", ""},
    {"STR_SETUP", ""},
    {"STR_TEAR_DOWN", ""},
    {"STR_ENABLED", ""},
    {"STR_DISABLED", ""},
    {"STR_INVALIDMACADDR", ""},
    {"STR_NOTACCEPTB", ""},
    {"STR_INVALIDTIMEOUT", ""},
    {"STR_ENABLE_CCX", ""},
    {"STR_RADIO_MEASURE", ""},
    {"STR_NON_SERVING_CHANNEL_MEASURE", ""},
    {"STR_RF_ROAM_ENABLE", ""},
    {"STR_VOICE_RATE", ""},
    {"STR_BUSY_SENSE", ""},
    {"STR_MEASURE_TIME_UNIT", ""},
    {"STR_ENABLE_CAC", ""},
    {"STR_CAC_APPLY", ""},
    {"STR_DIAGNOSTIC_CONNECT", ""},
    {"STR_PROFILE_INFOR", ""},
    {"STR_DIAGNOSTIC", ""},
    {"STR_SELECT_PROFILE", ""},
    {"STR_DIAGNOSTIC_CAPABILITY", ""},
    {"STR_APPLY", ""},
    {"STR_ADDTS", ""},
    {"STR_DELTS", ""},
    {"STR_RESET", ""},
    {"STR_INVALID_MEASURE_TIME", ""},
    {"STR_PLZ_SELECT_PROFILE", ""},
    {"STR_PLZ_DIAGNOSTIC_PROFILE", ""},
    {"STR_PLZ_ENABLE_DIAGNOSTIC", ""},
    {"STR_CANCEL", ""},
    {"STR_NO", ""},
    {"STR_YES", ""},
    {"STR_OK", ""},
    {"STR_INSTALL_CERT", ""},
    {"STR_CA_STA_CERT", ""},
    {"STR_CA_AS_CERT", ""},
    {"STR_INSTALL", ""},
    {"STR_UP", ""},
    {"STR_DOWN", ""},
    {"STR_INSTALL_AS", ""},
    {"STR_DELETE", ""},
    {"STR_CERT_DETAIL", ""},
    {"STR_TYPE", ""},
    {"STR_VALID_FROM", ""},
    {"STR_VALID_TO", ""},
    {"STR_BtnHintWiFiDirect", ""},
    {"STR_WIFIDIRECT_DISABLE_TEXT", ""},
    {"STR_WIFIDIRECT_OFF", ""},
    {"STR_WIFIDIRECT_OFF_MSG", ""},
    {"STR_WIFIDIRECT_ON", ""},
    {"STR_WIFIDIRECT_DEVICEINFO", ""},
    {"STR_WIFIDIRECT_MYDEVICEINFO", ""},
    {"STR_WIFIDIRECT_SSID", ""},
    {"STR_WIFIDIRECT_KEY", ""},
    {"STR_WIFIDIRECT_RULE", ""},
    {"STR_WIFIDIRECT_DEVICENUM", ""},
    {"STR_WIFIDIRECT_MEMBERNUM", ""},
    {"STR_WIFIDIRECT_CLIENT", ""},
    {"STR_WIFIDIRECT_OWNER", ""},
    {"STR_WIFIDIRECT_SETTINGS", ""},
    {"STR_ENTER_DEVICE_NAME", ""},
    {"STR_DEVICE_NAME_LENGTH", ""},
    {"STR_COM_NAME", ""},
    {"STR_WIFIDIRECT_SCAN", "Scan"},
    {"STR_WIFIDIRECT_CONFIG_AUTOGO", "Configure Autonomous GO Settings"},
    {"STR_WIFIDIRECT_ENABLE_AUTOGO", "Enable Autonomous GO"},
    {"STR_WIFIDIRECT_DISABLE_AUTOGO", "Diable Autonomous GO"},
    {"STR_WIFIDIRECT_DISCONNECT", "Disconnect"},
    {"STR_WIFIDIRECT_ENABLE_P2PPERSIST", "Enable P2P Persist"},
    {"STR_WIFIDIRECT_DISABLE_P2PPERSIST", "Disable P2P Persist"},
    {"STR_WIFIDIRECT_ENABLE_ICS", "Enable ICS"},
    {"STR_WIFIDIRECT_DISABLE_ICS", "Disable ICS"},
    {"STR_WIFIDIRECT_OPEN_PROFILE", "Manage Profile "},
    {"STR_WIFIDIRECT_PROFILE", ""},
    {"STR_WIFIDIRECT_PROVISION", ""},
    {"STR_WIFIDIRECT_CONNECT", ""},
    {"STR_WPS_TYPE", ""},
    {"STR_WPS_BTN_HINT", ""},
    {"STR_WPS_TYPE_PIN", ""},
    {"STR_WPS_TYPE_USERPIN", ""},
    {"STR_WPS_TYPE_REGPIN", ""},
    {"STR_WPS_TYPE_PBC", ""},
    {"STR_INTENT_INDEX", ""},
    {"STR_MSG_INTENTINDEXINVALID", ""},
    {"STR_LINTENING_CHANNEL", ""},
    {"STR_OPERATING_CHANNEL", ""},
    {"STR_PROF_SAVE", ""},
    {"STR_WIFIDIRECTWPSE_PROF_APPLY", ""},
    {"STR_WIFIDIRECT_CONNECT_WAIT", ""},
    {"STR_WIFIDIRECT_SECURITY_TYPE", ""},
    {"STR_TRAY_SWITCH_WIFIDIRECT_MODE", ""},
    {"STR_TRAY_WIFIDIRECT_MSG_TITLE", ""},
    {"STR_TRAY_WIFIDIRECT_CONNECT_REQ", ""},
    {"STR_BTN_DETAIL", ""},
    {"STR_MSG_NOWPSTYPE", ""},
    {"STR_MSG_ERRCODE_BOTHINTENT15", ""},
    {"STR_MSG_ERRCODE_CHANNELDISMATCH", ""},
    {"STR_MSG_ERRCODE_WPSNACK", ""},
    {"STR_MSG_ERRCODE_CANTFIND", ""},
    {"STR_MSG_ERRCODE_NOCONFIGMETHOD", ""},
    {"STR_MSG_ERRCODE_ERRCODE_REACHLIMIT", ""},
    {"STR_MSG_ERRCODE_ERRCODE_REJECTBYUSER", ""},
    {"STR_MSG_ERRCODE_CHANNELCONFLICT", ""},
    {"STR_MSG_WARNING_CONFIG_GO", ""},
    {"STR_MSG_ERRCODE_ADHOCON", ""},
    {"STR_MSG_ERRCODE_PHYMODECONFLICT", ""},
    {"STR_MSG_WARNING_P2PCONFLICT", ""},
    {"STR_MSG_CONFIRM_DISCONNECT", ""},
    {"STR_MSG_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE", ""},
    {"STR_WIFIDIRECT_MEDIA_SHARING", "Media Sharing"},
    {"STR_WIFIDIRECT_SHARING_FOLDER", "Media Sharing"},
    {"STR_WIFIDIRECT_SELECT_SHARING_FOLDER", ""},
    {"STR_MEDIASHARING_START", ""},
    {"STR_MEDIASHARING_RESTART", ""},
    {"STR_MEDIASHARING_STOP", ""},
    {"STR_SERVICE_STATUS", ""},
    {"STR_SERVICE_STOP", ""},
    {"STR_SERVICE_START", ""},
    {"STR_WIFIDIRECT_SERVER_FRIENDLY_NAME_REQUIRED", ""},
    {"STR_BtnHintExtAPConfig", ""},
    {"STR_BtnHintExtAPMacTable", ""},
    {"STR_EXTAP_DEFAULTVALUE", ""},
    {"STR_CLIENT_NUM", ""},
    {"STR_KEY_MATERIAL", ""},
    {"STR_EXTAP_INVALID_MAXCLIENT", ""},
    {"STR_ICS", "ICS WAN"},
    {"STR_PEAP_ONE_TIME", ""},
    {"STR_EAP_FAST_ONE_TIME", ""},
    {"STR_PEAP_DESCRIPTION", ""},
    {"STR_EAP_FAST_DESCRIPTION", ""},
    {"STR_TUNNEL_IDENTITY", ""},
    {"STR_TUNNEL_PASSWORD", ""},
    {"STR_ENTER_NEW_PASSWORD", ""},
    {"STR_ENTER_NEW_PASSWORD_DESCRIPTION", ""},
    {"STR_IDENTITY", ""},
    {"STR_PASSWORD", ""},
    {"STR_INPUT_IDENTITY", ""},
    {"STR_INPUT_PASSWORD", ""},
    {"STR_CARD_NAME", ""},
    {"STR_MESSAGE", ""},
    {"STR_INVALID_IDPW", ""},
    {"STR_LEAP_TIMEOUT", ""},
    {"STR_EAP_FAST_TIMEOUT", ""},
    {"STR_PEAP_TIMEOUT", ""},
    {"STR_TLS_TIMEOUT", ""},
    {"STR_TTLS_TIMEOUT", ""},
    {"STR_MD5_TIMEOUT", ""},
    {"STR_SELECT_CARD", ""},
    {"STR_DEVICE_DESCRIPTION", ""},
    {"STR_HARDWARE_ID", ""},
    {"STR_LOCATION_INFO", ""},
    {"STR_MANUFACTORY", ""},
    {"STR_WDP_WIFI_DISPLAY", ""},
    {"STR_WDP_DEVICENAME", ""},
    {"STR_WDP_DEVICETYPE", ""},
    {"STR_WDP_ENABLEP2PFIRST", ""},
    {"STR_SORTED_BY_DEVICENAME", ""},
    {"STR_SORTED_BY_DEVICETYPE", ""},
    {"STR_SORTED_BY_MACADDR", ""},
    {"STR_SELECT_TYPE_WARNING1", ""},
    {"STR_SELECT_TYPE_WARNING2", ""},
    {"STR_SELECT_TYPE_WARNING3", ""},
    {"STR_OPEN_UIBC_CONTROLPANEL", ""},
    {"STR_USE_TDLS_CONNECT", ""},
    {"STR_TDLS_CONNECT_FAIL", ""},
    {"STR_DEV_INFO", ""},
    {"STR_DISABLE_WIFIDISPLAY", ""},
    {"STR_WARN_REMINDER", ""},
    {"STR_DONOT_REMINDER", ""},
    {"STR_HINT_PLAY", ""},
    {"STR_HINT_PAUSE", ""},
    {"STR_HINT_STOP", ""},
    {"STR_HotSpot_EAP", ""},
    {"STR_HotSpot_TTLS", ""},
    {"STR_HotSpot_SIM", ""},
    {"STR_HotSpot_CERT", ""},
    {"STR_HotSpot_CREDPSK", ""},
    {"STR_HotSpot_Enterprise", ""},
    {"STR_HotSpot_PSK", ""},
    {"STR_HotSpot_AES-CCMP", ""},
    {"STR_HotSpot_TKIP", ""},
    {"STR_HotSpot_WPA2", ""},
    {"STR_HotSpot_WPA", ""},
    {"STR_HotSpot_HSPROF", ""},
    {"STR_HotSpot_APPROF", ""},
    {"STR_HotSpot_PROFNAME", ""},
    {"STR_HotSpot_HSPROFNAME", ""},
    {"STR_HotSpot_TYPE", ""},
    {"STR_HotSpot_USERNAME", ""},
    {"STR_HotSpot_PASSWORD", ""},
    {"STR_HotSpot_ROOTCA", ""},
    {"STR_HotSpot_REALM", ""},
    {"STR_HotSpot_IMSI", ""},
    {"STR_HotSpot_MNC", ""},
    {"STR_HotSpot_MCC", ""},
    {"STR_HotSpot_BTNADD", ""},
    {"STR_HotSpot_BTNSUBMIT", ""},
    {"STR_HotSpot_BTNCANCEL", ""},
    {"STR_HotSpot_SSID", ""},
    {"STR_HotSpot_AUTH", ""},
    {"STR_HotSpot_ENCR", ""},
    {"STR_HotSpot_PASSPHRASE", ""},
    {"STR_HotSpot_MAINHINT", ""},
    {"STR_HotSpot_CREDHINT", ""},
    {"STR_HotSpot_PROFHINT", ""},
    {"STR_HotSpot_HS20", ""},
    {"STR_HotSpot_ENABLE", ""},
    {"STR_HotSpot_DISABLE", ""},
    {"STR_HotSpot_DELETE", ""},
    {"STR_HotSpot_PREFER", ""},
    {"STR_HotSpot_MODIFY", ""},
    {"STR_HotSpot_RESET", ""},
    {"STR_HotSpot_TABLE", ""},
    {"STR_HotSpot_CONNECTED", ""},
    {"STR_HotSpot_AP", ""},
};

struct CharSetName {
    const char *name;
    int32_t number;
};

// Compared in this order, letter case counting.
constexpr CharSetName kCharSets[] = {
    {"ANSI_CHARSET", 0},         {"BALTIC_CHARSET", 186}, {"CHINESEBIG5_CHARSET", 136}, {"DEFAULT_CHARSET", 1},
    {"EASTEUROPE_CHARSET", 238}, {"GB2312_CHARSET", 134}, {"GREEK_CHARSET", 161},       {"HANGUL_CHARSET", 129},
    {"HANGEUL_CHARSET", 129},    {"MAC_CHARSET", 77},     {"OEM_CHARSET", 255},         {"RUSSIAN_CHARSET", 204},
    {"SHIFTJIS_CHARSET", 128},   {"SYMBOL_CHARSET", 2},   {"TURKISH_CHARSET", 162},     {"VIETNAMESE_CHARSET", 163},
    {"JOHAB_CHARSET", 130},      {"ARABIC_CHARSET", 178}, {"HEBREW_CHARSET", 177},      {"THAI_CHARSET", 222},
};

// A profile value read into 512 bytes, as the table's buffers are.
constexpr DWORD kValueBuffer = 512;

std::string ReadProfile(const std::string &section, const std::string &key, const std::string &def,
                        const std::string &fileName)
{
    char buffer[kValueBuffer] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, kValueBuffer, fileName.c_str());
    return std::string(buffer);
}

// The locale parts as GetLocaleInfo gives them: at most 8 letters each.
std::string LocalePart(std::string_view part, bool upper)
{
    if (part.empty() || part.size() > 8)
        return {};
    std::string out;
    for (char ch : part) {
        const bool lower = ch >= 'a' && ch <= 'z';
        const bool capital = ch >= 'A' && ch <= 'Z';
        if (!lower && !capital)
            return {};
        if (upper && lower)
            ch = static_cast<char>(ch - 'a' + 'A');
        else if (!upper && capital)
            ch = static_cast<char>(ch - 'A' + 'a');
        out += ch;
    }
    return out;
}

const std::string kEmpty;

} // namespace

CUISTR::CUISTR() = default;
CUISTR::~CUISTR() = default;

const char *CUISTR::Key(int index)
{
    return index >= 0 && index < kTextCount ? kEntries[index].key : nullptr;
}

const char *CUISTR::BuiltInDefault(int index)
{
    return index >= 0 && index < kTextCount ? kEntries[index].def : nullptr;
}

int CUISTR::FindKey(std::string_view key)
{
    // Entry 315's key carries two trailing blanks that the profile lookup drops.
    auto trimmed = [](std::string_view s) {
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    key = trimmed(key);
    for (int i = 0; i < kTextCount; ++i)
        if (key == trimmed(kEntries[i].key))
            return i;
    return -1;
}

const std::string &CUISTR::Entry(int index) const
{
    return index >= 0 && index < kTextCount ? m_strTexts[static_cast<size_t>(index)] : kEmpty;
}

const std::string &CUISTR::Text(TUIStrId id) const
{
    return Entry(static_cast<int>(id));
}

const std::string &CUISTR::Text(std::string_view key) const
{
    return Entry(FindKey(key));
}

void CUISTR::SystemLocale(std::string &language, std::string &country)
{
    language.clear();
    country.clear();
    const char *value = nullptr;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value)
        return;
    std::string_view locale(value);
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX")
        return;
    const size_t sep = locale.find('_');
    language = LocalePart(locale.substr(0, sep), false);
    if (sep != std::string_view::npos)
        country = LocalePart(locale.substr(sep + 1), true);
}

int32_t CUISTR::CharSetNumber(std::string_view name)
{
    for (const CharSetName &cs : kCharSets)
        if (name == cs.name)
            return cs.number;
    return 1;
}

BOOL CUISTR::LoadLanguageFile()
{
    return LoadLanguageFileFrom(QnExeDir());
}

BOOL CUISTR::LoadLanguageFileFrom(const std::string &exeFolder)
{
    std::string language, country;
    SystemLocale(language, country);

    std::string folder = exeFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    const std::string languages = folder + "Languages/";

    // [Font] always comes from the language-and-country file, whichever file
    // gives [Strings].
    const std::string fontFile = languages + "QnUI_" + language + "_" + country + ".ini";
    std::string stringsFile = fontFile;
    if (!QnFileExists(stringsFile.c_str())) {
        stringsFile = languages + "QnUI_" + language + ".ini";
        if (!QnFileExists(stringsFile.c_str()))
            stringsFile = languages + "QnUI_en.ini";
    }
    m_strLanguageFile = stringsFile;

    m_nCharSet = ReadFontCharSet(fontFile);
    m_strFaceName = ReadFontFaceName(fontFile);
    for (int i = 0; i < kTextCount; ++i)
        m_strTexts[static_cast<size_t>(i)] = ReadIniStringW("Strings", kEntries[i].key, kEntries[i].def, stringsFile);
    return TRUE;
}

std::string CUISTR::ReadIniStringW(const std::string &section, const std::string &key, const std::string &def,
                                   const std::string &fileName) const
{
    return ReadProfile(section, key, def, fileName);
}

std::string CUISTR::ReadIniStringA(const std::string &section, const std::string &key, const std::string &def,
                                   const std::string &fileName) const
{
    return ReadProfile(section, key, def, fileName);
}

int32_t CUISTR::ReadFontCharSet(const std::string &fileName) const
{
    return CharSetNumber(ReadIniStringA("Font", "CharSet", "DEFAULT_CHARSET", fileName));
}

std::string CUISTR::ReadFontFaceName(const std::string &fileName) const
{
    return ReadIniStringA("Font", "FaceName", "Arial", fileName);
}
