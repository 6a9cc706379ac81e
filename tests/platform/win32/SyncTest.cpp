/*
 * Checks the Win32 synchronisation calls of this platform layer: events, mutexes, critical
 * sections and threads made with CreateThread. Unnamed objects are tried inside the process,
 * partly from a second thread. Named ones are tried against helper processes run as Child objects,
 * which report through their exit code or a line of output. A wait with timeout 0 serves as a
 * probe of the state, but a probe that succeeds on an auto-reset event or a mutex also takes it,
 * so the order of the checks matters.
 */
#include "TestUtil.h"

#include "platform/win32/Paths.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Time.h"

#include <atomic>
#include <thread>

using w32test::Child;
using w32test::UserFolders;

namespace {

class Win32Sync : public UserFolders {};

TEST_F(Win32Sync, UnnamedEventsAutoAndManualReset)
{
    HANDLE autoEv = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(autoEv, nullptr);
    ASSERT_NE(manual, nullptr);

    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
    SetEvent(autoEv);
    SetEvent(autoEv); // several signals before a wait count as one
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    // The successful wait just above reset the event, so the second SetEvent has left nothing
    // behind.
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0); // created signalled
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0); // and stays so
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_TRUE(CloseHandle(autoEv));
    EXPECT_TRUE(CloseHandle(manual));
    EXPECT_FALSE(CloseHandle(autoEv));
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Win32Sync, WaitTimesOutOrWakesOnAnotherThreadsSignal)
{
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(ev, 60), WAIT_TIMEOUT);
    // One millisecond less than the requested 60 is accepted, which leaves room for rounding
    // between the wait and the tick count.
    EXPECT_GE(GetTickCount64() - start, 59u);

    // The stop pattern of the event threads: a flag, then the signal.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> wakes{0};
    // Points at locals of the test, so the test must not return before the thread has finished
    // with them; the wait on done ensures that.
    struct Ctx {
        HANDLE ev, done;
        std::atomic<bool> *stop;
        std::atomic<int> *wakes;
    } ctx{ev, done, &stop, &wakes};
    DWORD tid = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto *c = static_cast<Ctx *>(p);
            // The flag is read after a wake, not before the first wait, so even a thread that
            // starts late consumes the signal and counts one wake.
            do {
                if (WaitForSingleObject(c->ev, INFINITE) == WAIT_OBJECT_0)
                    ++*c->wakes;
            } while (!c->stop->load());
            // The thread's last use of the context. From here on the test may go on to close the
            // handles and leave.
            SetEvent(c->done);
            return 0;
        },
        &ctx, 0, &tid);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(tid, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(thread)); // does not stop the thread
    // The flag must be set before the signal. The other way round, the thread could wake, still
    // read false and wait again for a signal that does not come.
    stop = true;
    SetEvent(ev);
    ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(wakes.load(), 1);
    CloseHandle(done);
    CloseHandle(ev);
}

// The program's end: every thread CreateThread started, told to end, has
// ended once QnJoinThreads returns, however long it still took.
TEST_F(Win32Sync, JoiningWaitsForEveryStartedThread)
{
    struct Work {
        HANDLE go;
        std::atomic<int> done{0};
    } work{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_NE(work.go, nullptr);
    // Blocks on the manual-reset event, so one SetEvent releases the three threads, whether they
    // already wait or arrive later.
    const auto routine = [](LPVOID p) -> DWORD {
        auto *w = static_cast<Work *>(p);
        WaitForSingleObject(w->go, INFINITE);
        ++w->done;
        return 0;
    };
    for (int i = 0; i < 3; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, routine, &work, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // With the handles closed, the join has to know the threads by its own record.
        CloseHandle(thread);
    }
    // Signals from a separate thread because QnJoinThreads blocks this one, and the workers may
    // still be waiting when the join begins.
    std::thread teller([&] { SetEvent(work.go); });
    QnJoinThreads();
    EXPECT_EQ(work.done.load(), 3);
    teller.join();
    CloseHandle(work.go);
}

TEST_F(Win32Sync, NamedEventIsSignalledFromAnotherProcess)
{
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, "WDStatusEvent");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT); // created unsignalled

    // Reachable by name only in the user's private folder.
    struct stat st {};
    std::string dir = QnRuntimeDir("qnwin32/events");
    ASSERT_EQ(::stat((dir + "/a-WDStatusEvent").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    for (int i = 0; i < 3; ++i) {
        Child c({QNW32_HELPER, "event-signal", "WDStatusEvent"});
        ASSERT_EQ(c.Wait(), 0);
    }
    EXPECT_EQ(WaitForSingleObject(ev, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT); // three signals, one wake

    // A second create in this process finds the same event.
    HANDLE again = CreateEventA(nullptr, TRUE, TRUE, "WDStatusEvent");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT); // its initial state is ignored
    // The signal given through the second handle wakes a wait on the first, which shows that both
    // name one object.
    SetEvent(again);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    CloseHandle(again);

    // Once nobody holds it, it cannot be signalled any more.
    CloseHandle(ev);
    Child late({QNW32_HELPER, "event-signal", "WDStatusEvent"});
    EXPECT_EQ(late.Wait(), 1);
    EXPECT_EQ(OpenEventA(EVENT_MODIFY_STATE, FALSE, "WDStatusEvent"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Sync, NamedMutexHeldByAnotherProcessUntilItDies)
{
    Child holder({QNW32_HELPER, "mutex-hold", "QX84"});
    // Reading the line makes sure the helper has the mutex before this process tries the name.
    ASSERT_EQ(holder.ReadLine(), "created");

    HANDLE h = CreateMutexA(nullptr, TRUE, "QX84");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Asking for initial ownership has no effect when the mutex already exists.
    EXPECT_FALSE(ReleaseMutex(h)); // not owned here
    CloseHandle(h);

    holder.Kill(); // a crash must not keep the name taken
    h = CreateMutexA(nullptr, TRUE, "QX84");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // Now this process holds it: another process and a second create here see it.
    Child second({QNW32_HELPER, "mutex-hold", "QX84"});
    EXPECT_EQ(second.ReadLine(), "exists");
    HANDLE same = CreateMutexA(nullptr, FALSE, "QX84");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(same);

    EXPECT_TRUE(ReleaseMutex(h));
    // Creation gave one level of ownership and the first release used it up.
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(h);
    Child third({QNW32_HELPER, "mutex-hold", "QX84"});
    EXPECT_EQ(third.ReadLine(), "created");
}

TEST_F(Win32Sync, MutexOwnershipStaysWithItsThread)
{
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    // Creation took the mutex once and this wait takes it again, so two releases are needed before
    // another thread can get it.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // recursive for the owner
    DWORD other = 0;
    std::thread([&] {
        other = WaitForSingleObject(m, 20);
        EXPECT_FALSE(ReleaseMutex(m));
    }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST(Win32CriticalSection, IsRecursive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Tries from a fresh thread, since the owner's own attempt would succeed at any depth. The
    // join makes got readable afterwards.
    auto othersTry = [&] {
        BOOL got = FALSE;
        std::thread([&] {
            got = TryEnterCriticalSection(&cs);
            if (got)
                LeaveCriticalSection(&cs);
        }).join();
        return got;
    };
    EXPECT_FALSE(othersTry());
    LeaveCriticalSection(&cs);
    // Two enters and one leave keep the section held at depth one; the second leave frees it.
    EXPECT_FALSE(othersTry());
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(othersTry());
    DeleteCriticalSection(&cs);
}

} // namespace
