#pragma once
// What an X server says of its windows, for the tests that look at how the
// program's windows and the player's lie on a display of their own. Xlib
// stays in XWindows.cpp: its macros clash with the program's names.
#include <string>
#include <vector>

namespace displaytest {

class XWindows {
public:
    explicit XWindows(const std::string &display);
    ~XWindows();
    XWindows(const XWindows &) = delete;
    XWindows &operator=(const XWindows &) = delete;

    bool Open() const { return m_display != nullptr; }
    // The window a window is kept with (its WM_TRANSIENT_FOR), 0 for none.
    unsigned long KeptWith(unsigned long window) const;
    // The windows on the screen's root, from the bottom up.
    std::vector<unsigned long> Stacking() const;
    // `upper` lies above `lower` on the screen's root.
    bool LiesOver(unsigned long upper, unsigned long lower) const;

private:
    void *m_display = nullptr;
};

} // namespace displaytest
