/*
 * Runs one program as a child with fork and exec, and ends it within a bounded time. Start learns
 * through a pipe whether the exec failed, and Running and End then ask after that same child with
 * waitpid. They share m_pid, which is above zero while a child is still to be reaped and goes back
 * to -1 at the reap, so that no signal goes to a number the kernel may have given away since.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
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
// How often a program that does not end is asked again: a SIGTERM that comes
// while it starts afresh (Xvfb after its last client left) is lost.
constexpr auto kAskAgain = std::chrono::milliseconds(500);

// Inherited entries are kept unless `changes` names them; then the changes that hold a '=' are
// added. With A=1 and B=2 inherited, {"A=3", "B"} gives just A=3: both old entries go, and the
// bare B adds nothing.
std::vector<std::string> Environment(const std::vector<std::string> &changes)
{
    std::vector<std::string> out;
    const auto changed = [&changes](const std::string &entry) {
        const std::string name = entry.substr(0, entry.find('='));
        for (const std::string &c : changes)
            if (c.substr(0, c.find('=')) == name)
                return true;
        return false;
    };
    for (char **e = environ; *e; ++e)
        if (!changed(*e))
            out.emplace_back(*e);
    for (const std::string &c : changes)
        if (c.find('=') != std::string::npos)
            out.push_back(c);
    return out;
}
} // namespace

ChildProcess::~ChildProcess()
{
    End();
}

bool ChildProcess::Start(const std::vector<std::string> &argv, const Options &options, std::string &why)
{
    if (argv.empty()) {
        why = "nothing to start";
        return false;
    }
    // There is room for one child, so an earlier one is ended first, which can take as long as
    // End's default bound.
    End();
    m_name = argv[0];
    // Copied because exec wants pointers to writable characters, and built before the fork so that
    // the child need not allocate. Neither vector may change once the pointers are taken.
    std::vector<std::string> args = argv, env = Environment(options.environment);
    std::vector<char *> argp, envp;
    for (std::string &a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Reported by the child when it cannot run the program.
    int fds[2];
    // A successful exec closes the child's write end, so the read below gets 0 bytes; a failed one
    // sends its errno first.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // A test that dies leaves nothing behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        if (options.fd3 >= 0)
            ::dup2(options.fd3, 3);
        const int nul = ::open("/dev/null", O_RDWR);
        const int out = options.output.empty()
                            ? nul
                            : ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
        ::dup2(nul, STDIN_FILENO);
        ::dup2(out >= 0 ? out : nul, STDOUT_FILENO);
        ::dup2(out >= 0 ? out : nul, STDERR_FILENO);
        ::execvpe(argp[0], argp.data(), envp.data());
        // Kept at once, since the write may change errno.
        const int error = errno;
        (void)!::write(fds[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_pid < 0) {
        why = std::strerror(errno);
        ::close(fds[0]);
        return false;
    }
    int error = 0;
    const ssize_t n = ::read(fds[0], &error, sizeof error);
    ::close(fds[0]);
    if (n == sizeof error) {
        why = m_name + ": " + std::strerror(error);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return false;
    }
    return true;
}

bool ChildProcess::Running()
{
    if (m_pid <= 0)
        return false;
    const pid_t r = ::waitpid(m_pid, nullptr, WNOHANG);
    // 0 means it still runs. An error other than an interruption means there is no such child to
    // wait for, which counts as ended.
    if (r == m_pid || (r < 0 && errno != EINTR)) {
        m_pid = -1;
        return false;
    }
    return true;
}

bool ChildProcess::End(std::chrono::milliseconds bound)
{
    if (m_pid <= 0)
        return true;
    const auto start = std::chrono::steady_clock::now();
    auto asked = start;
    ::kill(m_pid, SIGTERM);
    for (;;) {
        const pid_t r = ::waitpid(m_pid, nullptr, WNOHANG);
        if (r == m_pid || (r < 0 && errno != EINTR)) {
            m_pid = -1;
            return true;
        }
        // Looked at after the reap, so a program that has already ended counts as ended even with
        // a bound of zero.
        const auto now = std::chrono::steady_clock::now();
        if (now - start >= bound)
            break;
        if (now - asked >= kAskAgain) {
            ::kill(m_pid, SIGTERM);
            asked = now;
        }
        ::usleep(10000);
    }
    std::fprintf(stderr, "ChildProcess: %s (process %d) did not end on SIGTERM in %lld ms: killed\n", m_name.c_str(),
                 static_cast<int>(m_pid),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()));
    ::kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait may block; it is repeated when a signal interrupts
    // it, or the child would stay a zombie.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    return false;
}

} // namespace testsupport
