/*
 * Translates between the WPS library's codes and those of the profile editor, the NDIS link and
 * stored profiles, and tidies the PIN and credentials held in WPS structures. Status codes are
 * looked up in constant tables whose rows tell the caller what to show and do; types go through
 * switches, each with its own answer for an unknown value. Nothing here keeps state between calls.
 * BoundProfile clamps the count and cuts the list at a credential with impossible lengths, so it
 * belongs before code that trusts those lengths.
 */
#include "station/WpsCodes.h"

#include "core/Helpers.h"
#include "station/ProfileEditCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

using namespace profedit;

namespace wps {

namespace {

// The progress of rows that carry no percentage of their own; it lies outside the 10 to 100 that
// the other rows use.
constexpr int kKeep = -1;

// code, log name, text, literal, progress, stop timer, stop routine, clear
// the hardware button, failure end, success, pause, next AP.
#define ROW(code, name, text, progress)                                                                                \
    {                                                                                                                  \
        code, name, true, text, nullptr, progress, false, false, false, false, false, false, NextAp::None              \
    }
// FindStatus takes the first match, so each code may appear only once. The bool after the log name
// is false just for the configured row and for 517. Messages M1 to M8 have the same percentage
// whether sent or received, for example 60 for M3, so progress reads alike on both sides of the
// exchange. The ROW macro serves rows without any action; a row with a flag, a literal or a
// next-AP step is written out in full. Only the NACK row has a literal, beside the text it shares
// with the ACK row.
constexpr StatusRow kStatusRows[] = {
    {STATUS_WPS_NOTUSED, "STATUS_WPS_NOTUSED", true, STR_WPS_STATUS_NOT_USED, nullptr, kKeep, true, true, false, false,
     false, false, NextAp::A},
    {STATUS_WPS_IDLE, "STATUS_WPS_IDLE", true, STR_WPS_STATUS_WPS_IDLE, nullptr, kKeep, false, false, false, false,
     false, false, NextAp::A},
    ROW(STATUS_WPS_SCAN_AP, "STATUS_WPS_SCAN_AP", STR_WPS_STATUS_SCAN_AP, 10),
    ROW(STATUS_WPS_START_ASSOC, "STATUS_WPS_START_ASSOC", STR_WPS_STATUS_START_ASSOC, 15),
    ROW(STATUS_WPS_LINK_UP, "STATUS_WPS_LINK_UP", STR_WPS_STATUS_LINK_UP, 20),
    ROW(STATUS_WPS_EAPOL_START_SENT, "STATUS_WPS_EAPOL_START_SENT", STR_WPS_STATUS_EAPOL_START_SENT, 25),
    ROW(STATUS_WPS_EAP_RSP_ID_SENT, "STATUS_WPS_EAP_RSP_ID_SENT", STR_WPS_STATUS_EAP_RSP_ID_SENT, 30),
    ROW(STATUS_WPS_EAP_RSP_ACK_SENT, "STATUS_WPS_EAP_RSP_ACK_SENT", STR_WPS_STATUS_EAP_RSP_ACK_SENT, kKeep),
    {STATUS_WPS_EAP_RSP_NACK_SENT, "STATUS_WPS_EAP_RSP_NACK_SENT", true, STR_WPS_STATUS_EAP_RSP_ACK_SENT,
     "Sending EAP-Rsp (NACK)", kKeep, false, false, false, false, false, false, NextAp::None},
    ROW(STATUS_WPS_EAP_REQ_NACK_RECEIVED, "STATUS_WPS_EAP_REQ_NACK_RECEIVED", STR_WPS_STATUS_EAP_REQ_NACK_RECEIVED,
        kKeep),
    {STATUS_WPS_EAP_CONFIGURED, "STATUS_WPS_EAP_CONFIGURED", false, STR_WPS_STATUS_EAP_CONFIGURED, nullptr, 100, false,
     false, false, false, true, false, NextAp::None},
    ROW(STATUS_WPS_EAP_REQ_START_RECEIVED, "STATUS_WPS_EAP_REQ_START_RECEIVED", STR_WPS_STATUS_EAP_REQ_START_RECEIVED,
        35),
    ROW(STATUS_WPS_EAP_M1_SENT, "STATUS_WPS_EAP_M1_SENT", STR_WPS_STATUS_EAP_M1_SENT, 40),
    ROW(STATUS_WPS_EAP_M2_RECEIVED, "STATUS_WPS_EAP_M2_RECEIVED", STR_WPS_STATUS_EAP_M2_RECEIVED, 45),
    ROW(STATUS_WPS_EAP_M2D_RECEIVED, "STATUS_WPS_EAP_M2D_RECEIVED", STR_WPS_STATUS_EAP_M2D_RECEIVED, 50),
    ROW(STATUS_WPS_EAP_M3_SENT, "STATUS_WPS_EAP_M3_SENT", STR_WPS_STATUS_EAP_M3_SENT, 60),
    ROW(STATUS_WPS_EAP_M4_RECEIVED, "STATUS_WPS_EAP_M4_RECEIVED", STR_WPS_STATUS_EAP_M4_RECEIVED, 65),
    ROW(STATUS_WPS_EAP_M5_SENT, "STATUS_WPS_EAP_M5_SENT", STR_WPS_STATUS_EAP_M5_SENT, 70),
    ROW(STATUS_WPS_EAP_M6_RECEIVED, "STATUS_WPS_EAP_M6_RECEIVED", STR_WPS_STATUS_EAP_M6_RECEIVED, 75),
    ROW(STATUS_WPS_EAP_M7_SENT, "STATUS_WPS_EAP_M7_SENT", STR_WPS_STATUS_EAP_M7_SENT, 80),
    ROW(STATUS_WPS_EAP_M8_RECEIVED, "STATUS_WPS_EAP_M8_RECEIVED", STR_WPS_STATUS_EAP_M8_RECEIVED, 85),
    ROW(STATUS_WPS_EAP_RSP_DONE_SENT, "STATUS_WPS_EAP_RSP_DONE_SENT", STR_WPS_STATUS_EAP_RSP_DONE_SENT, 90),
    ROW(STATUS_WPS_EAP_M1_RECEIVED, "STATUS_WPS_EAP_M1_RECEIVED", STR_WPS_STATUS_EAP_M1_RECEIVED, 40),
    ROW(STATUS_WPS_EAP_M2_SENT, "STATUS_WPS_EAP_M2_SENT", STR_WPS_STATUS_EAP_M2_SENT, 45),
    ROW(STATUS_WPS_EAP_M2D_SENT, "STATUS_WPS_EAP_M2D_SENT", STR_WPS_STATUS_EAP_M2D_SENT, 50),
    ROW(STATUS_WPS_EAP_M3_RECEIVED, "STATUS_WPS_EAP_M3_RECEIVED", STR_WPS_STATUS_EAP_M3_RECEIVED, 60),
    ROW(STATUS_WPS_EAP_M4_SENT, "STATUS_WPS_EAP_M4_SENT", STR_WPS_STATUS_EAP_M4_SENT, 65),
    ROW(STATUS_WPS_EAP_M5_RECEIVED, "STATUS_WPS_EAP_M5_RECEIVED", STR_WPS_STATUS_EAP_M5_RECEIVED, 70),
    ROW(STATUS_WPS_EAP_M6_SENT, "STATUS_WPS_EAP_M6_SENT", STR_WPS_STATUS_EAP_M6_SENT, 75),
    ROW(STATUS_WPS_EAP_M7_RECEIVED, "STATUS_WPS_EAP_M7_RECEIVED", STR_WPS_STATUS_EAP_M7_RECEIVED, 80),
    ROW(STATUS_WPS_EAP_M8_SENT, "STATUS_WPS_EAP_M8_SENT", STR_WPS_STATUS_EAP_M8_SENT, 85),
    ROW(STATUS_WPS_EAP_REQ_DONE_RECEIVED, "STATUS_WPS_EAP_REQ_DONE_RECEIVED", STR_WPS_STATUS_EAP_REQ_DONE_RECEIVED, 90),
    ROW(STATUS_WPS_EXTREG_SCAN_ENROLLEE, nullptr, STR_WPS_STATUS_EXTREG_SCAN_ENROLLEE, kKeep),
    ROW(STATUS_WPS_EXTREG_SCAN_ONE_ENROLLEE, nullptr, STR_WPS_STATUS_EXTREG_SCAN_ONE_ENROLLEE, kKeep),
    {STATUS_WPS_PBC_TOO_MANY_AP, nullptr, true, STR_WPS_STATUS_PBC_TOO_MANY_AP, nullptr, kKeep, false, false, false,
     false, false, true, NextAp::None},
    ROW(STATUS_WPS_PBC_NO_AP, nullptr, STR_WPS_STATUS_PBC_NO_AP, kKeep),
    {STATUS_WPS_EAP_FAIL_RECEIVED, nullptr, true, STR_WPS_STATUS_EAP_FAIL_RECEIVED, nullptr, kKeep, false, false, true,
     false, false, false, NextAp::B},
    {STATUS_WPS_EAP_NONCE_MISMATCH, nullptr, true, STR_WPS_STATUS_EAP_NONCE_MISMATCH, nullptr, kKeep, false, false,
     true, false, false, false, NextAp::D},
    {STATUS_WPS_EAP_INVALID_DATA, nullptr, true, STR_WPS_STATUS_EAP_INVALID_DATA, nullptr, kKeep, false, false, true,
     false, false, false, NextAp::B},
    {STATUS_WPS_PASSWORD_MISMATCH, nullptr, true, STR_WPS_STATUS_PASSWORD_MISMATCH, nullptr, kKeep, false, false, true,
     false, false, false, NextAp::A},
    ROW(STATUS_WPS_EXTREG_PBC_NO_ENROLLEE, nullptr, STR_WPS_STATUS_EXTREG_PBC_NO_ENROLLEE, kKeep),
    {STATUS_WPS_EXTREG_PBC_TOO_MANY_ENROLLEE, nullptr, true, STR_WPS_STATUS_EXTREG_PBC_TOO_MANY_ENROLLEE, nullptr,
     kKeep, false, false, false, false, false, true, NextAp::None},
    {STATUS_WPS_INVALID_SSID, nullptr, true, STR_WPS_STATUS_INVALID_SSID, nullptr, kKeep, false, true, false, false,
     false, false, NextAp::A},
    {STATUS_WPS_EAP_REQ_WRONG_SMI, nullptr, true, STR_WPS_STATUS_EAP_REQ_WRONG_SMI, nullptr, kKeep, false, true, false,
     false, false, false, NextAp::A},
    {STATUS_WPS_EAP_REQ_WRONG_VENDOR_TYPE, nullptr, true, STR_WPS_STATUS_EAP_REQ_WRONG_VENDOR_TYPE, nullptr, kKeep,
     false, true, false, false, false, false, NextAp::A},
    {STATUS_WPS_EAP_FAILED, nullptr, true, STR_WPS_STATUS_EAP_FAILED, nullptr, kKeep, false, false, false, true, false,
     false, NextAp::A},
    // The driver moves on to the next AP of an automatic walk.
    {517, nullptr, false, STR_WPS_STATUS_EAP_FAILED, nullptr, kKeep, false, false, false, false, false, false,
     NextAp::C},
};
#undef ROW

// The external registrar's codes, kept apart from kStatusRows because they are looked up
// separately. The last flag is false for the device found, not found and removed codes and for the
// probe request, and true for the rest.
constexpr ExtRegRow kExtRegRows[] = {
    {QC_STATUS_WPS_EAP_M1_RECEIVED, "QC_STATUS_WPS_EAP_M1_RECEIVED", STR_WPS_STATUS_UPNP_M1_RECEIVED, true},
    {QC_STATUS_WPS_EAP_M2_SENT, "QC_STATUS_WPS_EAP_M2_SENT", STR_WPS_STATUS_UPNP_M2_SENT_OK, true},
    {QC_STATUS_WPS_EAP_M3_RECEIVED, "QC_STATUS_WPS_EAP_M3_RECEIVED", STR_WPS_STATUS_UPNP_M3_RECEIVED, true},
    {QC_STATUS_WPS_EAP_M4_SENT, "QC_STATUS_WPS_EAP_M4_SENT", STR_WPS_STATUS_UPNP_M4_SENT_OK, true},
    {QC_STATUS_WPS_EAP_M5_RECEIVED, "QC_STATUS_WPS_EAP_M5_RECEIVED", STR_WPS_STATUS_UPNP_M5_RECEIVED, true},
    {QC_STATUS_WPS_EAP_M6_SENT, "QC_STATUS_WPS_EAP_M6_SENT", STR_WPS_STATUS_UPNP_M6_SENT_OK, true},
    {QC_STATUS_WPS_EAP_M7_RECEIVED, "QC_STATUS_WPS_EAP_M7_RECEIVED", STR_WPS_STATUS_UPNP_M7_RECEIVED, true},
    {QC_STATUS_WPS_EAP_M8_SENT, "QC_STATUS_WPS_EAP_M8_SENT", STR_WPS_STATUS_UPNP_M8_SENT_OK, true},
    {QC_STATUS_WPS_EAP_FAILED, "QC_STATUS_WPS_EAP_FAILED", STR_WPS_STATUS_EXTREG_CONFIG_STA_FAIL, true},
    {QC_STATUS_WPS_EAP_M3_NOT_RECEIVED, "QC_STATUS_WPS_EAP_M3_NOT_RECEIVED", STR_WPS_STATUS_EAP_M3_NOT_RECEIVED, true},
    {QC_STATUS_WPS_EAP_M5_NOT_RECEIVED, "QC_STATUS_WPS_EAP_M5_NOT_RECEIVED", STR_WPS_STATUS_EAP_M5_NOT_RECEIVED, true},
    {QC_STATUS_WPS_EAP_M7_NOT_RECEIVED, "QC_STATUS_WPS_EAP_M7_NOT_RECEIVED", STR_WPS_STATUS_EAP_M7_NOT_RECEIVED, true},
    {QC_STATUS_WPS_EAP_DEVICE_NOT_FOUND, "QC_STATUS_WPS_EAP_DEVICE_NOT_FOUND", STR_WPS_STATUS_UPNP_DEVICE_NOT_FOUND,
     false},
    {QC_STATUS_WPS_EAP_WSC_DONE_RECEIVED, "QC_STATUS_WPS_EAP_WSC_DONE_RECEIVED", STR_WPS_STATUS_EXTREG_CONFIGSTA_OK,
     true},
    {QC_STATUS_WPS_EAP_DEVICE_FOUND, "QC_STATUS_WPS_EAP_DEVICE_FOUND", STR_WPS_STATUS_UPNP_DEVICE_FOUND, false},
    {QC_STATUS_WPS_EAP_DEVICE_REMOVED, "QC_STATUS_WPS_EAP_DEVICE_REMOVED", STR_WPS_STATUS_UPNP_DEVICE_REMOVED, false},
    {QC_STATUS_WPS_EAP_PROBREQ_RECEIVED, "QC_STATUS_WPS_EAP_PROBREQ_RECEIVED", STR_WPS_STATUS_UPNP_PROBREQ_RECEIVED,
     false},
};

// Types are bit flags but are matched as whole values, so the WPA-PSK with WPA2-PSK mix needs a
// row of its own. That row gives AUTH_WPAPSK, while EditorAuthOf gives AUTH_WPA2PSK for the same
// type: the two lookups are not interchangeable.
constexpr DetailCode kAuthDetails[] = {
    {WPS_AUTHTYPE_OPEN, "OPEN", AUTH_OPEN},
    {WPS_AUTHTYPE_WPAPSK, "WPA-PSK", AUTH_WPAPSK},
    {WPS_AUTHTYPE_SHARED, "SHARED", AUTH_SHARED},
    {WPS_AUTHTYPE_WPA, "WPA", AUTH_WPA},
    {WPS_AUTHTYPE_WPA2, "WPA2", AUTH_WPA2},
    {WPS_AUTHTYPE_WPA2PSK, "WPA2-PSK", AUTH_WPA2PSK},
    {WPS_AUTHTYPE_WPAPSK | WPS_AUTHTYPE_WPA2PSK, "WPA-PSK;WPA2-PSK", AUTH_WPAPSK},
};
// The answer for a type without a row. Its type field is 0, not the type that was asked for, so
// callers should use only the text and the editor code.
constexpr DetailCode kOtherAuthDetail{0, "WPA2-PSK", AUTH_WPA2PSK};

constexpr DetailCode kEncryDetails[] = {
    {WPS_ENCRTYPE_NONE, "NONE", ENC_NONE},
    {WPS_ENCRTYPE_WEP, "WEP", ENC_WEP},
    {WPS_ENCRTYPE_TKIP, "TKIP", ENC_TKIP},
    {WPS_ENCRTYPE_AES, "AES", ENC_AES},
    {WPS_ENCRTYPE_TKIP | WPS_ENCRTYPE_AES, "TKIP;AES", ENC_AES},
};
constexpr DetailCode kOtherEncryDetail{0, "AES", ENC_AES};

} // namespace

// Searches the table in order and returns a pointer into it, which stays valid for the whole run
// and must not be freed. An unknown code gives null, so the caller has to test the result.
const StatusRow *FindStatus(ULONG code)
{
    for (const StatusRow &row : kStatusRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// Works like FindStatus, on the registrar's own table; null for an unknown code.
const ExtRegRow *FindExtRegCode(int code)
{
    for (const ExtRegRow &row : kExtRegRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// Keeps only the digits, so "1234-5670" is stored as 12345670, and drops those that do not fit the
// array. A PIN that fills the array has no terminating zero, so read it back through StoredPin.
void PutStoredPin(WPS_MODE &mode, const std::string &digits)
{
    // StoredPin stops at the first byte that is not a digit. Without the clearing, storing 1234
    // over 12345670 would read back as the old PIN.
    std::memset(mode.PIN, 0, sizeof mode.PIN);
    size_t n = 0;
    for (char c : digits)
        if (c >= '0' && c <= '9' && n < sizeof mode.PIN)
            mode.PIN[n++] = c;
}

// Reads up to the first byte that is not a digit or to the end of the array, so it needs no
// terminator. A cleared PIN gives an empty text.
std::string StoredPin(const WPS_MODE &mode)
{
    std::string digits;
    for (char c : mode.PIN) {
        if (c < '0' || c > '9')
            break;
        digits += c;
    }
    return digits;
}

// Makes the count and lengths fit the arrays. The list is cut at the first credential whose SSID
// or key length exceeds its array, and later ones go too, even if they are sound: a count of 3
// with an overlong key in the second ends as 1. The slots from the new count on are reset, so no
// old key stays in them.
void BoundProfile(WPS_PROFILE &profile)
{
    ULONG count = std::min<ULONG>(profile.ProfileCnt, WPS_PROFILE_MAX_CREDENTIALS);
    for (ULONG i = 0; i < count; ++i) {
        const WPS_CREDENTIAL &c = profile.Profile[i];
        if (c.SsidLength > sizeof c.SSID || c.KeyLength > sizeof c.Key) {
            count = i;
            break;
        }
    }
    profile.ProfileCnt = count;
    for (ULONG i = count; i < WPS_PROFILE_MAX_CREDENTIALS; ++i)
        profile.Profile[i] = WPS_CREDENTIAL{};
}

// Closes the gaps in place and keeps the order. For WEP, AES, WEP, TKIP the AES entry moves to
// slot 0 and the TKIP entry to slot 1; the count becomes 2 and 2 is returned. Only a type of
// exactly WEP is dropped.
int DropWepCredentials(WPS_PROFILE &profile)
{
    const ULONG count = std::min<ULONG>(profile.ProfileCnt, WPS_PROFILE_MAX_CREDENTIALS);
    int dropped = 0;
    for (ULONG i = 0; i < count; ++i) {
        if (profile.Profile[i].EncrType == WPS_ENCRTYPE_WEP) {
            profile.Profile[i] = WPS_CREDENTIAL{};
            ++dropped;
        } else if (dropped > 0) {
            // dropped counts entries before i, so the target slot is always a lower one that is
            // already cleared or moved on. Clearing the source afterwards leaves no second copy of
            // the key.
            profile.Profile[i - static_cast<ULONG>(dropped)] = profile.Profile[i];
            profile.Profile[i] = WPS_CREDENTIAL{};
        }
    }
    profile.ProfileCnt = count - static_cast<ULONG>(dropped);
    return dropped;
}

// An unknown type returns current, so the editor's present choice survives. The mix of both
// pre-shared-key kinds becomes WPA2-PSK, the stronger one.
int EditorAuthOf(ULONG authType, int current)
{
    switch (authType) {
    case WPS_AUTHTYPE_OPEN: return AUTH_OPEN;
    case WPS_AUTHTYPE_SHARED: return AUTH_SHARED;
    case WPS_AUTHTYPE_WPA: return AUTH_WPA;
    case WPS_AUTHTYPE_WPAPSK: return AUTH_WPAPSK;
    case WPS_AUTHTYPE_WPA2: return AUTH_WPA2;
    case WPS_AUTHTYPE_WPA2PSK:
    case WPS_AUTHTYPE_WPAPSK | WPS_AUTHTYPE_WPA2PSK: return AUTH_WPA2PSK;
    default: return current;
    }
}

// Like EditorAuthOf, keeps current for an unknown type; TKIP with AES becomes AES, since one code
// has to stand for both.
int EditorEncryOf(ULONG encrType, int current)
{
    switch (encrType) {
    case WPS_ENCRTYPE_NONE: return ENC_NONE;
    case WPS_ENCRTYPE_WEP: return ENC_WEP;
    case WPS_ENCRTYPE_TKIP: return ENC_TKIP;
    case WPS_ENCRTYPE_AES:
    case WPS_ENCRTYPE_TKIP | WPS_ENCRTYPE_AES: return ENC_AES;
    default: return current;
    }
}

// Tells whether the link's NDIS mode fits the credential. The mixed type accepts either of its two
// modes, since the link runs just one of them; an unknown type is treated as open.
bool LinkAuthMatches(ULONG authType, ULONG linkAuth)
{
    switch (authType) {
    case WPS_AUTHTYPE_OPEN: return linkAuth == Ndis802_11AuthModeOpen;
    case WPS_AUTHTYPE_WPAPSK: return linkAuth == Ndis802_11AuthModeWPAPSK;
    case WPS_AUTHTYPE_SHARED: return linkAuth == Ndis802_11AuthModeShared;
    case WPS_AUTHTYPE_WPA: return linkAuth == Ndis802_11AuthModeWPA;
    case WPS_AUTHTYPE_WPA2: return linkAuth == Ndis802_11AuthModeWPA2;
    case WPS_AUTHTYPE_WPA2PSK: return linkAuth == Ndis802_11AuthModeWPA2PSK;
    case WPS_AUTHTYPE_WPAPSK | WPS_AUTHTYPE_WPA2PSK:
        return linkAuth == Ndis802_11AuthModeWPAPSK || linkAuth == Ndis802_11AuthModeWPA2PSK;
    default: return linkAuth == Ndis802_11AuthModeOpen;
    }
}

// The key-absent states are accepted beside the enabled ones because NDIS uses them for the same
// cipher without a key in place. Ndis802_11WEPKeyAbsent therefore fits both WEP and the default
// case, which stands for no encryption; a match alone does not tell the two apart.
bool LinkEncryMatches(ULONG encrType, ULONG linkEncry)
{
    const auto among = [linkEncry](std::initializer_list<LONG> accepted) {
        return std::find(accepted.begin(), accepted.end(), static_cast<LONG>(linkEncry)) != accepted.end();
    };
    switch (encrType) {
    case WPS_ENCRTYPE_WEP: return among({Ndis802_11WEPEnabled, Ndis802_11WEPKeyAbsent});
    case WPS_ENCRTYPE_TKIP: return among({Ndis802_11Encryption2Enabled, Ndis802_11Encryption2KeyAbsent});
    case WPS_ENCRTYPE_AES: return among({Ndis802_11Encryption3Enabled, Ndis802_11Encryption3KeyAbsent});
    case WPS_ENCRTYPE_TKIP | WPS_ENCRTYPE_AES:
        return among({Ndis802_11Encryption2Enabled, Ndis802_11Encryption2KeyAbsent, Ndis802_11Encryption3Enabled,
                      Ndis802_11Encryption3KeyAbsent});
    default: return among({Ndis802_11WEPDisabled, Ndis802_11WEPKeyAbsent});
    }
}

// Always returns a row, never null: a type without an entry gets the WPA2-PSK fallback. The
// reference is to a constant table and stays valid.
const DetailCode &AuthDetail(ULONG authType)
{
    for (const DetailCode &d : kAuthDetails)
        if (d.type == authType)
            return d;
    return kOtherAuthDetail;
}

// The same lookup for ciphers, with AES as the fallback.
const DetailCode &EncryDetail(ULONG encrType)
{
    for (const DetailCode &d : kEncryDetails)
        if (d.type == encrType)
            return d;
    return kOtherEncryDetail;
}

// Unlike EditorAuthOf, there is no current value to fall back on: shared, WPA and WPA2 without a
// pre-shared key become AUTH_OPEN, as does an unknown type.
int RegistrarEditorAuth(ULONG authType)
{
    switch (authType) {
    case WPS_AUTHTYPE_WPAPSK: return AUTH_WPAPSK;
    // Both pre-shared-key kinds run as WPA2-PSK, as received credentials do.
    case WPS_AUTHTYPE_WPA2PSK:
    case WPS_AUTHTYPE_WPAPSK | WPS_AUTHTYPE_WPA2PSK: return AUTH_WPA2PSK;
    default: return AUTH_OPEN;
    }
}

// An unknown type gives ENC_NONE here, where EditorEncryOf would keep the editor's choice.
int RegistrarEditorEncry(ULONG encrType)
{
    switch (encrType) {
    case WPS_ENCRTYPE_WEP: return ENC_WEP;
    case WPS_ENCRTYPE_TKIP: return ENC_TKIP;
    // TKIP and AES together: the editor's nearest code is AES.
    case WPS_ENCRTYPE_AES:
    case WPS_ENCRTYPE_TKIP | WPS_ENCRTYPE_AES: return ENC_AES;
    default: return ENC_NONE;
    }
}

// Accepts open profiles without 802.1X and the two pre-shared-key modes. Those are the modes
// WpsAuthOfProfile can express; it turns every other mode into open, so test a profile here before
// converting it.
bool UsableByExternalRegistrar(const WLANPROFILE &profile)
{
    return (profile.enumAuthenMode == Ndis802_11AuthModeOpen && profile.b8021X == 0) ||
           profile.enumAuthenMode == Ndis802_11AuthModeWPAPSK || profile.enumAuthenMode == Ndis802_11AuthModeWPA2PSK;
}

ULONG WpsAuthOfProfile(LONG authMode)
{
    switch (authMode) {
    case Ndis802_11AuthModeWPAPSK: return WPS_AUTHTYPE_WPAPSK;
    case Ndis802_11AuthModeWPA2PSK: return WPS_AUTHTYPE_WPA2PSK;
    default: return WPS_AUTHTYPE_OPEN;
    }
}

// Only the enabled states are translated. A key-absent state, which LinkEncryMatches would accept
// for its cipher, gives WPS_ENCRTYPE_NONE here.
ULONG WpsEncryOfProfile(LONG encryStatus)
{
    switch (encryStatus) {
    case Ndis802_11WEPEnabled: return WPS_ENCRTYPE_WEP;
    case Ndis802_11Encryption2Enabled: return WPS_ENCRTYPE_TKIP;
    case Ndis802_11Encryption3Enabled: return WPS_ENCRTYPE_AES;
    default: return WPS_ENCRTYPE_NONE;
    }
}

std::string DevicePasswordIdText(USHORT id)
{
    // An id prints as four hex digits, so a PBC id of 4 reads "0x0004(PBC)". The longest result
    // has 11 characters and fits, and each return copies the text into a string before the local
    // array goes away.
    char text[32];
    switch (id) {
    case WPS_DEVICE_PASSWORD_UNKNOWN: return "Unknown";
    case WPS_DEVICE_PASSWORD_PIN: std::snprintf(text, sizeof text, "0x%04X(PIN)", id); return text;
    case WPS_DEVICE_PASSWORD_PBC: std::snprintf(text, sizeof text, "0x%04X(PBC)", id); return text;
    default: return "Undefine";
    }
}

} // namespace wps
