#include "core/Text.h"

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

} // namespace qn
