#pragma once
// UTF-8 and UTF-16 helpers shared by the program and the stand-in libraries.
// A cut never splits a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace qn {

// The longest prefix of s[0..len) that does not end inside a UTF-8 character.
size_t Utf8SafeLength(const char *s, size_t len);
// The longest start of text of at most maxBytes bytes that ends between two
// characters: what a byte field of that size holds of it.
std::string_view Utf8Head(std::string_view text, size_t maxBytes);

// The characters of UTF-8 text: every byte that is no continuation byte
// starts one (a stray continuation byte goes with the one before it).
size_t Utf8Length(std::string_view text);
// The first `count` characters of text, never a part of one.
std::string_view Utf8Prefix(std::string_view text, size_t count);

// UTF-16 to UTF-8; maxUnits < 0 reads to the terminating zero.
std::string Utf16ToUtf8(const char16_t *s, int maxUnits);
// UTF-8 to UTF-16 into a buffer of `units` code units, zero-terminated and
// cut before a character that does not fit; a malformed byte becomes U+FFFD.
// Returns the units written before the zero.
size_t Utf8ToUtf16(std::string_view text, char16_t *buffer, size_t units);

} // namespace qn
