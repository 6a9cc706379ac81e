// The benchmark's eyes on the X server: when a program's window is mapped,
// closing a window as a window manager would, and when a process ends.
//
//   bench_x launch TITLE LOG -- PROGRAM ARGS...
//       starts the program (output into LOG) and prints "MS PID" once a
//       top-level window titled TITLE is mapped, MS counted from just before
//       the exec; the program keeps running. Exit 1 when it ends first or
//       nothing is mapped within a minute. When the program ends, however
//       late, LOG.status says how: "exit N" or "signal N (name)".
//   bench_x close TITLE
//       asks the top-level window titled TITLE to close (WM_DELETE_WINDOW)
//       and waits until it is unmapped; prints the milliseconds taken.
//   bench_x wait-exit PID
//       waits until the process ends; prints the milliseconds waited.
//   bench_x tray
//       a notification area for the display (tools/trayhost), so that
//       programs can go to the tray; prints "ready" once it owns the
//       selection and runs until killed.
//
// Everything is timed from X events and process events, never from sleeps.
#include "tools/trayhost/TrayHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string TitleOf(Display *d, Window w)
{
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data && type == utf8) {
        title.assign(reinterpret_cast<char *>(data), count);
    }
    if (data)
        XFree(data);
    if (title.empty()) {
        char *name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// Waits for the next event, up to the deadline; false at the deadline.
bool NextEvent(Display *d, XEvent &ev, Clock::time_point deadline, int alsoFd = -1)
{
    while (!XPending(d)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        struct pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {alsoFd, POLLIN, 0}};
        if (::poll(p, alsoFd >= 0 ? 2 : 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
        if (alsoFd >= 0 && (p[1].revents & POLLIN))
            return false;
    }
    XNextEvent(d, &ev);
    return true;
}

Window FindTopLevel(Display *d, const std::string &title)
{
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                TitleOf(d, children[i]) == title)
                found = children[i];
        }
        if (children)
            XFree(children);
    }
    return found;
}

struct Started {
    pid_t pid;
    int error;
    Clock::rep t0;
};

int Launch(const std::string &title, const std::string &log, char **argv)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "bench_x: no display\n");
        return 2;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    // A keeper process starts the program and outlives this one, so that
    // the program's end (exit status or signal) is still seen and written
    // to LOG.status when the benchmark has long moved on.
    int link[2];
    if (::pipe(link) != 0) {
        std::fprintf(stderr, "bench_x: pipe: %s\n", std::strerror(errno));
        return 2;
    }
    const pid_t keeper = ::fork();
    if (keeper < 0) {
        std::fprintf(stderr, "bench_x: fork: %s\n", std::strerror(errno));
        return 2;
    }
    if (keeper == 0) {
        ::close(link[0]);
        ::close(ConnectionNumber(d));
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        Started started{};
        started.t0 = Clock::now().time_since_epoch().count();
        started.error = ::posix_spawn(&started.pid, argv[0], &fa, &attr, argv, environ);
        (void)!::write(link[1], &started, sizeof started);
        ::close(link[1]);
        if (started.error != 0)
            ::_exit(0);
        // Nothing of the caller's stays open here: its $(...) ends with bench_x.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        int status = 0;
        while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::string end;
        if (WIFEXITED(status))
            end = "exit " + std::to_string(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            end = "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
        end += "\n";
        const int out = ::open((log + ".status").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            (void)!::write(out, end.data(), end.size());
            ::close(out);
        }
        ::_exit(0);
    }
    ::close(link[1]);
    Started started{};
    const bool told = ::read(link[0], &started, sizeof started) == static_cast<ssize_t>(sizeof started);
    ::close(link[0]);
    if (!told || started.error != 0) {
        std::fprintf(stderr, "bench_x: cannot start %s: %s\n", argv[0], std::strerror(told ? started.error : EIO));
        return 2;
    }
    const pid_t pid = started.pid;
    const auto t0 = Clock::time_point(Clock::duration(started.t0));
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = t0 + std::chrono::seconds(60);
    XEvent ev;
    while (NextEvent(d, ev, deadline, pidfd)) {
        if (ev.type != MapNotify || ev.xmap.event != DefaultRootWindow(d) || ev.xmap.override_redirect)
            continue;
        const double ms = MsSince(t0);
        if (TitleOf(d, ev.xmap.window) == title) {
            std::printf("%.1f %d\n", ms, static_cast<int>(pid));
            return 0;
        }
    }
    std::fprintf(stderr, "bench_x: no window \"%s\" from %s\n", title.c_str(), argv[0]);
    ::kill(pid, SIGKILL);
    return 1;
}

int Close(const std::string &title)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const Window w = FindTopLevel(d, title);
    if (!w) {
        std::fprintf(stderr, "bench_x: no window \"%s\"\n", title.c_str());
        return 1;
    }
    XSelectInput(d, w, StructureNotifyMask);
    XEvent msg{};
    msg.xclient.type = ClientMessage;
    msg.xclient.window = w;
    msg.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    msg.xclient.format = 32;
    msg.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    msg.xclient.data.l[1] = CurrentTime;
    const auto t0 = Clock::now();
    XSendEvent(d, w, False, NoEventMask, &msg);
    XFlush(d);
    XEvent ev;
    while (NextEvent(d, ev, t0 + std::chrono::seconds(10))) {
        if (ev.type == UnmapNotify || ev.type == DestroyNotify) {
            std::printf("%.1f\n", MsSince(t0));
            return 0;
        }
    }
    std::fprintf(stderr, "bench_x: \"%s\" stayed mapped\n", title.c_str());
    return 1;
}

int WaitExit(pid_t pid)
{
    const auto t0 = Clock::now();
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        std::printf("0\n"); // already gone
        return 0;
    }
    struct pollfd p {
        pidfd, POLLIN, 0
    };
    if (::poll(&p, 1, 60000) != 1) {
        std::fprintf(stderr, "bench_x: %d did not end\n", static_cast<int>(pid));
        return 1;
    }
    std::printf("%.1f\n", MsSince(t0));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // Windows come and go while they are looked at; an error about one that
    // is gone is no reason to stop.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    if (mode == "launch" && argc > 5 && std::strcmp(argv[4], "--") == 0)
        return Launch(argv[2], argv[3], argv + 5);
    if (mode == "close" && argc == 3)
        return Close(argv[2]);
    if (mode == "tray" && argc == 2)
        return trayhost::Run();
    if (mode == "wait-exit" && argc == 3)
        return WaitExit(static_cast<pid_t>(std::atoi(argv[2])));
    std::fprintf(stderr, "usage: bench_x launch TITLE LOG -- PROGRAM ARGS... | close TITLE | wait-exit PID | tray\n");
    return 2;
}
