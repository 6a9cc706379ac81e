/*
 * Loads the libraries and resolves their entry points into the slots of one global context, which
 * the rest of the program calls through. LoadAPI goes first: it binds, asks the library for the
 * Windows codes, sizes the scan repository from them, then reads the settings, whose key names
 * depend on those codes. HS20.dll has its own load and release, and its slots are null outside
 * that span. The reading helpers at the end go through QnCall, so a missing entry point gives a
 * zero result instead of a jump to null.
 */
#include "core/QnwlLib.h"

#include "core/DebugLog.h"
#include "core/ListRead.h"
#include "core/Records.h"
#include "core/Settings.h"
#include "core/WiFiDisplayCheck.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Module.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cstring>

QNWLLIB QNWLAPI;

namespace {

// The repository holds the scan list in the NDIS BSSID-list layout; older
// systems get the smaller buffer.
constexpr ULONG kSmallRepositSize = 32768;
constexpr ULONG kRepositSize = 65536;
constexpr int kWinOSSmallRepositBelow = 21;

// A missing library and a missing export both end as a null slot. The slot is written in either
// case, so binding again never leaves an old address behind.
template <class Slot>
void Bind(HMODULE module, Slot &slot, const char *name)
{
    slot = module ? reinterpret_cast<Slot>(GetProcAddress(module, name)) : nullptr;
}

} // namespace

void qn::WaitMs(DWORD ms)
{
    // RetryWhileNotReady sleeps here between calls: 60 retries of 1000 ms block the calling thread
    // for at least a minute.
    Sleep(ms);
}

void QNWLLIB::BindQnWLAPI()
{
// The list expands to one Bind per entry, with the slot's own name as the export name. The header
// declares the slots from the same list, so an entry added there is declared and bound together.
#define QNWL_FN(ret, name, params) Bind(hQNWLAPI, name, #name);
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
}

void QNWLLIB::BindQnCertMgr()
{
#define QNCERT_FN(ret, name, params) Bind(hQnCertMgr, name, #name);
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
}

QNWLLIB::~QNWLLIB()
{
    delete[] pRepositBssidList;
    pRepositBssidList = nullptr;
    ulRepositBufSize = 0;
}

BOOL QNWLLIB::LoadAPI(const char *path)
{
    if (!path)
        return FALSE;
    hQNWLAPI = LoadLibraryA(path);
    if (!hQNWLAPI)
        return FALSE;

    // Optional; found only in the executable's folder.
    hQnCertMgr = LoadLibraryA("QnCertMgr.dll");

    BindQnWLAPI();
    BindQnCertMgr(); // leaves every slot null without the library

    if (QNWL_GetWinOS) {
        nWinOS = QNWL_GetWinOS();
        // Code 20 gets 32768 bytes, code 21 gets 65536. Without QNWL_GetWinOS the code stays 0,
        // yet the larger buffer is taken.
        ulRepositBufSize = nWinOS < kWinOSSmallRepositBelow ? kSmallRepositSize : kRepositSize;
    } else {
        ulRepositBufSize = kRepositSize;
    }
    if (QNWL_GetWinType)
        nWinType = QNWL_GetWinType();

    delete[] pRepositBssidList;
    // The parentheses zero the buffer, so the list starts with a count of 0 entries.
    pRepositBssidList = new BYTE[ulRepositBufSize]();

    ClearAdapterTexts(selectedAdapter);
    FillDefaultProfile(defaultProfile);

    // Needs nWinOS and nWinType from above, since some keys carry them as a suffix.
    ReadSettings();
    ReadPersistentConnectSettings();
    ReadMediaServerSettings();

    // Has to follow ReadSettings, which sets this flag from the file and would undo the clearing.
    if (!IsWiFiDisplayLibraryPresent())
        bSupportWiFiDisplay = 0;
    return TRUE;
}

BOOL QNWLLIB::LoadHS20(const char *name)
{
    if (!name) {
        DebugLog(3, "[QnUIHS] dll name is null!\n");
        return FALSE;
    }
    HMODULE module = LoadLibraryA(name);
    if (!module) {
        DebugLog(3, "[QnUIHS] load hs20.dll failed!\n");
        return FALSE;
    }
    // Loaded twice without a release: keep one reference, not two.
    if (hHS20 && hHS20 != module)
        FreeLibrary(hHS20);
    else if (hHS20 == module)
        FreeLibrary(module);
    hHS20 = module;
// Writes each slot, so an entry point the new module lacks becomes null.
#define HS20_FN(ret, slot, params) Bind(hHS20, slot, #slot);
#include "sdk/HS20Functions.inc"
#undef HS20_FN
    return TRUE;
}

void QNWLLIB::ReleaseHS20()
{
    DebugLog(3, "[QnUI] --> QNWLLIB::ReleaseHS20\n");
    if (hHS20) {
        if (FreeLibrary(hHS20))
            DebugLog(3, "[QnUI] FreeLibrary(HS20.dll) success!\n");
        else
            DebugLog(1, "[QnUI] FreeLibrary(HS20.dll) fail! GetLastError() return %d\n",
                     static_cast<int>(GetLastError()));
    }
    // Nothing may call into a library that is gone.
    hHS20 = nullptr;
#define HS20_FN(ret, slot, params) slot = nullptr;
#include "sdk/HS20Functions.inc"
#undef HS20_FN
    DebugLog(3, "[QnUI] <-- QNWLLIB::ReleaseHS20\n");
}

std::vector<WIFIDIRECT_WPSE_PROFILE> qn::ReadWpseProfiles()
{
    return ReadList<WIFIDIRECT_WPSE_PROFILE>(
        "QNWL_ReadWifiDirectWpseProfileList", [](WIFIDIRECT_WPSE_PROFILE *records, ULONG &count) {
            return QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfileList, records, &count);
        });
}

bool qn::RadioUsable()
{
    // hw starts at 1 so that a null query slot does not count as a switched-off radio; the answer
    // then rests on QNWL_ReadRadioStatus, where a null slot gives 0 and so false. sw only receives
    // the call's second output.
    ULONG hw = 1, sw = 1;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
    return hw != 0 && QnCall(QNWLAPI.QNWL_ReadRadioStatus) != 0;
}

std::vector<WLANPROFILE> qn::ReadStoredProfiles()
{
    return ReadList<WLANPROFILE>("QNWL_ReadProfileList", [](WLANPROFILE *records, ULONG &count) {
        return QnCall(QNWLAPI.QNWL_ReadProfileList, records, &count);
    });
}
