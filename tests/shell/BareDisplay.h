#pragma once
// The test's own X server without a window manager, as a user's keyboard and
// mouse reach it: keys sent as the keyboard sends them (XTest), to wherever
// the server has put its focus, and where that focus is. Xlib stays in
// BareDisplay.cpp: its macros clash with the program's names.
#include <string>

namespace bare {

// Starts the server once for the whole test program and makes it the
// display of this process: the first window Qt makes goes there (xcb). Call
// before anything touches Qt. Empty when it could not be started, the
// reason in the result's failure; the process then keeps its platform.
struct OwnDisplay {
    std::string name;
    std::string failure;
};
const OwnDisplay &UseOwnDisplay();

class Desk {
public:
    explicit Desk(const std::string &display);
    ~Desk();
    Desk(const Desk &) = delete;
    Desk &operator=(const Desk &) = delete;

    bool Open() const { return m_display != nullptr; }

    // A key pressed and let go (a keysym name: "Return", "Tab", "Escape").
    void Key(const char *keysym) const;
    // The window that has the keyboard's focus: 0 for none, 1 for the
    // pointer's root (the keys go wherever the mouse lies), else its id.
    unsigned long Focus() const;
    // The screen's root window: with the focus there, too, the keys go
    // wherever the mouse lies.
    unsigned long Root() const;
    // The mouse moved to (x, y) of the screen.
    void MovePointer(int x, int y) const;
    // The window a window is kept with (its WM_TRANSIENT_FOR), 0 for none.
    unsigned long KeptWith(unsigned long window) const;
    // `upper` lies above `lower` among the windows on the screen's root.
    bool LiesOver(unsigned long upper, unsigned long lower) const;

private:
    void *m_display = nullptr;
};

} // namespace bare
