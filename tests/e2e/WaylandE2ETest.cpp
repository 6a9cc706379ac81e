// The program natively on a Wayland desktop that places windows itself
// (headless mutter): a skinned window, which has no frame of the desktop's,
// moves with the pointer pressed on its caption, as under X11.
#include "Harness.h"

#include "tests/support/WaitUntil.h"
#include "tests/support/WaylandDesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

using namespace e2e;

namespace {

using testsupport::WaylandDesktop;
using Picture = WaylandDesktop::Picture;
using Box = WaylandDesktop::Box;

bool Near(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// The box around what `now` shows and `before` did not.
Box Changed(const Picture &before, const Picture &now)
{
    return WaylandDesktop::FindWhere(now, [&](int x, int y) { return !Near(before.At(x, y), now.At(x, y)); });
}

// Whether `now` shows at (x, y) the patch of `before` at `patch`.
bool ShowsAt(const Picture &before, const Box &patch, const Picture &now, int x, int y)
{
    for (int dy = 0; dy <= patch.bottom - patch.top; ++dy)
        for (int dx = 0; dx <= patch.right - patch.left; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= now.width || ny >= now.height)
                return false;
            if (!Near(before.At(patch.left + dx, patch.top + dy), now.At(nx, ny)))
                return false;
        }
    return true;
}

} // namespace

using E2EWayland = ProgramTest;

TEST_F(E2EWayland, ASkinnedWindowMovesWithThePointerPressedOnItsCaption)
{
    if (const std::string missing = WaylandDesktop::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    WaylandDesktop desktop(1024, 768, false);
    ASSERT_EQ(desktop.Failure(), "");
    std::string why;
    Picture empty;
    ASSERT_TRUE(desktop.TakePicture(empty, why)) << why;

    folder.WriteScenario(HomeWorld().Text());
    std::string display;
    for (const std::string &e : desktop.ClientEnvironment())
        if (e.rfind("WAYLAND_DISPLAY=", 0) == 0)
            display = e.substr(e.find('=') + 1);
    Process program(folder, {}, LogFile("program.log"),
                    {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", display}, {"XDG_SESSION_TYPE", "wayland"}});
    ASSERT_TRUE(program.WaitForLog(kCreated, kStart)) << program.Log();

    // What the program shows once the picture is still, and `fits` it.
    const auto stillWindows = [&](Picture &shown, const std::function<bool(const Box &)> &fits) {
        Picture last;
        Box windows;
        const bool still = testsupport::WaitUntil(
            [&] {
                if (!desktop.TakePicture(shown, why))
                    return false;
                const Box box = Changed(empty, shown);
                const bool same = !box.Empty() && box.left == windows.left && box.top == windows.top &&
                                  box.right == windows.right && box.bottom == windows.bottom &&
                                  Changed(last, shown).Empty();
                windows = box;
                last = shown;
                return same && fits(box);
            },
            kStart, {.poll = kPoll});
        return still ? windows : Box{};
    };
    // The main window, and below it in front the message that this desktop
    // has no notification area, which keeps the main window from the
    // pointer until its OK (at the middle of its foot) is pressed.
    Picture shown;
    Box windows = stillWindows(shown, [](const Box &) { return true; });
    ASSERT_FALSE(windows.Empty()) << "no still picture of the program's windows: " << why << "\n" << program.Log();
    ASSERT_TRUE(desktop.Click(windows.CentreX(), windows.bottom - 29, why)) << why;
    windows =
        stillWindows(shown, [](const Box &b) { return b.right - b.left + 1 == 400 && b.bottom - b.top + 1 == 162; });
    ASSERT_FALSE(windows.Empty()) << "the main window alone, at its skin's size, after OK: " << why << "\n"
                                  << program.Log();
    // The main window's caption, at the top left of what the program shows,
    // pressed on and dragged; its title tells where it went.
    const int fromX = windows.left + 60, fromY = windows.top + 12;
    Box patch;
    patch.left = fromX - 40;
    patch.top = fromY - 6;
    patch.right = fromX + 220;
    patch.bottom = fromY + 6;
    const int dx = 150, dy = 90;
    ASSERT_TRUE(desktop.Drag(fromX, fromY, fromX + dx, fromY + dy, why)) << why;
    Picture moved;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return desktop.TakePicture(moved, why) && ShowsAt(shown, patch, moved, patch.left + dx, patch.top + dy);
        },
        kStart, {.poll = kPoll}))
        << "the window's caption is not where the pointer left it " << why << "\n"
        << program.Log();
    EXPECT_FALSE(ShowsAt(shown, patch, moved, patch.left, patch.top)) << "the caption stayed where it was";
    PostExit(program);
}
