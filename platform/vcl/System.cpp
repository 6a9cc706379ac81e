/*
 * Implements the library's number conversions, trimming, case handling, path splitting and file
 * checks as free functions. TryStrToInt holds the integer parser: StrToInt turns its failure into
 * an EConvertError, and StrToIntDef turns it into the fallback. The path-splitting functions work
 * on text alone and accept both slash kinds, while FileExists and DirectoryExists ask the file
 * system.
 */
#include "platform/vcl/System.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>

String IntToStr(int64_t value)
{
    return std::to_string(value);
}

String IntToHex(uint64_t value, int digits)
{
    char buf[32];
    // digits is a minimum width, so a longer value is not cut: 255 with 4 gives "00FF", 0x12345
    // with 2 gives "12345".
    std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(digits, 0, 16), static_cast<unsigned long long>(value));
    return buf;
}

bool TryStrToInt(const String &text, int &value)
{
    String s = Trim(text);
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or prefix such as "-" or "$" has no digits and fails.
    if (i >= s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Checking after each digit keeps v below 2^32, so the next multiply cannot overflow. The
        // decimal limit lets 2147483648 through because a minus sign may still make it INT32_MIN;
        // the range check below refuses it without one.
        if (v > (base == 16 ? int64_t(0xFFFFFFFF) : int64_t(0x80000000)))
            return false;
    }
    if (neg)
        v = -v;
    if (base == 10 && (v > INT32_MAX || v < INT32_MIN))
        return false;
    // Hex wraps into the signed range: "$FFFFFFFF" becomes -1.
    value = static_cast<int>(static_cast<uint32_t>(v));
    return true;
}

int StrToInt(const String &text)
{
    int v;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

int StrToIntDef(const String &text, int fallback)
{
    int v;
    return TryStrToInt(text, v) ? v : fallback;
}

String Trim(const String &text)
{
    size_t b = 0, e = text.size();
    // The unsigned cast keeps bytes from 0x80 up, such as those in UTF-8 text, from counting as
    // blanks where char is signed.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

String UpperCase(const String &text)
{
    String r = text;
    for (char &c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

String LowerCase(const String &text)
{
    String r = text;
    for (char &c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The sign gives the order: "abc" against "ABD" yields 99 - 100 = -1, and a prefix sorts before
// the longer text.
int CompareText(const String &a, const String &b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = std::tolower(static_cast<unsigned char>(a[i]));
        int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(const String &a, const String &b)
{
    return CompareText(a, b) == 0;
}

static size_t LastSeparator(const String &path)
{
    return path.find_last_of("/\\");
}

String ExtractFilePath(const String &path)
{
    size_t p = LastSeparator(path);
    return p == String::npos ? String() : path.substr(0, p + 1);
}

String ExtractFileName(const String &path)
{
    size_t p = LastSeparator(path);
    return p == String::npos ? path : path.substr(p + 1);
}

String ExtractFileExt(const String &path)
{
    // Cutting the name out first keeps a dot in a directory from counting: "a.b/file" has no
    // extension.
    String name = ExtractFileName(path);
    size_t p = name.rfind('.');
    return p == String::npos ? String() : name.substr(p);
}

String ChangeFileExt(const String &path, const String &ext)
{
    String ext0 = ExtractFileExt(path);
    return path.substr(0, path.size() - ext0.size()) + ext;
}

static String Native(const String &path)
{
    String p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool FileExists(const String &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts; a path that cannot be
    // examined reads as absent.
    return !path.empty() && ::stat(Native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const String &path)
{
    struct stat st;
    return !path.empty() && ::stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
