#pragma once
// HS20.dll: the Hotspot 2.0 credential and profile lists. Records go to the
// library by value; it keeps its own copy.
#include "platform/win32/Types.h"

#include <cstddef>

// Texts are placed at the start of their field, zero-terminated when
// shorter; a length byte, where present, counts the characters. Passwords
// and pass phrases are secret.
struct HS20_CREDENTIAL {
    UCHAR Prefer;
    UCHAR Weight;     // 100 - 10 x the entry's row
    UCHAR CredenType; // HS20_CRED_
    char UserName[32];
    UCHAR UserNameLen;
    char Password[32];
    UCHAR PasswordLen;
    char IMSI[32];
    char MNC[4];
    char MCC[4];
    char RootCa[64]; // identifier text of the client certificate
    char Realm[64];
    char Name[64];
};
static_assert(sizeof(HS20_CREDENTIAL) == 301);
static_assert(offsetof(HS20_CREDENTIAL, UserName) == 3);
static_assert(offsetof(HS20_CREDENTIAL, UserNameLen) == 35);
static_assert(offsetof(HS20_CREDENTIAL, Password) == 36);
static_assert(offsetof(HS20_CREDENTIAL, PasswordLen) == 68);
static_assert(offsetof(HS20_CREDENTIAL, IMSI) == 69);
static_assert(offsetof(HS20_CREDENTIAL, MNC) == 101);
static_assert(offsetof(HS20_CREDENTIAL, MCC) == 105);
static_assert(offsetof(HS20_CREDENTIAL, RootCa) == 109);
static_assert(offsetof(HS20_CREDENTIAL, Realm) == 173);
static_assert(offsetof(HS20_CREDENTIAL, Name) == 237);

struct HS20_PROFILE {
    UCHAR Prefer;
    UCHAR Weight;
    UCHAR IsPresent;
    UCHAR IsPSK; // 0 enterprise, 1 PSK
    char Ssid[32];
    UCHAR SsidLen;
    char UserName[32];
    UCHAR UserNameLen;
    char Password[32];
    UCHAR PasswordLen;
    char PassPhrase[32];
    UCHAR PassPhraseLen;
    char EncpType[16];    // "AES" or "TKIP"
    char KeyMgmtType[16]; // "WPA2" or "WPA"
    char RootCa[64];
    char Name[64];
};
static_assert(sizeof(HS20_PROFILE) == 296);
static_assert(offsetof(HS20_PROFILE, Ssid) == 4);
static_assert(offsetof(HS20_PROFILE, SsidLen) == 36);
static_assert(offsetof(HS20_PROFILE, UserName) == 37);
static_assert(offsetof(HS20_PROFILE, UserNameLen) == 69);
static_assert(offsetof(HS20_PROFILE, Password) == 70);
static_assert(offsetof(HS20_PROFILE, PasswordLen) == 102);
static_assert(offsetof(HS20_PROFILE, PassPhrase) == 103);
static_assert(offsetof(HS20_PROFILE, PassPhraseLen) == 135);
static_assert(offsetof(HS20_PROFILE, EncpType) == 136);
static_assert(offsetof(HS20_PROFILE, KeyMgmtType) == 152);
static_assert(offsetof(HS20_PROFILE, RootCa) == 168);
static_assert(offsetof(HS20_PROFILE, Name) == 232);

// HS20_Init: the adapter's network-configuration instance GUID in UTF-16.
struct HS20_ADAPTER_ID {
    UCHAR Length; // 38, a GUID text in braces
    UCHAR Reserved;
    WCHAR Guid[64];
};
static_assert(sizeof(HS20_ADAPTER_ID) == 130);
static_assert(offsetof(HS20_ADAPTER_ID, Guid) == 2);

// HS20_Write_IniFile: where the library writes its lists.
struct HS20_INI_PATH {
    UCHAR Length; // characters of Path, low 8 bits
    char Path[64];
};
static_assert(sizeof(HS20_INI_PATH) == 65);

// HS20_Write_IniFile's file opens with a section of its own, before the
// entry sections, by which a reader tells the file as it was written from
// one cut short or changed since:
//   [HS20 File]
//   Entries=<entry sections that follow>
//   Length=<bytes that follow the section>
//   CRC32=<the CRC-32 of those bytes (zlib's crc32), eight hexadecimal digits>
// followed by one empty line. What follows starts with the first section
// after it. A file without the section (written by hand, or by an earlier
// library) promises nothing of the kind.
constexpr char HS20_INI_CHECK_SECTION[] = "HS20 File";
constexpr char HS20_INI_CHECK_ENTRIES[] = "Entries";
constexpr char HS20_INI_CHECK_LENGTH[] = "Length";
constexpr char HS20_INI_CHECK_CRC[] = "CRC32";

struct HS20_WEIGHT_ENTRY {
    UCHAR bValid;
    UCHAR ucType;  // HS20_ENTRY_, 0xFF free
    UCHAR ucIndex; // 0xFF free
    UCHAR ucWeight;
};
static_assert(sizeof(HS20_WEIGHT_ENTRY) == 4);

constexpr ULONG HS20_MAX_ENTRIES = 10;

struct HS20_WEIGHT_TABLE {
    HS20_WEIGHT_ENTRY Entry[HS20_MAX_ENTRIES];
};
static_assert(sizeof(HS20_WEIGHT_TABLE) == 40);

// Passed in the low three bytes of one 32-bit argument of HS20_Set_Prefer.
struct HS20_PREFER {
    UCHAR ucType;
    UCHAR ucIndex;
    UCHAR bPrefer;
};
static_assert(sizeof(HS20_PREFER) == 3);

constexpr DWORD HS20PreferArgument(HS20_PREFER p)
{
    return DWORD(p.ucType) | (DWORD(p.ucIndex) << 8) | (DWORD(p.bPrefer) << 16);
}

// HS20_Get_Connected_Parameters fills the caller's 8436 bytes.
struct HS20_CONNECTED_PARAMETERS {
    UCHAR Reserved0;
    UCHAR bConnected;
    char Name[33]; // zero-terminated within the field
    UCHAR Bssid[6];
    UCHAR Reserved41[131];
    UCHAR ucEapType; // 0 TTLS, 1 CERT, 2 SIM, 3 PSK credential
    UCHAR Reserved173[8263];
};
static_assert(sizeof(HS20_CONNECTED_PARAMETERS) == 8436);
static_assert(offsetof(HS20_CONNECTED_PARAMETERS, Name) == 2);
static_assert(offsetof(HS20_CONNECTED_PARAMETERS, Bssid) == 35);
static_assert(offsetof(HS20_CONNECTED_PARAMETERS, ucEapType) == 172);

// Data of QT_OID_HS20_SIGMA_REQUEST.
struct HS20_SIGMA_REQUEST {
    UCHAR Kind; // 0 ANQP query, 1 TDLS/DLS action
    UCHAR Reserved1[3];
    ULONG Value; // ANQP bit mask or action code
    UCHAR PeerMac[6];
    UCHAR Reserved14[2];
};
static_assert(sizeof(HS20_SIGMA_REQUEST) == 16);
static_assert(offsetof(HS20_SIGMA_REQUEST, Value) == 4);
static_assert(offsetof(HS20_SIGMA_REQUEST, PeerMac) == 8);

constexpr UCHAR HS20_ENTRY_CREDENTIAL = 0;
constexpr UCHAR HS20_ENTRY_PROFILE = 1;
constexpr UCHAR HS20_ENTRY_FREE = 0xFF;
constexpr UCHAR HS20_CRED_TTLS = 0;
constexpr UCHAR HS20_CRED_CERT = 1;
constexpr UCHAR HS20_CRED_SIM = 2;

// The entry points: one list, the single source of the program's binding
// and the stand-in's exports.
#define HS20_FN(ret, name, params) using PFN_##name = ret(*) params;
#include "sdk/HS20Functions.inc"
#undef HS20_FN
