/*
 * Keeps one 640x480 Wayland desktop for the whole process, its screen covered by a window of one
 * colour, and reads the portal's dialog off pictures of that screen. Wayland() builds both on its
 * first call and hands the same desktop to later callers, while a gtest environment holds them
 * until the tests are over. The dialog is recognised by colour alone: DialogShown() finds the
 * button, and SwitchedOn() samples points placed relative to it.
 */
#include "tests/display/DesktopSupport.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace desktoptest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::WaylandDesktop;

namespace {

constexpr uint32_t kDialogBlue = 0x3584E4;

std::string FileText(const fs::path &file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ends the desktop with the program.
class Desktops : public ::testing::Environment {
public:
    void TearDown() override
    {
        // The window is a client of the desktop, so it ends first.
        window.reset();
        desktop.reset();
    }

    std::unique_ptr<WaylandDesktop> desktop;
    std::unique_ptr<testsupport::ChildProcess> window;
    fs::path windowOutput;
    std::string failure;
};

Desktops &D()
{
    // gtest owns and deletes a registered environment, hence the plain pointer; the static
    // registers it just once.
    static Desktops *desktops = static_cast<Desktops *>(::testing::AddGlobalTestEnvironment(new Desktops));
    return *desktops;
}

// Registered before the tests run, so that gtest ends it after them.
[[maybe_unused]] const Desktops *const kRegistered = &D();

} // namespace

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // Each channel must be within the tolerance by itself: with 24, C02080 and B03090 match (16
    // apart in each), while C02080 and C04080 do not (green is 32 apart).
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// On a skip `failure` is left untouched, so callers look at `skip` first.
WaylandDesktop *Wayland(std::string &skip, std::string &failure)
{
    if (const std::string missing = WaylandDesktop::Missing(); !missing.empty()) {
        skip = "no Wayland desktop can be made here: this machine lacks " + missing;
        return nullptr;
    }
    Desktops &d = D();
    if (!d.desktop) {
        // Stored before its failure is checked, so a desktop that failed is not built again: later
        // calls return the same failure.
        d.desktop = std::make_unique<WaylandDesktop>(640, 480);
        if (!d.desktop->Failure().empty())
            d.failure = d.desktop->Failure();
        else {
            d.window = std::make_unique<testsupport::ChildProcess>();
            d.windowOutput = d.desktop->Folder() / "window.txt";
            std::string why;
            if (!d.desktop->StartClient(*d.window, {QN_TEST_BIN_DIR "/qntestwindow", kScreenColourArg},
                                        d.windowOutput.string(), why))
                d.failure = "the window of the screen's colour: " + why;
            else if (!testsupport::WaitUntil([] { return WindowSaid("qntestwindow: shown 640x480"); }, 60s,
                                             {.poll = 20ms}))
                d.failure = "the window of the screen's colour never covered the screen: " + WindowOutput();
        }
    }
    // A test before may have left GNOME's portal fallen.
    if (d.failure.empty() && !d.desktop->PortalRunning() && !d.desktop->RestartPortal())
        d.failure = d.desktop->Failure();
    failure = d.failure;
    return failure.empty() ? d.desktop.get() : nullptr;
}

std::string WindowOutput()
{
    return FileText(D().windowOutput);
}

bool WindowSaid(const std::string &line)
{
    // The added newline lets the first line match too; a line still lacking its own newline does
    // not count yet.
    return ("\n" + WindowOutput()).find("\n" + line + "\n") != std::string::npos;
}

std::optional<Dialog> DialogShown(WaylandDesktop &desktop)
{
    WaylandDesktop::Picture picture;
    std::string why;
    if (!desktop.TakePicture(picture, why))
        return std::nullopt;
    // Keeps the upper half, 640x240 of 640x480, so that a blue switch lower down is not taken for
    // the button.
    picture.height /= 2;
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    const WaylandDesktop::Box box = WaylandDesktop::FindColour(picture, kDialogBlue, 16);
    // A button, not a stray pixel or two.
    if (box.Empty() || box.pixels < 400)
        return std::nullopt;
    return Dialog{box};
}

// The knob hides part of the track, so one blue side is enough. With the button's right edge at
// 400, the points are x 325 and 349. Without a picture the switch counts as off.
bool SwitchedOn(WaylandDesktop &desktop, const Dialog &dialog)
{
    WaylandDesktop::Picture picture;
    std::string why;
    if (!desktop.TakePicture(picture, why))
        return false;
    // The track on either side of the knob.
    return Near(picture.At(dialog.SwitchX() - 12, dialog.SwitchY()), kDialogBlue, 24) ||
           Near(picture.At(dialog.SwitchX() + 12, dialog.SwitchY()), kDialogBlue, 24);
}

} // namespace desktoptest
