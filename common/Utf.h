#pragma once
// UTF-8 and UTF-16 helpers shared by the program and the stand-in libraries.
// A cut never splits a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace qn {

// The longest prefix of s[0..len) that does not end inside a UTF-8 character.
size_t Utf8SafeLength(const char *s, size_t len);

// UTF-16 to UTF-8; maxUnits < 0 reads to the terminating zero.
std::string Utf16ToUtf8(const char16_t *s, int maxUnits);
// UTF-8 to UTF-16 into a buffer of `units` code units, zero-terminated and
// cut before a character that does not fit; a malformed byte becomes U+FFFD.
// Returns the units written before the zero.
size_t Utf8ToUtf16(std::string_view text, char16_t *buffer, size_t units);

} // namespace qn
