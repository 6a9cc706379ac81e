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
#include <iterator>
#include <memory>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The signals that end the program the clean way.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Which of them this program took: one ignored at its start (nohup) stays
// ignored. Written before the handlers are installed.
bool g_taken[std::size(kEndSignals)] = {};

// The handler only wakes the watcher; everything else runs on threads.
int g_wake[2] = {-1, -1};
// What wakes the watcher to end it: no signal has this number.
constexpr char kEndWatch = 0;
std::atomic<bool> g_ending{false};
// The next signal asks for the end; set by each installation.
std::atomic<bool> g_armed{false};
// A signal came since the last installation.
std::atomic<bool> g_came{false};

void OnEndSignal(int signal)
{
    const int saved = errno;
    // A second SIGTERM or SIGINT while the program ends ends it at once.
    // SIGHUP counts as neither: a terminal that goes sends it twice (its
    // shell and the terminal itself), and a session that ends sends it beside
    // SIGTERM, in either order.
    if (signal != SIGHUP) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        for (size_t i = 0; i < std::size(kEndSignals); ++i)
            if (g_taken[i] && kEndSignals[i] != SIGHUP)
                ::sigaction(kEndSignals[i], &fallback, nullptr);
    }
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    errno = saved;
}

const char *SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "A signal";
    }
}

// Main thread only.
HWND g_standIn = nullptr;

// What the main thread did with the request.
enum class Asked { Waiting, Posted, NoWindow };

// Has the main thread post the exit message to the main window, or to what
// stands in for it, again until one exists.
void AskForTheEnd(char signal)
{
    using namespace std::chrono_literals;
    const char *name = SignalName(signal);
    for (;;) {
        auto asked = std::make_shared<std::atomic<Asked>>(Asked::Waiting);
        const bool queued = RunOnMainThread([asked, name] {
            IMainWindow *main = MainWindow();
            const HWND target = main ? main->WindowHandle() : g_standIn;
            if (target) {
                DebugLog(3, "[QnUI] %s: the program ends as the exit message ends it\n", name);
                PostMessageA(target, TFormMain::MSG_TRAY_EXIT, 0, 0);
            }
            *asked = target ? Asked::Posted : Asked::NoWindow;
        });
        if (!queued)
            return; // the main window is gone: the program is ending already
        // The main thread runs nothing more once the process exits.
        while (*asked == Asked::Waiting && !g_ending)
            std::this_thread::sleep_for(20ms);
        if (*asked != Asked::NoWindow)
            return;
        std::this_thread::sleep_for(100ms);
    }
}

// Waits for the signals; the first after each installation asks for the
// end. Runs until the process exits.
void Watch()
{
    for (;;) {
        // Waits in poll, not in read: under ThreadSanitizer a signal that
        // lands on a thread is handled only while that thread is in a call
        // the sanitizer knows to block, and read is none.
        pollfd wake{g_wake[0], POLLIN, 0};
        if (::poll(&wake, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        char byte = 0;
        const ssize_t n = ::read(g_wake[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1 || byte == kEndWatch)
            return;
        g_came = true;
        if (g_armed.exchange(false))
            AskForTheEnd(byte);
    }
}

// The watcher, joined as the process exits, however it ends: also when Qt
// ends it from inside a loop (the display's connection broke).
struct Watcher {
    std::thread thread;
    pid_t process = 0; // a child made by fork has no watcher
    ~Watcher()
    {
        if (!thread.joinable())
            return;
        if (process != ::getpid()) {
            thread.detach();
            return;
        }
        g_ending = true;
        [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &kEndWatch, 1);
        thread.join();
    }
};

} // namespace

void InstallTermSignal()
{
    static Watcher watcher;
    if (!watcher.thread.joinable()) {
        if (::pipe2(g_wake, O_CLOEXEC) != 0) {
            DebugLog(1, "[QnUI] SIGTERM, SIGINT and SIGHUP not handled: no pipe (%d)\n", errno);
            return;
        }
        try {
            watcher.thread = std::thread(Watch);
            watcher.process = ::getpid();
        } catch (const std::system_error &) {
            DebugLog(1, "[QnUI] SIGTERM, SIGINT and SIGHUP not handled: no thread\n");
            ::close(g_wake[0]);
            ::close(g_wake[1]);
            return;
        }
    }
    g_came = false;
    g_armed = true;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        struct sigaction before {};
        g_taken[i] = ::sigaction(kEndSignals[i], nullptr, &before) == 0 && before.sa_handler != SIG_IGN;
    }
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // One at a time: a second waits until the first is in.
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        if (g_taken[i])
            sigaddset(&action.sa_mask, kEndSignals[i]);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        if (g_taken[i])
            ::sigaction(kEndSignals[i], &action, nullptr);
}

void SetTermSignalStandIn(HWND window)
{
    g_standIn = window;
}

bool TermSignalCame()
{
    return g_came;
}
