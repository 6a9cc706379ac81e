#include "tests/support/ServerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testsupport {

namespace {
// How long the server is given to end when asked, and how often it is asked
// again: a SIGTERM that comes while it starts afresh (an X server after its
// last client left) is lost, and a server may not end for other reasons:
// the test's end is never held up by it.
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

std::vector<std::string> EnvironmentWith(const std::vector<std::string> &changes)
{
    std::vector<std::string> result;
    const auto changed = [&changes](const std::string &entry) {
        const std::string name = entry.substr(0, entry.find('='));
        for (const std::string &c : changes)
            if (c.substr(0, c.find('=')) == name)
                return true;
        return false;
    };
    for (char **e = environ; *e; ++e)
        if (!changed(*e))
            result.emplace_back(*e);
    for (const std::string &c : changes)
        if (c.find('=') != std::string::npos)
            result.push_back(c);
    return result;
}
} // namespace

ServerProcess::ServerProcess(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                             const std::string &logFile, const std::function<bool()> &inChild)
{
    if (argv.empty()) {
        m_failure = "no program";
        return;
    }
    m_name = argv.front();
    // Everything the child needs is made here: it allocates nothing.
    std::vector<std::string> args = argv;
    std::vector<char *> argp;
    for (std::string &a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = logFile.empty() ? std::string("/dev/null") : logFile;

    m_pid = ::fork();
    if (m_pid == 0) {
        // A test that dies leaves no server behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int nul = ::open("/dev/null", O_RDONLY);
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (nul >= 0)
            ::dup2(nul, STDIN_FILENO);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        if (inChild && !inChild())
            ::_exit(126);
        ::execvpe(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    if (m_pid < 0)
        m_failure = std::strerror(errno);
}

bool ServerProcess::Running()
{
    if (m_pid <= 0 || m_reaped)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        m_reaped = true;
        m_status = status;
        return false;
    }
    return r == 0;
}

ServerProcess::~ServerProcess()
{
    if (m_pid <= 0 || m_reaped)
        return;
    if (EndedWhenAsked(m_pid, kEnd))
        return;
    std::fprintf(stderr, "ServerProcess: %s (process %d) did not end on SIGTERM in %lld s: killed\n", m_name.c_str(),
                 static_cast<int>(m_pid),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kEnd).count()));
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace testsupport
