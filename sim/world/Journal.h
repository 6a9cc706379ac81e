#pragma once
// The call journal: when QNSIM_JOURNAL names a file, every entry-point call
// appends one line to it, and so does what came of it, so a test can follow
// the adapter's story from the journal alone.
//
// Each line starts with a time stamp, the system's monotonic clock in
// seconds with three decimals (milliseconds), and a blank:
//     1234.567 QNWL_SetWLANProfile({name="Home", ...})   a call
//     1234.567 QNWL_SetWLANProfile -> 1                   its return value
//     1234.690 callback 0x00000004 LINK_DOWN profile="Home" ssid="QuenorHome"
//                                                         a call-back raised
//     1234.691 message 1037 MSG_CONNECT_COMPLETE 0 0      a window message
//     1234.700 qnsimctl ap signal Home -80 -> ok          a control command
//     1234.710 radio mfp inject deauth unprotected -> dropped
//                                                         a radio setting's effect
//     1234.720 wps station status 22 EAP_M4_RECEIVED      a WPS run's step
// In the call's arguments:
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
// The file is opened once with O_APPEND (created 0600, never through a
// link, never another account's file, never through a folder or a link
// another account could change: a file refused is said once on standard
// error) and kept open while QNSIM_JOURNAL names it; each line is written
// with one write, so lines of concurrent calls never mix and a reader sees
// whole lines.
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

// Appends "entryPoint -> value" and gives the value back.
void WriteResult(std::string_view entryPoint, long long value);
template <class T>
T Result(const char *entryPoint, T value)
{
    WriteResult(entryPoint, static_cast<long long>(value));
    return value;
}

// A call-back raised with its code, the code's name and the profile the
// link runs (its name and SSID; empty when none).
void WriteCallback(DWORD code, std::string_view profile, std::string_view ssid);
// A window message posted to the library's window.
void WriteMessage(UINT msg, WPARAM wParam, LPARAM lParam);
// Another outcome, written as it stands (e.g. "event WDStatusEvent 2 ...").
void WriteLine(std::string_view text);
// A qnsimctl command (tab-separated words) and the first word of its answer.
void WriteCommand(std::string_view command, std::string_view answer);
// What the simulated driver did of its own accord with its radio settings:
//     radio ba add originator 00:11:22:33:44:55 tid 3 window 32
void WriteRadio(std::string_view what);
// What the soft access point and the stations around it did:
//     softap station Phone 02:5A:00:00:00:01 associated
void WriteSoftAp(std::string_view what);

// What a WPS run did: a status it took, a peer it configured:
//     wps station status 262 PASSWORD_MISMATCH
//     wps ap Home configured ssid="QuenorNew" security=WPA2PSK cipher=AES
void WriteWps(std::string_view what);
// What the simulated Wi-Fi Display driver did: "wfd tdls TV up", "wfd event 3".
void WriteWfd(std::string_view what);

// A journal line without its time stamp.
std::string_view Body(std::string_view line);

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
