#pragma once
// How qnsimctl reaches a running world: each process with a world listens on
// the Unix socket "world-<pid>.sock" in the user's private runtime folder
// (QnRuntimeDir("qnsim"), mode 0700; the socket 0600). Both ends check that
// the peer runs as the same user. A request is one line of arguments
// separated by tabs; the answer is one line starting with "ok" or "error".
// The request "scenario" answers "ok <scenario path>", by which qnsimctl
// finds the world of a given QNSIM_SCENARIO. A request is at most
// kControlMaxLine bytes with its end of line; the world answers many clients
// at once, and closes a connection that has not sent its line within 2 s or
// has taken none of its answer for 2 s.
// A world removes its socket when the process exits, and the sockets that
// worlds which died left behind when it starts or reads its scenario again.
#include "platform/win32/Paths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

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

// The process whose world a socket name of the folder belongs to; 0 for
// another name.
inline pid_t ControlSocketPid(std::string_view name)
{
    if (name.size() < 12 || name.substr(0, 6) != "world-" || name.substr(name.size() - 5) != ".sock")
        return 0;
    long long pid = 0;
    for (char c : name.substr(6, name.size() - 11)) {
        if (c < '0' || c > '9' || pid > 1000000000)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return static_cast<pid_t>(pid);
}

// Whether nothing listens on the socket any more.
inline bool ControlSocketDead(const std::string &path)
{
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const bool dead = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return dead;
}

// Removes the sockets of the folder whose process is gone and on which
// nothing listens (a process of another PID namespace may share the
// folder). Only sockets of this user are removed: anything else by such a
// name, a link among them, is left alone.
inline void RemoveStaleControlSockets(const std::string &dir)
{
    DIR *d = dir.empty() ? nullptr : ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent *e = ::readdir(d)) {
        const pid_t pid = ControlSocketPid(e->d_name);
        struct stat st {};
        if (pid <= 0 || pid == ::getpid() || ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH && ControlSocketDead(dir + "/" + e->d_name))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

class World;

// The answer to what a client sent so far (reply, with its end of line):
// the first line is one command; without an end of line it is an error
// once nothing more comes or the limit is reached. False while more may
// come.
bool ControlReply(World &world, std::string_view received, bool ended, std::string &reply);

} // namespace sim
