// A source and a sink on one host, through the real stand-ins: RTSP on
// 7236, the media plane, triggers from both ends, keep-alive, and what other
// clients of the port can do to a session.
#include "core/QnwlLib.h"
#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "tests/display/EngineFixture.h"
#include "tests/display/MediaObjects.h"
#include "tests/support/NamedCases.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>

namespace wdptest {
namespace {

using LoopbackTest = EngineTest;

TEST_F(LoopbackTest, SourceAndSinkReachPlayAndTheSinkDecodesTheNegotiatedSize)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());

    // The window's messages of a session, in their order.
    const std::vector<UINT> expected{MSG_SOURCE_START_SERVER,       MSG_SOURCE_RECEIVE_WPDCONNECT,
                                     MSG_SOURCE_CREATE_UIBC_THREAD, MSG_SOURCE_SET_SESSIONID_TO_DRIVER,
                                     MSG_SOURCE_PLAY_STREAM,        MSG_SOURCE_KEEPALIVE};
    std::vector<UINT> sourceSide;
    for (UINT m : messages)
        if (std::find(expected.begin(), expected.end(), m) != expected.end())
            sourceSide.push_back(m);
    sourceSide.resize(std::min(sourceSide.size(), expected.size()));
    EXPECT_EQ(sourceSide, expected);

    // Only 640x480 at 60 Hz is common to this screen and the sink.
    EXPECT_EQ(source->CaptureWidth(), 640);
    EXPECT_EQ(source->CaptureHeight(), 480);
    EXPECT_EQ(source->CaptureFrameRate(), 60);
    EXPECT_EQ(source->PrimarySinkIP(), address);
    EXPECT_EQ(source->SinkRTPPorts().iPort0, SINK_RTP_PORT0);
    EXPECT_EQ(source->SinkI2CPort(), 13050);
    EXPECT_FALSE(sink->SessionID().empty());
    EXPECT_EQ(std::to_string(source->GetSessionID(TRUE)), sink->SessionID());

    ASSERT_TRUE(WaitJournal("StreamDll_Frame(3,"));
    for (const std::string &line : Journal())
        if (line.rfind("StreamDll_Frame(", 0) == 0) {
            EXPECT_NE(line.find("640x480"), std::string::npos) << line;
        }
    EXPECT_EQ(sink->GetPlayerStateText(), "Playing");
}

TEST_F(LoopbackTest, PauseAndPlayWorkFromBothEnds)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());

    // The source's trigger reaches the sink, whose player asks for the pause.
    source->TriggerPause();
    ASSERT_TRUE(WaitMessage(MSG_SINK_SEND_PAUSE));
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_PAUSE_STREAM));
    ASSERT_TRUE(Pump([&] { return sink->GetPlayerStateText() == "Paused"; }));

    source->TriggerPlay();
    ASSERT_TRUE(WaitMessage(MSG_SINK_SEND_PLAY));
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_PLAY_STREAM, 2));

    // The sink's own requests.
    sink->RTSPPause();
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_PAUSE_STREAM, 2));
    sink->RTSPPlay();
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_PLAY_STREAM, 3));
    EXPECT_TRUE(Pump([&] { return sink->GetPlayerStateText() == "Playing"; }));
}

struct TeardownCase {
    const char *name;
    bool fromSource;
};
QN_CASE_PRINTS_ITS_NAME(TeardownCase)

class TeardownTest : public EngineTest, public ::testing::WithParamInterface<TeardownCase> {};

TEST_P(TeardownTest, EndsTheSessionOnBothSides)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    if (GetParam().fromSource)
        source->TriggerTeardown();
    else
        sink->Stop();
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_STOP_STREAM));
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_STOP_SERVER));
    EXPECT_FALSE(source->IsServerStarted());
    EXPECT_TRUE(Pump([&] { return sink->GetPlayerStateText() != "Playing"; }));
    // Everything the session's media made at either end is gone with it.
    ASSERT_TRUE(WaitJournal("WFD_Capture(released,"));
    ASSERT_TRUE(WaitJournal("StreamDll_Session(\"player released,"));
    for (const std::string &line : Journal()) {
        if (line.rfind("WFD_Capture(released,", 0) == 0 || line.rfind("StreamDll_Session(\"player released,", 0) == 0) {
            EXPECT_TRUE(displaytest::ReleasedAll(line)) << line;
        }
    }
    // The server is gone: a new one starts on the same port.
    EXPECT_TRUE(source->StartRTSPServer());
}

INSTANTIATE_TEST_SUITE_P(Ends, TeardownTest,
                         ::testing::Values(TeardownCase{"FromSource", true}, TeardownCase{"FromSink", false}),
                         testsupport::CaseName{});

// A sink that stops answering is gone: its connection closes, with no
// teardown (it said none), and the engine tells the window.
TEST_F(LoopbackTest, KeepAliveTimeOutEndsTheSession)
{
    UseScenario("DisplayModes=640x360@30\nKeepAliveMs=300\nAnswerKeepAlive=0\n");
    MakeEngines();
    ASSERT_TRUE(StartSession());
    source->SendKeepalive();
    ASSERT_TRUE(WaitJournal("StreamDll_Session(\"keep-alive probe left unanswered\")"));
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_SINK_LOST));
    EXPECT_TRUE(WaitMessage(MSG_SOURCE_STOP_SERVER));
    EXPECT_EQ(Count("QNWDP_Session(\"" + address + "\", \"keep-alive time-out: the sink stopped answering\")"), 1u);
    EXPECT_EQ(Count("QNWDP_Callback(49"), 0u);
    EXPECT_EQ(Count("QNWDP_Callback(25"), 0u);
    EXPECT_EQ(MessageCount(MSG_SOURCE_STOP_STREAM), 0u);
}

TEST_F(LoopbackTest, AnsweredKeepAliveKeepsTheSession)
{
    UseScenario("DisplayModes=640x360@30\nKeepAliveMs=300\n");
    MakeEngines();
    ASSERT_TRUE(StartSession());
    source->SendKeepalive();
    ASSERT_TRUE(WaitJournal("QNWDP_Callback(49"));
    EXPECT_EQ(MessageCount(MSG_SOURCE_STOP_STREAM), 0u);
    EXPECT_TRUE(source->IsServerStarted());
}

// The player library's path is a trace line: at the silent level the
// terminal shows nothing of it.
TEST_F(LoopbackTest, ThePlayerLibrarysPathIsATraceLine)
{
    UseScenario();
    const int level = QNWLAPI.nDebugMode;
    for (const int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        QNWLAPI.nDebugMode = mode;
        ::testing::internal::CaptureStderr();
        auto engine = std::make_unique<WDPSink>();
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(written.find("StreamDll.dll") != std::string::npos, mode == 3) << written;
    }
    QNWLAPI.nDebugMode = level;
}

TEST_F(LoopbackTest, PlayerCreatedWithThePrimarySinksOptionsAndPorts)
{
    MakeBareEngines();
    ASSERT_EQ(sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1), 1);
    EXPECT_EQ(Count("Create(4, "), 1u);
    EXPECT_EQ(Count("Set_RTPPort(55050, 0)"), 1u);
    EXPECT_EQ(Count("SetPath(\"rtsp://" + address + ":7236\", 2, "), 1u);
    EXPECT_EQ(Count("Set_SupportVideo(0x0001FFFF, 0x3FFFFFFF, 0x00000FFF)"), 1u);
    EXPECT_EQ(Count("Set_Role(1)"), 1u);
    EXPECT_EQ(Count("Set_UIBCData(2, \"Keyboard/USB, Mouse/USB\", 3, -1)"), 1u);
    // No source listens: the player ends in an error, and a new connect may
    // start it again.
    ASSERT_TRUE(Pump([&] { return sink->GetPlayerStateText() == "Error"; }));
    EXPECT_EQ(sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1), 1);
}

TEST_F(LoopbackTest, SecondarySinkUsesPortOneAndTheInputSlave)
{
    MakeBareEngines();
    ASSERT_EQ(sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 2), 1);
    EXPECT_EQ(Count("Set_RTPPort(0, 55150)"), 1u);
    EXPECT_EQ(Count("SetPath(\"rtsp://" + address +
                    ":7236\", 3, {\":rtp-caching=300\", \":rtsp-caching=300\", "
                    "\":input-slave=rtp://@:55150\"})"),
              1u);
}

TEST_F(LoopbackTest, ConnectRefusedForTheSourceRoleAndWithoutPort)
{
    UseScenario();
    MakeEngines();
    EXPECT_EQ(sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 0), -1);
    EXPECT_EQ(sink->ConnectRTSPServer(address.c_str(), 0, 1), -1);
    EXPECT_EQ(Count("Create("), 0u);
}

TEST_F(LoopbackTest, TriggerWithoutConnectedSinkSendsNothing)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(source->StartRTSPServer());
    source->TriggerPlay();
    EXPECT_EQ(Count("QNWDP_TriggerMethod"), 0u);
}

TEST_F(LoopbackTest, StopOfAStoppedServerIsAFailure)
{
    UseScenario();
    MakeEngines();
    EXPECT_FALSE(source->StopRTSPServer());
    ASSERT_TRUE(source->StartRTSPServer());
    EXPECT_FALSE(source->StartRTSPServer());
    EXPECT_TRUE(source->StopRTSPServer());
}

// What the peers negotiated reaches the encoder, and the stream's own
// sequence parameter set says it, as GStreamer's H.264 parser reads it at
// the sink.
struct StreamCase {
    const char *name;
    bool preferredDisplayMode; // the sink's: the source then uses 66 / 40
    const char *codecCall;     // what the source engine gives the encoder
    const char *profile;       // h264parse's caps
    const char *level;
};
QN_CASE_PRINTS_ITS_NAME(StreamCase)

class StreamTest : public EngineTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamTest, CarriesTheNegotiatedProfileAndLevel)
{
    UseScenario();
    MakeEngines();
    sink->m_bSupportPreferredDisplayMode = GetParam().preferredDisplayMode;
    ASSERT_TRUE(StartSession());
    EXPECT_EQ(Count(GetParam().codecCall), 1u);
    ASSERT_TRUE(WaitJournal("StreamDll_Stream("));
    EXPECT_EQ(Count(std::string("StreamDll_Stream(\"") + GetParam().profile + "\", \"" + GetParam().level + "\", "), 1u)
        << "the stream says " << [&] {
               for (const std::string &line : Journal())
                   if (line.rfind("StreamDll_Stream(", 0) == 0)
                       return line;
               return std::string();
           }();
}

// Both sides offer constrained baseline and constrained high at levels 3.1
// to 4.2: the highest of each is taken (profile_idc 100, level_idc 42). The
// encoder uses no B-frames and progressive pictures, but does not flag the
// stream as constrained, so the parser names profile_idc 100 "high".
INSTANTIATE_TEST_SUITE_P(Negotiated, StreamTest,
                         ::testing::Values(StreamCase{"ConstrainedHighAtLevel42", false,
                                                      "WFD_SetVideoCodecParameter(100, 42)", "high", "4.2"},
                                           StreamCase{"PreferredDisplayMode", true,
                                                      "WFD_SetVideoCodecParameter(66, 40)", "constrained-baseline",
                                                      "4"}),
                         testsupport::CaseName{});

// The source's sending socket is connected to the sink's port, as the
// kernel lists it: another sender's datagrams to it are dropped before they
// take room in its queue.
TEST_F(LoopbackTest, TheSourcesMediaSocketIsConnectedToTheSinksPort)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(WaitJournal("WFD_Capture(started"));
    const std::string self = address + ":" + std::to_string(WFD_SOURCE_RTP_PORT0);
    const std::string sink = address + ":" + std::to_string(source->SinkRTPPorts().iPort0);
    std::string line;
    for (const std::string &l : Journal())
        if (l.rfind("WFD_Capture(started", 0) == 0)
            line = l;
    ASSERT_NE(line.find(", " + self + ", " + sink + ","), std::string::npos) << line;
    // /proc/net/udp: "sl local remote ..." with addresses as hex words.
    const auto hex = [](const std::string &a, int port) {
        in_addr in{};
        ::inet_pton(AF_INET, a.c_str(), &in);
        char text[16];
        std::snprintf(text, sizeof text, "%08X:%04X", in.s_addr, static_cast<unsigned>(port));
        return std::string(text);
    };
    const std::string local = hex(address, WFD_SOURCE_RTP_PORT0);
    std::string remote = "not listed";
    std::ifstream udp("/proc/net/udp");
    for (std::string row; std::getline(udp, row);) {
        char own[32] = {}, peer[32] = {};
        if (std::sscanf(row.c_str(), " %*s %31s %31s", own, peer) == 2 && own == local)
            remote = peer;
    }
    EXPECT_EQ(remote, hex(address, source->SinkRTPPorts().iPort0));
}

using ServerTest = EngineTest;

TEST_F(ServerTest, ASilentClientFromTheSinksOwnAddressNeitherJoinsNorEndsThePlayingSession)
{
    UseScenario("DisplayModes=640x360@30\nKeepAliveMs=1000\n");
    MakeEngines();
    ASSERT_TRUE(StartSession());

    // This process's connections leave from the sink's address.
    const int stray = wdpnet::Connect(address.c_str(), QNWDP_RTSP_PORT, 3000);
    ASSERT_GE(stray, 0);
    std::string received;
    EXPECT_TRUE(ClosedByPeer(stray, 30000, &received)); // refused, not served
    EXPECT_EQ(received, "");
    // Keep-alives still go to the sink that plays, which answers them.
    source->SendKeepalive();
    EXPECT_TRUE(WaitJournal("QNWDP_Callback(49,"));
    Pump([] { return false; }, std::chrono::milliseconds(1500)); // past the keep-alive time-out
    int copy = stray;
    wdpnet::Close(copy);
    EXPECT_EQ(Count("QNWDP_Callback(0,"), 1u);
    EXPECT_EQ(MessageCount(MSG_SOURCE_STOP_STREAM), 0u);
    EXPECT_TRUE(source->IsServerStarted());
    EXPECT_EQ(sink->GetPlayerStateText(), "Playing");
}

// Connections that say nothing, from the sink's own address, are served
// side by side with the sink's, which plays; the first set up is the
// session, and the others are closed. Beyond four in set-up, the oldest
// gives way. The silent ones are given all the time a loaded machine may
// take to bring the sink in.
TEST_F(ServerTest, ConnectionsStillInSetUpDoNotKeepTheSinkOut)
{
    UseScenario("DisplayModes=640x360@30\nKeepAliveMs=2000\nAnswerMs=120000\n");
    MakeEngines();
    ASSERT_TRUE(source->StartRTSPServer());
    std::vector<int> silent;
    for (int i = 0; i < 5; ++i) {
        silent.push_back(wdpnet::Connect(address.c_str(), QNWDP_RTSP_PORT, 3000));
        ASSERT_GE(silent.back(), 0);
    }
    EXPECT_TRUE(ClosedByPeer(silent.front(), 30000)) << "the oldest gave way";
    EXPECT_TRUE(WaitJournal("QNWDP_Session(\"" + address + "\", \"gave way to a newer connection\")"));

    ASSERT_EQ(sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1), 1);
    ASSERT_TRUE(WaitMessage(MSG_SINK_RECEIVE_M7_OK));
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_PLAY_STREAM));
    EXPECT_TRUE(Pump([&] { return sink->GetPlayerStateText() == "Playing"; }));
    for (size_t i = 1; i < silent.size(); ++i) {
        EXPECT_TRUE(ClosedByPeer(silent[i], 30000)) << i;
    }
    // The sink's coming made the oldest of the four give way as well.
    EXPECT_EQ(Count("QNWDP_Session(\"" + address + "\", \"gave way to a newer connection\")"), 2u);
    EXPECT_EQ(Count("QNWDP_Session(\"" + address + "\", \"another connection's session was set up first\")"), 3u);
    // Their ends are not the session's.
    EXPECT_EQ(MessageCount(MSG_SOURCE_SINK_LOST), 0u);
    EXPECT_EQ(std::to_string(source->GetSessionID(TRUE)), sink->SessionID());
    for (int &fd : silent)
        wdpnet::Close(fd);
    source->SendKeepalive();
    EXPECT_TRUE(WaitJournal("QNWDP_Callback(49,"));
}

TEST_F(ServerTest, ThousandConnectionsWhileASessionPlaysLeaveNoDescriptorOrThreadBehind)
{
    UseScenario("DisplayModes=640x360@30\nKeepAliveMs=2000\n");
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(WaitJournal("StreamDll_Frame(3,"));
    const size_t descriptors = OpenDescriptors();
    const size_t threads = Threads();

    for (int i = 0; i < 1000; ++i) {
        int fd = wdpnet::Connect(address.c_str(), QNWDP_RTSP_PORT, 3000);
        ASSERT_GE(fd, 0) << i;
        if (i % 10 == 0) // some start a request, some say nothing
            wdpnet::SendAll(fd, std::span<const BYTE>(reinterpret_cast<const BYTE *>("OPTIONS * RTS"), 13));
        if (i % 2 == 0) { // some close first, some are closed by the source
            EXPECT_TRUE(ClosedByPeer(fd, 30000)) << i;
        }
        wdpnet::Close(fd);
        if (i % 100 == 0)
            DispatchPostedMessages();
    }
    // Held at once rather than one after the other.
    std::vector<int> held;
    for (int i = 0; i < 64; ++i)
        held.push_back(wdpnet::Connect(address.c_str(), QNWDP_RTSP_PORT, 3000));
    EXPECT_LE(Threads(), threads);
    for (int &fd : held) {
        EXPECT_TRUE(ClosedByPeer(fd, 30000));
        wdpnet::Close(fd);
    }

    EXPECT_TRUE(Pump([&] { return OpenDescriptors() <= descriptors && Threads() <= threads; }))
        << OpenDescriptors() << " descriptors (" << descriptors << " before), " << Threads() << " threads (" << threads
        << " before)";
    source->SendKeepalive();
    EXPECT_TRUE(WaitJournal("QNWDP_Callback(49,"));
    EXPECT_EQ(Count("QNWDP_Callback(0,"), 1u);
    EXPECT_EQ(MessageCount(MSG_SOURCE_STOP_STREAM), 0u);
    EXPECT_EQ(sink->GetPlayerStateText(), "Playing");
}

TEST_F(ServerTest, ARequestThatDoesNotCompleteInTimeIsDropped)
{
    MakeBareEngines();
    ASSERT_TRUE(source->StartRTSPServer());
    const int fd = wdpnet::Connect(address.c_str(), QNWDP_RTSP_PORT, 3000);
    ASSERT_GE(fd, 0);
    // A byte now and then, never the end of the header.
    const std::string trickle = "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nX-Slow: " + std::string(200, 'a');
    bool closed = false;
    for (size_t i = 0; i < trickle.size() && !closed; ++i) {
        if (wdpnet::SendAll(fd, std::span<const BYTE>(reinterpret_cast<const BYTE *>(&trickle[i]), 1)) != 1)
            break;
        closed = ClosedByPeer(fd, 200);
    }
    int copy = fd;
    wdpnet::Close(copy);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(WaitJournal("QNWDP_Callback(1,"));
    EXPECT_EQ(Count("QNWDP_Session(\"" + address + "\", \"a message not complete in time: dropped\")"), 1u);
    // The next sink is served.
    const int next = wdpnet::Connect(address.c_str(), QNWDP_RTSP_PORT, 3000);
    ASSERT_GE(next, 0);
    EXPECT_TRUE(WaitJournal("QNWDP_Callback(0,", 2));
    int nextCopy = next;
    wdpnet::Close(nextCopy);
}

} // namespace
} // namespace wdptest
