// The world's control socket: where it listens, and how a request is framed.
#include "sim/world/ControlProtocol.h"
#include "sim/world/World.h"

#include "platform/win32/Sockets.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim {

namespace {

// The socket this process listens on, removed at exit while it is still
// that socket. Kept outside the heap: exit handlers run after it may be gone.
std::mutex g_boundMutex;
char g_boundPath[sizeof(sockaddr_un::sun_path)];
dev_t g_boundDev = 0;
ino_t g_boundIno = 0;

void RemoveBoundSocket()
{
    std::lock_guard<std::mutex> lock(g_boundMutex);
    struct stat st {};
    if (g_boundPath[0] && ::lstat(g_boundPath, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == g_boundDev &&
        st.st_ino == g_boundIno)
        ::unlink(g_boundPath);
    g_boundPath[0] = '\0';
}

void RememberBoundSocket(const std::string &path)
{
    static std::once_flag hook;
    std::call_once(hook, [] { std::atexit(RemoveBoundSocket); });
    std::lock_guard<std::mutex> lock(g_boundMutex);
    struct stat st {};
    if (path.size() >= sizeof g_boundPath || ::lstat(path.c_str(), &st) != 0) {
        g_boundPath[0] = '\0';
        return;
    }
    std::memcpy(g_boundPath, path.c_str(), path.size() + 1);
    g_boundDev = st.st_dev;
    g_boundIno = st.st_ino;
}

int BindSocket(const std::string &path)
{
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    // Made 0600 as it is bound: nothing is changed by its name afterwards.
    const mode_t old = ::umask(0177);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!ok || ::listen(fd, kQnListenBacklog) != 0) {
        ::close(fd);
        return -1;
    }
    RememberBoundSocket(path);
    return fd;
}

} // namespace

bool ControlReply(World &world, std::string_view received, bool ended, std::string &reply)
{
    const size_t nl = received.find('\n');
    if (nl == std::string_view::npos) {
        if (!ended)
            return false;
        reply = received.size() >= kControlMaxLine
                    ? "error: the request is longer than " + std::to_string(kControlMaxLine - 1) + " bytes"
                    : "error: the request has no end of line";
    } else {
        reply = world.Command(std::string(received.substr(0, nl)));
    }
    reply += '\n';
    return true;
}

void World::ServeControlSocket()
{
    std::string wanted;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wanted = m_controlPath;
    }
    std::lock_guard<std::mutex> lock(m_controlMutex);
    if (m_controlEnded)
        return;
    // At every start and reload, what worlds that died left behind goes.
    if (!wanted.empty())
        RemoveStaleControlSockets(wanted.substr(0, wanted.rfind('/')));
    if (wanted == m_controlBound && m_controlServer)
        return;
    // Stopped with no world lock held: a request being answered may need it.
    m_controlServer.reset();
    if (!m_controlBound.empty())
        RemoveBoundSocket();
    m_controlBound.clear();
    const int fd = BindSocket(wanted);
    if (fd < 0)
        return; // nothing to retry until the next reload
    qnw32::SocketServer::Limits limits;
    limits.maxRequest = kControlMaxLine;
    m_controlServer = std::make_unique<qnw32::SocketServer>(
        fd, limits, [this](std::string_view received, bool ended, qnw32::SocketServer::Exchange &out) {
            return ControlReply(*this, received, ended, out.reply) ? qnw32::SocketServer::Verdict::Reply
                                                                   : qnw32::SocketServer::Verdict::More;
        });
    m_controlBound = wanted;
}

} // namespace sim
