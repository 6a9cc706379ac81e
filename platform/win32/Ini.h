#pragma once
// Profile (INI) files with the Windows reading rules.
//
// Section and key names are found without regard to ASCII letter case; the
// blanks around names and values are dropped and one pair of enclosing
// quotes (both ' or both ") is removed from a value. Lines starting with ';'
// are comments; LF and CRLF files are read alike, a UTF-8 byte-order mark is
// skipped. When a section name occurs more than once the first occurrence
// holding the key wins. Paths may use '\\' as separator. Files are user input:
// any length (up to 64 MiB), any bytes.
#include "Types.h"

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Copies the value into buffer, cut to size-1 bytes without splitting a UTF-8
// character, and returns the bytes copied. A key that is present with an
// empty value gives "", not the default; a missing file, section or key gives
// the default (null is ""; its trailing blanks are dropped).
// With a null key: the key names of the section; with a null section: the
// section names; each zero-terminated, the list ended by a second zero (when
// the list does not fit it is cut and size-2 is returned).
DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue, char *buffer, DWORD size,
                               const char *fileName);

namespace qnw32 {
struct IniFile;
}

// One section of a file, read once for many look-ups (a language file's
// hundreds of texts): Get gives what GetPrivateProfileStringA gives for the
// same section, key, default and buffer size.
class QnProfileSection {
public:
    QnProfileSection(const char *section, const char *fileName);
    // The same section of a file's text held in memory (read as a file).
    static QnProfileSection FromText(const char *section, std::string_view text);
    std::string Get(const char *key, const char *defaultValue, DWORD size) const;
    // The section has the key (with any value, an empty one too).
    bool Has(const char *key) const;

    // Why the file gave nothing: 0 when it was read, else an errno value
    // (ENOENT, EISDIR, EFBIG when it is larger than the limit, ...).
    int ReadError() const { return m_readError; }
    // The file was read and holds nothing at all.
    bool FileEmpty() const { return m_fileEmpty; }
    // The file was read and has the section.
    bool Found() const { return m_found; }
    // The file was read and holds more than blank lines and comments.
    bool HasText() const { return m_hasText; }

private:
    QnProfileSection() = default;
    void Take(const char *section, const qnw32::IniFile &file);

    std::unordered_map<std::string, std::string> m_values; // by folded name, the first occurrence
    int m_readError = ENOENT;
    bool m_fileEmpty = false;
    bool m_found = false;
    bool m_hasText = false;
};

// Each key line of a file's text held in memory, in file order, as the
// reading rules find it: the section it stands in and its name (trimmed),
// and its value as written (the blanks around it dropped, its quotes kept).
void QnForEachProfileKey(
    std::string_view text,
    const std::function<void(const std::string &section, const std::string &key, std::string_view written)> &visit);

// The leading decimal number of the value: optional sign, digits up to the
// first other character ("12ab" is 12, "0x1F" is 0, a text that is no number
// is 0; values past the 32-bit range are held at its limits). The default
// only when the key is missing. Negative values come back as their 32-bit
// pattern, as on Windows.
UINT GetPrivateProfileIntA(const char *section, const char *key, INT defaultValue, const char *fileName);

// The "key=value" lines of a section, each zero-terminated, the list ended by
// a second zero; cut like the name lists. Returns the bytes written without
// the final zero.
DWORD GetPrivateProfileSectionA(const char *section, char *buffer, DWORD size, const char *fileName);
DWORD GetPrivateProfileSectionNamesA(char *buffer, DWORD size, const char *fileName);

// Sets a value, creating the file, section and key as needed; every other
// line stays as it was. A null value deletes the key, a null key the whole
// section. The file is replaced whole by the one writer of Files.h (a new
// file is created 0600, an existing one keeps its mode and owner); a link or
// anything but a regular file in its place is refused (ERROR_ACCESS_DENIED,
// the reason in QnLastFileError) and left alone, and temporary files that
// killed writes of it left are removed. Names or values that would change the
// file's structure (a line break, '=' or a leading '[' or ';' in a key, ']'
// in a section name) are refused with ERROR_INVALID_PARAMETER.
BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value, const char *fileName);
