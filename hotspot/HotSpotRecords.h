#pragma once
// The Hotspot 2.0 records as the pages fill them and the hand-over file
// gives them back: the copy rule of their text fields, certificate
// identifiers, MAC texts and the reader of HS20.ini.
#include "platform/win32/Types.h"
#include "sdk/HS20.h"
#include "sdk/QnWLAPI.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hs20 {

// Places text at the start of a field: a shorter text is followed by a zero,
// one as long as the field fills it without one, a longer one is cut on a
// character boundary. Returns the bytes placed (for the length bytes).
UCHAR PutText(char *field, size_t size, std::string_view text);
template <size_t N>
UCHAR PutText(char (&field)[N], std::string_view text)
{
    return PutText(field, N, text);
}

// A field's text: up to its first zero, never past its end (length bytes are
// not trusted).
std::string FieldString(const char *field, size_t size);
template <size_t N>
std::string FieldString(const char (&field)[N])
{
    return FieldString(field, N);
}

// The certificate's identifying data as two lower-case hexadecimal digits a
// byte; empty when it has none or more than fits a RootCa field (32 bytes).
std::string CertIdentifier(const CERT_INFO &cert);

// Six bytes from twelve hexadecimal digits, two a byte, first byte first.
// Missing or invalid digits count as 0; nothing past the text is read.
void MacFromText(std::string_view text, UCHAR (&mac)[6]);

// The entries of a hand-over file in section order.
struct HandOverEntries {
    std::vector<HS20_CREDENTIAL> credentials;
    std::vector<HS20_PROFILE> profiles;
};

// Files larger than this are no hand-over file of ours.
constexpr size_t kMaxHandOverBytes = 64 * 1024;

// Reads the sections "Credential 0" to "Credential 9" and "Profile 0" to
// "Profile 9" by the profile-file rules: integers default to 99 and only
// their low byte counts, texts default to "" and are cut to their fields.
// A section whose type reads 99 holds no entry. False, with the reason in
// `why` and nothing in `out`, when the file is damaged: not a plain file of
// this user (a link is not followed, a pipe never waited on), too large,
// binary, a number that is no number, an entry of an unknown type or without
// its Name, a value of an entry that opens a quote and never closes it (a
// file cut short), or text without any entry section. A file the library
// wrote opens with its own section ("HS20 File", sdk/HS20.h): then the text
// after it must be what the library wrote, whole and unchanged, and every
// entry must have each key the library writes; a file cut anywhere is
// damaged. `bytes`, when given, receives the file as read.
bool ReadHandOverFile(const std::string &path, HandOverEntries &out, std::string &why, std::string *bytes = nullptr);

} // namespace hs20
