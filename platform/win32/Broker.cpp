/*
 * Lets the processes of one user find, query and post to each other's windows over Unix packet
 * sockets. BrokerEnsureListening binds a socket and hands it to a SocketServer, which passes each
 * request to BrokerAnswer. On the asking side BrokerFind tries the other processes' sockets in
 * turn and fills a RemoteWindow, whose endpoint and id the later calls use to go straight to the
 * owner; Call carries each exchange and BrokerReadReply checks the answer. Requests and replies
 * are raw structs, so both ends must agree on their layout. What is being served is kept in one
 * Listener under its mutex.
 */
#include "Broker.h"

#include "Internal.h"
#include "Paths.h"
#include "Random.h"
#include "SocketServer.h"
#include "Sockets.h"
#include "Window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x31424E51; // "QNB1"
// Tells a null title from an empty one, whose length is 0. It lies far above kMaxText, so no real
// length can equal it.
constexpr uint32_t kNullTitle = 0xFFFFFFFFu;
// Bounds titles sent and texts returned, in bytes. The server's request limit and the caller's
// receive buffer are both sized from it.
constexpr size_t kMaxText = 65536;
constexpr int kTimeoutMs = 2000;

enum Op : uint32_t { OpFind = 1, OpPost = 2, OpIsWindow = 3, OpGetText = 4 };

// Copied to the socket as it lies in memory, with the title bytes right behind. The order of the
// fields leaves no padding: 4+4+8+8+8+4+4 = 40 bytes.
struct Request {
    uint32_t magic;
    uint32_t op;
    uint64_t hwnd;
    uint64_t wParam;
    int64_t lParam;
    uint32_t msg;
    uint32_t textLen; // title bytes that follow; kNullTitle: no title
};

// Travels like Request, with textLen bytes of text behind its 24 bytes.
struct Reply {
    uint32_t magic;
    uint32_t status; // 1 done, 0 not found
    uint64_t hwnd;
    uint32_t textLen;
    uint32_t reserved;
};

struct Listener {
    std::mutex m;
    std::string path; // the socket being served, empty when none
    std::unique_ptr<qnw32::SocketServer> server;
    bool exitHookSet = false;
    bool ended = false;      // the process exits: nothing is served any more
    pid_t serverProcess = 0; // a child made by fork has no server thread
};

constexpr char kBrokerSub[] = "qnwin32/broker";

// Never deleted, so that the exit hook and late threads still find it while static objects are
// being destroyed.
Listener &L()
{
    static Listener *l = new Listener;
    return *l;
}

// The socket name must survive until exit; kept outside the heap state.
char g_exitPath[sizeof(sockaddr_un::sun_path)];

// As the process exits, however it ends: the server's thread ends and is
// joined, then its socket goes.
void EndAtExit()
{
    // Taken out under the lock but destroyed after it is released. Setting `ended` in the same
    // step keeps BrokerEnsureListening from starting another server afterwards.
    std::unique_ptr<qnw32::SocketServer> server;
    {
        std::lock_guard<std::mutex> lock(L().m);
        L().ended = true;
        server = std::move(L().server);
    }
    // In a forked child the process id differs and there is no thread to join, so the object is
    // deliberately leaked there.
    if (L().serverProcess == ::getpid())
        server.reset();
    else
        (void)server.release();
    if (g_exitPath[0])
        ::unlink(g_exitPath);
}

// False when the path and its closing zero do not fit: with Linux's 108-byte sun_path, 107
// characters are the longest accepted.
bool MakeAddress(const std::string &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The credentials come from the kernel, not from anything the peer sends.
bool PeerUid(int fd, uid_t &uid)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    uid = cred.uid;
    return true;
}

void SetTimeouts(int fd)
{
    // Splits milliseconds into seconds and microseconds: 2000 gives 2 and 0, 1500 would give 1 and
    // 500000.
    struct timeval tv {
        kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000
    };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

} // namespace

namespace qnw32 {

// Answers one request packet on the serving side. A malformed packet or unknown operation is
// dropped, while a window that is not found still gets a reply, with status 0.
SocketServer::Verdict BrokerAnswer(std::string_view request, SocketServer::Exchange &out)
{
    Reply rep{kMagic, 0, 0, 0, 0};
    std::string text;
    Request req{};
    // Must come before the subtraction below, which would wrap around for a shorter packet.
    if (request.size() < sizeof req)
        return SocketServer::Verdict::Drop;
    std::memcpy(&req, request.data(), sizeof req);
    // The declared length must match the packet exactly: a title of 3 bytes needs 40 + 3 = 43. The
    // null-title mark counts as no bytes.
    const size_t textLen = req.textLen == kNullTitle ? 0 : req.textLen;
    if (req.magic != kMagic || textLen != request.size() - sizeof req)
        return SocketServer::Verdict::Drop;
    const std::string title(request.substr(sizeof req));
    switch (req.op) {
    case OpFind:
        rep.hwnd = LocalFindWindow(req.textLen == kNullTitle ? nullptr : title.c_str());
        rep.status = rep.hwnd != 0;
        break;
    case OpPost:
        // Answered before it is queued: the message may make this process
        // quit before a later answer could leave. A window destroyed in
        // between drops it, as it drops any message still queued for it.
        rep.status = LocalIsWindow(req.hwnd);
        if (rep.status)
            out.after = [req] {
                LocalPost(req.hwnd, req.msg, static_cast<WPARAM>(req.wParam), static_cast<LPARAM>(req.lParam));
            };
        break;
    case OpIsWindow: rep.status = LocalIsWindow(req.hwnd); break;
    case OpGetText:
        rep.status = LocalGetText(req.hwnd, text);
        // A longer text would be refused by BrokerReadReply, so it is cut to the limit here.
        if (text.size() > kMaxText)
            text.resize(Utf8SafeLength(text.data(), kMaxText));
        rep.textLen = static_cast<uint32_t>(text.size());
        break;
    default: return SocketServer::Verdict::Drop;
    }
    out.reply.assign(reinterpret_cast<const char *>(&rep), sizeof rep);
    out.reply += text;
    return SocketServer::Verdict::Reply;
}

// True means only that the reply is well formed; whether the window was found is in `status`. On
// false the outputs are left as they were.
bool BrokerReadReply(std::string_view received, uint64_t &hwnd, bool &status, std::string *text)
{
    Reply rep{};
    if (received.size() < sizeof rep)
        return false;
    std::memcpy(&rep, received.data(), sizeof rep);
    if (rep.magic != kMagic || rep.textLen != received.size() - sizeof rep || rep.textLen > kMaxText)
        return false;
    hwnd = rep.hwnd;
    status = rep.status != 0;
    if (text)
        text->assign(received.substr(sizeof rep));
    return true;
}

} // namespace qnw32

namespace {

// One request, one reply. False when the peer is gone or not of this user;
// a socket nobody listens on any more is removed.
// False also when the other process did not answer within the time-out;
// `late`, when given, says which.
bool Call(const std::string &endpoint, const Request &req, const std::string &title, uint64_t &hwnd, bool &status,
          std::string *text, bool *late = nullptr)
{
    sockaddr_un addr;
    if (!MakeAddress(endpoint, addr))
        return false;
    qnw32::Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return false;
    // A connect to a busy broker waits for room in its queue, as long as
    // the send time-out allows.
    SetTimeouts(fd.Get());
    // Sets `late` but never clears it, so BrokerFind can pass one flag through several calls and
    // still learn that one of them timed out.
    const auto timedOut = [late] {
        if (late && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS))
            *late = true;
        return false;
    };
    if (::connect(fd.Get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        // Only a refused connection removes the file. After a time-out the process may merely be
        // busy, and its socket has to stay.
        if (errno == ECONNREFUSED)
            ::unlink(endpoint.c_str());
        return timedOut();
    }
    uid_t peer = 0;
    if (!PeerUid(fd.Get(), peer) || !BrokerPeerAllowed(peer, ::geteuid()))
        return false;
    // Header and title leave in one send, because SOCK_SEQPACKET keeps packet boundaries and the
    // receiver expects both together. MSG_NOSIGNAL turns a vanished peer into an error instead of
    // a SIGPIPE.
    std::string out(reinterpret_cast<const char *>(&req), sizeof req);
    out += title;
    if (::send(fd.Get(), out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
        return timedOut();
    // Room for the largest valid reply, since whatever of a packet does not fit the buffer is
    // lost.
    std::vector<char> buf(sizeof(Reply) + kMaxText);
    ssize_t n = ::recv(fd.Get(), buf.data(), buf.size(), 0);
    if (n < 0)
        return timedOut();
    // The peer closed without replying. errno tells nothing here, so this does not count as a
    // time-out.
    if (n == 0)
        return false;
    return qnw32::BrokerReadReply(std::string_view(buf.data(), static_cast<size_t>(n)), hwnd, status, text);
}

// The other fields stay zero, so textLen says that no title bytes follow unless the caller sets
// it.
Request MakeRequest(Op op, uint64_t hwnd)
{
    Request r{};
    r.magic = kMagic;
    r.op = op;
    r.hwnd = hwnd;
    return r;
}

// Lists the sockets of the other processes; this process's own is left out so that it does not
// call itself. Empty when the folder cannot be had or opened.
std::vector<std::string> Endpoints()
{
    std::vector<std::string> out;
    std::string dir = QnRuntimeDir(kBrokerSub);
    if (dir.empty())
        return out;
    std::string own;
    {
        std::lock_guard<std::mutex> lock(L().m);
        own = L().path;
    }
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (struct dirent *e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0) {
            std::string path = dir + "/" + name;
            if (path != own)
                out.push_back(path);
        }
    }
    ::closedir(d);
    // readdir promises no order. Sorting makes look-ups try the processes in the same order while
    // the sockets stay the same; it goes by text, so "100-" comes before "99-".
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// An exact match: even root is refused unless this process runs as root too.
bool BrokerPeerAllowed(uid_t peerUid, uid_t selfUid)
{
    return peerUid == selfUid;
}

// The lock is held throughout, so two threads cannot both open a socket. True when one is already
// in place or a new one was started.
bool BrokerEnsureListening()
{
    std::lock_guard<std::mutex> lock(L().m);
    if (L().ended)
        return false;
    // Every titled window asks: while the socket stands in the session's
    // folder named by the environment, checking the socket is enough.
    if (const char *xdg = std::getenv("XDG_RUNTIME_DIR");
        xdg && xdg[0] == '/' && !L().path.empty() &&
        QnPathFolder(L().path) == std::string(xdg) + "/" + kBrokerSub + "/") {
        // lstat does not follow links, so a symbolic link standing at the path does not pass for
        // the socket.
        struct stat st {};
        if (::lstat(L().path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return true;
    }
    std::string dir = QnRuntimeDir(kBrokerSub);
    if (dir.empty())
        return false;
    if (!L().path.empty() && QnPathFolder(L().path) == dir + "/") {
        struct stat st {};
        if (::lstat(L().path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return true;
    }
    // Process id 1234 and token 0xab give "/1234-00000000000000ab.sock". The token keeps a new
    // socket from meeting a file left by an earlier process with the same id.
    uint64_t token = 0;
    QnGenRandom(&token, sizeof token);
    char name[64];
    std::snprintf(name, sizeof name, "/%d-%016llx.sock", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(token));
    std::string path = dir + name;
    sockaddr_un addr;
    if (!MakeAddress(path, addr))
        return false;
    qnw32::Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return false;
    if (::bind(fd.Get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return false;
    ::chmod(path.c_str(), 0600);
    if (::listen(fd.Get(), kQnListenBacklog) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    // The old file has to go before its path is overwritten, as nothing else here remembers it.
    if (!L().path.empty())
        ::unlink(L().path.c_str());
    L().path = path;
    // Fits because MakeAddress has already checked the path against the same size.
    std::memcpy(g_exitPath, path.c_str(), path.size() + 1);
    // Registered once however often the socket is replaced, since the hook reads whichever path is
    // current.
    if (!L().exitHookSet) {
        std::atexit(EndAtExit);
        L().exitHookSet = true;
    }
    // The old server's thread answers nothing that needs this lock.
    L().server.reset();
    qnw32::SocketServer::Limits limits;
    limits.maxRequest = sizeof(Request) + kMaxText;
    limits.deadlineMs = kTimeoutMs;
    L().server = std::make_unique<qnw32::SocketServer>(
        fd.Release(), limits, [](std::string_view received, bool, qnw32::SocketServer::Exchange &out) {
            return qnw32::BrokerAnswer(received, out);
        });
    // Lets EndAtExit tell the process that owns the thread from a forked child.
    L().serverProcess = ::getpid();
    return true;
}

namespace qnw32 {

// The first process that reports a match wins; one that fails or stays silent is passed over.
// `unanswered` may therefore be set even when a window is found.
bool BrokerFind(const char *title, RemoteWindow &out, bool *unanswered)
{
    Request req = MakeRequest(OpFind, 0);
    std::string t = title ? title : "";
    if (t.size() > kMaxText)
        return false;
    req.textLen = title ? static_cast<uint32_t>(t.size()) : kNullTitle;
    for (const std::string &endpoint : Endpoints()) {
        uint64_t hwnd = 0;
        bool found = false;
        if (Call(endpoint, req, t, hwnd, found, nullptr, unanswered) && found && hwnd) {
            out.endpoint = endpoint;
            out.id = hwnd;
            return true;
        }
    }
    return false;
}

// True means the window existed when its process answered, not that the message has been handled.
bool BrokerPost(const RemoteWindow &w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Request req = MakeRequest(OpPost, w.id);
    req.msg = msg;
    req.wParam = wParam;
    req.lParam = lParam;
    uint64_t hwnd = 0;
    bool done = false;
    return Call(w.endpoint, req, {}, hwnd, done, nullptr) && done;
}

// False also when the owning process cannot be reached.
bool BrokerIsWindow(const RemoteWindow &w)
{
    uint64_t hwnd = 0;
    bool alive = false;
    return Call(w.endpoint, MakeRequest(OpIsWindow, w.id), {}, hwnd, alive, nullptr) && alive;
}

bool BrokerGetText(const RemoteWindow &w, std::string &text)
{
    uint64_t hwnd = 0;
    bool known = false;
    return Call(w.endpoint, MakeRequest(OpGetText, w.id), {}, hwnd, known, &text) && known;
}

} // namespace qnw32

// A null title is refused because FindWindowA takes it for any title, and the message would reach
// an arbitrary window.
bool BrokerPostByTitle(const char *title, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!title)
        return false;
    HWND h = FindWindowA(nullptr, title);
    return h && PostMessageA(h, msg, wParam, lParam);
}
