// The real program: events signalled by another process reach the Wi-Fi
// Direct and Wi-Fi Display windows, and the relaunch tool replaces a running
// instance with a new one.
#include "Harness.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

class E2EModes : public ProgramTest {
protected:
    size_t Count(const std::string &call) const
    {
        const std::vector<std::string> calls = JournalCalls(folder.Journal());
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }

    bool WaitForCount(const std::string &call, size_t count, std::chrono::milliseconds timeout) const
    {
        return testsupport::WaitUntil([&] { return Count(call) >= count; }, timeout, {.poll = kPoll});
    }
};

TEST_F(E2EModes, EventsSignalledFromAnotherProcessReachTheWiFiDirectAndWiFiDisplayWindows)
{
    // Below the Windows 7 path the device check starts the Wi-Fi Direct event itself.
    folder.WriteScenario("[World]\nWinOS=31\n[Adapter]\nDescription=Simulated Wireless LAN Adapter\n");
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_InitWifiDirect(", kStart)) << program.Log();

    const size_t queried = Count("QNWL_QueryWifiDirectStatus");
    ASSERT_EQ(SimCtl({"event", "WDStatusEvent"}), 0);
    EXPECT_TRUE(WaitForCount("QNWL_QueryWifiDirectStatus", queried + 1, kExit)) << program.Log();

    // The Wi-Fi Display window reads the driver's status record of the event.
    const size_t queries = Count("QNWL_OIDQueryInfo");
    ASSERT_EQ(SimCtl({"event", "WDPStatusEvent"}), 0);
    EXPECT_TRUE(WaitForCount("QNWL_OIDQueryInfo", queries + 1, kExit)) << program.Log();
    EXPECT_TRUE(WaitForText(folder.Journal(), "QNWL_OIDQueryInfo(0xFF710604", kExit));

    PostExit(program);
    // Nobody holds the events once the program has ended.
    EXPECT_EQ(SimCtl({"event", "WDStatusEvent"}), 1);
    EXPECT_EQ(SimCtl({"event", "WDPStatusEvent"}), 1);
}

TEST_F(E2EModes, RelaunchToolEndsTheRunningInstanceAndStartsANewOne)
{
    folder.WriteScenario("[World]\nWinOS=51\n[Adapter]\nDescription=Simulated Wireless LAN Adapter\n");
    // Left in access-point mode: card initialisation puts the adapter back
    // into station mode and has the utility relaunched.
    ASSERT_NO_FATAL_FAILURE(StoreLibraryValue("OpMode", 1));

    Process first(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(first.WaitForLog("[QnUI] WinExec: QnUIReLaunch.exe QnUI \"Quenor WLAN Utility\" QnUI", kStart))
        << first.Log();
    // The tool's exit message ends the first instance.
    EXPECT_EQ(first.WaitExit(kExit), 0) << first.Log();
    // The second one, started by the tool, finds station mode and stays.
    const bool second = WaitForCount("QNWL_Initial", 2, kStart);
    EXPECT_TRUE(second) << first.Log();
    if (second) {
        ASSERT_TRUE(WaitForCount("QNWL_SetFirewall", 2, kStart)) << first.Log();
        ASSERT_EQ(SimCtl({"post", kTitle, std::to_string(kMsgTrayExit), "0", "0"}), 0);
        EXPECT_TRUE(WaitForCount("QNWL_DeInitial", 2, kExit)) << first.Log();
    }
    EXPECT_EQ(Count("QNWL_Initial"), 2u) << "relaunched once";
    const std::string log = first.Log();
    const std::string tool = "QnUIReLaunch: ending \"Quenor WLAN Utility\" (QnUI), then starting QnUI";
    ASSERT_NE(log.find(tool), std::string::npos) << log;
    EXPECT_EQ(log.find(tool), log.rfind(tool)) << log;
}

} // namespace
