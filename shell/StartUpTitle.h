#pragma once
// What the program's title leads to while the program starts.
//
// Made before any window that may carry the configuration title (hidden
// forms do, until the main window's creation takes it off them), it is the
// window a look-up by that title finds until the main window has it: of the
// windows with one title, the first made is found. What another program or
// a second start posts to it meanwhile is kept and passed to the main
// window, in the order it came, once that window has the title; while a box
// of the start-up waits for its answer, the exit message ends the program
// at once, and it is found no more. After the hand-over it is found no more,
// and what was posted to it before still reaches the main window. Main
// thread only.
#include "platform/win32/Window.h"

#include <string>
#include <vector>

class StartUpTitle final : public IMessageTarget {
public:
    explicit StartUpTitle(const std::string &title);
    ~StartUpTitle() override;
    StartUpTitle(const StartUpTitle &) = delete;
    StartUpTitle &operator=(const StartUpTitle &) = delete;

    HWND Handle() const { return m_handle; }
    // A box of the start-up waits for its answer: it also takes SIGTERM's
    // exit message in the main window's place.
    void BoxShown(bool shown);
    // The main window (MainWindow()) has the title now.
    void HandOver();

    LRESULT HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    struct Kept {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    void PassOn(const Kept &message) const;

    HWND m_handle;
    bool m_box = false;
    bool m_handedOver = false;
    std::vector<Kept> m_kept;
};
