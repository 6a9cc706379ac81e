// Lists read by the libraries' size protocol, against a scripted library:
// whatever its list does between two asks, the reader ends with the whole
// list or with none, and asks for no more room than it may.
#include "core/ListRead.h"

#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

namespace {

struct Entry {
    ULONG value = 0;
};

// A library's list entry point. Its list holds 1, 2, ... `size`; after each
// of its first `growTimes` asks the list grows by `grow` (shrinks when negative).
struct ScriptedList {
    ULONG size = 0;
    int grow = 0;
    int growTimes = 1;
    bool countAsResult = false; // answers with the count, as the profile list does
    ULONG reported = 0;         // when set, the count it claims whatever it holds
    int error = 0;              // when set, its answer to every ask
    bool tooSmallAlways = false;

    int asks = 0;
    ULONG largestRoom = 0;

    int Ask(Entry *entries, ULONG &count)
    {
        ++asks;
        const ULONG room = entries ? count : 0;
        largestRoom = std::max(largestRoom, room);
        const ULONG held = size;
        if (asks <= growTimes)
            size = static_cast<ULONG>(static_cast<int>(size) + grow);
        if (error)
            return error;
        count = reported ? reported : held;
        if (tooSmallAlways || room < count)
            return !entries && countAsResult ? static_cast<int>(count) : QNWL_ERROR_BUFFER_TOO_SMALL;
        for (ULONG i = 0; i < count; ++i)
            entries[i].value = i + 1;
        return countAsResult ? static_cast<int>(count) : QNWL_ERROR_SUCCESS;
    }
};

struct ReadCase {
    const char *name;
    ScriptedList list;
    ULONG maxCount;
    bool ok;
    ULONG entries; // read, 1 to n
    int asks;
};
QN_CASE_PRINTS_ITS_NAME(ReadCase)

class ListRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ListRead, EndsWithTheWholeListOrNone)
{
    const ReadCase &c = GetParam();
    ScriptedList list = c.list;
    qn::ListAnswer answer;
    const std::vector<Entry> read = qn::ReadList<Entry>(
        "scripted", [&](Entry *entries, ULONG &count) { return list.Ask(entries, count); }, &answer, c.maxCount);

    EXPECT_EQ(answer.ok, c.ok);
    ASSERT_EQ(read.size(), c.entries);
    for (ULONG i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].value, i + 1);
    EXPECT_EQ(list.asks, c.asks);
    EXPECT_LE(list.largestRoom, c.maxCount) << "room beyond the bound was made";
}

constexpr ULONG kBound = 10000;

INSTANTIATE_TEST_SUITE_P(
    Scripts, ListRead,
    ::testing::Values(
        ReadCase{"Empty", {}, kBound, true, 0, 1}, ReadCase{"CountFirstThenRecords", {.size = 3}, kBound, true, 3, 2},
        ReadCase{"CountAsTheAnswer", {.size = 5000, .countAsResult = true}, kBound, true, 5000, 2},
        ReadCase{"GrowsOnceBetweenTheAsks", {.size = 3, .grow = 1}, kBound, true, 4, 3},
        ReadCase{
            "GrowsOnceAnsweringWithTheCount", {.size = 1000, .grow = 1, .countAsResult = true}, kBound, true, 1001, 3},
        ReadCase{"KeepsGrowing",
                 {.size = 3, .grow = 5, .growTimes = qn::kListAttempts},
                 kBound,
                 false,
                 0,
                 qn::kListAttempts},
        ReadCase{"ShrinksBetweenTheAsks", {.size = 3, .grow = -1}, kBound, true, 2, 2},
        ReadCase{"ACountBeyondTheBound", {.size = 3, .reported = 0xFFFFFFFFu}, kBound, false, 0, 1},
        ReadCase{"AnError", {.size = 3, .error = QNWL_ERROR_NOT_READY}, kBound, false, 0, 1},
        ReadCase{"TooSmallWhateverTheRoom", {.size = 3, .tooSmallAlways = true}, kBound, false, 0, 2}),
    testsupport::CaseName{});

TEST(ListReadBound, TheDefaultBoundKeepsAListWithinItsBytes)
{
    ScriptedList list{.size = 3, .reported = 0x7FFFFFFF};
    qn::ListAnswer answer;
    const std::vector<Entry> read = qn::ReadList<Entry>(
        "scripted", [&](Entry *entries, ULONG &count) { return list.Ask(entries, count); }, &answer);
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(list.asks, 1);
    EXPECT_LE(static_cast<size_t>(list.largestRoom) * sizeof(Entry), qn::kMaxListBytes);
}

} // namespace
