/*
 * Checks that processes of one user find each other's windows by title and post messages to them
 * through sockets in a runtime folder. Helper processes own a window or post to one and report by
 * output lines and exit status, so the tests see both ends of a message. Other tests act as a bad
 * neighbour themselves: they remove sockets, move the folder, connect and stay silent, or listen
 * without answering. Reading a helper's "ready" line before looking for its window is essential,
 * because the title cannot be found before then.
 */
#include "TestUtil.h"

#include "platform/win32/Broker.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Window.h"

#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using w32test::Child;

namespace {

// Lists the socket names in the current runtime folder, which is looked up again on each call, so
// the list follows a changed environment. A folder that does not exist gives an empty list.
std::vector<std::string> Sockets()
{
    std::vector<std::string> out;
    std::string dir = QnRuntimeDir("qnwin32/broker");
    if (DIR *d = ::opendir(dir.c_str())) {
        while (struct dirent *e = ::readdir(d))
            if (std::string(e->d_name).find(".sock") != std::string::npos)
                out.push_back(e->d_name);
        ::closedir(d);
    }
    return out;
}

// A client of a broker socket that connects and then does as it is told.
int ConnectTo(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // Sequenced packets keep the borders between records, so one send arrives as one request,
    // however short or long.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << path;
    return fd;
}

class Win32Broker : public w32test::UserFolders {};

TEST_F(Win32Broker, PostsByTitleToAnotherProcess)
{
    // A long title is matched as a whole.
    const std::string title = "Quenor WLAN Utility " + std::string(200, 'x');
    // The title has 220 characters, far more than a short fixed field would hold.
    Child window({QNW32_HELPER, "window", title});
    ASSERT_EQ(window.ReadLine(), "ready");

    HWND h = FindWindowA(nullptr, title.c_str());
    ASSERT_NE(h, nullptr);
    // The first 31 characters alone must find nothing: a title is compared in full, neither cut
    // nor matched by its beginning.
    EXPECT_EQ(FindWindowA(nullptr, title.substr(0, 31).c_str()), nullptr);
    EXPECT_TRUE(IsWindow(h));
    char buf[512];
    EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), static_cast<int>(title.size()));
    EXPECT_EQ(std::string(buf), title);

    // WM_USER is 1024, so these two arrive as 1040 and 1038. The negative parameter checks that
    // the sign survives the way to the other process.
    EXPECT_TRUE(PostMessageA(h, WM_USER + 16, 7, -3));
    EXPECT_TRUE(PostMessageA(h, WM_USER + 14, 0, 0));
    Child poster({QNW32_HELPER, "post", title, "1025", "1", "2"});
    // Waiting for the helper puts its message in the queue behind the two posted here, which fixes
    // the order of the lines read next.
    EXPECT_EQ(poster.Wait(), 0);
    EXPECT_EQ(window.ReadLine(), "1040 7 -3");
    EXPECT_EQ(window.ReadLine(), "1038 0 0");
    EXPECT_EQ(window.ReadLine(), "1025 1 2");

    // Sending cannot reach another process; posting can.
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
    EXPECT_TRUE(PostMessageA(h, WM_CLOSE, 0, 0));
    // WM_CLOSE is 16. The helper reports it and then ends, so the handle and the title must both
    // lead nowhere afterwards.
    EXPECT_EQ(window.ReadLine(), "16 0 0");
    EXPECT_EQ(window.Wait(), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_FALSE(BrokerPostByTitle(title.c_str(), WM_USER, 0, 0));
}

TEST_F(Win32Broker, AnotherProcessPostsIntoThisProcesssQueue)
{
    struct Target : IMessageTarget {
        std::mutex m;
        std::vector<std::string> got;
        LRESULT HandleWindowMessage(UINT msg, WPARAM w, LPARAM l) override
        {
            // Notes the thread as well as the message, because a message from another process has
            // to be handled on the main thread.
            got.push_back(std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l) +
                          (IsMainThread() ? " main" : " other"));
            return 0;
        }
    } target;
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    MarkMainThread();
    // The waker may be called from another thread, so the flag is set under the lock. It tells
    // that something is waiting and does not run the handler itself.
    SetMessageWaker([&] {
        std::lock_guard<std::mutex> lock(m);
        woken = true;
        cv.notify_one();
    });
    HWND h = CreateWindowHandle(&target, "Quenor WLAN Utility");
    Child poster({QNW32_HELPER, "post", "Quenor WLAN Utility", "1040", "0", "0"});
    ASSERT_EQ(poster.Wait(), 0);
    {
        std::unique_lock<std::mutex> lock(m);
        // The flag is tested before waiting, so a wake-up that came while the helper was still
        // running is not missed.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return woken; }));
    }
    // The message is delivered here, on the thread marked as the main one, which is why the
    // handler needs no lock for its list.
    DispatchPostedMessages();
    EXPECT_EQ(target.got, std::vector<std::string>{"1040 0 0 main"});
    // The waker refers to local variables of this test, so it has to be taken off before they go
    // out of scope.
    SetMessageWaker(nullptr);
    DestroyWindowHandle(h);

    Child late({QNW32_HELPER, "post", "Quenor WLAN Utility", "1040", "0", "0"});
    // With the window destroyed the title no longer leads anywhere, and the helper reports that by
    // exit status 1.
    EXPECT_EQ(late.Wait(), 1);
}

TEST_F(Win32Broker, TheNextTitleServesAgainAfterTheSocketOrSessionFolderIsGone)
{
    struct : IMessageTarget {
        LRESULT HandleWindowMessage(UINT, WPARAM, LPARAM) override { return 0; }
    } target;
    HWND h = CreateWindowHandle(&target, "Served");
    ASSERT_EQ(Sockets().size(), 1u);
    // Kept as a full path, because the test deletes this very file behind the broker's back.
    const std::string first = QnRuntimeDir("qnwin32/broker") + "/" + Sockets()[0];

    // A cleaner removed the socket: the next title brings one back.
    ASSERT_EQ(::unlink(first.c_str()), 0);
    ASSERT_TRUE(SetWindowTextA(h, "Served again"));
    ASSERT_EQ(Sockets().size(), 1u);
    Child poster({QNW32_HELPER, "post", "Served again", "1040", "0", "0"});
    EXPECT_EQ(poster.Wait(), 0);

    // The session's folder changed: the socket moves there.
    const std::string moved = std::string(::getenv("XDG_RUNTIME_DIR")) + "/moved";
    ASSERT_EQ(::mkdir(moved.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", moved.c_str(), 1);
    // Setting a title is the moment at which the broker notices that its folder has moved. The
    // listing below already looks in the new folder, so it finds the socket only if it was made
    // there.
    ASSERT_TRUE(SetWindowTextA(h, "Served elsewhere"));
    EXPECT_EQ(Sockets().size(), 1u);
    // A search for the prefix that may start only at position 0 gives 0 exactly when the path
    // begins with the new folder.
    EXPECT_EQ(QnRuntimeDir("qnwin32/broker").rfind(moved, 0), 0u);
    Child elsewhere({QNW32_HELPER, "post", "Served elsewhere", "1040", "0", "0"});
    EXPECT_EQ(elsewhere.Wait(), 0);
    DestroyWindowHandle(h);
}

TEST_F(Win32Broker, ClientsThatSayNothingOrTooMuchDelayNobody)
{
    // The client waits 2 s for an answer; a broker that served its clients
    // one at a time, waiting on each, would leave it unanswered.
    const struct {
        const char *name;
        int clients;
        size_t bytes; // each sends a record this long, or nothing
    } cases[] = {
        {"three silent clients", 3, 0},
        {"more silent clients than may be connected", 40, 0},
        {"a record too short to be a request", 3, 8},
        {"a record longer than any request", 2, 80 * 1024},
    };
    Child window({QNW32_HELPER, "window", "Stalled"});
    ASSERT_EQ(window.ReadLine(), "ready");
    ASSERT_EQ(Sockets().size(), 1u);
    const std::string path = QnRuntimeDir("qnwin32/broker") + "/" + Sockets()[0];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> clients;
        for (int i = 0; i < c.clients; ++i) {
            clients.push_back(ConnectTo(path));
            // The broker may already have hung up on a client, so MSG_NOSIGNAL keeps the send from
            // ending the test with a signal. The result is ignored because a refused record is as
            // good as a delivered one here.
            if (c.bytes)
                ::send(clients.back(), std::string(c.bytes, 'x').data(), c.bytes, MSG_NOSIGNAL);
        }
        // The clients are still connected at this point and are closed only after the message has
        // arrived, so look-up and post have to get past them.
        HWND h = FindWindowA(nullptr, "Stalled");
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(PostMessageA(h, WM_USER, 1, 2));
        EXPECT_EQ(window.ReadLine(), "1024 1 2");
        for (int fd : clients)
            ::close(fd);
    }
}

TEST_F(Win32Broker, SocketsOfDeadProcessesAreCleanedUp)
{
    Child window({QNW32_HELPER, "window", "Crashing"});
    ASSERT_EQ(window.ReadLine(), "ready");
    ASSERT_EQ(Sockets().size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat((QnRuntimeDir("qnwin32/broker") + "/" + Sockets()[0]).c_str(), &st), 0);
    // The socket is open to its owner alone, for reading and writing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A killed process cannot remove its socket, so the file is left behind with nobody listening.
    // The look-up that follows has to report no window and also clear the file away.
    window.Kill();
    EXPECT_EQ(FindWindowA(nullptr, "Crashing"), nullptr);
    EXPECT_TRUE(Sockets().empty());
}

// A process of the user that takes the connection but never answers (a
// busy one) is not taken for one without the window: the look-up says it
// went unanswered, so a caller can tell the user to try again.
TEST_F(Win32Broker, AProcessThatDoesNotAnswerIsToldFromOneWithoutTheWindow)
{
    // Without any process to ask, the answer is a definite no. This is the error the busy case
    // below has to differ from.
    EXPECT_EQ(FindWindowA(nullptr, "Busy"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const std::string path = QnRuntimeDir("qnwin32/broker") + "/busy.sock";
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << path;
    // The socket listens but nobody accepts. The system still completes a connection from the
    // waiting list, so the caller gets through and then hears nothing.
    ASSERT_EQ(::listen(fd, 8), 0);
    EXPECT_EQ(FindWindowA(nullptr, "Busy"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // Posting by title looks the window up too, so it has to report the same time-out and not a
    // missing window.
    EXPECT_FALSE(BrokerPostByTitle("Busy", WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    ::close(fd);
    ::unlink(path.c_str());
}

TEST(Win32BrokerPeer, OnlyTheSameUserIsAllowed)
{
    // Two user numbers are allowed only when they are equal. Number 0 gets no exception on either
    // side: it may not reach another user's process, nor may another user reach one of its own.
    const struct {
        uid_t peer, self;
        bool allowed;
    } cases[] = {
        {1000, 1000, true}, {1001, 1000, false}, {0, 1000, false}, // not even the administrator
        {1000, 0, false},   {0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.peer) + " -> " + std::to_string(c.self));
        EXPECT_EQ(BrokerPeerAllowed(c.peer, c.self), c.allowed);
    }
}

} // namespace
