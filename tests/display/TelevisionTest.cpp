// The simulated television (qnwfdsink) with a display: an X server of the
// test's own, which starts afresh whenever its last client leaves, as a
// server started by hand does. Every session it is sent plays in its window.
#include "tests/display/WindowSupport.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using displaytest::PeerDevice;

TEST(Television, WithADisplayPlaysEverySessionInItsWindow)
{
    const testsupport::XServer x("1280x800x24", testsupport::XServer::LastClientLeaves::StartsAfresh);
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    const testsupport::TestFolder folder("qntv");
    constexpr int kSessions = 20;
    std::vector<std::string> failed;
    for (int session = 1; session <= kSessions; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        const std::string phoneAddress = testsupport::OwnLoopbackAddress();
        const std::string tvAddress = testsupport::OwnLoopbackAddress();
        // The phone sends its test pattern and is no client of the server:
        // the television is its only one.
        PeerDevice phone(folder.Path(), "qnwfdsource", phoneAddress, {phoneAddress, "7236"}, {"DISPLAY"});
        ASSERT_TRUE(testsupport::WaitUntil([&] { return phone.Said("qnwfdsource: Listening"); }, 60s))
            << phone.Output();
        PeerDevice television(folder.Path(), "qnwfdsink", tvAddress, {phoneAddress, "7236"},
                              {"DISPLAY=" + x.Display()});
        const auto shown = [&] {
            return television.JournalCount("StreamDll_Window(0x") >= 1 &&
                   television.JournalCount("StreamDll_Frame(3,") == 1;
        };
        // Played, or given up: a player that does not start says so.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                return shown() || television.Ended() ||
                       television.JournalCount("StreamDll_Session(\"the player does not start") > 0 ||
                       television.JournalCount("StreamDll_Session(\"the display cannot be reached") > 0;
            },
            60s))
            << "the television neither played nor gave up\n"
            << television.Output();
        if (!shown())
            failed.push_back("session " + std::to_string(session) + ": " + television.Output());
        television.Signal(SIGTERM);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return television.Ended() && phone.Ended(); }, 30s))
            << "the session did not end with the television's teardown";
        EXPECT_EQ(television.Exit(), 0) << television.Output();
        EXPECT_EQ(television.JournalCount("StreamDll_Window(gone)"), shown() ? 1u : 0u);
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << kSessions << " sessions without a picture:\n"
                                << testing::PrintToString(failed);
}

} // namespace
