/*
 * Runs a simulated display device as a child process and probes whether a port can be bound. The
 * constructor writes the scenario, starts the program with its output sent to a file, and leaves a
 * thread to wait for its end. That thread publishes the exit code through an atomic that the other
 * methods read. Output and journal are read afresh from their files at each call.
 */
#include "tests/display/WindowSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

extern char **environ;

namespace displaytest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string FileText(const fs::path &file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

PeerDevice::PeerDevice(const fs::path &dir, const std::string &program, const std::string &ownAddress,
                       const std::vector<std::string> &args, const std::vector<std::string> &environment)
{
    // Shared by all devices of this process, so two of one program in the same folder get separate
    // files: qnwfdsink-1.ini, then qnwfdsink-2.ini.
    static int count = 0;
    const std::string name = program + "-" + std::to_string(++count);
    const fs::path scenario = dir / (name + ".ini");
    // The temporary stream closes at the end of the statement, so the scenario is on disk before
    // the child starts.
    std::ofstream(scenario) << "[WiFiDisplay]\nAddress=" << ownAddress << "\n";
    m_outputFile = dir / (name + "-output.txt");
    m_journalFile = dir / (name + "-journal.txt");
    std::vector<std::string> argv = {(fs::path(QN_BIN_DIR) / program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> changes = environment;
    changes.push_back("QNSIM_SCENARIO=" + scenario.string());
    changes.push_back("QNSIM_JOURNAL=" + m_journalFile.string());
    // A bare "NAME" has no '=', so substr takes it whole: it drops the inherited entry here and is
    // not added back below.
    const auto changed = [&changes](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('='));
        for (const std::string &c : changes)
            if (std::string_view(c).substr(0, c.find('=')) == name)
                return true;
        return false;
    };
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (!changed(*e))
            env.emplace_back(*e);
    for (const std::string &c : changes)
        if (c.find('=') != std::string::npos)
            env.push_back(c);
    // These pointers reach into argv and env, which must stay unchanged until posix_spawn returns.
    std::vector<char *> argp, envp;
    for (std::string &a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added: stdout must be open on the file before stderr is
    // duplicated from it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // No thread is started here, so Exit() returns -1 at once.
    if (spawned != 0) {
        m_exit = -1;
        return;
    }
    m_reaper = std::thread([this] {
        const auto end = std::chrono::steady_clock::now() + 90s;
        int status = 0;
        pid_t done = 0;
        // A child stopped by SIGSTOP still yields 0 here, so it counts as running.
        while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        if (done == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_exit = -1;
            return;
        }
        m_exit = done == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
}

PeerDevice::~PeerDevice()
{
    // Killing first keeps the join from waiting out the 90 seconds.
    if (!Ended())
        Signal(SIGKILL);
    if (m_reaper.joinable())
        m_reaper.join();
}

void PeerDevice::Signal(int signal)
{
    if (!Ended())
        ::kill(m_pid, signal);
}

int PeerDevice::Exit()
{
    if (m_reaper.joinable())
        m_reaper.join();
    return m_exit;
}

std::string PeerDevice::Output() const
{
    return FileText(m_outputFile);
}

size_t PeerDevice::JournalCount(const std::string &prefix) const
{
    std::ifstream in(m_journalFile);
    size_t n = 0;
    // In "12 Play(1)" the space is at 2, so comparison starts at 3; without a space, npos + 1
    // wraps to 0.
    for (std::string line; std::getline(in, line);)
        n += line.compare(line.find(' ') + 1, prefix.size(), prefix) == 0;
    return n;
}

bool PeerDevice::Said(const std::string &line) const
{
    // The added newline lets the first line match; an unfinished last line does not.
    return ("\n" + Output()).find("\n" + line + "\n") != std::string::npos;
}

bool PortFree(int type, const std::string &address, int port)
{
    const int fd = ::socket(AF_INET, type, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    // Without a socket fd is -1, bind fails and the port reads as taken.
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0;
    ::close(fd);
    return free;
}

} // namespace displaytest
