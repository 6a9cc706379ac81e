// The status poller of the real program: the link shows, and losing it tells
// the driver the address is gone, once.
#include "Harness.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

constexpr const char *kTick = "TFormLinkInfo::TimerLinkInfoTimer <-- call QNWLAPI.QNWL_QueryWLANStatus";

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Waits until the log holds `what` `count` times.
bool WaitForCount(const Process &program, const std::string &what, size_t count, std::chrono::milliseconds timeout)
{
    return testsupport::WaitUntil([&] { return Count(program.Log(), what) >= count; }, timeout, {.poll = kPoll});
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
    const size_t ticks = Count(program.Log(), kTick);
    ASSERT_TRUE(WaitForCount(program, kTick, ticks + 2, 10s));
    EXPECT_EQ(Count(ReadFile(folder.Journal()).substr(journalBefore), "QNWL_OIDSetInfo(0xFFF10701, 4 bytes:00000000"),
              1u)
        << ReadFile(folder.Journal());
    EXPECT_EQ(Count(program.Log(), "[QnUI][WDP] clean local IP"), 1u);

    PostExit(program);
}

} // namespace
