#pragma once
// The call journal: when QNSIM_JOURNAL names a file, every entry-point call
// appends one line to it, so tests can check what the program asked of the
// adapter.
//
// Format, one call per line:
//     Name(arg, arg, ...)
//   - numbers in decimal; codes (private-request numbers, call-back and
//     message numbers, flags words) as 0x%08X;
//   - texts in double quotes, with \" \\ \n \r and \xNN for other control
//     bytes; a null text pointer is null;
//   - a MAC address as 00:11:22:33:44:55;
//   - records summarised in braces, e.g. a profile as
//     {name="Home", ssid="QuenorHome", type=1, auth=7, encry=6, key=********};
//   - buffers the library fills (out arguments) as out, or null;
//   - secrets (keys, passwords, PINs, pass phrases) as eight asterisks when
//     not empty and nothing when empty.
// The file is opened with O_APPEND for each line (created 0600, never
// through a link) and the line is written with one write, so lines of
// concurrent calls never mix and a reader sees whole lines.
#include "platform/win32/Types.h"

#include <initializer_list>
#include <string>
#include <string_view>

struct WLANPROFILE;

namespace sim::Journal {

// Appends "entryPoint(arguments)". Line breaks inside the text are written
// as "\n". Does nothing when QNSIM_JOURNAL is unset or the file cannot be
// opened.
void Write(std::string_view entryPoint, std::string_view arguments);

// How a secret appears in the journal: eight asterisks, nothing when empty.
std::string Secret(std::string_view secret);

// Argument formatters.
std::string Code(DWORD code);                              // 0x0000000A
std::string Text(const char *text, size_t max = 4096);     // "..." or null
std::string Mac(const BYTE *mac);                          // null when absent
std::string Out(const void *buffer);                       // out or null
std::string Profile(const WLANPROFILE *profile);           // {...} or null
std::string Args(std::initializer_list<std::string> args); // joined ", "

} // namespace sim::Journal
