/*
 * Checks how settings files turn into switches and texts, and how single settings are written
 * back. ReadAll fills a fresh QNWLLIB from one file, Switches flattens it into a map from name to
 * number, and the map is compared with Defaults plus the stated differences, so a switch that
 * moves unasked fails a case as well. Text fields, the media server file and the SettingsFile
 * getters are compared directly. The tests at the end write through WriteINIStr; two of them
 * change process-wide state, the problem handler and the program file's path, which later tests in
 * the same run would see if it were left in place.
 */
#include "core/Settings.h"
#include "TestUtil.h"
#include "core/QnwlLib.h"
#include "platform/win32/Files.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every switch the start-time readers set, by name, so a case can state only
// what differs from the defaults.
std::map<std::string, long> Switches(const QNWLLIB &c)
{
    // The values are copied out as numbers, so two snapshots compare with == and a mismatch prints
    // the names. A switch missing from this list goes unchecked by the map comparisons below, so a
    // new one belongs here and, if it starts on, in Defaults too.
    return {
        {"bWiFiDirectStandAlone", c.bWiFiDirectStandAlone},
        {"bShowCountryRegion", c.bShowCountryRegion},
        {"bSupportWAPI", c.bSupportWAPI},
        {"bShowPassword", c.bShowPassword},
        {"bEAPFastEnhancement", c.bEAPFastEnhancement},
        {"bMaxClientNumber", c.bMaxClientNumber},
        {"bTxRate", c.bTxRate},
        {"bBgProtection", c.bBgProtection},
        {"bHTSetting", c.bHTSetting},
        {"bActiveProfileIcon", c.bActiveProfileIcon},
        {"bProhibitWEPonHT", c.bProhibitWEPonHT},
        {"bProhibitTKIPonHT", c.bProhibitTKIPonHT},
        {"bSupportCCX", c.bSupportCCX},
        {"bSupportWMM", c.bSupportWMM},
        {"bSelect11nDialog", c.bSelect11nDialog},
        {"bAssociateIE", c.bAssociateIE},
        {"bProbeIE", c.bProbeIE},
        {"bExternalRegistrar", c.bExternalRegistrar},
        {"bWPS2_SecurityAll", c.bWPS2_SecurityAll},
        {"bTxBurst", c.bTxBurst},
        {"bTCPWindowSize", c.bTCPWindowSize},
        {"bFastRoaming", c.bFastRoaming},
        {"bProfAdvPage", c.bProfAdvPage},
        {"bWPA2PSKForAdhocXP", c.bWPA2PSKForAdhocXP},
        {"bShowTestDialog", c.bShowTestDialog},
        {"bACKPolicy_CoexMode_11nPage", c.bACKPolicy_CoexMode_11nPage},
        {"bCompanyWebSiteLink", c.bCompanyWebSiteLink},
        {"nRetryConnectTimer", c.nRetryConnectTimer},
        {"nDebugMode", c.nDebugMode.load()},
        {"bEnrolleeInfoDialog", c.bEnrolleeInfoDialog},
        {"bWPS2WiFiTestDialog", c.bWPS2WiFiTestDialog},
        {"bWPSAutoPIN", c.bWPSAutoPIN},
        {"bWPSPinByMac", c.bWPSPinByMac},
        {"bSupport8DigitPin", c.bSupport8DigitPin},
        {"bSupport4DigitPin", c.bSupport4DigitPin},
        {"bSupportP2PAutoReconnect", c.bSupportP2PAutoReconnect},
        {"bSupportWiFiDirectPersist", c.bSupportWiFiDirectPersist},
        {"bPersistentConnect", c.bPersistentConnect},
        {"bPersistPEAP", c.bPersistPEAP},
        {"bPersistTLS_SmartCard", c.bPersistTLS_SmartCard},
        {"bPersistTTLS", c.bPersistTTLS},
        {"bPersistEAP_FAST", c.bPersistEAP_FAST},
        {"bPersistLEAP", c.bPersistLEAP},
        {"bPersistMD5", c.bPersistMD5},
        {"bPersistOpenNone", c.bPersistOpenNone},
        {"bPersistOpenWEP", c.bPersistOpenWEP},
        {"bPersistSharedWEP", c.bPersistSharedWEP},
        {"bPersistWPA_PSK", c.bPersistWPA_PSK},
        {"bPersistWPA2_PSK", c.bPersistWPA2_PSK},
        {"bSupportPersistentForXPX64", c.bSupportPersistentForXPX64},
        {"bSupportPersistentForWin7Starter", c.bSupportPersistentForWin7Starter},
        {"bSupportWiFiDirect", c.bSupportWiFiDirect},
        {"bSupportWiFiDisplay", c.bSupportWiFiDisplay},
        {"bSupportAdvanceSettings", c.bSupportAdvanceSettings},
        {"bSupportWPSDisplayPinDialog", c.bSupportWPSDisplayPinDialog},
        {"bProgPinOnly", c.bProgPinOnly},
        {"bSupportDesiredList", c.bSupportDesiredList},
        {"bGetWPSstatus", c.bGetWPSstatus},
        {"bSupportPBC", c.bSupportPBC},
        {"nUseDefaultRegPIN", c.nUseDefaultRegPIN},
        {"bWiFiDirectSigmaTest", c.bWiFiDirectSigmaTest},
        {"bWiFiDirectSigmaTestIni", c.bWiFiDirectSigmaTestIni},
    };
}

// The defaults a missing settings file gives.
std::map<std::string, long> Defaults()
{
    // Only the names from this snapshot are used. Its values are thrown away and each entry starts
    // at 0, so the expectation does not lean on how QNWLLIB initialises itself.
    std::map<std::string, long> d;
    QNWLLIB zero;
    for (auto &[name, value] : Switches(zero))
        d[name] = 0;
    // The switches that are on without a file. A name misspelt here would add an extra entry to
    // the map, and MissingFileGivesEveryDefault would fail on it.
    for (const char *on :
         {"bSupportWAPI", "bCompanyWebSiteLink", "bSupport8DigitPin", "bSupport4DigitPin", "bSupportWiFiDirect",
          "bSupportWiFiDisplay", "bSupportWiFiDirectPersist", "bSupportWPSDisplayPinDialog", "bActiveProfileIcon",
          "bPersistentConnect", "bSupportPersistentForXPX64", "bPersistEAP_FAST", "bPersistLEAP", "bPersistOpenWEP",
          "bPersistSharedWEP", "bPersistWPA_PSK", "bPersistWPA2_PSK"})
        d[on] = 1;
    // Besides the switches at 1, this is the one default that is not 0. The retry timer cases
    // below expect 60 again for -5, 0 and abc.
    d["nRetryConnectTimer"] = 60;
    return d;
}

// Runs both start-time readers over one SettingsFile, as the switches are split between them: the
// PersistentConnect section has a reader of its own. The file need not exist.
std::unique_ptr<QNWLLIB> ReadAll(const std::string &iniPath, int winOS = 51, int winType = 51)
{
    auto c = std::make_unique<QNWLLIB>();
    // Both numbers must be in place before the readers run, because they choose which suffixed
    // keys count. With 31 and 14, SupportWiFiDirect31 and SupportWiFiDisplay3114 apply; with 41
    // and 14 the first of them is ignored.
    c->nWinOS = winOS;
    c->nWinType = winType;
    SettingsFile ini(iniPath);
    c->ReadSettings(ini);
    c->ReadPersistentConnectSettings(ini);
    return c;
}

// One settings text with its expected outcome. An empty changed map means the text must leave
// every switch at its default.
struct SwitchCase {
    const char *name;
    const char *ini;
    std::map<std::string, long> changed; // differences from the defaults
    // Cases that leave these two out run as 51 and 51, which is why the key
    // WiFiDirectStandAlone5151 is the matching specific key in a case that names no numbers.
    int winOS = 51;
    int winType = 51;
};

} // namespace

// The texts are not part of the switch map, so their defaults are compared one by one. The map
// comparison covers both readers at once.
TEST(Settings, MissingFileGivesEveryDefault)
{
    qntest::TempDir dir;
    auto c = ReadAll(dir.File("absent.ini"));
    EXPECT_EQ(Switches(*c), Defaults());
    EXPECT_STREQ(c->szSoftAP_UIName, "ApUI");
    EXPECT_STREQ(c->szShortCut_FolderName, "Kestrola Wireless");
    EXPECT_STREQ(c->szShortCut_IconName, "Kestrola Wireless Utility");
    EXPECT_STREQ(c->szCompanyWebSite, "");
}

TEST(Settings, ShippedFileHoldsTheDefaults)
{
    auto c = ReadAll(std::string(QN_SOURCE_DIR) + "/resources/QnUI.ini");
    // The shipped file names no web address, so it turns the About link off.
    auto expected = Defaults();
    expected["bCompanyWebSiteLink"] = 0;
    // Comparing the whole map ties the shipped file to the built-in defaults: changing a switch on
    // one side only makes this fail.
    EXPECT_EQ(Switches(*c), expected);
    EXPECT_STREQ(c->szSoftAP_UIName, "ApUI");
    EXPECT_STREQ(c->szShortCut_IconName, "Kestrola Wireless Utility");
}

// A settings file that cannot be used leaves every default and is named
// once in the log, whatever DebugMode says (the file that says it is the one
// that cannot be used); a file that holds only defaults says nothing.
TEST(Settings, AnUnusableFileIsNamedOnceAndGivesEveryDefault)
{
    // All cases share this folder, so each has to use a file name of its own.
    qntest::TempDir dir;
    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas below cannot capture anything. The file is
        // created only when its case is reached, not when the table is built.
        std::string (*make)(const qntest::TempDir &dir); // the file's path
        std::string problem;                             // empty: nothing said
    };
    const Case cases[] = {
        {"missing", [](const qntest::TempDir &d) { return d.File("absent.ini"); }, ""},
        {"empty", [](const qntest::TempDir &d) { return d.Write("empty.ini", ""); }, ""},
        {"comments only", [](const qntest::TempDir &d) { return d.Write("comments.ini", "; nothing set\n\n"); }, ""},
        {"one section of the program's",
         [](const qntest::TempDir &d) { return d.Write("menu.ini", "[MainMenu]\nHelp=0\n"); }, ""},
        {"random bytes",
         [](const qntest::TempDir &d) {
             // The length is passed because the bytes include a zero, where a string built from
             // the bare literal would end.
             return d.Write("random.ini", std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\n=[\x9c\x13\n", 14));
         },
         "holds none of the program's sections"},
        {"a folder",
         [](const qntest::TempDir &d) {
             std::filesystem::create_directory(d.Path() / "folder.ini");
             return d.File("folder.ini");
         },
         "cannot be read (it is a folder)"},
        {"a named pipe, never waited on",
         [](const qntest::TempDir &d) {
             // Opening a pipe for reading normally blocks until somebody opens it for writing.
             // Nobody does here, so a reader that simply opened the path would hang the test
             // instead of failing it.
             EXPECT_EQ(::mkfifo(d.File("pipe.ini").c_str(), 0600), 0);
             return d.File("pipe.ini");
         },
         "cannot be read (it is a named pipe (FIFO))"},
        {"larger than 64 MiB",
         [](const qntest::TempDir &d) {
             // Sparse: 100 MiB on paper, nothing on the disk.
             const std::string path = d.Write("huge.ini", "[Settings]\nDebugMode=5\n");
             // 100u << 20 is 104857600 bytes, above the limit of 67108864. The valid DebugMode=5
             // stays at the start of the file, so the later check for 0 shows that no part of an
             // oversized file is used.
             std::filesystem::resize_file(path, 100u << 20);
             return path;
         },
         "is too large (more than 64 MiB)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(dir);
        // Asked before the capture starts, so anything written while this separate object is built
        // stays out of the text compared below.
        EXPECT_EQ(SettingsFile(path).Problem(), c.problem);
        qntest::StderrCapture log;
        auto read = ReadAll(path);
        const std::string said = log.Take();
        // Cases without a problem only have to stay silent. They skip the value checks, and other
        // output on stderr is allowed for them.
        if (c.problem.empty()) {
            EXPECT_EQ(said.find("[QnUI] Settings file"), std::string::npos) << said;
            continue;
        }
        EXPECT_EQ(read->nDebugMode.load(), 0);
        const std::string line =
            "[QnUI] Settings file " + path + " " + c.problem + ": the built-in defaults are used\n";
        // Equality rather than a search, so a second copy of the line or any other output fails.
        // ReadAll hands the same file to two readers, yet the line may appear just once.
        EXPECT_EQ(said, line);
        auto expected = Defaults();
        EXPECT_EQ(Switches(*read), expected);
    }
}

// Two kinds of switch text are told apart. Off-text is on unless the value is exactly 0, so
// SupportWAPI=no stays on and an empty PEAP turns on. On-text is on only for exactly 1 after
// blanks and quotes are removed, so SupportCCX=01 and SupportCCX=yes are both off. The kind does
// not follow from the default: ActiveProfileIcon starts on but is on-text, and goes off when its
// value is empty.
TEST(Settings, SwitchesFollowTheExactTextRules)
{
    // Some rows cover switches that depend on each other. Select11nDialog=1 gives bTxRate and
    // bHTSetting 1 even where the file says 0, and SupportP2PAutoReconnect=1 counts only while
    // SupportWiFiDirectPersist is on. In the suffixed rows the default decides the direction:
    // SupportWiFiDirect starts on, so a specific 0 wins over a plain 1 but a specific 1 cannot
    // lift a plain 0, while WiFiDirectStandAlone starts off and works the other way round.
    const SwitchCase cases[] = {
        {"off-text keeps on for an empty value", "[AuthEncry]\nSupportWAPI=\n", {}},
        {"off-text keeps on for a word", "[AuthEncry]\nSupportWAPI=no\n", {}},
        {"off-text goes off only for 0", "[AuthEncry]\nSupportWAPI=0\n", {{"bSupportWAPI", 0}}},
        {"on-text 2 is off", "[Advance]\nSupportCCX=2\n", {}},
        {"on-text 01 is off", "[Advance]\nSupportCCX=01\n", {}},
        {"on-text yes is off", "[Advance]\nSupportCCX=yes\n", {}},
        {"on-text with blanks around is on", "[Advance]\nSupportCCX=  1  \n", {{"bSupportCCX", 1}}},
        {"quoted 1 is on", "[Advance]\nSupportWMM=\"1\"\n", {{"bSupportWMM", 1}}},
        {"names are case-blind", "[advance]\nsupportwmm=1\n", {{"bSupportWMM", 1}}},
        {"present but empty on-text with default 1 is off",
         "[Advance]\nActiveProfileIcon=\n",
         {{"bActiveProfileIcon", 0}}},
        {"empty off-text with default 0 is on", "[PersistentConnect]\nPEAP=\n", {{"bPersistPEAP", 1}}},
        {"Select11nDialog forces TxRate and HT Setting",
         "[Advance]\nSelect11nDialog=1\nTxRate=0\nHT Setting=0\n",
         {{"bSelect11nDialog", 1}, {"bTxRate", 1}, {"bHTSetting", 1}}},
        {"TxRate alone", "[Advance]\nTxRate=1\n", {{"bTxRate", 1}}},
        {"retry timer negative", "[Advance]\nRetryConnectTimer=-5\n", {}},
        {"retry timer zero", "[Advance]\nRetryConnectTimer=0\n", {}},
        {"retry timer no number", "[Advance]\nRetryConnectTimer=abc\n", {}},
        {"retry timer set", "[Advance]\nRetryConnectTimer=45\n", {{"nRetryConnectTimer", 45}}},
        {"debug mode", "[Settings]\nDebugMode=4\n", {{"nDebugMode", 4}}},
        {"auto-reconnect needs persistence",
         "[WiFiDirect]\nSupportP2PAutoReconnect=1\nSupportWiFiDirectPersist=0\n",
         {{"bSupportWiFiDirectPersist", 0}}},
        {"auto-reconnect", "[WiFiDirect]\nSupportP2PAutoReconnect=1\n", {{"bSupportP2PAutoReconnect", 1}}},
        {"sigma test read into both copies",
         "[WiFiDirect]\nWiFiDirectSigmaTest=1\n",
         {{"bWiFiDirectSigmaTest", 1}, {"bWiFiDirectSigmaTestIni", 1}}},
        {"GetWPSstatus off-text", "[WiFiDirect]\nGetWPSstatus=x\nSupportPBC=0\n", {{"bGetWPSstatus", 1}}},
        {"PIN lengths", "[WPS]\nSupport8DigitPin=0\nSupport4DigitPin=\n", {{"bSupport8DigitPin", 0}}},
        {"persistent kinds",
         "[PersistentConnect]\nWPA2-PSK=0\nEAP-FAST=0\nMD5=1\n",
         {{"bPersistWPA2_PSK", 0}, {"bPersistEAP_FAST", 0}, {"bPersistMD5", 1}}},
        {"register PIN is an integer", "[WiFiDirect]\nUseDefaultRegPIN=7\n", {{"nUseDefaultRegPIN", 7}}},

        // Three-step keys: a specific key can only move a switch away from its default.
        {"specific off for this OS only",
         "[WiFiDirect]\nSupportWiFiDirect31=0\nSupportWiFiDirect=1\n",
         {{"bSupportWiFiDirect", 0}},
         31,
         14},
        {"specific off, other OS", "[WiFiDirect]\nSupportWiFiDirect31=0\nSupportWiFiDirect=1\n", {}, 41, 14},
        {"specific on cannot override plain off",
         "[WiFiDirect]\nSupportWiFiDirect31=1\nSupportWiFiDirect=0\n",
         {{"bSupportWiFiDirect", 0}},
         31,
         14},
        {"OS and edition key", "[WiFiDisplay]\nSupportWiFiDisplay3114=0\n", {{"bSupportWiFiDisplay", 0}}, 31, 14},
        {"OS and edition key, other edition", "[WiFiDisplay]\nSupportWiFiDisplay3114=0\n", {}, 31, 31},
        {"plain default-on key empty is off",
         "[WiFiDirect]\nSupportWiFiDirectPersist=\n",
         {{"bSupportWiFiDirectPersist", 0}}},
        {"stand-alone on for this OS only",
         "[Settings]\nWiFiDirectStandAlone=0\nWiFiDirectStandAlone31=1\n",
         {{"bWiFiDirectStandAlone", 1}},
         31,
         14},
        {"stand-alone, other OS", "[Settings]\nWiFiDirectStandAlone=0\nWiFiDirectStandAlone31=1\n", {}, 51, 14},
        {"stand-alone specific 0 leaves plain 1",
         "[Settings]\nWiFiDirectStandAlone=1\nWiFiDirectStandAlone5151=0\n",
         {{"bWiFiDirectStandAlone", 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since all of them write the same file name.
        qntest::TempDir dir;
        auto ctx = ReadAll(dir.Write("QnUI.ini", c.ini), c.winOS, c.winType);
        auto want = Defaults();
        // The differences are laid over the defaults. A name that Switches does not know is
        // inserted as a new entry, so a typing mistake in the table fails its case instead of
        // passing unnoticed.
        for (auto &[k, v] : c.changed)
            want[k] = v;
        EXPECT_EQ(Switches(*ctx), want);
    }
}

// Overlong values are shortened, not refused: 300 letters come back as 127 from the folder name
// field, and 600 letters come back as 511 from Str.
TEST(Settings, TextsAreCutToTheirFields)
{
    qntest::TempDir dir;
    std::string long300(300, 'F');
    std::string long600(600, 'v');
    std::string path =
        dir.Write("QnUI.ini", "[Custom]\nShortCut_FolderName=" + long300 + "\nSoftAP_UIName=\n" +
                                  "CompanyWebSite=https://example.org/\n[Other]\nLong=" + long600 + "\n");
    auto c = ReadAll(path);
    EXPECT_EQ(std::string(c->szShortCut_FolderName), std::string(127, 'F'));
    // A key that is present but empty gives an empty text. The default ApUI is for a missing key
    // only.
    EXPECT_STREQ(c->szSoftAP_UIName, "");
    EXPECT_STREQ(c->szCompanyWebSite, "https://example.org/");
    EXPECT_EQ(SettingsFile(path).Str("Other", "Long", "d"), std::string(511, 'v'));
    // A null default is accepted and reads as an empty text.
    EXPECT_EQ(SettingsFile(path).Str("Other", "Missing", nullptr), "");
    EXPECT_EQ(SettingsFile(path).Int("Other", "Missing", -3), -3);
    // The key exists, so the default of 1 is not used. Text that is no number counts as 0.
    EXPECT_EQ(SettingsFile(path).Bool("Other", "Long", 1), 0); // no number
}

TEST(Settings, MediaServerFile)
{
    qntest::TempDir dir;
    QNWLLIB c;
    // Filled beforehand to show that a read replaces what an earlier one left, even when the file
    // is missing.
    c.strMediaServerFriendlyName = "stale";
    c.ReadMediaServerSettings(dir.File("QnMediaServer.ini"));
    EXPECT_EQ(c.strMediaServerName, "QnMediaServer");
    EXPECT_EQ(c.strMediaServerFriendlyName, "");

    std::string path =
        dir.Write("QnMediaServer.ini", "[Service]\nServiceName=MyMedia\n[Device]\nFriendlyName=Living room\n");
    // The same object is read a second time, so the values from the file must replace the defaults
    // of the first read.
    c.ReadMediaServerSettings(path);
    EXPECT_EQ(c.strMediaServerName, "MyMedia");
    EXPECT_EQ(c.strMediaServerFriendlyName, "Living room");
}

TEST(Settings, WriteRefusesAFileOutsideTheProgramFolder)
{
    // Four ways out of the folder: a relative step up, an absolute path, a path with backslashes
    // and the bare parent. The third one goes into a, back out and one step further up, which
    // holds only if backslashes count as separators.
    for (const char *name : {"../QnUISettings.ini", "/tmp/QnUISettings.ini", "a\\..\\..\\b.ini", ".."}) {
        SCOPED_TRACE(name);
        // A result of 0 means that nothing was saved; the successful writes in the later tests
        // return something else.
        EXPECT_EQ(WriteINIStr("WiFiDirect", "LatestPIN", "12345670", "ini", name), 0);
    }
}

// The settings file in the program's folder is written by the one writer: a
// link in its place is said and neither it nor what it points to changes;
// temporary files that killed saves left are removed.
TEST(Settings, TheProgramFolderFileIsNeverWrittenThroughALink)
{
    qntest::TempDir dir;
    // Names of this run's own beside the test program, removed after.
    const std::string name = "QnUISettings-" + std::to_string(::getpid()) + ".ini";
    const std::string path = ExecutableFolderFile(name);
    // The shape of a leftover that the writer recognises: a dot, the target's name, then .qn-tmp-
    // and six characters.
    const std::string stale = ExecutableFolderFile("." + name + ".qn-tmp-Ab12Cd");
    // A user's file beside it, named as earlier versions named a temporary file.
    const std::string theirs = path + ".backup";
    // The files lie beside the test program, outside any TempDir. A destructor removes them even
    // when an ASSERT leaves the test early, and a path that does not exist is no error.
    struct Cleanup {
        std::vector<std::string> paths;
        ~Cleanup()
        {
            for (const std::string &p : paths)
                std::filesystem::remove(p);
        }
    } cleanup{{path, stale, theirs}};
    std::vector<std::string> told;
    QnSetFileProblemHandler([&](const std::string &text) { told.push_back(text); });

    const std::string outside = dir.Write("outside.ini", "[Theirs]\nKey=1\n");
    // The link points to a file with known content, so writing through it and replacing it would
    // both be noticed.
    std::filesystem::create_symlink(outside, path);
    EXPECT_EQ(WriteINIStr("WiFiDirect", "LatestPIN", "5EA1ED", "ini", name.c_str()), 0);
    EXPECT_EQ(qntest::ReadFile(outside), "[Theirs]\nKey=1\n");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    // ASSERT rather than EXPECT, because the next check reads told[0], which must exist.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The setting [WiFiDirect] LatestPIN was not saved in " + path +
                           ": it is a symbolic link, which is left alone.");

    // Removes the link itself, not the file it points to, so the next save finds no settings file
    // at all.
    std::filesystem::remove(path);
    {
        // Both streams are temporaries that are closed at the end of their statement, so the
        // contents are on disk before the writer looks at the folder.
        std::ofstream(stale) << "[WiFiDirect]\nLatest";
        std::ofstream(theirs) << "[WiFiDirect]\nLatestPIN=kept\n";
    }
    // With the link gone the same call succeeds and creates the file with its section and key. The
    // save also clears the leftover, while the .backup file, which does not have the leftover's
    // name pattern, keeps its content.
    EXPECT_NE(WriteINIStr("WiFiDirect", "LatestPIN", "5EA1ED", "ini", name.c_str()), 0);
    EXPECT_EQ(qntest::ReadFile(path), "[WiFiDirect]\nLatestPIN=5EA1ED\n");
    EXPECT_FALSE(std::filesystem::exists(stale)) << "left by a killed save";
    EXPECT_EQ(qntest::ReadFile(theirs), "[WiFiDirect]\nLatestPIN=kept\n");
    // Still the one message from the refused save: a successful save and the removal of a leftover
    // report nothing.
    EXPECT_EQ(told.size(), 1u);
    QnSetFileProblemHandler(nullptr);
}

// A tool running the windows under its own name reads and writes the file it
// names; without one, the file beside the executable again.
TEST(Settings, AToolPointsTheProgramFileElsewhere)
{
    qntest::TempDir dir;
    const std::string path = dir.Write("QnUI.ini", "[Advance]\nSupportCCX=1\n");
    // Remembered before the switch, so the last check can tell that the original path is back.
    const std::string beside = SettingsFile::BesideExecutable("ini").Path();
    SettingsFile::UseProgramFile(path);
    EXPECT_EQ(SettingsFile::BesideExecutable("ini").Path(), path);
    // The fallback passed is 0, so an answer of 1 has to come from a file.
    EXPECT_EQ(ReadINIStr("Advance", "SupportCCX", "0"), "1");
    EXPECT_NE(WriteINIStr("Settings", "DebugMode", "3"), 0);
    // Read through a new SettingsFile, which shows that the value reached the named file itself.
    EXPECT_EQ(SettingsFile(path).Int("Settings", "DebugMode", 0), 3);
    // Files of other extensions beside the executable keep their own names.
    EXPECT_NE(SettingsFile::BesideExecutable("dat").Path(), path);
    SettingsFile::UseProgramFile("");
    EXPECT_EQ(SettingsFile::BesideExecutable("ini").Path(), beside);
}
