#pragma once
// Shared helpers every window calls: file tests, the adapter kind, hex text,
// random values and WPS PINs, the IP-renewal and DHCP worker threads, a
// millisecond delay, device-notification registration and the logged lock.
// Results are 1 or 0 for true or false.
#include "platform/win32/Notify.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Types.h"

#include <string>

int IsFileExist(const char *path);
int IsFileExistW(const WCHAR *path);

// 1 unless the selected adapter is of generation 0 to 3.
int IsAdapterTypeAtLeast4();

// A 64-bit process has no redirection to switch: both answer 0.
int EnableWow64FsRedirection();
int DisableWow64FsRedirection();

// ---- hexadecimal text ----

// 1 when every character is 0-9, a-f or A-F; 1 for the empty text; 0 for null.
int IsHexString(const char *text);
// 0 to 15, or 255 for a character that is no hexadecimal digit.
BYTE HexCharToNibble(char c);
// Byte k from characters 2k and 2k+1; stops early where the text ends.
void HexTextToBytes(const char *text, BYTE *bytes, int count);

// ---- random values and PINs (from the system's strong source) ----

int GenerateRandomBytes(BYTE *buffer, int count);
// Each byte low + a uniform draw over [0, high - low]; 0 and nothing written
// when high < low or the bounds leave 0..255.
int GenerateRandomBytesInRange(BYTE *buffer, int count, int low, int high);
// The alphabet is a format (wvsprintf rules, at most 511 characters); each
// byte a character of it drawn uniformly. 0 and nothing written for an empty
// alphabet.
int GenerateRandomChars(BYTE *buffer, int count, const char *alphabetFormat, ...);

// An 8-digit WPS PIN: seven digits and the check digit. With
// QNWLAPI.bWPSPinByMac the digits come from the adapter's MAC (bytes 3 to 5),
// so one adapter always gives the same PIN; when the MAC cannot be read they
// are random, never a fixed PIN.
int GenerateWPSPin8(ULONG *pin);
// A 4-digit PIN without check digit: digit k from MAC byte 2 + k with
// QNWLAPI.bWPSPinByMac (random when the MAC cannot be read), else random.
int GenerateWPSPin4(ULONG *pin);
// The WPS check digit of a seven-digit value.
ULONG ComputeWPSPinChecksum(ULONG value);

namespace qn {
// A PIN as the digits it has, leading zeros included ("01234567").
std::string WpsPinText(ULONG pin, int digits);
} // namespace qn

// ---- worker threads ----

// Thread routines: call QNWL_RenewIPAddr, respectively switch the DHCP server
// as connection sharing stands. Each logs its steps and touches no window.
DWORD RenewIPAddrThread(LPVOID);
DWORD EnableDHCPThread(LPVOID);
// Each start runs the routine once on a new thread that nobody waits for.
void StartRenewIPAddrThread();
void StartEnableDHCPThread();

// ---- waits, notifications, lock ----

// Blocks the calling thread until more than ms milliseconds have passed on a
// monotonic clock; no window message is handled meanwhile.
void DelayMs(DWORD ms);

// Registers the window for device-interface notifications of the class.
// 1 with *handle set, or 0 with *handle null.
int DoRegisterDeviceInterfaceToHwnd(GUID classGuid, HWND hWnd, HDEVNOTIFY *handle);

void EnterCS(CRITICAL_SECTION *cs);
void LeaveCS(CRITICAL_SECTION *cs);
