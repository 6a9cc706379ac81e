/*
 * Formats leveled log lines in a fixed stack buffer and hands them to the debugger output.
 * DebugLog checks the level and passes its arguments to DebugLogV, which has FormatDebugLine build
 * the text and then adds a missing line end. FormatDebugLine walks the format once, gathers flags,
 * width, precision and size into a Directive, and sends the result through LineWriter, which drops
 * whatever exceeds the buffer. The masking helpers turn a secret into a fixed text before it is
 * passed as an argument, so the formatter does not see the secret.
 */
#include "core/DebugLog.h"

#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/win32/Debug.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Appends to a fixed buffer; what does not fit is dropped and remembered.
class LineWriter {
public:
    // One byte is held back for the terminator: a size of 512 gives room for 511 characters. The
    // size must be at least 1, because Finish writes the terminator in any case.
    LineWriter(char *out, size_t size) : m_out(out), m_cap(size ? size - 1 : 0) {}

    void Put(char c)
    {
        if (m_len < m_cap)
            m_out[m_len++] = c;
        else
            m_cut = true;
    }
    void Put(const char *s, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Put(s[i]);
    }
    void Fill(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
    // True only once a character has really been dropped. A line that fills the buffer exactly is
    // not treated as cut.
    bool Full() const { return m_len >= m_cap && m_cut; }

    size_t Finish()
    {
        // Only a cut line can end inside a multi-byte character, so only then is the length moved
        // back.
        if (m_cut)
            m_len = qn::Utf8SafeLength(m_out, m_len);
        m_out[m_len] = '\0';
        return m_len;
    }

private:
    char *m_out;
    size_t m_cap;
    size_t m_len = 0;
    bool m_cut = false;
};

// A precision of -1 means none was given, which differs from an explicit 0.
struct Directive {
    bool left = false;
    bool zero = false;
    bool alt = false;
    bool plus = false;
    bool space = false;
    int width = 0;
    int precision = -1;
};

// Zeros go between prefix and digits, spaces go outside both. For prefix 0x, body 1f and width 6
// that gives 0x001f with the zero flag and two leading spaces without it. The left flag wins over
// the zero flag, and text that is not numeric is padded with spaces.
void PutPadded(LineWriter &w, const Directive &dir, const char *body, size_t len, std::string_view prefix = {},
               bool numeric = false)
{
    int pad = dir.width - static_cast<int>(len + prefix.size());
    if (pad < 0)
        pad = 0;
    if (dir.left) {
        w.Put(prefix.data(), prefix.size());
        w.Put(body, len);
        w.Fill(' ', pad);
    } else if (dir.zero && numeric) {
        w.Put(prefix.data(), prefix.size());
        w.Fill('0', pad);
        w.Put(body, len);
    } else {
        w.Fill(' ', pad);
        w.Put(prefix.data(), prefix.size());
        w.Put(body, len);
    }
}

void PutInteger(LineWriter &w, Directive dir, uint64_t magnitude, bool negative, unsigned base, bool upper,
                std::string_view prefix)
{
    char digits[32];
    size_t n = 0;
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first and are reversed below. The loop runs at least once, so the
    // value 0 yields one digit.
    do {
        digits[n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0 && n < sizeof digits);

    char body[48];
    size_t len = 0;
    int minDigits = dir.precision >= 0 ? dir.precision : 1;
    // As in C, the value 0 with precision 0 prints no digits.
    if (dir.precision == 0 && n == 1 && digits[0] == '0')
        n = 0;
    // Value 42 with precision 5 gets three zeros and becomes 00042. The limit of 16 zeros plus at
    // most 20 digits of a 64-bit number stays within body's 48 bytes.
    for (int i = static_cast<int>(n); i < minDigits && len < 16; ++i)
        body[len++] = '0';
    while (n > 0)
        body[len++] = digits[--n];

    char sign[3] = {};
    size_t signLen = 0;
    if (negative)
        sign[signLen++] = '-';
    else if (dir.plus)
        sign[signLen++] = '+';
    else if (dir.space)
        sign[signLen++] = ' ';
    std::string_view pre = signLen ? std::string_view(sign, signLen) : prefix;
    // An explicit precision already decides the leading zeros, so the width is then filled with
    // spaces.
    if (dir.precision >= 0)
        dir.zero = false;
    PutPadded(w, dir, body, len, pre, true);
}

void PutWide(LineWriter &w, const Directive &dir, const WCHAR *s)
{
    // The replacement text is printed whole, whatever the precision.
    if (!s) {
        PutPadded(w, dir, "(null)", 6);
        return;
    }
    std::string utf8 = qn::Utf16ToUtf8(s, dir.precision);
    PutPadded(w, dir, utf8.data(), utf8.size());
}

} // namespace

size_t FormatDebugLine(char *out, size_t size, const char *format, va_list args)
{
    if (!out || size == 0)
        return 0;
    LineWriter w(out, size);
    if (!format)
        return w.Finish();

    va_list ap;
    // Works on a copy, so the caller's args is not advanced by the reads below.
    va_copy(ap, args);
    // Each case leaves p on the last character of its directive; the loop's own increment steps
    // past it.
    for (const char *p = format; *p && !w.Full(); ++p) {
        if (*p != '%') {
            w.Put(*p);
            continue;
        }
        const char *start = p++;
        if (*p == '%') {
            w.Put('%');
            continue;
        }
        Directive dir;
        for (;; ++p) {
            if (*p == '-')
                dir.left = true;
            else if (*p == '0')
                dir.zero = true;
            else if (*p == '#')
                dir.alt = true;
            else if (*p == '+')
                dir.plus = true;
            else if (*p == ' ')
                dir.space = true;
            else
                break;
        }
        if (*p == '*') {
            dir.width = va_arg(ap, int);
            if (dir.width < 0) {
                dir.left = true;
                dir.width = -dir.width;
            }
            ++p;
        } else {
            // Accumulation stops once the value reaches 4096, so it cannot overflow; the second
            // loop skips the remaining digits. A width of 99999 is read as 9999.
            while (*p >= '0' && *p <= '9' && dir.width < 4096)
                dir.width = dir.width * 10 + (*p++ - '0');
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == '.') {
            ++p;
            dir.precision = 0;
            if (*p == '*') {
                // A negative value passed here acts as no precision, because later tests ask for
                // zero or more.
                dir.precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9' && dir.precision < 4096)
                    dir.precision = dir.precision * 10 + (*p++ - '0');
                while (*p >= '0' && *p <= '9')
                    ++p;
            }
        }
        enum class Size { Default, Short, Wide64, SizeT } sz = Size::Default;
        bool wideText = false, narrowText = false;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            sz = Size::Wide64;
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            // The size stays at the default, since a plain int is already 32 bits. The two-letter
            // ll must be tested before the single l, which would otherwise match its first letter.
            p += 3;
        } else if (p[0] == 'l' && p[1] == 'l') {
            sz = Size::Wide64;
            p += 2;
        } else if (*p == 'l') {
            wideText = true; // %ls, %lc; for integers Windows' long is 32 bits
            ++p;
        } else if (*p == 'h') {
            sz = Size::Short;
            narrowText = true;
            ++p;
        } else if (*p == 'z') {
            sz = Size::SizeT;
            ++p;
        }

        switch (*p) {
        case 'd':
        case 'i': {
            int64_t v;
            if (sz == Size::Wide64)
                v = va_arg(ap, long long);
            else if (sz == Size::SizeT)
                v = static_cast<int64_t>(va_arg(ap, ptrdiff_t));
            else if (sz == Size::Short)
                v = static_cast<short>(va_arg(ap, int));
            else
                v = va_arg(ap, int);
            // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
            // positive counterpart does not fit in int64_t.
            uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            PutInteger(w, dir, mag, v < 0, 10, false, {});
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t v;
            if (sz == Size::Wide64)
                v = va_arg(ap, unsigned long long);
            else if (sz == Size::SizeT)
                v = va_arg(ap, size_t);
            else if (sz == Size::Short)
                v = static_cast<unsigned short>(va_arg(ap, unsigned));
            else
                v = va_arg(ap, unsigned);
            unsigned base = *p == 'u' ? 10 : 16;
            std::string_view prefix;
            if (dir.alt && base == 16 && v != 0)
                prefix = *p == 'X' ? "0X" : "0x";
            PutInteger(w, dir, v, false, base, *p == 'X', prefix);
            break;
        }
        case 'p': {
            auto v = reinterpret_cast<uintptr_t>(va_arg(ap, void *));
            Directive ps = dir;
            // Pads to the full pointer width: on a 64-bit build 0x1F prints as 16 digits ending in
            // 1F.
            if (ps.precision < 0)
                ps.precision = static_cast<int>(sizeof(void *) * 2);
            PutInteger(w, ps, v, false, 16, true, {});
            break;
        }
        case 'c':
        case 'C': {
            int c = va_arg(ap, int);
            bool wide = (*p == 'C' && !narrowText) || (*p == 'c' && wideText);
            if (wide) {
                WCHAR wc[2] = {static_cast<WCHAR>(c), 0};
                std::string utf8 = qn::Utf16ToUtf8(wc, -1);
                PutPadded(w, dir, utf8.data(), utf8.size());
            } else {
                char ch = static_cast<char>(c);
                PutPadded(w, dir, &ch, 1);
            }
            break;
        }
        case 's':
        case 'S': {
            bool wide = (*p == 'S' && !narrowText) || (*p == 's' && wideText);
            if (wide) {
                PutWide(w, dir, va_arg(ap, const WCHAR *));
            } else {
                const char *s = va_arg(ap, const char *);
                if (!s)
                    s = "(null)";
                // With a precision, reading stops at that many bytes, so a field without a
                // terminator can be printed with %.*s. The dumps in core/Dumps.cpp depend on this.
                size_t len = dir.precision >= 0 ? strnlen(s, static_cast<size_t>(dir.precision)) : strlen(s);
                PutPadded(w, dir, s, len);
            }
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            // Not a wvsprintf conversion; the argument is taken so the rest
            // of the line stays in step, and printed as C would.
            double d = va_arg(ap, double);
            char conv[16];
            char body[64];
            snprintf(conv, sizeof conv, "%%.%d%c", dir.precision >= 0 && dir.precision < 20 ? dir.precision : 6, *p);
            int n = snprintf(body, sizeof body, conv, d);
            if (n < 0)
                n = 0;
            // snprintf returns the length it would have needed, which for a huge number exceeds
            // body, so the length is capped at 63.
            PutPadded(w, dir, body, std::min<size_t>(static_cast<size_t>(n), sizeof body - 1));
            break;
        }
        case '\0':
            w.Put(start, static_cast<size_t>(p - start));
            // Steps back so that the loop's increment lands on the terminator and ends the walk. A
            // format ending in a lone percent sign prints that sign.
            --p;
            break;
        default:
            // Unknown conversion: shown as written, consuming nothing.
            w.Put(start, static_cast<size_t>(p - start + 1));
            break;
        }
    }
    va_end(ap);
    return w.Finish();
}

bool DebugLogEnabled(int level)
{
    // Relaxed order is enough, because the level guards no other data. With the mode at 3, levels
    // 1 to 3 pass.
    return level <= QNWLAPI.nDebugMode.load(std::memory_order_relaxed);
}

void DebugLogV(int level, const char *format, va_list args)
{
    if (!DebugLogEnabled(level))
        return;
    // One byte past the cut for the line end: on standard error an entry
    // without one would run into the next.
    char line[qn::kDebugLineSize + 1];
    const size_t length = FormatDebugLine(line, qn::kDebugLineSize, format, args);
    // An empty line gets no line end. At the full length of 511 the line end goes to index 511 and
    // the terminator to 512, the extra byte.
    if (length > 0 && line[length - 1] != '\n') {
        line[length] = '\n';
        line[length + 1] = '\0';
    }
    OutputDebugStringA(line);
}

void DebugLog(int level, const char *format, ...)
{
    if (!DebugLogEnabled(level))
        return;
    va_list args;
    va_start(args, format);
    DebugLogV(level, format, args);
    va_end(args);
}

const char *SecretMask(bool present)
{
    return present ? "********" : "";
}

const char *MaskSecret(const char *secret)
{
    return SecretMask(secret && secret[0] != '\0');
}

const char *MaskSecret(std::string_view secret)
{
    return SecretMask(!secret.empty());
}

const char *MaskSecretField(const char *field, size_t size)
{
    // Looks at the first byte only, so no terminator is needed. A null field or a size of zero
    // counts as not set.
    return SecretMask(field && size > 0 && field[0] != '\0');
}

// Keeps the two pointers, not copies, so name and tag must stay valid until the destructor has
// run; string literals do.
DebugLogScope::DebugLogScope(const char *name, const char *tag, int level) : m_name(name), m_tag(tag), m_level(level)
{
    DebugLog(m_level, "%s--> %s\n", m_tag, m_name);
}

DebugLogScope::~DebugLogScope()
{
    // The level is checked again here, so a mode changed in between can leave one of the two lines
    // out.
    DebugLog(m_level, "%s<-- %s\n", m_tag, m_name);
}
