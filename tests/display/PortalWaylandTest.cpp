// The desktop's portal keeps its dialog with the window that asks, natively
// on Wayland: the whole process on Qt's Wayland platform on the tests'
// desktop (mutter, headless, tests/support/WaylandDesktop.h), and a portal of
// the test's own on a session bus of its own, which keeps the parent window
// each Start names. The compositor itself shows the names to be its own.
#include "platform/vcl/Vcl.h"
#include "platform/vcl/qt/QtWaylandExport.h"
#include "platform/win32/DesktopShare.h"
#include "platform/win32/Window.h"
#include "tests/display/FakePortal.h"
#include "tests/display/PortalAsk.h"
#include "tests/support/NamedCases.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WaylandDesktop.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "xdg-foreign-unstable-v1-client-protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::WaylandDesktop;

// Started before any test, before Qt is: the whole program runs there. Ends
// with the test program.
class OwnDesktop : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (const std::string missing = WaylandDesktop::Missing(); !missing.empty()) {
            skip = "no Wayland desktop can be made here: this machine lacks " + missing;
            return;
        }
        // Kept to the process's end: Qt holds its connection as long.
        static auto *const desktop = new WaylandDesktop(800, 600, false);
        failure = desktop->Failure();
        if (!failure.empty())
            return;
        desktop->Enter();
        ::unsetenv("DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    }
    std::string skip;
    std::string failure;
};
OwnDesktop *const kOwnDesktop = static_cast<OwnDesktop *>(::testing::AddGlobalTestEnvironment(new OwnDesktop));

void RegistryGlobal(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, zxdg_importer_v1_interface.name) == 0)
        *static_cast<uint32_t *>(data) = name;
}
void RegistryGlobalGone(void *, wl_registry *, uint32_t)
{}
const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryGlobalGone};
void ImportedGone(void *data, zxdg_imported_v1 *)
{
    *static_cast<bool *>(data) = true;
}
const zxdg_imported_v1_listener kImportedListener = {ImportedGone};

// Whether the compositor takes `handle` for a window it exported: imported,
// made the parent of `child` (a window of the test's own), it is neither said
// to be gone nor refused (a protocol error, which ends the connection).
bool CompositorKnows(const std::string &handle, QWindow *child, std::string &why)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", child));
    if (!display || !surface) {
        why = "Qt gives no Wayland connection or surface";
        return false;
    }
    wl_event_queue *queue = wl_display_create_queue(display);
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_registry *registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    uint32_t importerName = 0;
    wl_registry_add_listener(registry, &kRegistryListener, &importerName);
    // However slow the machine: a compositor that never answers fails the test all the same.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool gone = false;
    bool known = false;
    if (!vclqt::WaylandRoundTrip(display, queue, deadline))
        why = "the compositor did not list its globals in time";
    else if (!importerName)
        why = "the compositor offers no zxdg_importer_v1";
    else {
        auto *importer =
            static_cast<zxdg_importer_v1 *>(wl_registry_bind(registry, importerName, &zxdg_importer_v1_interface, 1));
        zxdg_imported_v1 *imported = zxdg_importer_v1_import(importer, handle.c_str());
        zxdg_imported_v1_add_listener(imported, &kImportedListener, &gone);
        zxdg_imported_v1_set_parent_of(imported, surface);
        if (!vclqt::WaylandRoundTrip(display, queue, deadline))
            why = "the compositor did not answer the import in time";
        else if (wl_display_get_error(display) != 0)
            why = "the compositor refused the import: error " + std::to_string(wl_display_get_error(display));
        else if (gone)
            why = "the compositor knows no window by \"" + handle + "\"";
        else
            known = true;
        zxdg_imported_v1_destroy(imported);
        zxdg_importer_v1_destroy(importer);
    }
    wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
    return known;
}

void ShowAndWait(TForm &form)
{
    form.Show();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            QWidget *w = form.ExistingWidget();
            return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
        },
        30s, {.between = [] { Application->ProcessMessages(); }}))
        << "the window \"" << form.GetCaption() << "\" was never shown";
}

// The window's export, made before the window asks: the program waits for
// the compositor only so long, which a loaded machine may outlast, while an
// export made stays until the window is hidden. Empty when none ever came.
std::string ExportedHandle(TForm &form)
{
    std::string handle;
    testsupport::WaitUntil(
        [&] { return !(handle = vclqt::WaylandExportedHandle(form.ExistingWidget()->windowHandle())).empty(); }, 60s,
        {.between = [] { Application->ProcessMessages(); }});
    return handle;
}

// One window asking, as the Wi-Fi Display window does: the screen alone or
// with keyboard and pointer (the remote-desktop portal's Start).
struct AskCase {
    const char *name;
    int window;
    BOOL input;
    const char *portal;
    bool hiddenFirst; // the window hidden and shown again before it asks
};

constexpr AskCase kAsks[] = {
    {"TheFirstWindowTheScreenAlone", 0, FALSE, "ScreenCast", false},
    {"TheSecondWindowWithKeyboardAndPointer", 1, TRUE, "RemoteDesktop", false},
    {"TheFirstWindowAgain", 0, TRUE, "RemoteDesktop", false},
    {"TheSecondWindowShownAgain", 1, FALSE, "ScreenCast", true},
};

TEST(PortalWindowOnWayland, EachWindowThatAsksIsNamedByTheHandleTheCompositorExportsItUnder)
{
    if (!kOwnDesktop->skip.empty())
        GTEST_SKIP() << kOwnDesktop->skip;
    ASSERT_EQ(kOwnDesktop->failure, "");
    testsupport::TestFolder folder("qnportalwl");
    const fs::path busDir = folder.Path() / "bus";
    fs::create_directories(busDir);
    testsupport::SessionBus bus(busDir, busDir / "socket", {});
    ASSERT_NE(bus.Address(), "") << bus.Failure();
    displaytest::FakePortal portal(bus.Address());
    ASSERT_TRUE(portal.Ready()) << portal.Failure();

    TForm first(nullptr), second(nullptr), own(nullptr);
    first.Caption = "Wi-Fi Display";
    second.Caption = "Wi-Fi Display Sink";
    own.Caption = "The test's own";
    TForm *const forms[] = {&first, &second};
    for (TForm *form : {&first, &second, &own})
        ShowAndWait(*form);
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");

    const std::string desktopBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    std::string handles[std::size(kAsks)];
    for (size_t i = 0; i < std::size(kAsks); ++i) {
        const AskCase &ask = kAsks[i];
        SCOPED_TRACE(ask.name);
        TForm &form = *forms[ask.window];
        if (ask.hiddenFirst) {
            form.Hide();
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !form.ExistingWidget()->isVisible(); }, 30s,
                                               {.between = [] { Application->ProcessMessages(); }}));
            ShowAndWait(form);
        }
        const std::string exported = ExportedHandle(form);
        ASSERT_NE(exported, "") << "the compositor never exported the window";
        ASSERT_TRUE(displaytest::AskTheDesktopOnce(form.Handle, ask.input)) << "the portal never answered";
        ASSERT_EQ(portal.Starts().size(), i + 1);
        const std::string start = portal.Starts()[i];
        const std::string prefix = std::string(ask.portal) + " wayland:";
        ASSERT_EQ(start.substr(0, prefix.size()), prefix) << start;
        handles[i] = start.substr(prefix.size());
        ASSERT_EQ(handles[i], exported) << start;
        std::string why;
        EXPECT_TRUE(CompositorKnows(handles[i], own.ExistingWidget()->windowHandle(), why)) << why;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", desktopBus.c_str(), 1);
    EXPECT_NE(handles[0], handles[1]) << "two windows under one name";
    EXPECT_EQ(handles[2], handles[0]) << "a window asking again is named anew while its name holds";
    // The check above tells a name the compositor gave from one it did not.
    std::string why;
    EXPECT_FALSE(CompositorKnows("not-" + handles[0], own.ExistingWidget()->windowHandle(), why));
}

} // namespace
