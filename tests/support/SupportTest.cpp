// The shared test helpers: waiting for a condition, building scenarios and
// loopback networks of a process alone, an X server of a test's own.
#include "tests/support/Loopback.h"
#include "tests/support/ScenarioBuilder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// A child made by fork starts its search where this process goes on: the
// network it holds must be skipped here while it lives.
TEST(Loopback, ANetworkAnotherLiveProcessHoldsIsNeverGiven)
{
    const std::string first = OwnLoopbackNetwork();
    int report[2], hold[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string taken = OwnLoopbackNetwork() + "\n";
        (void)!::write(report[1], taken.data(), taken.size());
        char c;
        (void)!::read(hold[0], &c, 1); // until the parent has looked
        ::_exit(0);
    }
    char buf[32] = {};
    ASSERT_GT(::read(report[0], buf, sizeof buf - 1), 0);
    const std::string childs = std::string(buf).substr(0, std::string(buf).find('\n'));

    std::set<std::string> mine{first};
    for (int i = 0; i < 3; ++i)
        mine.insert(OwnLoopbackNetwork());
    (void)!::write(hold[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {report[0], report[1], hold[0], hold[1]})
        ::close(fd);

    EXPECT_EQ(mine.size(), 4u) << "each call a network of its own";
    EXPECT_EQ(mine.count(childs), 0u) << childs << " is the child's";
    EXPECT_EQ(childs.rfind("127.", 0), 0u) << childs;
    // Addresses: hosts of one more network of this process's own.
    const std::string address = OwnLoopbackAddress();
    const std::string network = address.substr(0, address.rfind('.'));
    EXPECT_EQ(mine.count(network), 0u) << address;
    const std::string next = OwnLoopbackAddress();
    EXPECT_NE(next, address);
    EXPECT_EQ(next.rfind(network + ".", 0), 0u) << next;
}

// The children of this process that run `name`.
std::vector<pid_t> ChildrenNamed(const std::string &name)
{
    std::vector<pid_t> found;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long parent = 0;
        if (stat >> pid >> comm >> state >> parent && parent == ::getpid() && comm == "(" + name + ")")
            found.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    return found;
}

// An X server that does not end when asked (here stopped, as one that lost
// the SIGTERM) holds up the end of its object no longer than a few seconds:
// it is killed.
TEST(XServer, OneThatDoesNotEndWhenAskedIsKilled)
{
    auto x = std::make_unique<XServer>();
    if (x->Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x->Failure();
    const std::vector<pid_t> servers = ChildrenNamed("Xvfb");
    ASSERT_EQ(servers.size(), 1u);
    const pid_t server = servers.front();
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    std::future<void> ended = std::async(std::launch::async, [&] { x.reset(); });
    const bool inTime = ended.wait_for(60s) == std::future_status::ready;
    if (!inTime)
        ::kill(server, SIGCONT); // lets it end, and the object's end return
    ended.wait();
    EXPECT_TRUE(inTime) << "the end waited for a server that did not end";
    EXPECT_EQ(ChildrenNamed("Xvfb"), std::vector<pid_t>{}) << "the server is left";
}

} // namespace
} // namespace testsupport
