#pragma once
// Bounded text helpers for fixed record fields and log lines.
// Text is UTF-8; a cut never splits a character.
#include "common/Utf.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qn {

// The text of a fixed field: up to its first zero byte, never past its end.
std::string_view FieldText(const char *field, size_t size);
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    return FieldText(field, N);
}

// Copies text into a fixed field, cut to size-1 bytes on a character
// boundary; the rest of the field is zeroed. Returns the bytes copied.
size_t CopyToField(char *field, size_t size, std::string_view text);
template <size_t N>
size_t CopyToField(char (&field)[N], std::string_view text)
{
    return CopyToField(field, N, text);
}

} // namespace qn
