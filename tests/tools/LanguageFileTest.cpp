// The English language file: read through the program's own profile reader,
// it has a text for every key of the string table.
#include "TestData.h"

#include "platform/win32/Ini.h"
#include "ui/Uistr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace {

const std::string kLanguageFile = SourcePath("resources/Languages/QnUI_en.ini");
constexpr const char *kAbsent = "(absent)";

// The program's own table of keys (STR_WDP_WIFI_DISPLAY is the key of two
// entries), as the profile reader matches them: blanks around a key do not count.
std::set<std::string> TableKeys()
{
    std::set<std::string> keys;
    for (int i = 0; i < CUISTR::kTextCount; ++i) {
        std::string key = CUISTR::Key(i);
        key.erase(key.find_last_not_of(' ') + 1);
        keys.insert(key);
    }
    return keys;
}

std::string Read(const char *section, const std::string &key)
{
    char buffer[512] = {};
    GetPrivateProfileStringA(section, key.c_str(), kAbsent, buffer, sizeof buffer, kLanguageFile.c_str());
    return buffer;
}

TEST(LanguageFile, HasATextForEveryKey)
{
    const std::set<std::string> keys = TableKeys();
    ASSERT_FALSE(keys.empty());
    for (const std::string &key : keys) {
        SCOPED_TRACE(key);
        const std::string text = Read("Strings", key);
        EXPECT_NE(text, kAbsent);
        EXPECT_FALSE(text.empty());
    }
}

// A key written twice, or a key the table does not know (a misspelling), means
// some text never reaches the windows.
TEST(LanguageFile, EveryKeyOnceAndKnown)
{
    const std::set<std::string> known = TableKeys();
    std::vector<char> names(64 * 1024);
    const DWORD n =
        GetPrivateProfileStringA("Strings", nullptr, "", names.data(), DWORD(names.size()), kLanguageFile.c_str());
    ASSERT_LT(n, names.size() - 2);
    std::map<std::string, int> seen;
    for (const char *p = names.data(); *p; p += std::strlen(p) + 1)
        ++seen[p];
    for (const auto &[name, count] : seen) {
        SCOPED_TRACE(name);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(known.count(name));
    }
    EXPECT_EQ(seen.size(), known.size());
}

// The windows put a name, a number or a line break where these texts say.
TEST(LanguageFile, PlaceholdersWhereTheWindowsFillThemIn)
{
    const struct {
        const char *key;
        std::vector<const char *> marks;
    } cases[] = {
        {"STR_PAC_LIST_MAX_ITEM", {"%s"}},
        {"STR_WIFIDIRECT_DEVICENUM", {"%d"}},
        {"STR_WIFIDIRECT_MEMBERNUM", {"%d"}},
        {"STR_MSG_CONFIRM_DISCONNECT", {"%s"}},
        {"STR_MSG_WARNING_CONFIG_GO", {"%s"}},
        {"STR_TRAY_WIFIDIRECT_CONNECT_REQ", {"%s", "%sn"}},
        {"STR_MSG_ERRCODE_CHANNELDISMATCH", {"%s"}},
        {"STR_MSG_ERRCODE_NOCONFIGMETHOD", {"%s"}},
        {"STR_MSG_ERRCODE_CHANNELCONFLICT", {"%s"}},
        {"STR_MSG_ERRCODE_PHYMODECONFLICT", {"%s"}},
        {"STR_MSG_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE", {"%s"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const std::string text = Read("Strings", c.key);
        for (const char *mark : c.marks)
            EXPECT_NE(text.find(mark), std::string::npos) << mark;
    }
    // the balloon turns every "%sn" into a line break before it puts the peer's
    // name in for "%s", so the name mark must not be followed by an "n"
    std::string balloon = Read("Strings", "STR_TRAY_WIFIDIRECT_CONNECT_REQ");
    for (size_t at; (at = balloon.find("%sn")) != std::string::npos;)
        balloon.replace(at, 3, "\n");
    EXPECT_NE(balloon.find("%s"), std::string::npos);
}

// Blanks at the ends of a text survive only inside quotes.
TEST(LanguageFile, PrefixTextsKeepTheirBlanks)
{
    EXPECT_EQ(Read("Strings", "STR_WPS_STATUS_PIN").back(), ' ');
    EXPECT_EQ(Read("Strings", "STR_WPS_STATUS_PBC").back(), ' ');
    EXPECT_EQ(Read("Strings", "STR_WPS_STATUS_GET_PROFILE_DISCARD").front(), ' ');
    // the profile read passes this key with two trailing blanks
    EXPECT_NE(Read("Strings", "STR_WPS_MSGBOX_NO_PROF_LIST  "), kAbsent);
}

TEST(LanguageFile, FontSectionNamesAKnownCharacterSet)
{
    const std::set<std::string> charsets = {
        "ANSI_CHARSET",       "BALTIC_CHARSET",  "CHINESEBIG5_CHARSET", "DEFAULT_CHARSET", "EASTEUROPE_CHARSET",
        "GB2312_CHARSET",     "GREEK_CHARSET",   "HANGUL_CHARSET",      "HANGEUL_CHARSET", "MAC_CHARSET",
        "OEM_CHARSET",        "RUSSIAN_CHARSET", "SHIFTJIS_CHARSET",    "SYMBOL_CHARSET",  "TURKISH_CHARSET",
        "VIETNAMESE_CHARSET", "JOHAB_CHARSET",   "ARABIC_CHARSET",      "HEBREW_CHARSET",  "THAI_CHARSET"};
    EXPECT_TRUE(charsets.count(Read("Font", "CharSet")));
    EXPECT_FALSE(Read("Font", "FaceName").empty());
    EXPECT_NE(Read("Font", "FaceName"), kAbsent);
}

} // namespace
