#pragma once
// QnCertMgr.dll: the WAPI certificate store. Its table lives in the program
// (the profile editor); every change is followed by QnCertMgr_GetCert.
#include "platform/win32/Types.h"

#include <cstddef>

struct WAPI_AS_CERT {
    ULONG Reserved0[2];
    ULONG SerialLength; // at most 32
    UCHAR Serial[256];
    char Issuer[256];
    char Subject[256];
    char ValidFrom[256];
    char ValidTo[256];
    UCHAR Reserved1292[264];
};
static_assert(sizeof(WAPI_AS_CERT) == 1556);
static_assert(offsetof(WAPI_AS_CERT, SerialLength) == 8);
static_assert(offsetof(WAPI_AS_CERT, Serial) == 12);
static_assert(offsetof(WAPI_AS_CERT, Issuer) == 268);
static_assert(offsetof(WAPI_AS_CERT, Subject) == 524);
static_assert(offsetof(WAPI_AS_CERT, ValidFrom) == 780);
static_assert(offsetof(WAPI_AS_CERT, ValidTo) == 1036);

constexpr ULONG WAPI_CERT_MAX_AS = 16;
constexpr ULONG WAPI_CERT_MAX_USER = 16;

// One user (STA) certificate with its AS certificates.
struct WAPI_CERT_ENTRY {
    ULONG Version;
    ULONG Type; // 1 = X.509, otherwise GBW
    ULONG SerialLength;
    UCHAR Serial[256];
    char Issuer[256];
    char Subject[256];
    char ValidFrom[256];
    char ValidTo[256];
    UCHAR Reserved1292[256];
    ULONG UserIdentityKey1; // passed to QnCertMgr_GetIdentity
    ULONG UserIdentityKey2;
    UCHAR Reserved1556[1840];
    ULONG ASIdentityKey;
    ULONG Reserved3400;
    ULONG ASCount; // at most 16
    WAPI_AS_CERT AS[WAPI_CERT_MAX_AS];
};
static_assert(sizeof(WAPI_CERT_ENTRY) == 28304);
static_assert(offsetof(WAPI_CERT_ENTRY, Type) == 4);
static_assert(offsetof(WAPI_CERT_ENTRY, SerialLength) == 8);
static_assert(offsetof(WAPI_CERT_ENTRY, Serial) == 12);
static_assert(offsetof(WAPI_CERT_ENTRY, Issuer) == 268);
static_assert(offsetof(WAPI_CERT_ENTRY, Subject) == 524);
static_assert(offsetof(WAPI_CERT_ENTRY, ValidFrom) == 780);
static_assert(offsetof(WAPI_CERT_ENTRY, ValidTo) == 1036);
static_assert(offsetof(WAPI_CERT_ENTRY, UserIdentityKey1) == 1548);
static_assert(offsetof(WAPI_CERT_ENTRY, UserIdentityKey2) == 1552);
static_assert(offsetof(WAPI_CERT_ENTRY, ASIdentityKey) == 3396);
static_assert(offsetof(WAPI_CERT_ENTRY, ASCount) == 3404);
static_assert(offsetof(WAPI_CERT_ENTRY, AS) == 3408);

struct WAPI_CERT_TABLE {
    ULONG Count; // user certificates, at most 16
    WAPI_CERT_ENTRY Entry[WAPI_CERT_MAX_USER];
};
static_assert(offsetof(WAPI_CERT_TABLE, Entry) == 4);
static_assert(sizeof(WAPI_CERT_TABLE) == 4 + 16 * 28304);

// QnCertMgr_GetIdentity's buffer: a 16-bit length, then the identity.
struct WAPI_IDENTITY_BUFFER {
    USHORT Length; // at most 256
    UCHAR Identity[256];
};
static_assert(sizeof(WAPI_IDENTITY_BUFFER) == 258);

constexpr DWORD QNCERT_IDENTITY_AS = 0;
constexpr DWORD QNCERT_IDENTITY_USER = 1;
constexpr size_t QNCERT_PATH_SIZE = 256;

// The entry points: one list, the single source of the program's binding
// and the stand-in's exports.
#define QNCERT_FN(ret, name, params) using PFN_##name = ret(*) params;
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
