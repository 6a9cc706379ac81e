/*
 * Supplies small helpers to the windows, some acting through the shared QNWLAPI table: its
 * selected adapter, its PIN switch and its library function pointers. A WPS PIN is built by taking
 * bytes from the MAC or the random source and reducing them to digits; the eight-digit form adds
 * the check digit, and WpsPinText restores leading zeros that a number cannot hold. The worker
 * routines run through StartDetached and report to the log alone, so a caller learns nothing of
 * their outcome. EnterCS and LeaveCS must be paired on the same thread.
 */
#include "core/Helpers.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Random.h"
#include "platform/win32/Shell.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

int IsFileExist(const char *path)
{
    return QnFileExists(path) ? 1 : 0;
}

int IsFileExistW(const WCHAR *path)
{
    if (!path)
        return 0;
    return QnFileExists(qn::Utf16ToUtf8(path, -1).c_str()) ? 1 : 0;
}

int IsAdapterTypeAtLeast4()
{
    return QNWLAPI.selectedAdapter.nChipGeneration <= 3 ? 0 : 1;
}

int EnableWow64FsRedirection()
{
    return Wow64EnableWow64FsRedirection(TRUE) ? 1 : 0;
}

int DisableWow64FsRedirection()
{
    return Wow64EnableWow64FsRedirection(FALSE) ? 1 : 0;
}

// ---- hexadecimal text ----

int IsHexString(const char *text)
{
    if (!text)
        return 0;
    for (const char *p = text; *p; ++p)
        if (HexCharToNibble(*p) == 255)
            return 0;
    return 1;
}

BYTE HexCharToNibble(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<BYTE>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<BYTE>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<BYTE>(c - 'A' + 10);
    return 255;
}

void HexTextToBytes(const char *text, BYTE *bytes, int count)
{
    if (!text || !bytes)
        return;
    for (int k = 0; k < count; ++k) {
        char hi = text[2 * k];
        if (!hi)
            return;
        // Testing the first character before reading the second keeps the read inside the text:
        // "1A2B3" with count 3 writes 0x1A and 0x2B and leaves the third byte untouched.
        char lo = text[2 * k + 1];
        if (!lo)
            return;
        bytes[k] = static_cast<BYTE>(16 * HexCharToNibble(hi) + HexCharToNibble(lo));
    }
}

// ---- random values and PINs ----

int GenerateRandomBytes(BYTE *buffer, int count)
{
    if (!buffer || count <= 0)
        return 1;
    return QnGenRandom(buffer, static_cast<size_t>(count)) ? 1 : 0;
}

int GenerateRandomBytesInRange(BYTE *buffer, int count, int low, int high)
{
    if (high < low || low < 0 || high > 255)
        return 0;
    // Both ends are included: low 48 and high 57 draw 0 to 9 and give the characters '0' to '9'.
    for (int i = 0; buffer && i < count; ++i)
        buffer[i] = static_cast<BYTE>(low + static_cast<int>(QnRandomUniform(static_cast<uint32_t>(high - low + 1))));
    return 1;
}

int GenerateRandomChars(BYTE *buffer, int count, const char *alphabetFormat, ...)
{
    if (!alphabetFormat)
        return 0;
    char alphabet[qn::kDebugLineSize];
    va_list args;
    va_start(args, alphabetFormat);
    size_t n = FormatDebugLine(alphabet, sizeof alphabet, alphabetFormat, args);
    va_end(args);
    if (n == 0)
        return 0;
    // A repeated character keeps each of its places, so it is drawn more often: "AAB" gives A two
    // times in three.
    for (int i = 0; buffer && i < count; ++i)
        buffer[i] = static_cast<BYTE>(alphabet[QnRandomUniform(static_cast<uint32_t>(n))]);
    return 1;
}

namespace {

// The adapter's MAC, or false when it cannot be read.
bool CurrentMac(BYTE mac[6])
{
    std::memset(mac, 0, 6);
    if (QnCall(QNWLAPI.QNWL_QueryCurrAddress, mac) == QNWL_ERROR_SUCCESS)
        return true;
    DebugLog(2, "[QnUI] QNWL_QueryCurrAddress failed; the PIN is random\n");
    return false;
}

} // namespace

ULONG ComputeWPSPinChecksum(ULONG value)
{
    ULONG accum = 0;
    value %= 10000000;
    for (int i = 0; i < 7; ++i) {
        ULONG digit = value % 10;
        // From the least significant digit: weights 3, 1, 3, 1, ...
        accum += (i % 2 == 0 ? 3 : 1) * digit;
        value /= 10;
    }
    // Example: 1234567 sums to 21+6+15+4+9+2+3 = 60 and gives 0, so the PIN is 12345670. The outer
    // % 10 turns the 10 left by such a sum into 0.
    return (10 - accum % 10) % 10;
}

int GenerateWPSPin8(ULONG *pin)
{
    BYTE b[3];
    BYTE mac[6];
    if (QNWLAPI.bWPSPinByMac == 1 && CurrentMac(mac)) {
        b[0] = mac[3];
        b[1] = mac[4];
        b[2] = mac[5];
    } else {
        GenerateRandomBytes(b, 3);
    }
    // Three bytes reach 16777215, so the remainder cuts the value to seven digits. Bytes 0x12,
    // 0x34, 0x56 make 1193046, whose check digit is 4: the PIN is 11930464.
    ULONG v = (static_cast<ULONG>(b[0]) << 16) | (static_cast<ULONG>(b[1]) << 8) | b[2];
    ULONG a = v % 10000000;
    if (pin)
        *pin = a * 10 + ComputeWPSPinChecksum(a);
    return 1;
}

int GenerateWPSPin4(ULONG *pin)
{
    ULONG digits[4];
    BYTE mac[6];
    if (QNWLAPI.bWPSPinByMac == 1 && CurrentMac(mac)) {
        for (int k = 0; k < 4; ++k)
            digits[k] = mac[2 + k] % 10;
    } else {
        for (int k = 0; k < 4; ++k)
            digits[k] = QnRandomUniform(10);
    }
    // Digit 0 is the units place: MAC bytes 2 to 5 of 16, 32, 48 and 64 give 6, 2, 8 and 4, and so
    // 4826.
    if (pin)
        *pin = digits[0] + 10 * digits[1] + 100 * digits[2] + 1000 * digits[3];
    return 1;
}

std::string qn::WpsPinText(ULONG pin, int digits)
{
    if (digits < 1 || digits > 10)
        digits = 8;
    // The width is a minimum: 42 with 4 digits becomes 0042, while 12345 with 4 stays whole.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*lu", digits, static_cast<unsigned long>(pin));
    return buf;
}

// ---- worker threads ----

DWORD RenewIPAddrThread(LPVOID)
{
    DebugLog(3, "[QnUI] --> RenewIPAddrThread\n");
    if (auto renew = QNWLAPI.QNWL_RenewIPAddr) {
        int rc = renew();
        DebugLog(3, "[QnUI] call QNWL_RenewIPAddr() return %d\n", rc);
    }
    DebugLog(3, "[QnUI] <-- RenewIPAddrThread\n");
    return 0;
}

DWORD EnableDHCPThread(LPVOID)
{
    DebugLog(3, "[QnUI] --> EnableDHCPThread\n");
    if (auto isIcs = QNWLAPI.QNWL_IsEnableICS) {
        BOOL sharing = isIcs();
        DebugLog(3, "[QnUI] ICS is %s, call QNWL_EnableDhcpServer()\n", sharing ? "enabled" : "disabled");
        // The sharing state is the argument here, so without the query above the server is left as
        // it is.
        if (auto enable = QNWLAPI.QNWL_EnableDhcpServer) {
            int rc = enable(sharing);
            DebugLog(3, "[QnUI] EnableDHCPThread <-- %d = QNWL_EnableDhcpServer(%d) \n", rc, static_cast<int>(sharing));
        }
    }
    DebugLog(3, "[QnUI] <-- EnableDHCPThread\n");
    return 0;
}

namespace {

void StartDetached(LPTHREAD_START_ROUTINE routine)
{
    HANDLE h = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
    // Closing the handle gives up the reference; the thread runs on.
    if (h)
        CloseHandle(h);
    else
        DebugLog(1, "[QnUI] CreateThread failed\n");
}

} // namespace

void StartRenewIPAddrThread()
{
    StartDetached(RenewIPAddrThread);
}

void StartEnableDHCPThread()
{
    StartDetached(EnableDHCPThread);
}

// ---- waits, notifications, lock ----

void DelayMs(DWORD ms)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed from this one reading, so an early wake-up sleeps again to the same
    // instant instead of adding a new wait. With ms 20 that is 20.1 ms after the start.
    const auto start = Clock::now();
    const auto wanted = std::chrono::milliseconds(ms);
    // Strictly more than ms: sleep to the deadline, then past it.
    while (Clock::now() - start <= wanted)
        std::this_thread::sleep_until(start + wanted + std::chrono::microseconds(100));
}

int DoRegisterDeviceInterfaceToHwnd(GUID classGuid, HWND hWnd, HDEVNOTIFY *handle)
{
    DEV_BROADCAST_DEVICEINTERFACE_A filter;
    std::memset(&filter, 0, sizeof filter);
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = classGuid;
    HDEVNOTIFY h = RegisterDeviceNotificationA(hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    // The registration lasts until it is undone with this handle, so the caller has to keep it.
    if (handle)
        *handle = h;
    if (!h) {
        DebugLog(3, "[QnUI] <-- RegisterDeviceNotification\n");
        return 0;
    }
    return 1;
}

void EnterCS(CRITICAL_SECTION *cs)
{
    DebugLog(5, "[QNWLAPI] call EnterCriticalSection()\n");
    EnterCriticalSection(cs);
}

void LeaveCS(CRITICAL_SECTION *cs)
{
    DebugLog(5, "[QNWLAPI] call LeaveCriticalSection()\n");
    LeaveCriticalSection(cs);
}
