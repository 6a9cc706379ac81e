/*
 * Passes each read and write to the profile-string functions and keeps nothing but the file name
 * between calls. Booleans are built on integers and integers on strings, so ReadString and
 * WriteString do the work for single values. Names of sections and keys arrive as one
 * zero-separated block, which ReadList fetches and SplitList cuts up. WriteString and EraseSection
 * turn a failed write into EIniFileException.
 */
#include "platform/vcl/IniFiles.h"

#include "platform/win32/Ini.h"

#include <vector>

namespace {
// Splits a zero-separated list ended by a second zero.
void SplitList(const std::vector<char> &buf, DWORD n, TStrings *out)
{
    // For "a", zero, "bc", zero, zero, i goes 0, 2, 5: each step skips the name and its zero.
    size_t i = 0;
    while (i < n && buf[i]) {
        String s(&buf[i]);
        out->Add(s);
        i += s.size() + 1;
    }
}

// A null section asks for the section names, a null key for the keys of the section.
std::vector<char> ReadList(const char *section, const char *key, const String &file, DWORD &n)
{
    std::vector<char> buf(16 * 1024);
    for (;;) {
        n = GetPrivateProfileStringA(section, key, "", buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
        // A list cut short returns the buffer size less 2, 16382 for the first 16384 bytes, so
        // only a smaller n proves that all of it fitted. Otherwise the buffer grows fourfold, up
        // to 64 MB, where the loop ends regardless.
        if (n + 2 < buf.size() || buf.size() >= 64u * 1024 * 1024)
            break;
        buf.resize(buf.size() * 4);
    }
    return buf;
}
} // namespace

TIniFile::TIniFile(const String &fileName) : FFileName(fileName)
{}
TIniFile::~TIniFile() = default;

String TIniFile::ReadString(const String &section, const String &ident, const String &fallback) const
{
    std::vector<char> buf(2048);
    DWORD n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), fallback.c_str(), buf.data(),
                                       static_cast<DWORD>(buf.size()), FFileName.c_str());
    return String(buf.data(), n);
}

void TIniFile::WriteString(const String &section, const String &ident, const String &value)
{
    if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), FFileName.c_str()))
        throw EIniFileException("Unable to write to " + FFileName);
}

int TIniFile::ReadInteger(const String &section, const String &ident, int fallback) const
{
    String s = ReadString(section, ident, "");
    return StrToIntDef(s, fallback);
}

void TIniFile::WriteInteger(const String &section, const String &ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TIniFile::ReadBool(const String &section, const String &ident, bool fallback) const
{
    // The fallback travels as 1 or 0 and comes back unchanged when the text is no number; "2"
    // reads as true.
    return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const String &section, const String &ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSection(const String &section, TStrings *strings) const
{
    strings->BeginUpdate();
    strings->Clear();
    DWORD n;
    auto buf = ReadList(section.c_str(), nullptr, FFileName, n);
    SplitList(buf, n, strings);
    strings->EndUpdate();
}

void TIniFile::ReadSections(TStrings *strings) const
{
    strings->BeginUpdate();
    strings->Clear();
    DWORD n;
    auto buf = ReadList(nullptr, nullptr, FFileName, n);
    SplitList(buf, n, strings);
    strings->EndUpdate();
}

void TIniFile::ReadSectionValues(const String &section, TStrings *strings) const
{
    TStringList keys;
    // The keys go to a local list first, then each value is fetched with a read of its own.
    ReadSection(section, &keys);
    strings->BeginUpdate();
    strings->Clear();
    for (int i = 0; i < keys.GetCount(); ++i) {
        String k = keys.Get(i);
        strings->Add(k + "=" + ReadString(section, k, ""));
    }
    strings->EndUpdate();
}

bool TIniFile::SectionExists(const String &section) const
{
    TStringList keys;
    ReadSection(section, &keys);
    if (keys.GetCount() > 0)
        return true;
    // A section without keys looks the same as a missing one above, so the section names decide.
    TStringList sections;
    ReadSections(&sections);
    return sections.IndexOf(section) >= 0;
}

bool TIniFile::ValueExists(const String &section, const String &ident) const
{
    TStringList keys;
    ReadSection(section, &keys);
    // Looks for the key itself, not its value, so a key with nothing after the "=" still counts.
    return keys.IndexOf(ident) >= 0;
}

void TIniFile::EraseSection(const String &section)
{
    // A null key removes the whole section with its keys.
    if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, FFileName.c_str()))
        throw EIniFileException("Unable to write to " + FFileName);
}

void TIniFile::DeleteKey(const String &section, const String &ident)
{
    // A null value removes just this key and leaves the section.
    WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, FFileName.c_str());
}

// This class buffers no writes, so there is nothing to flush here.
void TIniFile::UpdateFile()
{}
