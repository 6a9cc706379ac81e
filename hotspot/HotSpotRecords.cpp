#include "hotspot/HotSpotRecords.h"

#include "core/Text.h"
#include "platform/win32/Ini.h"

#include <fcntl.h>
#include <strings.h>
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
    SectionReader(const std::string &section, const char *path, std::string &why)
        : m_section(section), m_values(section.c_str(), path), m_why(why)
    {}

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

// The file's bytes when it is a plain file of this user within the size limit.
bool ReadOwnFile(const std::string &path, std::string &bytes, std::string &why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    if (!ok)
        why = "not a plain file of this user";
    else if (static_cast<size_t>(st.st_size) > kMaxHandOverBytes)
        why = "larger than " + std::to_string(kMaxHandOverBytes / 1024) + " KiB", ok = false;
    while (ok) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
        }
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > kMaxHandOverBytes) {
            why = "larger than " + std::to_string(kMaxHandOverBytes / 1024) + " KiB";
            ok = false;
        }
    }
    ::close(fd);
    if (ok && bytes.find('\0') != std::string::npos) {
        why = "binary data";
        ok = false;
    }
    return ok;
}

// Whether a line of the text opens one of the twenty entry sections.
bool HasEntrySection(const char *path)
{
    char names[8192];
    const DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", names, sizeof names, path);
    for (const char *p = names; p < names + n && *p; p += std::strlen(p) + 1) {
        for (int i = 0; i < 10; ++i) {
            const std::string credential = "Credential " + std::to_string(i);
            const std::string profile = "Profile " + std::to_string(i);
            if (strcasecmp(p, credential.c_str()) == 0 || strcasecmp(p, profile.c_str()) == 0)
                return true;
        }
    }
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
    HandOverEntries read;
    for (int i = 0; i < 10; ++i) {
        const SectionReader s("Credential " + std::to_string(i), path.c_str(), why);
        const std::optional<UCHAR> type = s.Int("CredenType");
        if (!type)
            return false;
        if (*type == kNoEntry)
            continue;
        if (*type > HS20_CRED_SIM) {
            why = "[Credential " + std::to_string(i) + "] has the unknown type " + std::to_string(*type);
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
        const SectionReader s("Profile " + std::to_string(i), path.c_str(), why);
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
    if (!blank && !HasEntrySection(path.c_str())) {
        why = "no entry sections";
        return false;
    }
    out = std::move(read);
    return true;
}

} // namespace hs20
