// Every listening socket of a process that plays a session (the protocol
// library's RTSP server, the back channel, the sink's I2C responder, and
// whatever else listens there: the per-user broker, the world's control
// socket) holds the queue docs/running.md promises, as the kernel reports it.
#include "display/WiFiDisplayMessages.h"
#include "tests/display/EngineFixture.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace wdptest {
namespace {

// A listening socket as the kernel reports it.
struct Listener {
    std::string name; // address:port, or the Unix socket's path
    // Ties a kernel entry to this process: the same number stands in the link of the descriptor
    // under /proc/self/fd.
    unsigned inode = 0;
    unsigned backlog = 0;
};

// The inodes of this process's sockets.
std::set<unsigned> OwnSockets()
{
    std::set<unsigned> inodes;
    // If the directory can't be opened the set stays empty, and OwnListeners then finds no
    // listener of its own.
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return inodes;
    while (const dirent *e = ::readdir(dir)) {
        // readlink writes no terminator, so the buffer starts zeroed and its last byte is held
        // back.
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0) {
            unsigned inode = 0;
            // A socket's link reads like "socket:[48213]", which yields 48213. Files and pipes
            // don't match, and "." and ".." are no links, so readlink has already failed on them.
            if (std::sscanf(target, "socket:[%u]", &inode) == 1)
                inodes.insert(inode);
        }
    }
    ::closedir(dir);
    return inodes;
}

// Sends one sock_diag dump request and hands each answer to `take`.
template <class Request, class Take>
bool Dump(const Request &request, Take take)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return false;
    // Header and request lie back to back, as netlink expects them, and go out in one send whose
    // length covers both.
    struct {
        nlmsghdr header;
        Request body;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.body = request;
    bool ok = ::send(fd, &message, sizeof message, 0) == static_cast<ssize_t>(sizeof message);
    // The answers to a dump can span several datagrams, each with several messages, so reading
    // goes on until NLMSG_DONE. A failed read or an error message ends it with false; what `take`
    // was handed before that stays with the caller.
    for (bool done = false; ok && !done;) {
        alignas(nlmsghdr) char buffer[32768];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ok = false;
            break;
        }
        int left = static_cast<int>(n);
        for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            if (h->nlmsg_type == NLMSG_ERROR) {
                ok = false;
                break;
            }
            take(h);
        }
    }
    ::close(fd);
    return ok;
}

// The TCP and Unix listening sockets of this process.
std::vector<Listener> OwnListeners(std::string &failure)
{
    // Taken before the dumps, so a socket opened in between is left out of this result; a later
    // call finds it.
    const std::set<unsigned> own = OwnSockets();
    std::vector<Listener> found;
    inet_diag_req_v2 tcp{};
    tcp.sdiag_family = AF_INET;
    tcp.sdiag_protocol = IPPROTO_TCP;
    // The filter is a bit mask over state numbers: TCP_LISTEN is 10, so only bit 10 is set.
    tcp.idiag_states = 1u << TCP_LISTEN;
    if (!Dump(tcp, [&](nlmsghdr *h) {
            const auto *m = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
            // The dump also lists listeners of other processes; the inode sorts them out.
            if (!own.count(m->idiag_inode))
                return;
            char address[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, m->id.idiag_src, address, sizeof address);
            // A listener's send queue is its backlog.
            found.push_back({std::string(address) + ":" + std::to_string(ntohs(m->id.idiag_sport)), m->idiag_inode,
                             m->idiag_wqueue});
        }))
        failure = "the kernel does not list TCP sockets (inet_diag)";
    unix_diag_req local{};
    local.sdiag_family = AF_UNIX;
    // Unix sockets report their state in TCP's numbers, so the same bit picks the listening ones.
    local.udiag_states = 1u << TCP_LISTEN;
    // Name and queue come as attributes only when asked for here. For a listening socket the write
    // side of RQLEN is its backlog.
    local.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_RQLEN;
    if (!Dump(local, [&](nlmsghdr *h) {
            const auto *m = static_cast<const unix_diag_msg *>(NLMSG_DATA(h));
            if (!own.count(m->udiag_ino))
                return;
            // Without a name attribute the entry stays "unix", and without a queue attribute its
            // backlog stays 0.
            Listener l{"unix", m->udiag_ino, 0};
            // What remains of the message after the fixed part is the attribute list, and this
            // length bounds the walk over it.
            int left = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *m));
            for (auto *a = reinterpret_cast<rtattr *>(const_cast<unix_diag_msg *>(m) + 1); RTA_OK(a, left);
                 a = RTA_NEXT(a, left)) {
                if (a->rta_type == UNIX_DIAG_NAME)
                    l.name = std::string(static_cast<const char *>(RTA_DATA(a)), RTA_PAYLOAD(a));
                else if (a->rta_type == UNIX_DIAG_RQLEN)
                    l.backlog = static_cast<const unix_diag_rqlen *>(RTA_DATA(a))->udiag_wqueue;
            }
            found.push_back(l);
        }))
        failure = "the kernel does not list Unix sockets (unix_diag)";
    return found;
}

// The queue docs/running.md promises the servers.
unsigned DocumentedBacklog()
{
    std::ifstream in(QN_SOURCE_DIR "/docs/running.md");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    // The phrase may be wrapped over lines in the document, so each run of whitespace becomes one
    // space before the search.
    const std::string flat = std::regex_replace(text, std::regex("\\s+"), " ");
    // "from a queue of 64" would give 64. A missing file or phrase gives 0, which the test refuses
    // before it compares anything.
    return std::regex_search(flat, m, std::regex("from a queue of ([0-9]+)")) ? std::stoul(m[1]) : 0;
}

using ListenerTest = EngineTest;

TEST_F(ListenerTest, EveryListenerOfASessionHoldsTheDocumentedQueue)
{
    const unsigned documented = DocumentedBacklog();
    ASSERT_GT(documented, 0u) << "docs/running.md names no queue";
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    ASSERT_TRUE(WaitMessage(MSG_SINK_ENABLE_UIBC));
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
    ASSERT_TRUE(sink->CreateReceiveI2CDataThread());

    std::string failure;
    std::vector<Listener> listeners;
    std::set<std::string> names;
    // The sink's responder listens once its thread runs.
    ASSERT_TRUE(Pump([&] {
        // Each round lists the sockets afresh. A failed dump ends the waiting too, so the test is
        // skipped rather than timed out.
        listeners = OwnListeners(failure);
        names.clear();
        for (const Listener &l : listeners)
            names.insert(l.name);
        return !failure.empty() || names.count(address + ":13050");
    })) << "the sink's I2C responder never listened";
    if (!failure.empty())
        GTEST_SKIP() << failure;
    // The loop over the listeners checks only what was found, so the expected ports are first
    // shown to be among them.
    for (const char *port : {":7236", ":10600", ":13050"})
        EXPECT_TRUE(names.count(address + port)) << address << port << " does not listen";
    for (const Listener &l : listeners)
        EXPECT_EQ(l.backlog, documented) << l.name;
    sink->TerminateI2CThread();
}

} // namespace
} // namespace wdptest
