// The runner every qnsimctl call of the tests goes through: exit codes,
// output, time-outs, and a loop kept serving while it waits.
#include "tests/support/RunProgram.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using testsupport::RunOptions;
using testsupport::RunProgram;

namespace {

TEST(RunProgram, ExitCodeAndBothOutputsComeBack)
{
    std::string out;
    RunOptions options;
    options.output = &out;
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", "echo to-out; echo to-err >&2; exit 3"}, options), 3);
    EXPECT_EQ(out, "to-out\nto-err\n");
    EXPECT_EQ(RunProgram({"/nonexistent/qnsimctl"}), -1) << "a program that cannot start fails";
    EXPECT_EQ(RunProgram({}), -1);
}

TEST(RunProgram, AProgramPastItsTimeOutIsEndedAndCountsAsFailed)
{
    RunOptions options;
    options.timeout = std::chrono::milliseconds(100);
    int waits = 0;
    options.whileWaiting = [&] { ++waits; };
    EXPECT_EQ(RunProgram({"/bin/sleep", "30"}, options), -1);
    EXPECT_GT(waits, 0) << "the loop is served while the program runs";
}

TEST(RunProgram, AChildThatKeepsTheOutputOpenDoesNotHoldTheRun)
{
    // The program leaves a child holding its output until the test lets it go.
    const testsupport::TestFolder folder("qntest-run");
    const std::string gate = (folder.Path() / "gate").string();
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    std::string out;
    RunOptions options;
    options.output = &out;
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", "{ read line < \"$0\"; } 2>/dev/null & echo started", gate}, options), 0);
    EXPECT_EQ(out, "started\n");
    std::ofstream(gate) << "go\n";
}

} // namespace
