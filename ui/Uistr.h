#pragma once
// The table of user-interface strings, filled once from a language file.
//
// Windows read their texts from the one long-lived table, FormResource->m_UIStr
// (ResourceForm.h), by entry: m_UIStr[STR_OK]. Texts are UTF-8.
#include "platform/win32/Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Entries of the table in load order, named as ui/UistrKeys.inc lists them.
enum TUIStrId : int {
#define UISTR(name, def)          name,
#define UISTR_KEY(name, key, def) name,
#include "ui/UistrKeys.inc"
#undef UISTR
#undef UISTR_KEY
};

class CUISTR {
public:
    static constexpr int kTextCount =
#define UISTR(name, def)          +1
#define UISTR_KEY(name, key, def) +1
#include "ui/UistrKeys.inc"
#undef UISTR
#undef UISTR_KEY
        ;

    CUISTR();
    ~CUISTR();
    CUISTR(const CUISTR &) = delete;
    CUISTR &operator=(const CUISTR &) = delete;

    // Chooses the language file in the executable's folder and fills every
    // entry, those the file lacks with their built-in default or else the
    // shipped English text (QnUI_en.ini as built into the program); always
    // TRUE.
    BOOL LoadLanguageFile();
    // The same with the folder given (with or without a trailing separator).
    BOOL LoadLanguageFileFrom(const std::string &exeFolder);

    // [Strings] values: cut to 511 bytes without splitting a character.
    std::string ReadIniStringW(const std::string &section, const std::string &key, const std::string &def,
                               const std::string &fileName) const;
    // [Font] values, cut the same way.
    std::string ReadIniStringA(const std::string &section, const std::string &key, const std::string &def,
                               const std::string &fileName) const;
    int32_t ReadFontCharSet(const std::string &fileName) const;
    std::string ReadFontFaceName(const std::string &fileName) const;

    const std::string &operator[](TUIStrId id) const
    {
        return Text(id);
    }
    const std::string &Text(TUIStrId id) const;
    // By [Strings] key as the language files spell it; empty for an unknown key.
    const std::string &Text(std::string_view key) const;
    // Entry by number (0 to kTextCount-1); empty outside.
    const std::string &Entry(int index) const;

    // The catalogue: key and built-in default of an entry; null outside.
    static const char *Key(int index);
    static const char *BuiltInDefault(int index);
    // First entry with this key, or -1.
    static int FindKey(std::string_view key);

    // Language and country of the system locale (LC_ALL, LC_MESSAGES, then
    // LANG; "C" and "POSIX" are no locale). Parts that are not plain letters
    // are dropped, so a locale never steers the file name out of its folder.
    static void SystemLocale(std::string &language, std::string &country);
    // The character-set number of a [Font] CharSet name; 1 for any other.
    static int32_t CharSetNumber(std::string_view name);

    int32_t m_nCharSet = 0;
    std::string m_strFaceName;
    // The file [Strings] came from (the last one tried when none exists).
    std::string m_strLanguageFile;
    // What was wrong with that file ("is empty", "lacks 12 of the 697
    // texts", ...); empty when it gave every text. What it did not give is
    // the entry's built-in default, or the shipped English text.
    std::string m_strLanguageFileProblem;

private:
    std::array<std::string, kTextCount> m_strTexts;
};
