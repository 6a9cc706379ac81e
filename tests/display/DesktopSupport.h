#pragma once
// What the desktop tests share: the one Wayland desktop of the process (with
// a window of one colour over its screen; ctest runs each test in a process
// of its own, a run by hand shares it among all), and what a user sees and
// does in the desktop portal's dialog.
#include "tests/support/WaylandDesktop.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace desktoptest {

// The colour of the window that covers the screen, and what an encoder and a
// decoder may change of it in each channel.
constexpr uint32_t kScreenColour = 0xC02080;
constexpr const char *kScreenColourArg = "C02080";
constexpr int kCodecTolerance = 24;

bool Near(uint32_t a, uint32_t b, int tolerance);

// A variable of this process's environment set (or removed) for a while.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string *value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

// The process's Wayland desktop, made when a test first asks, ended with the
// process (its GNOME portal started again where a test before left it
// fallen). Null with `skip` (what this machine lacks) or `failure` set.
testsupport::WaylandDesktop *Wayland(std::string &skip, std::string &failure);
// What the window of the screen's colour printed, and whether it printed the line.
std::string WindowOutput();
bool WindowSaid(const std::string &line);

// The portal's dialog, as its user sees it: its default button (Share, in
// GNOME's accent colour) in the upper half of the screen, Cancel where Share
// is, mirrored (the dialog is centred), and the remote-desktop dialog's
// switch that lets input come back below at its right, blue once on.
struct Dialog {
    testsupport::WaylandDesktop::Box share;
    int CancelX(const testsupport::WaylandDesktop &d) const { return d.Width() - share.CentreX(); }
    int SwitchX() const { return share.right - 63; }
    int SwitchY() const { return share.CentreY() + 199; }
};
// The dialog when one is on the screen.
std::optional<Dialog> DialogShown(testsupport::WaylandDesktop &desktop);
bool SwitchedOn(testsupport::WaylandDesktop &desktop, const Dialog &dialog);

} // namespace desktoptest
