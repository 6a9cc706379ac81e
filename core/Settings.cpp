/*
 * Reads and writes the program's INI settings and fills the global context's switches from them at
 * start. A SettingsFile holds just a path; its readers turn a key into text, a number or a switch,
 * and an empty path makes them return the caller's default. The ReadINI and WriteINIStr functions
 * find the file anew on each call, while the QNWLLIB readers take one SettingsFile and run all
 * their keys through it. The choice of reader matters as much as the default, because they treat
 * unexpected text differently.
 */
#include "core/Settings.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/win32/Debug.h"
#include "platform/win32/Files.h"
#include "platform/win32/Ini.h"
#include "platform/win32/Paths.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The reading buffer of the profile functions: 511 characters and a zero.
constexpr DWORD kValueBufferSize = 512;

// KeyWithCodes("SupportWiFiDirect", 21, 3) gives "SupportWiFiDirect213", the most specific key of
// a three-step look-up.
std::string KeyWithCodes(const char *key, int winOS, int winType)
{
    return std::string(key) + std::to_string(winOS) + std::to_string(winType);
}

// The middle step of the look-up: code 21 gives "SupportWiFiDirect21".
std::string KeyWithCode(const char *key, int winOS)
{
    return std::string(key) + std::to_string(winOS);
}

} // namespace

// Returns an empty text when the folder is unknown; callers take that as having no file. The name
// is appended without a separator, so the folder text has to end with one.
std::string ExecutableFolderFile(std::string_view fileName)
{
    std::string dir = QnExeDir();
    if (dir.empty())
        return {};
    return dir + std::string(fileName);
}

namespace {
// A static inside a function is built at its first use, so the path can be used even while other
// globals are still being constructed. It is shared by the whole process without a lock: set it
// before other threads read settings.
std::string &ProgramFileOverride()
{
    static std::string path;
    return path;
}
} // namespace

void SettingsFile::UseProgramFile(std::string path)
{
    ProgramFileOverride() = std::move(path);
}

SettingsFile SettingsFile::BesideExecutable(const char *extension)
{
    // The override replaces only the "ini" file, compared exactly; other extensions still resolve
    // beside the executable.
    if (!ProgramFileOverride().empty() && extension && std::string_view(extension) == "ini")
        return SettingsFile(ProgramFileOverride());
    std::string exe = QnExePath();
    // An unknown executable path gives a SettingsFile with an empty path, whose readers then
    // answer with their defaults.
    return SettingsFile(exe.empty() ? std::string() : QnSettingsFileName(exe, extension ? extension : ""));
}

// Returns the end of a sentence that starts with the file's path, or an empty text when there is
// nothing to report. A missing file is no problem, since the defaults then apply. It only
// diagnoses: the readers do not ask it first.
std::string SettingsFile::Problem() const
{
    if (m_path.empty())
        return {};
    const QnProfileSection settings("Settings", m_path.c_str());
    switch (settings.ReadError()) {
    case 0: break;
    case ENOENT: return {};
    case EFBIG: return "is too large (more than 64 MiB)";
    // A pipe or a folder in its place is named as such.
    default: return "cannot be read (" + QnReadFailureText(m_path, settings.ReadError()) + ")";
    }
    // An empty file, or one of comments only, reads as the defaults on purpose.
    if (settings.Found() || !settings.HasText())
        return {};
    // "Settings" was tried above, so it is not repeated here. A section newly read by the program
    // belongs in this list; otherwise a file holding only that section would be reported as
    // foreign.
    static const char *const kSections[] = {"AuthEncry",
                                            "ExtendedAP",
                                            "Advance",
                                            "WPS",
                                            "Profile",
                                            "About",
                                            "Custom",
                                            "MainMenu",
                                            "WiFiDirect",
                                            "WiFiDisplay",
                                            "WiFiDisplaySo",
                                            "WiFiDisplaySn",
                                            "PersistentConnect",
                                            "Transparency_Color_Key"};
    for (const char *known : kSections)
        if (QnProfileSection(known, m_path.c_str()).Found())
            return {};
    // Lines but no section of the program's: not a settings file.
    return "holds none of the program's sections";
}

// A missing key gives def, and a null def counts as an empty text. A key that is present but blank
// ("Key=") gives an empty text, not def. Values longer than 511 characters are cut.
std::string SettingsFile::Str(const char *section, const char *key, const char *def) const
{
    char value[kValueBufferSize] = {};
    if (m_path.empty())
        return def ? def : "";
    GetPrivateProfileStringA(section, key, def ? def : "", value, kValueBufferSize, m_path.c_str());
    return std::string(qn::FieldText(value));
}

int SettingsFile::Int(const char *section, const char *key, int def) const
{
    if (m_path.empty())
        return def;
    // The Windows call returns an unsigned number; the cast brings a negative default back, so -1
    // passes through as 4294967295 and returns as -1. A value that is not a number reads as 0, not
    // as def.
    return static_cast<int>(GetPrivateProfileIntA(section, key, def, m_path.c_str()));
}

// Takes any nonzero number as on, so "2" is on here but off in OnText.
BOOL SettingsFile::Bool(const char *section, const char *key, int def) const
{
    return Int(section, key, def) != 0 ? 1 : 0;
}

// On only for the exact text "1"; "yes", "2" and a blank value are off. The default goes through
// the same comparison, so def "1" makes a missing key on.
BOOL SettingsFile::OnText(const char *section, const char *key, const char *def) const
{
    return Str(section, key, def) == "1" ? 1 : 0;
}

// The mirror of OnText: off only for the exact text "0", so "yes" and even a blank value are on.
// With def "0" a missing key is off, but any other text present turns it on.
BOOL SettingsFile::OffText(const char *section, const char *key, const char *def) const
{
    return Str(section, key, def) == "0" ? 0 : 1;
}

// Looks for a "1" from the most specific key to the plain one, and the first found wins. With
// codes 21 and 3 the order is key213, key21, key. A specific "0" does not overrule a plain "1"; it
// only passes the question on.
BOOL SettingsFile::ThreeStepDefaultOff(const char *section, const char *key, int winOS, int winType) const
{
    if (Str(section, KeyWithCodes(key, winOS, winType).c_str(), "0") == "1")
        return 1;
    if (Str(section, KeyWithCode(key, winOS).c_str(), "0") == "1")
        return 1;
    return Str(section, key, "0") == "1" ? 1 : 0;
}

// The reverse search: a "0" in either suffixed key switches off at once, while a suffixed "1" only
// passes on to the plain key and cannot overrule a "0" there. The last step wants exactly "1", so
// "yes" in the plain key is off, though in a suffixed key it is merely passed over.
BOOL SettingsFile::ThreeStepDefaultOn(const char *section, const char *key, int winOS, int winType) const
{
    if (Str(section, KeyWithCodes(key, winOS, winType).c_str(), "1") == "0")
        return 0;
    if (Str(section, KeyWithCode(key, winOS).c_str(), "1") == "0")
        return 0;
    return Str(section, key, "1") == "1" ? 1 : 0;
}

// Resolves the path and reads again on each call, so a key changed while the program runs is
// picked up by the next call.
std::string ReadINIStr(const char *section, const char *key, const char *def, const char *extension)
{
    return SettingsFile::BesideExecutable(extension).Str(section, key, def);
}

BOOL ReadINIBool(const char *section, const char *key, int def, const char *extension)
{
    return SettingsFile::BesideExecutable(extension).Bool(section, key, def);
}

int ReadINIInt(const char *section, const char *key, int def, const char *extension)
{
    return SettingsFile::BesideExecutable(extension).Int(section, key, def);
}

// Returns 1 when the value was written, else 0. A non-empty otherFile takes precedence, and the
// extension is then ignored. A name with a slash or backslash leaves the path empty, so the call
// ends with 0 and writes nothing.
BOOL WriteINIStr(const char *section, const char *key, const char *value, const char *extension, const char *otherFile)
{
    std::string path;
    if (otherFile && otherFile[0]) {
        // Only a plain file name: the value lands in the executable's folder and nowhere else.
        std::string_view name(otherFile);
        if (name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..")
            path = ExecutableFolderFile(name);
    } else {
        path = SettingsFile::BesideExecutable(extension).Path();
    }
    DebugLog(4, "[QnUI] WriteINIStr: szINIPath = %s\n", path.c_str());
    // The value may be a key or password, so it goes to the log through MaskSecret.
    DebugLog(4, "[QnUI] WriteINIStr: Write szIniStr = %s\n", MaskSecret(value));
    if (path.empty())
        return 0;
    // Clears the record of an earlier failure, so that the reason read after a failed write
    // belongs to this write.
    QnClearLastFileError();
    if (WritePrivateProfileStringA(section, key, value, path.c_str()))
        return 1;
    // A file that cannot be written, a link in its place among the reasons,
    // is said once; the value is not kept anywhere else.
    const QnFileError e = QnLastFileError();
    DebugLog(1, "[QnUI] WriteINIStr: [%s] %s not saved in %s: %s\n", section, key, path.c_str(),
             e.reason.empty() ? "refused" : e.reason.c_str());
    // Without a path in the error record there is no file to name to the user, and the failure
    // stays in the log only.
    if (!e.path.empty())
        QnTellFileProblem("The setting [" + std::string(section) + "] " + key + " was not saved in " + e.path + ": " +
                          e.reason + ".");
    return 0;
}

// The three overloads taking a key record carry section, key and default together, so callers of
// one setting share one default. They read the file of the default extension.
std::string ReadINIStr(const IniTextKey &k)
{
    return ReadINIStr(k.section, k.key, k.def);
}

int ReadINIInt(const IniIntKey &k)
{
    return ReadINIInt(k.section, k.key, k.def);
}

BOOL ReadINIBool(const IniIntKey &k)
{
    return ReadINIBool(k.section, k.key, k.def);
}

// Can be called again at any time: the mode is an atomic, so threads reading it see either the old
// or the new number. If the key has gone from the file, the mode returns to the default in
// IniKeys::DebugMode.
void CheckIniDebugMode()
{
    DebugLog(4, "[QnUI] Check QNWLAPI.nDebugMode\n");
    QNWLAPI.nDebugMode = ReadINIInt(IniKeys::DebugMode);
    DebugLog(4, "[QnUI] Set QNWLAPI.nDebugMode as %d\n", QNWLAPI.nDebugMode.load());
}

// ---------------------------------------------------------------------------
// The start-time readers.

void QNWLLIB::ReadSettings()
{
    ReadSettings(SettingsFile::BesideExecutable("ini"));
}

void QNWLLIB::ReadWiFiDirectSettings()
{
    ReadWiFiDirectSettings(SettingsFile::BesideExecutable("ini"));
}

void QNWLLIB::ReadPersistentConnectSettings()
{
    ReadPersistentConnectSettings(SettingsFile::BesideExecutable("ini"));
}

void QNWLLIB::ReadMediaServerSettings()
{
    // This file is looked up in the executable's folder even when UseProgramFile has redirected
    // the main settings file.
    ReadMediaServerSettings(ExecutableFolderFile(kMediaServerIniName));
}

// Needs nWinOS and nWinType set beforehand, as LoadAPI does; with both still 0 the suffixed keys
// would end in "00". Running it again replaces all the values it covers, including the Wi-Fi
// Direct ones.
void QNWLLIB::ReadSettings(const SettingsFile &ini)
{
    // These are only starting values, and each is overwritten below. What a missing key means is
    // decided by the default in its read: bSupport8DigitPin is 0 here but ends as 1 when the file
    // lacks the key.
    bWiFiDirectStandAlone = 0;
    bShowCountryRegion = 0;
    bSupportWAPI = 1;
    bShowPassword = 0;
    bEAPFastEnhancement = 0;
    bMaxClientNumber = 0;
    bTxRate = 0;
    bBgProtection = 0;
    bHTSetting = 0;
    bActiveProfileIcon = 0;
    bProhibitWEPonHT = 0;
    bProhibitTKIPonHT = 0;
    bSupportCCX = 0;
    bSupportWMM = 0;
    bSelect11nDialog = 0;
    bAssociateIE = 0;
    bProbeIE = 0;
    bExternalRegistrar = 0;
    bWPS2_SecurityAll = 0;
    bTxBurst = 0;
    bTCPWindowSize = 0;
    bFastRoaming = 0;
    bProfAdvPage = 0;
    bWPA2PSKForAdhocXP = 0;
    bShowTestDialog = 0;
    bACKPolicy_CoexMode_11nPage = 0;
    bCompanyWebSiteLink = 1;
    bEnrolleeInfoDialog = 0;
    bWPS2WiFiTestDialog = 0;
    bWPSAutoPIN = 0;
    bWPSPinByMac = 0;
    bSupport8DigitPin = 0;
    bSupport4DigitPin = 0;
    nRetryConnectTimer = 60;
    nDebugMode = 0;
    memset(szSoftAP_UIName, 0, sizeof szSoftAP_UIName);
    memset(szShortCut_FolderName, 0, sizeof szShortCut_FolderName);
    memset(szShortCut_IconName, 0, sizeof szShortCut_IconName);
    memset(szCompanyWebSite, 0, sizeof szCompanyWebSite);

    bWiFiDirectStandAlone = ini.ThreeStepDefaultOff("Settings", "WiFiDirectStandAlone", nWinOS, nWinType);
    bSupportWAPI = ini.OffText("AuthEncry", "SupportWAPI", "1");
    bShowPassword = ini.OnText("AuthEncry", "ShowPassword", "0");
    bWPA2PSKForAdhocXP = ini.OnText("AuthEncry", "WPA2PSKForAdhocXP", "0");
    bMaxClientNumber = ini.OnText("ExtendedAP", "MaxClientNumber", "0");
    bShowCountryRegion = ini.OnText("Advance", "ShowCountryRegion", "0");
    bEAPFastEnhancement = ini.OnText("Advance", "EAPFastEnhancement", "0");
    bTxRate = ini.OnText("Advance", "TxRate", "0");
    bBgProtection = ini.OnText("Advance", "BgProtection", "0");
    bHTSetting = ini.OnText("Advance", "HT Setting", "0");
    // On when the key is missing, yet a present value other than "1" switches it off.
    bActiveProfileIcon = ini.OnText("Advance", "ActiveProfileIcon", "1");
    nRetryConnectTimer = ini.Int("Advance", "RetryConnectTimer", 60);
    // The 11n dialog brings the rate and HT settings with it: Select11nDialog=1 sets both even
    // when TxRate=0 is in the file. Otherwise each follows its own key.
    if (ini.OnText("Advance", "Select11nDialog", "0")) {
        bSelect11nDialog = 1;
        bTxRate = 1;
        bHTSetting = 1;
    } else {
        bSelect11nDialog = 0;
        bTxRate = ini.OnText("Advance", "TxRate", "0");
        bHTSetting = ini.OnText("Advance", "HT Setting", "0");
    }
    bSupportCCX = ini.OnText("Advance", "SupportCCX", "0");
    bSupportWMM = ini.OnText("Advance", "SupportWMM", "0");
    bTxBurst = ini.OnText("Advance", "TxBurst", "0");
    bTCPWindowSize = ini.OnText("Advance", "TCPWindowSize", "0");
    bFastRoaming = ini.OnText("Advance", "FastRoaming", "0");
    bShowTestDialog = ini.OnText("Advance", "ShowTestDialog", "0");
    bACKPolicy_CoexMode_11nPage = ini.OnText("Advance", "ACKPolicy_CoexMode_11nPage", "0");
    bAssociateIE = ini.OnText("WPS", "AssociateIE", "0");
    bProbeIE = ini.OnText("WPS", "ProbeIE", "0");
    bExternalRegistrar = ini.OnText("WPS", "ExternalRegistrar", "0");
    bWPS2_SecurityAll = ini.OnText("WPS", "WPS2_SecurityAll", "0");
    bEnrolleeInfoDialog = ini.OnText("WPS", "EnrolleeInfoDialog", "0");
    bWPS2WiFiTestDialog = ini.OnText("WPS", "WPS2WiFiTestDialog", "0");
    bWPSAutoPIN = ini.OnText("WPS", "WPSAutoPIN", "0");
    bWPSPinByMac = ini.OnText("WPS", "WPSPinByMac", "0");
    bSupport8DigitPin = ini.OffText("WPS", "Support8DigitPin", "1");
    bSupport4DigitPin = ini.OffText("WPS", "Support4DigitPin", "1");
    nDebugMode = ini.Int("Settings", "DebugMode", 0);
    bProhibitWEPonHT = ini.OnText("Settings", "ProhibitWEPonHT", "0");
    bProhibitTKIPonHT = ini.OnText("Settings", "ProhibitTKIPonHT", "0");
    bProfAdvPage = ini.OnText("Profile", "ProfAdvPage", "0");
    bCompanyWebSiteLink = ini.OffText("About", "CompanyWebSiteLink", "1");
    // Said whatever DebugMode is: the file that sets it could not be used.
    if (const std::string problem = ini.Problem(); !problem.empty())
        OutputDebugStringA(
            ("[QnUI] Settings file " + ini.Path() + " " + problem + ": the built-in defaults are used\n").c_str());

    // Called from here so that one ReadSettings covers both groups; LoadAPI does not call it
    // separately.
    ReadWiFiDirectSettings(ini);

    // A zero or negative number, or text that reads as 0, falls back to 60, so users of the timer
    // get a positive value.
    if (nRetryConnectTimer <= 0)
        nRetryConnectTimer = 60;

    qn::CopyToField(szSoftAP_UIName, ini.Str("Custom", "SoftAP_UIName", "ApUI"));
    qn::CopyToField(szShortCut_FolderName, ini.Str("Custom", "ShortCut_FolderName", "Kestrola Wireless"));
    qn::CopyToField(szShortCut_IconName, ini.Str("Custom", "ShortCut_IconName", "Kestrola Wireless Utility"));
    // No maker's address is built in; the settings file names one when wanted.
    qn::CopyToField(szCompanyWebSite, ini.Str("Custom", "CompanyWebSite", ""));
}

void QNWLLIB::ReadWiFiDirectSettings(const SettingsFile &ini)
{
    bSupportWiFiDirect = ini.ThreeStepDefaultOn("WiFiDirect", "SupportWiFiDirect", nWinOS, nWinType);
    // This is the file's wish only. LoadAPI clears the flag afterwards when the display library is
    // absent, so a caller that runs this reader again has to repeat that check.
    bSupportWiFiDisplay = ini.ThreeStepDefaultOn("WiFiDisplay", "SupportWiFiDisplay", nWinOS, nWinType);
    bSupportAdvanceSettings = ini.OnText("WiFiDirect", "SupportAdvanceSettings", "0");
    bSupportWPSDisplayPinDialog = ini.OnText("WiFiDirect", "SupportWPSDisplayPinDialog", "1");
    bProgPinOnly = ini.OnText("WiFiDirect", "ProgPinOnly", "0");
    bSupportDesiredList = ini.OnText("WiFiDirect", "SupportDesiredList", "0");
    // Read with OffText but default "0": a missing key is off, while any present text other than
    // "0", such as "2", is on. SupportPBC works the same way.
    bGetWPSstatus = ini.OffText("WiFiDirect", "GetWPSstatus", "0");
    bSupportPBC = ini.OffText("WiFiDirect", "SupportPBC", "0");
    nUseDefaultRegPIN = ini.Int("WiFiDirect", "UseDefaultRegPIN", 0);
    bWiFiDirectSigmaTest = ini.OnText("WiFiDirect", "WiFiDirectSigmaTest", "0");
    // Taken right after the read, before anything can change the working copy. Reading again
    // resets both.
    bWiFiDirectSigmaTestIni = bWiFiDirectSigmaTest;
    bSupportWiFiDirectPersist = ini.ThreeStepDefaultOn("WiFiDirect", "SupportWiFiDirectPersist", nWinOS, nWinType);
    bSupportP2PAutoReconnect = ini.OnText("WiFiDirect", "SupportP2PAutoReconnect", "0");
    // Auto-reconnect depends on persistent groups, so SupportP2PAutoReconnect=1 with
    // SupportWiFiDirectPersist=0 ends as 0. The test must stay after both reads.
    if (!bSupportWiFiDirectPersist)
        bSupportP2PAutoReconnect = 0;
}

// All switches here use OffText, so the default decides a missing key and only the exact "0" turns
// a present one off. Without their keys PEAP is off and LEAP is on; PEAP=1 turns PEAP on. The
// switches are stored independently: PersistentConnect=0 does not clear the per-method ones, so
// users of those must test the main switch too.
void QNWLLIB::ReadPersistentConnectSettings(const SettingsFile &ini)
{
    const char *s = "PersistentConnect";
    bPersistentConnect = ini.OffText(s, "PersistentConnect", "1");
    bSupportPersistentForXPX64 = ini.OffText(s, "SupportPersistentForXPX64", "1");
    bSupportPersistentForWin7Starter = ini.OffText(s, "SupportPersistentForWin7Starter", "0");
    bPersistPEAP = ini.OffText(s, "PEAP", "0");
    bPersistTLS_SmartCard = ini.OffText(s, "TLS_SmartCard", "0");
    bPersistTTLS = ini.OffText(s, "TTLS", "0");
    bPersistEAP_FAST = ini.OffText(s, "EAP-FAST", "1");
    bPersistLEAP = ini.OffText(s, "LEAP", "1");
    bPersistMD5 = ini.OffText(s, "MD5", "0");
    bPersistOpenNone = ini.OffText(s, "Open-None", "0");
    bPersistOpenWEP = ini.OffText(s, "Open-WEP", "1");
    bPersistSharedWEP = ini.OffText(s, "Shared-WEP", "1");
    bPersistWPA_PSK = ini.OffText(s, "WPA-PSK", "1");
    bPersistWPA2_PSK = ini.OffText(s, "WPA2-PSK", "1");
}

// A missing file or an empty path gives the built-in service name and an empty friendly name. A
// blank "ServiceName=" gives an empty name, not the built-in one.
void QNWLLIB::ReadMediaServerSettings(const std::string &path)
{
    SettingsFile ini(path);
    strMediaServerName = ini.Str("Service", "ServiceName", "QnMediaServer");
    strMediaServerFriendlyName.clear();
    strMediaServerFriendlyName = ini.Str("Device", "FriendlyName", "");
}
