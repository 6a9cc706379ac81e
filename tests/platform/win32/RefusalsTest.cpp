// Refusals said once a peer and interval with the count of those not said,
// and a taken port said with whose socket holds it.
#include "platform/win32/Refusals.h"
#include "platform/win32/SocketOwner.h"
#include "tests/support/Loopback.h"
#include "tests/support/OtherAccount.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Times are passed in rather than taken from the clock, so ten seconds go by without waiting.
TEST(Win32Refusals, APeerIsSaidOnceAnIntervalWithTheCountOfThoseNotSaid)
{
    QnRefusals refusals(10s);
    const Clock::time_point t0{};
    // Starts at a value no answer should give, so the 0 expected below must have been written by
    // the call.
    unsigned long unsaid = 99;
    EXPECT_TRUE(refusals.Say("127.0.9.1", unsaid, t0 + 1s));
    EXPECT_EQ(unsaid, 0u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(refusals.Say("127.0.9.1", unsaid, t0 + 2s));
    // Another peer is said in the same interval.
    EXPECT_TRUE(refusals.Say("127.0.9.2", unsaid, t0 + 3s));
    // Nine seconds after the line said at 1s, still within the interval. This call is counted too.
    EXPECT_FALSE(refusals.Say("127.0.9.1", unsaid, t0 + 10s));
    EXPECT_TRUE(refusals.Say("127.0.9.1", unsaid, t0 + 11s));
    // The interval ends at exactly 10 seconds, from 1s to 11s. The count is the 1000 calls at 2s
    // plus the one at 10s; the other peer's call is not in it.
    EXPECT_EQ(unsaid, 1001u);
    EXPECT_TRUE(refusals.Say("127.0.9.1", unsaid, t0 + 30s));
    // Saying the line at 11s cleared the count, and nothing was held back since.
    EXPECT_EQ(unsaid, 0u);
}

// The limit per peer does not help when each call brings a new address, so a limit over all peers
// must hold as well.
TEST(Win32Refusals, ManyPeersCostABoundedNumberOfLinesAnInterval)
{
    QnRefusals refusals(10s);
    const Clock::time_point t0{};
    unsigned long unsaid = 0;
    int said = 0;
    // An account that takes a new address for every connection.
    for (int i = 0; i < 5000; ++i)
        said += refusals.Say("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250), unsaid, t0 + 1s);
    EXPECT_EQ(said, QnRefusals::kMaxSaid);
    said = 0;
    for (int i = 0; i < 5000; ++i)
        said += refusals.Say("127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250), unsaid, t0 + 12s);
    // Eleven seconds later the allowance is whole again, although the table of peers was filled by
    // the first round.
    EXPECT_EQ(said, QnRefusals::kMaxSaid);
}

TEST(Win32Refusals, APeerIsItsAddressAndAccountNotItsPort)
{
    QnRefusals refusals;
    QnSocketOwner owner;
    owner.kind = QnSocketOwner::Kind::Other;
    owner.uid = 1001;
    owner.why = "its socket is another account's (uid 1001)";
    unsigned long unsaid = 0;
    owner.peer = "127.0.9.1:40312";
    EXPECT_TRUE(refusals.Say(owner, unsaid));
    owner.peer = "127.0.9.1:40313";
    // The port alone has changed, as it does with each new connection from the same program, so
    // this counts as the same peer.
    EXPECT_FALSE(refusals.Say(owner, unsaid));
    owner.uid = 1002;
    // The same address under another account is a peer of its own, and so is a change of kind
    // below.
    EXPECT_TRUE(refusals.Say(owner, unsaid));
    owner.kind = QnSocketOwner::Kind::Nobody;
    EXPECT_TRUE(refusals.Say(owner, unsaid));
    // The text shows the full peer with its port and takes the reason from why as it stands: it
    // still says 1001 although uid is now 1002.
    EXPECT_EQ(QnRefusalText(owner, 12), "refused 127.0.9.1:40313: its socket is another account's (uid 1001), 12 more "
                                        "refused since");
}

// A socket of the kind bound to a port of its own on the address, listening
// when it is TCP.
int Bound(int type, const std::string &address, sockaddr_in &at)
{
    // The caller owns the descriptor and closes it. Close-on-exec keeps it out of programs started
    // later, which would otherwise go on holding the port.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    at = sockaddr_in{};
    at.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    socklen_t len = sizeof at;
    // The port in the address is still 0, so bind picks a free one and getsockname writes it back
    // for the caller. A failure is recorded without stopping the test, and the descriptor is
    // returned even then, -1 if there was no socket.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 1) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&at), &len) != 0)
        ADD_FAILURE() << "no socket to hold the port";
    return fd;
}

TEST(Win32TakenPort, IsSaidWithWhoseSocketHoldsIt)
{
    const std::string address = testsupport::OwnLoopbackAddress();
    for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
        SCOPED_TRACE(type == SOCK_STREAM ? "TCP" : "UDP");
        const std::string kind = type == SOCK_STREAM ? "TCP" : "UDP";
        sockaddr_in at{};
        // The test's own process holds the port, which is reported as another program of the same
        // user.
        const int own = Bound(type, address, at);
        const std::string port = std::to_string(ntohs(at.sin_port));
        EXPECT_EQ(QnTakenPortText(type, at),
                  kind + " port " + port + " of " + address + " is held by another program of yours");
        ::close(own);
        // The address still carries the port number after the close, so the same port can be asked
        // about and then given to the other account.
        EXPECT_EQ(QnPortHolder(type, at).kind, QnSocketOwner::Kind::Nobody);

        // Holding a port as a second account is not possible everywhere; where it is not, the
        // reason is printed and the checks above still count.
        if (const std::string why = testsupport::OtherAccount::Unavailable(); !why.empty()) {
            std::printf("another account's port left out: %s\n", why.c_str());
            continue;
        }
        using Role = testsupport::OtherAccount::Role;
        testsupport::OtherAccount other(
            {type == SOCK_STREAM ? Role::Hold : Role::Receive, address, ntohs(at.sin_port), "", 0, ""});
        // Stops here if the other account does not hold the port, since the text below would then
        // describe something else.
        ASSERT_TRUE(other.Ready()) << other.Failure();
        EXPECT_EQ(QnTakenPortText(type, at),
                  kind + " port " + port + " of " + address + " is held by another account (uid 65534)");
    }
}

} // namespace
