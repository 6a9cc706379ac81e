#pragma once
// The settings file beside the executable (QnUI -> QnUI.ini) and its readers.
//
// Values are read with the profile-file rules of GetPrivateProfileStringA:
// case-blind names, blanks around a value dropped, one pair of quotes removed,
// at most 511 characters, and a key present with an empty value reads as ""
// rather than as the default. Switches are decided by exact text: an on-text
// is 1 only for "1", an off-text is 0 only for "0".
#include "platform/win32/Types.h"

#include <string>
#include <string_view>

// A file in the executable's folder.
std::string ExecutableFolderFile(std::string_view fileName);

// One settings file with the reading rules above. The program's file is
// SettingsFile::BesideExecutable("ini"); anything else names its path.
class SettingsFile {
public:
    explicit SettingsFile(std::string path) : m_path(std::move(path)) {}
    static SettingsFile BesideExecutable(const char *extension = "ini");
    // A tool that runs the program's windows under a name of its own points
    // the settings file ("ini") at `path`, so that the windows read and write
    // the program's settings rather than a file named after the tool. Set
    // before any thread starts; empty goes back to the file beside the
    // executable.
    static void UseProgramFile(std::string path);

    const std::string &Path() const { return m_path; }

    // What makes the file unusable, in words ("cannot be read (...)", "is
    // too large ...", "holds none of the program's sections"); empty for a
    // file that can be read, and for a missing one (its values are the
    // defaults, as the file's are).
    std::string Problem() const;

    // Cut to 511 characters; a null default reads as "".
    std::string Str(const char *section, const char *key, const char *def) const;
    int Int(const char *section, const char *key, int def) const;
    // 1 when the integer read is not 0.
    BOOL Bool(const char *section, const char *key, int def) const;
    // 1 only for the exact text "1".
    BOOL OnText(const char *section, const char *key, const char *def) const;
    // 0 only for the exact text "0".
    BOOL OffText(const char *section, const char *key, const char *def) const;

    // Per-Windows switches, tried as key<nWinOS><nWinType>, key<nWinOS>, key.
    // A more specific key can only move the switch away from its default.
    BOOL ThreeStepDefaultOff(const char *section, const char *key, int winOS, int winType) const;
    BOOL ThreeStepDefaultOn(const char *section, const char *key, int winOS, int winType) const;

private:
    std::string m_path;
};

// The four access functions. The extension names the file beside the
// executable ("ini" for the settings file).
std::string ReadINIStr(const char *section, const char *key, const char *def, const char *extension = "ini");
BOOL ReadINIBool(const char *section, const char *key, int def, const char *extension = "ini");
int ReadINIInt(const char *section, const char *key, int def, const char *extension = "ini");
// Writes to the settings file, or with a non-empty otherFile to that file in
// the executable's folder. Returns non-zero on success. The value is logged
// masked, because the values written are PINs.
BOOL WriteINIStr(const char *section, const char *key, const char *value, const char *extension = "ini",
                 const char *otherFile = "");

// The debug-mode timer's tick: re-reads [Settings] DebugMode into QNWLAPI.nDebugMode.
void CheckIniDebugMode();

// Keys that windows read for themselves, each time their reading code runs.
struct IniTextKey {
    const char *section;
    const char *key;
    const char *def;
};
struct IniIntKey {
    const char *section;
    const char *key;
    int def;
};

std::string ReadINIStr(const IniTextKey &k);
int ReadINIInt(const IniIntKey &k);
BOOL ReadINIBool(const IniIntKey &k);

namespace IniKeys {
// [MainMenu]: which buttons the main window shows; ReadINIBool, default 1.
inline constexpr const char *kMainMenuSection = "MainMenu";
inline constexpr const char *kMainMenuKeys[] = {"LinkInfo",   "Profile",    "SiteSurvey", "Advanced", "About",
                                                "WiFiDirect", "ExtendedAP", "Partition",  "Help",     "Close"};
inline constexpr int kMainMenuDefault = 1;

inline constexpr IniTextKey HelpFile{"Settings", "HelpFile", "Quenor WLAN Utility Help"};
inline constexpr IniIntKey Hotspot20{"Settings", "Hotspot20", 1};
inline constexpr IniIntKey HS20SIGMA{"Settings", "HS20SIGMA", 0};
inline constexpr IniIntKey DebugMode{"Settings", "DebugMode", 0};
// The tray icon reads the plain key only, as an on-text.
inline constexpr IniTextKey TraySupportWiFiDirect{"WiFiDirect", "SupportWiFiDirect", "1"};

inline constexpr IniTextKey TDLS{"WiFiDisplay", "TDLS", "0"};
inline constexpr IniIntKey DebugButtonInt{"WiFiDisplay", "DebugButton", 0};
inline constexpr IniTextKey DebugButton{"WiFiDisplay", "DebugButton", "0"};
inline constexpr IniTextKey WDPSigma{"WiFiDisplay", "WDPSigma", "0"};

inline constexpr IniTextKey DisplayStatus{"WiFiDisplaySo", "DisplayStatus", "1"};
inline constexpr IniTextKey CaptureCursor{"WiFiDisplaySo", "CaptureCursor", "1"};
inline constexpr IniTextKey SupportGeneric{"WiFiDisplaySo", "SupportGeneric", "1"};
inline constexpr IniTextKey SupportUIBC{"WiFiDisplaySo", "SupportUIBC", "0"};
inline constexpr IniTextKey H264EncodeType{"WiFiDisplaySo", "h264EncodeType", "0"};
inline constexpr IniTextKey H264FrameRatio{"WiFiDisplaySo", "h264FrameRatio", "30"};
inline constexpr IniTextKey H264Bitrate{"WiFiDisplaySo", "h264Bitrate", "1.0"};
inline constexpr IniTextKey SaveTsFile{"WiFiDisplaySo", "SaveTsFile", "0"};

inline constexpr IniTextKey VLCDebug{"WiFiDisplaySn", "VLCDebug", "0"};
inline constexpr IniTextKey VLCWindows{"WiFiDisplaySn", "VLCWindows", "0"};
inline constexpr IniTextKey SnRTSPCaching{"WiFiDisplaySn", "SnRTSPCaching", "300"};
inline constexpr IniTextKey SupportEDID{"WiFiDisplaySn", "SupportEDID", "1"};
inline constexpr IniTextKey SupportI2C{"WiFiDisplaySn", "SupportI2C", "1"};
inline constexpr IniTextKey SupportStandby{"WiFiDisplaySn", "SupportStandby", "1"};

inline constexpr IniIntKey TransparencyRed{"Transparency_Color_Key", "Red", 255};
inline constexpr IniIntKey TransparencyGreen{"Transparency_Color_Key", "Green", 0};
inline constexpr IniIntKey TransparencyBlue{"Transparency_Color_Key", "Blue", 0};
} // namespace IniKeys

// The media-server file beside the executable.
inline constexpr const char *kMediaServerIniName = "QnMediaServer.ini";
// The file the Wi-Fi Direct wizard writes its latest PIN to.
inline constexpr const char *kUISettingsIniName = "QnUISettings.ini";
