// Every endpoint a peer reaches, met by a peer of another local account on
// the loopback network that all accounts share: its connection is refused
// before a byte of the session passes either way, its datagrams go no
// further, the log and the window say so, and the session goes on with the
// user's own peer.
#include "core/QnwlLib.h"
#include "display/UIBCPacket.h"
#include "display/WDPI2C.h"
#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/win32/Refusals.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/NamedCases.h"
#include "tests/support/OtherAccount.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace wdptest {
namespace {

using namespace std::chrono_literals;
using testsupport::OtherAccount;
using Role = OtherAccount::Role;

constexpr const char *kOptions = "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nRequire: org.wfa.wfd1.0\r\n\r\n";

// An RTP datagram of the stream's kind carrying one empty transport packet.
std::string RtpDatagram()
{
    std::string d = {'\x80', '\x21', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    std::string ts(188, '\xFF');
    ts[0] = 0x47;
    ts[1] = 0x1F;
    ts[2] = static_cast<char>(0xFF);
    ts[3] = 0x10;
    return d + ts;
}

// No socket holds the UDP port on the address.
bool UdpPortFree(const std::string &address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0;
    ::close(fd);
    return free;
}

class AccountTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_level = QNWLAPI.nDebugMode;
        if (const std::string why = OtherAccount::Unavailable(); !why.empty())
            GTEST_SKIP() << "no peer of another account: " << why;
        QNWLAPI.nDebugMode = 1;
        ::testing::internal::CaptureStderr();
        m_capturing = true;
    }

    void TearDown() override
    {
        if (m_capturing)
            Log();
        other.reset();
        QNWLAPI.nDebugMode = m_level;
        EngineTest::TearDown();
    }

    // What the program logged so far in the test.
    const std::string &Log()
    {
        if (m_capturing) {
            m_log += ::testing::internal::GetCapturedStderr();
            m_capturing = false;
        }
        return m_log;
    }

    void StartOther(const OtherAccount::Plan &plan)
    {
        other = std::make_unique<OtherAccount>(plan);
        ASSERT_TRUE(other->Ready()) << other->Failure();
    }

    // The other account's connection closed by the program, what it saw.
    OtherAccount::Seen ClosedOnIt()
    {
        EXPECT_TRUE(Pump([&] { return other->Ended(); }, 15s)) << "the other account's connection stays open";
        return other->Finish(0ms);
    }

    // The window was told of the other account's peer at the address, and
    // the log names it with its account.
    void ExpectRefusalSaid(const std::string &at)
    {
        in_addr a{};
        ::inet_pton(AF_INET, at.c_str(), &a);
        EXPECT_TRUE(Pump([&] {
            for (const auto &[address, uid] : refusals)
                if (address == a.s_addr && uid == static_cast<LPARAM>(OtherAccount::kUid))
                    return true;
            return false;
        })) << "the window is not told";
        const std::string &log = Log();
        EXPECT_NE(log.find("refused " + at + ":"), std::string::npos) << log;
        EXPECT_NE(log.find("another account's (uid 65534)"), std::string::npos) << log;
    }

    // The stranger's address: another host on the test's network.
    std::string stranger = testsupport::OwnLoopbackAddress();
    std::unique_ptr<OtherAccount> other;

private:
    int m_level = 0;
    bool m_capturing = false;
    std::string m_log;
};

class Endpoints;
struct EndpointCase {
    const char *name;
    void (*run)(Endpoints &t);
};
QN_CASE_PRINTS_ITS_NAME(EndpointCase)

class Endpoints : public AccountTest, public ::testing::WithParamInterface<EndpointCase> {
public:
    // The source's RTSP server: a television of another account connects
    // from the sink's address.
    static void SourcesServer(Endpoints &t);
    // The sink's RTSP client: another account's phone listens where the
    // sink looks for its source, and speaks first.
    static void SinksClient(Endpoints &t);
    // The source's back-channel server: another account connects from the
    // sink's address and sends an input.
    static void SourcesBackChannel(Endpoints &t);
    // The sink's back-channel client: another account holds the source's
    // back-channel port.
    static void SinksBackChannel(Endpoints &t);
    // The sink's I2C responder: another account connects from the source's
    // address and asks for the display's data.
    static void SinksI2CResponder(Endpoints &t);
    // The source's I2C requests: another account holds the sink's I2C port.
    static void SourcesI2CRequests(Endpoints &t);
    // The sink's media: another account sends datagrams to its RTP port.
    static void SinksStream(Endpoints &t);
    // The source's media: another account holds the sink's RTP port.
    static void SourcesStream(Endpoints &t);
};

TEST_P(Endpoints, AnotherAccountsPeerIsRefusedAndTheUsersOwnIsServed)
{
    GetParam().run(*this);
}

void Endpoints::SourcesServer(Endpoints &t)
{
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.source->StartRTSPServer());
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Connect, t.address, 0, t.address, QNWDP_RTSP_PORT, ""}));
    const OtherAccount::Seen seen = t.ClosedOnIt();
    EXPECT_TRUE(seen.closedByPeer);
    EXPECT_EQ(seen.received, "") << "a byte of the session reached the other account";
    t.ExpectRefusalSaid(t.address);
    EXPECT_EQ(t.MessageCount(MSG_SOURCE_RECEIVE_WPDCONNECT), 0u);

    ASSERT_EQ(t.sink->ConnectRTSPServer(t.address.c_str(), QNWDP_RTSP_PORT, 1), 1);
    EXPECT_TRUE(t.WaitMessage(MSG_SINK_RECEIVE_M7_OK) && t.WaitMessage(MSG_SOURCE_PLAY_STREAM));
}

void Endpoints::SinksClient(Endpoints &t)
{
    t.UseScenario();
    t.MakeEngines();
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Listen, t.stranger, QNWDP_RTSP_PORT, "", 0, kOptions}));
    ASSERT_EQ(t.sink->ConnectRTSPServer(t.stranger.c_str(), QNWDP_RTSP_PORT, 1), 1);
    const OtherAccount::Seen seen = t.ClosedOnIt();
    EXPECT_TRUE(seen.connected);
    EXPECT_EQ(seen.received, "") << "a byte of the session reached the other account";
    t.ExpectRefusalSaid(t.stranger);
    EXPECT_TRUE(t.Pump([&] { return t.sink->GetPlayerStateText() == "Error"; }));

    ASSERT_TRUE(t.source->StartRTSPServer());
    ASSERT_EQ(t.sink->ConnectRTSPServer(t.address.c_str(), QNWDP_RTSP_PORT, 1), 1);
    EXPECT_TRUE(t.WaitMessage(MSG_SINK_RECEIVE_M7_OK));
}

void Endpoints::SourcesBackChannel(Endpoints &t)
{
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.StartSession());
    ASSERT_TRUE(t.Pump([&] { return t.source->UIBCServerRunning(); }));
    const std::vector<BYTE> move = uibc::BuildUIBCPacket(true, 2, 1, 2, 0, 0);
    ASSERT_NO_FATAL_FAILURE(t.StartOther(
        {Role::Connect, t.address, 0, t.address, WDPSource::kUIBCPort, std::string(move.begin(), move.end())}));
    const OtherAccount::Seen seen = t.ClosedOnIt();
    EXPECT_TRUE(seen.closedByPeer);
    EXPECT_EQ(seen.received, "");
    t.ExpectRefusalSaid(t.address);
    EXPECT_TRUE(t.injector.Events().empty()) << "the other account's input reached the desktop";

    ASSERT_NE(t.sink->SnUIBC(), 0);
    ASSERT_TRUE(t.sink->SendMouseMoveUIBC(2, 500, 200, 0, 0));
    EXPECT_TRUE(t.Pump([&] { return t.injector.Events() == std::vector<QnInputEvent>{QnCursorEvent(500, 200)}; }));
}

void Endpoints::SinksBackChannel(Endpoints &t)
{
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Listen, t.address, WDPSource::kUIBCPort, "", 0, ""}));
    t.UseScenario();
    t.MakeEngines();
    t.route = false;
    ASSERT_TRUE(t.source->StartRTSPServer());
    ASSERT_EQ(t.sink->ConnectRTSPServer(t.address.c_str(), QNWDP_RTSP_PORT, 1), 1);
    ASSERT_TRUE(t.WaitMessage(MSG_SOURCE_RECEIVE_WPDCONNECT));
    t.source->StartSession();
    ASSERT_TRUE(t.WaitMessage(MSG_SINK_ENABLE_UIBC));
    EXPECT_EQ(t.sink->SnUIBC(), 0);
    EXPECT_FALSE(t.sink->SendMouseMoveUIBC(2, 500, 200, 0, 0));
    const OtherAccount::Seen seen = t.ClosedOnIt();
    EXPECT_EQ(seen.received, "") << "an input reached the other account";
    t.ExpectRefusalSaid(t.address);

    ASSERT_TRUE(t.source->CreateReceiveUIBCDataThread());
    ASSERT_TRUE(t.Pump([&] { return t.sink->SnUIBC() != 0; }));
    ASSERT_TRUE(t.sink->SendMouseMoveUIBC(2, 500, 200, 0, 0));
    EXPECT_TRUE(t.Pump([&] { return t.injector.Events() == std::vector<QnInputEvent>{QnCursorEvent(500, 200)}; }));
}

// What the responder answers the test, from the source's address.
std::vector<BYTE> ReadEdid(const std::string &address)
{
    const int fd = wdpnet::Connect(address.c_str(), i2c::kSinkI2CPort, 3000);
    const std::vector<BYTE> request = i2c::BuildReadRequest(0x50, 128);
    std::vector<BYTE> got;
    if (fd >= 0 && wdpnet::SendAll(fd, request) == static_cast<long>(request.size()))
        while (got.size() < 130 && wdpnet::WaitReadable(fd, 5000) == 1) {
            BYTE buf[512];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
    int copy = fd;
    wdpnet::Close(copy);
    return got;
}

void Endpoints::SinksI2CResponder(Endpoints &t)
{
    t.MakeBareEngines();
    ASSERT_EQ(t.sink->ConnectRTSPServer(t.address.c_str(), QNWDP_RTSP_PORT, 1), 1);
    // It listens once a connection from elsewhere is closed by it.
    ASSERT_TRUE(t.Pump([&] {
        sockaddr_in own{}, port{};
        own.sin_family = port.sin_family = AF_INET;
        ::inet_pton(AF_INET, t.stranger.c_str(), &own.sin_addr);
        ::inet_pton(AF_INET, t.address.c_str(), &port.sin_addr);
        port.sin_port = htons(i2c::kSinkI2CPort);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool listens = ::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) == 0 &&
                             ::connect(fd, reinterpret_cast<sockaddr *>(&port), sizeof port) == 0;
        ::close(fd);
        return listens;
    }));
    const std::vector<BYTE> read = i2c::BuildReadRequest(0x50, 128);
    ASSERT_NO_FATAL_FAILURE(t.StartOther(
        {Role::Connect, t.address, 0, t.address, i2c::kSinkI2CPort, std::string(read.begin(), read.end())}));
    const OtherAccount::Seen seen = t.ClosedOnIt();
    EXPECT_TRUE(seen.closedByPeer);
    EXPECT_EQ(seen.received, "") << "the display's data reached the other account";
    t.ExpectRefusalSaid(t.address);

    EXPECT_EQ(ReadEdid(t.address).size(), 130u) << "the source's own request";
    t.sink->TerminateI2CThread();
}

void Endpoints::SourcesI2CRequests(Endpoints &t)
{
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Listen, t.address, i2c::kSinkI2CPort, "", 0, ""}));
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.StartSession());
    EXPECT_FALSE(t.source->SendReadRequest(0x50, 128));
    const OtherAccount::Seen seen = t.ClosedOnIt();
    EXPECT_EQ(seen.received, "") << "a request reached the other account";
    t.ExpectRefusalSaid(t.address);

    ASSERT_TRUE(t.sink->CreateReceiveI2CDataThread());
    EXPECT_TRUE(t.Pump([&] { return t.source->SendReadRequest(0x50, 128) != FALSE; }));
    t.sink->TerminateI2CThread();
}

void Endpoints::SinksStream(Endpoints &t)
{
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.StartSession());
    ASSERT_TRUE(t.WaitJournal("StreamDll_Frame(3,"));
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Send, t.address, 0, t.address, SINK_RTP_PORT0, RtpDatagram()}));
    // The sink's socket is connected to the source's: the kernel drops the
    // other account's datagrams before the player sees one.
    const size_t frames = t.Count("StreamDll_Frame(");
    EXPECT_TRUE(t.Pump([&] { return t.Count("StreamDll_Frame(") > frames; })) << "the source's stream goes on";
    t.other->Finish(0ms);
    EXPECT_EQ(t.Count("StreamDll_Session(\"refused "), 0u) << "a datagram reached the player";
}

void Endpoints::SourcesStream(Endpoints &t)
{
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.StartSession());
    ASSERT_TRUE(t.WaitJournal("StreamDll_Frame(3,"));
    // The sink goes, the capture sends on, and another account's socket
    // takes the sink's port: the source sends nothing there.
    const int port = t.source->SinkRTPPorts().iPort0;
    ASSERT_GT(port, 0);
    t.route = false;
    t.sink->Stop();
    ASSERT_TRUE(t.WaitJournal("WFD_Capture(\"not sent to " + t.address + ":" + std::to_string(port) +
                              ": no socket is there\")"));
    ASSERT_TRUE(UdpPortFree(t.address, port));
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Receive, t.address, port, "", 0, ""}));
    ASSERT_TRUE(t.WaitJournal("WFD_Capture(\"not sent to " + t.address + ":" + std::to_string(port) +
                              ": its socket is another account's (uid 65534)\")"))
        << "the stream went to the other account";
    const OtherAccount::Seen seen = t.other->Finish(0ms);
    EXPECT_EQ(seen.datagrams, 0) << "the stream reached the other account";
}

INSTANTIATE_TEST_SUITE_P(Peers, Endpoints,
                         ::testing::Values(EndpointCase{"SourcesRtspServer", &Endpoints::SourcesServer},
                                           EndpointCase{"SinksRtspClient", &Endpoints::SinksClient},
                                           EndpointCase{"SourcesBackChannelServer", &Endpoints::SourcesBackChannel},
                                           EndpointCase{"SinksBackChannelClient", &Endpoints::SinksBackChannel},
                                           EndpointCase{"SinksI2CResponder", &Endpoints::SinksI2CResponder},
                                           EndpointCase{"SourcesI2CRequests", &Endpoints::SourcesI2CRequests},
                                           EndpointCase{"SinksStream", &Endpoints::SinksStream},
                                           EndpointCase{"SourcesStream", &Endpoints::SourcesStream}),
                         testsupport::CaseName{});

// A port of the session held by another account before the session: where
// the session names its port to the peer (the media ports of SETUP), it
// takes a free one and plays on it; where the port is fixed, the log and the
// window say which port is taken and by whose socket.
class TakenPorts;
struct TakenPortCase {
    const char *name;
    void (*run)(TakenPorts &t);
};
QN_CASE_PRINTS_ITS_NAME(TakenPortCase)

class TakenPorts : public AccountTest, public ::testing::WithParamInterface<TakenPortCase> {
public:
    // What a taken port is said with, for the other account's socket.
    std::string Taken(const char *kind, int port) const
    {
        return std::string(kind) + " port " + std::to_string(port) + " of " + address +
               " is held by another account (uid 65534)";
    }

    // The sink's RTP port (55050): it names another in its capabilities.
    static void SinksMediaPort(TakenPorts &t);
    // The source's RTP port (55650): it names another in its answer to SETUP
    // and sends from it.
    static void SourcesMediaPort(TakenPorts &t);
    // The source's back-channel port (10600): the session plays without it.
    static void BackChannelPort(TakenPorts &t);
    // The sink's I2C port (13050): the session plays without it.
    static void I2CPort(TakenPorts &t);
    // The source's RTSP port (7236): no session.
    static void RtspPort(TakenPorts &t);
};

TEST_P(TakenPorts, AreSaidWithTheirHolderOrLeftForAFreePort)
{
    GetParam().run(*this);
}

void TakenPorts::SinksMediaPort(TakenPorts &t)
{
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Receive, t.address, SINK_RTP_PORT0, "", 0, ""}));
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.StartSession());
    EXPECT_TRUE(t.WaitJournal("StreamDll_Frame(3,")) << "the stream does not play";
    const int port = t.source->SinkRTPPorts().iPort0;
    EXPECT_NE(port, SINK_RTP_PORT0);
    EXPECT_EQ(t.Count("StreamDll_Session(\"" + t.Taken("UDP", SINK_RTP_PORT0) + ": the session takes port " +
                      std::to_string(port) + "\")"),
              1u);
    EXPECT_EQ(t.other->Finish(0ms).datagrams, 0) << "the stream reached the other account";
}

void TakenPorts::SourcesMediaPort(TakenPorts &t)
{
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Receive, t.address, WFD_SOURCE_RTP_PORT0, "", 0, ""}));
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.StartSession());
    EXPECT_TRUE(t.WaitJournal("StreamDll_Frame(3,")) << "the stream does not play";
    const std::string said =
        "QNWDP_Session(\"" + t.address + "\", \"" + t.Taken("UDP", WFD_SOURCE_RTP_PORT0) + ": the session takes port ";
    EXPECT_EQ(t.Count(said), 1u);
    EXPECT_EQ(t.Count("WFD_Capture(\"not started"), 0u);
    EXPECT_EQ(t.other->Finish(0ms).datagrams, 0);
}

void TakenPorts::BackChannelPort(TakenPorts &t)
{
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Hold, t.address, WDPSource::kUIBCPort, "", 0, ""}));
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.StartSession());
    EXPECT_TRUE(t.WaitMessage(MSG_WDP_PORT_TAKEN)) << "the window is not told";
    EXPECT_EQ(wdpnet::TakenPortText(), t.Taken("TCP", WDPSource::kUIBCPort));
    EXPECT_NE(t.Log().find("UIBC: does not start: " + t.Taken("TCP", WDPSource::kUIBCPort)), std::string::npos)
        << t.Log();
    EXPECT_TRUE(t.WaitJournal("StreamDll_Frame(3,")) << "the session does not play on";
}

void TakenPorts::I2CPort(TakenPorts &t)
{
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Hold, t.address, i2c::kSinkI2CPort, "", 0, ""}));
    t.UseScenario();
    t.MakeEngines();
    ASSERT_TRUE(t.StartSession());
    EXPECT_TRUE(t.WaitMessage(MSG_WDP_PORT_TAKEN)) << "the window is not told";
    EXPECT_EQ(wdpnet::TakenPortText(), t.Taken("TCP", i2c::kSinkI2CPort));
    EXPECT_NE(t.Log().find("I2C: does not start: " + t.Taken("TCP", i2c::kSinkI2CPort)), std::string::npos) << t.Log();
    EXPECT_TRUE(t.WaitJournal("StreamDll_Frame(3,")) << "the session does not play on";
}

void TakenPorts::RtspPort(TakenPorts &t)
{
    ASSERT_NO_FATAL_FAILURE(t.StartOther({Role::Hold, t.address, QNWDP_RTSP_PORT, "", 0, ""}));
    t.UseScenario();
    t.MakeEngines();
    EXPECT_FALSE(t.source->StartRTSPServer());
    EXPECT_EQ(t.source->ServerPortTaken(), t.Taken("TCP", QNWDP_RTSP_PORT));
    EXPECT_NE(t.Log().find("RTSP server: does not start: " + t.Taken("TCP", QNWDP_RTSP_PORT)), std::string::npos)
        << t.Log();
}

INSTANTIATE_TEST_SUITE_P(Ports, TakenPorts,
                         ::testing::Values(TakenPortCase{"SinksMediaPort", &TakenPorts::SinksMediaPort},
                                           TakenPortCase{"SourcesMediaPort", &TakenPorts::SourcesMediaPort},
                                           TakenPortCase{"BackChannelPort", &TakenPorts::BackChannelPort},
                                           TakenPortCase{"I2CPort", &TakenPorts::I2CPort},
                                           TakenPortCase{"RtspPort", &TakenPorts::RtspPort}),
                         testsupport::CaseName{});

// Another account floods the session while it plays: the sink's media port
// with datagrams, the back channel with connections. The picture goes on
// updating and the sink's own input connection is served while the flood
// lasts (how fast, the benchmark measures), and the flood costs the log a
// line a peer and interval.
using Floods = AccountTest;

// Refusal lines that name the peer, at most one a peer for each interval begun.
size_t LinesAllowed(std::chrono::steady_clock::duration lasted)
{
    return static_cast<size_t>(lasted / QnRefusals::kInterval) + 1;
}

size_t Occurrences(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST_F(Floods, OfDatagramsLeaveThePictureUpdating)
{
    UseScenario("DisplayModes=640x360@30\nJournalFrames=1\n");
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(WaitJournal("StreamDll_Frame(3,"));
    const int port = source->SinkRTPPorts().iPort0;
    ASSERT_NO_FATAL_FAILURE(StartOther({Role::FloodDatagrams, address, 0, address, port, RtpDatagram()}));
    const size_t frames = Count("StreamDll_Frame(");
    EXPECT_TRUE(Pump([&] { return Count("StreamDll_Frame(") > frames + 60; })) << "the picture stopped";
    const OtherAccount::Seen seen = other->Finish(0ms);
    EXPECT_GT(seen.sent, 0);
    EXPECT_EQ(Count("StreamDll_Session(\"refused "), 0u) << "the flood reached the player";
}

TEST_F(Floods, OfConnectionsLeaveTheSinksInputServedAndTheLogShort)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
    const auto began = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartOther({Role::FloodConnections, address, 0, address, WDPSource::kUIBCPort, ""}));
    // Refused connections of the flood are seen before the sink connects.
    ASSERT_TRUE(Pump([&] { return !refusals.empty(); })) << "the flood is not refused";
    ASSERT_NE(sink->SnUIBC(), 0) << "the sink's own connection is kept out";
    ASSERT_TRUE(sink->SendMouseMoveUIBC(2, 500, 200, 0, 0));
    EXPECT_TRUE(Pump([&] { return injector.Events() == std::vector<QnInputEvent>{QnCursorEvent(500, 200)}; }))
        << "the sink's input is not served";
    const OtherAccount::Seen seen = other->Finish(0ms);
    const size_t allowed = LinesAllowed(std::chrono::steady_clock::now() - began);
    const std::string &log = Log();
    EXPECT_LE(Occurrences(log, "UIBC: refused " + address + ":"), allowed) << seen.sent << " connections\n" << log;
    EXPECT_LE(refusals.size(), allowed) << "messages to the window";
}

} // namespace
} // namespace wdptest
