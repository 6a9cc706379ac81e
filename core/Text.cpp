/*
 * Moves text between fixed byte fields and strings, and finds, replaces or describes characters
 * that a name or key may not hold. ControlCharacterBytes decides what counts as a control or
 * separator character; FindControlCharacter, FindProfileNameFault, StorableProfileName and
 * DescribeCharacter all ask it, so they agree on the set. The Find functions return a byte offset
 * that can go straight to DescribeCharacter, as KeyCharacterNote does. No state is kept between
 * calls.
 */
#include "core/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qn {

std::string_view FieldText(const char *field, size_t size)
{
    if (!field)
        return {};
    return std::string_view(field, strnlen(field, size));
}

size_t CopyToField(char *field, size_t size, std::string_view text)
{
    if (!field || size == 0)
        return 0;
    // One byte is held back for the terminator: ten bytes of text into a field of 8 give n = 7.
    // The character boundary is looked for only when the text is cut.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n < text.size())
        n = Utf8SafeLength(text.data(), n);
    memcpy(field, text.data(), n);
    // n is at most size - 1, so at least one zero byte follows the text, and nothing of a longer
    // earlier value stays behind.
    memset(field + n, 0, size - n);
    return n;
}

size_t ControlCharacterBytes(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    // Reads past the end count as 0, so a sequence cut short, such as a lone C2 as the last byte,
    // matches no range below and gives 0.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned c = byte(at);
    if (c < 0x20 || c == 0x7F)
        return 1;
    // U+0080 to U+009F: C2 80 to C2 9F.
    if (c == 0xC2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F)
        return 2;
    // U+2028 and U+2029: E2 80 A8 and E2 80 A9.
    if (c == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9))
        return 3;
    return 0;
}

size_t FindControlCharacter(std::string_view text)
{
    // A lead byte is never a continuation byte: each byte can be asked.
    for (size_t i = 0; i < text.size(); ++i)
        if (ControlCharacterBytes(text, i) > 0)
            return i;
    return std::string_view::npos;
}

size_t FindNonPrintableAscii(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E)
            return i;
    }
    return std::string_view::npos;
}

size_t FindProfileNameFault(std::string_view name)
{
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '\\' || ControlCharacterBytes(name, i) > 0)
            return i;
    return std::string_view::npos;
}

std::string StorableProfileName(std::string_view text, size_t maxBytes)
{
    // Cutting before replacing keeps the limit: a replacement is never longer than what it
    // replaces.
    const std::string_view cut = text.substr(0, Utf8SafeLength(text.data(), std::min(text.size(), maxBytes)));
    std::string name;
    name.reserve(cut.size());
    // A character of several bytes becomes one "_".
    for (size_t i = 0; i < cut.size();) {
        const size_t control = ControlCharacterBytes(cut, i);
        if (control > 0 || cut[i] == '\\') {
            name += '_';
            // A backslash has a control length of 0 but must still move the position on by one, or
            // the loop would not end.
            i += std::max<size_t>(control, 1);
        } else {
            name += cut[i++];
        }
    }
    return name;
}

std::string DescribeCharacter(std::string_view text, size_t at)
{
    if (at >= text.size())
        return {};
    const auto c = static_cast<unsigned char>(text[at]);
    // The bytes of the character: a lead byte and its continuation bytes.
    size_t end = at + 1;
    if (c >= 0xC0)
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    // The code point of a control or separator character, which shows as
    // nothing or as a box: the message names it by its number.
    const size_t control = ControlCharacterBytes(text, at);
    unsigned code = c;
    // C2 85 gives (2 << 6) | 5 = 0x85; E2 80 A8 in the next branch gives 0x2000 | 0x28 = 0x2028.
    if (control == 2)
        code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
    else if (control == 3)
        code = 0x2000u | (static_cast<unsigned char>(text[at + 2]) & 0x3Fu);
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", code);
    std::string what;
    if (c == '\t') {
        what = "a tab";
    } else if (c == '\n' || c == '\r') {
        what = "a line break";
        // A CR LF pair is one line break.
        if (c == '\r' && end < text.size() && text[end] == '\n')
            ++end;
    } else if (control == 2 && code == 0x85) {
        what = std::string("a line break (") + number + ")";
    } else if (control == 3 && code == 0x2028) {
        what = std::string("a line separator (") + number + ")";
    } else if (control == 3 && code == 0x2029) {
        what = std::string("a paragraph separator (") + number + ")";
    } else if (control > 0) {
        what = std::string("a control character (") + number + ")";
    } else if (c == '\\') {
        what = "a backslash (\\)";
    } else {
        what = "the character \"" + std::string(text.substr(at, end - at)) + "\"";
    }
    // With "abc\r\n" and at = 3, end has moved past both bytes to 5, the size, so the break is "at
    // its end". A character that is the whole text gets neither ending.
    if (at == 0 && end < text.size())
        what += " at its start";
    else if (at > 0 && end == text.size())
        what += " at its end";
    return what;
}

bool IsWpaPassPhrase(std::string_view key)
{
    // Length 64 is decided here alone: 64 printable characters that are not all hexadecimal are
    // refused, not taken as a pass phrase.
    if (key.size() == 64)
        return key.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    return key.size() >= 8 && key.size() <= 63 && FindNonPrintableAscii(key) == std::string_view::npos;
}

std::string KeyCharacterNote(std::string_view key)
{
    const size_t at = FindNonPrintableAscii(key);
    if (at == std::string_view::npos)
        return {};
    return " It holds " + DescribeCharacter(key, at) + ".";
}

} // namespace qn
