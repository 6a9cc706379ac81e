// The input back channel on the desktops users have: from the sink's
// packets to the screen, on a Wayland desktop through the keyboard and
// pointer the desktop's portal granted the session that shares its screen,
// on an X server through XTest. The sink's positions are the pixels of the
// picture the source sends, which holds the screen at the screen's own
// aspect between bars: they land where they point on the screen.
#include "display/UIBCPacket.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/win32/DesktopShare.h"
#include "tests/display/DesktopSupport.h"
#include "tests/display/EngineFixture.h"
#include "tests/display/XScreenWatch.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace wdptest {
namespace {

using namespace std::chrono_literals;
using testsupport::WaylandDesktop;
using Point = std::pair<int, int>;

// A click of the sink's at a point of the picture, and where it is to press
// on the screen (none: on a bar or off the picture, it does nothing).
struct Click {
    const char *name;
    int x;
    int y;
    std::optional<Point> at;
};

bool Near(const Point &a, const Point &b, int tolerance)
{
    return std::abs(a.first - b.first) <= tolerance && std::abs(a.second - b.second) <= tolerance;
}

std::string Text(const std::vector<Point> &points)
{
    std::ostringstream out;
    for (const Point &p : points)
        out << " (" << p.first << "," << p.second << ")";
    return out.str();
}

void SendClick(WDPSink &sink, const Click &click)
{
    for (int type : {uibc::GENERIC_MOVE, uibc::GENERIC_LEFT_DOWN, uibc::GENERIC_LEFT_UP})
        sink.SendMouseMoveUIBC(type, click.x, click.y, 0, 0);
}

// The presses the window of the screen's colour said, in its own pixels
// (it covers the screen).
std::vector<Point> WindowPresses()
{
    std::vector<Point> presses;
    std::istringstream in(desktoptest::WindowOutput());
    for (std::string line; std::getline(in, line);) {
        Point p;
        if (std::sscanf(line.c_str(), "qntestwindow: press %d %d", &p.first, &p.second) == 2)
            presses.push_back(p);
    }
    return presses;
}

class WaylandBackChannel : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        std::string skip, failure;
        desktop = desktoptest::Wayland(skip, failure);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        ASSERT_NE(desktop, nullptr) << failure;
        desktop->Enter();
        // The desktop's own injector, not the recording one.
        QnSetInputInjector(nullptr);
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        if (desktop)
            desktop->Leave();
    }

    // A session played with its back channel, and the screen shared with
    // keyboard and pointer, as the user allows it in the desktop's dialog.
    void PlayAndShareWithInput(const std::string &scenario = "DisplayModes=640x360@30\n")
    {
        UseScenario(scenario);
        MakeEngines();
        ASSERT_TRUE(StartSession());
        ASSERT_TRUE(WaitMessage(MSG_SINK_ENABLE_UIBC));
        ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
        ASSERT_NE(sink->SnUIBC(), 0);

        std::optional<desktoptest::Dialog> dialog;
        ASSERT_TRUE(Pump([&] { return (dialog = desktoptest::DialogShown(*desktop)).has_value(); }, 60s))
            << "the desktop's dialog never showed";
        std::string why;
        ASSERT_TRUE(desktop->Click(dialog->SwitchX(), dialog->SwitchY(), why)) << why;
        ASSERT_TRUE(Pump([&] { return desktoptest::SwitchedOn(*desktop, *dialog); }, 30s))
            << "the dialog's switch for input never went on";
        ASSERT_TRUE(desktop->Click(dialog->share.CentreX(), dialog->share.CentreY(), why)) << why;
        ASSERT_TRUE(Pump([&] { return QnDesktopShareState().state == QnShareState::Shared; }))
            << static_cast<int>(QnDesktopShareState().state) << ": " << QnDesktopShareState().why;
        EXPECT_TRUE(QnDesktopShareState().pointer);
        EXPECT_TRUE(QnDesktopShareState().keyboard);
    }

    // As its user would, the sink's user does it again when nothing came of
    // it: the compositor lets a new device's first event go.
    bool Again(const std::function<void()> &send, const std::function<bool()> &came)
    {
        auto last = std::chrono::steady_clock::now() - 1h;
        return Pump([&] {
            if (came())
                return true;
            if (std::chrono::steady_clock::now() - last > 1s) {
                send();
                last = std::chrono::steady_clock::now();
            }
            return false;
        });
    }

    WaylandDesktop *desktop = nullptr;
};

// The user lets input come back in the desktop's dialog: a click the sink
// sends lands where it points in the picture, and a key it sends is typed
// into the window under it.
TEST_F(WaylandBackChannel, TheSinksInputReachesAWindowThroughTheDesktopsPortal)
{
    ASSERT_NO_FATAL_FAILURE(PlayAndShareWithInput());
    EXPECT_TRUE(WaitMessage(MSG_SOURCE_SCREEN_SHARE, 2)) << "the window hears the desktop ask, then share";

    const auto again = [&](const std::function<void()> &send, const std::string &said) {
        return Again(send, [&] { return desktoptest::WindowSaid(said); });
    };
    EXPECT_TRUE(again(
        [&] {
            sink->SendMouseMoveUIBC(2, 200, 150, 0, 0);
            sink->SendMouseMoveUIBC(0, 200, 150, 0, 0);
            sink->SendMouseMoveUIBC(1, 200, 150, 0, 0);
        },
        "qntestwindow: press 200 150"))
        << desktoptest::WindowOutput();
    EXPECT_TRUE(again(
        [&] {
            sink->SendMouseMoveUIBC(3, 0, 0, 'A', 0);
            sink->SendMouseMoveUIBC(4, 0, 0, 'A', 0);
        },
        "qntestwindow: key A"))
        << desktoptest::WindowOutput();

    // The session's end ends the desktop's.
    sink->Stop();
    ASSERT_TRUE(WaitMessage(MSG_SOURCE_STOP_SERVER));
    EXPECT_EQ(QnDesktopShareState().state, QnShareState::None);
}

// The source sends a 1280x720 picture of the 640x480 screen the desktop
// shares: the screen is 960 wide in it, between bars 160 wide. The sink's
// clicks at the picture's centre and at the corners of the screen in it
// press at the screen's centre and corners; one on a bar presses nothing.
TEST_F(WaylandBackChannel, ThePicturesCentreAndCornersPressAtTheSharedScreensAndItsBarsNothing)
{
    ASSERT_NO_FATAL_FAILURE(PlayAndShareWithInput("DisplayModes=1280x720@60\n"));
    ASSERT_EQ(source->CaptureWidth(), 1280);
    ASSERT_EQ(source->CaptureHeight(), 720);
    ASSERT_EQ(QnDesktopShareState().width, desktop->Width());

    // Within a pixel of the scale (1.5 picture pixels a screen pixel).
    constexpr int kTolerance = 2;
    // A press near `at` among those since the first `from`. A click sent
    // again came late on a busy machine, besides: each is looked for, not
    // the last.
    const auto pressedNear = [](size_t from, const Point &at) {
        const std::vector<Point> presses = WindowPresses();
        for (size_t i = from; i < presses.size(); ++i)
            if (Near(presses[i], at, kTolerance))
                return true;
        return false;
    };
    const Click centre{"the picture's centre", 640, 360, Point{320, 240}};
    const std::vector<Click> onTheScreen{centre, Click{"the screen's top left", 160, 0, Point{0, 0}},
                                         Click{"the screen's bottom right", 1119, 719, Point{639, 479}},
                                         Click{"the screen's bottom left", 160, 719, Point{0, 479}},
                                         Click{"the screen's top right", 1119, 0, Point{639, 0}}};
    for (const Click &click : onTheScreen) {
        SCOPED_TRACE(click.name);
        const size_t before = WindowPresses().size();
        EXPECT_TRUE(Again([&] { SendClick(*sink, click); }, [&] { return pressedNear(before, *click.at); }))
            << "no press came there:" << Text(WindowPresses());
    }
    // A click on a bar, then one at the centre: no press but where a click
    // on the screen pointed.
    for (const Click &bar :
         {Click{"the left bar", 100, 360, std::nullopt}, Click{"the right bar", 1200, 360, std::nullopt}}) {
        SCOPED_TRACE(bar.name);
        const size_t before = WindowPresses().size();
        ASSERT_TRUE(Again(
            [&] {
                SendClick(*sink, bar);
                SendClick(*sink, centre);
            },
            [&] { return pressedNear(before, *centre.at); }))
            << "no press came at the centre:" << Text(WindowPresses());
        const std::vector<Point> presses = WindowPresses();
        for (size_t i = before; i < presses.size(); ++i) {
            bool pointed = false;
            for (const Click &click : onTheScreen)
                pointed = pointed || Near(presses[i], *click.at, kTolerance);
            EXPECT_TRUE(pointed) << "a press at (" << presses[i].first << "," << presses[i].second << ")";
        }
    }
}

// On an X server of the test's own, 1280x720, and a 640x480 picture of it:
// the screen is 360 high in the picture, between bars 60 high. The sink's
// clicks at the picture's centre and at the corners of the screen in it
// press at the screen's centre and corners; one on a bar or off the picture
// neither moves the pointer nor presses.
using X11BackChannel = EngineTest;

TEST_F(X11BackChannel, ThePicturesCentreAndCornersPressAtTheScreensAndItsBarsNothing)
{
    testsupport::XServer x("1280x720x24");
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    const desktoptest::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const desktoptest::ScopedEnv noSessionType("XDG_SESSION_TYPE", nullptr);
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(WaitMessage(MSG_SINK_ENABLE_UIBC));
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
    ASSERT_EQ(source->CaptureWidth(), 640);
    ASSERT_EQ(source->CaptureHeight(), 480);
    // The session plays with no window of its sink's on the screen; the
    // desktop's own injector places the sink's input there.
    const desktoptest::ScopedEnv onX("DISPLAY", &x.Display());
    QnSetInputInjector(nullptr);
    displaytest::XScreenWatch screen(x.Display());
    ASSERT_EQ(screen.Failure(), "");
    ASSERT_NE(sink->SnUIBC(), 0);

    const Click clicks[] = {
        {"the picture's centre", 320, 240, Point{640, 360}},
        {"the screen's top left", 0, 60, Point{0, 0}},
        {"the bar above", 320, 30, std::nullopt},
        {"the screen's bottom right", 639, 419, Point{1279, 719}},
        {"the bar below", 320, 450, std::nullopt},
        {"off the picture", 700, 240, std::nullopt},
        {"the screen's top right", 639, 60, Point{1279, 0}},
        {"the screen's bottom left", 0, 419, Point{0, 719}},
    };
    std::vector<const Click *> pressing;
    for (const Click &click : clicks) {
        SendClick(*sink, click);
        if (click.at)
            pressing.push_back(&click);
    }
    // One connection, served in order: the last press came after the bars'.
    ASSERT_TRUE(Pump([&] { return screen.Presses().size() >= pressing.size(); }))
        << "the presses that came:" << Text(screen.Presses());
    // Within a pixel of the scale (two screen pixels a picture pixel).
    constexpr int kTolerance = 2;
    ASSERT_EQ(screen.Presses().size(), pressing.size()) << Text(screen.Presses());
    for (size_t i = 0; i < pressing.size(); ++i)
        EXPECT_TRUE(Near(screen.Presses()[i], *pressing[i]->at, kTolerance))
            << pressing[i]->name << ":" << Text(screen.Presses());
    for (const Point &move : screen.Moves()) {
        bool toAClick = false;
        for (const Click *click : pressing)
            toAClick = toAClick || Near(move, *click->at, kTolerance);
        EXPECT_TRUE(toAClick) << "the pointer moved to (" << move.first << "," << move.second << ")";
    }
}

} // namespace
} // namespace wdptest
