#include "tests/support/XServer.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

namespace {
// How long a busy machine may take to start the server.
constexpr auto kStart = std::chrono::seconds(30);
} // namespace

XServer::XServer(const std::string &screen, LastClientLeaves last) : m_server(std::make_unique<ChildProcess>())
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_failure = "no pipe for the server's display number";
        return;
    }
    // The server writes its display number to fd 3 once it takes clients.
    // -noreset: when its last client leaves, the server stays as it is rather
    // than starting afresh, which loses a SIGTERM that comes meanwhile.
    ChildProcess::Options options;
    options.fd3 = fds[1];
    std::vector<std::string> command = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen};
    if (last == LastClientLeaves::Stays)
        command.push_back("-noreset");
    const bool started = m_server->Start(command, options, m_failure);
    ::close(fds[1]);
    if (!started) {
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

XServer::~XServer() = default;

} // namespace testsupport
