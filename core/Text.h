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

// What a user typed and the fields it goes to. Positions are byte offsets.

// The bytes of the control or line-separator character at `at` (C0 controls,
// DEL, the C1 controls U+0080 to U+009F with NEL, U+2028 and U+2029): none
// of them shows as text or belongs in a name, key or credential; 0 when the
// character there is none of them.
size_t ControlCharacterBytes(std::string_view text, size_t at);
// The first such character; npos when none.
size_t FindControlCharacter(std::string_view text);
// The first character that is not printable ASCII (U+0020 to U+007E); npos
// when none.
size_t FindNonPrintableAscii(std::string_view text);
// The first character a profile's name cannot hold: the library keys its
// store by name and separates keys with a backslash, and keeps no control
// or line-separator character. npos when none.
size_t FindProfileNameFault(std::string_view name);
// A profile name the program makes from a text it did not choose (a peer's
// device name): what the store cannot key by becomes "_", and the name is
// cut to `maxBytes` without splitting a character.
std::string StorableProfileName(std::string_view text, size_t maxBytes);
// The character at `at` as a message names it, and where it stands when that
// helps to find it: "a tab", "a line break at its end", "a backslash (\)
// at its start", "a control character (U+001B)", "a line separator
// (U+2028)", "the character "é"".
std::string DescribeCharacter(std::string_view text, size_t at);

// A WPA pre-shared key as typed: 8 to 63 printable ASCII characters (a pass
// phrase), or 64 hexadecimal digits.
bool IsWpaPassPhrase(std::string_view key);
// What a refused key's message adds when the key holds a character that no
// key can (anything but printable ASCII): " It holds a tab at its end." with
// a leading blank; empty when every character is printable ASCII.
std::string KeyCharacterNote(std::string_view key);

} // namespace qn
