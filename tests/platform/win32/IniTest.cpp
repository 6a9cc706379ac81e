/*
 * Checks reading and writing INI files through the GetPrivateProfile calls and
 * WritePrivateProfileStringA, using real files in temporary folders. The reading rules live in
 * tables: kLines is joined with LF or CRLF into one file, and the fixture's tests look it up
 * through kStrCases and kIntCases, so lines and rows must be changed together. QnProfileSection is
 * held to the same rows as the direct calls. The other tests write files of their own to cover
 * changes between reads, long values, random bytes, and what a write keeps, creates or refuses.
 */
#include "TestUtil.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Ini.h"
#include "platform/win32/Random.h"

#include <climits>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using w32test::ReadFile;
using w32test::TempDir;
using w32test::WriteFile;

namespace {

// The order matters. Settings occurs twice, so DebugMode gives 4 from the first part and not 9
// from the second, while Dup is found in the second part alone. A new section header here also
// changes the list expected by NameLists.
const char *const kLines[] = {
    "; comment line", "[Settings]",
    "DebugMode = 4 ", "Quoted = \"  spaced  \"",
    "Single='x'",     "Mismatched=\"abc'",
    "Empty=",         "EmptyQuotes=\"\"",
    "Blank   =   \t", "HT Setting=1",
    "OnlyQuote=\"",   ";Commented=1",
    "NoEquals",       "Inner = a=b",
    "[ advance ]",    "Key=sec2",
    "[Settings]",     "Dup=second section",
    "DebugMode=9",    "[Other]",
    "Int1=12ab",      "Int2=-5",
    "Int3=0x1F",      "Int4=abc",
    "Int5=+7",        "Int6=99999999999",
    "Int7=",          "Int8= 3 4",
    "Int9=\"15\"",    "Int10=-99999999999",
};

// The last line gets a line end too, so the file does not stop in mid-line.
std::string Join(const char *eol)
{
    std::string s;
    for (const char *l : kLines)
        s += std::string(l) + eol;
    return s;
}

// One look-up and its answer. The default may be null; the expected text is what remains after
// trimming, unquoting and falling back to the default.
struct StrCase {
    const char *name;
    const char *section;
    const char *key;
    const char *def;
    const char *expected;
};

// Blanks outside the quotes go and those inside stay, so Quoted keeps two on either side of its
// word. The default stands in for a key that is not found, not for an empty value: Empty= gives an
// empty text although dflt was offered.
const StrCase kStrCases[] = {
    {"names are case-blind and values trimmed; the first occurrence wins", "settings", "DEBUGMODE", "x", "4"},
    {"one pair of quotes goes, inner blanks stay", "Settings", "Quoted", "x", "  spaced  "},
    {"single quotes too", "Settings", "Single", "x", "x"},
    {"mismatched quotes stay", "Settings", "Mismatched", "x", "\"abc'"},
    {"present empty key is empty, not the default", "Settings", "Empty", "dflt", ""},
    {"empty quotes are empty", "Settings", "EmptyQuotes", "dflt", ""},
    {"only blanks are empty", "Settings", "Blank", "dflt", ""},
    {"key with an inner blank", "Settings", "ht setting", "0", "1"},
    {"a lone quote stays", "Settings", "OnlyQuote", "x", "\""},
    {"commented key is missing", "Settings", "Commented", "dflt", "dflt"},
    {"line without '=' holds no value", "Settings", "NoEquals", "dflt", "dflt"},
    {"value keeps its later '='", "Settings", "Inner", "x", "a=b"},
    {"section name trimmed in its brackets", "ADVANCE", "key", "x", "sec2"},
    {"a repeated section is searched too", "Settings", "Dup", "x", "second section"},
    {"missing section gives the default", "Nowhere", "DebugMode", "dflt", "dflt"},
    {"missing key with null default gives empty", "Settings", "Missing", nullptr, ""},
    {"default loses its trailing blanks", "Settings", "Missing", "d  ", "d"},
};

// The section and the default of 60 are fixed in IntegerRules, so a row needs just the key and the
// number.
struct IntCase {
    const char *key;
    int expected;
};

// Digits are read up to the first character that does not belong to the number: 12ab gives 12 and
// 0x1F gives 0. A key that is present but has no number gives 0, not the default of 60. Values
// beyond the range of int stop at its ends, as Int6 and Int10 show.
const IntCase kIntCases[] = {
    {"Int1", 12}, {"Int2", -5}, {"Int3", 0},        {"Int4", 0},     {"Int5", 7},       {"Int6", INT_MAX}, {"Int7", 0},
    {"Int8", 3},  {"Int9", 15}, {"Int10", INT_MIN}, {"Missing", 60}, {"DEBUGMODE", 60}, // wrong section: missing
};

// The parameter is the line end. The folder is declared before the path because members are
// initialised in that order and the path is built from the folder.
class Win32IniRead : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override { WriteFile(m_path, Join(GetParam())); }
    TempDir m_tmp;
    std::string m_path = m_tmp / "QnUI.ini";
};

TEST_P(Win32IniRead, StringRules)
{
    for (const StrCase &c : kStrCases) {
        SCOPED_TRACE(c.name);
        char buf[512];
        // The filling holds no zero, so a matching text shows that the call wrote the terminator
        // itself.
        std::memset(buf, 'z', sizeof buf);
        DWORD n = GetPrivateProfileStringA(c.section, c.key, c.def, buf, sizeof buf, m_path.c_str());
        EXPECT_STREQ(buf, c.expected);
        // The count returned leaves out the terminator: 4 for dflt, 0 for an empty value.
        EXPECT_EQ(n, std::strlen(c.expected));
    }
}

// Guards against the two ways of reading drifting apart: the section object must trim, unquote,
// default and cut just as the direct call does for the same size.
TEST_P(Win32IniRead, ASectionReadOnceGivesWhatEachLookUpGives)
{
    for (const StrCase &c : kStrCases) {
        SCOPED_TRACE(c.name);
        const QnProfileSection section(c.section, m_path.c_str());
        EXPECT_EQ(section.Get(c.key, c.def, 512), c.expected);
        // The small sizes exercise the cut. With size 3, two characters and the terminator fit, so
        // second section comes back as se; with size 1 there is room for the terminator alone.
        for (DWORD size : {0u, 1u, 3u}) {
            char buf[8];
            DWORD n = GetPrivateProfileStringA(c.section, c.key, c.def, buf, size, m_path.c_str());
            // For size 0 the expected text is given outright, because there is no room in the
            // buffer for an answer to compare with.
            EXPECT_EQ(section.Get(c.key, c.def, size), size ? std::string(buf, n) : "") << size;
        }
    }
    // A section object made from a missing file can still be asked, and trims the default's
    // trailing blank as usual.
    EXPECT_EQ(QnProfileSection("Settings", (m_tmp / "missing.ini").c_str()).Get("DebugMode", "d ", 512), "d");
}

TEST_P(Win32IniRead, IntegerRules)
{
    for (const IntCase &c : kIntCases) {
        SCOPED_TRACE(c.key);
        // The call returns an unsigned number, so the cast is needed to compare values such as -5.
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Other", c.key, 60, m_path.c_str())), c.expected);
    }
}

TEST_P(Win32IniRead, NameLists)
{
    char buf[256];
    DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof buf, m_path.c_str());
    // The list holds names that each end in a zero, then one more zero that the count leaves out.
    // Here n is 23 and the 24th byte is the closing zero, supplied in the expected text by the
    // literal's own terminator. The repeated Settings is listed once.
    EXPECT_EQ(std::string(buf, n + 1), std::string("Settings\0advance\0Other\0", 24));

    // A null key asks for the section's key names in place of a value.
    n = GetPrivateProfileStringA("advance", nullptr, "", buf, sizeof buf, m_path.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("Key\0\0", 5));

    // This form gives whole key=value lines, and the section name is again matched without regard
    // to case.
    n = GetPrivateProfileSectionA("ADVANCE", buf, sizeof buf, m_path.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("Key=sec2\0\0", 10));

    // A list that does not fit ends with two zeros and reports size-2.
    n = GetPrivateProfileSectionNamesA(buf, 12, m_path.c_str());
    // Of the 12 bytes, Settings and its zero take 9, one letter of advance takes the tenth, and
    // the two zeros take the rest.
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(std::string(buf, 12), std::string("Settings\0a\0\0", 12));
    // The first name fills the buffer but for the list's closing zero.
    n = GetPrivateProfileSectionNamesA(buf, 10, m_path.c_str());
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::string(buf, 10), std::string("Settings\0\0", 10));
}

// The suffix becomes part of the test's name, where raw line-end characters are not allowed, so
// they are spelled as LF and CRLF.
INSTANTIATE_TEST_SUITE_P(LineEnds, Win32IniRead, ::testing::Values("\n", "\r\n"),
                         [](const auto &info) { return std::string(info.param[0] == '\r' ? "CRLF" : "LF"); });

TEST(Win32Ini, MissingFileGivesDefaults)
{
    TempDir tmp;
    std::string path = tmp / "none.ini";
    char buf[16];
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "dflt", buf, sizeof buf, path.c_str()), 4u);
    EXPECT_STREQ(buf, "dflt");
    // A negative default passes through unsigned and must come back with the same bits.
    EXPECT_EQ(GetPrivateProfileIntA("S", "K", -3, path.c_str()), static_cast<UINT>(-3));
}

// Answers are kept between reads; whatever happens to the file or its folder
// in between shows in the next read, as it would reading the file each time.
TEST(Win32Ini, ChangesMadeBetweenReadsShowInTheNextRead)
{
    TempDir tmp;
    const std::string dir = tmp / "conf";
    const std::string other = tmp / "elsewhere";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    const std::string path = dir + "/QnUI.ini";
    const std::string linked = dir + "/Linked.ini";
    // Gives none when the file, section or key is missing, so every step can state its result as
    // plain text.
    auto read = [](const std::string &file) {
        char buf[32];
        GetPrivateProfileStringA("S", "K", "none", buf, sizeof buf, file.c_str());
        return std::string(buf);
    };
    struct Step {
        const char *what;
        std::function<void()> change;
        const char *file; // "path" or "linked"
        const char *expected;
    };
    // The steps build on one another and must run in this order. The first two rewrites have the
    // same 8 bytes in length, K=1 and then K=2, so a check of the file's size alone would miss the
    // change.
    const Step steps[] = {
        {"missing", [] {}, "path", "none"},
        {"created", [&] { WriteFile(path, "[S]\nK=1\n"); }, "path", "1"},
        {"rewritten in place, same size", [&] { WriteFile(path, "[S]\nK=2\n"); }, "path", "2"},
        {"replaced by a rename",
         [&] {
             WriteFile(dir + "/new.tmp", "[S]\nK=three\n");
             // The path now names a different file, whose content was complete before it took that
             // name.
             ASSERT_EQ(::rename((dir + "/new.tmp").c_str(), path.c_str()), 0);
         },
         "path", "three"},
        {"another file of the folder changed", [&] { WriteFile(dir + "/other.ini", "[S]\nK=x\n"); }, "path", "three"},
        {"deleted", [&] { ASSERT_EQ(::unlink(path.c_str()), 0); }, "path", "none"},
        {"folder moved away and another put in its place",
         [&] {
             WriteFile(path, "[S]\nK=old\n");
             // Reading here makes sure an answer from the old folder has been given before that
             // folder is moved; without it the step would not test a stale answer.
             EXPECT_EQ(read(path), "old");
             ASSERT_EQ(::rename(dir.c_str(), (tmp / "moved").c_str()), 0);
             ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
             WriteFile(path, "[S]\nK=new\n");
         },
         "path", "new"},
        {"a link's target changed in another folder",
         [&] {
             WriteFile(other + "/target.ini", "[S]\nK=t1\n");
             ASSERT_EQ(::symlink((other + "/target.ini").c_str(), linked.c_str()), 0);
             // As above, the link is read once before its target changes. The change happens in
             // the other folder, so nothing in the link's own folder is touched.
             EXPECT_EQ(read(linked), "t1");
             WriteFile(other + "/target.ini", "[S]\nK=t2\n");
         },
         "linked", "t2"},
    };
    for (const Step &step : steps) {
        step.change();
        const std::string &file = std::string(step.file) == "path" ? path : linked;
        EXPECT_EQ(read(file), step.expected) << step.what;
        // Nothing has changed since the read above, so a kept answer must equal a fresh one.
        EXPECT_EQ(read(file), step.expected) << step.what << " (read again)";
    }
}

TEST(Win32Ini, LongValuesAreCutWithoutSplittingACharacter)
{
    TempDir tmp;
    std::string path = tmp / "long.ini";
    std::string plain(600, 'a');
    // A cut at 511 bytes would keep the first byte of the two-byte character and lose the second,
    // so the answer must stop at 510.
    std::string accented = std::string(510, 'b') + "\xC3\xA9" + "tail"; // 'é' across bytes 511 and 512
    // One mebibyte, far beyond the buffer, to show that the length of a line in the file sets no
    // limit on reading it.
    std::string huge(1 << 20, 'c');
    WriteFile(path, "[S]\nPlain=" + plain + "\nAccented=" + accented + "\nHuge=" + huge + "\n");
    char buf[512];
    EXPECT_EQ(GetPrivateProfileStringA("S", "Plain", "", buf, sizeof buf, path.c_str()), 511u);
    EXPECT_EQ(std::string(buf), plain.substr(0, 511));
    EXPECT_EQ(GetPrivateProfileStringA("S", "Accented", "", buf, sizeof buf, path.c_str()), 510u);
    EXPECT_EQ(std::string(buf), std::string(510, 'b'));
    EXPECT_EQ(GetPrivateProfileStringA("S", "Huge", "", buf, sizeof buf, path.c_str()), 511u);
    // A tiny buffer still gets a terminated text.
    EXPECT_EQ(GetPrivateProfileStringA("S", "Plain", "", buf, 1, path.c_str()), 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST(Win32Ini, AnyBytesAreReadSafely)
{
    TempDir tmp;
    std::string path = tmp / "noise.ini";
    for (int round = 0; round < 200; ++round) {
        // The length may come out as 0, which tests an empty file; the loop below is written as i
        // + 1 < size so that this does not wrap around.
        std::string data(QnRandomUniform(4096), '\0');
        QnGenRandom(data.data(), data.size());
        // Sprinkle structure so the parser's branches are reached.
        for (size_t i = 0; i + 1 < data.size(); i += 1 + QnRandomUniform(40))
            data[i] = "[]=;\n\r\"' "[QnRandomUniform(9)];
        WriteFile(path, data);
        char buf[64];
        // The answers of these reads depend on the noise and are not checked; the calls just have
        // to return.
        GetPrivateProfileStringA("S", "K", "d", buf, sizeof buf, path.c_str());
        GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
        GetPrivateProfileIntA("S", "K", 1, path.c_str());
        // Whatever the noise holds, a value written must be the one read back, even if the file
        // already has lines that look like the section or key.
        ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "v", path.c_str()));
        GetPrivateProfileStringA("S", "K", "d", buf, sizeof buf, path.c_str());
        EXPECT_STREQ(buf, "v");
    }
}

TEST(Win32IniWrite, KeepsEveryOtherLine)
{
    // One write and the whole file expected after it, so an unwanted change to another line shows
    // at once.
    struct Step {
        const char *name;
        const char *section;
        const char *key;
        const char *value;
        const char *after;
    };
    const char *start = "; top\r\n[Main]\r\nAlpha=1\r\n; note\r\nbeta = old\r\n\r\n[Next]\r\nX=y\r\n";
    // Each step starts from the file the previous one left. Gamma lands before the blank line that
    // parts the sections, an added section gets a blank line ahead of it, and deleting Next takes
    // its trailing blank line along. New lines take the CRLF ends already in use.
    const Step steps[] = {
        {"replace keeps the key's spelling", "MAIN", "BETA", "new",
         "; top\r\n[Main]\r\nAlpha=1\r\n; note\r\nbeta=new\r\n\r\n[Next]\r\nX=y\r\n"},
        {"new key goes after the section's last line", "main", "Gamma", "3",
         "; top\r\n[Main]\r\nAlpha=1\r\n; note\r\nbeta=new\r\nGamma=3\r\n\r\n[Next]\r\nX=y\r\n"},
        {"new section at the end", "Added", "K", "v v",
         "; top\r\n[Main]\r\nAlpha=1\r\n; note\r\nbeta=new\r\nGamma=3\r\n\r\n[Next]\r\nX=y\r\n\r\n[Added]\r\nK=v "
         "v\r\n"},
        {"null value deletes the key", "Main", "alpha", nullptr,
         "; top\r\n[Main]\r\n; note\r\nbeta=new\r\nGamma=3\r\n\r\n[Next]\r\nX=y\r\n\r\n[Added]\r\nK=v v\r\n"},
        {"null key deletes the section", "next", nullptr, nullptr,
         "; top\r\n[Main]\r\n; note\r\nbeta=new\r\nGamma=3\r\n\r\n[Added]\r\nK=v v\r\n"},
    };
    TempDir tmp;
    std::string path = tmp / "w.ini";
    WriteFile(path, start);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(WritePrivateProfileStringA(s.section, s.key, s.value, path.c_str()));
        EXPECT_EQ(ReadFile(path), s.after);
    }
    char buf[32];
    GetPrivateProfileStringA("Added", "k", "", buf, sizeof buf, path.c_str());
    EXPECT_STREQ(buf, "v v");
}

TEST(Win32IniWrite, NewFileIsPrivateAndBackslashPathsWork)
{
    TempDir tmp;
    // The folder part keeps its slashes and the last separator is a backslash, so the write must
    // cope with both in one path.
    std::string winPath = tmp.Path();
    winPath += "\\QnUISettings.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("WPS", "Pin", "01234567", winPath.c_str()));
    std::string path = tmp / "QnUISettings.ini";
    EXPECT_EQ(ReadFile(path), "[WPS]\nPin=01234567\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type. 0600 lets the owner alone read
    // and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file keeps its mode.
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(WritePrivateProfileStringA("WPS", "Pin", "7", path.c_str()));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Missing folders are not created; the write fails instead.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", (tmp / "no/such/folder.ini").c_str()));
}

TEST(Win32IniWrite, RefusesTextThatWouldChangeTheStructure)
{
    // Each row would be read back as something else if written as it stands. The value with a line
    // feed would add a second key, the key K=x would become K with the value x=v, and ;K would
    // turn the line into a comment.
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"S", "K", "a\nInjected=1"}, {"S", "K", "a\rb"}, {"S]x", "K", "v"},
        {"S", "K=x", "v"},           {"S", "[K", "v"},   {"S", ";K", "v"},
    };
    TempDir tmp;
    std::string path = tmp / "s.ini";
    WriteFile(path, "[S]\nK=old\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        // A refusal must come before the file is touched, so the old content is still whole.
        EXPECT_EQ(ReadFile(path), "[S]\nK=old\n");
    }
}

} // namespace
