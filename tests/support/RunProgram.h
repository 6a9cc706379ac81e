#pragma once
// Runs a helper program (qnsimctl and the like) to its end, with a time-out.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct RunOptions {
    // Ended with SIGKILL after this; the run then counts as failed.
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
    // Receives its standard output and error; without it the output is
    // dropped and its errors go to the test's standard error.
    std::string *output = nullptr;
    // Runs between polls while the program runs, for an event loop that must
    // go on serving (the program may wait on this process's answer).
    std::function<void()> whileWaiting;
    // "NAME=VALUE" entries set over this process's environment (a helper
    // that stands for another machine gets its own scenario and journal).
    std::vector<std::string> environment;
};

// argv[0] is the program's path; the environment is this process's with
// options.environment over it. Its exit
// code, or -1 when it could not start, was ended by a signal or timed out.
int RunProgram(const std::vector<std::string> &argv, const RunOptions &options = {});

// The answer of the program folder's qnsimctl to `args`, "" when it failed.
// `whileWaiting` as in RunOptions: the world may answer on the test's loop.
std::string QnsimctlAnswer(const std::vector<std::string> &args, std::function<void()> whileWaiting = {});

} // namespace testsupport
