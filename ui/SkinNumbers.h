#pragma once
// Reading the numbers of skin values the way "%d" reads them: optional white
// space, an optional sign, decimal digits. A number out of the int range is
// not read.
#include <charconv>
#include <string_view>

namespace qnui {

inline bool ScanSkinInt(std::string_view &text, int &value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digits)
        return false;
    // from_chars takes no '+'.
    if (text[start] == '+')
        ++start;
    int parsed = 0;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + i, parsed);
    if (ec != std::errc() || end != text.data() + i)
        return false;
    value = parsed;
    text.remove_prefix(i);
    return true;
}

// A comma directly at the start of the text.
inline bool ScanSkinComma(std::string_view &text)
{
    if (text.empty() || text.front() != ',')
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace qnui
