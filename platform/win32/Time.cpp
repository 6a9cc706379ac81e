/*
 * Provides the Windows clock, sleep and date conversion calls on top of POSIX clocks. A FILETIME
 * is handled as one 64-bit count of 100-nanosecond ticks since 1601, split into two halves only at
 * the edges. Conversions to and from SYSTEMTIME go through a day number relative to 1970 and the
 * two civil-date helpers, with no time zone involved. The current-time calls read the real-time
 * clock, while ticks and sleeping use clocks that setting the date does not move.
 */
#include "Time.h"

#include "Errors.h"
#include "Sync.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <unistd.h>

namespace {

constexpr ULONGLONG kTicksPerSecond = 10000000ULL;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr ULONGLONG kEpochDelta = 11644473600ULL;

ULONGLONG ToU64(const FILETIME &ft)
{
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void FromU64(ULONGLONG v, FILETIME *ft)
{
    ft->dwLowDateTime = static_cast<DWORD>(v);
    ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01. That date gives era 4 and
    // doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: doe 146096 gives year 399, where it would otherwise give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; SystemTimeToFileTime tests it earlier in the
// same condition.
unsigned DaysInMonth(unsigned y, unsigned m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

void FromTm(const struct tm &tm, long nsec, SYSTEMTIME *st)
{
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    // A leap second can be reported as 60, which is outside SYSTEMTIME's range, so it becomes 59.
    st->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(nsec / 1000000);
}

} // namespace

ULONGLONG GetTickCount64()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // The boot-time clock also counts time spent suspended.
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000ULL + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000ULL;
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits, so the count returns to 0 after about 49.7 days. Unsigned subtraction
    // of two readings still gives the right interval across one wrap.
    return static_cast<DWORD>(GetTickCount64());
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    // Tested before the arithmetic, which would take INFINITE for a wait of about 49.7 days. The
    // loop is needed because pause returns after a handled signal.
    if (milliseconds == INFINITE) {
        for (;;)
            ::pause();
    }
    // An absolute deadline on the monotonic clock: signals and clock changes
    // neither shorten nor stretch the wait.
    struct timespec deadline {};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // clock_nanosleep rejects nanoseconds of a full second or more. Sleeping 1500 ms from 0.7 s
    // gives 1.2 s in this field, carried to 0.2 s; one carry is enough, as both parts are below a
    // second.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void GetSystemTimeAsFileTime(FILETIME *fileTime)
{
    if (!fileTime)
        return;
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    ULONGLONG v =
        (static_cast<ULONGLONG>(ts.tv_sec) + kEpochDelta) * kTicksPerSecond + static_cast<ULONGLONG>(ts.tv_nsec) / 100;
    FromU64(v, fileTime);
}

void GetSystemTime(SYSTEMTIME *systemTime)
{
    if (!systemTime)
        return;
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm {};
    ::gmtime_r(&ts.tv_sec, &tm);
    FromTm(tm, ts.tv_nsec, systemTime);
}

void GetLocalTime(SYSTEMTIME *systemTime)
{
    if (!systemTime)
        return;
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm {};
    ::localtime_r(&ts.tv_sec, &tm);
    FromTm(tm, ts.tv_nsec, systemTime);
}

BOOL FileTimeToSystemTime(const FILETIME *fileTime, SYSTEMTIME *systemTime)
{
    // A set top bit is refused, as on Windows, where file times are limited to 63 bits.
    if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG v = ToU64(*fileTime);
    ULONGLONG secs = v / kTicksPerSecond;
    ULONGLONG rest = v % kTicksPerSecond;
    // Negative for dates before 1970: a file time of 0 gives day -134774, and the weekday step
    // turns that into 1, Monday.
    long long days = static_cast<long long>(secs / 86400) - static_cast<long long>(kEpochDelta / 86400);
    ULONGLONG sod = secs % 86400;
    long long y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    systemTime->wYear = static_cast<WORD>(y);
    systemTime->wMonth = static_cast<WORD>(m);
    systemTime->wDay = static_cast<WORD>(d);
    // 1970-01-01 was a Thursday.
    long long wd = (days % 7 + 7 + 4) % 7;
    systemTime->wDayOfWeek = static_cast<WORD>(wd);
    systemTime->wHour = static_cast<WORD>(sod / 3600);
    systemTime->wMinute = static_cast<WORD>(sod / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(sod % 60);
    // Ticks below a millisecond are cut off, so converting back may give a slightly smaller file
    // time.
    systemTime->wMilliseconds = static_cast<WORD>(rest / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *st, FILETIME *fileTime)
{
    // wDayOfWeek is not looked at. The year limit keeps the result under the top bit that
    // FileTimeToSystemTime refuses.
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + static_cast<long long>(kEpochDelta / 86400);
    ULONGLONG secs = static_cast<ULONGLONG>(days) * 86400 + st->wHour * 3600ULL + st->wMinute * 60ULL + st->wSecond;
    FromU64(secs * kTicksPerSecond + st->wMilliseconds * 10000ULL, fileTime);
    return TRUE;
}

LONG CompareFileTime(const FILETIME *a, const FILETIME *b)
{
    // A null pointer counts as time 0. The values are compared, not subtracted, as a 64-bit
    // difference would not fit a LONG.
    ULONGLONG x = a ? ToU64(*a) : 0, y = b ? ToU64(*b) : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}
