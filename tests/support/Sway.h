#pragma once
// A headless sway of the test program's own, for what only a Wayland
// desktop shows as it is: the program's windows drawn, sized and kept by
// the compositor when Qt runs natively on it (QT_QPA_PLATFORM=wayland).
// One output of the given size over a plain background, drawn without a
// GPU, no input devices, no XWayland, a runtime folder of its own. Started
// by root it runs in a user namespace of its own, as a user (sway refuses
// to run as root). Its windows come from swaymsg, pictures of the screen
// from grim, and every message its clients send it and it sends them
// (WAYLAND_DEBUG) from its log. Ended with the object, and with the test's
// process should it end first.
#include "tests/support/TestFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess;

class Sway {
public:
    // The background, where no window covers the screen.
    static constexpr unsigned kBackground = 0x20A040;

    // A window the compositor shows.
    struct View {
        std::string title;
        std::string appId;
        int pid = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool floating = false;
        bool focused = false;
    };
    // Pixels as the screen shows them, rows from the top.
    struct Picture {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        // 0xRRGGBB.
        unsigned Pixel(int x, int y) const;
    };

    Sway(int width = 1280, int height = 1024);
    ~Sway();
    Sway(const Sway &) = delete;
    Sway &operator=(const Sway &) = delete;

    // The path of its socket (WAYLAND_DISPLAY for its clients); empty when
    // it could not be started, the reason in Failure().
    const std::string &Display() const { return m_display; }
    const std::string &Failure() const { return m_failure; }
    // What a program needs to run natively on it: "NAME=VALUE" entries.
    std::vector<std::string> ClientEnvironment() const;
    // For a Sway left to run to the test program's end (never destroyed),
    // where a client in this process keeps its connection to the end and
    // ends the process when it breaks (Qt does): it ends with the program,
    // and its folder is removed as the program exits.
    void EndWithProgram();

    // Its windows, as its window tree lists them; none when it does not answer.
    std::vector<View> Views() const;
    // The part of the screen, as grim takes it; empty when it failed.
    Picture Take(int x, int y, int width, int height) const;
    // The messages between it and its clients from `from` on, one a line
    // ("xdg_toplevel@30.set_parent(xdg_toplevel@22)"), and where they end now.
    std::string Protocol(size_t from = 0) const;
    size_t ProtocolEnd() const;

private:
    // swaymsg's answer to `args`; empty when it failed.
    std::string Ask(const std::vector<std::string> &args) const;

    TestFolder m_folder{"qn-sway", ""};
    std::unique_ptr<ChildProcess> m_server;
    std::string m_display;
    std::string m_ipc;
    std::string m_log;
    std::string m_failure;
};

} // namespace testsupport
