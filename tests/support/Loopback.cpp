#include "tests/support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace testsupport {

namespace {

// Networks 127.100.0 to 127.249.255: the simulated world's own addresses
// (127.0.x) and the ones single tests name stay apart.
constexpr unsigned kFirst = 100;
constexpr unsigned kNetworks = 150 * 256;
// The reservation: a socket bound, never listening, to this port on the
// network's last host, which no test uses. The kernel lets one process
// have it and frees it when that process ends, however it ends.
constexpr unsigned short kMarkPort = 29999;
constexpr unsigned kMarkHost = 255;

std::mutex g_mutex;
unsigned g_next = 0;
bool g_started = false;

std::string NetworkText(unsigned index)
{
    return "127." + std::to_string(kFirst + index / 256) + "." + std::to_string(index % 256);
}

bool Reserve(unsigned index)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in mark{};
    mark.sin_family = AF_INET;
    mark.sin_port = htons(kMarkPort);
    const std::string host = NetworkText(index) + "." + std::to_string(kMarkHost);
    ::inet_pton(AF_INET, host.c_str(), &mark.sin_addr);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&mark), sizeof mark) == 0)
        return true; // kept open until the process ends
    ::close(fd);
    return false;
}

} // namespace

std::string OwnLoopbackNetwork()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_started) {
        // Processes started together try different networks first.
        g_next = static_cast<unsigned>(::getpid()) * 7u % kNetworks;
        g_started = true;
    }
    for (unsigned tried = 0; tried < kNetworks; ++tried) {
        const unsigned index = g_next;
        g_next = (g_next + 1) % kNetworks;
        if (Reserve(index))
            return NetworkText(index);
    }
    throw std::runtime_error("no loopback network is free for this test");
}

std::string OwnLoopbackAddress()
{
    static std::mutex mutex;
    static std::string network;
    static unsigned host = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (network.empty() || host == 250) {
        network = OwnLoopbackNetwork();
        host = 0;
    }
    return network + "." + std::to_string(++host);
}

} // namespace testsupport
