/*
 * Starts a program with posix_spawn and polls it on the calling thread until it exits, cannot be
 * waited for or passes its deadline. Each round empties the output pipe, looks for the exit
 * without blocking, checks the deadline, gives the caller its turn and sleeps 5 ms. Reading while
 * waiting matters: a program that fills the pipe would block in its write and not get to its exit.
 * QnsimctlAnswer sits on top and turns a failed run and a non-zero exit code alike into an empty
 * string.
 */
#include "tests/support/RunProgram.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace testsupport {

namespace {

// Stops on end of file, on an error and, as RunProgram makes the read end non-blocking, on a pipe
// that is empty for now. The three are not told apart; what is written later is picked up by the
// next call.
void Drain(int fd, std::string *output)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return;
        output->append(buf, static_cast<size_t>(n));
    }
}

} // namespace

int RunProgram(const std::vector<std::string> &args, const RunOptions &options)
{
    if (args.empty())
        return -1;
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (std::string &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.output) {
        // Close-on-exec keeps the pipe's own descriptors out of the program; the copies dup2 makes
        // stay open in it.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<std::string> environment = options.environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its '=': PATH=/bin is looked up as "PATH=", which an option PATHS=x does
        // not match.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string &o : options.environment)
            replaced = replaced || o.compare(0, name.size(), name) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[1] >= 0)
        ::close(pipeFds[1]);
    if (spawned != 0) {
        if (pipeFds[0] >= 0)
            ::close(pipeFds[0]);
        return -1;
    }

    int status = 0;
    bool ended = false;
    const auto end = std::chrono::steady_clock::now() + options.timeout;
    for (;;) {
        if (options.output)
            Drain(pipeFds[0], options.output);
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            break;
        }
        if (r < 0 && errno != EINTR)
            break;
        // Checked after waitpid, so a program found ended in this round still gives its exit code,
        // even past the deadline.
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        if (options.whileWaiting)
            options.whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (options.output) {
        // What it wrote last is in the pipe; a child of its own that kept the
        // pipe open must not hold the test here, so the read stays non-blocking.
        Drain(pipeFds[0], options.output);
        ::close(pipeFds[0]);
    }
    // After a time-out the second waitpid has filled status too, but ended is still false and the
    // result is -1.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string QnsimctlAnswer(const std::vector<std::string> &args, std::function<void()> whileWaiting)
{
    std::vector<std::string> argv{std::string(QN_BIN_DIR) + "/qnsimctl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    RunOptions options;
    options.output = &out;
    options.whileWaiting = std::move(whileWaiting);
    return RunProgram(argv, options) == 0 ? out : std::string();
}

} // namespace testsupport
