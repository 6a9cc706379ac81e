// The input back channel on a Wayland desktop: from the sink's packets to a
// window on the desktop, through the keyboard and pointer the desktop's
// portal granted the session that shares its screen.
#include "display/WiFiDisplayMessages.h"
#include "platform/win32/DesktopShare.h"
#include "tests/display/DesktopSupport.h"
#include "tests/display/EngineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace wdptest {
namespace {

using namespace std::chrono_literals;
using testsupport::WaylandDesktop;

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
    WaylandDesktop *desktop = nullptr;
};

// The user lets input come back in the desktop's dialog: a click the sink
// sends lands where it points in the picture, and a key it sends is typed
// into the window under it.
TEST_F(WaylandBackChannel, TheSinksInputReachesAWindowThroughTheDesktopsPortal)
{
    UseScenario();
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
    EXPECT_TRUE(WaitMessage(MSG_SOURCE_SCREEN_SHARE, 2)) << "the window hears the desktop ask, then share";

    // As its user would, the sink's user does it again when nothing came of
    // it: the compositor lets a new device's first event go.
    const auto again = [&](const std::function<void()> &send, const std::string &said) {
        auto last = std::chrono::steady_clock::now() - 1h;
        return Pump([&] {
            if (desktoptest::WindowSaid(said))
                return true;
            if (std::chrono::steady_clock::now() - last > 1s) {
                send();
                last = std::chrono::steady_clock::now();
            }
            return false;
        });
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

} // namespace
} // namespace wdptest
