#pragma once
// INI files over the system's profile-string functions (case-blind names, values trimmed).
#include "platform/vcl/Classes.h"

class TIniFile : public TObject {
public:
    explicit TIniFile(const String &fileName);
    ~TIniFile() override;
    String GetFileName() const { return FFileName; }
    VCL_READONLY(TIniFile, String, FileName);

    String ReadString(const String &section, const String &ident, const String &fallback) const;
    void WriteString(const String &section, const String &ident, const String &value);
    // Decimal, "$hex" or "0xhex"; the fallback for anything else.
    int ReadInteger(const String &section, const String &ident, int fallback) const;
    void WriteInteger(const String &section, const String &ident, int value);
    // Read as an integer: non-zero is true.
    bool ReadBool(const String &section, const String &ident, bool fallback) const;
    void WriteBool(const String &section, const String &ident, bool value);
    // The keys of a section, in file order.
    void ReadSection(const String &section, TStrings *strings) const;
    void ReadSections(TStrings *strings) const;
    // "key=value" lines of a section.
    void ReadSectionValues(const String &section, TStrings *strings) const;
    bool SectionExists(const String &section) const;
    bool ValueExists(const String &section, const String &ident) const;
    void EraseSection(const String &section);
    void DeleteKey(const String &section, const String &ident);
    void UpdateFile();

private:
    String FFileName;
};
