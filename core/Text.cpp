#include "core/Text.h"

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
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n < text.size())
        n = Utf8SafeLength(text.data(), n);
    memcpy(field, text.data(), n);
    memset(field + n, 0, size - n);
    return n;
}

size_t FindControlCharacter(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return i;
    }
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
        if (name[i] == '\\' || static_cast<unsigned char>(name[i]) < 0x20)
            return i;
    return std::string_view::npos;
}

std::string StorableProfileName(std::string_view text, size_t maxBytes)
{
    std::string name(text.substr(0, Utf8SafeLength(text.data(), std::min(text.size(), maxBytes))));
    for (char &c : name)
        if (FindProfileNameFault(std::string_view(&c, 1)) != std::string_view::npos)
            c = '_';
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
    std::string what;
    if (c == '\t') {
        what = "a tab";
    } else if (c == '\n' || c == '\r') {
        what = "a line break";
        // A CR LF pair is one line break.
        if (c == '\r' && end < text.size() && text[end] == '\n')
            ++end;
    } else if (c < 0x20 || c == 0x7F) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", c);
        what = std::string("a control character (") + code + ")";
    } else if (c == '\\') {
        what = "a backslash (\\)";
    } else {
        what = "the character \"" + std::string(text.substr(at, end - at)) + "\"";
    }
    if (at == 0 && end < text.size())
        what += " at its start";
    else if (at > 0 && end == text.size())
        what += " at its end";
    return what;
}

bool IsWpaPassPhrase(std::string_view key)
{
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
