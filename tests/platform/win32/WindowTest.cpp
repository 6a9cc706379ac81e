/*
 * Drives the window message functions with the test thread acting as the GUI thread. Posting or
 * sending from any thread calls the waker, which sets a flag under m_m; RunUntil waits for that
 * flag and dispatches, and the messages end up in a Recorder. Tests that need exact control over
 * what is still queued call DispatchPostedMessages themselves. Worker threads only post or send,
 * and the recorded messages are read on the test thread.
 */
#include "TestUtil.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Window.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct Received {
    UINT msg;
    WPARAM w;
    LPARAM l;
    bool onMain;
};

class Recorder : public IMessageTarget {
public:
    // Records before calling the hook, so a message whose hook throws is still counted. Without a
    // hook the result is w + 1, which lets a sender prove that its own value reached the handler.
    LRESULT HandleWindowMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        got.push_back({msg, w, l, IsMainThread()});
        if (onMessage)
            return onMessage(msg, w, l);
        return static_cast<LRESULT>(w + 1);
    }
    std::vector<Received> got;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
};

// The test thread plays the GUI loop: the waker wakes it, it dispatches.
class Win32Messages : public w32test::UserFolders {
protected:
    // Marks this thread as the main one before any window exists; IsMainThread and the direct path
    // of SendMessageA depend on it.
    void SetUp() override
    {
        UserFolders::SetUp();
        MarkMainThread();
        SetMessageWaker([this] {
            std::lock_guard<std::mutex> lock(m_m);
            m_woken = true;
            ++m_wakes;
            m_cv.notify_one();
        });
    }
    // The waker captures this fixture, so it is removed before the mutex and condition variable
    // are destroyed.
    void TearDown() override { SetMessageWaker(nullptr); }

    // Runs the loop until done() or the time-out; false on time-out.
    bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            {
                std::unique_lock<std::mutex> lock(m_m);
                // m_woken stays set until consumed, so a wake that comes before the wait is not
                // lost. On time-out done() gets one last look, as its state may have changed
                // without a wake.
                if (!m_cv.wait_until(lock, deadline, [this] { return m_woken; }))
                    return done();
                // Cleared before dispatching, so that a wake during the dispatch causes another
                // round.
                m_woken = false;
            }
            // Runs without m_m held: a handler that posts can trigger the waker, which locks the
            // same non-recursive mutex. done() is also called unlocked, so it may take m_m itself.
            DispatchPostedMessages();
        }
        return true;
    }

    int Wakes()
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_wakes;
    }
    // Waits without dispatching, so the messages counted stay queued. m_wakes is never reset;
    // callers add to a base taken from Wakes().
    bool WaitWakes(int n)
    {
        std::unique_lock<std::mutex> lock(m_m);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_wakes >= n; });
    }

    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_woken = false;
    int m_wakes = 0;
};

TEST_F(Win32Messages, PostsFromManyThreadsArriveInOrderOnTheMainThread)
{
    Recorder rec;
    HWND h = CreateWindowHandle(&rec, "");
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([h, t] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(PostMessageA(h, WM_USER + 1, static_cast<WPARAM>(t), i));
        });
    ASSERT_TRUE(RunUntil([&] { return rec.got.size() == kThreads * kEach; }));
    for (auto &t : threads)
        t.join();
    // Starts at -1 so that the first value expected from each sender is 0. Order is checked per
    // sender only; the threads may interleave freely.
    std::vector<LPARAM> last(kThreads, -1);
    for (const Received &r : rec.got) {
        ASSERT_TRUE(r.onMain);
        ASSERT_EQ(r.l, last[r.w] + 1) << "thread " << r.w; // each sender's order is kept
        last[r.w] = r.l;
    }
    DestroyWindowHandle(h);
}

TEST_F(Win32Messages, SendFromAWorkerRunsOnTheMainThreadAndReturnsTheResult)
{
    Recorder rec;
    HWND h = CreateWindowHandle(&rec, "");
    EXPECT_EQ(SendMessageA(h, WM_USER, 4, 0), 5); // on the main thread: at once
    LRESULT fromWorker = 0;
    bool finished = false;
    std::thread worker([&] {
        fromWorker = SendMessageA(h, WM_USER, 41, 0);
        std::lock_guard<std::mutex> lock(m_m);
        finished = true;
        // Wakes RunUntil to look at finished again, as the end of the worker posts no message of
        // its own.
        m_woken = true;
        m_cv.notify_one();
    });
    ASSERT_TRUE(RunUntil([&] {
        std::lock_guard<std::mutex> lock(m_m);
        return finished;
    }));
    worker.join();
    EXPECT_EQ(fromWorker, 42);
    // The direct send is entry 0, the worker's is entry 1.
    ASSERT_EQ(rec.got.size(), 2u);
    EXPECT_TRUE(rec.got[1].onMain);
    DestroyWindowHandle(h);
}

TEST_F(Win32Messages, DestroyedWindowsTakeNoMessages)
{
    Recorder rec;
    HWND h = CreateWindowHandle(&rec, "Gone");
    int base = Wakes();
    ASSERT_TRUE(PostMessageA(h, WM_USER, 1, 0));
    // A sender blocked on a window that goes away is released with 0.
    LRESULT sent = -1;
    std::thread worker([&] { sent = SendMessageA(h, WM_USER, 2, 0); });
    // One wake for the post and one for the send; destroying the window earlier could miss the
    // blocked sender.
    ASSERT_TRUE(WaitWakes(base + 2)); // both are queued
    DestroyWindowHandle(h);
    worker.join();
    EXPECT_EQ(sent, 0);
    DispatchPostedMessages();
    EXPECT_TRUE(rec.got.empty());
    EXPECT_FALSE(IsWindow(h));
    // Clears the old error so that the code read below must come from the failed post.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0));
    EXPECT_EQ(FindWindowA(nullptr, "Gone"), nullptr);
}

TEST_F(Win32Messages, ATargetThatKeepsPostingDoesNotStarveTheLoop)
{
    Recorder rec;
    HWND h = CreateWindowHandle(&rec, "");
    rec.onMessage = [&](UINT, WPARAM, LPARAM) {
        PostMessageA(h, WM_USER, 0, 0);
        return 0;
    };
    PostMessageA(h, WM_USER, 0, 0);
    DispatchPostedMessages();
    // The handler's own post waits for the next dispatch; a dispatch that ran until the queue was
    // empty would never return here.
    EXPECT_EQ(rec.got.size(), 1u);
    rec.onMessage = nullptr;
    DispatchPostedMessages();
    EXPECT_EQ(rec.got.size(), 2u);
    DestroyWindowHandle(h);
}

TEST_F(Win32Messages, AnExceptionLeavesTheRestQueued)
{
    Recorder rec;
    HWND h = CreateWindowHandle(&rec, "");
    rec.onMessage = [](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER)
            throw std::runtime_error("handler failed");
        return 0;
    };
    PostMessageA(h, WM_USER, 0, 0);
    PostMessageA(h, WM_USER + 1, 0, 0);
    EXPECT_THROW(DispatchPostedMessages(), std::runtime_error);
    // The throwing message was already recorded, so two entries mean the second one survived. The
    // direct dispatch leaves m_woken set, which lets RunUntil go round at once.
    ASSERT_TRUE(RunUntil([&] { return rec.got.size() == 2; }));
    EXPECT_EQ(rec.got[1].msg, WM_USER + 1);
    DestroyWindowHandle(h);
}

TEST_F(Win32Messages, TitlesAndLocalLookUp)
{
    Recorder a, b;
    HWND ha = CreateWindowHandle(&a, "");
    HWND hb = CreateWindowHandle(&b, "Quenor WLAN Utility");
    std::string longTitle(300, 't');
    ASSERT_TRUE(SetWindowTextA(ha, longTitle.c_str()));
    EXPECT_EQ(FindWindowA(nullptr, longTitle.c_str()), ha); // the whole title counts
    // The class name plays no part in the match, while the title is compared with case.
    EXPECT_EQ(FindWindowA("AnyClass", "Quenor WLAN Utility"), hb);
    EXPECT_EQ(FindWindowA(nullptr, "quenor wlan utility"), nullptr);
    char buf[8];
    // Eight bytes hold seven characters and the terminator; the result counts only the characters.
    EXPECT_EQ(GetWindowTextA(hb, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "Quenor ");
    ASSERT_TRUE(SetWindowTextA(hb, "Caf\xC3\xA9"));
    char four[5];
    // The title is five bytes, with the last letter taking two. Four would fit beside the
    // terminator but split that letter, so the copy stops at three.
    EXPECT_EQ(GetWindowTextA(hb, four, sizeof four), 3); // no half character
    EXPECT_STREQ(four, "Caf");
    DestroyWindowHandle(ha);
    DestroyWindowHandle(hb);
}

} // namespace
