// The input back channel: the sink's packets, the source's parser and the
// events it injects, and who may connect.
#include "display/UIBCPacket.h"
#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/NamedCases.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace wdptest {
namespace {

using Bytes = std::vector<BYTE>;
using Events = std::vector<QnInputEvent>;

Events Parse(const Bytes &bytes, int lastZoom = 0, uibc::Outcome expected = uibc::Outcome::Ok)
{
    QnRecordingInjector recorder;
    QnSetInputInjector(&recorder);
    std::atomic<int> zoom{lastZoom};
    const uibc::Result r = uibc::HandleUIBCPackets(bytes, zoom);
    QnSetInputInjector(nullptr);
    EXPECT_EQ(r.outcome, expected);
    return recorder.Events();
}

Bytes Packet(bool generic, int type, int x, int y, int d1, int d2)
{
    return uibc::BuildUIBCPacket(generic, type, x, y, d1, d2);
}

QnInputEvent Down(BYTE vk)
{
    return QnKeyEvent(vk, true);
}

QnInputEvent Up(BYTE vk)
{
    return QnKeyEvent(vk, false);
}

struct PacketCase {
    const char *name;
    Bytes packet;
    Events events;
    int lastZoom = 0;
};
QN_CASE_PRINTS_ITS_NAME(PacketCase)

class PacketTest : public ::testing::TestWithParam<PacketCase> {};

TEST_P(PacketTest, InjectsTheEvents)
{
    EXPECT_EQ(Parse(GetParam().packet, GetParam().lastZoom), GetParam().events);
}

const BYTE A = 65;

INSTANTIATE_TEST_SUITE_P(
    Packets, PacketTest,
    ::testing::Values(
        PacketCase{"GenericMove", Packet(true, 2, 500, 200, 0, 0), {QnCursorEvent(500, 200)}},
        PacketCase{"GenericLeftDown",
                   Packet(true, 0, 10, 20, 0, 0),
                   {QnMouseEvent(MOUSEEVENTF_LEFTDOWN, 10, 20)}},
        PacketCase{"GenericLeftUp", Packet(true, 1, 10, 20, 0, 0), {QnMouseEvent(MOUSEEVENTF_LEFTUP, 10, 20)}},
        PacketCase{"GenericKeyDownWithSecondKey", Packet(true, 3, 0, 0, A, 0x0142), {Down(A), Down(0x42)}},
        PacketCase{"GenericKeyUp", Packet(true, 4, 0, 0, A, 0), {Up(A)}},
        PacketCase{"ZoomInThreeSteps",
                   Packet(true, 5, 7, 9, 3, 0),
                   {QnCursorEvent(7, 9), Down(VK_LWIN), Down(VK_ADD), Up(VK_ADD), Up(VK_LWIN), Down(VK_LWIN),
                    Down(VK_ADD), Up(VK_ADD), Up(VK_LWIN), Down(VK_LWIN), Down(VK_ADD), Up(VK_ADD), Up(VK_LWIN)}},
        PacketCase{"ZoomBackToNothing",
                   Packet(true, 5, 0, 0, 0, 0),
                   {QnCursorEvent(0, 0), Down(VK_LWIN), Down(VK_SUBTRACT), Up(VK_SUBTRACT), Up(VK_LWIN),
                    Down(VK_LWIN), Down(VK_ESCAPE), Up(VK_ESCAPE), Up(VK_LWIN)},
                   1},
        PacketCase{"VerticalScrollDown",
                   Packet(true, 6, 0, 0, 0xFFFE, 0),
                   {QnMouseEvent(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(-2))}},
        PacketCase{"HorizontalScrollOne",
                   Packet(true, 7, 0, 0, 1, 0),
                   {Down(VK_CONTROL), Down(VK_LEFT), Up(VK_LEFT), Up(VK_CONTROL)}},
        PacketCase{"HorizontalScrollMinusOne",
                   Packet(true, 7, 0, 0, 0xFFFF, 0),
                   {Down(VK_CONTROL), Down(VK_RIGHT), Up(VK_RIGHT), Up(VK_CONTROL)}},
        PacketCase{"HorizontalScrollNothing", Packet(true, 7, 0, 0, 0, 0), {}},
        PacketCase{"RotateFiftySevenDegrees",
                   Packet(true, 8, 0, 0, 1, 0),
                   {Down(VK_CONTROL), Down(VK_MENU), Down(VK_UP), Up(VK_UP), Up(VK_MENU), Up(VK_CONTROL)}},
        PacketCase{"RotateHundredSeventyOneDegrees",
                   Packet(true, 8, 0, 0, 3, 0),
                   {Down(VK_CONTROL), Down(VK_MENU), Down(VK_DOWN), Up(VK_DOWN), Up(VK_MENU), Up(VK_CONTROL)}},
        PacketCase{"HidKeyboardShiftA",
                   Packet(false, 10, 1, A, 0, 0),
                   {Up(VK_LCONTROL), Down(VK_LSHIFT), Up(VK_LMENU), Up(VK_RCONTROL), Up(VK_RSHIFT), Up(VK_RMENU),
                    Down(A), Up(A)}},
        PacketCase{"HidMouseMoveAndLeftClick",
                   Packet(false, 11, 3, 0xFE, 0x80, 0),
                   {QnMouseEvent(MOUSEEVENTF_MOVE, 30, -20),
                    QnMouseEvent(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP)}},
        PacketCase{"HidMouseRightClick",
                   Packet(false, 11, 0, 0, 0x20, 0),
                   {QnMouseEvent(MOUSEEVENTF_MOVE), QnMouseEvent(MOUSEEVENTF_RIGHTDOWN),
                    QnMouseEvent(MOUSEEVENTF_RIGHTUP)}},
        PacketCase{"HidPathNotSupported", Bytes{0, 1, 0, 10, 2, 0, 0, 0, 3, 0}, {}},
        PacketCase{"TimestampMovesTheBody",
                   Bytes{0x10, 0, 0, 16, 0xAB, 0xCD, 2, 0, 6, 1, 0, 0, 5, 0, 6, 0},
                   {QnCursorEvent(5, 6)}},
        PacketCase{"TwoPacketsInOneReceive",
                   [] {
                       Bytes b = Packet(true, 2, 1, 2, 0, 0);
                       const Bytes c = Packet(true, 2, 3, 4, 0, 0);
                       b.insert(b.end(), c.begin(), c.end());
                       return b;
                   }(),
                   {QnCursorEvent(1, 2), QnCursorEvent(3, 4)}},
        PacketCase{"MorePointersThanThePacketHolds",
                   Bytes{0, 0, 0, 14, 2, 0, 6, 9, 0, 1, 0xF4, 0, 0xC8, 0},
                   {QnCursorEvent(500, 200)}}),
    testsupport::CaseName{});

struct BadCase {
    const char *name;
    Bytes packet;
};
QN_CASE_PRINTS_ITS_NAME(BadCase)

class BadPacketTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPacketTest, InjectsNothing)
{
    QnRecordingInjector recorder;
    QnSetInputInjector(&recorder);
    std::atomic<int> zoom{0};
    const Bytes &p = GetParam().packet;
    const uibc::Result r = uibc::HandleUIBCPackets(p, zoom);
    const bool hopeless = uibc::IsHeaderHopeless(p);
    QnSetInputInjector(nullptr);
    EXPECT_TRUE(r.outcome == uibc::Outcome::Bad || hopeless) << "consumed " << r.consumed;
    EXPECT_TRUE(recorder.Events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, BadPacketTest,
    ::testing::Values(BadCase{"Version1", Bytes{0x20, 0, 0, 14, 2, 0, 6, 1, 0, 1, 0xF4, 0, 0xC8, 0}},
                      BadCase{"UnknownCategory", Bytes{0, 5, 0, 14, 2, 0, 6, 1, 0, 1, 0xF4, 0, 0xC8, 0}},
                      BadCase{"GenericTypeNine", Bytes{0, 0, 0, 10, 9, 0, 2, 0, 1, 0}},
                      BadCase{"HidPathSeven", Bytes{0, 1, 0, 12, 7, 1, 0, 0, 3, 0x80, 1, 1}},
                      BadCase{"LengthZero", Bytes{0, 0, 0, 0, 2, 0, 6, 1, 0, 1, 0xF4, 0, 0xC8, 0}},
                      BadCase{"LengthInsideTheHeader", Bytes{0, 0, 0, 3, 2, 0, 6, 1, 0, 1, 0xF4, 0, 0xC8, 0}},
                      BadCase{"LengthBeyondTheBuffer", Bytes{0, 0, 0xFF, 0xFF, 2, 0, 6, 1, 0, 1, 0xF4, 0, 0xC8}}),
    testsupport::CaseName{});

// The sink's positions are the pixels of the picture the source sends; the
// screen sits in it at its own aspect, centred, with bars at the sides or
// above and below. Its centre and corners land on the screen's (within a
// pixel of the scale); the bars and what lies off the picture land nowhere.
struct PlaceCase {
    const char *name;
    uibc::Placement placement;
    int x, y;
    std::optional<uibc::Point> on;
};
QN_CASE_PRINTS_ITS_NAME(PlaceCase)

class PlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTest, LandsWhereThePicturePointsOnTheScreen)
{
    EXPECT_EQ(uibc::ToScreen(GetParam().placement, GetParam().x, GetParam().y), GetParam().on);
}

constexpr uibc::Placement kOneSize{640, 480, 640, 480};
constexpr uibc::Placement kBarsAtTheSides{1920, 1080, 1024, 768};  // the screen is 1440 wide in it, from 240
constexpr uibc::Placement kBarsAboveAndBelow{640, 480, 1280, 720}; // the screen is 360 high in it, from 60

INSTANTIATE_TEST_SUITE_P(
    Positions, PlaceTest,
    ::testing::Values(PlaceCase{"OneSizeAsTheyArrive", kOneSize, 500, 200, uibc::Point{500, 200}},
                      PlaceCase{"OneSizeLastPixel", kOneSize, 639, 479, uibc::Point{639, 479}},
                      PlaceCase{"OneSizeOffThePicture", kOneSize, 640, 200, std::nullopt},
                      PlaceCase{"SidesCentre", kBarsAtTheSides, 960, 540, uibc::Point{512, 384}},
                      PlaceCase{"SidesTopLeft", kBarsAtTheSides, 240, 0, uibc::Point{0, 0}},
                      PlaceCase{"SidesTopRight", kBarsAtTheSides, 1679, 0, uibc::Point{1023, 0}},
                      PlaceCase{"SidesBottomLeft", kBarsAtTheSides, 240, 1079, uibc::Point{0, 767}},
                      PlaceCase{"SidesBottomRight", kBarsAtTheSides, 1679, 1079, uibc::Point{1023, 767}},
                      PlaceCase{"SidesInside", kBarsAtTheSides, 600, 600, uibc::Point{256, 427}},
                      PlaceCase{"SidesLeftBar", kBarsAtTheSides, 239, 540, std::nullopt},
                      PlaceCase{"SidesRightBar", kBarsAtTheSides, 1680, 540, std::nullopt},
                      PlaceCase{"SidesRightBarFarOut", kBarsAtTheSides, 1800, 1000, std::nullopt},
                      PlaceCase{"SidesOffThePicture", kBarsAtTheSides, 960, 1080, std::nullopt},
                      PlaceCase{"AboveAndBelowCentre", kBarsAboveAndBelow, 320, 240, uibc::Point{641, 361}},
                      PlaceCase{"AboveAndBelowTopLeft", kBarsAboveAndBelow, 0, 60, uibc::Point{0, 0}},
                      PlaceCase{"AboveAndBelowBottomRight", kBarsAboveAndBelow, 639, 419, uibc::Point{1279, 719}},
                      PlaceCase{"AboveAndBelowTopBar", kBarsAboveAndBelow, 320, 59, std::nullopt},
                      PlaceCase{"AboveAndBelowBottomBar", kBarsAboveAndBelow, 320, 420, std::nullopt},
                      PlaceCase{"SizesNotKnownAsTheyArrive", uibc::Placement{0, 0, 1024, 768}, 1500, 844,
                                uibc::Point{1500, 844}}),
    testsupport::CaseName{});

// A release on the bars still lets go of what was pressed, at the nearest
// pixel of the screen; a press or a move there does nothing.
TEST(UIBCPlaceTest, OnTheBarsOnlyAReleaseIsInjected)
{
    QnRecordingInjector recorder;
    QnSetInputInjector(&recorder);
    std::atomic<int> zoom{0};
    Bytes bytes;
    for (int type : {uibc::GENERIC_MOVE, uibc::GENERIC_LEFT_DOWN, uibc::GENERIC_LEFT_UP}) {
        const Bytes p = Packet(true, type, 100, 540, 0, 0);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    EXPECT_EQ(uibc::HandleUIBCPackets(bytes, zoom, kBarsAtTheSides).outcome, uibc::Outcome::Ok);
    QnSetInputInjector(nullptr);
    EXPECT_EQ(recorder.Events(), (Events{QnMouseEvent(MOUSEEVENTF_LEFTUP, 0, 384)}));
}

TEST(UIBCPacketTest, TheSinksMoveIsTheFourteenBytesOfThePacketLayout)
{
    EXPECT_EQ(Packet(true, 2, 500, 200, 0, 0), (Bytes{0, 0, 0, 0x0E, 2, 0, 6, 1, 0, 1, 0xF4, 0, 0xC8, 0}));
}

TEST(UIBCPacketTest, HidKeyReportCarriesLeftShiftAndTheUsage)
{
    const Bytes p = Packet(false, 10, 1, 65, 0, 0);
    ASSERT_EQ(p.size(), 18u);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[3], 18);
    EXPECT_EQ(p[9], 2); // left Shift
    EXPECT_EQ(p[11], 4);
}

TEST(UIBCPacketTest, TypesTheSinkDoesNotSendBuildNothing)
{
    EXPECT_TRUE(Packet(true, 9, 0, 0, 0, 0).empty());
    EXPECT_TRUE(Packet(true, 12, 0, 0, 0, 0).empty());
}

TEST(UIBCPacketTest, KeyCodesRoundTripThroughTheTable)
{
    for (int vk : {48, 57, 65, 90, 189, 187, 219, 221, 220, 186, 188, 190, 191,
                   20, 13, 9,  8,  46,  36,  33,  34,  35,  38,  40,  37,  39}) {
        SCOPED_TRACE(vk);
        const int usage = uibc::ConvertKeyboardCodeToHIDCode(vk);
        EXPECT_NE(usage, vk);
        EXPECT_EQ(uibc::ConvertHIDCodeToKeyboardCode(usage), vk);
    }
    EXPECT_EQ(uibc::ConvertKeyboardCodeToHIDCode(0), 0);
    EXPECT_EQ(uibc::ConvertHIDCodeToKeyboardCode(0), 0);
    EXPECT_EQ(uibc::ConvertHIDCodeToKeyboardCode(200), 200);
}

// Over the sockets of a session.
class BackChannelTest : public EngineTest {
protected:
    // A session playing, its back channel served by the source and opened
    // by the sink.
    void StartSessionWithBackChannel()
    {
        UseScenario();
        MakeEngines();
        ASSERT_TRUE(StartSession());
        ASSERT_TRUE(WaitMessage(MSG_SINK_ENABLE_UIBC));
        ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
        ASSERT_NE(sink->SnUIBC(), 0);
    }
};

TEST_F(BackChannelTest, TheSinksInputReachesTheDesktop)
{
    ASSERT_NO_FATAL_FAILURE(StartSessionWithBackChannel());
    EXPECT_EQ(sink->GenericCategory(), 1);
    int w = 0, h = 0;
    sink->GetSourceResolution(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    ASSERT_TRUE(sink->SendMouseMoveUIBC(2, 500, 200, 0, 0));
    ASSERT_TRUE(Pump([&] { return injector.Events().size() >= 1; }));
    EXPECT_EQ(injector.Events().front(), QnCursorEvent(500, 200));
}

TEST_F(BackChannelTest, APacketSplitOverTwoSendsAndABadOneBetweenGoodOnes)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
    const int fd = wdpnet::Connect(address.c_str(), WDPSource::kUIBCPort, 3000);
    ASSERT_GE(fd, 0);
    const Bytes move = Packet(true, 2, 1, 2, 0, 0);
    wdpnet::SendAll(fd, std::span<const BYTE>(move).first(5));
    Pump([] { return false; }, std::chrono::milliseconds(100));
    wdpnet::SendAll(fd, std::span<const BYTE>(move).subspan(5));
    ASSERT_TRUE(Pump([&] { return injector.Events().size() == 1; }));
    // A packet of another version is dropped; the connection goes on.
    wdpnet::SendAll(fd, Bytes{0x20, 0, 0, 14, 2, 0, 6, 1, 0, 9, 0, 0, 9, 0});
    Pump([] { return false; }, std::chrono::milliseconds(200));
    wdpnet::SendAll(fd, Packet(true, 2, 3, 4, 0, 0));
    ASSERT_TRUE(Pump([&] { return injector.Events().size() == 2; }));
    EXPECT_EQ(injector.Events(), (Events{QnCursorEvent(1, 2), QnCursorEvent(3, 4)}));
    int copy = fd;
    wdpnet::Close(copy);
}

TEST_F(BackChannelTest, OnlyTheSessionsSinkMayConnectAndTheServerStopsWithTheSession)
{
    UseScenario();
    MakeEngines();
    // Not offered by a session: no server.
    EXPECT_FALSE(source->CreateReceiveUIBCDataThread());
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));

    // Another host on the loopback network is turned away.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in own{}, peer{};
    own.sin_family = peer.sin_family = AF_INET;
    const std::string stranger = testsupport::OwnLoopbackAddress();
    ::inet_pton(AF_INET, stranger.c_str(), &own.sin_addr);
    ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    peer.sin_port = htons(WDPSource::kUIBCPort);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own), 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer), 0) << std::strerror(errno);
    const Bytes move = Packet(true, 2, 1, 2, 0, 0);
    ::send(fd, move.data(), move.size(), MSG_NOSIGNAL);
    char c;
    EXPECT_LE(::recv(fd, &c, 1, 0), 0); // closed by the source
    ::close(fd);
    EXPECT_TRUE(injector.Events().empty());

    sink->Stop();
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_STOP_SERVER));
    EXPECT_TRUE(Pump([&] { return !source->UIBCServerRunning(); }));
    EXPECT_LT(wdpnet::Connect(address.c_str(), WDPSource::kUIBCPort, 1000), 0);
}

TEST_F(BackChannelTest, HeldConnectionsCostNoThreadAndAStalledPacketIsDropped)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
    ASSERT_TRUE(WaitJournal("StreamDll_Frame(3,"));
    const size_t descriptors = OpenDescriptors();
    const size_t threads = Threads();

    // Connections from the sink's own address: a few are served, the rest
    // closed at once; none costs a thread.
    std::vector<int> held;
    for (int i = 0; i < 20; ++i)
        held.push_back(wdpnet::Connect(address.c_str(), WDPSource::kUIBCPort, 3000));
    EXPECT_LE(Threads(), threads);
    std::vector<int> served;
    for (int &fd : held) {
        if (ClosedByPeer(fd, 500))
            wdpnet::Close(fd);
        else
            served.push_back(fd);
    }
    EXPECT_GE(served.size(), 1u);
    EXPECT_LE(served.size(), 4u);

    // A packet that never completes closes its connection; the others go on.
    const Bytes move = Packet(true, 2, 5, 6, 0, 0);
    wdpnet::SendAll(served.front(), std::span<const BYTE>(move).first(6));
    EXPECT_TRUE(ClosedByPeer(served.front(), 30000));
    wdpnet::Close(served.front());
    served.erase(served.begin());
    if (!served.empty()) {
        wdpnet::SendAll(served.back(), move);
        EXPECT_TRUE(Pump([&] { return injector.Events() == Events{QnCursorEvent(5, 6)}; }));
    }
    for (int &fd : served)
        wdpnet::Close(fd);
    EXPECT_TRUE(Pump([&] { return OpenDescriptors() <= descriptors && Threads() <= threads; }))
        << OpenDescriptors() << " descriptors (" << descriptors << " before), " << Threads() << " threads (" << threads
        << " before)";
}

// The source sends a 640x480 picture of a 1280x720 screen: the screen is
// 360 high in the picture, between bars 60 high. The sink's positions at
// the picture's centre and the corners of the screen in it land at the
// screen's centre and corners; one on a bar moves nothing.
TEST_F(BackChannelTest, ThePicturesPositionsLandOnAScreenOfAnotherSize)
{
    injector.SetScreenSize(1280, 720);
    ASSERT_NO_FATAL_FAILURE(StartSessionWithBackChannel());
    ASSERT_EQ(source->CaptureWidth(), 640);
    ASSERT_EQ(source->CaptureHeight(), 480);
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{320, 240}, {0, 60}, {639, 419}, {320, 30}, {10, 100}})
        ASSERT_TRUE(sink->SendMouseMoveUIBC(uibc::GENERIC_MOVE, x, y, 0, 0));
    ASSERT_TRUE(Pump([&] { return injector.Events().size() >= 4; })) << "the sink's moves never arrived";
    EXPECT_EQ(injector.Events(),
              (Events{QnCursorEvent(641, 361), QnCursorEvent(0, 0), QnCursorEvent(1279, 719), QnCursorEvent(20, 80)}));
}

// A key and the button held through the back channel are let go however it
// ends: the sink closes it, is gone without a word (its connection reset),
// the session is torn down, the back channel is switched off, or the
// program ends. What was let go already is not let go again.
class HeldInputTest;
struct HeldCase {
    const char *name;
    void (*end)(HeldInputTest &t, int &fd); // fd: the sink's back channel
};
QN_CASE_PRINTS_ITS_NAME(HeldCase)

class HeldInputTest : public BackChannelTest, public ::testing::WithParamInterface<HeldCase> {
public:
    static void SinkCloses(HeldInputTest &, int &fd) { wdpnet::Close(fd); }
    static void SinkGoneWithoutAWord(HeldInputTest &, int &fd)
    {
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        wdpnet::Close(fd);
    }
    static void SessionTornDown(HeldInputTest &t, int &)
    {
        t.sink->Stop();
        ASSERT_TRUE(t.WaitMessage(MSG_SOURCE_STOP_SERVER));
    }
    static void BackChannelSwitchedOff(HeldInputTest &t, int &) { t.source->SoUIBCDisable(); }
    static void ProgramEnds(HeldInputTest &t, int &) { t.source->EndThreads(); }
};

TEST_P(HeldInputTest, IsLetGoWhenTheBackChannelEnds)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
    // The sink's own address: this process's connections leave from it.
    int fd = wdpnet::Connect(address.c_str(), WDPSource::kUIBCPort, 3000);
    ASSERT_GE(fd, 0);
    Bytes held;
    for (const Bytes &p :
         {Packet(true, uibc::GENERIC_KEY_DOWN, 0, 0, A, 0), Packet(true, uibc::GENERIC_KEY_DOWN, 0, 0, 'B', 0),
          Packet(true, uibc::GENERIC_KEY_UP, 0, 0, 'B', 0), Packet(true, uibc::GENERIC_KEY_DOWN, 0, 0, 'C', 0),
          Packet(true, uibc::GENERIC_MOVE, 5, 6, 0, 0), Packet(true, uibc::GENERIC_LEFT_DOWN, 5, 6, 0, 0)})
        held.insert(held.end(), p.begin(), p.end());
    ASSERT_EQ(wdpnet::SendAll(fd, held), static_cast<long>(held.size()));
    ASSERT_TRUE(Pump([&] { return injector.Events().size() == 6; })) << "the sink's presses never arrived";
    injector.Clear();

    ASSERT_NO_FATAL_FAILURE(GetParam().end(*this, fd));
    EXPECT_TRUE(Pump([&] { return injector.Events().size() >= 3; })) << "nothing was let go";
    EXPECT_EQ(injector.Events(), (Events{QnMouseEvent(MOUSEEVENTF_LEFTUP), Up('C'), Up(A)}));
    if (fd >= 0)
        wdpnet::Close(fd);
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldInputTest,
                         ::testing::Values(HeldCase{"TheSinkClosesIt", &HeldInputTest::SinkCloses},
                                           HeldCase{"TheSinkIsGoneWithoutAWord", &HeldInputTest::SinkGoneWithoutAWord},
                                           HeldCase{"TheSessionIsTornDown", &HeldInputTest::SessionTornDown},
                                           HeldCase{"TheBackChannelIsSwitchedOff",
                                                    &HeldInputTest::BackChannelSwitchedOff},
                                           HeldCase{"TheProgramEnds", &HeldInputTest::ProgramEnds}),
                         testsupport::CaseName{});

// The connection that makes room for a newer one may be the sink's, and
// its sink may have sent an input the moment before it saw the source close
// it: that input is still injected, and the connection closes once the
// sink closes its end.
TEST_F(BackChannelTest, AnInputSentOnTheConnectionThatMakesRoomIsStillInjected)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
    // The first is the idlest once all the places are taken.
    std::vector<int> fds;
    for (int i = 0; i < 4; ++i) {
        fds.push_back(wdpnet::Connect(address.c_str(), WDPSource::kUIBCPort, 3000));
        ASSERT_GE(fds.back(), 0) << i;
        ASSERT_FALSE(ClosedByPeer(fds.back(), 100)) << i << ": served";
    }
    fds.push_back(wdpnet::Connect(address.c_str(), WDPSource::kUIBCPort, 3000));
    ASSERT_GE(fds.back(), 0);
    ASSERT_TRUE(ClosedByPeer(fds.front(), 30000)) << "the idlest makes room";

    ASSERT_EQ(wdpnet::SendAll(fds.front(), Packet(true, 2, 7, 8, 0, 0)), 14);
    EXPECT_TRUE(Pump([&] { return injector.Events() == Events{QnCursorEvent(7, 8)}; }));
    for (int &fd : fds)
        wdpnet::Close(fd);
}

// Connections from the sink's own address that say nothing fill the back
// channel's places, before the sink's own connection or after it. The
// idlest makes room for a new one, and the sink opens its back channel
// again when the source closed it: its input arrives.
struct CapCase {
    const char *name;
    bool sinkFirst; // the sink's connection stands before the silent ones come
};
QN_CASE_PRINTS_ITS_NAME(CapCase)

class BackChannelCap : public BackChannelTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(BackChannelCap, SilentConnectionsDoNotKeepTheSinksInputOut)
{
    ASSERT_NO_FATAL_FAILURE(StartSessionWithBackChannel());
    if (!GetParam().sinkFirst)
        sink->CloseUIBCSocket();

    // Twice as many as the places: the first four are closed to make room.
    std::vector<int> silent;
    for (int i = 0; i < 8; ++i) {
        silent.push_back(wdpnet::Connect(address.c_str(), WDPSource::kUIBCPort, 3000));
        ASSERT_GE(silent.back(), 0) << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(ClosedByPeer(silent[i], 30000)) << i;
    }
    for (int i = 4; i < 8; ++i) {
        EXPECT_FALSE(ClosedByPeer(silent[i], 0)) << i;
    }

    if (!GetParam().sinkFirst) {
        ASSERT_NE(sink->SnUIBC(), 0);
    }
    ASSERT_TRUE(sink->SendMouseMoveUIBC(2, 500, 200, 0, 0));
    ASSERT_TRUE(Pump([&] { return injector.Events().size() >= 1; }));
    EXPECT_EQ(injector.Events().front(), QnCursorEvent(500, 200));
    for (int &fd : silent)
        wdpnet::Close(fd);
}

INSTANTIATE_TEST_SUITE_P(Places, BackChannelCap,
                         ::testing::Values(CapCase{"TakenBeforeTheSinkConnects", false},
                                           CapCase{"TakenAfterTheSinkConnected", true}),
                         testsupport::CaseName{});

} // namespace
} // namespace wdptest

namespace wdptest {
namespace {

TEST(DesktopInjectionTest, RefusedUnderWaylandAndWithoutADisplay)
{
    QnSetInputInjector(nullptr);
    const char *display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(SetCursorPos(1, 1));
    ::setenv("DISPLAY", ":99", 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_FALSE(SetCursorPos(1, 1));
    ::unsetenv("WAYLAND_DISPLAY");
    if (saved.empty())
        ::unsetenv("DISPLAY");
    else
        ::setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace
} // namespace wdptest
