// The probe a Wi-Fi Display sink sends to the group owner so that the
// owner's address shows in the neighbour table: it leaves from this
// machine's own loopback address, like every socket of the program.
#include "direct/WiFiDirectForm.h"
#include "display/WiFiDisplayForm.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/Loopback.h"
#include "tests/support/OtherAccount.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ProbeTest = shelltest::ProgramTest;

TEST_F(ProbeTest, LeavesFromThisMachinesOwnAddressToTheGroupOwner)
{
    const std::string network = testsupport::OwnLoopbackNetwork();
    const std::string own = network + ".200";
    Start(shelltest::ScenarioText("WinOS=51\n", "", "", "[WiFiDisplay]\nAddress=" + own + "\n"));
    ASSERT_NE(FormWiFiDirect, nullptr);
    ASSERT_NE(FormWiFiDisplay, nullptr);

    // The group owner of this machine's group network, listening where the
    // probe goes.
    const int owner = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(owner, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(33030);
    ASSERT_EQ(::inet_pton(AF_INET, (network + ".1").c_str(), &at.sin_addr), 1);
    ASSERT_EQ(::bind(owner, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);

    FormWiFiDirect->m_strMyWiFiDirectIPAddress = network + ".10";
    FormWiFiDisplay->SendUDPToOne();

    pollfd p{owner, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char byte = 1;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ASSERT_EQ(::recvfrom(owner, &byte, 1, 0, reinterpret_cast<sockaddr *>(&from), &length), 1);
    ::close(owner);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(std::string(text), own);
    EXPECT_EQ(ntohs(from.sin_port), 34463);
}

// Another local account listens where the probe goes: it gets nothing.
TEST_F(ProbeTest, GoesToNoSocketOfAnotherAccount)
{
    if (const std::string why = testsupport::OtherAccount::Unavailable(); !why.empty())
        GTEST_SKIP() << "no peer of another account: " << why;
    const std::string network = testsupport::OwnLoopbackNetwork();
    Start(shelltest::ScenarioText("WinOS=51\n", "", "", "[WiFiDisplay]\nAddress=" + network + ".200\n"));
    ASSERT_NE(FormWiFiDirect, nullptr);
    testsupport::OtherAccount owner({testsupport::OtherAccount::Role::Receive, network + ".1", 33030, "", 0, ""});
    ASSERT_TRUE(owner.Ready()) << owner.Failure();
    FormWiFiDirect->m_strMyWiFiDirectIPAddress = network + ".10";
    // A datagram sent on loopback has arrived when its send returns.
    FormWiFiDisplay->SendUDPToOne();
    EXPECT_EQ(owner.Finish(std::chrono::milliseconds(0)).datagrams, 0);
}

} // namespace
