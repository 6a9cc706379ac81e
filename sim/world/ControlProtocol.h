#pragma once
// How qnsimctl reaches a running world: each process with a world listens on
// the Unix socket "world-<pid>.sock" in the user's private runtime folder
// (QnRuntimeDir("qnsim"), mode 0700; the socket 0600). Both ends check that
// the peer runs as the same user. A request is one line of arguments
// separated by tabs; the answer is one line starting with "ok" or "error".
// The request "scenario" answers "ok <scenario path>", by which qnsimctl
// finds the world of a given QNSIM_SCENARIO. A request is at most
// kControlMaxLine bytes with its end of line; the world answers many clients
// at once, and closes a connection that has not sent its line within 2 s.
#include "platform/win32/Paths.h"

#include <string>
#include <string_view>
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

class World;

// The answer to what a client sent so far (reply, with its end of line):
// the first line is one command; without an end of line it is an error
// once nothing more comes or the limit is reached. False while more may
// come.
bool ControlReply(World &world, std::string_view received, bool ended, std::string &reply);

} // namespace sim
