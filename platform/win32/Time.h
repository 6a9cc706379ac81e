#pragma once
// Clocks: the millisecond tick, sleeping and the FILETIME calendar clock.
#include "Types.h"

// Milliseconds since boot on a clock that only goes forward (suspend
// included, clock changes ignored); the 32-bit form wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Blocks the calling thread; 0 yields, INFINITE never returns.
void Sleep(DWORD milliseconds);

// 100-nanosecond intervals since 1601-01-01 UTC.
void GetSystemTimeAsFileTime(FILETIME *fileTime);

// The calendar time in UTC and in the local time zone (wDayOfWeek 0 = Sunday).
void GetSystemTime(SYSTEMTIME *systemTime);
void GetLocalTime(SYSTEMTIME *systemTime);

// Conversions between the two forms, in the same time zone. FALSE with
// ERROR_INVALID_PARAMETER for a FILETIME past 0x7FFFFFFFFFFFFFFF or a
// SYSTEMTIME with a field out of range (years 1601 to 30827); wDayOfWeek is
// computed on the way out and ignored on the way in.
BOOL FileTimeToSystemTime(const FILETIME *fileTime, SYSTEMTIME *systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME *systemTime, FILETIME *fileTime);

// -1, 0 or 1.
LONG CompareFileTime(const FILETIME *a, const FILETIME *b);
