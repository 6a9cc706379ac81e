#pragma once
// How qnsimctl reaches a running world: each process with a world listens on
// the Unix socket "world-<pid>.sock" in the user's private runtime folder
// (QnRuntimeDir("qnsim"), mode 0700; the socket 0600). Both ends check that
// the peer runs as the same user. A request is one line of arguments
// separated by tabs; the answer is one line starting with "ok" or "error".
// The request "scenario" answers "ok <scenario path>", by which qnsimctl
// finds the world of a given QNSIM_SCENARIO.
#include "platform/win32/Paths.h"

#include <string>
#include <sys/types.h>

namespace sim {

inline std::string ControlDir()
{
    return QnRuntimeDir("qnsim");
}

inline std::string ControlSocketPath(const std::string &dir, pid_t pid)
{
    return dir.empty() ? std::string() : dir + "/world-" + std::to_string(pid) + ".sock";
}

constexpr size_t kControlMaxLine = 64 * 1024;

} // namespace sim
