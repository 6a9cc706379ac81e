// The string table: which language file is chosen, [Font], and the value rules.
#include "UiTestSupport.h"

#include "ui/Uistr.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace {

// Holds the three locale variables for the length of a scope. The destructor removes them instead
// of restoring earlier values, so when one object lives inside another's scope, the outer one's
// settings are gone once the inner one ends.
class LocaleEnv {
public:
    LocaleEnv(const char *lcAll, const char *lcMessages, const char *lang)
    {
        // A null pointer unsets the variable, while an empty string sets it to nothing. The case
        // with an empty LC_ALL depends on that difference.
        Set("LC_ALL", lcAll);
        Set("LC_MESSAGES", lcMessages);
        Set("LANG", lang);
    }
    ~LocaleEnv()
    {
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        unsetenv("LANG");
    }

private:
    static void Set(const char *name, const char *value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};

// Builds a language file with a single text, the configuration title. The font argument holds the
// lines of the [Font] section, and null leaves the section out.
std::string LanguageFile(const char *title, const char *font = nullptr)
{
    std::string text;
    if (font)
        text += std::string("[Font]\n") + font + "\n";
    return text + "[Strings]\nSTR_QUENOR_CONFIG_TITLE=" + title + "\n";
}

// One row of the fallback table: the environment, the files on disk and what the string table
// should hold afterwards. A null variable means unset. The files are given by the part of their
// name between "QnUI_" and ".ini".
struct FallbackCase {
    const char *name;
    const char *lcAll;
    const char *lcMessages;
    const char *lang;
    std::vector<const char *> files; // present in Languages/
    const char *title;               // configuration title read
    // The expected font. In this table 1 and Arial stand for a font that no file has set.
    int charSet;
    const char *faceName;
};

// Adds nothing to UiTest. It gives the language file tests a suite name of their own.
class LanguageFallback : public UiTest {};

} // namespace

// Each file gives its own name as the title, and all but zh_TW also as the font face, so the
// values read tell which file was used. For de_AT there is no country file, so the title comes
// from "de", while the font stays at 1 and Arial although that file has a [Font] too. For de_DE
// the title, the Greek character set 161 and the face all come from the country file.
TEST_F(LanguageFallback, CountryFileThenLanguageFileThenEnglish)
{
    // Every file carries a [Font]; only the language-and-country file's counts.
    const std::vector<FallbackCase> cases = {
        {"country file", nullptr, nullptr, "de_DE.UTF-8", {"de_DE", "de", "en"}, "de_DE", 161, "de_DE"},
        {"language file", nullptr, nullptr, "de_AT.UTF-8", {"de_DE", "de", "en"}, "de", 1, "Arial"},
        {"English", nullptr, nullptr, "fr_FR.UTF-8", {"de", "en"}, "en", 1, "Arial"},
        {"en-US with only English", nullptr, nullptr, "en_US.UTF-8", {"en"}, "en", 1, "Arial"},
        {"zh-TW font and strings", nullptr, nullptr, "zh_TW.UTF-8", {"zh_TW", "en"}, "zh_TW", 136, "MingLiU"},
        {"LC_ALL before LANG", "de_DE.UTF-8", nullptr, "fr_FR.UTF-8", {"de_DE", "fr_FR", "en"}, "de_DE", 161, "de_DE"},
        {"LC_MESSAGES before LANG", nullptr, "de_DE", "fr_FR", {"de_DE", "fr_FR", "en"}, "de_DE", 161, "de_DE"},
        {"empty LC_ALL counts as unset", "", nullptr, "de_DE", {"de_DE", "en"}, "de_DE", 161, "de_DE"},
        {"code set and modifier dropped",
         nullptr,
         nullptr,
         "de_DE.ISO-8859-15@euro",
         {"de_DE", "en"},
         "de_DE",
         161,
         "de_DE"},
        {"C is no locale", "C", nullptr, "de_DE", {"de_DE", "en"}, "en", 1, "Arial"},
        {"POSIX is no locale", nullptr, nullptr, "POSIX", {"de_DE", "en"}, "en", 1, "Arial"},
        {"no locale at all", nullptr, nullptr, nullptr, {"de", "en"}, "en", 1, "Arial"},
        {"a locale that is no name never leaves the folder", nullptr, nullptr, "../../x_y", {"en"}, "en", 1, "Arial"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const FallbackCase &c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own. In a shared one, files written for an earlier case
        // would still be found and could hide a wrong fallback.
        const std::string sub = "case" + std::to_string(i);
        for (const char *f : c.files) {
            const std::string name(f);
            const std::string font = name == "zh_TW" ? "CharSet=CHINESEBIG5_CHARSET\nFaceName=MingLiU"
                                                     : "CharSet=GREEK_CHARSET\nFaceName=" + name;
            WriteFile(sub + "/Languages/QnUI_" + name + ".ini", LanguageFile(f, font.c_str()));
        }
        // Has to be in place before the table loads its file, and ends with the iteration, so the
        // next case starts with the three variables unset.
        LocaleEnv env(c.lcAll, c.lcMessages, c.lang);
        CUISTR table;
        // Loading is expected to report TRUE in every case, also when it had to fall back to
        // English.
        EXPECT_EQ(table.LoadLanguageFileFrom(dir + "/" + sub), TRUE);
        EXPECT_EQ(table[STR_QUENOR_CONFIG_TITLE], c.title);
        EXPECT_EQ(table.m_nCharSet, c.charSet);
        EXPECT_EQ(table.m_strFaceName, c.faceName);
    }
}

// Nothing a language file lacks is blank: an entry's own default where it
// has one, else the shipped English text.
TEST_F(LanguageFallback, NoLanguageFilesGiveTheShippedEnglishTexts)
{
    LocaleEnv env(nullptr, nullptr, "de_DE.UTF-8");
    CUISTR table;
    // This folder does not exist, so each text checked below has to come from the program itself.
    table.LoadLanguageFileFrom(dir + "/nowhere");
    EXPECT_EQ(table[STR_QUENOR_CONFIG_TITLE], "Quenor WLAN Utility");
    EXPECT_EQ(table[STR_OK], "OK");
    EXPECT_EQ(table[STR_WIFIDIRECT_SCAN], "Scan");
    // Compared letter for letter with the entry's own default. The spelling in that default is
    // part of what is expected here.
    EXPECT_EQ(table[STR_WIFIDIRECT_DISABLE_AUTOGO], "Diable Autonomous GO") << "the entry's own default first";
    // The profile read drops the default's trailing blank.
    EXPECT_EQ(table[STR_WIFIDIRECT_OPEN_PROFILE], "Manage Profile");
    EXPECT_EQ(table[STR_ICS], "ICS WAN");
    EXPECT_EQ(table.m_nCharSet, 1);
    EXPECT_EQ(table.m_strFaceName, "Arial");
    // Goes through all the entries, so a newly added text with neither a default nor an English
    // text fails here, and the message names its key.
    for (int i = 0; i < CUISTR::kTextCount; ++i)
        EXPECT_FALSE(table.Entry(i).empty()) << CUISTR::Key(i);
    // The part in brackets is the system's own text for a missing file.
    EXPECT_EQ(table.m_strLanguageFileProblem, "cannot be read (No such file or directory)");
}

// A pipe in the language file's place is never waited on, and the log says
// what is there rather than an errno's text.
TEST_F(LanguageFallback, APipeInPlaceOfTheLanguageFileIsNamedAsSuch)
{
    LocaleEnv env(nullptr, nullptr, "en_US.UTF-8");
    std::filesystem::create_directories(dir + "/piped/Languages");
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does here, so a loader that simply opened the file would hang the test. The folder is made
    // first because mkfifo does not create parents.
    ASSERT_EQ(::mkfifo((dir + "/piped/Languages/QnUI_en.ini").c_str(), 0600), 0);
    CUISTR table;
    table.LoadLanguageFileFrom(dir + "/piped");
    EXPECT_EQ(table[STR_OK], "OK");
    EXPECT_EQ(table.m_strLanguageFileProblem, "cannot be read (it is a named pipe (FIFO))");
}

// Reads the file byte for byte, since the offsets found in it are used for cutting. A file that
// cannot be opened gives an empty string, which the size check in the test below catches.
std::string ShippedEnglishFile()
{
    std::ifstream in(std::string(QN_BIN_DIR) + "/Languages/QnUI_en.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One way of spoiling a language file. The text function receives the shipped English file and
// returns the content to write in its place, so a case can ignore the shipped text or cut a piece
// from it.
struct DamagedLanguageCase {
    const char *name;
    const char *file; // under Languages/
    const char *lang;
    std::function<std::string(const std::string &shipped)> text;
    std::map<std::string, std::string> given; // texts the file gives that the shipped file does not
    bool firstHalf;                           // the shipped file's first half is given as it is
    // The exact problem text the table should report after loading.
    std::string problem;
};

TEST_F(LanguageFallback, ADamagedOrPartialFileLeavesNoTextBlank)
{
    const std::string shipped = ShippedEnglishFile();
    ASSERT_GT(shipped.size(), 1000u);
    // Finds the first line starting with STR_ after the middle and steps past its newline. The cut
    // therefore falls between two lines, and no text is left half written.
    const size_t half = shipped.find("\nSTR_", shipped.size() / 2) + 1;
    int keysInFirstHalf = 0;
    // Counts the lines that begin before the cut. With the newline at offset 5000, half is 5001,
    // and the key starting at 5001 is not counted because it is the first one cut away.
    for (size_t at = shipped.find("\nSTR_"); at + 1 < half; at = shipped.find("\nSTR_", at + 1))
        ++keysInFirstHalf;
    // The random bytes are given with an explicit length of 13, because the literal holds a zero
    // byte at which a plain C string would end. The problem texts count against 697 entries: if
    // 340 keys lay before the cut, 357 would be lacking. The German file gives three keys, and the
    // one with an empty value counts as given, hence 697 - 3 = 694.
    const DamagedLanguageCase cases[] = {
        {"random bytes",
         "QnUI_en.ini",
         "en_US.UTF-8",
         [](const std::string &) { return std::string("\x7f\x45\x4c\x46\x02\x01\xff\n=\x9c[\x00\x13", 13); },
         {},
         false,
         "has no [Strings] section"},
        {"cut in half",
         "QnUI_en.ini",
         "en_US.UTF-8",
         [&](const std::string &text) { return text.substr(0, half); },
         {},
         true,
         "lacks " + std::to_string(697 - keysInFirstHalf) + " of the 697 texts"},
        {"a second language with a few texts",
         "QnUI_de.ini",
         "de_DE.UTF-8",
         [](const std::string &) { return "[Strings]\nSTR_OK=Gut\nSTR_CANCEL=Abbrechen\nSTR_WIFIDIRECT_SCAN=\n"; },
         {{"STR_OK", "Gut"}, {"STR_CANCEL", "Abbrechen"}, {"STR_WIFIDIRECT_SCAN", ""}},
         false,
         "lacks 694 of the 697 texts"},
    };
    // Needed for loading the reference table only. The LocaleEnv inside the loop replaces these
    // settings in the first round and removes them when it ends.
    LocaleEnv english(nullptr, nullptr, "en_US.UTF-8");
    CUISTR reference;
    reference.LoadLanguageFileFrom(QN_BIN_DIR);
    // An empty problem text means the shipped file was read and nothing was lacking, so its
    // entries can serve as the expected English texts.
    ASSERT_EQ(reference.m_strLanguageFileProblem, "");
    for (size_t n = 0; n < std::size(cases); ++n) {
        const DamagedLanguageCase &c = cases[n];
        SCOPED_TRACE(c.name);
        const std::string sub = "damaged" + std::to_string(n);
        // An English file is written in every case. It is the damaged one when the case is about
        // English, and otherwise the intact shipped file standing next to the damaged German one.
        WriteFile(sub + "/Languages/QnUI_en.ini", c.file == std::string("QnUI_en.ini") ? c.text(shipped) : shipped);
        if (c.file != std::string("QnUI_en.ini"))
            WriteFile(sub + "/Languages/" + c.file, c.text(shipped));
        LocaleEnv env(nullptr, nullptr, c.lang);
        CUISTR table;
        table.LoadLanguageFileFrom(dir + "/" + sub);
        // The damaged file is still the one named, even when nothing in it could be used.
        EXPECT_EQ(table.m_strLanguageFile, dir + "/" + sub + "/Languages/" + c.file);
        EXPECT_EQ(table.m_strLanguageFileProblem, c.problem);
        for (int i = 0; i < CUISTR::kTextCount; ++i) {
            SCOPED_TRACE(CUISTR::Key(i));
            // Looked up first because a given text may be empty, as STR_WIFIDIRECT_SCAN is here.
            // It has to stay empty and must not reach the check for blank texts below.
            const auto given = c.given.find(CUISTR::Key(i));
            if (given != c.given.end()) {
                EXPECT_EQ(table.Entry(i), given->second);
                continue;
            }
            // Lacking: the entry's own default, else the shipped English text.
            const bool inFirstHalf = c.firstHalf && shipped.find(std::string("\n") + CUISTR::Key(i) + "=") < half;
            const std::string own = CUISTR::BuiltInDefault(i);
            // The entry's own default is compared without its trailing blanks, so "Manage Profile
            // " is expected as "Manage Profile". An entry without a default is compared with the
            // reference table.
            const std::string expected =
                inFirstHalf || own.empty() ? reference.Entry(i) : own.substr(0, own.find_last_not_of(' ') + 1);
            EXPECT_EQ(table.Entry(i), expected);
            EXPECT_FALSE(table.Entry(i).empty());
        }
    }
}

// Each key in this file shows one rule: an empty value stays empty, blanks around a bare value are
// dropped, quotes are removed but protect the blanks inside them, and long values are cut. A key
// missing from the file takes the entry's default.
TEST_F(LanguageFallback, ValueRules)
{
    // Longer than the 511 bytes that are kept of a value, so the last 89 characters have to
    // disappear.
    const std::string longValue(600, 'x');
    // "é" is two bytes: at byte 510 it would be split by a cut at 511.
    const std::string splitValue = std::string(510, 'a') + "\xC3\xA9" + "zz";
    WriteFile("Languages/QnUI_en.ini", "[Strings]\n"
                                       "STR_WIFIDIRECT_SCAN=\n"
                                       "STR_WDP_WIFI_DISPLAY=  Screen Sharing  \n"
                                       "STR_WPS_MSGBOX_NO_PROF_LIST=No profile\n"
                                       "STR_OK=\"  OK  \"\n"
                                       "STR_CANCEL=" +
                                           longValue +
                                           "\n"
                                           "STR_YES=" +
                                           splitValue + "\n");
    LocaleEnv env(nullptr, nullptr, "en_US.UTF-8");
    CUISTR table;
    table.LoadLanguageFileFrom(dir);
    EXPECT_EQ(table[STR_WIFIDIRECT_SCAN], "") << "a present empty key is not the default";
    // Entries 10 and 635 both get their text from the single STR_WDP_WIFI_DISPLAY line, so one
    // line in the file may fill more than one entry.
    EXPECT_EQ(table.Entry(10), "Screen Sharing");
    EXPECT_EQ(table.Entry(635), "Screen Sharing");
    // The table spells this key with two trailing blanks, as the catalogue test below shows, while
    // the file has none. The text has to be found all the same, by index and by name.
    EXPECT_EQ(table[STR_WPS_MSGBOX_NO_PROF_LIST], "No profile");
    EXPECT_EQ(table.Text("STR_WPS_MSGBOX_NO_PROF_LIST"), "No profile");
    EXPECT_EQ(table[STR_OK], "  OK  ");
    EXPECT_EQ(table[STR_CANCEL], longValue.substr(0, 511));
    // The first 511 bytes would end with the first half of the two-byte letter. That half is
    // dropped as well, which leaves the 510 letters before it.
    EXPECT_EQ(table[STR_YES], std::string(510, 'a'));
    EXPECT_EQ(table[STR_WIFIDIRECT_DISABLE_AUTOGO], "Diable Autonomous GO");
}

// Both spellings of the Korean set give 129. A name in lower case, an unknown name and an empty
// one all give 1, the same number the table holds when no font was set.
TEST(CharSetNames, ComparedExactlyInOrder)
{
    const std::vector<std::pair<const char *, int>> cases = {
        {"ANSI_CHARSET", 0},          {"HANGUL_CHARSET", 129}, {"HANGEUL_CHARSET", 129},
        {"CHINESEBIG5_CHARSET", 136}, {"THAI_CHARSET", 222},   {"OEM_CHARSET", 255},
        {"ansi_charset", 1},          {"UNKNOWN", 1},          {"", 1},
    };
    for (const auto &[name, number] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CUISTR::CharSetNumber(name), number);
    }
}

// Some keys differ from their constants: a hyphen cannot stand in a C++ name, so
// STR_HotSpot_AES_CCMP stands for the key with "AES-CCMP". Key returns null for the index just
// past the last entry, and FindKey returns -1 for an unknown name.
TEST(StringCatalogue, KeysAsTheLanguageFilesSpellThem)
{
    EXPECT_STREQ(CUISTR::Key(STR_QUENOR_CONFIG_TITLE), "STR_QUENOR_CONFIG_TITLE");
    EXPECT_STREQ(CUISTR::Key(STR_HotSpot_AES_CCMP), "STR_HotSpot_AES-CCMP");
    EXPECT_STREQ(CUISTR::Key(STR_WPS_MSGBOX_NO_PROF_LIST), "STR_WPS_MSGBOX_NO_PROF_LIST  ");
    EXPECT_STREQ(CUISTR::Key(635), "STR_WDP_WIFI_DISPLAY");
    EXPECT_STREQ(CUISTR::Key(CUISTR::kTextCount - 1), "STR_HotSpot_AP");
    EXPECT_EQ(CUISTR::Key(CUISTR::kTextCount), nullptr);
    EXPECT_EQ(CUISTR::FindKey("STR_HotSpot_AES-CCMP"), STR_HotSpot_AES_CCMP);
    EXPECT_EQ(CUISTR::FindKey("STR_NOT_A_KEY"), -1);
}

// Looks for a blank text in any entry after loading the shipped file. The test with the damaged
// files checks in addition that the same file is reported without a problem.
TEST(StringCatalogue, ShippedEnglishFileFillsEveryEntry)
{
    LocaleEnv env(nullptr, nullptr, "en_US.UTF-8");
    CUISTR table;
    table.LoadLanguageFileFrom(QN_BIN_DIR);
    for (int i = 0; i < CUISTR::kTextCount; ++i) {
        SCOPED_TRACE(CUISTR::Key(i));
        EXPECT_FALSE(table.Entry(i).empty());
    }
}
