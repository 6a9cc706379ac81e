// The status poller of the real program: the link shows, and losing it tells
// the driver the address is gone, once; started again with Wi-Fi Direct on,
// the station keeps its address.
#include "Harness.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

constexpr const char *kTick = "TFormLinkInfo::TimerLinkInfoTimer <-- call QNWLAPI.QNWL_QueryWLANStatus";

constexpr const char *kConnectComplete = "[QnUI] >>MSG_CONNECT_COMPLETE<<";
constexpr const char *kRenewed = "[QnUI] call QNWL_RenewIPAddr() return";

// How many of the connect-completes it received the program has dealt with to
// the end: each renews the address (its thread has ended) or is let be.
size_t ConnectCompletesDone(const std::string &log)
{
    return CountOf(log, "[QnUI] <-- RenewIPAddrThread") + CountOf(log, "Don't RenewIPAddrThread") +
           CountOf(log, "[QnUI] QNWL_ReadWifiDirectFlag() = ");
}

// Waits until the log holds `what` `count` times.
bool WaitForCount(const Process &program, const std::string &what, size_t count, std::chrono::milliseconds timeout)
{
    return testsupport::WaitUntil([&] { return CountOf(program.Log(), what) >= count; }, timeout, {.poll = kPoll});
}

class E2ELinkStatus : public ProgramTest {};

TEST_F(E2ELinkStatus, ConnectedLinkShowsAndLosingItClearsTheLocalAddressOnce)
{
    folder.WriteScenario(HomeWorld().Set("AP.Home", "Subnet", "192.168.10").Text());
    Process program(folder, {}, LogFile("program.log"));

    ASSERT_TRUE(program.WaitForLog("DisplayChannel : m_strChannel = 6 (2437 MHz)", kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_OIDSetInfo(0xFFF10701, 4 bytes:C0A80A", kStart))
        << ReadFile(folder.Journal());
    ASSERT_TRUE(program.WaitForLog("[TFormLinkInfo][SetLocalIPToDriver] SetIP=192.168.10.", kStart));

    // A tick between the association and the address may have cleared it
    // already; what counts is what losing the link does.
    const size_t journalBefore = ReadFile(folder.Journal()).size();
    ASSERT_EQ(SimCtl({"ap", "remove", "Home"}), 0);
    ASSERT_TRUE(program.WaitForLog("[QnUI][WDP] clean local IP", kStart)) << program.Log();
    // Two more ticks of the poller while the link stays down.
    const size_t ticks = CountOf(program.Log(), kTick);
    ASSERT_TRUE(WaitForCount(program, kTick, ticks + 2, kStart));
    EXPECT_EQ(CountOf(ReadFile(folder.Journal()).substr(journalBefore), "QNWL_OIDSetInfo(0xFFF10701, 4 bytes:00000000"),
              1u)
        << ReadFile(folder.Journal());
    EXPECT_EQ(CountOf(program.Log(), "[QnUI][WDP] clean local IP"), 1u);

    PostExit(program);
}

// With Wi-Fi Direct on, every connect-complete has the program renew the
// station's address; the renewal keeps a valid lease and raises no new
// connect-complete, so the two never feed each other.
TEST_F(E2ELinkStatus, StartedAgainWithWiFiDirectStoredOnTheStationKeepsItsAddress)
{
    folder.WriteScenario(HomeWorld().Set("AP.Home", "Subnet", "192.168.10").Text());
    constexpr const char *kAddressShown = "[TFormLinkInfo][SetLocalIPToDriver] SetIP=192.168.10.";
    {
        Process first(folder, {}, LogFile("first.log"));
        ASSERT_TRUE(first.WaitForLog(kAddressShown, kStart)) << first.Log();
        PostExit(first);
    }
    // What switching Wi-Fi Direct on keeps for the next start.
    ASSERT_NO_FATAL_FAILURE(StoreLibraryValue("WiFiDirectFlag", 1));

    Process program(folder, {}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog(kAddressShown, kStart)) << program.Log();
    // A connect-complete from the driver once Wi-Fi Direct is on has the
    // program renew the address (one earlier is not renewed).
    ASSERT_TRUE(program.WaitForLog("[QnUI] QNWL_SetWifiDirectWpseConfig(CONFIG_MODE_ENABLE) return", kStart))
        << program.Log();
    // The start's own connect-complete, sent as the address came, dealt with
    // to its end: renewed too when it came after Wi-Fi Direct was on.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const std::string log = program.Log();
            const size_t received = CountOf(log, kConnectComplete);
            return received >= 1 && ConnectCompletesDone(log) == received;
        },
        kStart, {.poll = kPoll}))
        << "the start's connect-complete dealt with\n"
        << program.Log();
    const size_t renewals = CountOf(program.Log(), kRenewed);
    ASSERT_EQ(SimCtl({"message", "1037"}), 0);
    ASSERT_TRUE(WaitForCount(program, kRenewed, renewals + 1, kStart)) << "the renewal it asks for\n" << program.Log();

    const size_t journalBefore = ReadFile(folder.Journal()).size();
    const size_t logBefore = program.Log().size();
    const size_t ticks = CountOf(program.Log(), kTick);
    ASSERT_TRUE(WaitForCount(program, kTick, ticks + 3, kStart));
    const std::string journal = ReadFile(folder.Journal()).substr(journalBefore);
    EXPECT_EQ(CountOf(journal, "MSG_CONNECT_COMPLETE"), 0u) << journal;
    EXPECT_EQ(CountOf(journal, "QNWL_RenewIPAddr("), 0u) << journal;
    EXPECT_EQ(CountOf(program.Log().substr(logBefore), "SetIP=0.0.0.0"), 0u) << "the main window kept the address";
    ASSERT_EQ(SimCtl({"link"}), 0);
    EXPECT_NE(ReadFile((folder.Root() / "qnsimctl.log").string()).find(" ip=192.168.10."), std::string::npos);

    PostExit(program);
}

} // namespace
