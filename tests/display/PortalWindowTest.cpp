// The desktop's portal keeps its dialog with the window that asks: the
// program's windows on an X server of the test's own (the whole process runs
// there, on Qt's xcb platform), as under XWayland, and a portal of the
// test's own on a session bus of its own, which keeps the parent window each
// Start names.
#include "platform/vcl/Vcl.h"
#include "platform/win32/DesktopShare.h"
#include "platform/win32/Window.h"
#include "tests/display/FakePortal.h"
#include "tests/display/PortalAsk.h"
#include "tests/support/NamedCases.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WaylandDesktop.h"
#include "tests/support/XServer.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Started before any test, before Qt is: the whole program runs there.
class OwnDisplay : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Kept to the process's end: Qt holds its connection as long.
        static auto *const server = new testsupport::XServer("1024x768x24");
        display = server->Display();
        failure = server->Failure();
        if (!display.empty()) {
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        }
    }
    std::string display;
    std::string failure;
};
OwnDisplay *const kOwnDisplay = static_cast<OwnDisplay *>(::testing::AddGlobalTestEnvironment(new OwnDisplay));

// The screen alone, or with keyboard and pointer (the remote-desktop
// portal's Start).
struct AskCase {
    const char *name;
    BOOL input;
    const char *portal; // the interface whose Start shows the dialog
};
QN_CASE_PRINTS_ITS_NAME(AskCase)

class PortalWindow : public ::testing::TestWithParam<AskCase> {};

TEST_P(PortalWindow, TheDialogIsKeptWithTheWindowThatAsks)
{
    if (kOwnDisplay->display.empty())
        GTEST_SKIP() << "no X server can be started here: " << kOwnDisplay->failure;
    testsupport::TestFolder folder("qnportalwin");
    const fs::path busDir = folder.Path() / "bus";
    fs::create_directories(busDir);
    testsupport::SessionBus bus(busDir, busDir / "socket", {});
    if (bus.Address().empty() && bus.Failure().find("No such file") != std::string::npos)
        GTEST_SKIP() << "no session bus can be made here: " << bus.Failure();
    ASSERT_NE(bus.Address(), "") << bus.Failure();
    displaytest::FakePortal portal(bus.Address());
    ASSERT_TRUE(portal.Ready()) << portal.Failure();
    // A Wayland desktop, whose X server (XWayland) holds the window.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-qn-test", 1);

    TForm form(nullptr);
    form.Caption = "Wi-Fi Display";
    form.Show();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return form.ExistingWidget() && form.ExistingWidget()->isVisible(); }, 30s,
                                       {.between = [] { Application->ProcessMessages(); }}));
    char id[32];
    std::snprintf(id, sizeof id, "x11:%llx", static_cast<unsigned long long>(form.ExistingWidget()->winId()));

    const std::optional<QnShareState> answered = displaytest::AskTheDesktopOnce(form.Handle, GetParam().input);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(answered) << "the portal never answered";
    EXPECT_EQ(*answered, QnShareState::Refused);
    ASSERT_EQ(portal.Starts().size(), 1u);
    EXPECT_EQ(portal.Starts()[0], std::string(GetParam().portal) + " " + id);
}

INSTANTIATE_TEST_SUITE_P(Asks, PortalWindow,
                         ::testing::Values(AskCase{"TheScreenAlone", FALSE, "ScreenCast"},
                                           AskCase{"TheScreenWithKeyboardAndPointer", TRUE, "RemoteDesktop"}),
                         testsupport::CaseName{});

} // namespace
