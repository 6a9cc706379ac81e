/*
 * Finds a JSON version record in an ELF file's note sections, turns its version string into four
 * numbers and formats them; it also gives file dates and paths below the system folder.
 * QnReadVersionRecord reads through File and lets FindNote pick out the record, then
 * QnVersionFromRecord uses JsonMember to get the string and parses it. A file without a readable
 * version ends in false or an empty string, not in an exception of this code's own.
 */
#include "shell/FileVersion.h"

#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A note is taken as ours only when both type and name match. The compared name size is 4, as it
// includes the terminating zero.
constexpr uint32_t kNoteType = 0xcafe1a7eu;
constexpr char kNoteName[] = "FDO";
constexpr uint32_t kShtNote = 7;
// Bounds on what a file may make us read.
constexpr uint64_t kMaxSections = 65535;
constexpr uint64_t kMaxNoteSection = 64 * 1024;
constexpr size_t kMaxPath = 4095;

// Owns one descriptor and closes it on destruction. Copying is deleted because two copies would
// close the same descriptor twice.
class File {
public:
    // Only a regular file is opened, and never waited on: a pipe put in the
    // place of a driver file would hold the program. Anything but a missing
    // file is said.
    explicit File(const std::string &path) : m_fd(QnOpenFileToRead(path))
    {
        // errno must still be the one left by the open, so no other call may come between the
        // initialiser and this test.
        if (m_fd < 0 && errno != ENOENT)
            QnTellFileProblem("The program does not read " + path + ": " + QnLastFileError().reason + ".");
    }
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool Open() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Reads the full size or fails. Stat must have succeeded first: m_size is 0 until then, so a
    // non-empty read would be refused.
    bool Read(uint64_t offset, uint64_t size, void *out) const
    {
        // Subtracting instead of adding avoids overflow in offset + size. In a 100-byte file,
        // offset 90 with size 20 fails because 20 is more than the 10 bytes left.
        if (offset > m_size || size > m_size - offset)
            return false;
        auto *p = static_cast<char *>(out);
        while (size > 0) {
            const ssize_t n = ::pread(m_fd, p, size, static_cast<off_t>(offset));
            // pread may return fewer bytes than asked, hence the loop. Zero means the file has
            // become shorter since Stat, which counts as failure just like an error.
            if (n <= 0)
                return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            size -= static_cast<uint64_t>(n);
        }
        return true;
    }

    bool Stat()
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        m_size = static_cast<uint64_t>(st.st_size);
        return true;
    }

private:
    int m_fd;
    uint64_t m_size = 0;
};

// Builds a little-endian number from its last byte down, so the host's byte order and the
// pointer's alignment do not matter: bytes 34 12 (hex) give 0x1234.
uint64_t Le(const unsigned char *p, size_t bytes)
{
    uint64_t v = 0;
    for (size_t i = bytes; i > 0; --i)
        v = (v << 8) | p[i - 1];
    return v;
}

// One note section: the record of our note, if it holds one.
bool FindNote(const std::vector<unsigned char> &section, uint64_t align, std::string &record)
{
    // Rounds up to a multiple of align: with 4, a length of 5 becomes 8 and 8 stays 8.
    const auto pad = [align](uint64_t n) { return (n + align - 1) / align * align; };
    uint64_t at = 0;
    while (section.size() - at >= 12) {
        const unsigned char *h = section.data() + at;
        const uint64_t namesz = Le(h, 4), descsz = Le(h + 4, 4), type = Le(h + 8, 4);
        const uint64_t nameAt = at + 12;
        if (namesz > section.size() - nameAt)
            return false;
        const uint64_t descAt = nameAt + pad(namesz);
        if (descAt > section.size() || descsz > section.size() - descAt)
            return false;
        if (type == kNoteType && namesz == sizeof kNoteName &&
            std::memcmp(section.data() + nameAt, kNoteName, sizeof kNoteName) == 0) {
            const char *desc = reinterpret_cast<const char *>(section.data() + descAt);
            // The record ends at its first zero byte, so zero padding counted in the description
            // size does not reach the JSON text.
            record.assign(desc, strnlen(desc, descsz));
            return true;
        }
        at = descAt + pad(descsz);
    }
    return false;
}

// A JSON reader just large enough to take one string member of the top
// object; anything malformed ends it.
class JsonMember {
public:
    // Keeps a view, not a copy, so the text must outlive the reader.
    explicit JsonMember(std::string_view text) : m_text(text) {}

    // Walks the members in order and returns the first string member called key. A member of that
    // name with another kind of value is passed over, and value is left untouched when the result
    // is false.
    bool Find(std::string_view key, std::string &value)
    {
        Skip();
        if (!Take('{'))
            return false;
        Skip();
        if (Take('}'))
            return false;
        for (;;) {
            std::string name;
            Skip();
            if (!String(name))
                return false;
            Skip();
            if (!Take(':'))
                return false;
            Skip();
            if (Peek() == '"') {
                std::string v;
                if (!String(v))
                    return false;
                if (name == key) {
                    value = v;
                    return true;
                }
            } else if (!SkipValue()) {
                return false;
            }
            Skip();
            if (Take(','))
                continue;
            // Reached at the closing brace or at anything unexpected; in both cases the key has
            // not been found.
            return false;
        }
    }

private:
    // Gives a zero character past the end, so callers can test for a character without checking
    // the position themselves.
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool Take(char c)
    {
        if (Peek() != c)
            return false;
        ++m_at;
        return true;
    }
    void Skip()
    {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }
    bool String(std::string &out)
    {
        if (!Take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c == '\\') {
                if (m_at >= m_text.size())
                    return false;
                const char e = m_text[m_at++];
                // Escapes other than these never occur in a version; keep them as written.
                out += (e == '"' || e == '\\' || e == '/') ? std::string(1, e) : std::string{'\\', e};
                continue;
            }
            out += c;
        }
        return false;
    }
    // Numbers, literals, arrays and objects, skipped by their brackets.
    bool SkipValue()
    {
        int depth = 0;
        while (m_at < m_text.size()) {
            const char c = Peek();
            // Strings are consumed whole, so brackets and commas inside them do not disturb the
            // depth.
            if (c == '"') {
                std::string ignored;
                if (!String(ignored))
                    return false;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // A closing bracket at depth 0 belongs to the enclosing object and is left for
                // Find, as is the comma below. For [1,{"a":2}], the depth goes 1, 2, 1, 0 and the
                // scan stops at the last comma.
                if (depth == 0)
                    return true;
                --depth;
            } else if (c == ',' && depth == 0) {
                return true;
            }
            ++m_at;
        }
        return false;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

bool QnReadVersionRecord(const std::string &path, std::string &record)
{
    // Cleared first, so a false result leaves an empty record and not the caller's old text.
    record.clear();
    File f(path);
    if (!f.Open() || !f.Stat())
        return false;
    unsigned char ident[64] = {};
    // The class is not known yet, so the 52 bytes of the smaller 32-bit header are read first; a
    // 64-bit file is read again below for its full 64 bytes.
    if (!f.Read(0, 52, ident) || std::memcmp(ident, "\177ELF", 4) != 0 || ident[5] != 1 /* little-endian */)
        return false;
    const bool is64 = ident[4] == 2;
    if (!is64 && ident[4] != 1)
        return false;
    if (is64 && !f.Read(0, 64, ident))
        return false;
    const uint64_t shoff = is64 ? Le(ident + 40, 8) : Le(ident + 32, 4);
    const uint64_t shentsize = is64 ? Le(ident + 58, 2) : Le(ident + 46, 2);
    const uint64_t shnum = is64 ? Le(ident + 60, 2) : Le(ident + 48, 2);
    const uint64_t minEntry = is64 ? 64 : 40;
    // An entry shorter than the standard one would let the field reads below run past the end of
    // the table.
    if (shoff == 0 || shnum == 0 || shnum > kMaxSections || shentsize < minEntry)
        return false;
    std::vector<unsigned char> table(shnum * shentsize);
    if (!f.Read(shoff, table.size(), table.data()))
        return false;
    for (uint64_t i = 0; i < shnum; ++i) {
        const unsigned char *sh = table.data() + i * shentsize;
        if (Le(sh + 4, 4) != kShtNote)
            continue;
        const uint64_t offset = is64 ? Le(sh + 24, 8) : Le(sh + 16, 4);
        const uint64_t size = is64 ? Le(sh + 32, 8) : Le(sh + 20, 4);
        // Anything but 8 counts as 4, so an alignment of 0 in the file cannot cause a division by
        // zero in FindNote.
        const uint64_t align = (is64 ? Le(sh + 48, 8) : Le(sh + 32, 4)) == 8 ? 8 : 4;
        if (size == 0 || size > kMaxNoteSection)
            continue;
        std::vector<unsigned char> section(size);
        // A section that cannot be read or holds no matching note does not end the search; the
        // next one is tried.
        if (f.Read(offset, size, section.data()) && FindNote(section, align, record))
            return true;
    }
    return false;
}

// Accepts one to four numbers and leaves missing ones at 0, so "1.2" gives 1, 2, 0, 0. parts is
// written only on success.
bool QnVersionFromRecord(std::string_view record, QnVersionParts &parts)
{
    std::string text;
    if (!JsonMember(record).Find("version", text) || text.empty())
        return false;
    QnVersionParts out{};
    size_t part = 0;
    unsigned long value = 0;
    bool digits = false;
    for (const char c : text) {
        if (c == '.') {
            // Refuses an empty number, as in "1..2", and a fourth dot, which would start a fifth
            // number.
            if (!digits || part == out.size() - 1)
                return false;
            out[part++] = static_cast<WORD>(value);
            value = 0;
            digits = false;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Testing after each digit keeps value small enough that the next multiplication cannot
        // overflow. "65536" fails at its last digit, when 6553 * 10 + 6 passes 65535.
        if (value > 0xFFFF)
            return false;
        digits = true;
    }
    // Catches a version that ends in a dot.
    if (!digits)
        return false;
    out[part] = static_cast<WORD>(value);
    parts = out;
    return true;
}

std::string QnVersionText(const QnVersionParts &parts)
{
    // The longest text is four times 65535 with three dots, 23 characters, so it fits.
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return text;
}

std::string QnFileVersionText(const std::string &path)
{
    std::string record;
    QnVersionParts parts{};
    if (!QnReadVersionRecord(path, record) || !QnVersionFromRecord(record, parts))
        return {};
    return QnVersionText(parts);
}

std::string QnFileDateText(const std::string &path)
{
    File f(path);
    struct stat st {};
    if (!f.Open() || ::fstat(f.Fd(), &st) != 0)
        return {};
    std::tm local{};
    const std::time_t written = st.st_mtime;
    if (!::localtime_r(&written, &local))
        return {};
    char text[48];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string QnSystemFolder()
{
    return QnExeDir() + "system/";
}

std::string QnDriverFilePath(std::string_view driverName)
{
    std::string name = QnNativePath(driverName);
    // A name that starts with a separator still stays below the system folder.
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    if (name.empty())
        return {};
    size_t start = 0;
    // Looks at each piece between separators and refuses one that is exactly "..", while a name
    // such as "a..b" passes. For "a/b" the pieces start at 0 and 2, then start becomes 4 and the
    // loop ends.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0)
            return {};
        start = end + 1;
    }
    std::string path = QnSystemFolder() + name;
    if (path.size() > kMaxPath)
        return {};
    return path;
}
