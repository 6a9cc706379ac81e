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
#include <cstring>
#include <optional>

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
bool IsEntrySection(std::string_view name)
{
    const auto same = [&](const std::string &wanted) {
        return name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (int i = 0; i < 10; ++i)
        for (const char *kind : {"Credential ", "Profile "})
            if (same(kind + std::to_string(i)))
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

bool ReadHandOverFile(const std::string &path, HandOverEntries &out, std::string &why)
{
    out = {};
    std::string bytes;
    if (!ReadOwnFile(path, bytes, why))
        return false;
    if (FindUnclosedQuote(bytes, why))
        return false;
    HandOverEntries read;
    for (int i = 0; i < 10; ++i) {
        const SectionReader s("Credential " + std::to_string(i), bytes, why);
        const std::optional<UCHAR> type = s.Int("CredenType");
        if (!type)
            return false;
        if (*type == kNoEntry)
            continue;
        if (*type > HS20_CRED_SIM) {
            why = "[Credential " + std::to_string(i) + "] has the unknown type " + std::to_string(*type);
            return false;
        }
        if (!s.Has("Name")) {
            why = "[Credential " + std::to_string(i) + "] has no Name";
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
        const SectionReader s("Profile " + std::to_string(i), bytes, why);
        const std::optional<UCHAR> present = s.Int("IsPresent");
        const std::optional<UCHAR> psk = s.Int("IsPSK");
        if (!present || !psk)
            return false;
        if (*psk == kNoEntry)
            continue;
        if (*psk > 1) {
            why = "[Profile " + std::to_string(i) + "] has the unknown type " + std::to_string(*psk);
            return false;
        }
        if (!s.Has("Name")) {
            why = "[Profile " + std::to_string(i) + "] has no Name";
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
    // A file the library wrote with no entries is empty; text without any
    // entry section is something else.
    const bool blank =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (!blank && !HasEntrySection(bytes)) {
        why = "no entry sections";
        return false;
    }
    out = std::move(read);
    return true;
}

} // namespace hs20
