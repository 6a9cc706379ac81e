#pragma once
// Leveled diagnostics to the debugger output (standard error on Linux).
//
// A line is written when its level is at most QNWLAPI.nDebugMode:
// 1 error, 2 warning, 3 trace, 4 details and structure dumps, 5 very verbose.
// The caller writes the tag ("[QnUI] ", "[QnUI][WDP]", "[QNWLAPI]", ...) and
// usually the line end; an entry written without one gets it, so that every
// entry ends its line.
#include "platform/win32/Types.h"

#include <cstdarg>
#include <cstddef>
#include <string_view>

namespace qn {
// A line holds at most this many bytes including its terminating zero.
inline constexpr size_t kDebugLineSize = 512;
} // namespace qn

// Formats by the wvsprintf rules: %d %i %u %x %X %c %s %p %% with the flags
// '-', '0', '#', a width and a precision. Sizes follow Windows: no prefix and
// 'l' are 32 bits, 'h' is 16 bits, 'I64' and 'll' are 64 bits; 'z' takes a
// size_t. %S and %ls take a WCHAR (UTF-16) string, %hs an 8-bit one.
// The result is cut to 511 bytes without splitting a UTF-8 character.
// Returns the length written (without the terminator).
size_t FormatDebugLine(char *out, size_t size, const char *format, va_list args);

void DebugLog(int level, const char *format, ...);
void DebugLogV(int level, const char *format, va_list args);

// True when a line of this level would be written; lets callers skip work
// that only feeds the log.
bool DebugLogEnabled(int level);

// The one masking rule for secrets (keys, passphrases, passwords, PINs, WPS
// key bytes) in log lines: eight asterisks for a set secret, nothing for an
// empty one. The mask never depends on the secret's length or content.
const char *SecretMask(bool present);
const char *MaskSecret(const char *secret);
const char *MaskSecret(std::string_view secret);
// A fixed text field that may fill its area without a terminator.
const char *MaskSecretField(const char *field, size_t size);
template <size_t N>
const char *MaskSecretField(const char (&field)[N])
{
    return MaskSecretField(field, N);
}
template <size_t N>
const char *MaskSecretField(const unsigned char (&field)[N])
{
    return MaskSecretField(reinterpret_cast<const char *>(field), N);
}

// Writes "<tag>--> <name>\n" now and "<tag><-- <name>\n" when it goes out of scope.
class DebugLogScope {
public:
    explicit DebugLogScope(const char *name, const char *tag = "[QnUI] ", int level = 3);
    ~DebugLogScope();
    DebugLogScope(const DebugLogScope &) = delete;
    DebugLogScope &operator=(const DebugLogScope &) = delete;

private:
    const char *m_name;
    const char *m_tag;
    int m_level;
};
