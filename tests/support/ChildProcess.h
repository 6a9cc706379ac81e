#pragma once
// A program a test keeps running beside it (a display server, a desktop's
// services): started with this process's environment and changes of its
// own, ended when the object goes, asked with SIGTERM now and again and
// killed after a bound when it does not end, and ended with the test's
// process should that end first.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    struct Options {
        // "NAME=VALUE" set, and "NAME" removed, over this process's environment.
        std::vector<std::string> environment;
        // Where its standard output and error go; /dev/null when empty.
        std::string output;
        // A descriptor it gets as its descriptor 3 (-1: none).
        int fd3 = -1;
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // argv[0] is looked up on PATH when it has no slash. False (with why)
    // when it could not be started.
    bool Start(const std::vector<std::string> &argv, const Options &options, std::string &why);
    // Whether it still runs (reaped once ended).
    bool Running();
    // Ends it: true when it ended on SIGTERM within `bound`, false when it
    // had to be killed (said on standard error).
    bool End(std::chrono::milliseconds bound = std::chrono::seconds(5));
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace testsupport
