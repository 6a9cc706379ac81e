#pragma once
// A window asking the desktop's portal to share the screen, as the Wi-Fi
// Display window does, and the portal session ended once it answered.
#include "platform/vcl/Vcl.h"
#include "platform/win32/DesktopShare.h"
#include "platform/win32/Window.h"
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace displaytest {

// The portal's answer; none when none came. `input`: keyboard and pointer
// asked for too (the remote-desktop portal).
inline std::optional<QnShareState> AskTheDesktopOnce(HWND window, BOOL input)
{
    if (!QnWatchDesktopShare(window, WM_USER + 1, input))
        return std::nullopt;
    std::mutex mutex;
    std::optional<QnShareState> answered;
    QnAskDesktopShare(false, [&](QnShareAnswer &a) {
        std::lock_guard<std::mutex> lock(mutex);
        answered = a.state;
    });
    testsupport::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return answered.has_value();
        },
        std::chrono::seconds(30), {.between = [] { Application->ProcessMessages(); }});
    // No answer runs once the session has ended.
    QnEndDesktopShare();
    return answered;
}

} // namespace displaytest
