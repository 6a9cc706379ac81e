/*
 * Gives the core tests temporary folders, whole-file reads, stderr capture and a way to run a
 * program with a time limit. TempDir and StderrCapture clean up in their destructors, so a test
 * that ends early leaves neither a folder nor an open capture behind. Run collects both outputs
 * through pipes while the child runs, then reaps it.
 */
#include "TestUtil.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qntest {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qncore-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer.
    char *made = mkdtemp(tmpl.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string &name, const std::string &text) const
{
    std::string path = File(name);
    // The stream closes on return, so the caller finds the complete file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

StderrCapture::StderrCapture()
{
    testing::internal::CaptureStderr();
}

StderrCapture::~StderrCapture()
{
    // Googletest allows one stderr capture at a time, so one never taken must be ended here.
    if (m_active)
        testing::internal::GetCapturedStderr();
}

std::string StderrCapture::Take()
{
    m_active = false;
    return testing::internal::GetCapturedStderr();
}

} // namespace qntest

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace qntest {

RunResult Run(const std::string &program, const std::vector<std::string> &args, const std::vector<std::string> &env,
              int timeoutMs)
{
    RunResult r;
    int outPipe[2], errPipe[2];
    // The close-on-exec flag keeps the spare pipe ends out of the new program; the dup2 copies do
    // not carry it.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return r;

    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const auto &add : env) {
        std::string name = add.substr(0, add.find('='));
        // The equals sign is part of the match: adding HOME=/x replaces HOME but keeps HOMEDIR.
        std::erase_if(envStore, [&](const std::string &s) { return s.rfind(name + "=", 0) == 0; });
        envStore.push_back(add);
    }
    // These pointers refer into the stored strings, which must not change before execve.
    std::vector<char *> envp, argv;
    for (auto &s : envStore)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string prog = program;
    argv.push_back(prog.data());
    std::vector<std::string> argStore(args);
    for (auto &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execve(prog.c_str(), argv.data(), envp.data());
        // Reached only if execve fails, so such a program reports 127.
        _exit(127);
    }
    // While the parent held a write end, its reads would never see the end of output.
    close(outPipe[1]);
    close(errPipe[1]);

    // One deadline for the whole run, not for each wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    if (timedOut)
        kill(pid, SIGKILL);
    for (auto &f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A timeout or a death by signal leaves -1.
    if (!timedOut && WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    return r;
}

void CopyExecutable(const std::string &from, const std::string &to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(to, std::filesystem::perms::owner_all);
}

} // namespace qntest
