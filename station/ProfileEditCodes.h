#pragma once
// The codes the profile editor's pages share: what each list offers (text
// key and the code its items carry) and how the editor's authentication and
// encryption codes map to the stored record's. Loading, saving and the checks
// all use these tables.
#include "sdk/WlanCodes.h"
#include "ui/Uistr.h"

#include <iterator>
#include <string_view>

namespace profedit {

// Editor authentication codes (the Security page's items).
enum EditorAuth : int {
    AUTH_OPEN = 0,
    AUTH_SHARED = 1,
    AUTH_WPA = 3,
    AUTH_WPAPSK = 4,
    AUTH_WPA2 = 5,
    AUTH_WPA2PSK = 6,
    AUTH_WPANONE = 7,
    AUTH_WAPIPSK = 8,
    AUTH_WAPICERT = 9,
    AUTH_CCKM = 10,
    AUTH_UNLISTED = 11, // stored by the library, never offered
    AUTH_8021X = 12,
};

// Editor encryption codes.
enum EditorEncry : int {
    ENC_NONE = 0,
    ENC_WEP = 1,
    ENC_TKIP = 2,
    ENC_AES = 3,
    ENC_SMS4 = 4,
    ENC_TKIP_MFP = 5,
    ENC_AES_MFP = 6,
};

// EAP methods of the 802.1X page, the record's enumAuthenProtocol.
enum EapMethod : int {
    EAP_PEAP = QN_EAP_PEAP,
    EAP_TLS = QN_EAP_TLS,
    EAP_TTLS = QN_EAP_TTLS,
    EAP_FAST = QN_EAP_FAST,
    EAP_MD5 = QN_EAP_MD5,
    EAP_LEAP = QN_EAP_LEAP,
};

// Inner methods (EAP types) of PEAP and EAP-FAST.
inline constexpr int INNER_GTC = QN_EAP_TYPE_GTC;
inline constexpr int INNER_TLS = QN_EAP_TYPE_TLS;
inline constexpr int INNER_MSCHAPV2 = QN_EAP_TYPE_MSCHAPV2;
// TTLS's own inner codes.
inline constexpr int TTLS_EAP_MD5 = 4;
inline constexpr int TTLS_MSCHAPV2 = 26;
inline constexpr int TTLS_MSCHAP = 71;
inline constexpr int TTLS_CHAP = 72;
inline constexpr int TTLS_PAP = 73;

// Password modes (nPasswordMode).
inline constexpr int PWD_SOFT_TOKEN = QN_PASSWORD_SOFT_TOKEN;
inline constexpr int PWD_STATIC = QN_PASSWORD_STATIC;
inline constexpr int PWD_WINDOWS = QN_PASSWORD_WINDOWS_LOGON;
inline constexpr int PWD_PROMPT = QN_PASSWORD_ASK;

// Identity sources.
inline constexpr int ID_USER = 0;
inline constexpr int ID_MACHINE = 1;

// Threshold values that mean "off".
inline constexpr int kRtsOff = 2347;
inline constexpr int kFragOff = 2346;
inline constexpr int kFragMin = 256;

struct CodeText {
    int code;
    TUIStrId text;
};

struct AuthCode {
    int editor;
    TUIStrId text;
    LONG record; // written, and read back as this editor code
};

inline constexpr AuthCode kAuthCodes[] = {
    {AUTH_OPEN, STR_OPENSYSTEM, Ndis802_11AuthModeOpen},
    {AUTH_SHARED, STR_SHARED, Ndis802_11AuthModeShared},
    {AUTH_WPA, STR_WPA, Ndis802_11AuthModeWPA},
    {AUTH_WPAPSK, STR_WPAPSK, Ndis802_11AuthModeWPAPSK},
    {AUTH_WPA2, STR_WPA2, Ndis802_11AuthModeWPA2},
    {AUTH_WPA2PSK, STR_WPA2PSK, Ndis802_11AuthModeWPA2PSK},
    {AUTH_WPANONE, STR_WPANONE, Ndis802_11AuthModeWPANone},
    {AUTH_WAPIPSK, STR_WAPIPSK, Ndis802_11AuthModeWAPIPSK},
    {AUTH_WAPICERT, STR_WAPICA, Ndis802_11AuthModeWAPICert},
    {AUTH_CCKM, STR_CCKM, Ndis802_11AuthModeCCKM},
    // The library's own kind, never offered; the profile list names it CCX.
    {AUTH_UNLISTED, STR_BtnHintCCX, 14},
    // 802.1X is open authentication with the record's b8021X set.
    {AUTH_8021X, STR_8021X, Ndis802_11AuthModeOpen},
};

inline constexpr CodeText kEncryCodes[] = {
    {ENC_NONE, STR_NONE}, {ENC_WEP, STR_WEP},           {ENC_TKIP, STR_TKIP},       {ENC_AES, STR_AES},
    {ENC_SMS4, STR_SMS4}, {ENC_TKIP_MFP, STR_TKIP_MFP}, {ENC_AES_MFP, STR_AES_MFP},
};

inline constexpr LONG kEncryRecord[] = {
    Ndis802_11WEPDisabled,           Ndis802_11WEPEnabled,
    Ndis802_11Encryption2Enabled,    Ndis802_11Encryption3Enabled,
    Ndis802_11EncryptionSMS4Enabled, Ndis802_11EncryptionTKIPMFP,
    Ndis802_11EncryptionAESMFP,
};

inline constexpr CodeText kEapMethods[] = {
    {EAP_PEAP, STR_8021X_EAP_PEAP}, {EAP_TLS, STR_8021X_EAP_TLS_SMART_CARD},
    {EAP_TTLS, STR_8021X_EAP_TTLS}, {EAP_FAST, STR_8021X_EAP_EAP_FAST},
    {EAP_MD5, STR_8021X_EAP_MD5},   {EAP_LEAP, STR_8021X_EAP_LEAP},
};

inline constexpr CodeText kPeapInner[] = {
    {INNER_MSCHAPV2, STR_EAP_MSCHAP_V2},
    {INNER_TLS, STR_EAP_TLS_SMART_CARD},
    {INNER_GTC, STR_GENERIC_TOKEN_CARD},
};

inline constexpr CodeText kTtlsInner[] = {
    {TTLS_CHAP, STR_CHAP}, {TTLS_MSCHAP, STR_MS_CHAP},  {TTLS_MSCHAPV2, STR_MS_CHAP_V2},
    {TTLS_PAP, STR_PAP},   {TTLS_EAP_MD5, STR_EAP_MD5},
};

inline constexpr CodeText kIdentitySources[] = {{ID_USER, STR_AUTH_ID}, {ID_MACHINE, STR_MACHINE_ID}};

inline constexpr CodeText kPasswordModes[] = {
    {PWD_SOFT_TOKEN, STR_SOFT_TOKEN},
    {PWD_STATIC, STR_STAIC_PASSWORD},
    {PWD_WINDOWS, STR_RADIO_WINDOWS_PASSWORD},
    {PWD_PROMPT, STR_RADIO_PROMPT_PASSWORD},
};

inline constexpr CodeText kTxPowers[] = {
    {0, STR_AUTO},      {1, STR_100PERCENT}, {2, STR_75PERCENT}, {3, STR_50PERCENT},
    {4, STR_25PERCENT}, {5, STR_10PERCENT},  {6, STR_LOWEST},
};

inline constexpr CodeText kPreambles[] = {{0, STR_AUTO}, {1, STR_LONGPREAMBLE}};
inline constexpr CodeText kWepKeyFormats[] = {{0, STR_HEXA}, {1, STR_ASCII}};
inline constexpr CodeText kPskKeyFormats[] = {{0, STR_PSK_HEXA}, {1, STR_PSK_ASCII}};
inline constexpr CodeText kDefaultKeys[] = {{1, STR_KEY1}, {2, STR_KEY2}, {3, STR_KEY3}, {4, STR_KEY4}};

// The text key of a code in a table, or nullopt-like: found is false.
template <size_t N>
constexpr const CodeText *FindCode(const CodeText (&table)[N], int code)
{
    for (const CodeText &c : table)
        if (c.code == code)
            return &c;
    return nullptr;
}

// The stored record's authentication for an editor code; 0 for a code not
// in the table.
constexpr LONG AuthToRecord(int editorAuth)
{
    for (const AuthCode &a : kAuthCodes)
        if (a.editor == editorAuth)
            return a.record;
    return Ndis802_11AuthModeOpen;
}

// The editor code of a stored authentication (before the 802.1X rule).
constexpr int AuthFromRecord(LONG record)
{
    for (const AuthCode &a : kAuthCodes)
        if (a.record == record && a.editor != AUTH_8021X)
            return a.editor;
    return AUTH_OPEN;
}

// The stored encryption for an editor code; none for a code not in the table.
constexpr LONG EncryToRecord(int editorEncry)
{
    return editorEncry >= 0 && editorEncry < static_cast<int>(std::size(kEncryRecord)) ? kEncryRecord[editorEncry]
                                                                                       : Ndis802_11WEPDisabled;
}

constexpr int EncryFromRecord(LONG record)
{
    for (int i = 0; i < static_cast<int>(std::size(kEncryRecord)); ++i)
        if (kEncryRecord[i] == record)
            return i;
    return ENC_NONE;
}

// The editor's authentication for a stored record: 802.1X where the record
// asks for it over WEP, else the code its authentication reads back as. The
// editor chooses it and the profile list names it.
constexpr int AuthOfRecord(LONG authenMode, LONG encryStatus, BOOL b8021X)
{
    return b8021X == 1 && EncryFromRecord(encryStatus) == ENC_WEP ? AUTH_8021X : AuthFromRecord(authenMode);
}

// The text of an editor authentication code (Open System for one not in the
// table, as the record reads it back).
constexpr TUIStrId AuthText(int editorAuth)
{
    for (const AuthCode &a : kAuthCodes)
        if (a.editor == editorAuth)
            return a.text;
    return STR_OPENSYSTEM;
}

// Whether an editor authentication uses the 802.1X page.
constexpr bool UsesEap(int editorAuth)
{
    return editorAuth == AUTH_WPA || editorAuth == AUTH_WPA2 || editorAuth == AUTH_8021X || editorAuth == AUTH_CCKM;
}

} // namespace profedit
