#include "tests/support/XServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// How long a busy machine may take to start the server.
constexpr auto kStart = std::chrono::seconds(30);
// How long the server is given to end when asked, and how often it is asked
// again: a SIGTERM that comes while it starts afresh after its last client
// left is lost (Xvfb then waits for clients as if never asked), and a server
// may not end for other reasons: the test's end is never held up by it.
constexpr auto kEnd = std::chrono::seconds(5);
constexpr auto kAskAgain = std::chrono::milliseconds(500);

// Whether the process ended (and was reaped) within `limit`, asked with
// SIGTERM now and again.
bool EndedWhenAsked(pid_t pid, std::chrono::milliseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    auto asked = start;
    ::kill(pid, SIGTERM);
    for (;;) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - start >= limit)
            return false;
        if (now - asked >= kAskAgain) {
            ::kill(pid, SIGTERM);
            asked = now;
        }
        ::usleep(10000);
    }
}
} // namespace

XServer::XServer(const std::string &screen)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_failure = std::strerror(errno);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        // A test that dies leaves no server behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The server writes its display number to fd 3 once it takes clients.
        ::dup2(fds[1], 3);
        const int nul = ::open("/dev/null", O_RDWR);
        if (nul >= 0) {
            ::dup2(nul, STDIN_FILENO);
            ::dup2(nul, STDOUT_FILENO);
            ::dup2(nul, STDERR_FILENO);
        }
        // -noreset: when its last client leaves, the server stays as it is
        // rather than starting afresh, which loses a SIGTERM that comes meanwhile.
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", screen.c_str(),
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_pid < 0) {
        m_failure = std::strerror(errno);
        ::close(fds[0]);
        return;
    }
    std::string number;
    const auto end = std::chrono::steady_clock::now() + kStart;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        struct pollfd p {
            fds[0], POLLIN, 0
        };
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        m_failure = "Xvfb gave no display";
        return;
    }
    m_display = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer()
{
    if (m_pid <= 0)
        return;
    if (EndedWhenAsked(m_pid, kEnd))
        return;
    std::fprintf(stderr, "XServer: Xvfb %s (process %d) did not end on SIGTERM in %lld s: killed\n",
                 m_display.empty() ? "without a display" : m_display.c_str(), static_cast<int>(m_pid),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kEnd).count()));
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace testsupport
