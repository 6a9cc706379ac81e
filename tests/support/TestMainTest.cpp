// The test programs' main: without a display a test program started by hand
// runs on the offscreen platform ctest gives it; a display or a platform that
// is named is left alone.
#include "tests/support/NamedCases.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

struct MainCase {
    const char *name;
    std::vector<std::string> environment; // set after DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are removed
    const char *platform;                 // what the main leaves in QT_QPA_PLATFORM
    bool startsOffscreen;                 // a Qt application starts, on the test screen
};
QN_CASE_PRINTS_ITS_NAME(MainCase)

const MainCase kCases[] = {
    {"NoDisplayRunsOffscreenOnTheTestScreen", {}, QN_TEST_PLATFORM, true},
    {"AnEmptyDisplayIsNone", {"DISPLAY="}, QN_TEST_PLATFORM, true},
    {"AnX11DisplayIsLeftToQt", {"DISPLAY=:4711"}, "(none)", false},
    {"AWaylandDisplayIsLeftToQt", {"WAYLAND_DISPLAY=wayland-4711"}, "(none)", false},
    {"ANamedPlatformWins", {"QT_QPA_PLATFORM=minimal"}, "minimal", false},
};

class TestMain : public ::testing::TestWithParam<MainCase> {};

TEST_P(TestMain, ChoosesThePlatform)
{
    const MainCase &c = GetParam();
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    argv.insert(argv.end(), c.environment.begin(), c.environment.end());
    argv.insert(argv.end(), {QN_TESTMAIN_PROBE, "--gtest_brief=1"});
    std::string out;
    testsupport::RunOptions options;
    options.output = &out;
    options.timeout = std::chrono::seconds(60);
    ASSERT_EQ(testsupport::RunProgram(argv, options), 0) << out;
    EXPECT_NE(out.find("platform=" + std::string(c.platform) + "\n"), std::string::npos) << out;
    if (c.startsOffscreen)
        EXPECT_NE(out.find("screen=1920x1080\n"), std::string::npos) << out;
    else
        EXPECT_EQ(out.find("screen="), std::string::npos) << out;
}

// What a test's program makes in a home stays in the build folder.
TEST(TestMainHome, IsTheTestsOwnWhateverHomeTheUserHas)
{
    std::string out;
    testsupport::RunOptions options;
    options.output = &out;
    options.timeout = std::chrono::seconds(60);
    options.environment = {"HOME=/home/someone", "XDG_CACHE_HOME=/home/someone/.cache", "QT_QPA_PLATFORM=minimal"};
    ASSERT_EQ(testsupport::RunProgram({QN_TESTMAIN_PROBE, "--gtest_brief=1"}, options), 0) << out;
    EXPECT_NE(out.find("home=" QN_TEST_HOME "\ncache=(none)\n"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Environments, TestMain, ::testing::ValuesIn(kCases), testsupport::CaseName{});

} // namespace
