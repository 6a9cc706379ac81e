#pragma once
// The global driver context: the maker's libraries bound by name, the selected
// adapter, the profile template, the BSSID repository, the Windows codes and
// the switches read from the settings file at start.
//
// Callers reach an entry point through its slot, named like the entry point
// (QNWLAPI.QNWL_QueryWLANStatus(...)); a null slot is a failed call, so test
// it or go through QnCall().
#include "platform/win32/Types.h"
#include "sdk/HS20.h"
#include "sdk/QnCertMgr.h"
#include "sdk/QnWLAPI.h"

#include <atomic>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class SettingsFile;

class QNWLLIB {
public:
    HMODULE hQNWLAPI = nullptr;
    HMODULE hQnCertMgr = nullptr;
    HMODULE hHS20 = nullptr;
    UCHAR ucOidByteValue = 0;
    ADAPTER_INFO selectedAdapter{};
    WLANPROFILE defaultProfile{};
    // Owned by the context, ulRepositBufSize bytes; grows (main thread) when a
    // scan brings a larger list, freed with the context.
    BYTE *pRepositBssidList = nullptr;
    FILETIME ftBssidLastSeen[1024]{};
    ULONG ulRepositBufSize = 0;
    int nWinOS = 0;
    int nWinType = 0;

    // [Settings], [AuthEncry], [ExtendedAP], [Advance], [WPS], [Profile], [About]
    BOOL bWiFiDirectStandAlone = 0;
    BOOL bShowCountryRegion = 0;
    BOOL bSupportWAPI = 0;
    BOOL bShowPassword = 0;
    BOOL bEAPFastEnhancement = 0;
    BOOL bMaxClientNumber = 0;
    BOOL bTxRate = 0;
    BOOL bBgProtection = 0;
    BOOL bHTSetting = 0;
    BOOL bActiveProfileIcon = 0;
    BOOL bProhibitWEPonHT = 0;
    BOOL bProhibitTKIPonHT = 0;
    BOOL bSupportCCX = 0;
    BOOL bSupportWMM = 0;
    BOOL bSelect11nDialog = 0;
    BOOL bAssociateIE = 0;
    BOOL bProbeIE = 0;
    BOOL bExternalRegistrar = 0;
    BOOL bWPS2_SecurityAll = 0;
    BOOL bTxBurst = 0;
    BOOL bTCPWindowSize = 0;
    BOOL bFastRoaming = 0;
    BOOL bProfAdvPage = 0;
    BOOL bWPA2PSKForAdhocXP = 0;
    BOOL bShowTestDialog = 0;
    BOOL bACKPolicy_CoexMode_11nPage = 0;
    BOOL bCompanyWebSiteLink = 0;
    int nRetryConnectTimer = 0;
    // Re-read by the main window's timer while other threads log.
    std::atomic<int> nDebugMode{0};
    BOOL bEnrolleeInfoDialog = 0;
    BOOL bWPS2WiFiTestDialog = 0;
    BOOL bWPSAutoPIN = 0;
    BOOL bWPSPinByMac = 0;
    BOOL bSupport8DigitPin = 0;
    BOOL bSupport4DigitPin = 0;
    BOOL bSupportP2PAutoReconnect = 0;
    BOOL bSupportWiFiDirectPersist = 0;
    // [Custom] texts, at most 127 characters and a zero.
    char szSoftAP_UIName[128]{};
    char szShortCut_FolderName[128]{};
    char szShortCut_IconName[128]{};
    char szCompanyWebSite[128]{};
    BOOL bPersistentConnect = 0;
    BOOL bPersistPEAP = 0;
    BOOL bPersistTLS_SmartCard = 0;
    BOOL bPersistTTLS = 0;
    BOOL bPersistEAP_FAST = 0;
    BOOL bPersistLEAP = 0;
    BOOL bPersistMD5 = 0;
    BOOL bPersistOpenNone = 0;
    BOOL bPersistOpenWEP = 0;
    BOOL bPersistSharedWEP = 0;
    BOOL bPersistWPA_PSK = 0;
    BOOL bPersistWPA2_PSK = 0;
    BOOL bSupportPersistentForXPX64 = 0;
    BOOL bSupportPersistentForWin7Starter = 0;
    BOOL bAllowBW40InBGBand = 0;
    BOOL bAllowBW40InABand = 0;
    std::string strMediaServerName;
    std::string strMediaServerFriendlyName;

    // Entry-point slots of QnWLAPI.dll and QnCertMgr.dll, filled by LoadAPI.
#define QNWL_FN(ret, name, params) PFN_##name name = nullptr;
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
#define QNCERT_FN(ret, name, params) PFN_##name name = nullptr;
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
    // Slots of HS20.dll, bound only while Hotspot 2.0 is on.
#define HS20_FN(ret, name, params) PFN_##name name = nullptr;
#include "sdk/HS20Functions.inc"
#undef HS20_FN

    // [WiFiDirect], [WiFiDisplay]
    BOOL bSupportWiFiDirect = 0;
    BOOL bSupportWiFiDisplay = 0;
    BOOL bSupportAdvanceSettings = 0;
    BOOL bSupportWPSDisplayPinDialog = 0;
    BOOL bProgPinOnly = 0;
    BOOL bSupportDesiredList = 0;
    BOOL bGetWPSstatus = 0;
    BOOL bSupportPBC = 0;
    int nUseDefaultRegPIN = 0;
    // Working copy, changed at run time; the value as read stays in ...Ini.
    BOOL bWiFiDirectSigmaTest = 0;
    BOOL bWiFiDirectSigmaTestIni = 0;

    QNWLLIB() = default;
    // Frees the repository only: the libraries stay loaded, since the
    // world's threads may still run their code while the process ends.
    ~QNWLLIB();
    QNWLLIB(const QNWLLIB &) = delete;
    QNWLLIB &operator=(const QNWLLIB &) = delete;

    // Loads QnWLAPI.dll from the path (and QnCertMgr.dll from the executable's
    // folder), binds every name, reads the settings. Main thread, once.
    BOOL LoadAPI(const char *path);
    BOOL LoadHS20(const char *name);
    // Frees HS20.dll and clears its handle and all its slots.
    void ReleaseHS20();
    // Merges a fresh scan list into the repository (BssidRepository.h).
    void UpdateRepositBssidList(BYTE *freshList);
    void UpdateRepositBssidList(BYTE *freshList, ULONG freshSize);

    void ReadSettings();
    void ReadWiFiDirectSettings();
    void ReadPersistentConnectSettings();
    void ReadMediaServerSettings();
    // The same, from a given settings file.
    void ReadSettings(const SettingsFile &ini);
    void ReadWiFiDirectSettings(const SettingsFile &ini);
    void ReadPersistentConnectSettings(const SettingsFile &ini);
    // From a given QnMediaServer.ini.
    void ReadMediaServerSettings(const std::string &path);

private:
    void BindQnWLAPI();
    void BindQnCertMgr();
};

extern QNWLLIB QNWLAPI;

// Calls a bound entry point. A null slot is a failed call: the result is
// `failed` (QNWL_ERROR_FAILURE for the usual int results) and nothing runs.
template <class R, class... P, class... A>
R QnCallOr(R failed, R (*slot)(P...), A &&...args)
{
    if (!slot)
        return failed;
    return slot(std::forward<A>(args)...);
}

template <class R, class... P, class... A>
R QnCall(R (*slot)(P...), A &&...args)
{
    if constexpr (std::is_void_v<R>) {
        if (slot)
            slot(std::forward<A>(args)...);
    } else {
        return QnCallOr(R{}, slot, std::forward<A>(args)...);
    }
}

namespace qn {
// How the library's "not ready" answer is retried: one second apart, at most 60 more calls.
inline constexpr int kNotReadyRetries = 60;
inline constexpr DWORD kNotReadyWaitMs = 1000;

// Calls `call` and, while it answers QNWL_ERROR_NOT_READY and fewer than
// maxRetries retries were made, waits waitMs and calls again; afterRetry(result,
// retriesSoFar) runs after each retry (for the caller's log line). Returns the
// last result. Blocks the calling thread.
template <class Call, class AfterRetry>
int RetryWhileNotReady(Call &&call, AfterRetry &&afterRetry, int maxRetries = kNotReadyRetries,
                       DWORD waitMs = kNotReadyWaitMs);

void WaitMs(DWORD ms);

// Whether the radio sends: its hardware switch (QNWL_QueryHWAndSWRadioState)
// and its software switch (QNWL_ReadRadioStatus) are both on.
bool RadioUsable();

// The stored profiles as the library lists them, however many there are: the
// count first, then the records (ListRead.h). The library answers both calls
// with the count, so only a negative answer is a failure. Empty on failure.
std::vector<WLANPROFILE> ReadStoredProfiles();
// The stored Wi-Fi Direct profiles, in the library's order, read the same way.
std::vector<WIFIDIRECT_WPSE_PROFILE> ReadWpseProfiles();
} // namespace qn

template <class Call, class AfterRetry>
int qn::RetryWhileNotReady(Call &&call, AfterRetry &&afterRetry, int maxRetries, DWORD waitMs)
{
    int result = call();
    int retries = 0;
    while (result == QNWL_ERROR_NOT_READY && retries < maxRetries) {
        WaitMs(waitMs);
        ++retries;
        result = call();
        afterRetry(result, retries);
    }
    return result;
}
