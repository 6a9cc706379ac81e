#include "hotspot/HotSpotRecords.h"

#include "core/Text.h"
#include "platform/win32/Files.h"
#include "platform/win32/Ini.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <zlib.h>

namespace hs20 {

namespace {

// What GetPrivateProfileString gives at most.
constexpr DWORD kTextBuffer = 512;
constexpr UCHAR kNoEntry = 99;
// A default no file can hold as a value: tells a missing key from a present one.
const char kMissing[] = "\x01missing";

bool IsNumber(std::string_view v)
{
    if (!v.empty() && (v[0] == '+' || v[0] == '-'))
        v.remove_prefix(1);
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The low byte of a decimal value, as the profile functions read it.
UCHAR LowByte(std::string_view v)
{
    bool negative = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    long long n = 0;
    for (char c : v)
        n = std::min<long long>(n * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    n = std::min<long long>(negative ? -n : n, INT_MAX);
    return static_cast<UCHAR>(static_cast<unsigned>(static_cast<int>(n)) & 0xFF);
}

class SectionReader {
public:
    SectionReader(const std::string &section, std::string_view text, std::string &why)
        : m_section(section), m_values(QnProfileSection::FromText(section.c_str(), text)), m_why(why)
    {}

    bool Found() const { return m_values.Found(); }
    bool Has(const char *key) const { return m_values.Has(key); }

    std::string Text(const char *key) const
    {
        const std::string v = m_values.Get(key, "", kTextBuffer);
        return v;
    }

    // 99 when missing; nullopt (with the reason) when the value is no number.
    std::optional<UCHAR> Int(const char *key) const
    {
        const std::string v = m_values.Get(key, kMissing, kTextBuffer);
        if (v == kMissing)
            return kNoEntry;
        if (!IsNumber(v)) {
            m_why = "[" + m_section + "] " + key + " is not a number";
            return std::nullopt;
        }
        return LowByte(v);
    }

private:
    std::string m_section;
    QnProfileSection m_values;
    std::string &m_why;
};

// The file's bytes when it is a regular file of this user within the size
// limit, not read through a link and never waited on.
bool ReadOwnFile(const std::string &path, std::string &bytes, std::string &why)
{
    struct stat st {};
    if (!QnReadFile(path, bytes, {kMaxHandOverBytes, false}, &st)) {
        why = QnLastFileError().reason;
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        why = "it belongs to another user";
        return false;
    }
    if (bytes.find('\0') != std::string::npos) {
        why = "binary data";
        return false;
    }
    return true;
}

// Section names are found without regard to ASCII letter case.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsEntrySection(std::string_view name)
{
    for (int i = 0; i < 10; ++i)
        for (const char *kind : {"Credential ", "Profile "})
            if (SameName(name, kind + std::to_string(i)))
                return true;
    return false;
}

// The library encloses every text it writes in quotes; a value of an entry
// section that opens a quote and never closes it was cut (a file ended early,
// a disk that filled).
bool FindUnclosedQuote(std::string_view text, std::string &why)
{
    bool found = false;
    QnForEachProfileKey(text, [&](const std::string &section, const std::string &key, std::string_view value) {
        if (found || !IsEntrySection(section) || value.empty() || value.front() != '"' ||
            (value.size() > 1 && value.back() == '"'))
            return;
        why = "[" + section + "] " + key + " ends without its closing quote: the file was cut short";
        found = true;
    });
    return found;
}

// The keys the library writes in every entry section of each kind.
constexpr const char *kCredentialKeys[] = {"CredenType", "UserName", "Password", "RootCa", "Realm", "IMSI",
                                           "MNC",        "MCC",      "Prefer",   "Weight", "Name"};
constexpr const char *kProfileKeys[] = {"IsPresent",  "IsPSK",    "UserName",    "Password", "RootCa", "Ssid",
                                        "PassPhrase", "EncpType", "KeyMgmtType", "Prefer",   "Weight", "Name"};

// Where the library's own section stands: whether the file has it, whether
// it is the file's first section, and where the text it vouches for begins
// (the next section's line, or the file's end).
struct CheckPlace {
    bool found = false;
    bool first = false;
    size_t body = std::string_view::npos;
};

CheckPlace FindCheckSection(std::string_view text)
{
    CheckPlace place;
    bool sectionSeen = false;
    for (size_t start = 0; start < text.size();) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(start, end - start);
        if (start == 0 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty() && line.front() == '[') {
            if (place.found && place.body == std::string_view::npos)
                place.body = start;
            const size_t close = line.find(']');
            std::string_view name = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
            while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
                name.remove_prefix(1);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r'))
                name.remove_suffix(1);
            if (!place.found && SameName(name, HS20_INI_CHECK_SECTION)) {
                place.found = true;
                place.first = !sectionSeen;
            }
            sectionSeen = true;
        }
        start = end + 1;
    }
    if (place.found && place.body == std::string_view::npos)
        place.body = text.size();
    return place;
}

// A file of the library's own: its section vouches for the text after it.
// False, with the reason, when that text is not what was written: the file
// was cut short (anywhere, in that section too) or changed since. `entries`
// receives the number of entries written.
bool CheckWholeFile(std::string_view text, const CheckPlace &place, unsigned long &entries, std::string &why)
{
    const std::string section = std::string("[") + HS20_INI_CHECK_SECTION + "]";
    if (!place.first) {
        why = section + " is not the file's first section: the file was changed after it was written";
        return false;
    }
    const QnProfileSection check = QnProfileSection::FromText(HS20_INI_CHECK_SECTION, text);
    std::string values[3];
    const char *keys[3] = {HS20_INI_CHECK_ENTRIES, HS20_INI_CHECK_LENGTH, HS20_INI_CHECK_CRC};
    for (int i = 0; i < 3; ++i) {
        values[i] = check.Get(keys[i], "", kTextBuffer);
        const bool hex = i == 2;
        const bool digits = !values[i].empty() && values[i].size() <= (hex ? 8u : 9u) &&
                            std::all_of(values[i].begin(), values[i].end(), [&](char c) {
                                return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
                            });
        if (!check.Has(keys[i]) || !digits) {
            why = section + (check.Has(keys[i]) ? std::string(" has no valid ") : std::string(" has no ")) + keys[i] +
                  ": the file was cut short";
            return false;
        }
    }
    entries = std::strtoul(values[0].c_str(), nullptr, 10);
    const unsigned long length = std::strtoul(values[1].c_str(), nullptr, 10);
    const std::string_view body = text.substr(place.body);
    if (body.size() < length) {
        why = "it ends after " + std::to_string(body.size()) + " of the " + std::to_string(length) +
              " bytes its entries were written with: the file was cut short";
        return false;
    }
    if (body.size() > length) {
        why = "it holds " + std::to_string(body.size()) + " bytes of entries where " + std::to_string(length) +
              " were written: the file was changed after it was written";
        return false;
    }
    if (crc32_z(0, reinterpret_cast<const Bytef *>(body.data()), body.size()) !=
        std::strtoul(values[2].c_str(), nullptr, 16)) {
        why = "its entries do not match the checksum they were written with: the file was changed or damaged";
        return false;
    }
    return true;
}

// In a file of the library's own every entry has each key the library writes.
template <size_t N>
bool HasEveryKey(const SectionReader &s, const std::string &section, const char *const (&keys)[N], std::string &why)
{
    for (const char *key : keys) {
        if (!s.Has(key)) {
            why = "[" + section + "] has no " + key + ": the file was cut short";
            return false;
        }
    }
    return true;
}

// Whether the text opens one of the twenty entry sections.
bool HasEntrySection(std::string_view text)
{
    std::string unused;
    for (int i = 0; i < 10; ++i)
        for (const char *kind : {"Credential ", "Profile "})
            if (SectionReader(kind + std::to_string(i), text, unused).Found())
                return true;
    return false;
}

} // namespace

UCHAR PutText(char *field, size_t size, std::string_view text)
{
    const size_t n = qn::Utf8SafeLength(text.data(), std::min(text.size(), size));
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
    return static_cast<UCHAR>(std::min<size_t>(n, 0xFF));
}

std::string FieldString(const char *field, size_t size)
{
    return std::string(qn::FieldText(field, size));
}

std::string CertIdentifier(const CERT_INFO &cert)
{
    constexpr size_t kMaxBytes = sizeof(HS20_CREDENTIAL::RootCa) / 2;
    if (!cert.pBlob || cert.BlobLength == 0 || cert.BlobLength > kMaxBytes)
        return {};
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (ULONG i = 0; i < cert.BlobLength; ++i) {
        out += kDigits[cert.pBlob[i] >> 4];
        out += kDigits[cert.pBlob[i] & 15];
    }
    return out;
}

void MacFromText(std::string_view text, UCHAR (&mac)[6])
{
    const auto digit = [&](size_t i) -> UCHAR {
        if (i >= text.size())
            return 0;
        const char c = text[i];
        if (c >= '0' && c <= '9')
            return static_cast<UCHAR>(c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<UCHAR>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return static_cast<UCHAR>(c - 'A' + 10);
        return 0;
    };
    for (size_t i = 0; i < 6; ++i)
        mac[i] = static_cast<UCHAR>(digit(2 * i) << 4 | digit(2 * i + 1));
}

bool ReadHandOverFile(const std::string &path, HandOverEntries &out, std::string &why, std::string *bytesRead)
{
    out = {};
    std::string bytes;
    if (!ReadOwnFile(path, bytes, why))
        return false;
    if (bytesRead)
        *bytesRead = bytes;
    // A file the library wrote says what it holds; one without that (written
    // by hand, or by an earlier library) is taken at its word.
    const CheckPlace place = FindCheckSection(bytes);
    unsigned long written = 0;
    if (place.found && !CheckWholeFile(bytes, place, written, why))
        return false;
    if (FindUnclosedQuote(bytes, why))
        return false;
    HandOverEntries read;
    for (int i = 0; i < 10; ++i) {
        const std::string section = "Credential " + std::to_string(i);
        const SectionReader s(section, bytes, why);
        const std::optional<UCHAR> type = s.Int("CredenType");
        if (!type)
            return false;
        if (place.found && s.Found() && !HasEveryKey(s, section, kCredentialKeys, why))
            return false;
        if (*type == kNoEntry)
            continue;
        if (*type > HS20_CRED_SIM) {
            why = "[" + section + "] has the unknown type " + std::to_string(*type);
            return false;
        }
        if (!s.Has("Name")) {
            why = "[" + section + "] has no Name";
            return false;
        }
        HS20_CREDENTIAL c{};
        c.CredenType = *type;
        c.UserNameLen = PutText(c.UserName, s.Text("UserName"));
        c.PasswordLen = PutText(c.Password, s.Text("Password"));
        PutText(c.RootCa, s.Text("RootCa"));
        PutText(c.Realm, s.Text("Realm"));
        PutText(c.IMSI, s.Text("IMSI"));
        PutText(c.MNC, s.Text("MNC"));
        PutText(c.MCC, s.Text("MCC"));
        const std::optional<UCHAR> prefer = s.Int("Prefer");
        const std::optional<UCHAR> weight = s.Int("Weight");
        if (!prefer || !weight)
            return false;
        c.Prefer = *prefer;
        c.Weight = *weight;
        PutText(c.Name, s.Text("Name"));
        read.credentials.push_back(c);
    }
    for (int i = 0; i < 10; ++i) {
        const std::string section = "Profile " + std::to_string(i);
        const SectionReader s(section, bytes, why);
        const std::optional<UCHAR> present = s.Int("IsPresent");
        const std::optional<UCHAR> psk = s.Int("IsPSK");
        if (!present || !psk)
            return false;
        if (place.found && s.Found() && !HasEveryKey(s, section, kProfileKeys, why))
            return false;
        if (*psk == kNoEntry)
            continue;
        if (*psk > 1) {
            why = "[" + section + "] has the unknown type " + std::to_string(*psk);
            return false;
        }
        if (!s.Has("Name")) {
            why = "[" + section + "] has no Name";
            return false;
        }
        HS20_PROFILE p{};
        p.IsPresent = *present;
        p.IsPSK = *psk;
        p.UserNameLen = PutText(p.UserName, s.Text("UserName"));
        p.PasswordLen = PutText(p.Password, s.Text("Password"));
        PutText(p.RootCa, s.Text("RootCa"));
        p.SsidLen = PutText(p.Ssid, s.Text("Ssid"));
        p.PassPhraseLen = PutText(p.PassPhrase, s.Text("PassPhrase"));
        PutText(p.EncpType, s.Text("EncpType"));
        PutText(p.KeyMgmtType, s.Text("KeyMgmtType"));
        const std::optional<UCHAR> prefer = s.Int("Prefer");
        const std::optional<UCHAR> weight = s.Int("Weight");
        if (!prefer || !weight)
            return false;
        p.Prefer = *prefer;
        p.Weight = *weight;
        PutText(p.Name, s.Text("Name"));
        read.profiles.push_back(p);
    }
    if (place.found && read.credentials.size() + read.profiles.size() != written) {
        why = "it holds " + std::to_string(read.credentials.size() + read.profiles.size()) + " entries where " +
              std::to_string(written) + " were written";
        return false;
    }
    // An earlier library wrote an empty file for no entries; text without
    // any entry section, or the library's own, is something else.
    const bool blank =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (!blank && !place.found && !HasEntrySection(bytes)) {
        why = "no entry sections";
        return false;
    }
    out = std::move(read);
    return true;
}

} // namespace hs20
