/*
 * Checks conversions between 64-bit tick counts (100 ns units since 1601) and calendar fields,
 * then the system and tick clocks, then the random source. U64 joins the two halves of a FILETIME
 * so that the tests can do arithmetic on it. Clock checks compare independent readings within a
 * tolerance, since time passes between the calls.
 */
#include <gtest/gtest.h>

#include "platform/win32/Random.h"
#include "platform/win32/Time.h"

#include <cstring>
#include <ctime>

namespace {

ULONGLONG U64(const FILETIME &ft)
{
    // The cast comes before the shift because shifting a 32-bit DWORD by 32 is undefined.
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TEST(Win32Time, FileTimeAndSystemTimeConvert)
{
    const struct {
        ULONGLONG ticks;
        SYSTEMTIME st; // year, month, day of week, day, hour, minute, second, ms
    } cases[] = {
        {0ULL, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {116444736000000000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {116444736000000000ULL + 951782400ULL * 10000000ULL + 1230000ULL, {2000, 2, 2, 29, 0, 0, 0, 123}}, // a leap day
        {0x7FFFFFFFFFFFFFFFULL / 10000ULL * 10000ULL, {30828, 9, 4, 14, 2, 48, 5, 477}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.st.wYear);
        FILETIME ft{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.st.wYear);
        EXPECT_EQ(st.wMonth, c.st.wMonth);
        EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek);
        EXPECT_EQ(st.wDay, c.st.wDay);
        EXPECT_EQ(st.wHour, c.st.wHour);
        EXPECT_EQ(st.wMinute, c.st.wMinute);
        EXPECT_EQ(st.wSecond, c.st.wSecond);
        EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
        // SystemTimeToFileTime takes years up to 30827, so the last case is checked in one
        // direction only.
        if (c.st.wYear <= 30827) {
            FILETIME back{};
            ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
            // SYSTEMTIME stops at milliseconds, which are 10000 ticks, so any finer remainder is
            // lost on the way back.
            EXPECT_EQ(U64(back), c.ticks / 10000 * 10000);
        }
    }
    // The high half sets bit 63, one tick past the largest value that converts.
    FILETIME bad{0, 0x80000000u};
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&bad, &st));
    // The third field is the day of week, so this is 29 February 2001, a day missing from that
    // common year.
    SYSTEMTIME feb30{2001, 2, 0, 29, 0, 0, 0, 0};
    FILETIME out{};
    EXPECT_FALSE(SystemTimeToFileTime(&feb30, &out));
}

TEST(Win32Time, ClocksAgree)
{
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    std::time_t now = std::time(nullptr);
    long long secs = static_cast<long long>(U64(ft) / 10000000ULL) - 11644473600LL;
    EXPECT_LE(std::llabs(secs - static_cast<long long>(now)), 2);

    SYSTEMTIME sys{};
    GetSystemTime(&sys);
    FILETIME fromSys{};
    ASSERT_TRUE(SystemTimeToFileTime(&sys, &fromSys));
    // The unsigned difference may wrap when fromSys is the earlier one; the signed cast restores
    // the sign. The limit is two seconds in ticks.
    EXPECT_LE(std::llabs(static_cast<long long>(U64(fromSys) - U64(ft))), 20000000LL);

    FILETIME later = ft;
    later.dwHighDateTime += 1;
    EXPECT_EQ(CompareFileTime(&ft, &later), -1);
    EXPECT_EQ(CompareFileTime(&later, &ft), 1);
    EXPECT_EQ(CompareFileTime(&ft, &ft), 0);

    ULONGLONG t0 = GetTickCount64();
    Sleep(20);
    EXPECT_GE(GetTickCount64() - t0, 20u);
    // The 32-bit count is the 64-bit one's low half: read between two reads
    // of it, it lies between them, however long the reads take.
    const DWORD before = GetTickCount();
    const DWORD low = static_cast<DWORD>(GetTickCount64());
    const DWORD after = GetTickCount();
    // Unsigned subtraction keeps this true across the 32-bit wrap: from 0xFFFFFFFE to 1 counts as
    // 3.
    EXPECT_LE(low - before, after - before);
}

TEST(Win32Random, UniformStaysInRangeAndCoversIt)
{
    EXPECT_EQ(QnRandomUniform(0), 0u);
    EXPECT_EQ(QnRandomUniform(1), 0u);
    int seen[10] = {};
    for (int i = 0; i < 2000; ++i) {
        uint32_t r = QnRandomUniform(10);
        // Must stop the test here, since r indexes seen next.
        ASSERT_LT(r, 10u);
        ++seen[r];
    }
    for (int count : seen)
        EXPECT_GT(count, 100); // 200 expected per digit; a stuck source fails
    unsigned char a[32] = {}, b[32] = {};
    ASSERT_TRUE(QnGenRandom(a, sizeof a));
    ASSERT_TRUE(QnGenRandom(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

} // namespace
