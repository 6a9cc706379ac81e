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
    return WaitUntil([&] { return Count(program.Log(), what) >= count; }, timeout);
}

class E2ELinkStatus : public ProgramTest {};

TEST_F(E2ELinkStatus, ConnectedLinkShowsAndLosingItClearsTheLocalAddressOnce)
{
    folder.WriteScenario("[World]\nWinOS=51\nWinType=51\nAdmin=1\n"
                         "[Timing]\nScanMs=40\nAssociateMs=20\nAuthMs=20\nDhcpMs=20\n"
                         "[Adapter]\nDescription=Simulated Wireless LAN Adapter\n"
                         "[AP.Home]\nSSID=QuenorHome\nBSSID=00:11:22:33:44:55\nChannel=6\nSignal=-45\n"
                         "Security=WPA2PSK\nCipher=AES\nKey=home-secret-1\nSubnet=192.168.10\n"
                         "[Profile.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nCipher=AES\nKey=home-secret-1\n");
    Process program(folder, {}, LogFile("program.log"));

    ASSERT_TRUE(program.WaitForLog("DisplayChannel : m_strChannel = 6 (2437 MHz)", kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_OIDSetInfo(0xFFF10701, 4 bytes:C0A80A", kStart))
        << ReadFile(folder.Journal());
    ASSERT_TRUE(program.WaitForLog("[TFormLinkInfo][SetLocalIPToDriver] SetIP=192.168.10.", kStart));

    ASSERT_EQ(SimCtl({"ap", "remove", "Home"}), 0);
    ASSERT_TRUE(program.WaitForLog("[QnUI][WDP] clean local IP", kStart)) << program.Log();
    // Two more ticks of the poller while the link stays down.
    const size_t ticks = Count(program.Log(), kTick);
    ASSERT_TRUE(WaitForCount(program, kTick, ticks + 2, 10s));
    EXPECT_EQ(Count(ReadFile(folder.Journal()), "QNWL_OIDSetInfo(0xFFF10701, 4 bytes:00000000"), 1u)
        << ReadFile(folder.Journal());
    EXPECT_EQ(Count(program.Log(), "[QnUI][WDP] clean local IP"), 1u);

    PostExit(program);
}

} // namespace
