#include "ui/Uistr.h"

#include "platform/win32/Files.h"
#include "platform/win32/Ini.h"
#include "platform/win32/Paths.h"
#include "resources/ShippedTexts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct UIStrEntry {
    const char *key;
    const char *def;
};

// Load order, keys spelled as the language files spell them.
constexpr UIStrEntry kEntries[] = {
#define UISTR(name, def)          {#name, def},
#define UISTR_KEY(name, key, def) {key, def},
#include "ui/UistrKeys.inc"
#undef UISTR
#undef UISTR_KEY
};
static_assert(std::size(kEntries) == CUISTR::kTextCount);
// The catalogue's size and the second entry of STR_WDP_WIFI_DISPLAY, as the
// language files and other programs number them.
static_assert(CUISTR::kTextCount == 698 && STR_WDP_WIFI_DISPLAY == 10 && STR_WDP_WIFI_DISPLAY_WINDOW == 635);

struct CharSetName {
    const char *name;
    int32_t number;
};

// Compared in this order, letter case counting.
constexpr CharSetName kCharSets[] = {
    {"ANSI_CHARSET", 0},         {"BALTIC_CHARSET", 186}, {"CHINESEBIG5_CHARSET", 136}, {"DEFAULT_CHARSET", 1},
    {"EASTEUROPE_CHARSET", 238}, {"GB2312_CHARSET", 134}, {"GREEK_CHARSET", 161},       {"HANGUL_CHARSET", 129},
    {"HANGEUL_CHARSET", 129},    {"MAC_CHARSET", 77},     {"OEM_CHARSET", 255},         {"RUSSIAN_CHARSET", 204},
    {"SHIFTJIS_CHARSET", 128},   {"SYMBOL_CHARSET", 2},   {"TURKISH_CHARSET", 162},     {"VIETNAMESE_CHARSET", 163},
    {"JOHAB_CHARSET", 130},      {"ARABIC_CHARSET", 178}, {"HEBREW_CHARSET", 177},      {"THAI_CHARSET", 222},
};

// A profile value read into 512 bytes, as the table's buffers are.
constexpr DWORD kValueBuffer = 512;

std::string ReadProfile(const std::string &section, const std::string &key, const std::string &def,
                        const std::string &fileName)
{
    char buffer[kValueBuffer] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, kValueBuffer, fileName.c_str());
    return std::string(buffer);
}

// The locale parts as GetLocaleInfo gives them: at most 8 letters each.
std::string LocalePart(std::string_view part, bool upper)
{
    if (part.empty() || part.size() > 8)
        return {};
    std::string out;
    for (char ch : part) {
        const bool lower = ch >= 'a' && ch <= 'z';
        const bool capital = ch >= 'A' && ch <= 'Z';
        if (!lower && !capital)
            return {};
        if (upper && lower)
            ch = static_cast<char>(ch - 'a' + 'A');
        else if (!upper && capital)
            ch = static_cast<char>(ch - 'A' + 'a');
        out += ch;
    }
    return out;
}

const std::string kEmpty;

} // namespace

CUISTR::CUISTR() = default;
CUISTR::~CUISTR() = default;

const char *CUISTR::Key(int index)
{
    return index >= 0 && index < kTextCount ? kEntries[index].key : nullptr;
}

const char *CUISTR::BuiltInDefault(int index)
{
    return index >= 0 && index < kTextCount ? kEntries[index].def : nullptr;
}

int CUISTR::FindKey(std::string_view key)
{
    // Entry 315's key carries two trailing blanks that the profile lookup drops.
    auto trimmed = [](std::string_view s) {
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    key = trimmed(key);
    for (int i = 0; i < kTextCount; ++i)
        if (key == trimmed(kEntries[i].key))
            return i;
    return -1;
}

const std::string &CUISTR::Entry(int index) const
{
    return index >= 0 && index < kTextCount ? m_strTexts[static_cast<size_t>(index)] : kEmpty;
}

const std::string &CUISTR::Text(TUIStrId id) const
{
    return Entry(static_cast<int>(id));
}

const std::string &CUISTR::Text(std::string_view key) const
{
    return Entry(FindKey(key));
}

void CUISTR::SystemLocale(std::string &language, std::string &country)
{
    language.clear();
    country.clear();
    const char *value = nullptr;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value)
        return;
    std::string_view locale(value);
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX")
        return;
    const size_t sep = locale.find('_');
    language = LocalePart(locale.substr(0, sep), false);
    if (sep != std::string_view::npos)
        country = LocalePart(locale.substr(sep + 1), true);
}

int32_t CUISTR::CharSetNumber(std::string_view name)
{
    for (const CharSetName &cs : kCharSets)
        if (name == cs.name)
            return cs.number;
    return 1;
}

namespace {

// The [Strings] of the English file the program ships, built in.
const QnProfileSection &ShippedEnglish()
{
    static const QnProfileSection english = QnProfileSection::FromText("Strings", QnShippedEnglishFile());
    return english;
}

// What is wrong with a language file, for the log; empty when it gave
// every text.
std::string LanguageFileProblem(const QnProfileSection &strings, const std::string &path)
{
    switch (strings.ReadError()) {
    case 0: break;
    case EFBIG: return "is too large (more than 64 MiB)";
    // A pipe or a folder in its place is named as such.
    default: return "cannot be read (" + QnReadFailureText(path, strings.ReadError()) + ")";
    }
    if (strings.FileEmpty())
        return "is empty";
    if (!strings.Found())
        return "has no [Strings] section";
    int keys = 0, lacking = 0;
    for (int i = 0; i < CUISTR::kTextCount; ++i) {
        if (CUISTR::FindKey(kEntries[i].key) != i)
            continue; // a key read for two entries counts once
        ++keys;
        lacking += !strings.Has(kEntries[i].key);
    }
    if (lacking > 0)
        return "lacks " + std::to_string(lacking) + " of the " + std::to_string(keys) + " texts";
    return {};
}

} // namespace

BOOL CUISTR::LoadLanguageFile()
{
    return LoadLanguageFileFrom(QnExeDir());
}

BOOL CUISTR::LoadLanguageFileFrom(const std::string &exeFolder)
{
    std::string language, country;
    SystemLocale(language, country);

    std::string folder = exeFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    const std::string languages = folder + "Languages/";

    // [Font] always comes from the language-and-country file, whichever file
    // gives [Strings].
    const std::string fontFile = languages + "QnUI_" + language + "_" + country + ".ini";
    std::string stringsFile = fontFile;
    if (!QnFileExists(stringsFile.c_str())) {
        stringsFile = languages + "QnUI_" + language + ".ini";
        if (!QnFileExists(stringsFile.c_str()))
            stringsFile = languages + "QnUI_en.ini";
    }
    m_strLanguageFile = stringsFile;

    m_nCharSet = ReadFontCharSet(fontFile);
    m_strFaceName = ReadFontFaceName(fontFile);
    // The file is read once for all the texts; each comes out as
    // ReadIniStringW would read it. A text the file lacks is the entry's own
    // default where it has one, else the shipped English text: an empty
    // default would leave a window without its title and labels.
    const QnProfileSection strings("Strings", stringsFile.c_str());
    const QnProfileSection &english = ShippedEnglish();
    for (int i = 0; i < kTextCount; ++i) {
        const char *key = kEntries[i].key;
        // The English text as the shipped file gives it, its quoted blanks kept.
        m_strTexts[static_cast<size_t>(i)] = strings.Has(key) || *kEntries[i].def
                                                 ? strings.Get(key, kEntries[i].def, kValueBuffer)
                                                 : english.Get(key, "", kValueBuffer);
    }
    m_strLanguageFileProblem = LanguageFileProblem(strings, QnNativePath(stringsFile));
    return TRUE;
}

std::string CUISTR::ReadIniStringW(const std::string &section, const std::string &key, const std::string &def,
                                   const std::string &fileName) const
{
    return ReadProfile(section, key, def, fileName);
}

std::string CUISTR::ReadIniStringA(const std::string &section, const std::string &key, const std::string &def,
                                   const std::string &fileName) const
{
    return ReadProfile(section, key, def, fileName);
}

int32_t CUISTR::ReadFontCharSet(const std::string &fileName) const
{
    return CharSetNumber(ReadIniStringA("Font", "CharSet", "DEFAULT_CHARSET", fileName));
}

std::string CUISTR::ReadFontFaceName(const std::string &fileName) const
{
    return ReadIniStringA("Font", "FaceName", "Arial", fileName);
}
