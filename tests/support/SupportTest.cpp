// The shared test helpers: waiting for a condition and building scenarios.
#include "tests/support/ScenarioBuilder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

TEST(WaitUntil, RunsTheInBetweenStepBeforeEachLookUntilTheConditionHolds)
{
    std::string seen;
    int looks = 0;
    WaitOptions options;
    options.poll = 0ms;
    options.between = [&] { seen += "b"; };
    EXPECT_TRUE(WaitUntil(
        [&] {
            seen += "d";
            return ++looks == 3;
        },
        10s, options));
    EXPECT_EQ(seen, "bdbdbd");
}

TEST(WaitUntil, LooksOnceMoreAfterTheTimeOut)
{
    int looks = 0;
    EXPECT_FALSE(WaitUntil(
        [&] {
            ++looks;
            return false;
        },
        0ms));
    EXPECT_EQ(looks, 1);
    // A condition that became true while the waiter was not looking counts.
    EXPECT_TRUE(WaitUntil([] { return true; }, 0ms));
}

TEST(ScenarioBuilder, SectionsInTheOrderFirstNamedAndKeysSetAgainKeepTheirPlace)
{
    const std::string text = ScenarioBuilder()
                                 .Set("World", "WinOS", "21")
                                 .HomeNetwork("other-key")
                                 .Set("World", "WinOS", "51")
                                 .Set("AP.Home", "Channel", "11")
                                 .Add("AP.Office", "EapUser", "PEAP,alice,a")
                                 .Add("AP.Office", "EapUser", "TLS,carol")
                                 .HomeProfile()
                                 .Append("[Timing]\nScanMs=40\n")
                                 .Text();
    EXPECT_EQ(text, "[World]\nWinOS=51\n"
                    "[AP.Home]\nSSID=QuenorHome\nBSSID=00:11:22:33:44:55\nChannel=11\nSignal=-45\nSecurity=WPA2PSK\n"
                    "Cipher=AES\nKey=other-key\n"
                    "[AP.Office]\nEapUser=PEAP,alice,a\nEapUser=TLS,carol\n"
                    "[Profile.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nCipher=AES\nKey=home-secret-1\n"
                    "[Timing]\nScanMs=40\n");
}

} // namespace
} // namespace testsupport
