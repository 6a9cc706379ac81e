#pragma once
// A server of a test's own (an X server, a Wayland compositor) as a child
// process: its output to a file of the test's or dropped, ended with the
// object (asked with SIGTERM now and again, killed after a few seconds when
// it has not ended), and with the test's process should that end first.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ServerProcess {
public:
    // argv[0] is found on PATH. `environment` holds "NAME=VALUE" entries set
    // and "NAME" entries removed over this process's environment. `inChild`
    // runs in the child just before the program starts (only what is safe
    // after fork: system calls, no allocation); false ends the child there.
    ServerProcess(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                  const std::string &logFile, const std::function<bool()> &inChild = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // -1 when it could not be started (the reason in Failure()).
    pid_t Pid() const { return m_pid; }
    const std::string &Failure() const { return m_failure; }
    // Whether it still runs; once it has ended, its exit status is kept.
    bool Running();
    int Status() const { return m_status; }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
    std::string m_name;
    std::string m_failure;
};

} // namespace testsupport
