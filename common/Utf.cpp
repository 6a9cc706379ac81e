/*
 * Cuts and counts UTF-8 text by character, and converts it to and from UTF-16. Cutting and
 * counting look at the top bits of bytes: 10xxxxxx continues a character, anything else starts
 * one. The converters turn each character into a code point first and then encode that, with
 * U+FFFD in place of what cannot be decoded. No state is kept between calls.
 */
#include "common/Utf.h"

namespace qn {

size_t Utf8SafeLength(const char *s, size_t len)
{
    if (!s || len == 0)
        return 0;
    // Walk back over continuation bytes to the last lead byte.
    size_t i = len;
    size_t back = 0;
    // A character has at most three continuation bytes, so the limit of four bounds the walk on
    // malformed text.
    while (i > 0 && back < 4 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++back;
    }
    if (i == 0)
        return len; // no lead byte at all: not UTF-8, keep the bytes
    auto lead = static_cast<unsigned char>(s[i - 1]);
    size_t need;
    if (lead < 0x80)
        return len;
    else if ((lead & 0xE0) == 0xC0)
        need = 2;
    else if ((lead & 0xF0) == 0xE0)
        need = 3;
    else if ((lead & 0xF8) == 0xF0)
        need = 4;
    else
        return len; // invalid lead: leave as is
    // The lead plus the continuation bytes after it. For C3 A9 cut after C3, have is 1 and need is
    // 2, so the cut moves back before the lead.
    size_t have = back + 1;
    return have < need ? i - 1 : len;
}

std::string_view Utf8Head(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    return text.substr(0, Utf8SafeLength(text.data(), maxBytes));
}

namespace {

bool StartsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

} // namespace

size_t Utf8Length(std::string_view text)
{
    size_t count = 0;
    for (char c : text)
        count += StartsCharacter(c) ? 1 : 0;
    return count;
}

std::string_view Utf8Prefix(std::string_view text, size_t count)
{
    size_t seen = 0;
    // seen rises only at start bytes. In "aéb" with count 2, the b at byte 3 finds seen at 2, and
    // the three bytes before it are returned.
    for (size_t i = 0; i < text.size(); ++i)
        if (StartsCharacter(text[i]) && seen++ == count)
            return text.substr(0, i);
    return text;
}

std::string Utf16ToUtf8(const char16_t *s, int maxUnits)
{
    std::string out;
    if (!s)
        return out;
    for (int i = 0; maxUnits < 0 || i < maxUnits; ++i) {
        char32_t c = s[i];
        if (c == 0)
            break;
        // Without a limit s[i + 1] is still readable: s[i] is not the terminator, so another unit
        // follows.
        if (c >= 0xD800 && c <= 0xDBFF && (maxUnits < 0 || i + 1 < maxUnits) && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

size_t Utf8ToUtf16(std::string_view text, char16_t *buffer, size_t units)
{
    if (!buffer || units == 0)
        return 0;
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t extra = b < 0x80             ? 0
                             : (b & 0xE0) == 0xC0 ? 1
                             : (b & 0xF0) == 0xE0 ? 2
                             : (b & 0xF8) == 0xF0 ? 3
                                                  : 4;
        char32_t c = 0xFFFD;
        // A failed sequence consumes one byte only, so the bytes after it are tried afresh: E2 41
        // 42 gives U+FFFD, A, B.
        size_t used = 1;
        if (extra == 0) {
            c = b;
        } else if (extra < 4 && i + extra < text.size()) {
            // Keeps the lead's payload bits: mask 0x1F, 0x0F or 0x07 for one, two or three
            // continuation bytes.
            char32_t v = b & (0x3Fu >> extra);
            bool ok = true;
            for (size_t k = 1; ok && k <= extra; ++k) {
                const auto t = static_cast<unsigned char>(text[i + k]);
                ok = (t & 0xC0) == 0x80;
                v = (v << 6) | (t & 0x3F);
            }
            if (ok && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
                c = v;
                used = extra + 1;
            }
        }
        const size_t need = c >= 0x10000 ? 2 : 1;
        // The extra unit is for the closing zero. A surrogate pair goes in whole or not at all.
        if (n + need + 1 > units)
            break;
        if (need == 2) {
            buffer[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            buffer[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            buffer[n++] = static_cast<char16_t>(c);
        }
        i += used;
    }
    buffer[n] = 0;
    return n;
}

} // namespace qn
