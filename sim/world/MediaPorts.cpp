/*
 * A process-wide table, guarded by one mutex, that owns bound sockets between the code that sets
 * them up and the code that sends from them: Keep stores one, Take passes ownership to the caller,
 * and Release closes one nobody took.
 */
#include "sim/world/MediaPorts.h"

#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace sim::MediaPorts {

namespace {

struct Kept {
    int fd = -1;
    int port = 0;
};

std::mutex g_mutex;
// Never destroyed: a library's end may come after this one's statics went.
std::map<std::pair<std::string, int>, Kept> &Table()
{
    static auto *table = new std::map<std::pair<std::string, int>, Kept>;
    return *table;
}

} // namespace

void Keep(const std::string &address, int wanted, int fd, int port)
{
    int old = -1;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Kept &k = Table()[{address, wanted}];
        old = k.fd;
        k = Kept{fd, port};
    }
    // Keeping the same descriptor again must not close it. A first Keep finds -1 here.
    if (old >= 0 && old != fd)
        ::close(old);
}

int Take(const std::string &address, int wanted, int &port)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = Table().find({address, wanted});
    if (it == Table().end())
        return -1;
    const Kept k = it->second;
    Table().erase(it);
    port = k.port;
    return k.fd;
}

void Release(const std::string &address, int wanted, int port)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = Table().find({address, wanted});
        // A different port means a later Keep replaced the entry, and that newer socket must stay
        // open.
        if (it == Table().end() || it->second.port != port)
            return;
        fd = it->second.fd;
        Table().erase(it);
    }
    if (fd >= 0)
        ::close(fd);
}

} // namespace sim::MediaPorts
