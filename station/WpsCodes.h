#pragma once
// The WPS engine's tables and record rules: what each status code of a run
// shows and does, the external registrar's codes, how a PIN is checked and
// carried in the mode record, how received credentials map to the editor's
// codes and to a link's security, and the bounds put on credentials the
// library hands back. No window state: the engine and its pages use these.
#include "sdk/QnWLAPI.h"
#include "ui/Uistr.h"

#include <string>

namespace wps {

// What the next-AP rule does after a code (variants of the automatic PIN walk).
enum class NextAp { None, A, B, C, D };

struct StatusRow {
    ULONG code;
    const char *name; // the log's name, null for none
    bool hasText;
    TUIStrId text;       // appended to the PIN/PBC prefix when hasText
    const char *literal; // appended instead of text, when not null
    int progress;        // -1 leaves the progress as it was
    bool stopTimer;      // TimerWPSStatus off
    bool stopRoutine;    // StopWpsRoutine hiding the bar
    bool clearHwPbc;     // the hardware button's counter and flag cleared
    bool failureEnd;     // the run is over (516)
    bool success;        // the credentials arrived (15)
    bool pause;          // the text stays 2500 ms before the next poll
    NextAp nextAp;
};

// The row of a status code (the low 28 bits of the status word); null for a
// code the table does not list (the status line then shows the prefix alone).
const StatusRow *FindStatus(ULONG code);

// One external-registrar code of the library's call-back.
struct ExtRegRow {
    int code;
    const char *name;
    TUIStrId text;
    bool prefixed; // "PIN - " or "PBC - " before the text
};
const ExtRegRow *FindExtRegCode(int code);

// ---- PINs (kept as their digits: leading zeros count) ----

// (Checking a typed PIN and the request's form: core/WpsPin.h.)
// The PIN as the stored mode record keeps it: its digits, at most 8.
void PutStoredPin(WPS_MODE &mode, const std::string &digits);
// The digits of a stored mode record's PIN (up to the first non-digit).
std::string StoredPin(const WPS_MODE &mode);

// ---- Credentials ----

// Bounds a credential set from the library: at most 8 credentials; a
// credential whose SSID or key length does not fit its field ends the set.
void BoundProfile(WPS_PROFILE &profile);
// Drops WEP credentials (a WPS 2.0 station takes none), keeping the others
// contiguous; the number dropped.
int DropWepCredentials(WPS_PROFILE &profile);

// The editor's authentication and encryption codes of a received
// credential; `current` for a value without a mapping.
int EditorAuthOf(ULONG authType, int current);
int EditorEncryOf(ULONG encrType, int current);
// Whether a link's NDIS authentication mode and encryption status are what
// the credential's types ask for.
bool LinkAuthMatches(ULONG authType, ULONG linkAuth);
bool LinkEncryMatches(ULONG encrType, ULONG linkEncry);

// The detail texts and editor codes of a credential shown by the PIN page.
struct DetailCode {
    ULONG type;
    const char *text;
    int editor;
};
const DetailCode &AuthDetail(ULONG authType);
const DetailCode &EncryDetail(ULONG encrType);

// The registrar credential page's editor codes for the chosen WPS types.
int RegistrarEditorAuth(ULONG authType);
int RegistrarEditorEncry(ULONG encrType);

// A stored profile the external registrar can hand out: open without
// 802.1X, WPA-PSK or WPA2-PSK.
bool UsableByExternalRegistrar(const WLANPROFILE &profile);
// The WPS types of a stored profile's authentication and encryption.
ULONG WpsAuthOfProfile(LONG authMode);
ULONG WpsEncryOfProfile(LONG encryStatus);

// The enrollee picker's device password ID column.
std::string DevicePasswordIdText(USHORT id);

} // namespace wps
