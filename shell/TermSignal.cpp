#include "shell/TermSignal.h"

#include "core/DebugLog.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/Window.h"
#include "shell/MainForm.h"
#include "ui/MainWindow.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// The handler only wakes the watcher; everything else runs on threads.
int g_wake[2] = {-1, -1};

void OnTerm(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    errno = saved;
}

// Main thread only.
HWND g_standIn = nullptr;

// What the main thread did with the request.
enum class Asked { Waiting, Posted, NoWindow };

// Waits for the signal, then has the main thread post the exit message to
// the main window, or to what stands in for it, again until one exists.
void Watch()
{
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(g_wake[0], &byte, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
    using namespace std::chrono_literals;
    for (;;) {
        auto asked = std::make_shared<std::atomic<Asked>>(Asked::Waiting);
        const bool queued = RunOnMainThread([asked] {
            IMainWindow *main = MainWindow();
            const HWND target = main ? main->WindowHandle() : g_standIn;
            if (target) {
                DebugLog(3, "[QnUI] SIGTERM: the program ends as the exit message ends it\n");
                PostMessageA(target, TFormMain::MSG_TRAY_EXIT, 0, 0);
            }
            *asked = target ? Asked::Posted : Asked::NoWindow;
        });
        if (!queued)
            return; // the main window is gone: the program is ending already
        while (*asked == Asked::Waiting)
            std::this_thread::sleep_for(20ms);
        if (*asked == Asked::Posted)
            return;
        std::this_thread::sleep_for(100ms);
    }
}

} // namespace

void InstallTermSignal()
{
    if (::pipe2(g_wake, O_CLOEXEC) != 0) {
        DebugLog(1, "[QnUI] SIGTERM not handled: no pipe (%d)\n", errno);
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
    std::thread(Watch).detach();
}

void SetTermSignalStandIn(HWND window)
{
    g_standIn = window;
}
