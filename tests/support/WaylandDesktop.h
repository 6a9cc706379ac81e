#pragma once
// A Wayland desktop of a test program's own, as a GNOME session has it
// without its shell: in a folder, runtime folder and session bus of its own,
// PipeWire with its session manager, mutter (headless, one virtual monitor,
// no X server) and the desktop portal with GNOME's dialogs (started by the
// desktop itself, not by the bus, so that it knows when they fell). A test answers
// the portal's dialogs as its user would, with clicks of the desktop's own
// pointer (mutter's remote-desktop API), and takes pictures of the screen
// through mutter's screen-cast API. It takes a few seconds to start: one per
// test program, not one per test.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A session bus of a test's own (dbus-daemon) in `folder`, listening at
// `socket`, which starts only the services whose files lie in `services`
// (none when empty), with `environment` over this process's. Ended with the
// object.
class SessionBus {
public:
    SessionBus(const std::filesystem::path &folder, const std::filesystem::path &socket,
               const std::vector<std::string> &environment, const std::filesystem::path &services = {});
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // Empty when it did not start (the reason in Failure()).
    const std::string &Address() const { return m_address; }
    const std::string &Failure() const { return m_failure; }

private:
    ChildProcess m_daemon;
    std::string m_address;
    std::string m_failure;
};

class WaylandDesktop {
public:
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgb; // row after row, three bytes a pixel
        uint32_t At(int x, int y) const;
    };
    struct Box {
        int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
        bool Empty() const { return right < left; }
        int CentreX() const { return (left + right) / 2; }
        int CentreY() const { return (top + bottom) / 2; }
        long pixels = 0;
    };

    // What this machine lacks of the programs the desktop needs, "" when
    // nothing: a test skips, naming it.
    static std::string Missing();

    // `portal`: false leaves the desktop portal out, as on a desktop that has
    // none. Failure() says why it did not start.
    WaylandDesktop(int width, int height, bool portal = true);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop &) = delete;
    WaylandDesktop &operator=(const WaylandDesktop &) = delete;

    const std::string &Failure() const { return m_failure; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::filesystem::path &Folder() const { return m_folder->Path(); }

    // What makes a program a client of this desktop ("NAME=VALUE": the
    // display as a path, the session bus, the session's type).
    std::vector<std::string> ClientEnvironment() const;
    // The same, in this process, for the program under test that runs in it,
    // until Leave (which puts back what was there).
    void Enter();
    void Leave();
    // Starts a program on the desktop, its output in `output`.
    bool StartClient(ChildProcess &client, const std::vector<std::string> &argv, const std::string &output,
                     std::string &why) const;

    // GNOME's portal falls when a dialog of it is closed by its session's
    // end (xdg-desktop-portal-gnome 43): whether it runs, and starting it
    // again (false, with Failure(), when it does not come).
    bool PortalRunning();
    bool RestartPortal();

    // A picture of the whole screen, as the compositor shows it.
    bool TakePicture(Picture &picture, std::string &why);
    // The left button pressed and released at (x, y) of the screen, by the
    // desktop's own pointer.
    bool Click(int x, int y, std::string &why);
    // The left button pressed at (fromX, fromY), the pointer moved to (toX,
    // toY) with it held, and released there.
    bool Drag(int fromX, int fromY, int toX, int toY, std::string &why);

    // The pixels of the picture within `tolerance` of each channel of
    // `colour` (0xRRGGBB), and the box around them.
    static Box FindColour(const Picture &picture, uint32_t colour, int tolerance = 12);
    // The box around the pixels of `picture` for which `pick(x, y)` holds;
    // empty when none does.
    static Box FindWhere(const Picture &picture, const std::function<bool(int x, int y)> &pick);

private:
    struct Bus;
    bool StartService(ChildProcess &service, const std::vector<std::string> &argv, const char *log);
    bool StartPortal();
    // The last lines of each of its programs' logs, for a failure's message.
    std::string LogTails() const;
    bool WaitForName(const char *name, std::chrono::milliseconds bound);
    bool PointerReady(std::string &why);
    bool PointerTo(int x, int y, std::string &why);
    bool LeftButton(bool pressed, std::string &why);

    int m_width;
    int m_height;
    std::unique_ptr<TestFolder> m_folder;
    std::filesystem::path m_runtime;
    std::string m_busAddress;
    std::string m_failure;
    std::unique_ptr<SessionBus> m_dbus;
    ChildProcess m_pipewire, m_wireplumber, m_mutter, m_gnomePortal, m_portal;
    std::unique_ptr<Bus> m_bus;
    std::vector<std::pair<std::string, std::string>> m_saved; // Enter's: name, value ("\x01" unset)
};

} // namespace testsupport
