#pragma once
// What a user's hand does on an X screen of the test's own, as the screen
// sees it: a window over the whole screen, above every other, keeps where
// each left button press and each move of the pointer reached it. Xlib
// stays in XScreenWatch.cpp: its macros clash with the program's names.
#include <string>
#include <utility>
#include <vector>

namespace displaytest {

class XScreenWatch {
public:
    using Point = std::pair<int, int>;

    // Opens the display and maps the window; Failure() says why not.
    explicit XScreenWatch(const std::string &display);
    ~XScreenWatch();
    XScreenWatch(const XScreenWatch &) = delete;
    XScreenWatch &operator=(const XScreenWatch &) = delete;

    const std::string &Failure() const { return m_failure; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Reads what came since; the presses and moves so far, in their order.
    const std::vector<Point> &Presses();
    const std::vector<Point> &Moves();

private:
    void Read();

    void *m_display = nullptr;
    unsigned long m_window = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<Point> m_presses;
    std::vector<Point> m_moves;
    std::string m_failure;
};

} // namespace displaytest
