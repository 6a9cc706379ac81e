// A stand-in for the program's start: copied into a test's folder (as QnUI,
// beside the libraries and settings the test lays out), it runs the loader
// there and prints what the context holds as name=value lines.
#include "core/QnwlLib.h"
#include "core/Settings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Returns how many function slots of one family hold a non-null pointer; with printUnbound it also
// prints an unbound= line for each null slot, before the caller prints the total. A family string
// other than "QNWL" or "QnCertMgr" falls through to the HS20 list.
int CountBound(const QNWLLIB &c, const char *family, bool printUnbound)
{
    int bound = 0;
    auto note = [&](const void *slot, const char *name) {
        if (slot)
            ++bound;
        else if (printUnbound)
            printf("unbound=%s\n", name);
    };
    if (!strcmp(family, "QNWL")) {
// The included list invokes QNWL_FN once per entry, so this definition turns each entry into a
// note() call on the member of that name, with #name supplying the printed text. A function added
// to the list is counted here without further edits. The macro is undefined afterwards so that its
// name stays free for other uses of the list.
#define QNWL_FN(ret, name, params) note(reinterpret_cast<const void *>(c.name), #name);
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
    } else if (!strcmp(family, "QnCertMgr")) {
#define QNCERT_FN(ret, name, params) note(reinterpret_cast<const void *>(c.name), #name);
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
    } else {
#define HS20_FN(ret, name, params) note(reinterpret_cast<const void *>(c.name), #name);
#include "sdk/HS20Functions.inc"
#undef HS20_FN
    }
    return bound;
}

// A null buffer counts as not zeroed, so repositZeroed=1 also tells that the buffer exists. With a
// non-null buffer of size 0 the loop does not run and the answer is true.
bool RepositZero(const QNWLLIB &c)
{
    if (!c.pRepositBssidList)
        return false;
    for (ULONG i = 0; i < c.ulRepositBufSize; ++i)
        if (c.pRepositBssidList[i] != 0)
            return false;
    return true;
}

void PrintContext(const QNWLLIB &c)
{
    printf("nWinOS=%d\n", c.nWinOS);
    printf("nWinType=%d\n", c.nWinType);
    printf("ulRepositBufSize=%u\n", c.ulRepositBufSize);
    printf("repositZeroed=%d\n", RepositZero(c) ? 1 : 0);
    printf("hQnCertMgr=%d\n", c.hQnCertMgr ? 1 : 0);
    printf("boundQNWL=%d\n", CountBound(c, "QNWL", true));
    printf("boundQnCertMgr=%d\n", CountBound(c, "QnCertMgr", false));
    printf("bSupportWiFiDisplay=%d\n", c.bSupportWiFiDisplay);
    printf("bSupportWiFiDirect=%d\n", c.bSupportWiFiDirect);
    printf("bSupportWAPI=%d\n", c.bSupportWAPI);
    printf("nDebugMode=%d\n", c.nDebugMode.load());
    printf("strMediaServerName=%s\n", c.strMediaServerName.c_str());
    printf("defaultProfile.lRtsThre=%d\n", static_cast<int>(c.defaultProfile.lRtsThre));
}

} // namespace

int main(int argc, char **argv)
{
    std::string cmd = argc > 1 ? argv[1] : "";
    const char *lib = argc > 2 ? argv[2] : nullptr;

    if (cmd == "load") {
        // The load result goes into the output and the exit code stays 0 even when it fails; only
        // the hs20 command turns a failed LoadAPI into exit code 2.
        BOOL ok = QNWLAPI.LoadAPI(lib);
        printf("LoadAPI=%d\n", ok);
        if (ok)
            PrintContext(QNWLAPI);
        return 0;
    }
    if (cmd == "hs20") {
        if (!QNWLAPI.LoadAPI(lib))
            return 2;
        // The steps build on one another: load, release, then load again, with the slot count and
        // handle printed after each, so a reader can tell whether a release really empties the
        // slots and a second load refills them.
        printf("load1=%d\n", QNWLAPI.LoadHS20("HS20.dll"));
        printf("bound1=%d handle1=%d\n", CountBound(QNWLAPI, "HS20", false), QNWLAPI.hHS20 ? 1 : 0);
        QNWLAPI.ReleaseHS20();
        printf("bound2=%d handle2=%d\n", CountBound(QNWLAPI, "HS20", false), QNWLAPI.hHS20 ? 1 : 0);
        printf("load3=%d\n", QNWLAPI.LoadHS20("HS20.dll"));
        printf("bound3=%d handle3=%d\n", CountBound(QNWLAPI, "HS20", false), QNWLAPI.hHS20 ? 1 : 0);
        // Both unusual names are tried while the third load's result is still in place, so bound4
        // shows what the two calls together leave of it.
        printf("loadNull=%d\n", QNWLAPI.LoadHS20(nullptr));
        printf("loadMissing=%d\n", QNWLAPI.LoadHS20("NoSuchHS20.dll"));
        printf("bound4=%d\n", CountBound(QNWLAPI, "HS20", false));
        return 0;
    }
    if (cmd == "ini") {
        // The settings file beside this executable, by the name rule.
        printf("value=%s\n", ReadINIStr("Probe", "Value", "missing", "ini").c_str());
        printf("int=%d\n", ReadINIInt("Probe", "Number", -1, "ini"));
        printf("menu=%d\n", ReadINIBool("MainMenu", "Help", 1, "ini"));
        printf("path=%s\n", SettingsFile::BesideExecutable("ini").Path().c_str());
        // This has to run before nDebugMode is printed, as the next line reports the value that
        // the settings check leaves in the context.
        CheckIniDebugMode();
        printf("nDebugMode=%d\n", QNWLAPI.nDebugMode.load());
        printf("written=%d\n", WriteINIStr("WiFiDirect", "LatestPIN", "12345670", "ini", "QnUISettings.ini"));
        return 0;
    }
    fprintf(stderr, "usage: QnUI load|hs20|ini [QnWLAPI.dll path]\n");
    return 2;
}
