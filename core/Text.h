#pragma once
// Bounded text helpers for fixed record fields and log lines.
// Text is UTF-8; a cut never splits a character.
#include "platform/win32/Types.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qn {

// The longest prefix of s[0..len) that does not end inside a UTF-8 character.
size_t Utf8SafeLength(const char *s, size_t len);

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

// UTF-16 to UTF-8; maxUnits < 0 reads to the terminating zero.
std::string Utf16ToUtf8(const WCHAR *s, int maxUnits);
// UTF-8 to UTF-16 into a buffer of `units` code units, zero-terminated and
// cut before a character that does not fit; a malformed byte becomes U+FFFD.
// Returns the units written before the zero.
size_t Utf8ToUtf16(std::string_view text, WCHAR *buffer, size_t units);

} // namespace qn
