// The sink's I2C responder and the source's I2C requests.
#include "display/WDPI2C.h"
#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/NamedCases.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wdptest {
namespace {

using Bytes = std::vector<BYTE>;

// kind is 1 for a read, 2 for a write and 0 for a type that is neither. A request too short to
// name its device keeps its kind but gets an empty answer.
struct I2CCase {
    const char *name;
    Bytes request;
    int kind;
    Bytes answer;
};
QN_CASE_PRINTS_ITS_NAME(I2CCase)

Bytes EdidAnswer(BYTE count)
{
    // A zero byte, the count, then that many zero data bytes: a count of 0x80 makes 130 bytes in
    // all.
    Bytes b(size_t(count) + 2, 0);
    b[1] = count;
    return b;
}

// A request for a device other than 0x50 is refused with one byte, the request's type with the top
// bit set: 0x00 becomes 0x80 and 0x01 becomes 0x81.
const I2CCase kI2CCases[] = {
    {"EdidRead", {0x00, 0x01, 0x50, 0x01, 0x00, 0x01, 0x00, 0x50, 0x80}, 1, EdidAnswer(0x80)},
    {"ReadOfAnotherDevice", {0x00, 0x01, 0x51, 0x01, 0x00, 0x01, 0x00, 0x51, 0x80}, 1, {0x80}},
    {"EdidWrite", {0x01, 0x50, 0x01, 0x00}, 2, {0x01}},
    {"WriteToAnotherDevice", {0x01, 0x37, 0x01, 0x00}, 2, {0x81}},
    {"ReadTooShortToNameADevice", {0x00, 0x50}, 1, {}},
    {"WriteWithoutDevice", {0x01}, 2, {}},
    {"UnknownType", {0x07, 0x50, 0x01}, 0, {}},
};

class I2CAnswerTest : public ::testing::TestWithParam<I2CCase> {};

TEST_P(I2CAnswerTest, AnswersAsTheDeviceWould)
{
    // The leftover byte shows that an old answer is replaced, even where the new one is empty.
    Bytes answer{0xEE};
    EXPECT_EQ(i2c::AnswerI2CRequest(GetParam().request, answer), GetParam().kind);
    EXPECT_EQ(answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Requests, I2CAnswerTest, ::testing::ValuesIn(kI2CCases), testsupport::CaseName{});

// These are the same bytes as in the EdidRead and EdidWrite cases above, which ties what the
// source sends to what the sink accepts.
TEST(I2CRequestTest, TheSourcesRequestsHaveTheirFixedBytes)
{
    EXPECT_EQ(i2c::BuildReadRequest(0x50, 0x80), (Bytes{0x00, 0x01, 0x50, 0x01, 0x00, 0x01, 0x00, 0x50, 0x80}));
    EXPECT_EQ(i2c::BuildWriteRequest(0x50), (Bytes{0x01, 0x50, 0x01, 0x00}));
}

using I2CResponderTest = EngineTest;

// An answer may arrive in several pieces, so this gathers until expect bytes are in. It returns
// what it has after a close, an error or five silent seconds, and the caller's comparison then
// fails.
Bytes Exchange(int fd, const Bytes &request, size_t expect)
{
    wdpnet::SendAll(fd, request);
    Bytes got;
    while (got.size() < expect && wdpnet::WaitReadable(fd, 5000) == 1) {
        BYTE buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

TEST_F(I2CResponderTest, AnswersOverItsPortAndShutsDownCleanly)
{
    MakeBareEngines();
    // The player's start (no source listens) starts the responder for the
    // source at this test's address.
    ASSERT_EQ(sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1), 1);
    ASSERT_TRUE(sink->I2CResponderRunning());
    int fd = -1;
    // The port may not be listening yet when the start call returns, so connecting is retried
    // until it works; the predicate leaves the open descriptor in fd.
    ASSERT_TRUE(Pump([&] { return (fd = wdpnet::Connect(address.c_str(), i2c::kSinkI2CPort, 500)) >= 0; }));
    // 128 data bytes and the two in front make 130. The write below goes over the same connection,
    // so one answer does not end it.
    EXPECT_EQ(Exchange(fd, i2c::BuildReadRequest(0x50, 128), 130), EdidAnswer(128));
    EXPECT_EQ(Exchange(fd, i2c::BuildWriteRequest(0x50), 1), (Bytes{0x01}));
    wdpnet::Close(fd);

    // A responder still waiting for its connection ends too, and frees the port.
    ASSERT_TRUE(sink->CreateReceiveI2CDataThread());
    sink->TerminateI2CThread();
    // Checked without waiting: the responder has to be finished by the time TerminateI2CThread
    // returns.
    EXPECT_FALSE(sink->I2CResponderRunning());
    ASSERT_TRUE(sink->CreateReceiveI2CDataThread());
    // Connecting again shows that the port can be taken by a new responder right after the old one
    // ended.
    ASSERT_TRUE(Pump([&] { return (fd = wdpnet::Connect(address.c_str(), i2c::kSinkI2CPort, 500)) >= 0; }));
    wdpnet::Close(fd);
    sink->TerminateI2CThread();
}

TEST_F(I2CResponderTest, OnlyTheSessionsSourceMayTakeItsOneConnection)
{
    MakeBareEngines();
    ASSERT_EQ(sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1), 1);

    // Another host on the loopback network is closed at once.
    const int stranger = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in own{}, peer{};
    own.sin_family = peer.sin_family = AF_INET;
    ::inet_pton(AF_INET, testsupport::OwnLoopbackAddress().c_str(), &own.sin_addr);
    ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    peer.sin_port = htons(i2c::kSinkI2CPort);
    // Binding first sets the address the connection comes from; the port is left at 0, so the
    // kernel picks one.
    ASSERT_EQ(::bind(stranger, reinterpret_cast<sockaddr *>(&own), sizeof own), 0);
    ASSERT_TRUE(Pump([&] { return ::connect(stranger, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0; }));
    // A well-formed request, so the close has to come from who is asking and not from what was
    // asked.
    wdpnet::SendAll(stranger, i2c::BuildReadRequest(0x50, 128));
    EXPECT_TRUE(ClosedByPeer(stranger, 30000));
    ::close(stranger);

    // The source still gets the responder.
    int fd = -1;
    // The refused connection must not have used up the single one the responder accepts.
    ASSERT_TRUE(Pump([&] { return (fd = wdpnet::Connect(address.c_str(), i2c::kSinkI2CPort, 500)) >= 0; }));
    EXPECT_EQ(Exchange(fd, i2c::BuildReadRequest(0x50, 128), 130), EdidAnswer(128));
    wdpnet::Close(fd);
    sink->TerminateI2CThread();
}

TEST_F(I2CResponderTest, TheSourcesReadReachesTheSinkOfTheSession)
{
    UseScenario();
    MakeEngines();
    EXPECT_FALSE(source->SendReadRequest(0x50, 128)); // no session: no sink port
    // Needs the routed engines: without the window's part being played, the session would not get
    // as far as telling the source the sink's I2C port.
    ASSERT_TRUE(StartSession());
    EXPECT_TRUE(source->SendReadRequest(0x50, 128));
    EXPECT_TRUE(source->SendWriteRequest(0x50));
}

} // namespace
} // namespace wdptest
